// Tree change messages: the data each code carries, and the receivers that apply another workstation's
// change to this tree only.
#include "FolderEditingFixture.h"

#include "host/StandInHost.h"

#include <gmock/gmock.h>

namespace {

// The tests count on the fixture's starting tree: PF8 (Cleaning) and PF9 under PG3, PF10 below
// PF9, PF1 under PG2, and PF4 under PF3 inside the branch of PF1.
class TreeSyncTest : public FolderEditingFixture {};

TEST_F(TreeSyncTest, EachActionSendsItsCodeAndFieldsWithTheSendingWorkstation)
{
    // The first argument is the parent for an add and the moved folder for a move. Rename and
    // delete have no use for it and pass it empty.
    pfs::SendSyncData("ADDNODE", "PG3", "PF57", "Night shift");
    pfs::SendSyncData("RENAMENODE", "", "PF57", "Late shift");
    pfs::SendSyncData("MOVENODE", "PF57", "PF9", "Maintenance");
    pfs::SendSyncData("DELETENODE", "", "PF57", "Late shift");
    // The codes do not follow the order of the calls: add is 3, rename 4, move 1 and delete 2. An
    // empty first argument is left out together with its comma, so rename and delete data start
    // with the folder key. The closing 1 is the sending workstation.
    EXPECT_EQ(syncMessages(), QStringList({"TESSIVAR|3|PG3,PF57,Night shift|1", "TESSIVAR|4|PF57,Late shift|1",
                                           "TESSIVAR|1|PF57,PF9,Maintenance|1", "TESSIVAR|2|PF57,Late shift|1"}));
}

TEST_F(TreeSyncTest, ReceiversChangeTheTreeOnly)
{
    // Taken before any receiver runs, so that the count at the end shows the table was left alone.
    const int foldersBefore = scalar("select count(*) from PersonFolders").toInt();

    pfs::OnSyncAddNode(*tree, "PG3", "PF57", "Night shift");
    ASSERT_TRUE(node("PF57"));
    EXPECT_EQ(node("PF57").Parent().Key(), "PG3");
    EXPECT_EQ(node("PF57").Image().toString(), "IMGCLOSEDFOLDER");
    EXPECT_EQ(node("PF57").SelectedImage().toString(), "IMGOPENFOLDER");
    EXPECT_FALSE(node("PF57").Selected());

    pfs::OnSyncRenameNode(*tree, "PF57", "Late shift");
    EXPECT_EQ(node("PF57").Text(), "Late shift");
    // The root is renamed by the same receiver; it is not limited to folder keys.
    pfs::OnSyncRenameNode(*tree, "ROOT", "Head Office");
    EXPECT_EQ(node("ROOT").Text(), "Head Office");

    pfs::OnSyncMoveNode(*tree, "PF57", "PF9");
    EXPECT_EQ(node("PF57").Parent().Key(), "PF9");

    // A deleted folder takes its branch from the tree.
    pfs::OnSyncDeleteNode(*tree, "PF9");
    // PF57 goes only because the move above put it under PF9. Left under PG3 it would have
    // outlived this delete.
    EXPECT_FALSE(node("PF9"));
    EXPECT_FALSE(node("PF10"));
    EXPECT_FALSE(node("PF57"));

    EXPECT_EQ(scalar("select count(*) from PersonFolders").toInt(), foldersBefore);
    // A receiver that sent a message of its own would have workstations answering each other's
    // changes.
    EXPECT_TRUE(syncMessages().isEmpty());
    EXPECT_TRUE(host->auditEvents().isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(TreeSyncTest, AGroupIsAddedOnlyWhenTheOperatorMaySeeIt)
{
    // The number in a group key is matched against this list: 40 is in it, so PG40 is added, while
    // 41 is missing and PG41 is refused below.
    core::AllowedPersonGroupIds = {1, 2, 3, 4, 5, 6, 40};
    pfs::OnSyncAddNode(*tree, "ROOT", "PG40", "Drivers");
    ASSERT_TRUE(node("PG40"));
    EXPECT_EQ(node("PG40").Image().toString(), "IMGPERSONGROUP");
    EXPECT_EQ(node("PG40").SelectedImage().toString(), "IMGPERSONGROUPSELECTED");

    pfs::OnSyncAddNode(*tree, "ROOT", "PG41", "Couriers");
    EXPECT_FALSE(node("PG41"));
    EXPECT_THAT(traceText().toStdString(),
                ::testing::HasSubstr("OnSyncAddNode: Unable to add node to tree because operator does not have permission to see Group."));
}

TEST_F(TreeSyncTest, AMessageForNodesThisTreeLacksIsTracedAndChangesNothing)
{
    // An add looks up only the parent, so its trace names the source node alone; the other
    // receivers share the longer text.
    const QString notFound = QStringLiteral(
        "External Sync: Unable to update tree in response to external Sync Message. Source and/or Target node not found.");
    const QString parentNotFound =
        QStringLiteral("External Sync: Unable to update tree in response to external Sync Message. Source node not found.");
    const int nodesBefore = tree->Nodes().Count();
    struct Case {
        const char* what;
        std::function<void()> receive;
        QString trace;
    } cases[] = {
        {"rename", [&] { pfs::OnSyncRenameNode(*tree, "PF99", "X"); }, notFound},
        {"delete", [&] { pfs::OnSyncDeleteNode(*tree, "PF99"); }, notFound},
        {"move of a missing folder", [&] { pfs::OnSyncMoveNode(*tree, "PF99", "PF8"); }, notFound},
        {"move to a missing parent", [&] { pfs::OnSyncMoveNode(*tree, "PF8", "PF99"); }, notFound},
        {"folder of a group not shown", [&] { pfs::OnSyncAddNode(*tree, "PG77", "PF58", "Hidden"); }, parentNotFound},
        {"keys compare exactly", [&] { pfs::OnSyncRenameNode(*tree, "pf8", "X"); }, notFound},
    };
    // The trace is emptied for each case, since text left by an earlier one would satisfy the
    // substring check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::ResetTraceForTests();
        c.receive();
        EXPECT_THAT(traceText().toStdString(), ::testing::HasSubstr(c.trace.toStdString()));
    }
    EXPECT_EQ(tree->Nodes().Count(), nodesBefore);
    EXPECT_EQ(node("PF8").Text(), "Cleaning");
    EXPECT_EQ(node("PF8").Parent().Key(), "PG3");
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(TreeSyncTest, AMoveIntoTheFoldersOwnBranchIsRefusedWithAWarning)
{
    // PF4 lies below PF1, so the move would hang the branch under itself.
    pfs::OnSyncMoveNode(*tree, "PF1", "PF4");
    // Unlike a missing node, which is only traced, this refusal is shown to the operator.
    EXPECT_EQ(boxes.texts(), QStringList{"External Sync: Circular references not allowed. Move cancelled."});
    EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbExclamation);
    EXPECT_EQ(node("PF1").Parent().Key(), "PG2");
    EXPECT_EQ(node("PF4").Parent().Key(), "PF3");
}

TEST_F(TreeSyncTest, AnAddOfAKeyTheTreeHoldsIsReported)
{
    // PF8 is already under PG3. The error is reported under the receiver's own name, and the group
    // keeps its two children without a second PF8.
    pfs::OnSyncAddNode(*tree, "PG3", "PF8", "Cleaning");
    EXPECT_THAT(testsupport::reportedProcedures(boxes), ::testing::ElementsAre("mPersonFolderSupport.OnSyncAddNode"));
    EXPECT_EQ(childKeys("PG3"), QStringList({"PF8", "PF9"}));
}

} // namespace
