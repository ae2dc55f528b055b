// Folder moves and person memberships: the rows and memberships after a move, its refusals, a failure
// midway, the person walks and the two node tests.
#include "FolderEditingFixture.h"

#include "host/Operators.h"
#include "host/StandInHost.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Moves folders and persons between nodes of the demo tree and compares three places that must
// agree: the tree control, the folder and membership tables, and the messages and events held by
// the host. A successful move changes all that belongs to it, while a refused or failed one must
// leave tree and tables as they were. Failures are provoked by renaming a table for the length of
// one call, and the name is put back before the checks read that table.
class FolderMoveTest : public FolderEditingFixture {
protected:
    // The fixed order by ID lets two snapshots be compared as plain lists, so any changed name,
    // parent or group shows.
    QStringList folderRows()
    {
        return rows("select PersonFolderID, FolderName, ParentFolderID, GroupID from PersonFolders order by PersonFolderID");
    }
    // This reads the tree control and not the database, so a test can catch the two drifting
    // apart. A folder at the top of a group has the group as its parent: PF1 gives "PG2".
    QString parentKey(const QString& key) { return node(key).Parent().Key(); }
};

TEST_F(FolderMoveTest, AMovedFolderTakesItsBranchAndItsMembersReachTheNewAncestors)
{
    // Engineering (PF1) of Employees, with Software (PF2) and Hardware (PF3, with Test Lab PF4), goes
    // below Maintenance (PF9) of Contractors.
    const int32_t x = addPerson("Member", {"PG2", "PF1", "PF3", "PF4"});
    // The control person shares the old group but is not in the moved branch, so nothing of theirs
    // may change.
    const int32_t y = addPerson("Other", {"PG2", "PF5"});
    pfs::MoveNode(node("PF1"), node("PF9"));

    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(parentKey("PF1"), "PF9");
    EXPECT_EQ(parentKey("PF4"), "PF3");
    // All four folders change from group 2 to group 3, but only PF1 gets a new parent, 9. The
    // folders below it keep theirs, since the branch moves as a whole.
    EXPECT_EQ(rows("select PersonFolderID, ParentFolderID, GroupID from PersonFolders where PersonFolderID <= 4"
                   " order by PersonFolderID"),
              QStringList({"1|9|3", "2|1|3", "3|1|3", "4|3|3"}));
    // The member gains the target folder PF9 and its group PG3. PG2 stays although the branch has
    // left it, and PF2 is not added because the person was never in it.
    EXPECT_EQ(membershipsOf(x), QStringList({"PF1", "PF3", "PF4", "PF9", "PG2", "PG3"}));
    EXPECT_EQ(membershipsOf(y), QStringList({"PF5", "PG2"}));
    // One message naming the top of the branch, the target and the target's text stands for the
    // whole move.
    EXPECT_EQ(syncMessages(), QStringList{"TESSIVAR|1|PF1,PF9,Maintenance|1"});
    EXPECT_TRUE(host->auditEvents().isEmpty());
}

