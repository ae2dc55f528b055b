/*
 * Answers three questions of the tree pane from the values passed in, keeping no state between
 * calls. For the menu, the node's key is first sorted into a kind; kind, rights and row count then
 * fill a table in which every item starts hidden. The drop and scroll rules are independent tests
 * that a drag can repeat at each pointer move.
 */
#include "mainview/TreePaneRules.h"

#include "folders/mPersonFolderSupport.h"

namespace mainview {

namespace {

enum class MenuNode { Root, Search, Everyone, Group, Folder };

// Any key that matches no other kind, an empty one included, counts as a folder.
MenuNode menuNodeOf(const QString& key)
{
    using namespace mPersonFolderSupport;
    if (key == PersonNodeKey::Root) return MenuNode::Root;
    if (key == PersonNodeKey::Search) return MenuNode::Search;
    if (key.startsWith(PersonNodeKey::GroupPrefix)) {
        bool ok = false;
        const int32_t id = key.mid(2).toInt(&ok);
        // A group key whose rest is no number is an ordinary group; without ok, the 0 that toInt
        // then returns would be compared as an id.
        return ok && id == EveryoneGroupId ? MenuNode::Everyone : MenuNode::Group;
    }
    return MenuNode::Folder;
}

} // namespace

std::array<TreeMenuState, TreeMenuItem::Count> TreeMenuItems(const QString& nodeKey, const TreeMenuRights& r,
                                                              int rowCount)
{
    std::array<TreeMenuState, TreeMenuItem::Count> items{};
    auto show = [&](int index, bool visible, bool enabled = true, int32_t caption = 0) {
        items[index] = TreeMenuState{visible, enabled, caption};
    };
    const MenuNode node = menuNodeOf(nodeKey);
    // A group's list starts with four special rows, a folder's with two, the search results with none:
    // each limit means at least one person listed.
    const int specialRows = node == MenuNode::Search ? 0 : node == MenuNode::Folder ? 2 : 4;
    // With 3 rows a folder lists one person (3 > 2), while a group lists none (3 > 4 fails).
    const bool personsListed = rowCount > specialRows;

    switch (node) {
    case MenuNode::Root:
        // Separator 3 follows the same right as item 0, so it never stands without the item above
        // it.
        show(0, r.GroupRights);
        show(3, r.GroupRights);
        show(8, r.Admin);
        show(10, r.GroupRights);
        show(11, true, true, 3026);
        show(12, true, true, 3027);
        show(13, true);
        show(14, true);
        break;
    case MenuNode::Search:
        show(4, true, personsListed && r.ViewSave);
        show(5, true);
        show(11, true, personsListed, 3028);
        show(12, true, personsListed, 3029);
        break;
    case MenuNode::Everyone:
    case MenuNode::Group: {
        const bool everyone = node == MenuNode::Everyone;
        show(1, true, r.AddNew);
        show(2, true, r.AddNew);
        show(3, true);
        show(4, true, personsListed && r.ViewSave);
        show(5, true);
        // Each separator shares the condition of the items it closes: 7 goes with 6, and 10 with 8
        // and 9.
        show(6, !everyone && r.FolderRights);
        show(7, !everyone && r.FolderRights);
        show(8, !everyone && r.GroupRights);
        show(9, !everyone && r.GroupRights);
        show(10, !everyone && r.GroupRights);
        show(11, true, personsListed, 3030);
        show(12, true, personsListed, 3031);
        break;
    }
    case MenuNode::Folder:
        show(1, true, r.AddNew);
        show(3, true);
        show(4, true, personsListed && r.ViewSave);
        show(5, true);
        show(6, r.FolderRights);
        show(7, r.FolderRights);
        show(8, r.FolderRights);
        show(9, r.FolderRights);
        show(10, r.FolderRights);
        show(11, true, personsListed, 3032);
        show(12, true, personsListed, 3033);
        break;
    }
    // Hidden items keep the caption they have; a hidden item is not chosen, so its state does not matter.
    for (auto& item : items)
        if (!item.Visible) item.Enabled = false;
    return items;
}

bool FolderDropAllowed(const QString& targetKey, int32_t targetGroupId, const QString& draggedParentKey,
                       bool draggedIsAncestorOfTarget)
{
    using namespace mPersonFolderSupport;
    const QString upper = targetKey.toUpper();
    const bool groupOrFolder = upper.startsWith(PersonNodeKey::GroupPrefix) || upper.startsWith(PersonNodeKey::FolderPrefix);
    // The group id is tested for folders too, so a folder passed with the everyone group's id is
    // refused. A drop inside the dragged branch would make the folder its own ancestor.
    return groupOrFolder && targetGroupId != EveryoneGroupId && targetKey != draggedParentKey && !draggedIsAncestorOfTarget;
}

int DragScrollDirection(double y, double treeHeight)
{
    // The top is tested first and wins where the bands overlap: at height 250, y 80 gives -1
    // although it also exceeds 50. At height 3000, y 2800 gives 0 and 2801 gives 1.
    if (y > 0 && y < 100) return -1;
    if (y > treeHeight - 200 && y < treeHeight) return 1;
    return 0;
}

} // namespace mainview
