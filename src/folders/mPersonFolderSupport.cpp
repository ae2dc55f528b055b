/*
 * Fills the main window's tree with the person groups the operator may see and their nested
 * folders, and reads group and folder ids back from its nodes. A load refreshes the allowed ids,
 * then adds the root, the search node and the groups, and descends into each group's folders with
 * one database query per level. The node keys tie the tree to the database: they are built from
 * the row ids, and NodeKeyId turns them back into numbers. InitPersonFolderPane belongs before the
 * first load, because the nodes name their pictures by the keys it registers.
 */
#include "folders/mPersonFolderSupport.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "folders/PersonSearchNodes.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Ui.h"

namespace mPersonFolderSupport {

namespace {

// The main tree's pictures, in the order the image list receives them. Selected groups and the selected
// search node keep their picture; a folder opens while it is selected.
struct TreeImage {
    const char* key;
    const char* file;
};
// The keys must match the picture names given to Nodes().Add, here and in OnSyncAddNode. A node
// takes one key for its normal and one for its selected state, which is why some files appear
// twice.
constexpr TreeImage kMainTreeImages[] = {
    {"IMGROOT", "TSRoot.ico"},
    {"IMGEVERYONE", "TSEveryone.ico"},
    {"IMGEVERYONESELECTED", "TSEveryone.ico"},
    {"IMGSEARCH", "TSSearch.ico"},
    {"IMGSEARCHSELECTED", "TSSearch.ico"},
    {"IMGPERSONGROUP", "TSPersonGroup.ico"},
    {"IMGPERSONGROUPSELECTED", "TSPersonGroup.ico"},
    {"IMGOPENFOLDER", "TSOpenFolder.ico"},
    {"IMGCLOSEDFOLDER", "TSClosedFolder.ico"},
};

// A twip is 1/1440 inch, so 315 twips are 21 pixels at 96 dpi.
constexpr int kTreeIndentationTwips = 315;

// One level of folders below `parent`: the folders of the group whose parent folder is `parentFolderId`
// (0 for the group's top level), each followed by its own branch before the next one.
void addFolderLevel(controls::TreeView& tree, const controls::Node& parent, int32_t groupId, int32_t parentFolderId,
                    core::Step& step)
{
    // Steps 2 to 4 follow step 1 of the two callers, whose step object is passed in.
    step(2);
    // Sorting by the lower-case name ignores case, and the id settles equal names, so the order is
    // the same on every load.
    adodb::Recordset rs = core::DB().Execute(
        QStringLiteral("select PersonFolderID, FolderName, ParentFolderID, GroupId from PersonFolders"
                       " where GroupID = ? and ParentFolderID = ? order by lower(FolderName), PersonFolderID"),
        {groupId, parentFolderId});
    // Closes the recordset on a throw as well. It stays open while the branches below are loaded,
    // so a branch three levels deep holds three folder recordsets open at once.
    core::OnExit close([&] { rs.Close(); });
    step(3);
    // With folder 12 at the top of group 7 and folder 30 inside it, the queries run with (7, 0),
    // (7, 12) and (7, 30). The last finds no rows, and an empty level is what ends the recursion.
    for (; !rs.EOF_(); rs.MoveNext()) {
        const int32_t folderId = rs.Fields(QStringLiteral("PersonFolderID")).toInt();
        controls::Node node = tree.Nodes().Add(parent, controls::tvwChild, PersonNodeKey::Folder(folderId),
                                               rs.Fields(QStringLiteral("FolderName")).toString(),
                                               QStringLiteral("IMGCLOSEDFOLDER"), QStringLiteral("IMGOPENFOLDER"));
        // A failing branch is reported by its own level; this level goes on with its next folder.
        LoadFolderSubFolders(tree, node, groupId);
    }
    step(4);
}

} // namespace

int32_t NodeKeyId(const QString& key)
{
    bool ok = false;
    // "PG15" gives 15; "PF" alone, "ROOT" (leaving "OT") and a number too large for 32 bits all
    // fail. The prefix itself is not checked, so callers that care about the kind of node test it
    // first.
    const int32_t id = key.mid(2).trimmed().toInt(&ok);
    if (!ok)
        throw platform::ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"),
                                 QStringLiteral("mPersonFolderSupport"));
    return id;
}

