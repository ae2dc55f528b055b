/*
 * Lets the operator pick one person and assigns a batch of credentials to them.
 * AssignCredentialsToPerson creates the window or reuses the open one, stores the ids and the
 * caller's list in it and returns once it is shown; the assignment happens later, in
 * OKButton_Click. Both a finished OK and a cancel end in Unload, which gives up the shared
 * pointer, so the next call builds a new window and reads the people again.
 */
#include "credentialops/frmAssignPersonToCredential.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "credentialops/CredentialAssignment.h"
#include "folders/PersonSearchNodes.h"
#include "mainview/CredentialList.h"
#include "mainview/PeopleList.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QPushButton>

namespace {

constexpr int32_t kHelpContext = 126;
// Column positions count from 1 here. Form_Load shows or hides this range as a block.
constexpr int kFirstFieldColumn = 5;
constexpr int kLastFieldColumn = 18;
constexpr int kFieldColumnWidth = 2000;

} // namespace

// Null as soon as Unload has run, even though the window object lives on until Qt carries out the
// deferred delete.
frmAssignPersonToCredential* frmAssignPersonToCredential::loaded() { return s_instance.data(); }

frmAssignPersonToCredential::frmAssignPersonToCredential()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmAssignPersonToCredential"));
    setWindowTitle(QStringLiteral("Assign Person to Credential"));
    setModal(false);
    resize(platform::window::twipsToPixelsX(8000), platform::window::twipsToPixelsY(5000));

    lvwPeople = new controls::ListView(this);
    lvwPeople->setObjectName(QStringLiteral("lvwPeople"));
    lvwPeople->setView(controls::lvwReport);
    lvwPeople->setFullRowSelect(true);
    lvwPeople->setLabelEdit(controls::lvwManual);
    auto& columns = lvwPeople->ColumnHeaders();
    columns.Add(0, QStringLiteral("LastName"), QStringLiteral("Last Name"));
    columns.Add(0, QStringLiteral("FirstName"), QStringLiteral("First Name"));
    columns.Add(0, QStringLiteral("MiddleName"), QStringLiteral("M"), 400);
    columns.Add(0, QStringLiteral("HostUserId"), QStringLiteral("ID"), 800);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    // With auto-default off and no default button set, Enter does not press one of these buttons.
    for (QPushButton* b : {OKButton, CancelButton, cmdHelp}) b->setAutoDefault(false);

    Customization = new core::ScreenCustomization(this, QStringLiteral("frmAssignPersonToCredential"),
                                                  core::CustomizationFormId::frmAssignPersonToCredential);
    Customization->addControl(lvwPeople);
    for (QPushButton* b : {OKButton, CancelButton, cmdHelp}) Customization->addControl(b);
    Customization->setCancelButton(CancelButton);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });
    connect(lvwPeople, &controls::ListView::ColumnClick, this,
            [this](controls::ColumnHeader column) { lvwPeople_ColumnClick(column.SubItemIndex()); });
}

void frmAssignPersonToCredential::Form_Load()
{
    Customization->LoadCustomResources(core::CustomizationFormId::frmAssignPersonToCredential);
    mPublic::LoadPeopleListHeader(*lvwPeople, false);
    hostapi::PersonQueryPtr query = mPersonFolderSupport::NewPersonQuery();
    query->setShowUDFSummary(core::ShowUDFSummary);
    query->setScope(hostapi::PQS_AllGroups);
    mPublic::LoadPeopleListV3(*lvwPeople, *query, true);
    auto& columns = lvwPeople->ColumnHeaders();
    // A width of 0 hides a column but leaves it in place, so the positions of the others do not
    // shift. The test against Count covers a header with fewer than 18 columns.
    for (int c = kFirstFieldColumn; c <= kLastFieldColumn && c <= columns.Count(); ++c)
        columns.Item(c).setWidth(core::ShowUDFSummary ? kFieldColumnWidth : 0);
}