TEST_F(FolderMoveTest, RefusedMovesChangeNeitherTreeNorDatabase)
{
    // Both persons are in PG6, far from the folders moved below, because a lock on a person
    // outside the branch blocks the move as well.
    const int32_t locked = addPerson("Locked", {"PG6"});
    const int32_t alsoLocked = addPerson("Also", {"PG6"});
    auto other = otherWorkstation();
    // Both persons are expected in one box, a line each. QString fills %1 in both places with the
    // operator's name.
    const QString lockLines = QStringLiteral("%1 is editing PersonId %2 on WS-TWO\r\n%1 is editing PersonId %3 on WS-TWO")
                                  .arg(other->OperatorName())
                                  .arg(locked)
                                  .arg(alsoLocked);
    // Each case sets up one obstacle with arrange and takes it away with undo. The last needs no
    // set-up: PF4 lies below PF1 through PF3, so the move would hang the branch under itself.
    struct Case {
        const char* what;
        const char* folder;
        const char* target;
        std::function<void()> arrange, undo;
        QString message;
    } cases[] = {
        {"no folder right", "PF8", "PF9",
         [&] { host::operators::revokePermission(hostDb(), options.settings.operatorId, 82); },
         [&] { host::operators::grantPermission(hostDb(), options.settings.operatorId, 82); }, text(3257)},
        {"persons locked anywhere", "PF8", "PF9",
         [&] {
             other->LockComponent(16, locked);
             other->LockComponent(16, alsoLocked);
         },
         [&] { other->ReleaseAllLocks(); }, text(3263) + "\r\n\r\n" + lockLines},
        {"onto its own parent", "PF2", "PF1", [] {}, [] {}, text(3258)},
        {"a folder of that name under the target", "PF8", "PF9",
         [&] { exec("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (70, 'CLEANING', 9, 3)"); },
         [&] { exec("delete from PersonFolders where PersonFolderID = 70"); }, text(3037)},
        {"into its own branch", "PF1", "PF4", [] {}, [] {}, text(3259)},
    };
    const QStringList before = folderRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const QString parent = parentKey(c.folder);
        c.arrange();
        pfs::MoveNode(node(c.folder), node(c.target));
        // The undo comes before the checks because the extra folder 70 would itself show up in
        // folderRows, and a right or lock left behind would decide the next case.
        c.undo();
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(ui::iconOf(boxes.messages().value(0).style), ui::vbExclamation);
        EXPECT_EQ(parentKey(c.folder), parent);
        EXPECT_EQ(folderRows(), before);
    }
    EXPECT_TRUE(syncMessages().isEmpty());
}

TEST_F(FolderMoveTest, AFailureMidwayPutsTreeAndDatabaseBack)
{
    // A member is needed so that the move has memberships to carry after rewriting the branch.
    const int32_t x = addPerson("Member", {"PG2", "PF1"});
    const QStringList before = folderRows();
    // The branch is rewritten, then the members cannot be read.
    exec("alter table PersonFoldersToPersons rename to PersonFoldersToPersonsGone");
    pfs::MoveNode(node("PF1"), node("PF9"));
    exec("alter table PersonFoldersToPersonsGone rename to PersonFoldersToPersons");

    EXPECT_THAT(testsupport::reportedProcedures(boxes), ElementsAre("mPersonFolderSupport.MoveNode"));
    // The folder rows written before the failure are rolled back with the transaction.
    EXPECT_EQ(folderRows(), before);
    // The tree must be put back too, as no transaction covers it.
    EXPECT_EQ(parentKey("PF1"), "PG2");
    EXPECT_EQ(parentKey("PF4"), "PF3");
    EXPECT_EQ(membershipsOf(x), QStringList({"PF1", "PG2"}));
    EXPECT_TRUE(syncMessages().isEmpty());
}