// The closing slash is needed, as file names are appended directly.
QString GraphicsFolder() { return core::ComponentFolder() + QStringLiteral("/Graphics/"); }

void InitPersonFolderPane(controls::TreeView& tree, controls::ImageList& images)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.InitPersonFolderPane"));
    frame.run([&](core::Step& step) {
        step(1);
        images.setImageWidth(16);
        images.setImageHeight(16);
        step(2);
        const QString folder = GraphicsFolder();
        for (const TreeImage& image : kMainTreeImages)
            images.ListImages().AddFile(0, QString::fromLatin1(image.key), folder + QString::fromLatin1(image.file));
        step(3);
        tree.setIndentation(kTreeIndentationTwips);
        tree.setStyle(controls::tvwTreelinesPlusMinusPictureText);
        // Attached last, so a picture that fails above leaves the tree without this list.
        tree.setImageList(&images);
    });
}

void LoadPersonFolderPane(controls::TreeView& tree)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.LoadPersonFolderPane"));
    frame.run([&](core::Step& step) {
        step(1);
        QString rootText = mPublic::GetGLobalProperty(QStringLiteral("TSRootName"));
        // Without the property the root would have no caption, so the server's name stands in.
        if (rootText.isEmpty()) rootText = core::Host().ServerName();
        step(2);
        // Must run before the groups are filtered below. It reports its own errors, so if the host
        // fails the load goes on with the ids held before.
        LoadPersonGroupPermissions();
        // The search object is given the refreshed ids too, so that it works with the same groups
        // as the tree; it may not exist yet.
        if (GlobalPersonSearch()) GlobalPersonSearch()->setAllowedPersonGroupIds(core::AllowedPersonGroupIds);
        step(3);
        // Runs before the tree is cleared, so a failing query leaves the old nodes in place.
        adodb::Recordset rs =
            core::DB().Execute(QStringLiteral("select PersonGroupId, GroupName from PersonGroups order by PersonGroupID"));
        core::OnExit close([&] { rs.Close(); });
        step(4);
        tree.Nodes().Clear();
        step(5);
        // Has to be the first node added after the Clear: step 8 finds it again as item 1.
        controls::Node root = tree.Nodes().Add(QString(), controls::tvwLast, PersonNodeKey::Root, rootText,
                                               QStringLiteral("IMGROOT"));
        // Groups come by id from the database; the root shows them by name.
        root.setSorted(true);
        step(6);
        tree.Nodes().Add(QString(), controls::tvwLast, PersonNodeKey::Search, QStringLiteral("Search Results"),
                         QStringLiteral("IMGSEARCH"), QStringLiteral("IMGSEARCHSELECTED"));
        step(7);
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t groupId = rs.Fields(QStringLiteral("PersonGroupId")).toInt();
            if (!mPublic::IsObjectAllowed(groupId, core::AllowedPersonGroupIds)) continue;
            const QString name = rs.Fields(QStringLiteral("GroupName")).toString();
            // Group 1 gets its own pictures and, unlike the other groups, no call that loads its
            // folders.
            if (groupId == EveryoneGroupId) {
                tree.Nodes().Add(root, controls::tvwChild, PersonNodeKey::Group(groupId), name,
                                 QStringLiteral("IMGEVERYONE"), QStringLiteral("IMGEVERYONESELECTED"));
            } else {
                controls::Node group = tree.Nodes().Add(root, controls::tvwChild, PersonNodeKey::Group(groupId), name,
                                                        QStringLiteral("IMGPERSONGROUP"),
                                                        QStringLiteral("IMGPERSONGROUPSELECTED"));
                // Errors in this group's folders are reported inside the call, and the loop
                // continues with the next group.
                LoadGroupSubFolders(tree, group);
            }
        }
        step(8);
        // Closed here so that it is not held open while the message box below waits for the
        // operator.
        rs.Close();
        tree.Nodes().Item(1).setExpanded(true);
        step(9);
        if (root.Children() == 0) {
            ui::MsgBox(mPublic::GetResourceString(3430), ui::vbInformation, core::ProductBoxTitle);
            return;
        }
        // The first child follows the sorting by name, not the id: of "Visitors" (2) and
        // "Cleaners" (5), "Cleaners" is selected.
        tree.setSelectedItem(root.Child());
    });
}

