#pragma once
// The rules of the main window's tree pane that depend only on data: which items of the tree menu are
// shown and enabled for a node, where a dragged folder may be dropped and when a drag scrolls the tree.
#include <QString>
#include <array>
#include <cstdint>

namespace mainview {

// The items of the tree menu, by index.
namespace TreeMenuItem {
inline constexpr int AddPersonGroup = 0, AddPerson = 1, AddPersonFromTemplate = 2, EditPersons = 4,
                     AddSubfolder = 6, Rename = 8, Delete = 9, Search = 11, SavedSearch = 12, Refresh = 14;
inline constexpr int Count = 15;
inline bool isSeparator(int index) { return index == 3 || index == 5 || index == 7 || index == 10 || index == 13; }
}

// The operator's rights the menu follows: administrator, permissions 81 (person groups) and 82 (person
// folders), and on persons CanAddNew and CanView with CanSave.
struct TreeMenuRights {
    bool Admin = false;
    bool GroupRights = false;    // permission 81
    bool FolderRights = false;   // permission 82
    bool AddNew = false;
    bool ViewSave = false;
};

struct TreeMenuState {
    bool Visible = false;
    bool Enabled = false;
    int32_t CaptionMessage = 0;  // host message that captions the item; 0 keeps its own caption
};

// The menu for the node with that key while the people list holds rowCount rows (special rows included).
std::array<TreeMenuState, TreeMenuItem::Count> TreeMenuItems(const QString& nodeKey, const TreeMenuRights& rights,
                                                              int rowCount);

// Whether a dragged folder may be dropped on the node: a group or folder other than the group of all
// persons, not the folder's present parent and not inside the folder's own branch.
bool FolderDropAllowed(const QString& targetKey, int32_t targetGroupId, const QString& draggedParentKey,
                       bool draggedIsAncestorOfTarget);

// The auto-scroll of a drag by the pointer's height in the tree (twips): -1 up within 100 twips of the
// top, 1 down within 200 twips of the bottom, 0 elsewhere (the edges themselves do not scroll).
int DragScrollDirection(double y, double treeHeight);

} // namespace mainview