TEST_F(FolderMoveTest, APersonMovedOrCopiedFollowsTheMembershipRule)
{
    QStringList reselected;
    // The callback refers to the local list, so it must not run after this test; the fixture's
    // TearDown replaces it.
    pfs::SetReselectNode([&](const controls::Node& n) { reselected << n.Key(); });
    struct Case {
        const char* what;
        QStringList start;
        const char* source;
        const char* target;
        const char* operation;
        QStringList after;
        QStringList reselected;
    } cases[] = {
        // Out of Engineering and every folder below it; the group stays; into Maintenance and its group.
        {"move", {"PG2", "PF1", "PF2", "PF3"}, "PF1", "PF9", "MOVE", {"PF9", "PG2", "PG3"}, {"PF1"}},
        {"move, letter case of the operation", {"PG2", "PF1"}, "PF1", "PF5", "move", {"PF5", "PG2"}, {"PF1"}},
        {"copy to a folder and its ancestors", {"PG2"}, "PG2", "PF4", "COPY", {"PF1", "PF3", "PF4", "PG2"}, {}},
        {"copy where already a member", {"PG3", "PF9", "PF10"}, "PG3", "PF10", "COPY", {"PF10", "PF9", "PG3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reselected.clear();
        // A new person for each case starts with exactly the listed memberships and gives the
        // event an ID of its own.
        const int32_t person = addPerson(c.what, c.start);
        pfs::AssignPersonToNode(node(c.source), node(c.target), person, c.operation);
        // A copy to PF4 adds PF3 and PF1 above it but not the sibling PF2. Where the person is
        // already a member, a second row would show here as a repeated key.
        EXPECT_EQ(membershipsOf(person), c.after);
        // Only a move asks for a node to be selected again, and it is the source.
        EXPECT_EQ(reselected, c.reselected);
        EXPECT_EQ(lastOf(events({1213})), QStringLiteral("1213|%1|Persons|%2|PersonID %2").arg(text(661)).arg(person));
    }
    // The copy that added nothing is logged as well, so four cases give four events.
    EXPECT_EQ(events({1213}).size(), 4);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(FolderMoveTest, APersonIsNeverLeftRemovedAndNotAdded)
{
    const int32_t person = addPerson("Person", {"PG2", "PF1", "PF3"});
    // The target's group cannot take the person: the removal from the source is undone.
    exec("alter table PersonGroupsToPersons rename to PersonGroupsToPersonsGone");
    // PF9 lies in PG3, so the move has to write the group table that is out of reach.
    pfs::AssignPersonToNode(node("PF1"), node("PF9"), person, "MOVE");
    exec("alter table PersonGroupsToPersonsGone rename to PersonGroupsToPersons");

    EXPECT_THAT(testsupport::reportedProcedures(boxes), ElementsAre("mPersonFolderSupport.AssignPersonToNode"));
    EXPECT_EQ(membershipsOf(person), QStringList({"PF1", "PF3", "PG2"}));
    // The event belongs to a finished move only.
    EXPECT_TRUE(events({1213}).isEmpty());
}

TEST_F(FolderMoveTest, RemovalWalksDownThroughTheWholeBranch)
{
    const int32_t a = addPerson("A", {"PG2", "PF1", "PF3", "PF4", "PF5"});
    const int32_t b = addPerson("B", {"PG2", "PF1", "PF3", "PF4", "PF5"});
    // Taking a person out of PF3 also takes them out of PF4 below it, but not out of PF1 above or
    // PF5 beside it.
    pfs::RemovePersonsFromNode(node("PF3"), {a});
    EXPECT_EQ(membershipsOf(a), QStringList({"PF1", "PF5", "PG2"}));
    // The group's walk passes PF3 and PF4, which the first person has already left; a missing
    // membership does not stop it.
    pfs::RemovePersonsFromNode(node("PG2"), {a, b});
    EXPECT_EQ(membershipsOf(a), QStringList());
    EXPECT_EQ(membershipsOf(b), QStringList());
    // membershipsOf leaves group 1 out, so the row is counted directly: the person must stay in
    // the group of all persons.
    EXPECT_EQ(scalar("select count(*) from PersonGroupsToPersons where PersonGroupID = 1 and HostUserID = ?", {a}).toInt(), 1);
}

TEST_F(FolderMoveTest, NodeTestsCompareKeysUpAndDown)
{
    struct Case {
        const char* source;
        const char* target;
        bool ancestor;   // the source lies above the target
        bool below;      // the source lies below the target
    } cases[] = {
        {"PG2", "PF4", true, false},
        {"PF1", "PF4", true, false},
        {"PF3", "PG2", false, true},   // the second sub-folder of the target's first child
        {"PF4", "PG2", false, true},
        {"PF4", "PF4", false, false},  // the node itself does not count
        {"PF2", "PF3", false, false},  // siblings
        {"PF8", "PG2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.target);
        // Neither answer follows from the other: siblings, unrelated nodes and the node itself
        // give false for both.
        EXPECT_EQ(pfs::IsSourceNodeInParentHeirarchyOfTargetNode(node(c.source), node(c.target)), c.ancestor);
        EXPECT_EQ(pfs::IsSourceNodeInChildHeirarchyOfTargetNode(node(c.source), node(c.target)), c.below);
    }
}

} // namespace
