// The tree of person groups and folders: what the operator may see, in which order, with which root
// text, and how nodes are read back.
#include "MainViewFixture.h"

#include "core/Permissions.h"
#include "folders/PersonSearchNodes.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using namespace mainview_test;
namespace pfs = mPersonFolderSupport;

namespace {

// Gives each test a tree with its pictures set but no nodes. Loading is left to the test, which
// can first change the host's tables or the allowed groups.
class FolderTreeTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        connectComponent();
        treeView = std::make_unique<controls::TreeView>();
        images = std::make_unique<controls::ImageList>();
        pfs::InitPersonFolderPane(*treeView, *images);
    }
    void TearDown() override
    {
        // The tree keeps a pointer to the image list, so it goes first. Left to the members' own
        // order the images would go first, as they are declared last.
        treeView.reset();
        images.reset();
        MainViewTest::TearDown();
    }
    void load() { pfs::LoadPersonFolderPane(*treeView); }
    // A key that is not in the tree gives a node that tests false, which the tests use to show
    // that something was not loaded.
    controls::Node node(const QString& key) { return treeView->Nodes().Find(key); }

    std::unique_ptr<controls::TreeView> treeView;
    std::unique_ptr<controls::ImageList> images;
};

TEST_F(FolderTreeTest, SetUpGivesTheTreeItsNinePicturesAndStyle)
{
    QStringList keys;
    // The list counts from 1.
    for (int i = 1; i <= images->ListImages().Count(); ++i) keys << images->ListImages().Item(i).Key;
    EXPECT_EQ(keys, QStringList({"IMGROOT", "IMGEVERYONE", "IMGEVERYONESELECTED", "IMGSEARCH", "IMGSEARCHSELECTED",
                                 "IMGPERSONGROUP", "IMGPERSONGROUPSELECTED", "IMGOPENFOLDER", "IMGCLOSEDFOLDER"}));
    for (int i = 1; i <= images->ListImages().Count(); ++i) {
        EXPECT_FALSE(images->ListImages().Item(i).Picture.isNull()) << i;
        EXPECT_EQ(images->ListImages().Item(i).Picture.size(), QSize(16, 16)) << i;
    }
    // The same object and not a copy, so the image list has to live as long as the tree.
    EXPECT_EQ(treeView->ImageListOf(), images.get());
    EXPECT_EQ(treeView->Style(), controls::tvwTreelinesPlusMinusPictureText);
    EXPECT_EQ(treeView->Indentation(), 315);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Keys carry the kind and the stored number: PG2 is the group with ID 2, PF4 the folder with ID 4.
// ROOT and SEARCH are fixed.
TEST_F(FolderTreeTest, EveryAllowedGroupUnderTheRootByNameWithItsFoldersLevelByLevel)
{
    // A folder stored below the group of all persons never shows.
    hostDb().Execute("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (50, 'Hidden', 0, 1)");
    load();

    // Fatal, because the checks below start from this node.
    ASSERT_EQ(treeView->Nodes().Item(1).Key(), "ROOT");
    ASSERT_EQ(treeView->Nodes().Item(1).Next().Key(), "SEARCH");
    const controls::Node root = node("ROOT");
    EXPECT_FALSE(root.Parent());
    EXPECT_FALSE(node("SEARCH").Parent()) << "the search node is a top-level node of its own";
    EXPECT_EQ(node("SEARCH").Text(), "Search Results");
    EXPECT_THAT(childTexts(root), ElementsAre("Contractors", "Employees", "Everyone", "Management", "Security Staff", "Visitors"));

    // Each level in the order of the folder names, a chain three levels deep complete.
    EXPECT_THAT(childTexts(node("PG2")), ElementsAre("Engineering", "Finance", "Sales"));
    EXPECT_THAT(childTexts(node("PF1")), ElementsAre("Hardware", "Software"));
    EXPECT_THAT(childKeys(node("PF3")), ElementsAre("PF4"));
    EXPECT_THAT(childTexts(node("PG3")), ElementsAre("Cleaning", "Maintenance"));
    EXPECT_THAT(childKeys(node("PF9")), ElementsAre("PF10"));
    EXPECT_EQ(node("PG1").Children(), 0);
    EXPECT_FALSE(node("PF50"));

    // Pictures by kind: the main tree keeps a group's and the search node's picture when selected.
    EXPECT_EQ(root.Image().toString(), "IMGROOT");
    EXPECT_EQ(node("SEARCH").SelectedImage().toString(), "IMGSEARCHSELECTED");
    EXPECT_EQ(node("PG1").Image().toString(), "IMGEVERYONE");
    EXPECT_EQ(node("PG1").SelectedImage().toString(), "IMGEVERYONESELECTED");
    EXPECT_EQ(node("PG2").Image().toString(), "IMGPERSONGROUP");
    EXPECT_EQ(node("PG2").SelectedImage().toString(), "IMGPERSONGROUPSELECTED");
    EXPECT_EQ(node("PF4").Image().toString(), "IMGCLOSEDFOLDER");
    EXPECT_EQ(node("PF4").SelectedImage().toString(), "IMGOPENFOLDER");
    // The selected state has a key of its own but the same pixels, so selecting such a node
    // changes nothing in its picture.
    EXPECT_EQ(images->ListImages().Item("IMGSEARCH").Picture.toImage(),
              images->ListImages().Item("IMGSEARCHSELECTED").Picture.toImage());
    EXPECT_EQ(images->ListImages().Item("IMGPERSONGROUP").Picture.toImage(),
              images->ListImages().Item("IMGPERSONGROUPSELECTED").Picture.toImage());

    // The root open, its first child by name selected; selecting fills nothing.
    EXPECT_TRUE(root.Expanded());
    // PG3 is Contractors, first by name. By ID it would have been PG1.
    EXPECT_EQ(treeView->SelectedItem(), node("PG3"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    // Loading the tree also fills this shared list, which stays in order of ID while the tree is
    // in order of name.
    EXPECT_EQ(core::AllowedPersonGroupIds, QVector<int32_t>({1, 2, 3, 4, 5, 6}));
}

TEST_F(FolderTreeTest, OnlyTheAllowedGroupsShowSortedByNameNotById)
{
    // The new names turn the order round: by ID it is 2, 5, by name Alpha (5) and then Zeta (2). A
    // tree sorted by ID would therefore fail.
    hostDb().Execute("update PersonGroups set GroupName = 'Zeta' where PersonGroupId = 2");
    hostDb().Execute("update PersonGroups set GroupName = 'Alpha' where PersonGroupId = 5");
    allowGroups({2, 5});
    load();

    EXPECT_THAT(childKeys(node("ROOT")), ElementsAre("PG5", "PG2"));
    EXPECT_EQ(treeView->SelectedItem(), node("PG5"));
    EXPECT_FALSE(node("PF8")) << "the folders of a group not shown are not loaded either";
    // The counterpart: a folder of a group that is shown does load.
    EXPECT_TRUE(node("PF12"));
    EXPECT_EQ(core::AllowedPersonGroupIds, QVector<int32_t>({2, 5}));
}

TEST_F(FolderTreeTest, FolderNamesAreOrderedWithoutRegardToLetterCase)
{
    // The lower-case names tell the two orders apart. Compared by character code, the list would
    // read Day Passes, Zone B, apprentices, badges.
    hostDb().Execute("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (60, 'apprentices', 0, 4)");
    hostDb().Execute("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (61, 'Zone B', 0, 4)");
    hostDb().Execute("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (62, 'badges', 0, 4)");
    // A folder whose parent lies in another group is not part of this group's tree.
    hostDb().Execute("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (63, 'Stray', 11, 5)");
    load();
    EXPECT_THAT(childTexts(node("PG4")), ElementsAre("apprentices", "badges", "Day Passes", "Zone B"));
    // Looked up in the whole tree, so the folder may appear neither below its own group nor below
    // the parent it names.
    EXPECT_FALSE(node("PF63"));
}

TEST_F(FolderTreeTest, NoAllowedGroupLeavesRootAndSearchAndSaysSo)
{
    // The order of the passes matters: the second deletes the host's rows, and nothing puts them
    // back.
    for (const bool everFilled : {true, false}) {
        SCOPED_TRACE(everFilled ? "an empty list" : "a list the host never filled");
        // Each pass expects exactly one message, so that of the pass before has to go.
        boxes.clear();
        if (everFilled) {
            allowGroups({});
        } else {
            hostDb().Execute("delete from HostOperatorObjectLists");
            hostDb().Execute("delete from HostOperatorObjects");
        }
        load();
        // ROOT and SEARCH. In the second pass this also shows that a load clears the tree first,
        // as adding to the old nodes would give four.
        EXPECT_EQ(treeView->Nodes().Count(), 2);
        EXPECT_EQ(node("ROOT").Children(), 0);
        EXPECT_TRUE(node("SEARCH"));
        EXPECT_FALSE(treeView->SelectedItem());
        ASSERT_EQ(boxes.messages().size(), 1);
        // The expected text is asked from the host under the same number, so the test does not
        // depend on its wording.
        EXPECT_EQ(boxes.messages()[0].text, host->GRS(3430, {}, {}, {}, {}, {}, {}, {}, {}, {}));
        EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbInformation);
        // An empty list means that no group is allowed, not that there is no restriction. Even the
        // group of all persons is refused.
        EXPECT_FALSE(mPublic::IsObjectAllowed(1, core::AllowedPersonGroupIds));
    }
}

TEST_F(FolderTreeTest, RootShowsTheStoredNameElseTheServerName)
{
    struct Case {
        const char* stored;   // nullptr: no row at all
        const char* expected;
    } cases[] = {
        {"", "TESTSERVER"},
        {nullptr, "TESTSERVER"},
        {"Head Office", "Head Office"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no row)");
        // Removing the row first leaves at most one per pass, and none at all for nullptr.
        hostDb().Execute("delete from MiscProperties where Name = 'TSRootName'");
        if (c.stored) hostDb().Execute("insert into MiscProperties (Name, Value) values ('TSRootName', ?)", {QString::fromUtf8(c.stored)});
        load();
        EXPECT_EQ(node("ROOT").Text(), QString::fromUtf8(c.expected));
    }
}

TEST_F(FolderTreeTest, ReloadRebuildsTheTreeAndGivesTheSearchTheAllowedGroups)
{
    // Loaded once with the old groups, so that the reload has nodes to replace.
    load();
    hostDb().Execute("insert into PersonGroups (PersonGroupId, GroupName) values (7, 'Apprentices')");
    hostDb().Execute("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (70, 'Year One', 0, 7)");
    allowGroups({1, 7});
    pfs::ReloadPersonFolderPane(*treeView);
    // Apprentices (7) comes before Everyone (1) by name.
    EXPECT_THAT(childKeys(node("ROOT")), ElementsAre("PG7", "PG1"));
    EXPECT_THAT(childKeys(node("PG7")), ElementsAre("PF70"));
    EXPECT_FALSE(node("PG2"));
    // ROOT, SEARCH, PG7, PF70 and PG1. More would mean that nodes of the first load were left
    // behind.
    EXPECT_EQ(treeView->Nodes().Count(), 5);
    EXPECT_EQ(core::AllowedPersonGroupIds, QVector<int32_t>({1, 7}));
}

TEST_F(FolderTreeTest, AFailingHostLeavesTheAllowedGroupsAsTheyWere)
{
    // Fills the list while the host still answers, so that there is something to keep.
    pfs::LoadPersonGroupPermissions();
    ASSERT_EQ(core::AllowedPersonGroupIds.size(), 6);
    // The host's answer needs its table; without it the host fails.
    hostDb().Execute("drop table HostOperatorObjects");
    pfs::LoadPersonGroupPermissions();
    // The old six stay. A list emptied by the failure would look like an operator who may see no
    // group.
    EXPECT_EQ(core::AllowedPersonGroupIds.size(), 6);
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre("mPersonFolderSupport.LoadPersonGroupPermissions"));
}

TEST_F(FolderTreeTest, NodesReadBackTheirKindGroupAndFolder)
{
    // ROOT > PG3 > PF7 > PF12, and a folder node without a group above it.
    controls::NodesCollection& nodes = treeView->Nodes();
    // Built by hand, with an empty first argument for a top-level node. The stored folder 12 is
    // not in group 3, as it loads when only groups 2 and 5 are allowed, so the answers below must
    // come from the tree and not from the database.
    nodes.Add(QString(), controls::tvwLast, "ROOT", "Site");
    nodes.Add(QString(), controls::tvwLast, "SEARCH", "Search Results");
    nodes.Add("ROOT", controls::tvwChild, "PG3", "Contractors");
    nodes.Add("PG3", controls::tvwChild, "PF7", "Cleaning");
    nodes.Add("PF7", controls::tvwChild, "PF12", "Night");
    nodes.Add(QString(), controls::tvwLast, "PF5", "Orphan");

    struct Case {
        const char* key;
        int32_t kind, groupId, folderId;
    } cases[] = {
        {"ROOT", pfs::PNK_Root, 0, 0},
        {"SEARCH", pfs::PNK_Search, 0, 0},
        {"PG3", pfs::PNK_Group, 3, 0},
        {"PF7", pfs::PNK_Folder, 3, 7},
        {"PF12", pfs::PNK_Folder, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Start at -1 because 0 is a real answer here; a value that ParseNodeInfo failed to set
        // would otherwise pass unnoticed.
        int32_t groupId = -1, folderId = -1, kind = -1;
        // For PF12 the folder number is in its own key, while group 3 is found by climbing over
        // PF7 to PG3.
        pfs::ParseNodeInfo(nodes.Item(QString::fromLatin1(c.key)), groupId, folderId, kind);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(groupId, c.groupId);
        EXPECT_EQ(folderId, c.folderId);
    }
    EXPECT_TRUE(boxes.texts().isEmpty());

    EXPECT_EQ(pfs::FindParentFolderId(*treeView, 7), 0) << "top-level folder";
    EXPECT_EQ(pfs::FindParentFolderId(*treeView, 12), 7);
    // The same 0 as for a top-level folder, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(pfs::FindParentFolderId(*treeView, 99), 0) << "no node";
    EXPECT_EQ(pfs::GetParentGroupId(nodes.Item("PF12")), 3);

    // Keys compare exactly: a lower-case prefix is not a group.
    nodes.Add("ROOT", controls::tvwChild, "pg9", "lower case");
    int32_t groupId = -1, folderId = -1, kind = -1;
    // The key does not match the group prefix and so falls through to the folder kind, with the
    // number after its two letters, 9, as the folder.
    pfs::ParseNodeInfo(nodes.Item("pg9"), groupId, folderId, kind);
    EXPECT_EQ(kind, pfs::PNK_Folder);
    EXPECT_EQ(folderId, 9);

    // A folder without a group above: reported, and no group.
    boxes.clear();
    // The messages were cleared just before, so whatever reading pg9 may have reported does not
    // mix with the one expected here.
    EXPECT_EQ(pfs::GetParentGroupId(nodes.Item("PF5")), 0);
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre("mPersonFolderSupport.GetParentGroupId"));
}

} // namespace
