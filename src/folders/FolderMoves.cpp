// Folder moves and person memberships. Each change of the database is one transaction: a folder move
// with its branch and the members' new ancestors, or one person's move or copy.
#include "folders/FolderEditing.h"

#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Ui.h"

namespace mPersonFolderSupport {

namespace {

constexpr int32_t kFolderRight = 82;
constexpr int32_t kCircularMove = 35614;   // the tree refuses a node moved into its own branch

// The callback lives in a function-local static, so it is built on first use. It stays empty until
// SetReselectNode is called, which is why AssignPersonToNode tests it before the call.
std::function<void(const controls::Node&)>& reselectNode()
{
    static std::function<void(const controls::Node&)> reselect;
    return reselect;
}

// Only the key prefix is looked at, and the walks treat whatever is not a group as a folder. They
// must therefore be given group or folder nodes, not the root.
bool isGroup(const controls::Node& node) { return node.Key().startsWith(PersonNodeKey::GroupPrefix); }

// The walks themselves raise their errors, so that a caller with a transaction can undo it whole.
void writeBranch(const controls::Node& node)
{
    // Both ids come from the tree, so the node must already hang in its new place. Example: folder
    // 5 with child 7 now sits under folder 9 of group 3; 5 is stored with parent 9 and group 3,
    // then 7 with parent 5 and group 3.
    const int32_t groupId = GetParentGroupId(node);
    const controls::Node parent = node.Parent();
    // A folder directly under a group is stored with parent 0, the same value MoveNode passes to
    // the name check.
    const int32_t parentFolderId = isGroup(parent) ? 0 : NodeKeyId(parent.Key());
    core::DB().Execute(QStringLiteral("update PersonFolders set ParentFolderID = ?, GroupID = ? where PersonFolderID = ?"),
                       {parentFolderId, groupId, NodeKeyId(node.Key())});
    for (controls::Node child = node.Child(); child; child = child.Next()) writeBranch(child);
}

// The node is taken by value and serves as the cursor. The loop ends only at a group, so there
// must be one at or above the start. From folder 7 in folder 5 of group 2 it calls the folder
// procedure for 7 and 5, then the group procedure for 2.
void walkUp(controls::Node node, int32_t hostUserId)
{
    for (;;) {
        if (isGroup(node)) {
            core::DB().ExecuteProcedure(QStringLiteral("qrv_TSCopyPersonToPersonGroup"), {hostUserId, NodeKeyId(node.Key())});
            return;
        }
        core::DB().ExecuteProcedure(QStringLiteral("qrv_TSCopyPersonToPersonFolder"), {hostUserId, NodeKeyId(node.Key())});
        node = node.Parent();
    }
}

// A delete for a folder the person is not in matches no row, so the branch is walked without
// asking first. Nodes above the start keep their memberships: removal from folder 5 leaves the
// person in its group.
void walkDown(const controls::Node& node, int32_t hostUserId)
{
    if (isGroup(node))
        core::DB().Execute(QStringLiteral("delete from PersonGroupsToPersons where HostUserID = ? and PersonGroupId = ?"),
                           {hostUserId, NodeKeyId(node.Key())});
    else
        core::DB().Execute(QStringLiteral("delete from PersonFoldersToPersons where HostUserID = ? and PersonFolderId = ?"),
                           {hostUserId, NodeKeyId(node.Key())});
    for (controls::Node child = node.Child(); child; child = child.Next()) walkDown(child, hostUserId);
}

void addMembersToAncestors(const controls::Node& folderNode)
{
    // The ids are collected before the walks start, so no recordset is still being read while the
    // procedures write memberships.
    QVector<int32_t> members;
    for (adodb::Recordset rs = core::DB().Execute(
             QStringLiteral("select distinct HostUserId from PersonFoldersToPersons where PersonFolderId = ?"),
             {NodeKeyId(folderNode.Key())});
         !rs.EOF_(); rs.MoveNext())
        members.append(rs.Fields(0).toInt());
    // The folder's own rows are enough, since members of its subfolders are members of it too. The
    // walk begins at the parent because the folder already has these people: 3 members under
    // folder 9 of group 3 make 6 procedure calls.
    const controls::Node parent = folderNode.Parent();
    for (const int32_t member : members) walkUp(parent, member);
}

// Searches depth first and stops at the first match. The key of the starting node is not compared.
bool containsKey(const controls::Node& below, const QString& key)
{
    for (controls::Node child = below.Child(); child; child = child.Next())
        if (child.Key() == key || containsKey(child, key)) return true;
    return false;
}

} // namespace

void SetReselectNode(std::function<void(const controls::Node&)> reselect) { reselectNode() = std::move(reselect); }

// The checks come first, then the tree, the database and the message. Each refusal leaves the
// folder where it was. The tree is moved before the writes because writeBranch and
// addMembersToAncestors read the new parents from it.
void MoveNode(const controls::Node& FolderNode, const controls::Node& TargetNode)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.MoveNode"));
    frame.run([&](core::Step& step) {
        const auto refuse = [](int32_t message, const QString& more = {}) {
            ui::MsgBox(mPublic::GetResourceString(message) + more, ui::vbExclamation, ui::applicationTitle());
        };
        step(1);
        if (!core::Host().PermissionGranted(10, kFolderRight)) return refuse(3257);
        step(2);
        QString lockList;
        // One lock on any person stops the move, whether or not that person is in the folder.
        if (ArePersonsLocked(lockList)) return refuse(3263, QStringLiteral("\r\n\r\n") + lockList);
        step(3);
        int32_t groupId = 0;
        int32_t folderId = 0;
        if (isGroup(TargetNode)) {
            groupId = NodeKeyId(TargetNode.Key());
        } else {
            groupId = GetParentGroupId(TargetNode);
            folderId = NodeKeyId(TargetNode.Key());
        }
        step(4);
        // Must be read before setParent, since afterwards Parent() gives the target. It is also
        // the place the folder returns to on failure.
        const controls::Node oldParent = FolderNode.Parent();
        if (TargetNode.Key() == oldParent.Key()) return refuse(3258);
        step(5);
        // The name is compared with the future siblings. The folder is still stored under its old
        // parent, so it does not meet its own name and needs no exceptId.
        if (!VerifyNodeNameUnique(FolderNode.Text(), QStringLiteral("FOLDER"), groupId, folderId)) return refuse(3037);
        step(6);
        try {
            controls::Node moved = FolderNode;
            moved.setParent(TargetNode);
        } catch (const platform::ComError& e) {
            // Dropping folder 5 on its own subfolder 7 ends here with a message, before the
            // database is touched. Other tree errors are thrown on.
            if (e.Number() != kCircularMove) throw;
            return refuse(3259);
        }
        step(7);
        {
            // The tree has its new shape; when the database cannot follow it, the folder goes back.
            bool written = false;
            // Declared before the transaction, so on an error it runs after it: the transaction
            // ends first, then the folder goes back to its old parent.
            core::OnExit restore([&] {
                if (written) return;
                controls::Node moved = FolderNode;
                moved.setParent(oldParent);
            });
            adodb::Connection& db = core::DB();
            core::DbTransaction transaction(db);
            writeBranch(FolderNode);
            step(8);
            addMembersToAncestors(FolderNode);
            transaction.commit();
            // Set only after the commit, so a failing commit also puts the folder back.
            written = true;
        }
        step(9);
        // Sent last, so the other workstations hear only of a move that is stored.
        SendSyncData(QStringLiteral("MOVENODE"), FolderNode.Key(), TargetNode.Key(), TargetNode.Text());
    });
}

