// The host window's "Credential Templates" menu as the operator uses it: Add, Edit and Delete through the
// menu bar, the template chooser, the editor in template mode, and what a template's save and delete do
// to the credentials linked to it.
#include "credentiallinking/LinkingFixture.h"

#include "core/Customization.h"
#include "core/Reports.h"
#include "credential/frmCredential.h"
#include "host/HostParent.h"
#include "host/app/CredentialTemplatesMenu.h"
#include "platform/controls/TabControl.h"
#include "support/ComponentHelpers.h"
#include "lifecycle/frmLinkedTemplateConfirmation.h"
#include "typelib/Credential.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

namespace credentiallinking_test {
namespace {

// Drives the menu with simulated clicks and keys and checks the outcome in the database, the
// window's callback log and the audit events. A dialog opened by a menu item runs inside the click
// itself, so answerChooser has to be called before chooseMenuItem; its handler stays installed and
// also answers the confirmation that a later save may show. The editor, by contrast, is still open
// when the click returns, and the test works on it through editor(). The window is built after the
// base fixture and taken down before it.
class TemplateMenuTest : public LinkingTest {
protected:
    void SetUp() override
    {
        LinkingTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the window would be built on a host that may not exist.
        if (HasFatalFailure()) return;
        hostParent = std::make_shared<host::HostParent>();
        menu = host::AddCredentialTemplatesMenu(*hostParent->window(), {host, connectionString(), hostParent});
        // The window has to be shown so that its menu bar is laid out and the clicks find their
        // items.
        hostParent->window()->show();
        // Two shortcuts for the list beside "Activate:".
        exec(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display)"
                            " values (1, 2, '1', 'Tomorrow'), (2, 1, '07:00', 'Today at 07:00')"));
    }
    // Takes things down in reverse: the editor, then the window, then the objects Qt has queued
    // for later deletion. They must be gone before the base fixture removes what they may still
    // use.
    void TearDown() override
    {
        frmCredential::Unload();
        hostParent.reset();
        testsupport::processDeferredDeletes();
        LinkingTest::TearDown();
    }
    void grantTemplates(const QVector<int32_t>& ids) { host::operators::setAllowedObjects(hostDb(), 1, 4, ids); }
    // Counts over the host's whole audit log, not from a starting point, so a test can expect an
    // absolute number only for events its own preparation does not cause.
    int eventCount(int32_t code)
    {
        int n = 0;
        for (const auto& e : host->auditEvents())
            if (e.eventCode == code) ++n;
        return n;
    }
    int rowsOf(int32_t id) { return scalar(QStringLiteral("select count(*) from UserCredentials where CredentialId = ?"), {id}).toInt(); }

