// Groups and folders added, renamed and deleted from the tree: the name rules, the rights, the rows
// left afterwards, the audit events and the tree change messages.
#include "FolderEditingFixture.h"

#include "host/Operators.h"
#include "host/StandInHost.h"

#include <QElapsedTimer>
#include <QTest>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Edits groups and folders through the tree's commands and follows each edit to its row, its node,
// its audit event and its change message. Names come from the fixture's queued prompt answers or
// go straight in as the new label, and the selected node decides what is edited, so select comes
// before each command. A refused edit must leave no row, event or message. Message code 3 goes
// with an addition, 4 with a rename and 2 with a deletion.
class GroupFolderEditTest : public FolderEditingFixture {
protected:
    QString box(int i) const { return boxes.texts().value(i); }
};

TEST_F(GroupFolderEditTest, AddGroupFollowsTheNameRules)
{
    const QString name32(32, QLatin1Char('g'));
    struct Case {
        QString answer;
        QString stored;   // empty: nothing stored
        int message;      // 0: no box
    } cases[] = {
        {"", "", 0},                     // Cancel
        {"    ", "", 0},                 // blanks only are trimmed away
        {"employees", "", 3037},         // taken, whatever the letter case
        {name32 + "x", name32, 0},       // the prompt holds 32 characters
        {name32, "", 3037},
        {"O'Neil", "O'Neil", 0},         // stored and compared as typed
    };
    // The cases share one database and their order matters: the fourth stores the name cut to 32
    // characters, and the fifth is refused because that name is now taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        boxes.clear();
        const int groupsBefore = scalar("select count(*) from PersonGroups").toInt();
        const int syncBefore = syncMessages().size();
        select("ROOT");
        names = {c.answer};
        pfs::AddGroupToNode(*tree);

        // Taking the entry out leaves the list empty for the next case and shows that the prompt
        // came up even where nothing was stored.
        EXPECT_EQ(prompts.takeLast(), text(3036));
        EXPECT_EQ(boxes.texts(), c.message ? QStringList{text(c.message)} : QStringList{});
        if (c.message) {
            EXPECT_EQ(ui::iconOf(boxes.messages().value(0).style), ui::vbExclamation);
        }
        // The count catches a row stored under an unexpected name, which the look-up by name below
        // would miss.
        EXPECT_EQ(scalar("select count(*) from PersonGroups").toInt(), groupsBefore + (c.stored.isEmpty() ? 0 : 1));
        if (c.stored.isEmpty()) {
            EXPECT_EQ(syncMessages().size(), syncBefore);
            continue;
        }
        // The name is passed as a parameter, so the apostrophe in O'Neil needs no doubling.
        const int32_t id = scalar("select PersonGroupId from PersonGroups where GroupName = ?", {c.stored}).toInt();
        const QString key = QStringLiteral("PG%1").arg(id);
        ASSERT_TRUE(node(key));
        EXPECT_EQ(node(key).Parent().Key(), "ROOT");
        EXPECT_EQ(node(key).Text(), c.stored);
        EXPECT_EQ(node(key).Image().toString(), "IMGPERSONGROUP");
        // The new group must not take the selection away from the node the user had chosen.
        EXPECT_FALSE(node(key).Selected());
        // The data holds the parent, the new key and the name, parted by commas.
        EXPECT_EQ(lastOf(syncMessages()), QStringLiteral("TESSIVAR|3|ROOT,%1,%2|1").arg(key, c.stored));
        EXPECT_EQ(lastOf(events({1194})), QStringLiteral("1194|%1|Person Group|%2|%3").arg(text(659)).arg(id).arg(c.stored));
    }
    // The root keeps its groups in order of their names.
    QStringList texts;
    for (const QString& key : childKeys("ROOT")) texts << node(key).Text();
    QStringList sorted = texts;
    // The comparison ignores letter case like the name rule does. A group is put in its place at
    // once, unlike a new folder, which stays last until the tree is loaded again.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(texts, sorted);
}

