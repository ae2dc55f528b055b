#pragma once
// The component started as the host starts it (Tessivar.ShowEx on a fresh database with the stand-in
// host and a recording parent), and the helpers the main-window tests share.
#include "core/AppState.h"
#include "folders/mPersonFolderSupport.h"
#include "host/Operators.h"
#include "mainview/frmMainView.h"
#include "person/frmPerson.h"
#include "platform/controls/Controls.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"
#include "typelib/Tessivar.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace mainview_test {

using testsupport::processDeferredDeletes;
using testsupport::reportedProcedures;

// The keys of a node's children, in display order.
inline QStringList childKeys(const controls::Node& node)
{
    QStringList keys;
    for (controls::Node child = node.Child(); child; child = child.Next()) keys << child.Key();
    return keys;
}

inline QStringList childTexts(const controls::Node& node)
{
    QStringList texts;
    for (controls::Node child = node.Child(); child; child = child.Next()) texts << child.Text();
    return texts;
}

class MainViewTest : public HostFixture {
protected:
    void TearDown() override
    {
        closeMainWindow();
        tessivar.reset();
        HostFixture::TearDown();
    }

    // The start-up as the host's timer runs it.
    void startComponent()
    {
        tessivar = std::make_unique<typelib::Tessivar>();
        tessivar->ShowEx(host, connectionString(), parent, dir->filePath(QStringLiteral("Photos")), QString());
        QCoreApplication::processEvents();
    }

    frmMainView& window() { return frmMainView::instance(); }
    controls::TreeView& tree() { return *frmMainView::instance().tvwPersonFolders; }

    // Whatever a test left open goes without questions.
    void closeMainWindow()
    {
        core::AppBusy = false;
        if (frmPerson::exists()) frmPerson::instance().HidePerson();
        if (frmMainView::exists()) frmMainView::Unload();
        frmPerson::Unload();
        processDeferredDeletes();
    }

    // Where the node is drawn in the tree's viewport (scrolled into view first).
    QPoint viewportPointOf(const QString& key)
    {
        controls::Node node = tree().Nodes().Item(key);
        node.EnsureVisible();
        QTreeWidget* view = tree().view();
        const QString path = node.FullPath();
        for (QTreeWidgetItemIterator it(view); *it; ++it) {
            QString itemPath = (*it)->text(0);
            for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) itemPath = up->text(0) + QLatin1Char('\\') + itemPath;
            if (itemPath == path) return view->visualItemRect(*it).center();
        }
        ADD_FAILURE() << "node not drawn: " << key.toStdString();
        return {};
    }
    // The operator clicks the node with that button: press, release and, for the left button, the node click.
    void pressNode(const QString& key, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = viewportPointOf(key);
        QTest::mouseClick(tree().view()->viewport(), button, {}, at);
    }

    // The operator sees only these person groups.
    void allowGroups(const QVector<int32_t>& ids)
    {
        host::operators::setAllowedObjects(hostDb(), options.settings.operatorId, hostapi::HostObjectListType::PersonGroups,
                                           ids);
    }

    std::unique_ptr<typelib::Tessivar> tessivar;
};

} // namespace mainview_test