void UpdateNodeHeirachyInDB(const controls::Node& FolderNode)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.UpdateNodeHeirachyInDB"));
    frame.run([&](core::Step& step) {
        step(1);
        writeBranch(FolderNode);
    });
}

void UpdatePersonMembership(const controls::Node& FolderNode)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.UpdatePersonMembership"));
    frame.run([&](core::Step& step) {
        step(1);
        addMembersToAncestors(FolderNode);
    });
}

void AddMembershipToParentHeirarchy(const controls::Node& Node, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AddMembershipToParentHeirarchy"));
    frame.run([&](core::Step& step) {
        step(1);
        walkUp(Node, HostUserId);
    });
}

void CopyPersonToParentHeirarchy(const controls::Node& Node, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.CopyPersonToParentHeirarchy"));
    frame.run([&](core::Step& step) {
        step(1);
        walkUp(Node, HostUserId);
    });
}

void AssignPersonToNode(const controls::Node& SourceNode, const controls::Node& TargetNode, int32_t HostUserId,
                        const QString& Operation)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AssignPersonToNode"));
    frame.run([&](core::Step& step) {
        const bool move = Operation.compare(QStringLiteral("MOVE"), Qt::CaseInsensitive) == 0;
        const bool copy = Operation.compare(QStringLiteral("COPY"), Qt::CaseInsensitive) == 0;
        step(1);
        {
            // A person is never left removed from the source and not added to the target.
            adodb::Connection& db = core::DB();
            core::DbTransaction transaction(db);
            // Removal must come first: if the target lies below the source, the other order would
            // delete the membership just added. A move from folder 5 to its subfolder 7 deletes
            // both rows, then adds 7, 5 and the group again.
            if (move) walkDown(SourceNode, HostUserId);
            step(2);
            if (move || copy) walkUp(TargetNode, HostUserId);
            transaction.commit();
        }
        step(3);
        if (move && reselectNode()) reselectNode()(SourceNode);
        step(4);
        core::Host().LogEvent(mPublic::GetResourceString(661), QStringLiteral("Persons"), HostUserId,
                              QStringLiteral("PersonID ") + QString::number(HostUserId), 1213);
    });
}

