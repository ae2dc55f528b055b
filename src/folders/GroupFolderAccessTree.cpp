// The membership check tree of the person editor.
#include "folders/mPersonFolderSupport.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/TreeView.h"

namespace mPersonFolderSupport {

namespace {

// One picture: the key that nodes use to name it, and its file name within the graphics folder.
struct TreeImage {
    const char* key;
    const char* file;
};
// The main tree's pictures, then the variants that mark a node changed in group edit: the key with "ge"
// in front.
constexpr TreeImage kAccessTreeImages[] = {
    {"IMGROOT", "TSRoot.ico"},
    {"IMGEVERYONE", "TSEveryone.ico"},
    {"IMGEVERYONESELECTED", "TSEveryone.ico"},
    {"IMGSEARCH", "TSSearch.ico"},
    {"IMGSEARCHSELECTED", "TSSearchSelected.ico"},
    {"IMGPERSONGROUP", "TSPersonGroup.ico"},
    {"IMGPERSONGROUPSELECTED", "TSPersonGroup.ico"},
    {"IMGOPENFOLDER", "TSOpenFolder.ico"},
    {"IMGCLOSEDFOLDER", "TSClosedFolder.ico"},
    {"geIMGPERSONGROUP", "TSPersonGroup_groupedit.ico"},
    {"geIMGPERSONGROUPSELECTED", "TSPersonGroup_groupedit.ico"},
    {"geIMGOPENFOLDER", "TSOpenFolder_groupedit.ico"},
    {"geIMGCLOSEDFOLDER", "TSClosedFolder_groupedit.ico"},
};

// A twip is 1/1440 inch, so 315 twips are 21 pixels at 96 dots per inch.
constexpr int kAccessTreeIndentationTwips = 315;
// Must match the start of the marked keys in the table above, because DecorateNode builds those
// keys by putting this in front of the plain ones.
const QString kMarkPrefix = QStringLiteral("ge");

// The statement takes the person's id as its single parameter, and column names the id that is
// joined to the prefix to form the node key. A membership whose node is not in the tree is passed
// over by CheckNodeByKey.
void checkMemberships(controls::TreeView& tree, const QString& sql, int32_t hostUserId, const QString& prefix,
                      const QString& column)
{
    adodb::Recordset rs = core::DB().Execute(sql, {hostUserId});
    core::OnExit close([&] { rs.Close(); });
    for (; !rs.EOF_(); rs.MoveNext()) CheckNodeByKey(tree, prefix + QString::number(rs.Fields(column).toInt()));
}

} // namespace

// Run this before LoadGroupFolderAccessTree, whose nodes name their pictures by the keys loaded
// here.
void InitGroupFolderAccessTree(controls::TreeView& tree, controls::ImageList& images)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.InitGroupFolderAccessTree"));
    frame.run([&](core::Step& step) {
        step(1);
        images.setImageWidth(16);
        images.setImageHeight(16);
        step(2);
        const QString folder = GraphicsFolder();
        for (const TreeImage& image : kAccessTreeImages)
            images.ListImages().AddFile(0, QString::fromLatin1(image.key), folder + QString::fromLatin1(image.file));
        step(3);
        // The tree is given the address of the caller's list, so that list has to stay alive while
        // the tree uses it.
        tree.setImageList(&images);
        tree.setIndentation(kAccessTreeIndentationTwips);
        tree.setLineStyle(controls::tvwRootLines);
        tree.setStyle(controls::tvwTreelinesPlusMinusPictureText);
        tree.setCheckboxes(true);
    });
}

