// The people list's person menu: group edit, the credentials of several persons, removal from the
// listed group or folder, and the deletion of persons from the system with its progress bar.
#include "mainview/frmMainView.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/Guards.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "credentialops/frmCredentialsFromMultiplePeople.h"
#include "folders/FolderEditing.h"
#include "folders/mPersonFolderSupport.h"
#include "mainview/CredentialList.h"
#include "mainview/HostEvents.h"
#include "mainview/MainMenus.h"
#include "mainview/PeopleDrop.h"
#include "mainview/PeopleList.h"
#include "mainview/PersonWindows.h"
#include "person/frmGroupEdit.h"
#include "platform/controls/Controls.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <cmath>

namespace mainview {

bool GroupEditAvailable() { return true; }
// The photo path and the parent are set before GroupEdit starts the window with the ids, which it
// takes as text in the order given.
void OpenGroupEdit(frmMainView& parent, const QString& photoPath, const QVector<int32_t>& hostUserIds)
{
    QStringList ids;
    ids.reserve(hostUserIds.size());
    for (const int32_t id : hostUserIds) ids.append(QString::number(id));
    frmGroupEdit::setPhotoPath(photoPath);
    frmGroupEdit& window = frmGroupEdit::instance();
    window.setParent(static_cast<PersonEditorParent*>(&parent));
    window.GroupEdit(ids);
}
bool CredentialsOfPeopleAvailable() { return true; }
void OpenCredentialsOfPeople(frmMainView& parent, const QVector<int32_t>& hostUserIds)
{
    credentialops::frmCredentialsFromMultiplePeople::DisplayCredentialsForPeople(&parent, hostUserIds);
}

} // namespace mainview

namespace {

// Measured in characters of the comma-separated text, not in ids. The length is checked after a
// person's ids have been added, so a submitted portion runs over the limit: 4,495 characters plus
// ",123456" make 4,502 and are sent.
constexpr int kCredentialListPortion = 4500;

int32_t tagOf(const controls::ListItem& row) { return row.isValid() ? row.Tag().toInt() : 0; }

// The person rows (Tag above 0) of the list: the selected ones, or all of them.
QVector<int32_t> personRows(controls::ListView& list, bool allRows)
{
    QVector<int32_t> ids;
    // A person listed in more than one row is returned once, at the first such row.
    QSet<int32_t> seen;
    auto& rows = list.ListItems();
    for (int index = 1; index <= rows.Count(); ++index) {
        const controls::ListItem row = rows.Item(index);
        const int32_t tag = tagOf(row);
        if (tag <= 0 || (!allRows && !row.Selected()) || seen.contains(tag)) continue;
        seen.insert(tag);
        ids.append(tag);
    }
    return ids;
}

// Passes 100 when handled exceeds selected, which the second deletion pass relies on: 2 of 3 gives
// 67, 6 of 3 gives 200. Nothing selected gives 0 instead of a division by zero.
int32_t percentOf(int32_t handled, int32_t selected)
{
    return selected > 0 ? static_cast<int32_t>(std::lround(double(handled) / double(selected) * 100.0)) : 0;
}

} // namespace

void frmMainView::buildPersonPopup()
{
    mnuPersonPopup = new QMenu(this);
    mnuPersonPopup->setObjectName(QStringLiteral("mnuPersonPopup"));
    // One caption per PersonPopupItem position. isSeparator decides what becomes a separator, so a
    // "-" here only holds the place, and the click handler receives the same index.
    const char* captions[mainview::PersonPopupItem::Count] = {
        "Edit &Persons", "-", "Display &Credentials...", "-", "Remove from &group", "Remove from &folder", "-",
        "&Delete from system"};
    for (int index = 0; index < mainview::PersonPopupItem::Count; ++index) {
        QAction* item = mainview::PersonPopupItem::isSeparator(index)
            ? mnuPersonPopup->addSeparator()
            : mnuPersonPopup->addAction(QString::fromLatin1(captions[index]));
        item->setObjectName(QStringLiteral("mnuPersonPopupChild%1").arg(index));
        mnuPersonPopupChild.append(item);
        connect(item, &QAction::triggered, this, [this, index] { mnuPersonPopupChild_Click(index); });
    }
}

