// The people and credential rows of the main window: the save question before the docked person
// changes, which row is acted on, the special rows, the quick-find result, opening a credential and
// sorting by column.
#include "mainview/frmMainView.h"

#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "credentialops/frmCredentialPopupMenu.h"
#include "folders/FolderEditing.h"
#include "folders/mPersonFolderSupport.h"
#include "lifecycle/CredentialTemplates.h"
#include "lifecycle/frmCredentialTemplateList.h"
#include "mainview/CredentialList.h"
#include "mainview/PeopleList.h"
#include "platform/controls/Controls.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "platform/ui/Ui.h"

namespace {

// The Tag of a row as a number; 0 for no row or a row that has left its list.
int32_t tagOf(const controls::ListItem& row) { return row.isValid() ? row.Tag().toInt() : 0; }

} // namespace

// ---- The save question ----

int16_t frmMainView::AskToSavePerson(bool Unloading)
{
    if (!frmPerson::exists()) return 0;
    frmPerson& editor = frmPerson::instance();
    const bool personShown = editor.tabsPerson && !editor.tabsPerson->isHidden();
    if (!editor.HasRecordChanged() || !personShown) return 0;
    const int answer = ui::MsgBox(mPublic::GetResourceString(179), ui::vbYesNoCancel | ui::vbQuestion,
                                  mPublic::GetResourceString(180));
    switch (answer) {
    case ui::vbYes:
        editor.LeaveAllCellEdits();
        // The editor tells the operator what is missing or why the person could not be stored; the
        // navigation stops, so that the changes are not lost.
        if (!editor.VerifyRequiredPersonData()) return ui::vbCancel;
        return editor.SavePerson(Unloading) ? ui::vbYes : ui::vbCancel;
    case ui::vbNo:
        editor.cmdUndo_Click();
        return ui::vbNo;
    default:
        return ui::vbCancel;
    }
}

void frmMainView::RestoreShownPersonSelection()
{
    mPublic::ClearAllSelectedListItems(*lvwPeople);
    if (m_CurrentPersonItem.isValid()) core::IgnoreErrors([&] { lvwPeople->setSelectedItem(m_CurrentPersonItem); });
    m_MultiplePeopleSelected = false;
}

// ---- The row acted on ----

bool frmMainView::SelectPersonFromList()
{
    // The person's load and the status bar after it each meet a connection that is lost for good: the
    // operator hears of it once for the click.
    const core::OneConnectionLossReport oneLossReport;
    core::ErrorFrame frame(QStringLiteral("frmMainView.SelectPersonFromList"));
    bool handled = false;
    frame.run([&](core::Step& step) {
        step(1);
        HideShownPerson();
        step(2);
        // Several persons chosen: none of them is shown.
        if (m_MultiplePeopleSelected) {
            mPublic::UpdateStatusBar();
            handled = true;
            return;
        }
        step(3);
        if (!m_CurrentPersonItem) return;
        step(4);
        // A row that a refill removed is not acted on.
        if (!m_CurrentPersonItem.isValid()) return;
        const int32_t tag = m_CurrentPersonItem.Tag().toInt();
        m_CurrentPersonItem.setSelected(true);
        step(5);
        bool refused = false;
        if (tag == mPublic::PRT_AddPerson) {
            // The node listed: after a cancelled press the tree's selection is another one.
            const controls::Node listed = tvwPersonFolders->Nodes().Find(m_CurrentNodeKey);
            int32_t groupId = 0, folderId = 0, kind = 0;
            mPersonFolderSupport::ParseNodeInfo(listed ? listed : tvwPersonFolders->SelectedItem(), groupId, folderId, kind);
            frmPerson::instance().AddNewPerson(groupId, folderId);
        } else if (tag == mPublic::PRT_AddPersonFromTemplate) {
            mPersonFolderSupport::AddPersonFromPersonTemplateToNode(this, *tvwPersonFolders);
        } else if (tag == mPublic::PRT_UnassignedCredentials || tag == mPublic::PRT_GuestCredentials) {
            mPublic::LoadCredentialsForUser(*lvwCredentials, tag, false, false);
        } else {
            ui::MousePointerGuard pointer(ui::vbHourglass);
            if (frmPerson::instance().LoadPerson(tag, false)) {
                mPublic::LoadCredentialsForUser(*lvwCredentials, tag, false, false);
                hostapi::Security& security = core::Host().security();
                security.setComponentType(hostapi::HostComponentType::Person);
                RightBottomBanner->setCaption(mPublic::GetResourceString(security.CanSave() ? 256 : 257));
            } else {
                refused = true;
            }
        }
        step(6);
        mPublic::UpdateStatusBar();
        handled = !refused;
    });
    return handled;
}

