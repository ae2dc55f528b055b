// Groups and folders added, renamed and deleted from the tree's menu, and a person made from a person
// template.
#include "folders/FolderEditing.h"

#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Prompts.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "hostapi/NTConnection.h"
#include "person/UdfValues.h"
#include "person/mUserImageSupport.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Ui.h"

namespace mPersonFolderSupport {

namespace {

constexpr int32_t kGroupRight = 81;    // groups: add, rename, delete
constexpr int32_t kFolderRight = 82;   // folders: add, rename, delete, move
constexpr int32_t kPersonsComponent = 16;

PersonTemplatePicker& templatePicker()
{
    // Created at first use, so it is ready even when a picker is set during static initialisation.
    static PersonTemplatePicker picker;
    return picker;
}

void warn(int32_t message, const QString& more = {})
{
    ui::MsgBox(mPublic::GetResourceString(message) + more, ui::vbExclamation, ui::applicationTitle());
}

// The length rule, and no comma, which would split the tree change message that carries the name.
bool nameRuleBroken(const QString& name)
{
    // A name of exactly MaxNodeNameLength characters still passes.
    return name.isEmpty() || name.size() > MaxNodeNameLength || name.contains(QLatin1Char(','));
}

QWidget* ownerOf(controls::TreeView& tree) { return tree.window(); }

// The event code depends on node kind and change: groups use 1194, 1195 and 1196 for add, rename
// and delete, folders 1197, 1198 and 1199. The rename of the root, 1200, goes through
// DelayedLogEvent instead.
void logEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
              int32_t eventCode)
{
    core::Host().LogEvent(action, objectType, objectId, objectName, eventCode);
}

// The Rename command is offered by node kind and right; the same right decides whether a rename is stored.
bool mayRename(const QString& key)
{
    if (key == PersonNodeKey::Root) return mPublic::IsCurrentOperatorAdminitratorsMember();
    if (key == PersonNodeKey::Search) return false;
    if (key.startsWith(PersonNodeKey::GroupPrefix))
        return NodeKeyId(key) != EveryoneGroupId && core::Host().PermissionGranted(10, kGroupRight);
    // Whatever is left counts as a folder, so a new kind of node key needs its own test above.
    return core::Host().PermissionGranted(10, kFolderRight);
}

// The folders of a deleted branch: every folder of the group, or the folder and all folders below it.
QVector<int32_t> branchFolders(bool group, int32_t id)
{
    QVector<int32_t> ids;
    if (group) {
        // One query is enough for a group, because nested folders carry the number of their group
        // as well.
        for (adodb::Recordset rs = core::DB().Execute(
                 QStringLiteral("select PersonFolderID from PersonFolders where GroupID = ?"), {id});
             !rs.EOF_(); rs.MoveNext())
            ids.append(rs.Fields(0).toInt());
        return ids;
    }
    ids.append(id);
    // The list grows while it is walked, level by level, which is why the loop goes by index and
    // asks for the size each time. With 7 and 8 under folder 5, and 9 under 7, it becomes 5, 7, 8,
    // 9.
    for (int next = 0; next < ids.size(); ++next) {
        for (adodb::Recordset rs = core::DB().Execute(
                 QStringLiteral("select PersonFolderID from PersonFolders where ParentFolderID = ?"), {ids[next]});
             !rs.EOF_(); rs.MoveNext()) {
            const int32_t child = rs.Fields(0).toInt();
            // A folder already in the list is not taken again, so the walk ends even if the parent
            // links form a circle.
            if (!ids.contains(child)) ids.append(child);
        }
    }
    return ids;
}

// Runs one of the two adding procedures and answers the number it gives the new row. The ids are
// either empty, for a group, or exactly two in the order parent folder, group.
int32_t storeNode(const QString& procedure, const QString& name, const QVariantList& ids)
{
    adodb::Command cmd;
    cmd.ActiveConnection = core::g_DBConnection;
    cmd.CommandText = procedure;
    // The output parameter is created first, and cmd[0] below reads it by that position.
    cmd.CreateParameter(QStringLiteral("[ID]"), adodb::adInteger, adodb::adParamOutput);
    cmd.CreateParameter(QStringLiteral("[Name]"), adodb::adVarChar, adodb::adParamInput, 50, name);
    if (!ids.isEmpty()) {
        cmd.CreateParameter(QStringLiteral("[ParentFolderID]"), adodb::adInteger, adodb::adParamInput, 0, ids[0]);
        cmd.CreateParameter(QStringLiteral("[GroupID]"), adodb::adInteger, adodb::adParamInput, 0, ids[1]);
    }
    cmd.Execute();
    return cmd[0].Value.toInt();
}

} // namespace

