#pragma once
// Person groups and their nested person folders in the main window's tree: the tree's pictures, its
// node keys and kinds, the load of the groups the operator may see with their folders level by level,
// and the helpers that read a node's group and folder.
//
// Node keys: "ROOT" (all groups), "SEARCH" (the last search results), "PG" + PersonGroupId,
// "PF" + PersonFolderID. Keys compare exactly; the id is the decimal number after the two letters.
#include <QString>
#include <cstdint>

namespace controls {
class ImageList;
class Node;
class TreeView;
}

namespace mPersonFolderSupport {

// The group of all persons: shown with its own pictures, its folders never shown.
inline constexpr int32_t EveryoneGroupId = 1;

enum PersonNodeKind : int32_t {
    PNK_Root = 0,     // "ROOT"
    PNK_Search = 1,   // "SEARCH"
    PNK_Group = 2,    // "PG" + id
    PNK_Folder = 3,   // any other key
};

namespace PersonNodeKey {
inline const QString Root = QStringLiteral("ROOT");
inline const QString Search = QStringLiteral("SEARCH");
inline const QString GroupPrefix = QStringLiteral("PG");
inline const QString FolderPrefix = QStringLiteral("PF");
inline QString Group(int32_t personGroupId) { return GroupPrefix + QString::number(personGroupId); }
inline QString Folder(int32_t personFolderId) { return FolderPrefix + QString::number(personFolderId); }
}

// The id of a group or folder key: the number after its first two characters. A key without one raises
// a type mismatch (13).
int32_t NodeKeyId(const QString& key);

// The folder the tree pictures are read from: "Graphics" beside the component's executable.
QString GraphicsFolder();

// Sets up the main tree once: its nine pictures from the Graphics folder, indentation, style and image
// list. A picture that cannot be read ends the set-up there.
void InitPersonFolderPane(controls::TreeView& tree, controls::ImageList& images);
// (Re)loads the whole tree: root and search node, the allowed groups sorted by name, their folders;
// the root expanded and its first child selected, or message 3430 when no group is allowed.
void LoadPersonFolderPane(controls::TreeView& tree);
// The tree menu's Refresh.
void ReloadPersonFolderPane(controls::TreeView& tree);
// Adds the top-level folders of the group below its node, each with its whole branch.
void LoadGroupSubFolders(controls::TreeView& tree, const controls::Node& groupNode);
// Adds the child folders of the folder below its node, each with its whole branch.
void LoadFolderSubFolders(controls::TreeView& tree, const controls::Node& folderNode, int32_t groupId);
// Refills AllowedPersonGroupIds from the host; on failure the list keeps what it held.
void LoadPersonGroupPermissions();

// ---- The membership check tree of the person editor ----
// The tree lists the groups the operator may see (no root node), group 1 without folders, the others
// with their folders; a checked node is a membership of the person shown. In group edit the nodes the
// operator changed carry a mark (bold, the "ge" pictures), never group 1.

// Sets the tree up once: the thirteen pictures (the main tree's nine and the four marked variants),
// indentation, lines and style. A picture that cannot be read ends the set-up there.
void InitGroupFolderAccessTree(controls::TreeView& tree, controls::ImageList& images);
// Fills the tree and checks the memberships: of a stored person (HostUserId 1 or more), or for a new
// person (-99) group 1, the given group and the given folder with its ancestors. Answers whether the
// tree was filled (False after a reported error).
bool LoadGroupFolderAccessTree(controls::TreeView& tree, int32_t HostUserId, int32_t PersonGroupId,
                               int32_t PersonFolderId);
// Checks the first node with the key and makes it visible; a key the tree lacks checks nothing.
void CheckNodeByKey(controls::TreeView& tree, const QString& key);
// The same, then every ancestor of that node.
void CheckNodeAndParentsByKey(controls::TreeView& tree, const QString& key);
// Checks, marks and shows every ancestor of the node.
void CheckAllParentNodes(const controls::Node& node, bool groupEdit);
// Unchecks and marks every node below the node, depth first.
void UnCheckAllChildNodes(const controls::Node& node, bool groupEdit);
// Puts the changed mark on the node in group edit (never on group 1); nothing outside group edit.
void DecorateNode(const controls::Node& node, bool groupEdit);
// Writes the person's memberships from the check boxes: first the removals of every unchecked group and
// folder, then the additions of every checked one; in group edit only the marked nodes.
void SaveGroupFolderAccess(controls::TreeView& tree, int32_t HostUserId, bool GroupEdit);

// The group of a folder node: the id of the nearest "PG" node above it; 0 after a reported error.
int32_t GetParentGroupId(const controls::Node& folderNode);
// The parent folder of the folder with that id; 0 when it is top-level or has no node in the tree.
int32_t FindParentFolderId(controls::TreeView& tree, int32_t folderId);
// The ids and the kind of a node: group and folder 0 where the node has none.
void ParseNodeInfo(const controls::Node& node, int32_t& groupId, int32_t& folderId, int32_t& kind);

} // namespace mPersonFolderSupport

namespace mPersonFolderSupport {
// True when SourceNode is an ancestor of TargetNode (the target itself does not count): the target's
// parents are walked up to the root, comparing keys. False after a reported error.
bool IsSourceNodeInParentHeirarchyOfTargetNode(const controls::Node& SourceNode, const controls::Node& TargetNode);
} // namespace mPersonFolderSupport