void frmMainView::ReloadCurrentlySelectedPerson()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.ReloadCurrentlySelectedPerson"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::ListItem row = lvwPeople->SelectedItem();
        if (!row) return;
        const int32_t hostUserId = row.Tag().toInt();
        if (hostUserId > 0) frmPerson::instance().LoadPerson(hostUserId, false);
    });
}

// ---- The people list ----

void frmMainView::lvwPeople_MouseDown(int Button, int Shift, double x, double y)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_MouseDown"));
    frame.run([&](core::Step& step) {
        step(1);
        m_PeopleMouseButton = int16_t(Button);
        m_PeoplePressActed = false;
        step(2);
        const int16_t answer = SavePersonDataIfRequired();
        m_PeopleClickCancelled = answer == ui::vbCancel;
        if (answer != ui::vbYes && answer != ui::vbNo) return;
        step(3);
        // The box of the question takes the release of the press, so no click follows: a plain press
        // acts on its row itself.
        const controls::ListItem row = lvwPeople->HitTest(x, y);
        if (Button != controls::vbLeftButton || Shift != 0 || !row) return;
        mPublic::ClearAllSelectedListItems(*lvwPeople);
        lvwPeople->setSelectedItem(row);
        m_MultiplePeopleSelected = false;
        lvwPeople_Click();
        m_PeoplePressActed = true;
    });
}

void frmMainView::lvwPeople_MouseUp(int, int, double, double)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_MouseUp"));
    frame.run([&](core::Step& step) {
        step(1);
        // The press was answered Cancel: the selection belongs to the person shown.
        if (m_PeopleClickCancelled) RestoreShownPersonSelection();
        step(2);
        m_MultiplePeopleSelected = mPublic::GetSelectCount(*lvwPeople, true) > 1;
    });
}

void frmMainView::lvwPeople_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (m_PeopleClickCancelled || m_PeoplePressActed) return;
        if (lvwPeople->ListItems().Count() == 0) return;
        const controls::ListItem row = lvwPeople->SelectedItem();
        if (!row) return;
        step(2);
        hostapi::Security& security = core::Host().security();
        security.setComponentType(hostapi::HostComponentType::Person);
        const bool removeAllowed = security.CanView() && security.CanSave()
                                   && security.SubPermissions(QStringLiteral("Groups")).CanView;
        step(3);
        m_CurrentPersonItem = row;
        step(4);
        // A single click does not start the template picker.
        if (row.Tag().toInt() == mPublic::PRT_AddPersonFromTemplate) {
            HidePersonAndCredentials();
            return;
        }
        step(5);
        if (!SelectPersonFromList()) return;
        step(6);
        if (row.isValid() && row.Tag().toInt() > 0 && m_PeopleMouseButton == controls::vbRightButton) {
            SetUpPersonPopup(removeAllowed);
            // The chosen item's triggered signal carries out its command.
            ui::PopupMenu(mnuPersonPopup);
        }
    });
}

void frmMainView::lvwPeople_DblClick()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_DblClick"));
    frame.run([&](core::Step& step) {
        step(1);
        if (m_PeopleClickCancelled) return;
        if (lvwPeople->ListItems().Count() == 0 || tagOf(m_CurrentPersonItem) != mPublic::PRT_AddPersonFromTemplate) return;
        step(2);
        m_CurrentPersonItem = lvwPeople->SelectedItem();
        SelectPersonFromList();
    });
}

void frmMainView::lvwPeople_KeyPress(int* KeyAscii)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_KeyPress"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!KeyAscii || *KeyAscii != 13 || lvwPeople->ListItems().Count() == 0) return;
        step(2);
        // Enter changes the person shown as a press does: the changes are asked about first.
        if (SavePersonDataIfRequired() == ui::vbCancel) {
            RestoreShownPersonSelection();
            return;
        }
        step(3);
        m_CurrentPersonItem = lvwPeople->SelectedItem();
        SelectPersonFromList();
    });
}

void frmMainView::lvwPeople_OLECompleteDrag(int)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_OLECompleteDrag"));
    frame.run([&](core::Step& step) {
        step(1);
        m_MultiplePeopleSelected = mPublic::GetSelectCount(*lvwPeople, true) > 1;
        step(2);
        lvwPeople_Click();
    });
}