// Asks once: a name that breaks the rule or is taken ends the command after the message, while
// AddSubFolderToNode asks again. The group is stored first and only then shown in the tree,
// announced and logged.
void AddGroupToNode(controls::TreeView& tree)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AddGroupToNode"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::Node node = tree.SelectedItem();
        if (!node || node.Key() != PersonNodeKey::Root) return;
        // The allowed groups are refilled whether or not the group is stored, so that a group the host
        // grants to its creator becomes visible to the person queries.
        core::OnExit permissions([] { LoadPersonGroupPermissions(); });
        step(2);
        const QString name = dlgPrompt::instance().GetInput(ownerOf(tree), mPublic::GetResourceString(3036), QString());
        step(3);
        // An empty answer ends the command without a message.
        if (name.isEmpty()) return;
        step(4);
        if (nameRuleBroken(name)) {
            warn(3039);
            return;
        }
        step(5);
        // The two zeros have no effect here, since the check for a group reads neither the group
        // nor the parent folder.
        if (!VerifyNodeNameUnique(name, QStringLiteral("GROUP"), 0, 0)) {
            warn(3037);
            return;
        }
        step(6);
        const int32_t id = AddGroupToDB(name);
        // AddGroupToDB answers 0 when it fails; the tree then stays as it was and no change
        // message is sent.
        if (id <= 0) return;
        step(7);
        const QString key = PersonNodeKey::Group(id);
        tree.Nodes().Add(node, controls::tvwChild, key, name, QStringLiteral("IMGPERSONGROUP"),
                         QStringLiteral("IMGPERSONGROUPSELECTED"));
        step(8);
        SendSyncData(QStringLiteral("ADDNODE"), PersonNodeKey::Root, key, name);
        step(9);
        logEvent(mPublic::GetResourceString(659), QStringLiteral("Person Group"), id, name, 1194);
    });
}

void AddSubFolderToNode(controls::TreeView& tree)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AddSubFolderToNode"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::Node node = tree.SelectedItem();
        if (!node) return;
        const QString key = node.Key();
        if (key == PersonNodeKey::Root || key == PersonNodeKey::Search) return;
        step(2);
        int32_t groupId = 0;
        int32_t parentFolderId = 0;
        // A folder row needs both its group and its parent folder. Directly under group 4 that is
        // group 4 with parent 0; under folder 12 of that group it is parent 12, with the group
        // looked up from the node.
        if (key.startsWith(PersonNodeKey::GroupPrefix)) {
            groupId = NodeKeyId(key);
        } else {
            parentFolderId = NodeKeyId(key);
            groupId = GetParentGroupId(node);
        }
        // A refused name brings the prompt back, empty again. The loop ends with an empty answer,
        // a failed store or a stored folder.
        for (;;) {
            step(3);
            const QString name =
                dlgPrompt::instance().GetInput(ownerOf(tree), mPublic::GetResourceString(3038), QString());
            if (name.isEmpty()) return;
            step(4);
            if (nameRuleBroken(name)) {
                warn(3039);
                continue;
            }
            step(5);
            if (!VerifyNodeNameUnique(name, QStringLiteral("FOLDER"), groupId, parentFolderId)) {
                warn(3037);
                continue;
            }
            step(6);
            const int32_t id = AddFolderToDB(name, parentFolderId, groupId);
            if (id < 1) return;
            step(7);
            const QString newKey = PersonNodeKey::Folder(id);
            tree.Nodes().Add(node, controls::tvwChild, newKey, name, QStringLiteral("IMGCLOSEDFOLDER"),
                             QStringLiteral("IMGOPENFOLDER"));
            // Opens the parent so that the new folder can be seen at once.
            node.setExpanded(true);
            step(8);
            SendSyncData(QStringLiteral("ADDNODE"), key, newKey, name);
            logEvent(QStringLiteral("ADD"), QStringLiteral("Person Folder"), id, name, 1197);
            return;
        }
    });
}