    // The operator opens the menu on the menu bar and clicks the item.
    void chooseMenuItem(const char* item)
    {
        QMenuBar* bar = hostParent->window()->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        // An ASSERT in a helper leaves the helper, not the test. The test's next checks then run
        // without the item having been clicked.
        ASSERT_TRUE(menu->isVisible());
        QAction* chosen = nullptr;
        // The ampersand marking the shortcut key is removed first, so callers can pass the plain
        // caption, such as "Edit...".
        for (QAction* a : menu->actions())
            if (a->text().remove(QLatin1Char('&')) == QLatin1String(item)) chosen = a;
        ASSERT_TRUE(chosen) << item;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }
    // The chooser that Edit and Delete show: what it lists, then a click on the row of the template (none:
    // Cancel) and on its button.
    void answerChooser(int32_t templateId)
    {
        // The id is captured by value, because the handler runs long after answerChooser has
        // returned.
        boxes.onModal = [this, templateId](QDialog* d) {
            // Saving a template with linked credentials asks first: the operator agrees.
            if (auto* confirmation = qobject_cast<frmLinkedTemplateConfirmation*>(d)) {
                confirmation->CmdYes_Click();
                return int(QDialog::Accepted);
            }
            auto* chooser = qobject_cast<host::CredentialTemplateChooser*>(d);
            // A dialog that is neither the confirmation nor the chooser is turned down, so an
            // unexpected one cannot hang the test.
            if (!chooser) return int(QDialog::Rejected);
            // Shown before anything is clicked, because the row's rectangle is known only after
            // the list has been laid out.
            chooser->show();
            listed.clear();
            for (int i = 0; i < chooser->lstTemplates->topLevelItemCount(); ++i)
                listed << chooser->lstTemplates->topLevelItem(i)->text(0).toInt();
            // Stays null when the chooser does not offer the template, which leads to Cancel.
            // Passing 0 uses this to cancel on purpose.
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < chooser->lstTemplates->topLevelItemCount(); ++i)
                if (chooser->lstTemplates->topLevelItem(i)->text(0).toInt() == templateId) row = chooser->lstTemplates->topLevelItem(i);
            if (row) {
                // Item views take their mouse events on the viewport, and visualItemRect gives its
                // rectangle in the viewport's coordinates.
                QTest::mouseClick(chooser->lstTemplates->viewport(), Qt::LeftButton, {},
                                  chooser->lstTemplates->visualItemRect(row).center());
                QTest::mouseClick(chooser->cmdOK, Qt::LeftButton);
            } else {
                QTest::mouseClick(chooser->cmdCancel, Qt::LeftButton);
            }
            // The button's own click has set the result by now, so the menu code sees what a real
            // operator's click would have produced.
            return chooser->result();
        };
    }
    frmCredential* editor() const { return frmCredential::loaded(); }
    QString hostLog() { return hostParent->window()->findChild<QPlainTextEdit*>(QStringLiteral("txtCallbackLog"))->toPlainText(); }
        void clickOK()
    {
        QTest::mouseClick(editor()->CmdOK, Qt::LeftButton);
    }
    // The operator picks the shortcut of the list beside "Activate:" by the keys.
    void chooseActivationShortcut(int index)
    {
        QComboBox* helper = editor()->cmbDateHelper[1];
        helper->setFocus();
        // Each key press moves one entry down. With nothing selected the index is -1, so reaching
        // entry 0 takes one press; if the list already stands at the wanted entry or beyond, no
        // key is sent.
        for (int i = helper->currentIndex(); i < index; ++i) QTest::keyClick(helper, Qt::Key_Down);
        ASSERT_EQ(helper->currentIndex(), index);
    }

    std::shared_ptr<host::HostParent> hostParent;
    QMenu* menu = nullptr;
    // The ids the last chooser showed, in its order. It is refilled whenever a chooser opens and
    // keeps its old content if none does.
    QVector<int32_t> listed;
};

// Goes through the whole Add path once per tab, pressing OK with that tab in front, so the stored
// activation cannot depend on the page being shown.
TEST_F(TemplateMenuTest, AddOpensABlankTemplateAndItsOkStoresARelativeActivationFromEveryTab)
{
    struct Case {
        int tab;
        const char* name;
    } cases[] = {{0, "From General"}, {1, "From Function"}, {2, "From Limits"}, {3, "From Options"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseMenuItem("Add...");
        ASSERT_TRUE(editor() && editor()->isVisible()) << boxes.texts().join('\n').toStdString();
        EXPECT_TRUE(frmCredential::state().IsTemplate);
        EXPECT_EQ(editor()->windowTitle(), mPublic::GetResourceString(550));
        EXPECT_EQ(editor()->Customization->CustomizationFormId, core::CustomizationFormId::frmCredentialTemplate);
        QTest::keyClicks(editor()->txtCredentialDescription, QString::fromLatin1(c.name));
        // Entry 0 is "Tomorrow" from SetUp, with interval 2 and offset "1". These two values are
        // expected in the new row below.
        chooseActivationShortcut(0);
        QTabBar* tabs = editor()->sstabCredential->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.tab).center());
        ASSERT_EQ(editor()->sstabCredential->Tab(), c.tab);
        clickOK();
        ASSERT_FALSE(frmCredential::isLoaded()) << boxes.texts().join('\n').toStdString();
        // The new id is not known to the test, so the row is found by its description, which
        // differs per case.
        const int32_t id = scalar(QStringLiteral("select CredentialId from UserCredentials where HostDescription = ?"),
                                  {QString::fromLatin1(c.name)})
                               .toInt();
        // Id 1 is the built-in template and 0 would mean that no row was found, so a newly stored
        // template must lie above both.
        ASSERT_GT(id, 1);
        EXPECT_EQ(column(id, QStringLiteral("IsTemplate")).toInt(), 1);
        EXPECT_EQ(column(id, QStringLiteral("HostActivationInterval")).toInt(), 2);
        EXPECT_EQ(column(id, QStringLiteral("HostActivationOffset")).toString(), QStringLiteral("1"));
        EXPECT_TRUE(hostLog().contains(QStringLiteral("Callback(\"CredentialTemplate\", %1, \"OK\", \"1\")").arg(id)));
    }
}

