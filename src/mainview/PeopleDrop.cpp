/*
 * Carries persons dragged from the people list to a group or folder in the tree. StartPeopleDrag
 * packs the listed node's key and the selected ids into one text entry of the data object;
 * PeopleDragOver reads the key to decide whether the node under the pointer may take them;
 * PeopleDragDrop unpacks the entry, asks whether to move or copy, and assigns each person. Locks
 * are checked at the start and again at the drop, as time passes between the two.
 */
#include "mainview/PeopleDrop.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Prompts.h"
#include "core/Reports.h"
#include "folders/FolderEditing.h"
#include "folders/mPersonFolderSupport.h"
#include "hostapi/NTConnection.h"
#include "person/frmPerson.h"
#include "platform/controls/DataObject.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Ui.h"

#include <QStringList>

namespace mainview {

namespace {

namespace pfs = mPersonFolderSupport;

constexpr int16_t kPersonsComponent = 16;

bool isGroupOrFolderKey(const QString& key)
{
    return key.startsWith(pfs::PersonNodeKey::GroupPrefix) || key.startsWith(pfs::PersonNodeKey::FolderPrefix);
}

// The drag entry split at its commas: the listed node's key first, then the persons' ids.
QStringList entryOf(const controls::DataObject& Data)
{
    if (!Data.GetFormat(controls::vbCFFiles) || Data.Files().isEmpty()) return {};
    // Only the first file entry is read. A node key followed by ",12,15" gives three parts: the
    // key, "12" and "15". An empty result means the drag did not come with such an entry.
    return Data.Files().first().split(QLatin1Char(','));
}

// One line for each person someone holds locked; empty when none is. The lock of the person shown in
// this workstation's docked editor without unsaved edits is that editor's own, and the editor follows
// the change: it does not count. Every other lock does, this computer's group edit included.
QString lockedPersonLines(const QStringList& ids)
{
    QString lines;
    hostapi::NTConnection& host = core::Host();
    int32_t ownShown = ShownPerson();
    // With unsaved edits the editor's own lock counts like any other, because its later save would
    // write over the change. Setting 0 switches the exception off, since person ids are positive.
    if (ownShown > 0 && frmPerson::instance().HasRecordChanged()) ownShown = 0;
    const QString thisComputer = host.ComputerName();
    for (const QString& id : ids) {
        QString userName;
        QString computerName;
        if (!host.ComponentIsLocked(kPersonsComponent, id.toInt(), userName, computerName)) continue;
        // Both must match: the same person locked from another computer is still reported.
        if (id.toInt() == ownShown && computerName == thisComputer) continue;
        lines += QStringLiteral("\r\nPersonID ") + id + QStringLiteral(" is in-use by ") + userName +
                 QStringLiteral(" on ") + computerName;
    }
    return lines;
}

// Refuses the change while any of the persons is locked: the box names each such person.
bool refusedForLocks(const QStringList& ids, const QString& cancelled)
{
    const QString lines = lockedPersonLines(ids);
    if (lines.isEmpty()) return false;
    ui::MsgBox(QStringLiteral("The following people are currently locked. ") + cancelled + QStringLiteral("\r\n") + lines,
               ui::vbInformation, ui::applicationTitle());
    return true;
}

const QString kDragCancelled = QStringLiteral("Drag cancelled.");

enum class Mode { None, Move, Copy };

// The order of the tests matters: the group of all persons and the ancestors come first and offer
// only a copy, then descendants offer only a move, and only unrelated nodes get the free choice.
// Answering no gives None, which changes nothing.
Mode askMode(const controls::Node& source, const controls::Node& target)
{
    const auto yes = [](int32_t message) {
        return ui::MsgBox(mPublic::GetResourceString(message), ui::vbYesNo, ui::applicationTitle()) == ui::vbYes;
    };
    // Persons stay in the group of all persons, and in a group or folder above the target.
    if (source.Key() == pfs::PersonNodeKey::Group(pfs::EveryoneGroupId) ||
        pfs::IsSourceNodeInParentHeirarchyOfTargetNode(source, target))
        return yes(3354) ? Mode::Copy : Mode::None;
    // Persons dragged up to an ancestor are members there already: only a move changes anything.
    if (pfs::IsSourceNodeInChildHeirarchyOfTargetNode(source, target)) return yes(3353) ? Mode::Move : Mode::None;
    const int16_t choice = frmMultiChoice::instance().Prompt(mPublic::GetResourceString(3330),
                                                             mPublic::GetResourceString(3331),
                                                             mPublic::GetResourceString(3332), QString());
    frmMultiChoice::Unload();
    // The answer 1 is a move and 2 a copy; any other answer counts as cancelled.
    return choice == 1 ? Mode::Move : choice == 2 ? Mode::Copy : Mode::None;
}

} // namespace

int32_t ShownPerson()
{
    if (!frmPerson::exists()) return 0;
    const frmPerson& editor = frmPerson::instance();
    // A person counts as shown only while the editor's tabs are visible; otherwise the result is
    // 0.
    if (!editor.tabsPerson || editor.tabsPerson->isHidden()) return 0;
    return editor.State().CurrentHostUserId;
}

void StartPeopleDrag(controls::ListView& people, const controls::Node& listed, controls::DataObject& Data,
                     int& AllowedEffects)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_OLEStartDrag"));
    // The drag is refused from the outset and allowed only by the last step, so each early return
    // or error leaves it refused.
    AllowedEffects = controls::vbDropEffectNone;
    frame.run([&](core::Step& step) {
        step(1);
        hostapi::Security& security = core::Host().security();
        // The component type has to be set before the questions below, which are answered for that
        // component.
        security.setComponentType(kPersonsComponent);
        if (!security.CanView() || !security.CanSave() || !security.SubPermissions(QStringLiteral("Groups")).CanView)
            return;
        step(2);
        QStringList ids;
        for (int i = 1; i <= people.ListItems().Count(); ++i) {
            controls::ListItem item = people.ListItems().Item(i);
            if (!item.Selected()) continue;
            // Rows whose tag is not a positive number are no persons. They are deselected, so the
            // selection on screen matches what is dragged.
            if (item.Tag().toInt() <= 0)
                item.setSelected(false);
            else
                ids << QString::number(item.Tag().toInt());
        }
        step(3);
        if (ids.isEmpty()) return;
        step(4);
        if (refusedForLocks(ids, kDragCancelled)) return;
        step(5);
        Data.Files().clear();
        // The format is set along with the list because entryOf looks at the files only when
        // GetFormat reports vbCFFiles.
        Data.SetData(QVariant(), controls::vbCFFiles);
        // Persons 12 and 15 give the key followed by ",12,15". With no listed node the key is
        // empty and the text begins with the comma.
        Data.Files().append((listed ? listed.Key() : QString()) + QLatin1Char(',') + ids.join(QLatin1Char(',')));
        AllowedEffects = controls::vbDropEffectMove;
    });
}