void BeginNodeLabelEdit(controls::TreeView& tree)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.BeginNodeLabelEdit"));
    frame.run([&](core::Step& step) {
        step(1);
        // In manual mode an edit starts only through StartLabelEdit, not by a click on the
        // selected label.
        tree.setLabelEdit(controls::tvwManual);
        step(2);
        tree.StartLabelEdit();
    });
}

// Answers true only after the new name has been stored and the change message sent. A broken name
// rule, a missing right, a name already in use or an error gives false.
bool CompleteNodeLabelEdit(controls::TreeView& tree, const QString& newText)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.CompleteNodeLabelEdit"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const controls::Node node = tree.SelectedItem();
        if (!node) return false;
        const QString key = node.Key();
        step(2);
        if (nameRuleBroken(newText)) {
            warn(3039);
            return false;
        }
        step(3);
        // Checked again at the end of the edit, just before anything is stored; a missing right
        // ends it without a message.
        if (!mayRename(key)) return false;
        if (key == PersonNodeKey::Root) {
            step(4);
            // The root's text lives in one global property; a database without the row gets it, so the
            // name is still there at the next load.
            adodb::Connection& db = core::DB();
            // The update and the insert that may follow it take effect together at the commit.
            core::DbTransaction transaction(db);
            const int changed = db.ExecuteNonQuery(
                QStringLiteral("update MiscProperties set Value = ? where lower(Name) = lower(?)"),
                {newText, QStringLiteral("TSRootName")});
            if (changed == 0)
                db.Execute(QStringLiteral("insert into MiscProperties (Name, Value) values (?, ?)"),
                           {QStringLiteral("TSRootName"), newText});
            transaction.commit();
            step(5);
            mPublic::DelayedLogEvent(QStringLiteral("Update"), QStringLiteral("Root Node"), 1, node.Text(), 1200);
            SendSyncData(QStringLiteral("RENAMENODE"), QString(), key, newText);
            return true;
        }
        const bool group = key.startsWith(PersonNodeKey::GroupPrefix);
        const int32_t id = NodeKeyId(key);
        step(6);
        bool unique = false;
        if (group) {
            // The node's own id is left out of the check. The comparison ignores case, so changing
            // "sales" to "Sales" would otherwise collide with the node itself.
            unique = VerifyNodeNameUnique(newText, QStringLiteral("GROUP"), id, 0, id);
        } else {
            // A folder competes only with its siblings, so both its group and its parent folder
            // have to be found first.
            unique = VerifyNodeNameUnique(newText, QStringLiteral("FOLDER"), GetParentGroupId(node),
                                          FindParentFolderId(tree, id), id);
        }
        step(7);
        if (!unique) {
            warn(3037);
            return false;
        }
        step(8);
        if (group) {
            core::DB().Execute(QStringLiteral("update PersonGroups set GroupName = ? where PersonGroupId = ?"), {newText, id});
            logEvent(QStringLiteral("Update"), QStringLiteral("Person Group"), id, newText, 1195);
        } else {
            core::DB().Execute(QStringLiteral("update PersonFolders set FolderName = ? where PersonFolderId = ?"),
                               {newText, id});
            logEvent(QStringLiteral("Update"), QStringLiteral("Person Folder"), id, newText, 1198);
        }
        step(9);
        // A rename is sent with an empty parent key; the node's own key says which node is meant.
        SendSyncData(QStringLiteral("RENAMENODE"), QString(), key, newText);
        return true;
    });
}

