// Tree change messages: this workstation's changes of groups and folders told to the others, and the
// others' changes applied to this workstation's tree only (the sender has written the database).
#include "folders/FolderEditing.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "hostapi/NTConnection.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Ui.h"

namespace mPersonFolderSupport {

namespace {

// Shared by the rename, delete and move handlers; the add handler has its own text because it
// looks up only the parent.
const QString kNodesNotFound = QStringLiteral(
    "External Sync: Unable to update tree in response to external Sync Message. Source and/or Target node not found.");

// The root and the search node belong to every tree as it is built; no workstation removes or moves them,
// so a message that would is not applied.
bool isFixedNode(const QString& key)
{
    return key == PersonNodeKey::Root || key == PersonNodeKey::Search;
}

} // namespace

// Translates the action's name into the host's numeric code and joins the values with commas in a
// fixed order. With A "1", B "2" and C "3", MOVENODE and ADDNODE send "1,2,3", while DELETENODE
// and RENAMENODE leave A out and send "2,3".
void SendSyncData(const QString& Action, const QString& A, const QString& B, const QString& C)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.SendSyncData"));
    frame.run([&](core::Step& step) {
        step(1);
        int32_t code = 0;
        QString data;
        const QString comma = QStringLiteral(",");
        if (Action == QStringLiteral("MOVENODE")) {
            code = hostapi::TreeSyncAction::MoveNode;
            data = A + comma + B + comma + C;
        } else if (Action == QStringLiteral("DELETENODE")) {
            code = hostapi::TreeSyncAction::DeleteNode;
            data = B + comma + C;
        } else if (Action == QStringLiteral("ADDNODE")) {
            code = hostapi::TreeSyncAction::AddNode;
            data = A + comma + B + comma + C;
        } else if (Action == QStringLiteral("RENAMENODE")) {
            code = hostapi::TreeSyncAction::RenameNode;
            data = B + comma + C;
        } else {
            // An unknown action ends here, before the host is asked for, so no message goes out.
            return;
        }
        step(2);
        hostapi::NTConnection& host = core::Host();
        // The workstation's own id goes with the message to name its sender.
        host.SendSyncData(QStringLiteral("TESSIVAR"), code, data, host.WorkstationId());
    });
}

void OnSyncRenameNode(controls::TreeView& Tree, const QString& Key, const QString& Text)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.OnSyncRenameNode"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::Node node = Tree.Nodes().Find(Key);
        // A missing node is an ordinary case, not an error: each tree holds only the groups its
        // operator may see, so a message can concern a node that was never loaded here. It is
        // traced and the operator sees nothing.
        if (!node) {
            mPublic::WriteTraceLog(kNodesNotFound);
            return;
        }
        step(2);
        node.setText(Text);
    });
}

void OnSyncAddNode(controls::TreeView& Tree, const QString& ParentKey, const QString& NewKey, const QString& Text)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.OnSyncAddNode"));
    frame.run([&](core::Step& step) {
        step(1);
        // The parent is looked up first because the new node can only be placed below an existing
        // one; a folder inside a group hidden from this operator ends here.
        const controls::Node parent = Tree.Nodes().Find(ParentKey);
        if (!parent) {
            mPublic::WriteTraceLog(QStringLiteral(
                "External Sync: Unable to update tree in response to external Sync Message. Source node not found."));
            return;
        }
        step(2);
        // Any key without the "PG" prefix is added as a folder. It needs no permission test of its
        // own, since both the tree load and step 3 leave out groups that are not allowed, and with
        // them the parents of their folders.
        if (!NewKey.startsWith(PersonNodeKey::GroupPrefix)) {
            Tree.Nodes().Add(parent, controls::tvwChild, NewKey, Text, QStringLiteral("IMGCLOSEDFOLDER"),
                             QStringLiteral("IMGOPENFOLDER"));
            return;
        }
        step(3);
        // For "PG7" the id 7 is checked against the allowed ids as they were last filled; the host
        // is not asked again here. The test must come before the Add, or the operator would see
        // the name of a group not granted to them.
        if (!mPublic::IsObjectAllowed(NodeKeyId(NewKey), core::AllowedPersonGroupIds)) {
            mPublic::WriteTraceLog(QStringLiteral(
                "OnSyncAddNode: Unable to add node to tree because operator does not have permission to see Group."));
            return;
        }
        step(4);
        Tree.Nodes().Add(parent, controls::tvwChild, NewKey, Text, QStringLiteral("IMGPERSONGROUP"),
                         QStringLiteral("IMGPERSONGROUPSELECTED"));
    });
}

void OnSyncDeleteNode(controls::TreeView& Tree, const QString& Key)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.OnSyncDeleteNode"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::Node node = Tree.Nodes().Find(Key);
        // The key test protects the root and search node even though the lookup finds them; the
        // load and the search commands rely on these two keys.
        if (!node || isFixedNode(Key)) {
            mPublic::WriteTraceLog(kNodesNotFound);
            return;
        }
        step(2);
        Tree.Nodes().Remove(node);
    });
}

void OnSyncMoveNode(controls::TreeView& Tree, const QString& Key, const QString& NewParentKey)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.OnSyncMoveNode"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::Node node = Tree.Nodes().Find(Key);
        const controls::Node newParent = Tree.Nodes().Find(NewParentKey);
        // Both ends must exist in this tree before anything changes. Only the moved node is tested
        // for being fixed, so the root remains valid as a new parent.
        if (!node || !newParent || isFixedNode(Key)) {
            mPublic::WriteTraceLog(kNodesNotFound);
            return;
        }
        step(2);
        // Trees of two workstations can differ; a move into the node's own branch here is refused.
        try {
            node.setParent(newParent);
        } catch (const platform::ComError& e) {
            // 35614 is the tree's refusal of a circular move, for example when folder "PF12" is to
            // go below "PF30" while "PF30" already lies below "PF12". This number alone brings up
            // the message.
            if (e.Number() == 35614)
                ui::MsgBox(QStringLiteral("External Sync: Circular references not allowed. Move cancelled."),
                           ui::vbExclamation, ui::applicationTitle());
        }
    });
}

} // namespace mPersonFolderSupport