void frmMainView::SetUpPersonPopup(bool RemoveAllowed)
{
    namespace item = mainview::PersonPopupItem;
    hostapi::Security& security = core::Host().security();
    security.setComponentType(hostapi::HostComponentType::Person);
    const bool several = m_MultiplePeopleSelected;
    // Items 0 to 3 are the two commands for several persons and their separators, shown or hidden
    // as a block.
    for (int index = 0; index <= 3; ++index) mnuPersonPopupChild[index]->setVisible(several);
    mnuPersonPopupChild[item::EditPersons]->setEnabled(security.CanView() && security.CanSave()
                                                       && mainview::GroupEditAvailable());
    mnuPersonPopupChild[item::DisplayCredentials]->setEnabled(mainview::CredentialsOfPeopleAvailable());
    // Hidden first, together with the separator at 6, because the menu is reused and may still
    // show what the last node allowed.
    mnuPersonPopupChild[item::RemoveFromGroup]->setVisible(false);
    mnuPersonPopupChild[item::RemoveFromFolder]->setVisible(false);
    mnuPersonPopupChild[6]->setVisible(false);
    mnuPersonPopupChild[item::DeleteFromSystem]->setVisible(true);
    // The node whose persons are listed, not the tree's selection, which can differ after a
    // cancelled press. Without one the key is empty, so the folder removal is not offered.
    const controls::Node node = ListedNode();
    const QString key = node ? node.Key() : QString();
    int32_t groupId = 0, folderId = 0, kind = 0;
    if (node) mPersonFolderSupport::ParseNodeInfo(node, groupId, folderId, kind);
    if (kind == mPersonFolderSupport::PNK_Group && groupId > mPersonFolderSupport::EveryoneGroupId) {
        mnuPersonPopupChild[item::RemoveFromGroup]->setVisible(true);
        mnuPersonPopupChild[6]->setVisible(true);
        mnuPersonPopupChild[item::RemoveFromGroup]->setEnabled(RemoveAllowed);
    }
    if (key.startsWith(QLatin1String("PF"))) {
        mnuPersonPopupChild[item::RemoveFromFolder]->setVisible(true);
        mnuPersonPopupChild[6]->setVisible(true);
        mnuPersonPopupChild[item::RemoveFromFolder]->setEnabled(RemoveAllowed);
    }
    // CanDelete answers for the component type set at the top; a call in between that set another
    // type would change this result.
    mnuPersonPopupChild[item::DeleteFromSystem]->setEnabled(security.CanDelete());
}

void frmMainView::mnuPersonPopupChild_Click(int Index)
{
    namespace item = mainview::PersonPopupItem;
    // Read before any command runs, so that the exit step restores the pointer the window had on
    // entry.
    const int pointer = ui::MousePointer();
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuPersonPopupChild_Click"));
    frame.run([&](core::Step& step) {
        // Whatever the command did, the window is not left busy and the pointer comes back.
        core::OnExit done([&] {
            SetAppBusy(false);
            ui::SetMousePointer(pointer);
        });
        step(1);
        switch (Index) {
        case item::EditPersons:
            MultiplePersonEdit(*lvwPeople, false);
            break;
        case item::DisplayCredentials:
            if (!mainview::CredentialsOfPeopleAvailable()) return;
            ui::SetMousePointer(ui::vbHourglass);
            SetAppBusy(true);
            mainview::OpenCredentialsOfPeople(*this, personRows(*lvwPeople, false));
            break;
        case item::RemoveFromGroup:
        case item::RemoveFromFolder: {
            const controls::Node node = ListedNode();
            if (!node) return;
            step(2);
            if (ui::MsgBox(mPublic::GetResourceString(3333), ui::vbYesNo | ui::vbQuestion, core::ProductBoxTitle) == ui::vbNo)
                return;
            step(3);
            ui::SetMousePointer(ui::vbHourglass);
            SetAppBusy(true);
            // Collected before the node is listed again, since the refill replaces the rows the
            // selection is read from.
            const QVector<int32_t> ids = personRows(*lvwPeople, false);
            // A person open in an editor would later be saved with the memberships read before; only the
            // person shown here follows the change.
            if (mainview::RefusedForLocks(ids, QStringLiteral("Remove cancelled."))) return;
            step(4);
            mPersonFolderSupport::RemovePersonsFromNode(node, ids);
            step(5);
            // The persons leave the list also after a press answered Cancel.
            ListNode(node);
            // Has to follow the refill: it looks for the shown person's row in the new list to
            // choose between reloading and hiding.
            FollowChangedMemberships(ids);
            break;
        }
        case item::DeleteFromSystem:
            ui::SetMousePointer(ui::vbHourglass);
            SetAppBusy(true);
            DeletePeopleFromListAsBatch2();
            break;
        default:
            break;
        }
    });
}