// Deletes the selected group or folder with everything below it. The order matters: locks and the
// question come first, then the rows go in one transaction, and only after the commit is the
// deletion logged and announced and the node removed from the tree.
void DeleteNode(controls::TreeView& tree)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.DeleteNode"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::Node node = tree.SelectedItem();
        if (!node) return;
        const QString key = node.Key();
        if (key == PersonNodeKey::Root || key == PersonNodeKey::Search) return;
        const bool group = key.startsWith(PersonNodeKey::GroupPrefix);
        const int32_t id = NodeKeyId(key);
        // The group of all persons is never deleted.
        if (group && id == EveryoneGroupId) return;
        step(2);
        QString lockList;
        // Locked persons stop the command before the question is asked; the list filled in here is
        // shown under message 3263.
        if (ArePersonsLocked(lockList)) {
            warn(3263, QStringLiteral("\r\n\r\n") + lockList);
            return;
        }
        step(3);
        const QString kind = group ? QStringLiteral("Group") : QStringLiteral("Folder");
        if (ui::MsgBox(QStringLiteral("Are you sure you want to delete this ") + kind, ui::vbYesNo | ui::vbQuestion,
                       ui::applicationTitle()) != ui::vbYes)
            return;
        step(4);
        // The branch goes whole: its folders and every membership in it, so no folder is left without
        // its parent and no person keeps a membership of a folder that is gone.
        {
            adodb::Connection& db = core::DB();
            core::DbTransaction transaction(db);
            // Collected inside the transaction that deletes them. For each folder the memberships
            // go before the folder row, and for a group its own memberships and row come last. The
            // persons themselves are not deleted, only their places in the branch.
            for (const int32_t folderId : branchFolders(group, id)) {
                db.Execute(QStringLiteral("delete from PersonFoldersToPersons where PersonFolderID = ?"), {folderId});
                db.Execute(QStringLiteral("delete from PersonFolders where PersonFolderID = ?"), {folderId});
            }
            if (group) {
                db.Execute(QStringLiteral("delete from PersonGroupsToPersons where PersonGroupID = ?"), {id});
                db.Execute(QStringLiteral("delete from PersonGroups where PersonGroupId = ?"), {id});
            }
            // Leaving the block by an error before this point undoes all the deletes above.
            transaction.commit();
        }
        step(5);
        // Read while the node is still in the tree, since both the log and the change message need
        // it.
        const QString text = node.Text();
        logEvent(QStringLiteral("Delete"), group ? QStringLiteral("Person Group") : QStringLiteral("Person Folder"), id,
                 text, group ? 1196 : 1199);
        step(6);
        SendSyncData(QStringLiteral("DELETENODE"), QString(), key, text);
        step(7);
        tree.Nodes().Remove(node);
    });
}

// Answers the new group's number, or 0 when an error stops the store.
int32_t AddGroupToDB(const QString& name)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AddGroupToDB"));
    return frame.run(int32_t(0), [&](core::Step& step) {
        step(1);
        return storeNode(QStringLiteral("qrv_TSAddPersonGroup"), name, {});
    });
}

int32_t AddFolderToDB(const QString& name, int32_t parentFolderId, int32_t groupId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AddFolderToDB"));
    return frame.run(int32_t(0), [&](core::Step& step) {
        step(1);
        // Parent folder before group, the order in which storeNode reads the two ids.
        return storeNode(QStringLiteral("qrv_TSAddPersonFolder"), name, {parentFolderId, groupId});
    });
}

// Folder names must differ among the folders of one parent in one group, group names among all
// groups; case is ignored in both. So "Sales" may exist under group 4 and again under group 9. An
// error answers false, which makes the callers refuse the name rather than risk a duplicate.
bool VerifyNodeNameUnique(const QString& name, const QString& kind, int32_t groupId, int32_t parentFolderId,
                          int32_t exceptId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.VerifyNodeNameUnique"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Recordset rs;
        // Any kind other than FOLDER is checked as a group.
        if (kind.compare(QStringLiteral("FOLDER"), Qt::CaseInsensitive) == 0) {
            rs = core::DB().Execute(QStringLiteral("select PersonFolderId from PersonFolders where ParentFolderID = ?"
                                                   " and GroupID = ? and lower(FolderName) = lower(?)"
                                                   " and PersonFolderId <> ?"),
                                    {parentFolderId, groupId, name, exceptId});
        } else {
            rs = core::DB().Execute(QStringLiteral("select PersonGroupId from PersonGroups"
                                                   " where lower(GroupName) = lower(?) and PersonGroupId <> ?"),
                                    {name, exceptId});
        }
        step(2);
        // The first row already proves a clash, so being at the end straight after the query means
        // the name is free.
        const bool unique = rs.EOF_();
        rs.Close();
        return unique;
    });
}

