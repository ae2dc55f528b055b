#pragma once
// The running main window driven as the operator drives it: presses and clicks on the tree and the
// people list, Enter, double clicks, the docked person editor with unsaved changes, and the answers
// of the save question.
#include "mainview/MainViewFixture.h"

#include "mainview/CredentialList.h"
#include "mainview/PeopleList.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DataObject.h"
#include "platform/window/Window.h"
#include "typelib/Credential.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace interaction_test {

using namespace mainview_test;

class InteractionTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        if (HasFatalFailure()) return;
        // The credentials of the test's own only.
        hostDb().Execute(QStringLiteral("delete from UserCredentialFunctions"));
        hostDb().Execute(QStringLiteral("delete from HostAccessEvents"));
        hostDb().Execute(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
    }

    void TearDown() override
    {
        // A credential editor left open goes first, without an answer.
        typelib::Credential().Shutdown();
        MainViewTest::TearDown();
    }

    controls::ListView& people() { return *window().lvwPeople; }
    controls::ListView& credentials() { return *window().lvwCredentials; }
    frmPerson& editor() { return frmPerson::instance(); }
    QString text(int32_t message) { return host->GRS(message, {}, {}, {}, {}, {}, {}, {}, {}, {}); }

    // The members of a group or folder who are persons, in id order.
    QVector<int32_t> members(const QString& table, const QString& column, int32_t id)
    {
        QVector<int32_t> ids;
        auto rs = hostDb().Execute(QStringLiteral("select m.HostUserID from %1 m inner join Users u on u.HostUserId = m.HostUserID"
                                                  " where m.%2 = ? and u.IsPersonTemplate = 0 order by m.HostUserID")
                                       .arg(table, column),
                                   {id});
        for (; !rs.EOF_(); rs.MoveNext()) ids.append(rs.Fields(0).toInt());
        return ids;
    }
    QVector<int32_t> groupMembers(int32_t group) { return members(QStringLiteral("PersonGroupsToPersons"), QStringLiteral("PersonGroupID"), group); }
    QVector<int32_t> folderMembers(int32_t folder) { return members(QStringLiteral("PersonFoldersToPersons"), QStringLiteral("PersonFolderID"), folder); }

    // A group other than Everyone with a folder holding persons, from the demo site.
    void findGroupWithFolder(int32_t& group, int32_t& folder)
    {
        auto rs = hostDb().Execute(QStringLiteral("select f.GroupID, f.PersonFolderID from PersonFolders f where f.GroupID <> 1"
                                                  " and exists (select 1 from PersonFoldersToPersons m where m.PersonFolderID = f.PersonFolderID)"
                                                  " order by f.PersonFolderID"));
        ASSERT_FALSE(rs.EOF_());
        group = rs.Fields(0).toInt();
        folder = rs.Fields(1).toInt();
    }

    // The component started on a group with at least two persons and a folder; the group is listed.
    void startOnGroup()
    {
        startComponent();
        findGroupWithFolder(group, folder);
        pressNode(groupKey());
        persons = groupMembers(group);
        ASSERT_GE(persons.size(), 2);
    }
    QString groupKey() const { return QStringLiteral("PG%1").arg(group); }
    QString folderKey() const { return QStringLiteral("PF%1").arg(folder); }

    controls::ListItem rowOf(int32_t tag) { return people().ListItems().FindByTag(tag); }
    QPoint pointOfRow(int32_t tag)
    {
        controls::ListItem row = rowOf(tag);
        EXPECT_TRUE(row) << "no row " << tag;
        if (!row) return {};
        row.EnsureVisible();
        QTreeView* view = people().view();
        return view->visualRect(view->model()->index(row.Index() - 1, 0)).center();
    }
    // The operator clicks the row (press and release) with that button and shift keys.
    void clickRow(int32_t tag, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        const QPoint at = pointOfRow(tag);
        QTest::mouseClick(people().view()->viewport(), button, keys, at);
    }
    void doubleClickRow(int32_t tag)
    {
        const QPoint at = pointOfRow(tag);
        QTest::mouseClick(people().view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(people().view()->viewport(), Qt::LeftButton, {}, at);
    }
    // The operator moves the selection to the row with the keys and presses Enter.
    void enterOnRow(int32_t tag)
    {
        people().setSelectedItem(controls::ListItem());
        people().setSelectedItem(rowOf(tag));
        QTest::keyClick(people().view(), Qt::Key_Return);
    }

    // The person shown in the docked editor, 0 when none.
    int32_t shownPerson()
    {
        if (!frmPerson::exists() || !editor().tabsPerson || editor().tabsPerson->isHidden()) return 0;
        return editor().State().CurrentHostUserId;
    }
    // Shows the person by a click on its row and gives the editor an unsaved change of the last name.
    void showChangedPerson(int32_t id, const QString& lastName = QStringLiteral("Changed"))
    {
        clickRow(id);
        ASSERT_EQ(shownPerson(), id);
        editor().txtPersonName[1]->setText(lastName);
        ASSERT_TRUE(editor().HasRecordChanged());
        boxes.clear();
    }
    // The operator names the person shown and presses Apply.
    void applyWithLastName(const QString& lastName)
    {
        editor().txtPersonName[1]->setText(lastName);
        ASSERT_TRUE(editor().cmdApply->isVisible());
        ASSERT_TRUE(editor().cmdApply->isEnabled());
        QTest::mouseClick(editor().cmdApply.data(), Qt::LeftButton);
    }
    // The save question was asked (once).
    int saveQuestions()
    {
        int n = 0;
        for (const auto& box : boxes.messages())
            if (box.title == text(180) && box.text == text(179)) ++n;
        return n;
    }

    // The operator drags the folder onto the node with the left button: the press, a move that starts
    // the drag, a move over the node and the release there.
    void dragFolder(const QString& folderKey, const QString& targetKey)
    {
        QWidget* viewport = tree().view()->viewport();
        const QPoint from = viewportPointOf(folderKey);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(4, 0));
        const QPoint to = viewportPointOf(targetKey);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    // The operator presses the person row and moves the pointer with the button held, which starts the
    // list's drag; `play` stands for the platform's drag loop and answers the drop's effect.
    void dragRow(int32_t tag, std::function<int(controls::DataObject&)> play)
    {
        controls::setDragDriver([&](controls::DataObject& data, int) { return play(data); });
        QWidget* viewport = people().view()->viewport();
        const QPoint at = pointOfRow(tag);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseMove(viewport, at + QPoint(4, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(4, 0));
        controls::setDragDriver({});
    }
    // The drop of a drag onto the node, as the platform plays it over the tree.
    int dropOn(controls::DataObject& data, const QString& key)
    {
        const QPoint p = tree().view()->viewport()->mapTo(&tree(), viewportPointOf(key));
        return tree().PlayOLEDrop(&data, p.x() * platform::window::twipsPerPixelX(), p.y() * platform::window::twipsPerPixelY());
    }

    int32_t group = 0, folder = 0;
    QVector<int32_t> persons;
};

} // namespace interaction_test