void frmMainView::PelmarkQuickFind1_OnResult(const QString& key)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.PelmarkQuickFind1_OnResult"));
    frame.run([&](core::Step& step) {
        step(1);
        // The person shown changes: the changes are asked about before the selection goes.
        if (SavePersonDataIfRequired() == ui::vbCancel) return;
        mPublic::ClearAllSelectedListItems(*lvwPeople);
        step(2);
        const int32_t id = key.toInt();
        const int32_t index = mPublic::FindListItemIndexByTag(*lvwPeople, id);
        step(3);
        if (index < 0) return;
        step(4);
        controls::ListItem row = lvwPeople->ListItems().Item(index);
        lvwPeople->setSelectedItem(row);
        m_CurrentPersonItem = row;
        // One row is selected now, whatever the mouse selected before.
        m_MultiplePeopleSelected = false;
        row.EnsureVisible();
        SelectPersonFromList();
    });
}

void frmMainView::lvwPeople_ColumnClick(const controls::ColumnHeader& ColumnHeader)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwPeople_ColumnClick"));
    frame.run([&](core::Step&) { SortByColumn(*lvwPeople, ColumnHeader); });
}

void frmMainView::SortByColumn(controls::ListView& list, const controls::ColumnHeader& column)
{
    if (!list.Sorted()) list.setSorted(true);
    const int subItem = column.SubItemIndex();
    if (subItem == list.SortKey())
        list.setSortOrder(list.SortOrder() == controls::lvwAscending ? controls::lvwDescending : controls::lvwAscending);
    else
        list.setSortKey(subItem);
}

// ---- The credential list ----

void frmMainView::lvwCredentials_MouseUp(int Button)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwCredentials_MouseUp"));
    frame.run([&](core::Step& step) {
        step(1);
        const controls::ListItem person = lvwPeople->SelectedItem();
        const controls::ListItem credentialRow = lvwCredentials->SelectedItem();
        if (!person || lvwCredentials->ListItems().Count() == 0 || !credentialRow || Button != 2) return;
        if (credentialRow.Tag().toInt() <= 0) return;
        step(2);
        frmCredentialPopupMenu::DisplayMenu(this, person.Tag().toInt(), person.Text() + QStringLiteral(", ") + person.SubItems(1),
                                            *lvwCredentials, 0, mPublic::GetSelectCount(*lvwPeople, false) > 1);
    });
}

void frmMainView::lvwCredentials_DblClick()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwCredentials_DblClick"));
    bool disabled = false;
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        const controls::ListItem person = lvwPeople->SelectedItem();
        const controls::ListItem credentialRow = lvwCredentials->SelectedItem();
        if (!person || !credentialRow) return;
        step(2);
        typelib::Credential credential;
        credential.InitializeObject2(this);
        step(3);
        const int32_t personTag = person.Tag().toInt();
        int32_t ownerId = 0;
        if (personTag > 0)
            ownerId = person.SubItems(3).toInt();
        else if (personTag == mPublic::PRT_GuestCredentials)
            ownerId = mPublic::GuestOwnerId;
        else if (personTag == mPublic::PRT_UnassignedCredentials)
            ownerId = mPublic::UnassignedOwnerId;
        step(4);
        const QString caption = QStringLiteral("Credential-") + person.Text() + QStringLiteral(", ") + person.SubItems(1)
                                + QStringLiteral(" Properties");
        step(5);
        const int32_t tag = credentialRow.Tag().toInt();
        if (tag == mPublic::CRT_NewCredential) {
            const int32_t templateId = mPublic::GetDefaultCredentialTemplate();
            mPublic::SetFormActiveState(*this, QStringLiteral("ACTIVE"));
            disabled = true;
            credential.AddCredential(ownerId, templateId, caption);
        } else if (tag == mPublic::CRT_NewFromTemplate) {
            // The picker is modeless and this window stays usable; its answer comes through Callback.
            frmCredentialTemplateList& picker = frmCredentialTemplateList::instance();
            picker.setParent(static_cast<hostapi::Parent*>(this));
            picker.ShowModeless();
        } else {
            const int32_t credentialId = credentialRow.SubItems(1).toInt();
            mPublic::SetFormActiveState(*this, QStringLiteral("ACTIVE"));
            disabled = true;
            credential.EditCredential(ownerId, credentialId, caption);
        }
    });
    // No answer comes after an error here: the window is not left disabled.
    if (!completed && disabled) mPublic::SetFormActiveState(*this, QStringLiteral("INACTIVE"));
}

void frmMainView::lvwCredentials_ColumnClick(const controls::ColumnHeader& ColumnHeader)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.lvwCredentials_ColumnClick"));
    frame.run([&](core::Step&) { SortByColumn(*lvwCredentials, ColumnHeader); });
}