void RemovePersonsFromNode(const controls::Node& Node, const QVector<int32_t>& HostUserIds)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.RemovePersonsFromNode"));
    frame.run([&](core::Step& step) {
        step(1);
        // Each person has a separate transaction, so removals already committed stay when a later
        // id fails. An empty list changes nothing.
        for (const int32_t id : HostUserIds) RemovePersonFromNode(Node, id);
    });
}

void RemovePersonFromNode(const controls::Node& Node, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.RemovePersonFromNode"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Connection& db = core::DB();
        core::DbTransaction transaction(db);
        walkDown(Node, HostUserId);
        transaction.commit();
    });
}

// The result is read from LockList itself, so the caller passes an empty string, as MoveNode does.
// A line reads like "OP1 is editing PersonId 42 on WS3", and the sort keeps several locks on one
// person together.
bool ArePersonsLocked(QString& LockList)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.ArePersonsLocked"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select OperatorName, RowID, WorkStationName from ComponentLocks where ComponentID = 16"
                           " order by RowID, WorkStationName"));
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) {
            if (!LockList.isEmpty()) LockList += QStringLiteral("\r\n");
            LockList += rs.Fields(QStringLiteral("OperatorName")).toString() + QStringLiteral(" is editing PersonId ") +
                        rs.Fields(QStringLiteral("RowID")).toString() + QStringLiteral(" on ") +
                        rs.Fields(QStringLiteral("WorkStationName")).toString();
        }
        step(3);
        return !LockList.isEmpty();
    });
}

bool IsSourceNodeInChildHeirarchyOfTargetNode(const controls::Node& SourceNode, const controls::Node& TargetNode)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.IsSourceNodeInChildHeirarchyOfTargetNode"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // The search goes down from the target, so its cost grows with the target's branch, not
        // with the depth of the source.
        return containsKey(TargetNode, SourceNode.Key());
    });
}

} // namespace mPersonFolderSupport