// Replaces the picker set before; an empty function takes it away, and HasPersonTemplatePicker
// then answers false.
void SetPersonTemplatePicker(PersonTemplatePicker picker) { templatePicker() = std::move(picker); }
bool HasPersonTemplatePicker() { return static_cast<bool>(templatePicker()); }

// Only opens the picker, and without one does nothing; the person itself is made by
// AddPersonFromPersonTemplate.
void AddPersonFromPersonTemplateToNode(QWidget* callingWindow, controls::TreeView& tree)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AddPersonFromPersonTemplateToNode"));
    frame.run([&](core::Step& step) {
        step(1);
        hostapi::Security& security = core::Host().security();
        // Set before CanAddNew, so that the question is asked about persons.
        security.setComponentType(kPersonsComponent);
        if (!security.CanAddNew()) {
            ui::MsgBox(mPublic::GetResourceString(1355), ui::vbInformation, core::ProductBoxTitle);
            return;
        }
        step(2);
        const controls::Node node = tree.SelectedItem();
        // A node must be selected, and neither the root nor the search node counts.
        if (!node || node.Key() == PersonNodeKey::Root || node.Key() == PersonNodeKey::Search) return;
        step(3);
        // The node plays no further part: the new person's memberships are the template's.
        if (templatePicker()) templatePicker()(callingWindow);
    });
}

// Answers the new person's number, or 0 when nothing was kept. The held reports are declared
// before the transaction and so destroyed after it, which is what puts the message boxes behind
// the rollback; the two declarations must keep this order.
int32_t AddPersonFromPersonTemplate(int32_t templateId, const QString& photoFolder)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.AddPersonFromPersonTemplate"));
    return frame.run(int32_t(0), [&](core::Step& step) {
        adodb::Connection& db = core::DB();
        // The procedures called below report their own failures and go on (a number of 0, an image not
        // copied): held here, such a report undoes the whole person, and the boxes come after the
        // rollback rather than while the transaction holds the database.
        core::HeldReports held;
        // The person, its new automatic numbers and its image copies are made together: a step that
        // fails leaves no half-made person behind.
        core::DbTransaction transaction(db);
        step(1);
        adodb::Command cmd;
        cmd.ActiveConnection = core::g_DBConnection;
        cmd.CommandText = QStringLiteral("qrv_TSCreatePersonFromPersonTemplate");
        cmd.CreateParameter(QStringLiteral("PersonTemplateId"), adodb::adInteger, adodb::adParamInput, 0, templateId);
        cmd.CreateParameter(QStringLiteral("HostUserId"), adodb::adInteger, adodb::adParamOutput, 0, 0);
        cmd.Execute();
        // The new number is the second parameter here, unlike in storeNode, where the output comes
        // first.
        const int32_t newId = cmd[1].Value.toInt();
        // Returning before the commit undoes whatever the procedure has written.
        if (newId <= 0) return int32_t(0);
        step(2);
        // The field numbers are read to the end first, so no recordset over these rows is still
        // open while the loop below updates them.
        QVector<int16_t> fields;
        for (adodb::Recordset rs = db.Execute(
                 QStringLiteral("select UserId, FieldNo, Value from UserDefinedFields where UserID = ? order by FieldNo"),
                 {newId});
             !rs.EOF_(); rs.MoveNext())
            fields.append(static_cast<int16_t>(rs.Fields(QStringLiteral("FieldNo")).toInt()));
        step(3);
        for (const int16_t fieldNo : fields) {
            // A new number for a field with automatic numbering; the template's value for any other.
            const QString value = mPublic::InitUDFValue(fieldNo, true, false);
            // Storing an empty value would wipe what the row already holds from the template.
            if (value.isEmpty()) continue;
            db.Execute(QStringLiteral("update UserDefinedFields set Value = ? where UserID = ? and FieldNo = ?"),
                       {value, newId, int32_t(fieldNo)});
        }
        step(4);
        // The person's own copies of the template's images; a picture that cannot be copied is no
        // failure: the reference goes to the shared picture and its box follows the commit.
        mUserImageSupport::UpdateUserImagesWithCopies(newId, photoFolder);
        step(5);
        // Last look before the commit: one report held from any step above is enough to give up
        // the whole person, even though no error reached this procedure.
        if (held.any()) return int32_t(0);
        transaction.commit();
        return newId;
    });
}

} // namespace mPersonFolderSupport