void PeopleDragOver(controls::TreeView& tree, controls::DataObject& Data, int& Effect, double x, double y)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tvwPersonFolders_OLEDragOver"));
    const auto refuse = [&] {
        core::IgnoreErrors([&] { tree.setDropHighlight(controls::Node()); });
        Effect = controls::vbDropEffectNone;
    };
    // Runs on each call before any test, so the highlight of the node just left disappears and
    // every return below means no drop.
    refuse();
    frame.run([&](core::Step& step) {
        step(1);
        const QStringList entry = entryOf(Data);
        if (entry.isEmpty() || !isGroupOrFolderKey(entry.first())) return;
        step(2);
        const controls::Node node = tree.HitTest(x, y);
        // Dropping on the node the persons came from would change nothing.
        if (!node || node.Key() == entry.first()) return;
        step(3);
        const QString key = node.Key();
        if (key.startsWith(pfs::PersonNodeKey::GroupPrefix)) {
            // Group nodes with an id below 2 take no drops; folder nodes are accepted whatever
            // their id.
            if (pfs::NodeKeyId(key) < 2) return;
        } else if (!key.startsWith(pfs::PersonNodeKey::FolderPrefix)) {
            return;
        }
        step(4);
        tree.setDropHighlight(node);
        // Move is reported even if it becomes a copy, because that is asked only at the drop.
        Effect = controls::vbDropEffectMove;
    });
}

// Returns the ids for which an assignment was tried; the list is empty when the drop was refused,
// cancelled or not understood.
QVector<int32_t> PeopleDragDrop(controls::TreeView& tree, controls::DataObject& Data, int& Effect, double x, double y)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.tvwPersonFolders_OLEDragDrop"));
    (void)Effect;
    QVector<int32_t> assigned;
    if (!Data.GetFormat(controls::vbCFFiles)) return assigned;
    ui::MousePointerGuard pointer(ui::MousePointer());   // remembered, restored on every exit
    frame.run([&](core::Step& step) {
        step(1);
        QStringList entry = entryOf(Data);
        if (entry.isEmpty() || !isGroupOrFolderKey(entry.first())) return;
        // takeFirst removes the key, so from here on entry holds only person ids, as the lock
        // check, the loop and the logged count expect.
        const controls::Node source = tree.Nodes().Find(entry.takeFirst());
        step(2);
        const controls::Node target = tree.HitTest(x, y);
        if (!source || !target) return;
        step(3);
        // The persons may have been opened elsewhere since the drag began; a change made now would be
        // overwritten by that editor's save.
        if (refusedForLocks(entry, kDragCancelled)) {
            tree.setDropHighlight(controls::Node());
            return;
        }
        step(4);
        const Mode mode = askMode(source, target);
        step(5);
        ui::SetMousePointer(ui::vbHourglass);
        if (mode != Mode::None) {
            const QString operation = mode == Mode::Move ? QStringLiteral("MOVE") : QStringLiteral("COPY");
            for (const QString& id : entry) {
                // The id is noted before the assignment, so a person whose assignment fails is in
                // the list too.
                assigned.append(id.toInt());
                pfs::AssignPersonToNode(source, target, id.toInt(), operation);
            }
        }
        step(6);
        tree.setDropHighlight(controls::Node());
        // A cancelled drop leaves no log entry; otherwise one entry covers the whole drop and
        // gives the number of persons.
        if (mode != Mode::None)
            core::Host().LogEvent(mPublic::GetResourceString(661), QStringLiteral("Persons"), 0,
                                  QString::number(entry.size()), 1211);
    });
    return assigned;
}

// Gives other callers the same lock check and message box, with their own sentence in place of the
// drag's.
bool RefusedForLocks(const QVector<int32_t>& HostUserIds, const QString& cancelled)
{
    QStringList ids;
    for (const int32_t id : HostUserIds) ids << QString::number(id);
    return refusedForLocks(ids, cancelled);
}

} // namespace mainview
