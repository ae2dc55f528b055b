// The tree menu by node kind, rights and row count; where a dragged folder may land; when a drag
// scrolls the tree.
#include "mainview/TreePaneRules.h"

#include <gtest/gtest.h>

using namespace mainview;

namespace {

// One letter per item: '-' hidden, 'd' shown disabled, 'e' shown enabled.
std::string shape(const std::array<TreeMenuState, TreeMenuItem::Count>& items)
{
    std::string out;
    for (const auto& item : items) out += !item.Visible ? '-' : item.Enabled ? 'e' : 'd';
    return out;
}

TEST(TreeMenuTable, ItemsFollowTheNodeTheRightsAndTheRowsListed)
{
    const TreeMenuRights all{true, true, true, true, true};
    const TreeMenuRights none{};
    TreeMenuRights groupsOnly = none;   // permission 81, may add and edit persons
    groupsOnly.GroupRights = groupsOnly.AddNew = groupsOnly.ViewSave = true;
    TreeMenuRights foldersOnly = none;  // permission 82
    foldersOnly.FolderRights = foldersOnly.AddNew = true;
    TreeMenuRights adminOnly = none;
    adminOnly.Admin = true;

    struct Case {
        const char* key;
        TreeMenuRights rights;
        int rows;
        const char* expected;   // items 0 to 14
        int32_t search, savedSearch;
    } cases[] = {
        {"ROOT", all, 0, "e--e----e-eeeee", 3026, 3027},
        {"ROOT", none, 0, "-----------eeee", 3026, 3027},
        {"ROOT", adminOnly, 0, "--------e--eeee", 3026, 3027},   // Rename for an administrator only
        {"ROOT", groupsOnly, 9, "e--e------eeeee", 3026, 3027},
        {"SEARCH", all, 0, "----de-----dd--", 3028, 3029},       // no results: nothing to edit or search
        {"SEARCH", all, 1, "----ee-----ee--", 3028, 3029},
        {"SEARCH", groupsOnly, 3, "----ee-----ee--", 3028, 3029},
        {"PG1", all, 4, "-eeede-----dd--", 3030, 3031},          // the four special rows only
        {"PG1", all, 5, "-eeeee-----ee--", 3030, 3031},          // never a subfolder, rename or delete
        {"PG7", all, 4, "-eeedeeeeeedd--", 3030, 3031},
        {"PG7", all, 5, "-eeeeeeeeeeee--", 3030, 3031},
        {"PG7", none, 5, "-ddede-----ee--", 3030, 3031},
        {"PG7", groupsOnly, 5, "-eeeee--eeeee--", 3030, 3031},
        {"PG7", foldersOnly, 5, "-eeedeee---ee--", 3030, 3031},
        {"PF3", all, 2, "-e-edeeeeeedd--", 3032, 3033},          // the two special rows only
        {"PF3", all, 3, "-e-eeeeeeeeee--", 3032, 3033},          // never from a template
        {"PF3", groupsOnly, 3, "-e-eee-----ee--", 3032, 3033},
        {"PF3", foldersOnly, 3, "-e-edeeeeeeee--", 3032, 3033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " rows " + std::to_string(c.rows) + " expects " + c.expected);
        const auto items = TreeMenuItems(QString::fromLatin1(c.key), c.rights, c.rows);
        EXPECT_EQ(shape(items), c.expected);
        EXPECT_EQ(items[TreeMenuItem::Search].CaptionMessage, c.search);
        EXPECT_EQ(items[TreeMenuItem::SavedSearch].CaptionMessage, c.savedSearch);
    }
}

TEST(FolderDrop, GroupsAndFoldersTakeAFolderExceptItsParentItsBranchAndEveryone)
{
    struct Case {
        const char* target;
        int32_t targetGroup;
        bool insideTheFolder;   // the dragged folder is an ancestor of the target
        bool expected;
    } cases[] = {
        {"PF5", 7, false, true},    // a sibling or any other folder
        {"pf5", 7, false, true},    // keys of either case
        {"PG8", 8, false, true},    // another group
        {"PF2", 7, false, false},   // the present parent
        {"PF9", 7, true, false},    // one of its own descendants
        {"PG1", 1, false, false},   // the group of all persons
        {"PF6", 1, false, false},   // a folder of that group
        {"ROOT", 0, false, false},
        {"SEARCH", 0, false, false},
        {"PF4", 7, false, true},    // the folder itself passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(FolderDropAllowed(QString::fromLatin1(c.target), c.targetGroup, QStringLiteral("PF2"), c.insideTheFolder),
                  c.expected);
    }
}

TEST(DragScroll, OnlyTheZonesInsideTheEdgesScroll)
{
    const double height = 3000;
    struct Case {
        double y;
        int expected;
    } cases[] = {
        {0, 0}, {0.5, -1}, {50, -1}, {99.9, -1}, {100, 0},
        {1500, 0}, {height - 200, 0}, {height - 199.5, 1}, {height - 100, 1}, {height, 0}, {height + 10, 0}, {-5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(DragScrollDirection(c.y, height), c.expected);
    }
}

} // namespace