// Brings the editor in line after a removal. A shown person outside HostUserIds is left alone.
// Person 42, removed and still listed in the current row, is loaded again; with the row gone,
// editor and credentials are hidden.
void frmMainView::FollowChangedMemberships(const QVector<int32_t>& HostUserIds)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.FollowChangedMemberships"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!frmPerson::exists()) return;
        frmPerson& editor = frmPerson::instance();
        const int32_t shown = mainview::ShownPerson();
        if (shown <= 0 || !HostUserIds.contains(shown)) return;
        step(2);
        const controls::ListItem row = lvwPeople->ListItems().FindByTag(shown);
        if (row && row == m_CurrentPersonItem)
            editor.LoadPerson(shown, false);
        else
            HidePersonAndCredentials();
    });
}

// AllRows takes each person row of the list instead of the selection. The ids are passed on even
// when there are none.
void frmMainView::MultiplePersonEdit(controls::ListView& List, bool AllRows)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.MultiplePersonEdit"));
    frame.run([&](core::Step& step) {
        step(1);
        const QVector<int32_t> ids = personRows(List, AllRows);
        step(2);
        if (mainview::GroupEditAvailable()) mainview::OpenGroupEdit(*this, photoPath_, ids);
    });
}

// Counts special rows and repeated persons too, unlike personRows, so the result can be higher
// than the number of persons acted on.
int32_t frmMainView::CountSelectedItems(controls::ListView& List)
{
    int32_t count = 0;
    auto& rows = List.ListItems();
    for (int index = 1; index <= rows.Count(); ++index)
        if (rows.Item(index).Selected()) ++count;
    return count;
}

// Adds to the caller's text rather than replacing it, so one list can grow over several persons:
// "5,9" and a person with 12 give "5,9,12". A person without credentials leaves it unchanged.
void frmMainView::AppendCredentialsAssignedToPerson(int32_t HostUserId, QString& CredentialIds)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.AppendCredentialsAssignedToPerson"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select CredentialId from UserCredentials where HostUserID = ? order by CredentialId"), {HostUserId});
        core::OnExit close([&] { rs.Close(); });
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) {
            if (!CredentialIds.isEmpty()) CredentialIds += QLatin1Char(',');
            CredentialIds += QString::number(rs.Fields(0).toLongLong());
        }
    });
}

// Turns the id list into DELETE_CREDENTIAL commands, one per row of the procedure's result,
// grouped under controller entries. True means the batch was ended; the caller stops the deletion
// on false. No rows still gives true, with no command added.
bool frmMainView::SubmitCredentialsForDeletion(const QString& CredentialIds)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.SubmitCredentialsForDeletion"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        core::HostBatch batch;
        step(2);
        adodb::Recordset rs =
            core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchControllersForCredentials"), {CredentialIds});
        core::OnExit close([&] { rs.Close(); });
        step(3);
        // Controller ids are 32-bit: a site's controllers are numbered past 32767.
        int32_t lastControllerId = 0;
        hostapi::ControllerEntry* entry = nullptr;
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t controllerId = rs.Fields(QStringLiteral("ControllerID")).toInt();
            // A new entry is opened whenever the id differs from the row before: 7, 7, 9 gives two
            // entries, while 7, 9, 7 would call Add three times. The null test opens the first
            // entry even if its id equals the starting value 0.
            if (!entry || controllerId != lastControllerId) {
                entry = &batch.controllers().Add(controllerId);
                lastControllerId = controllerId;
            }
            entry->commandSets().Add(QStringLiteral("DELETE_CREDENTIAL"), rs.Fields(QStringLiteral("CredentialId")).toInt());
        }
        step(4);
        rs.Close();
        batch.end();
        return true;
    });
}