void ReloadPersonFolderPane(controls::TreeView& tree) { LoadPersonFolderPane(tree); }

void LoadGroupSubFolders(controls::TreeView& tree, const controls::Node& groupNode)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.LoadGroupSubFolders"));
    frame.run([&](core::Step& step) {
        step(1);
        const int32_t groupId = NodeKeyId(groupNode.Key());
        // Parent folder id 0 selects the folders directly under the group.
        addFolderLevel(tree, groupNode, groupId, 0, step);
    });
}

// The group id is passed down because a folder's key holds only the folder's id, while the query
// needs both.
void LoadFolderSubFolders(controls::TreeView& tree, const controls::Node& folderNode, int32_t groupId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.LoadFolderSubFolders"));
    frame.run([&](core::Step& step) {
        step(1);
        const int32_t folderId = NodeKeyId(folderNode.Key());
        addFolderLevel(tree, folderNode, groupId, folderId, step);
    });
}

void LoadPersonGroupPermissions()
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.LoadPersonGroupPermissions"));
    frame.run([&](core::Step& step) {
        step(1);
        // Filled aside first, so that a failing host leaves the list as it was.
        QVector<int32_t> ids;
        core::Host().PermissionsGranted(hostapi::HostObjectListType::PersonGroups, ids);
        step(2);
        core::AllowedPersonGroupIds = ids;
        // Set only after the list is replaced, so a failed first fill leaves it unset. A host that
        // grants nothing still sets it, with an empty list.
        core::AllowedPersonGroupIdsFilled = true;
    });
}

int32_t GetParentGroupId(const controls::Node& folderNode)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.GetParentGroupId"));
    // The 0 given to run is the result after a reported error. The climb starts at the parent:
    // from "PF30" through "PF12" to "PG7" gives 7, while a group node passed in is not counted as
    // its own group.
    return frame.run(int32_t(0), [&](core::Step& step) {
        step(1);
        // A node without a group above it ends on a null parent, which raises 91.
        controls::Node node = folderNode.Parent();
        while (!node.Key().startsWith(PersonNodeKey::GroupPrefix)) node = node.Parent();
        step(2);
        return NodeKeyId(node.Key());
    });
}

// Reads the answer from the loaded tree, not the database. The result 0 does not tell a top-level
// folder from one without a node, so a caller that must know the difference has to look up the
// node itself.
int32_t FindParentFolderId(controls::TreeView& tree, int32_t folderId)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.FindParentFolderId"));
    return frame.run(int32_t(0), [&](core::Step& step) -> int32_t {
        step(1);
        const controls::Node node = tree.Nodes().Find(PersonNodeKey::Folder(folderId));
        if (!node) return 0;
        step(2);
        const QString parentKey = node.Parent().Key();
        // A group as parent means top level, and 0 is also the ParentFolderID the load uses for
        // that.
        if (parentKey.startsWith(PersonNodeKey::GroupPrefix)) return 0;
        return NodeKeyId(parentKey);
    });
}

void ParseNodeInfo(const controls::Node& node, int32_t& groupId, int32_t& folderId, int32_t& kind)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.ParseNodeInfo"));
    frame.run([&](core::Step& step) {
        step(1);
        // Cleared first, so a key that cannot be read leaves zeros and not the caller's old ids.
        groupId = 0;
        folderId = 0;
        step(2);
        const QString key = node.Key();
        if (key == PersonNodeKey::Root) {
            kind = PNK_Root;
        } else if (key == PersonNodeKey::Search) {
            kind = PNK_Search;
        } else if (key.startsWith(PersonNodeKey::GroupPrefix)) {
            step(3);
            kind = PNK_Group;
            groupId = NodeKeyId(key);
        } else {
            step(4);
            kind = PNK_Folder;
            folderId = NodeKeyId(key);
            // The key names only the folder, so the group comes from the nodes above: "PF12" below
            // "PG7" gives folder 12, group 7 and PNK_Folder. If no group is found, the error is
            // reported there and the group is 0.
            groupId = GetParentGroupId(node);
        }
    });
}

} // namespace mPersonFolderSupport