TEST_F(GroupFolderEditTest, AddGroupOnlyOnTheRoot)
{
    select("PG2");
    names = {"Never"};
    pfs::AddGroupToNode(*tree);
    // The queued name was never asked for, so the refusal comes before the prompt and not after
    // it.
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(scalar("select count(*) from PersonGroups where GroupName = 'Never'").toInt(), 0);
}

TEST_F(GroupFolderEditTest, AddSubfolderAsksAgainUntilTheNameIsFreeUnderItsParent)
{
    select("PG3");   // Contractors: Cleaning, Maintenance
    // The first two names differ from existing ones only in letter case. Each is refused with a
    // box and a new prompt, so three answers give three prompts and two boxes.
    names = {"cleaning", "MAINTENANCE", "Software"};   // Software sits in another group only
    pfs::AddSubFolderToNode(*tree);

    EXPECT_EQ(prompts, QStringList({text(3038), text(3038), text(3038)}));
    EXPECT_EQ(boxes.texts(), QStringList({text(3037), text(3037)}));
    // The group is part of the condition because the demo site already has a Software folder in
    // group 2.
    const int32_t id = scalar("select PersonFolderID from PersonFolders where GroupID = 3 and FolderName = 'Software'").toInt();
    ASSERT_GT(id, 0);
    // Parent 0 marks a folder that sits directly under its group.
    EXPECT_EQ(scalar("select ParentFolderID from PersonFolders where PersonFolderID = ?", {id}).toInt(), 0);
    const QString key = QStringLiteral("PF%1").arg(id);
    EXPECT_EQ(lastOf(childKeys("PG3")), key) << "a new folder comes last until the next load";
    // The parent is opened so that the new folder can be seen.
    EXPECT_TRUE(node("PG3").Expanded());
    EXPECT_EQ(node(key).Image().toString(), "IMGCLOSEDFOLDER");
    EXPECT_EQ(lastOf(syncMessages()), QStringLiteral("TESSIVAR|3|PG3,%1,Software|1").arg(key));
    EXPECT_EQ(events({1197}), QStringList{QStringLiteral("1197|ADD|Person Folder|%1|Software").arg(id)});

    // Below a folder: the parent folder and its group; a name of another level of the branch is free.
    boxes.clear();
    select("PF1");
    // Only the children of the same parent are compared, so Engineering may hold a folder of its
    // own name. The two rows expected below are the old one, "2|0", and the new one under folder
    // 1, "2|1".
    names = {"Engineering"};
    pfs::AddSubFolderToNode(*tree);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(rows("select GroupID, ParentFolderID from PersonFolders where FolderName = 'Engineering' order by PersonFolderID"),
              QStringList({"2|0", "2|1"}));
}

TEST_F(GroupFolderEditTest, TheDatabaseKeepsOneRowWhenTwoWorkstationsStoreOneName)
{
    // The other workstation's store of the same name, with another letter case, fails as any failed store.
    exec("insert into PersonGroups (GroupName) values ('Night Crew')");
    // The store is called directly, past the prompt and its name check, so the refusal has to come
    // from the store itself. It answers 0 on failure and the new ID otherwise.
    EXPECT_EQ(pfs::AddGroupToDB("NIGHT CREW"), 0);
    exec("insert into PersonFolders (FolderName, ParentFolderID, GroupID) values ('Late', 0, 3)");
    EXPECT_EQ(pfs::AddFolderToDB("late", 0, 3), 0);
    EXPECT_GT(pfs::AddFolderToDB("late", 0, 4), 0) << "another group is another place";
    EXPECT_EQ(scalar("select count(*) from PersonGroups where lower(GroupName) = 'night crew'").toInt(), 1);
    // Each refused store reports under its own name, and the accepted one adds no report.
    EXPECT_THAT(testsupport::reportedProcedures(boxes),
                ElementsAre("mPersonFolderSupport.AddGroupToDB", "mPersonFolderSupport.AddFolderToDB"));
}