// Rebuilds the tree, then sets the checks by HostUserId. With -99 they come from PersonGroupId and
// PersonFolderId, from 1 upwards they come from the two membership tables, and other values such
// as 0 leave the nodes unchecked.
bool LoadGroupFolderAccessTree(controls::TreeView& tree, int32_t HostUserId, int32_t PersonGroupId,
                               int32_t PersonFolderId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.LoadGroupFolderAccessTree"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        tree.Nodes().Clear();
        step(2);
        {
            adodb::Recordset rs = core::DB().Execute(
                QStringLiteral("select PersonGroupId, GroupName from PersonGroups order by PersonGroupID"));
            core::OnExit close([&] { rs.Close(); });
            for (; !rs.EOF_(); rs.MoveNext()) {
                const int32_t groupId = rs.Fields(QStringLiteral("PersonGroupId")).toInt();
                // A group the operator may not see is left out together with its folders. Later
                // checks on their keys find no node and do nothing.
                if (!mPublic::IsObjectAllowed(groupId, core::AllowedPersonGroupIds)) continue;
                const QString name = rs.Fields(QStringLiteral("GroupName")).toString();
                if (groupId == EveryoneGroupId) {
                    tree.Nodes().Add(QString(), controls::tvwLast, PersonNodeKey::Group(groupId), name,
                                     QStringLiteral("IMGEVERYONE"), QStringLiteral("IMGEVERYONESELECTED"));
                } else {
                    controls::Node group = tree.Nodes().Add(QString(), controls::tvwLast, PersonNodeKey::Group(groupId),
                                                            name, QStringLiteral("IMGPERSONGROUP"),
                                                            QStringLiteral("IMGPERSONGROUPSELECTED"));
                    LoadGroupSubFolders(tree, group);
                }
            }
        }
        if (HostUserId == -99) {
            step(3);
            // Everyone is checked beside the given group; when it is itself the given group, the
            // next line does it alone.
            if (PersonGroupId != EveryoneGroupId) CheckNodeAndParentsByKey(tree, PersonNodeKey::Group(EveryoneGroupId));
            CheckNodeAndParentsByKey(tree, PersonNodeKey::Group(PersonGroupId));
            // This also checks the folders above the given one. An id that has no node is ignored.
            CheckNodeAndParentsByKey(tree, PersonNodeKey::Folder(PersonFolderId));
        } else if (HostUserId >= 1) {
            step(4);
            checkMemberships(tree,
                             QStringLiteral("select HostUserID, PersonGroupID from PersonGroupsToPersons where HostUserID = ?"),
                             HostUserId, PersonNodeKey::GroupPrefix, QStringLiteral("PersonGroupID"));
            checkMemberships(tree,
                             QStringLiteral("select HostUserID, PersonFolderID from PersonFoldersToPersons where HostUserID = ?"),
                             HostUserId, PersonNodeKey::FolderPrefix, QStringLiteral("PersonFolderID"));
        }
        return true;
    });
}

// EnsureVisible opens the branches above the node, so a check deep in the tree is not hidden in a
// closed folder.
void CheckNodeByKey(controls::TreeView& tree, const QString& key)
{
    controls::Node node = tree.Nodes().Find(key);
    if (!node) return;
    node.setChecked(true);
    node.EnsureVisible();
}

void CheckNodeAndParentsByKey(controls::TreeView& tree, const QString& key)
{
    CheckNodeByKey(tree, key);
    const controls::Node node = tree.Nodes().Find(key);
    // False means no group edit, so the parents are checked but not marked as changed.
    if (node) CheckAllParentNodes(node, false);
}

// Keeps the membership rule on screen: checking folder 7 in folder 5 of group 2 also checks 5 and
// 2. The node itself is left to the caller. In group edit each parent is marked even if it was
// checked before, so SaveGroupFolderAccess writes it as well.
void CheckAllParentNodes(const controls::Node& node, bool groupEdit)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.CheckAllParentNodes"));
    frame.run([&](core::Step& step) {
        step(1);
        for (controls::Node parent = node.Parent(); parent; parent = parent.Parent()) {
            parent.setChecked(true);
            DecorateNode(parent, groupEdit);
            parent.EnsureVisible();
        }
    });
}

