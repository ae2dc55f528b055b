#pragma once
// Changing the person tree: groups and folders added, renamed, deleted and moved, persons put into and
// taken out of them, a person made from a person template, and the tree change messages that keep the
// other workstations' trees in step.
//
// The membership rule: a member of a folder is also a member of every folder above it and of its
// group. Additions walk from the target node up to the group; removals walk from the node down
// through its whole branch; a folder move leaves the old memberships in place.
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

class QWidget;

namespace controls {
class Node;
class TreeView;
}

namespace mPersonFolderSupport {

// A group or folder name has 1 to 32 characters and no comma (a comma would split the tree change
// message that carries it).
inline constexpr int MaxNodeNameLength = 32;

// ---- Groups and folders ----
// The tree menu's Add Person Group: only on the root.
void AddGroupToNode(controls::TreeView& tree);
// The tree menu's Add Subfolder: on a group or a folder.
void AddSubFolderToNode(controls::TreeView& tree);
// The tree menu's Rename: the selected node's label is edited in place.
void BeginNodeLabelEdit(controls::TreeView& tree);
// The end of the label edit: True stores the new text (the node shows it), False keeps the old one.
bool CompleteNodeLabelEdit(controls::TreeView& tree, const QString& newText);
// The tree menu's Delete: the selected group or folder with its branch and the branch's memberships.
void DeleteNode(controls::TreeView& tree);
// The new group's or folder's id; 0 when it was not stored.
int32_t AddGroupToDB(const QString& name);
int32_t AddFolderToDB(const QString& name, int32_t parentFolderId, int32_t groupId);
// True when no other group (kind other than "FOLDER"), or no other folder under the same parent of the
// same group, has the name, without regard to letter case. exceptId leaves out the node being renamed.
bool VerifyNodeNameUnique(const QString& name, const QString& kind, int32_t groupId, int32_t parentFolderId,
                          int32_t exceptId = 0);

// ---- A person from a template ----
// Add Person from Template: with the right to add persons, on a group or folder, shows the person
// template list (installed by the template list's window) with the calling window as its parent.
void AddPersonFromPersonTemplateToNode(QWidget* callingWindow, const controls::Node& node);
using PersonTemplatePicker = std::function<void(QWidget* parent)>;
void SetPersonTemplatePicker(PersonTemplatePicker picker);
// Whether a person template picker is there to be opened.
bool HasPersonTemplatePicker();
// Makes the person from the template: its row, field values with new automatic numbers, memberships
// and its own image copies, all or nothing. The new HostUserId; 0 when nothing was made.
int32_t AddPersonFromPersonTemplate(int32_t templateId, const QString& photoFolder);

// ---- Folder moves and memberships ----
// Moves the folder with its branch under the target (a group other than group 1, or a folder).
void MoveNode(const controls::Node& FolderNode, const controls::Node& TargetNode);
// Writes ParentFolderID and GroupID of the folder and its branch from the tree's shape.
void UpdateNodeHeirachyInDB(const controls::Node& FolderNode);
// Adds every member of the folder to its (new) parent and all ancestors up to the group.
void UpdatePersonMembership(const controls::Node& FolderNode);
// The upward walk: membership of the node and of each ancestor up to and including the group.
void AddMembershipToParentHeirarchy(const controls::Node& Node, int32_t HostUserId);
void CopyPersonToParentHeirarchy(const controls::Node& Node, int32_t HostUserId);
// Moves ("MOVE") or copies ("COPY") one person from the source node to the target node, in one
// transaction; logs event 1213. A move then shows the source node's people again.
void AssignPersonToNode(const controls::Node& SourceNode, const controls::Node& TargetNode, int32_t HostUserId,
                        const QString& Operation);
// RemovePersonFromNode for each id in order.
void RemovePersonsFromNode(const controls::Node& Node, const QVector<int32_t>& HostUserIds);
// The downward walk: the membership of the node and of every folder below it.
void RemovePersonFromNode(const controls::Node& Node, int32_t HostUserId);
// True when any person record is locked anywhere; one line per lock appended to LockList.
bool ArePersonsLocked(QString& LockList);
// True when SourceNode lies anywhere below TargetNode (the target itself does not count).
bool IsSourceNodeInChildHeirarchyOfTargetNode(const controls::Node& SourceNode, const controls::Node& TargetNode);

// Shows the node's people again after a move of persons (the main window's SelectNode); set by the
// main window.
void SetReselectNode(std::function<void(const controls::Node&)> reselect);

// ---- Tree change messages ----
// Sends "MOVENODE", "DELETENODE", "ADDNODE" or "RENAMENODE" to the other workstations.
void SendSyncData(const QString& Action, const QString& A, const QString& B, const QString& C);
void OnSyncRenameNode(controls::TreeView& Tree, const QString& Key, const QString& Text);
void OnSyncAddNode(controls::TreeView& Tree, const QString& ParentKey, const QString& NewKey, const QString& Text);
void OnSyncDeleteNode(controls::TreeView& Tree, const QString& Key);
void OnSyncMoveNode(controls::TreeView& Tree, const QString& Key, const QString& NewParentKey);

} // namespace mPersonFolderSupport