TEST_F(GroupFolderEditTest, RenameFollowsTheNameRulesAndLeavesTheNodeItselfOut)
{
    // A message of 0 means no box, which covers the stored names and also the silent refusal for
    // PG1.
    struct Case {
        const char* key;
        QString text;
        bool stored;
        int message;
    } cases[] = {
        {"PG2", "", false, 3039},
        {"PG2", QString(33, QLatin1Char('n')), false, 3039},
        {"PG2", "Staff, all", false, 3039},   // a comma would split the change message
        {"PG2", "Contractors", false, 3037},
        {"PF1", "finance", false, 3037},      // a sibling's name
        {"PG1", "All", false, 0},             // the group of all persons keeps its name
        {"PG2", "EMPLOYEES", true, 0},        // only the letter case changes
        {"PF2", "Finance", true, 0},          // the name of a folder elsewhere
        {"PF3", "O'Neil's", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.key, c.text).toStdString());
        boxes.clear();
        // The old text is read from the node before the edit, because a refused name must leave
        // exactly this in the table.
        const QString before = node(c.key).Text();
        select(c.key);
        EXPECT_EQ(pfs::CompleteNodeLabelEdit(*tree, c.text), c.stored);
        EXPECT_EQ(boxes.texts(), c.message ? QStringList{text(c.message)} : QStringList{});
        // The key's prefix picks the table, and the digits after it are the row's ID: "PF3" is
        // folder 3.
        const bool group = QString(c.key).startsWith("PG");
        const int32_t id = QString(c.key).mid(2).toInt();
        const QString stored = group ? scalar("select GroupName from PersonGroups where PersonGroupId = ?", {id}).toString()
                                     : scalar("select FolderName from PersonFolders where PersonFolderID = ?", {id}).toString();
        // This row is also the check for a change of letter case only: "EMPLOYEES" must replace
        // "Employees", although the two count as the same name.
        EXPECT_EQ(stored, c.stored ? c.text : before);
        if (c.stored) {
            EXPECT_EQ(lastOf(syncMessages()), QStringLiteral("TESSIVAR|4|%1,%2|1").arg(c.key, c.text));
            EXPECT_EQ(lastOf(events({1195, 1198})),
                      QStringLiteral("%1|Update|%2|%3|%4")
                          .arg(group ? 1195 : 1198)
                          .arg(group ? "Person Group" : "Person Folder")
                          .arg(id)
                          .arg(c.text));
        }
    }
    // Only the three stored names are logged; the six refusals leave no event.
    EXPECT_EQ(events({1195, 1198}).size(), 3);
}