// The counterpart for removals: whoever leaves a node leaves its whole branch. The node itself is
// not changed. In group edit each node below is marked, so saving deletes its membership even if
// its check was already off.
void UnCheckAllChildNodes(const controls::Node& node, bool groupEdit)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.UnCheckAllChildNodes"));
    frame.run([&](core::Step& step) {
        step(1);
        for (controls::Node child = node.Child(); child; child = child.Next()) {
            child.setChecked(false);
            DecorateNode(child, groupEdit);
            UnCheckAllChildNodes(child, groupEdit);
        }
    });
}

// Marks a node as changed in group edit. Bold type is the flag that SaveGroupFolderAccess reads;
// the picture only shows it to the operator.
void DecorateNode(const controls::Node& node, bool groupEdit)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.DecorateNode"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!groupEdit) return;
        const QString image = node.Image().toString();
        // Everyone gets no mark, and without bold type a group edit save passes it by.
        if (image.compare(QStringLiteral("IMGEVERYONE"), Qt::CaseInsensitive) == 0) return;
        step(2);
        controls::Node(node).setBold(true);
        step(3);
        // A second change to the same node stops here; otherwise "geIMGOPENFOLDER" would become
        // "gegeIMGOPENFOLDER", a key the image list does not have.
        if (image.startsWith(kMarkPrefix)) return;
        // The setters need a non-const node, so they work on a temporary copy of the handle that
        // stands for the same tree node.
        controls::Node(node).setImage(kMarkPrefix + image);
        controls::Node(node).setSelectedImage(kMarkPrefix + node.SelectedImage().toString());
    });
}

} // namespace mPersonFolderSupport

namespace mPersonFolderSupport {

// Writes the checks of the tree as one person's memberships. Outside group edit each group and
// folder node counts: unchecked ones are deleted, checked ones added. Groups that were left out of
// the tree are not touched, so memberships the operator cannot see survive a save.
void SaveGroupFolderAccess(controls::TreeView& tree, int32_t HostUserId, bool GroupEdit)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.SaveGroupFolderAccess"));
    frame.run([&](core::Step& step) {
        adodb::Connection& db = core::DB();
        // In group edit only the nodes the operator changed (marked) are written, so every person keeps
        // the memberships nobody touched.
        const auto takesPart = [&](const controls::Node& node) {
            const QString key = node.Key();
            // Nodes with other keys carry no membership and are skipped.
            const bool membership = key.startsWith(PersonNodeKey::GroupPrefix) || key.startsWith(PersonNodeKey::FolderPrefix);
            return membership && (!GroupEdit || node.Bold());
        };
        const int count = tree.Nodes().Count();
        // Every removal before any addition.
        step(1);
        // The nodes are numbered from 1, so the last index is count itself. This flat pass reaches
        // folders at every depth without recursion.
        for (int i = 1; i <= count; ++i) {
            const controls::Node node = tree.Nodes().Item(i);
            if (!takesPart(node) || node.Checked()) continue;
            const int32_t id = NodeKeyId(node.Key());
            if (node.Key().startsWith(PersonNodeKey::GroupPrefix))
                db.Execute(QStringLiteral("delete from PersonGroupsToPersons where PersonGroupID = ? and HostUserID = ?"),
                           {id, HostUserId});
            else
                db.Execute(QStringLiteral("delete from PersonFoldersToPersons where PersonFolderID = ? and HostUserID = ?"),
                           {id, HostUserId});
        }
        step(2);
        // The tree does not record which checks were loaded, so outside group edit this also calls
        // the procedure for memberships that are already stored.
        for (int i = 1; i <= count; ++i) {
            const controls::Node node = tree.Nodes().Item(i);
            if (!takesPart(node) || !node.Checked()) continue;
            const int32_t id = NodeKeyId(node.Key());
            // Both procedures take the person first and the group or folder second, the reverse of
            // the parameter order in the deletes above.
            db.ExecuteProcedure(node.Key().startsWith(PersonNodeKey::GroupPrefix) ? QStringLiteral("qrv_TSCopyPersonToPersonGroup")
                                                                                 : QStringLiteral("qrv_TSCopyPersonToPersonFolder"),
                                {HostUserId, id});
        }
    });
}

} // namespace mPersonFolderSupport