// Three visits to the chooser: the built-in template, an ordinary one, and a cancel. The editor is
// closed with Cancel after each opening, before the menu is used again.
TEST_F(TemplateMenuTest, EditOffersOnlyTheGrantedTemplatesAndShowsTheBuiltInOneReadOnly)
{
    const int32_t staff = credentialTemplate(QStringLiteral("Staff"));
    const int32_t hidden = credentialTemplate(QStringLiteral("Not granted"));
    // The built-in template has to be granted like the others to be listed; the second template is
    // left out on purpose.
    grantTemplates({1, staff});

    answerChooser(1);
    chooseMenuItem("Edit...");
    EXPECT_EQ(listed, (QVector<int32_t>{1, staff}));
    EXPECT_FALSE(listed.contains(hidden));
    ASSERT_TRUE(editor() && editor()->isVisible());
    EXPECT_TRUE(frmCredential::state().IsTemplate);
    // Template 1 opens for viewing, so OK is disabled and Cancel is the way out. The window title
    // also differs from the one Add shows.
    EXPECT_FALSE(editor()->CmdOK->isEnabled());
    EXPECT_EQ(editor()->windowTitle(), mPublic::GetResourceString(548));
    EXPECT_EQ(editor()->Customization->CustomizationFormId, core::CustomizationFormId::frmCredentialTemplate);
    QTest::mouseClick(editor()->cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_TRUE(hostLog().contains(QStringLiteral("Callback(\"CredentialTemplate\", 1, \"CANCEL\", \"\")"))) << hostLog().toStdString();

    answerChooser(staff);
    chooseMenuItem("Edit...");
    ASSERT_TRUE(editor() && editor()->isVisible());
    EXPECT_TRUE(editor()->CmdOK->isEnabled());
    EXPECT_EQ(editor()->txtCredentialDescription->text(), QStringLiteral("Staff"));
    EXPECT_TRUE(hostLog().contains(QStringLiteral("Credential.EditCredentialTemplate(%1)").arg(staff)));
    QTest::mouseClick(editor()->cmdCancel, Qt::LeftButton);

    // Cancelled in the chooser: nothing is opened.
    answerChooser(0);
    chooseMenuItem("Edit...");
    EXPECT_FALSE(frmCredential::isLoaded());
}

// The template's save from the menu: its linked credential takes the new activation and the template's
// function, and the controllers get it.
TEST_F(TemplateMenuTest, ALinkedCredentialFollowsItsTemplatesSave)
{
    const int32_t t = credentialTemplate(QStringLiteral("Staff"));
    set(t, QStringLiteral("LinkNew"), 1);
    // The credential starts without this function, so finding it there afterwards proves that the
    // save carried it over.
    addFunction(t, 30, -1, -1, {{2, 1}});
    const int32_t linked = linkedTo(t);
    const int downloads = downloadRequests();

    // The same handler later says Yes to the confirmation that the save shows because a credential
    // is linked.
    answerChooser(t);
    chooseMenuItem("Edit...");
    ASSERT_TRUE(editor() && editor()->isVisible());
    chooseActivationShortcut(0);   // tomorrow
    clickOK();
    ASSERT_FALSE(frmCredential::isLoaded()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(column(t, QStringLiteral("HostActivationInterval")).toInt(), 2);
    const QDateTime activation = column(t, QStringLiteral("HostActivationDate")).toDateTime();
    // The template keeps the relative rule (interval 2) and also the date worked out from it. That
    // finished date is what the linked credential receives.
    EXPECT_EQ(activation, QDateTime(QDate(2027, 3, 15), QTime(8, 30)));
    EXPECT_EQ(column(linked, QStringLiteral("HostActivationDate")).toDateTime(), activation);
    EXPECT_EQ(functionsOf(linked), (QVector<QVector<int>>{{30, -1, 2, 1}}));
    EXPECT_EQ(downloadRequests(), downloads + 1);
    EXPECT_EQ(lastDownloadMarked(), 1);
    // The last batch is the one sent for the download. Function 30 stands on controller 2 alone,
    // so a single command for that controller is expected.
    const auto all = host->batches();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.last().commands.size(), 1);
    EXPECT_EQ(all.last().commands.value(0).controllerId, 2);
    EXPECT_EQ(all.last().commands.value(0).credentialId, linked);
}

TEST_F(TemplateMenuTest, DeleteRemovesTheChosenTemplateAndItsLinkedCredentialsKeepWorking)
{
    const int32_t t = credentialTemplate(QStringLiteral("Staff"));
    set(t, QStringLiteral("LinkNew"), 1);
    const int32_t linked = linkedTo(t);
    set(linked, QStringLiteral("fTagUser"), 1);

    answerChooser(t);
    chooseMenuItem("Delete...");
    // Template 1 is never offered: it cannot be deleted.
    EXPECT_EQ(listed, QVector<int32_t>{t});
    EXPECT_EQ(rowsOf(t), 0);
    EXPECT_EQ(rowsOf(1), 1);
    // One audit event per deleted template; the test with a credential's id expects none of this
    // code.
    EXPECT_EQ(eventCount(1098), 1);
    EXPECT_TRUE(hostLog().contains(QStringLiteral("Callback(\"CredentialTemplate\", %1, \"DELETE\", \"\")").arg(t)));
    // The linked credential is its own now, with the settings it had.
    EXPECT_EQ(column(linked, QStringLiteral("IsLinked")).toInt(), 0);
    EXPECT_EQ(column(linked, QStringLiteral("LinkedTemplateId")).toInt(), 0);
    EXPECT_EQ(column(linked, QStringLiteral("fTagUser")).toInt(), 1);

    // It opens and saves.
    edit(linked);
    // Drops what the deletion may have shown, so that the check below covers only the opening and
    // saving of the credential.
    boxes.clear();
    EXPECT_TRUE(ok()) << boxes.texts().join('\n').toStdString();
    EXPECT_TRUE(testsupport::reportedProcedures(boxes).isEmpty());
    EXPECT_EQ(column(linked, QStringLiteral("fTagUser")).toInt(), 1);
}

// Calls the object directly with the id of an ordinary credential, a case the menu cannot produce
// because its chooser offers templates.
TEST_F(TemplateMenuTest, TheTemplateMembersRefuseACredentialsId)
{
    const int32_t card = credential();
    auto answers = std::make_shared<TestParent>();
    typelib::Credential object;
    object.InitializeObject(host, connectionString(), answers);

    // Refused silently: the row stays, no event is written, the parent gets no answer and no box
    // appears.
    object.DeleteCredentialTemplate(card);
    EXPECT_EQ(rowsOf(card), 1);
    EXPECT_EQ(eventCount(1098), 0);
    EXPECT_TRUE(answers->calls.isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty());

    object.EditCredentialTemplate(card, QStringLiteral("Card"));
    EXPECT_FALSE(frmCredential::isLoaded());
    // Unlike Delete, a refused Edit does answer its parent, with CANCEL and the id it was given,
    // just as if the editor had been opened and cancelled.
    ASSERT_EQ(answers->calls.size(), 1);
    EXPECT_EQ(answers->calls[0].component, QStringLiteral("CredentialTemplate"));
    EXPECT_EQ(answers->calls[0].id, card);
    EXPECT_EQ(answers->calls[0].operation, QStringLiteral("CANCEL"));
    frmCredential::Unload();   // an editor opened by a fault would turn the card into a template at its OK
    EXPECT_EQ(column(card, QStringLiteral("IsTemplate")).toInt(), 0);
}

} // namespace
} // namespace credentiallinking_test