// Works in two passes over the selected rows. The first locks each person and gathers the
// credentials, which are submitted for removal from the controllers; the second deletes the locked
// persons, so no person is deleted before all submissions have succeeded. Someone who cannot be
// locked is skipped and stays listed.
void frmMainView::DeletePeopleFromListAsBatch2()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.DeletePeopleFromListAsBatch2"));
    frame.run([&](core::Step& step) {
        step(1);
        hostapi::NTConnection& host = core::Host();
        hostapi::Security& security = host.security();
        security.setComponentType(hostapi::HostComponentType::Person);
        if (!security.CanDelete()) {
            ui::MsgBox(mPublic::GetResourceString(182), ui::vbInformation, core::ProductBoxTitle);
            return;
        }
        step(2);
        if (ui::MsgBox(mPublic::GetResourceString(1910), ui::vbYesNo | ui::vbQuestion, core::ProductBoxTitle) == ui::vbNo)
            return;
        step(3);
        lvwCredentials->ListItems().Clear();
        // Hidden before the locks are taken: the editor's hiding releases its person's lock, which for
        // this computer's own person is the lock the deletion holds.
        frmPerson::instance().HidePerson();
        SetAppBusy(true);
        // The persons locked here and not yet deleted are released on every exit.
        QVector<int32_t> locked;
        core::OnExit exit([&] {
            // Errors are ignored one by one, so that a failed unlock does not keep the remaining
            // persons locked.
            for (const int32_t id : locked) core::IgnoreErrors([&] { mPublic::UnlockPerson(id); });
            SetAppBusy(false);
            ProgressBar1->hide();
        });
        int32_t handled = 0;
        ProgressBar1->setMin(0);
        // Each pass is worth 100. With 4 persons selected, the first pass ends at 100, the first
        // deletion makes 5 of 4, shown as 125, and the last reaches 200. A refused lock leaves the
        // end lower, 175 for one of the four.
        ProgressBar1->setMax(200);
        ProgressBar1->setValue(0);
        const int32_t selected = CountSelectedItems(*lvwPeople);
        ProgressBar1->show();
        const int32_t eventCode = selected <= 1 ? mainview::SoftwareEvent::PersonDeleted
                                                : mainview::SoftwareEvent::PersonDeletedInBatch;
        step(4);
        // From the last row up, so that the rows still to visit keep their places as rows go.
        QString credentialIds;
        auto& rows = lvwPeople->ListItems();
        for (int index = rows.Count(); index >= 1; --index) {
            controls::ListItem row = rows.Item(index);
            const int32_t id = tagOf(row);
            if (!row.Selected() || id <= 0) continue;
            ++handled;
            ProgressBar1->setValue(percentOf(handled, selected));
            if (mPublic::LockPerson(id)) {
                // Recorded before the credentials are read, so that an error there still releases
                // this lock.
                locked.append(id);
                AppendCredentialsAssignedToPerson(id, credentialIds);
                if (credentialIds.size() > kCredentialListPortion) {
                    // Their cards must leave the controllers, or no person is deleted at all.
                    if (!SubmitCredentialsForDeletion(credentialIds)) return;
                    credentialIds.clear();
                }
            } else {
                // Deselected rows are passed over in the second pass, and the selection no longer
                // includes a person who was left out.
                row.setSelected(false);
            }
        }
        step(5);
        // Sends the rest that did not fill a portion. With no credentials there is nothing to send
        // and the deletion goes on.
        if (!credentialIds.isEmpty() && !SubmitCredentialsForDeletion(credentialIds)) return;
        step(6);
        int32_t deleted = 0;
        const QString action = mPublic::GetResourceString(660);
        for (int index = rows.Count(); index >= 1; --index) {
            controls::ListItem row = rows.Item(index);
            const int32_t id = tagOf(row);
            if (!row.Selected() || id <= 0 || !locked.contains(id)) continue;
            const QString name = row.SubItems(1) + QLatin1Char(' ') + row.Text();
            core::DB().ExecuteProcedure(QStringLiteral("sp_DeleteUser"), {id});
            mPublic::UnlockPerson(id);
            // From here the exit step no longer unlocks this person. Until then an error in the
            // procedure leaves the id in the list, and the lock is released on the way out.
            locked.removeOne(id);
            ++deleted;
            host.LogEvent(action, QStringLiteral("Person"), id, name, eventCode);
            rows.Remove(row);
            ++handled;
            ProgressBar1->setValue(qMin(200, percentOf(handled, selected)));
            mPublic::UpdateStatusBar();
        }
        step(7);
        // A summary for several persons with the number really deleted: 5 selected and 1 refused
        // gives "4". A single deletion has only its own entry.
        if (selected > 1)
            host.LogEvent(action, QStringLiteral("Person"), 0, QString::number(deleted),
                          mainview::SoftwareEvent::PersonsDeleted);
    });
}
