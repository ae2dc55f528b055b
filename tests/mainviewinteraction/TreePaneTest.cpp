// The tree pane in the running window: the menu of a right click, its commands, the toolbar, the
// folder drag; and the people list's field columns while the summary is off.
#include "mainviewinteraction/InteractionFixture.h"

#include "folders/FolderEditing.h"
#include "person/frmPersonTemplateList.h"

#include "platform/controls/Splitter.h"
#include "platform/controls/Toolbar.h"
#include "platform/window/Window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

using namespace interaction_test;

namespace {

class TreePaneTest : public InteractionTest {
protected:
    // The menu items as shown by the last right click: '-' hidden, 'd' disabled, 'e' enabled.
    std::string menuShape(QMenu* menu)
    {
        std::string out;
        for (QAction* item : menu->actions()) out += !item->isVisible() ? '-' : item->isEnabled() ? 'e' : 'd';
        return out;
    }
    // Right-clicks the node; `choose` picks an item by its index (-1 dismisses the menu).
    std::string rightClick(const QString& key, int choose = -1)
    {
        std::string shape;
        boxes.onPopup = [&](QMenu* menu) -> QAction* {
            shape = menuShape(menu);
            return choose >= 0 ? menu->actions().at(choose) : nullptr;
        };
        pressNode(key, Qt::RightButton);
        boxes.onPopup = nullptr;
        return shape;
    }
    int popups()
    {
        int n = 0;
        for (const auto& r : boxes.records()) n += r.kind == ui::BoxRecord::Popup;
        return n;
    }
    // Twips of a viewport point of the tree.
    QPointF twips(const QPoint& p)
    {
        const QPoint inTree = tree().view()->viewport()->mapTo(&tree(), p);
        return QPointF(inTree.x() * platform::window::twipsPerPixelX(), inTree.y() * platform::window::twipsPerPixelY());
    }
};

TEST_F(TreePaneTest, ARightClickListsTheNodePressedAndOffersItsMenu)
{
    startOnGroup();
    // The administrator: every right.
    const std::string folderMenu = rightClick(folderKey());
    EXPECT_EQ(window().CurrentNodeKey(), folderKey());
    EXPECT_EQ(people().ListItems().Count(), 2 + folderMembers(folder).size());
    EXPECT_EQ(folderMenu, "-e-eeeeeeeeee--");
    EXPECT_EQ(window().mnuPersonGroupPopUp->actions().at(11)->text(), text(3032));
    EXPECT_EQ(window().mnuPersonGroupPopUp->actions().at(12)->text(), text(3033));

    EXPECT_EQ(rightClick(QStringLiteral("ROOT")), "e--e----e-eeeee");
    EXPECT_EQ(window().mnuPersonGroupPopUp->actions().at(11)->text(), text(3026));
    // A person from a template is offered while a template picker is there: the window installs it.
    EXPECT_EQ(rightClick(QStringLiteral("PG1")), "-eeeee-----ee--");
    mPersonFolderSupport::SetPersonTemplatePicker({});
    EXPECT_EQ(rightClick(QStringLiteral("PG1")), "-edeee-----ee--");
    mPersonFolderSupport::SetPersonTemplatePicker(&frmPersonTemplateList::ShowFor);
    EXPECT_EQ(rightClick(QStringLiteral("SEARCH")), "----de-----dd--");
    // A left click shows no menu; a right click on empty space neither.
    boxes.clear();
    pressNode(groupKey());
    emit tree().MouseDown(controls::vbRightButton, 0, 15, 1.0e6);
    emit tree().MouseUp(controls::vbRightButton, 0, 15, 1.0e6);
    EXPECT_EQ(popups(), 0);
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(TreePaneTest, AddPersonOpensABlankPersonForTheNodeAndRefreshReloadsTheTree)
{
    startOnGroup();
    rightClick(folderKey(), 1);
    EXPECT_EQ(shownPerson(), -99);
    EXPECT_EQ(editor().State().NewRecordGroupId, group);
    EXPECT_EQ(editor().State().NewRecordFolderId, folder);

    const int32_t added = hostDb().ExecuteScalar(QStringLiteral("insert into PersonGroups (GroupName) values ('Aaa New')"
                                                                " returning PersonGroupId")).toInt();
    allowGroups({1, group, added});
    editor().HidePerson();
    rightClick(QStringLiteral("ROOT"), 14);
    EXPECT_TRUE(tree().Nodes().Exists(QStringLiteral("PG%1").arg(added))) << "refreshed from the database";
}

TEST_F(TreePaneTest, TheMenusSearchAsksTheSaveQuestionFirst)
{
    startOnGroup();
    showChangedPerson(persons.first());
    boxes.answer(ui::vbCancel);
    // The press itself asks first: Cancel there leaves no menu at all.
    rightClick(groupKey(), 11);
    EXPECT_EQ(popups(), 0);
    EXPECT_EQ(shownPerson(), persons.first());

    // The press answered No, the editor is hidden; the search dialog opens without a second question.
    boxes.clear();
    boxes.answer(ui::vbNo);
    rightClick(groupKey(), 11);
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_EQ(shownPerson(), 0);
    bool searchShown = false;
    for (const auto& r : boxes.records()) searchShown |= r.kind == ui::BoxRecord::Modal;
    EXPECT_TRUE(searchShown);
}

TEST_F(TreePaneTest, TheExploreButtonOpensThePaneAtLeast800TwipsHigh)
{
    startOnGroup();
    auto& splitter = *window().Splitter;
    controls::Button explore = window().tbrSearch->Buttons().Item(QStringLiteral("EXPLORE"));
    // A tree collapsed to 500 twips before.
    tree().setHeight(500);
    emit splitter.Resize({0});
    ASSERT_LT(window().RememberedTreeHeight(), 800);
    explore.setValue(controls::tbrPressed);
    emit window().tbrSearch->ButtonClick(explore);
    EXPECT_NEAR(window().RememberedTreeHeight(), 800, 30);
    const int toolbar = window().tbrSearch->Height();
    EXPECT_NEAR(splitter.Panes(0).Height(), toolbar + 800, 30);
    explore.setValue(controls::tbrUnpressed);
    emit window().tbrSearch->ButtonClick(explore);
    EXPECT_NEAR(splitter.Panes(0).Height(), toolbar, 30);
}

TEST_F(TreePaneTest, AFolderWithALockedMemberIsNotDraggedAndDragsScrollOnlyInTheirZones)
{
    startOnGroup();
    const int32_t member = folderMembers(folder).first();
    otherWorkstation()->LockComponent(hostapi::HostComponentType::Person, member);

    const QPoint at = viewportPointOf(folderKey());
    const QPointF atTwips = twips(at);
    pressNode(folderKey());
    emit tree().MouseMove(controls::vbLeftButton, 0, atTwips.x(), atTwips.y());
    EXPECT_TRUE(boxes.texts().contains(text(3238)));
    EXPECT_FALSE(tree().isDragging());

    hostDb().Execute(QStringLiteral("delete from ComponentLocks"));
    boxes.clear();
    pressNode(folderKey());
    emit tree().MouseMove(controls::vbLeftButton, 0, atTwips.x(), atTwips.y());
    EXPECT_TRUE(tree().isDragging());
    EXPECT_TRUE(boxes.texts().isEmpty());

    // The zones scroll, the edges do not.
    const double height = tree().Height();
    struct Case {
        double y;
        bool scrolls;
    } cases[] = {{0, false}, {50, true}, {100, false}, {height / 2, false}, {height - 200, false}, {height - 100, true}, {height, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        emit tree().DragOver(&tree(), atTwips.x(), c.y, 2);
        EXPECT_EQ(window().tmrTreeDragDrop->isActive(), c.scrolls);
    }
    emit tree().DragDrop(&tree(), atTwips.x(), atTwips.y());
    EXPECT_FALSE(window().tmrTreeDragDrop->isActive());
    tree().Drag(controls::vbCancel);
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(TreePaneTest, ADroppedFolderMovesOnlyWhenTheOperatorSaysSo)
{
    startOnGroup();
    const QString parentKey = tree().Nodes().Item(folderKey()).Parent().Key();
    // Another group: the folder may move there.
    const QString target = QStringLiteral("PG%1").arg(
        hostDb().ExecuteScalar(QStringLiteral("select min(PersonGroupId) from PersonGroups where PersonGroupId not in (1, ?)"), {group}).toInt());
    const auto storedParent = [&] {
        return hostDb()
            .Execute(QStringLiteral("select GroupID, ParentFolderID from PersonFolders where PersonFolderID = ?"), {folder})
            .Fields(0)
            .toInt();
    };
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        SCOPED_TRACE(answer);
        boxes.clear();
        boxes.answer(answer);
        dragFolder(folderKey(), target);
        ASSERT_EQ(boxes.texts(), QStringList{text(3343)});
        EXPECT_EQ(boxes.messages()[0].style, ui::vbYesNo);
        const bool moved = answer == ui::vbYes;
        EXPECT_EQ(tree().Nodes().Item(folderKey()).Parent().Key(), moved ? target : parentKey);
        EXPECT_EQ(storedParent(), moved ? target.mid(2).toInt() : group);
        EXPECT_EQ(tree().SelectedItem().Key(), folderKey());
        EXPECT_FALSE(tree().DropHighlight());
        EXPECT_FALSE(tree().isDragging());
    }
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(TreePaneTest, ARenameOfTheListedNodeOrOneAboveItShowsTheNewNameInTheCaption)
{
    startOnGroup();
    const auto rename = [&](const QString& key, const QString& name) {
        boxes.onPopup = [](QMenu* menu) -> QAction* { return menu->actions().at(8); };
        pressNode(key, Qt::RightButton);
        boxes.onPopup = nullptr;
        QLineEdit* line = nullptr;
        for (QLineEdit* edit : tree().view()->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible()) line = edit;
        ASSERT_TRUE(line) << "the label is edited in place";
        line->selectAll();
        QTest::keyClicks(line, name);
        QTest::keyClick(line, Qt::Key_Return);
        // The view ends the edit through a queued call.
        QCoreApplication::processEvents();
        ASSERT_FALSE(tree().isEditingLabel());
    };
    rename(folderKey(), QStringLiteral("Renamed Folder"));
    ASSERT_EQ(window().CurrentNodeKey(), folderKey());
    EXPECT_EQ(tree().Nodes().Item(folderKey()).Text(), QStringLiteral("Renamed Folder"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tessivar - ") + tree().Nodes().Item(folderKey()).FullPath());
    EXPECT_TRUE(window().windowTitle().endsWith(QStringLiteral("\\Renamed Folder")));

    // A refused name leaves the caption as it was.
    const QString caption = window().windowTitle();
    hostDb().Execute(QStringLiteral("insert into PersonFolders (FolderName, ParentFolderID, GroupID) values ('Taken', ?, ?)"),
                     {hostDb().ExecuteScalar(QStringLiteral("select ParentFolderID from PersonFolders where PersonFolderID = ?"), {folder}),
                      group});
    rename(folderKey(), QStringLiteral("Taken"));
    EXPECT_EQ(window().windowTitle(), caption);
    EXPECT_EQ(boxes.texts().last(), text(3037));
}

TEST_F(TreePaneTest, FieldColumnsAreHiddenWhileTheSummaryIsOff)
{
    startOnGroup();
    ASSERT_FALSE(core::ShowUDFSummary);
    auto& columns = people().ColumnHeaders();
    ASSERT_EQ(columns.Count(), 18);
    for (int index = 5; index <= 18; ++index) EXPECT_EQ(columns.Item(index).Width(), 0) << index;
    EXPECT_GT(columns.Item(1).Width(), 0);
}

// With the field summary on, a press on another node refills the list in the rows it held: a person of
// that node without field values shows empty field cells, whatever the row showed for the node before.
TEST_F(TreePaneTest, TheFieldValuesOfTheNodeListedBeforeDoNotShowOnTheNext)
{
    startOnGroup();
    // Every person has all fourteen values but a newcomer to the group, who has none.
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where FieldNo between 1 and 14"));
    hostDb().Execute(QStringLiteral("with recursive f(n) as (select 1 union all select n + 1 from f where n < 14) "
                                    "insert into UserDefinedFields (UserID, FieldNo, Value) "
                                    "select u.HostUserId, f.n, 'Value ' || f.n from Users u cross join f where u.IsPersonTemplate = 0"));
    const int32_t newcomer = hostDb().ExecuteScalar(QStringLiteral("select max(HostUserId) from Users")).toInt() + 1;
    hostDb().Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, IsPersonTemplate, TemplateName)"
                                    " values (?, 'Aaron', 'New', '', 0, '')"),
                     {newcomer});
    hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?), (?, ?)"),
                     {newcomer, group, newcomer});
    auto* summary = window().findChild<QAction*>(QStringLiteral("mnuViewChild1"));
    ASSERT_TRUE(summary);
    summary->trigger();
    ASSERT_TRUE(core::ShowUDFSummary);

    pressNode(QStringLiteral("PG1"));   // Everyone: every row shows fourteen values
    ASSERT_EQ(rowOf(persons.first()).SubItems(3 + 14), QStringLiteral("Value 14"));
    pressNode(groupKey());
    const controls::ListItem row = rowOf(newcomer);
    ASSERT_TRUE(row);
    const controls::ListItem other = rowOf(persons.first());
    auto* model = people().view()->model();
    for (int field = 1; field <= 14; ++field) {
        EXPECT_EQ(row.SubItems(3 + field), QString()) << field;
        EXPECT_EQ(model->index(row.Index() - 1, 4 + field).data().toString(), QString()) << field;
        EXPECT_EQ(other.SubItems(3 + field), QStringLiteral("Value %1").arg(field)) << field;
    }
}

TEST_F(TreePaneTest, ARowWhoseQueryCannotBeMadeOrReadStays)
{
    startOnGroup();
    const int32_t person = persons.first();
    // The query fails: reported, and the row stays.
    hostDb().Execute(QStringLiteral("alter table PersonGroupsToPersons rename to PersonGroupsToPersonsAway"));
    boxes.clear();
    mPublic::UpdatePersonInPersonList(people(), person);
    hostDb().Execute(QStringLiteral("alter table PersonGroupsToPersonsAway rename to PersonGroupsToPersons"));
    EXPECT_TRUE(rowOf(person));
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.UpdatePersonInPersonList")});

    // Once the person has really left the group, the row goes.
    hostDb().Execute(QStringLiteral("delete from PersonGroupsToPersons where PersonGroupID = ? and HostUserID = ?"), {group, person});
    mPublic::UpdatePersonInPersonList(people(), person);
    EXPECT_FALSE(rowOf(person));

    // The listed node gone from the tree: no scope tells whether the person left it.
    const int32_t other = persons.at(1);
    tree().Nodes().Remove(tree().Nodes().Item(groupKey()));
    mPublic::UpdatePersonInPersonList(people(), other);
    EXPECT_TRUE(rowOf(other));
}

} // namespace