void frmAssignPersonToCredential::AssignCredentialsToPerson(const QVector<int32_t>& CredentialIds,
                                                            controls::ListView& CredentialList, const QString&,
                                                            const QString&)
{
    const bool fresh = !s_instance;
    if (fresh) s_instance = new frmAssignPersonToCredential;
    frmAssignPersonToCredential& form = *s_instance;
    // Replaced on each call, also when the window is already open: a second Assign before OK drops
    // the first batch, and OK then works on the new ids and the new list.
    form.credentialIds_ = CredentialIds;
    form.callerList_ = &CredentialList;
    if (fresh) form.Form_Load();
    if (form.lvwPeople->ListItems().Count() == 0) {
        ui::MsgBox(mPublic::GetResourceString(3490), ui::vbInformation, mPublic::GetResourceString(3491));
        Unload();
        return;
    }
    form.show();
    // For a window that is already visible show changes nothing, so these two calls bring it to
    // the front.
    form.raise();
    form.activateWindow();
}

void frmAssignPersonToCredential::Unload()
{
    frmAssignPersonToCredential* w = s_instance.data();
    if (!w) return;
    // Cleared before the window is hidden and deleted, so a close event that arrives from here on
    // no longer finds this window in s_instance and does not unload it twice.
    s_instance = nullptr;
    w->Customization->ReleaseLocalizer();
    // The window may be closing from its own button: it goes once that code has left the stack.
    w->hide();
    w->deleteLater();
}

// Without a selected person the window stays open after the message, so the operator can choose
// one and press OK again.
void frmAssignPersonToCredential::OKButton_Click()
{
    if (Customization->DesignMode) return;
    const controls::ListItem person = lvwPeople->SelectedItem();
    if (!person) {
        ui::MsgBox(mPublic::GetResourceString(3492), ui::vbInformation, mPublic::GetResourceString(3491));
        return;
    }
    const int32_t hostUserId = person.Tag().toInt();
    // Only the credentials this window gave to the person leave the caller's list.
    mPublic::IdCollection assigned;
    // A failed assignment does not stop the others. With ids 4, 7 and 9 and a failure for 7, rows
    // 4 and 9 leave the list; the window closes all the same, and 7 needs a new Assign.
    for (int32_t id : credentialIds_)
        if (mPublic::AssignCredentialToPerson(id, hostUserId)) assigned.insert(QString::number(id), id);
    // The window is modeless, so the caller's list may be destroyed while it is open; the QPointer
    // is then null and there are no rows to remove.
    if (callerList_) mPublic::RemoveListItemsInCollection(assigned, *callerList_);
    mPublic::UpdateStatusBar();
    Unload();
}

void frmAssignPersonToCredential::CancelButton_Click()
{
    if (Customization->DesignMode) return;
    Unload();
}

void frmAssignPersonToCredential::CmdHelp_Click()
{
    if (Customization->DesignMode) return;
    core::Host().ShowHelp(kHelpContext);
}

// A click on the current sort column turns the direction round; a click on another column sorts by
// that one and keeps the direction.
void frmAssignPersonToCredential::lvwPeople_ColumnClick(int subItemIndex)
{
    lvwPeople->setSorted(true);
    if (lvwPeople->SortKey() == subItemIndex)
        lvwPeople->setSortOrder(lvwPeople->SortOrder() == controls::lvwAscending ? controls::lvwDescending
                                                                                 : controls::lvwAscending);
    else
        lvwPeople->setSortKey(subItemIndex);
}

// Going through Cancel means that Escape does nothing in design mode, while the close box still
// unloads the window.
void frmAssignPersonToCredential::reject() { CancelButton_Click(); }

void frmAssignPersonToCredential::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (s_instance == this) Unload();
}

// The constructor's resize comes before the child widgets exist, but Qt holds the event back until
// the window is shown, so the pointers used here are set by then.
void frmAssignPersonToCredential::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!isMinimized()) mPublic::LayoutListForm(*this, *lvwPeople, *cmdHelp, *OKButton, *CancelButton);
}