TEST_F(GroupFolderEditTest, RenameIsStoredOnlyWithTheRightThatOffersIt)
{
    const QString rootName = scalar("select Value from MiscProperties where Name = 'TSRootName'").toString();
    // The rights are taken away one by one, so each refusal can be laid to the last one removed.
    // Without 81 a group cannot be renamed, while the folder PF8 still can.
    host::operators::revokePermission(hostDb(), options.settings.operatorId, 81);
    select("PG3");
    EXPECT_FALSE(pfs::CompleteNodeLabelEdit(*tree, "Firms"));
    select("PF8");
    EXPECT_TRUE(pfs::CompleteNodeLabelEdit(*tree, "Janitors"));
    // Only now are folders refused too, which is why PF8 was renamed before this step.
    host::operators::revokePermission(hostDb(), options.settings.operatorId, 82);
    select("PF9");
    EXPECT_FALSE(pfs::CompleteNodeLabelEdit(*tree, "Repairs"));
    // The root's name depends on the operator being an administrator.
    host::operators::setAdministrator(hostDb(), options.settings.operatorId, false);
    select("ROOT");
    EXPECT_FALSE(pfs::CompleteNodeLabelEdit(*tree, "Site"));
    select("SEARCH");
    EXPECT_FALSE(pfs::CompleteNodeLabelEdit(*tree, "Found"));

    EXPECT_EQ(rows("select FolderName from PersonFolders where PersonFolderID in (8, 9) order by PersonFolderID"),
              QStringList({"Janitors", "Maintenance"}));
    EXPECT_EQ(scalar("select GroupName from PersonGroups where PersonGroupId = 3").toString(), "Contractors");
    EXPECT_EQ(scalar("select Value from MiscProperties where Name = 'TSRootName'").toString(), rootName);
    // A missing right refuses the rename without a box, unlike a name that breaks the rules.
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(GroupFolderEditTest, RootRenameStoresTheNameWithOrWithoutItsRow)
{
    for (const bool rowExists : {false, true}) {
        SCOPED_TRACE(rowExists);
        // The name is matched in lower case so that no spelling of the row survives; otherwise the
        // pass without a row would not test an insert.
        exec("delete from MiscProperties where lower(Name) = 'tsrootname'");
        if (rowExists) exec("insert into MiscProperties (Name, Value) values ('TSRootName', 'Old Site')");
        // The root takes its text from the database on loading, so the pane must be loaded after
        // the row has been changed.
        pfs::LoadPersonFolderPane(*tree);
        const QString before = node("ROOT").Text();
        // Each pass uses its own text, so a name left by the first cannot satisfy the second.
        const QString newText = rowExists ? "Head Office" : "Main Site";
        const int eventsBefore = events({1200}).size();
        select("ROOT");
        EXPECT_TRUE(pfs::CompleteNodeLabelEdit(*tree, newText));
        // Comparing the whole list shows that there is exactly one row: a missing one is inserted
        // and an existing one updated, not doubled.
        EXPECT_EQ(rows("select Value from MiscProperties where lower(Name) = 'tsrootname'"), QStringList{newText});
        EXPECT_EQ(lastOf(syncMessages()), QStringLiteral("TESSIVAR|4|ROOT,%1|1").arg(newText));

        // The event names the text before the rename and reaches the host a moment later.
        EXPECT_EQ(events({1200}).size(), eventsBefore);
        // The event comes later through the event loop. qWait keeps that loop running, where a
        // plain sleep would block it, and the limit of five seconds ends the wait if no event
        // arrives.
        QElapsedTimer t;
        t.start();
        while (events({1200}).size() == eventsBefore && t.elapsed() < 5000) QTest::qWait(10);
        // The index eventsBefore points at the first event of this pass. If the wait ran out,
        // value gives an empty text and the comparison fails without reading past the end.
        EXPECT_EQ(events({1200}).value(eventsBefore), QStringLiteral("1200|Update|Root Node|1|%1").arg(before));
        pfs::LoadPersonFolderPane(*tree);
        EXPECT_EQ(node("ROOT").Text(), newText);
    }
}

TEST_F(GroupFolderEditTest, DeleteTakesTheBranchAndItsMembershipsAfterTheQuestion)
{
    // The two persons cover both sides: one is inside the deleted branch at three levels, the
    // other is in a sibling folder and also in another group.
    const int32_t inside = addPerson("Inside", {"PG2", "PF1", "PF3", "PF4"});
    const int32_t elsewhere = addPerson("Elsewhere", {"PG2", "PF5", "PG3", "PF8"});

    // No: nothing changes.
    boxes.answer(ui::vbNo);
    select("PF1");
    pfs::DeleteNode(*tree);
    EXPECT_EQ(boxes.texts(), QStringList{"Are you sure you want to delete this Folder"});
    EXPECT_EQ(ui::buttonsOf(boxes.messages()[0].style), ui::vbYesNo);
    // The node and the memberships are both checked, since a No has to stop the deletion before
    // either is touched.
    EXPECT_TRUE(node("PF1"));
    EXPECT_EQ(membershipsOf(inside), QStringList({"PF1", "PF3", "PF4", "PG2"}));

    // A folder: itself and every folder below it, with their memberships; the folders above keep theirs.
    boxes.clear();
    // PF1 is still selected after the No, and this time the question is not answered with No.
    pfs::DeleteNode(*tree);
    EXPECT_EQ(rows("select PersonFolderID from PersonFolders where GroupID = 2 order by PersonFolderID"),
              QStringList({"5", "6", "7"}));
    EXPECT_EQ(membershipsOf(inside), QStringList({"PG2"}));
    EXPECT_FALSE(node("PF1"));
    EXPECT_FALSE(node("PF4"));
    // The deletion of four folders is logged once, for the folder the user chose.
    EXPECT_EQ(events({1199}), QStringList{"1199|Delete|Person Folder|1|Engineering"});
    EXPECT_EQ(lastOf(syncMessages()), "TESSIVAR|2|PF1,Engineering|1");

    // A group: its folders, its memberships and their folders' memberships.
    select("PG2");
    pfs::DeleteNode(*tree);
    EXPECT_EQ(lastOf(boxes.texts()), "Are you sure you want to delete this Group");
    EXPECT_EQ(scalar("select count(*) from PersonFolders where GroupID = 2").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from PersonGroups where PersonGroupId = 2").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from PersonGroupsToPersons where PersonGroupID = 2").toInt(), 0);
    EXPECT_EQ(membershipsOf(inside), QStringList());
    // Of the second person's memberships only those tied to group 2 go: PG2 and PF5 are removed,
    // PF8 and PG3 stay.
    EXPECT_EQ(membershipsOf(elsewhere), QStringList({"PF8", "PG3"}));
    // Deleting a group does not take its persons out of group 1.
    EXPECT_EQ(scalar("select count(*) from PersonGroupsToPersons where PersonGroupID = 1 and HostUserID = ?", {inside}).toInt(), 1);
    EXPECT_FALSE(node("PG2"));
    EXPECT_EQ(events({1196}), QStringList{"1196|Delete|Person Group|2|Employees"});
    EXPECT_EQ(lastOf(syncMessages()), "TESSIVAR|2|PG2,Employees|1");
}

TEST_F(GroupFolderEditTest, DeleteIsRefusedWhileAnyPersonIsLockedAnywhere)
{
    // The person is in PG6 and has nothing to do with folder PF8, yet the lock must block its
    // deletion.
    const int32_t outside = addPerson("Outside", {"PG6"});
    auto other = otherWorkstation();
    // The rest of the test means something only while the other workstation holds the lock, so it
    // stops here otherwise.
    ASSERT_FALSE(other->LockComponent(16, outside));
    select("PF8");
    pfs::DeleteNode(*tree);
    // The refusal is the only box, so the locks are looked at before the user is asked about
    // deleting.
    EXPECT_EQ(boxes.texts(), QStringList{text(3263) + "\r\n\r\n" + other->OperatorName() +
                                          QStringLiteral(" is editing PersonId %1 on WS-TWO").arg(outside)});
    EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbExclamation);
    EXPECT_TRUE(node("PF8"));
    EXPECT_EQ(scalar("select count(*) from PersonFolders where PersonFolderID = 8").toInt(), 1);
    EXPECT_TRUE(events({1199}).isEmpty());
}

TEST_F(GroupFolderEditTest, AFailedDeleteLogsNothingAndKeepsTheNode)
{
    // The membership table cannot be written: the transaction keeps every row.
    exec("alter table PersonFoldersToPersons rename to PersonFoldersToPersonsGone");
    select("PF9");
    pfs::DeleteNode(*tree);
    // The table gets its name back before the checks and before the fixture is taken down.
    exec("alter table PersonFoldersToPersonsGone rename to PersonFoldersToPersons");
    EXPECT_THAT(testsupport::reportedProcedures(boxes), ElementsAre("mPersonFolderSupport.DeleteNode"));
    // PF10 lies below PF9, so both rows are counted: a half-deleted branch would give 1.
    EXPECT_EQ(scalar("select count(*) from PersonFolders where PersonFolderID in (9, 10)").toInt(), 2);
    // The node may leave the tree only once the rows are gone; otherwise the tree would hide a
    // folder that still exists.
    EXPECT_TRUE(node("PF9"));
    EXPECT_TRUE(events({1199}).isEmpty());
    EXPECT_TRUE(syncMessages().isEmpty());
}

} // namespace
