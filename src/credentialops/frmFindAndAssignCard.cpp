/*
 * Finds unassigned credentials by card number, VORKA code or PIN, or lists them all, and assigns
 * the selected one to a person. AssignPersonToCredential opens or reuses the one shared dialog and
 * stores the person in m_TargetPerson. CmdOK_Click turns the chosen option into a condition and
 * fills the list; cmdAssign_Click then assigns the selected row, refreshes the main window and
 * closes the dialog. The person is read only at that last step, so a new call while the dialog is
 * open changes who receives the credential.
 */
#include "credentialops/frmFindAndAssignCard.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "credentialops/CredentialAssignment.h"
#include "credentialops/CredentialResultList.h"
#include "hostapi/EnrollmentStation.h"
#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/DialogLayout.h"
#include "mainview/CredentialList.h"
#include "mainview/MainViewAccess.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace credentialops {

namespace {
constexpr int32_t kHelpContext = 185;
// Stands until a call that brings a name replaces it.
const QString kDesignedCaption = QStringLiteral("Assign Credential to Person:");
using lifecycle::place;
} // namespace

frmFindAndAssignCard* frmFindAndAssignCard::loaded() { return s_instance.data(); }

frmFindAndAssignCard::frmFindAndAssignCard()
    : CredentialSearchDialog(QStringLiteral("frmFindAndAssignCard"), QStringLiteral("frmFindAndAssignCard"),
                             core::CustomizationFormId::frmFindAndAssignCard, Limits{16, 0, false})
{
    setWindowTitle(kDesignedCaption);
    resize(platform::window::twipsToPixelsX(7035), platform::window::twipsToPixelsY(6555));
    SSPanel1[1]->setText(QStringLiteral("Search for an unassigned credential by one of the following:"));
    place(SSPanel1[1], 225, 195, 5010, 465);
    optFindMethod[optCardNumber]->setText(QStringLiteral("Card Stamp Number:"));
    place(optFindMethod[optCardNumber], 225, 930, 1815, 375);
    place(txtCardNumber, 2160, 975, 2535, 285);
    place(Label2, 2160, 1530, 1935, 255);
    optFindMethod[optVorka]->setText(QStringLiteral("VORKA Code:"));
    place(optFindMethod[optVorka], 225, 1755, 1575, 255);
    place(txtVorkaCode, 2160, 1740, 2535, 285);
    // The station may have no widget, and then there is nothing to place beside the code field.
    if (QWidget* station = EnrollmentStation1->widget()) place(station, 4800, 1695, 495, 375);
    optFindMethod[optPin]->setText(QStringLiteral("PIN: "));
    place(optFindMethod[optPin], 225, 2295, 1575, 255);
    place(txtPINCode, 2160, 2280, 2535, 285);
    optFindMethod[optAll]->setText(QStringLiteral("Show all Unassigned Credentials"));
    place(optFindMethod[optAll], 225, 2835, 3615, 255);
    cmdAssign = new QPushButton(QStringLiteral("&Assign"), this);
    cmdAssign->setObjectName(QStringLiteral("cmdAssign"));
    cmdAssign->setAutoDefault(false);
    const std::array<QPushButton*, 4> buttons{cmdOk, cmdAssign, cmdHelp, cmdCancel};
    // Stacks the buttons in steps of 520, which gives tops of 120, 640, 1160 and 1680. Each is 345
    // high, so 175 stays free between them.
    for (size_t i = 0; i < buttons.size(); ++i) place(buttons[i], 5705, 120 + int(i) * 520, 1120, 345);
    SSPanel1[0]->setText(QStringLiteral("Search results:"));
    place(SSPanel1[0], 225, 3450, 6585, 495);
    place(lvwCredentials, 225, 3945, 6585, 2385);

    registerControls({cmdOk, cmdAssign, cmdHelp, cmdCancel, lvwCredentials, optFindMethod[0], optFindMethod[1],
                      optFindMethod[2], optFindMethod[3], txtCardNumber, txtVorkaCode},
                     {Label2, SSPanel1[0], SSPanel1[1]});

    connect(cmdOk, &QPushButton::clicked, this, [this] { CmdOK_Click(); });
    connect(cmdAssign, &QPushButton::clicked, this, [this] { cmdAssign_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [] { Unload(); });
    connect(lvwCredentials, &controls::ListView::DblClick, this, [this] { lvwCredentials_DblClick(); });
}

// The dialog is built and loaded before the count, which is a member and needs it, but it is shown
// only if there is something to assign.
void frmFindAndAssignCard::AssignPersonToCredential(int32_t HostUserId, const QString& FirstName, const QString& LastName)
{
    const bool fresh = !s_instance;
    if (fresh) s_instance = new frmFindAndAssignCard;
    frmFindAndAssignCard& dialog = *s_instance;
    dialog.m_TargetPerson = HostUserId;
    if (fresh) dialog.Form_Load();
    // Tested on every call, so a reused dialog closes too when no unassigned credential is left.
    // After Unload the reference dialog must not be used, hence the return.
    if (dialog.GetUnassignedCredentialCount() == 0) {
        ui::MsgBox(mPublic::GetResourceString(222), ui::vbInformation, mPublic::GetResourceString(223));
        Unload();
        return;
    }
    // One of the two names is enough for the personal caption. The last name is passed first.
    if (!FirstName.isEmpty() || !LastName.isEmpty())
        dialog.setWindowTitle(mPublic::GetResourceString(263, LastName, FirstName));
    // A reused dialog keeps the place the user gave it.
    if (fresh) lifecycle::centre(&dialog);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void frmFindAndAssignCard::Form_Load()
{
    loadCommon();
    // Stays off until a search finds something.
    cmdAssign->setEnabled(false);
    optFindMethod[optCardNumber]->setChecked(true);
    // setChecked emits no clicked signal, so the handler for the first option is called directly.
    optFindMethod_Click(optCardNumber);
    loaded_ = true;
}

void frmFindAndAssignCard::Unload() { lifecycle::unloadShared(s_instance, &frmFindAndAssignCard::Form_Unload); }

void frmFindAndAssignCard::Form_Unload() { unloadCommon(); }

// Acts only for the current shared dialog, so that one already given up cannot close its
// successor.
void frmFindAndAssignCard::unloadThis()
{
    if (s_instance == this) Unload();
}

// Uses the same owner and template conditions as the search for all, so zero means that search
// would find nothing either. A positive count promises no hits for a card number or VORKA code,
// since those searches also require IDF > 1.
int32_t frmFindAndAssignCard::GetUnassignedCredentialCount()
{
    core::ErrorFrame frame(QStringLiteral("frmFindAndAssignCard.GetUnassignedCredentialCount"));
    return frame.run(int32_t(0), [&](core::Step&) -> int32_t {
        adodb::Recordset rs = core::DB().Execute(QStringLiteral(
            "select count(*) as count from usercredentials where HostUSerID = -1 and Istemplate = 0"));
        const int32_t n = rs.EOF_() ? 0 : rs.Fields(QStringLiteral("count")).toInt();
        rs.Close();
        return n;
    });
}

void frmFindAndAssignCard::CmdOK_Click()
{
    // In design mode the controls are being customized, so a click must not start a search. The
    // Assign, Help and double-click handlers hold to the same rule.
    if (Customization->DesignMode) return;
    lvwCredentials->ListItems().Clear();
    // Switched off together with clearing the list, so that a search without hits leaves nothing
    // to assign.
    cmdAssign->setEnabled(false);
    int32_t hits = 0;
    // The texts as typed: not trimmed, and an empty text is searched for too.
    switch (chosenOption()) {
    case optCardNumber: hits = FindCredential(CardNumber, txtCardNumber->text()); break;
    case optVorka: hits = FindCredential(Vorka, txtVorkaCode->text()); break;
    case optPin: hits = FindCredential(Pin, txtPINCode->text()); break;
    default: hits = FindCredential(All, QString()); break;
    }
    // Enabled by hits, not by a selection; cmdAssign_Click looks for the selected row itself.
    if (hits > 0) cmdAssign->setEnabled(true);
    else ui::MsgBox(mPublic::GetResourceString(187), ui::vbInformation, mPublic::GetResourceString(187));
}

// The condition goes in as a callable, so the PIN conversion runs inside listCredentials and not
// before it is entered.
int32_t frmFindAndAssignCard::FindCredential(const QString& Kind, const QString& Value)
{
    return listCredentials(QStringLiteral("frmFindAndAssignCard.FindCredential"),
                           [&] { return SearchCondition(Kind, Value); }, false);
}

// For a card number 1234 the result is the two unassigned conditions, then "HostCardStamp = ? and
// IDF > 1", with 1234 as the bound value. A Kind other than the three tested ones gives every
// unassigned credential.
CredentialSearchDialog::Condition frmFindAndAssignCard::SearchCondition(const QString& Kind, const QString& Value)
{
    // Values as typed, bound: an apostrophe is a character like any other. A search for a value finds
    // its rows by the value's own index; "+" keeps the owner and template flags out of the engine's
    // choice, which without statistics would walk every unassigned credential by their index.
    const QString unassigned = QStringLiteral("+HostUserId = -1 and +IsTemplate = 0");
    if (Kind == CardNumber) return {unassigned + QStringLiteral(" and HostCardStamp = ? and IDF > 1"), {Value}};
    if (Kind == Vorka) return {unassigned + QStringLiteral(" and VorkaCode = ? and IDF > 1"), {Value}};
    // KPCode is compared in its stored form, so the typed PIN is converted first; comparing it as
    // typed would look for the wrong form. This search has no IDF condition.
    if (Kind == Pin)
        return {unassigned + QStringLiteral(" and KPCode = ?"), {hostapi::CreateObject<hostapi::KeypadCodeConverter>()->ToStored(Value)}};
    // Every unassigned credential: the owner's index is the right one here.
    return {QStringLiteral("HostUserId = -1 and IsTemplate = 0"), {}};
}

void frmFindAndAssignCard::cmdAssign_Click()
{
    if (Customization->DesignMode) return;
    const controls::ListItem row = lvwCredentials->SelectedItem();
    if (!row) return;
    // The search returns only unassigned credentials, but a row can be opened in the editor from
    // this same list, so its owner is checked again before assigning.
    if (RowOwner(row) != mPublic::UnassignedOwnerId) {
        ui::MsgBox(QStringLiteral("This credential is already assigned. Selected credential must be unassigned."),
                   ui::vbExclamation, QStringLiteral("Error Assigning Credential"));
        return;
    }
    // Copied once, so the assignment and the refresh below concern the same person even if
    // m_TargetPerson changes in between.
    const int32_t person = m_TargetPerson;
    AssignCredential(person, RowCredential(row));
    // Whatever came of it, the main window shows the person's credentials as they now stand.
    if (controls::ListView* credentials = mainview::MainCredentialList())
        mPublic::LoadCredentialsForUser(*credentials, person, false, false);
    mPublic::UpdateStatusBar();
    // Comes last, because it gives up the dialog whose members are used above. It also runs when
    // the assignment returned false.
    Unload();
}

bool frmFindAndAssignCard::AssignCredential(int32_t PersonId, int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("frmFindAndAssignCard.AssignCredential"));
    // The arguments change places here: this method takes the person first,
    // AssignCredentialToPerson the credential. Both are int32_t, so the compiler would not notice
    // a mix-up.
    return frame.run(false, [&](core::Step&) { return mPublic::AssignCredentialToPerson(CredentialId, PersonId); });
}

// A double-click edits the credential and does not assign it; assigning takes the button.
void frmFindAndAssignCard::lvwCredentials_DblClick()
{
    if (Customization->DesignMode) return;
    const controls::ListItem row = lvwCredentials->SelectedItem();
    if (!row) return;
    EditCredential(RowCredential(row), RowOwner(row), RowLastName(row), RowFirstName(row));
}

void frmFindAndAssignCard::EditCredential(int32_t CredentialId, int32_t HostUserId, const QString& LastName,
                                          const QString& FirstName)
{
    core::ErrorFrame frame(QStringLiteral("frmFindAndAssignCard.EditCredential"));
    frame.run([&](core::Step&) { EditResultCredential(*this, *this, CredentialId, HostUserId, LastName, FirstName); });
}

// The editor's answer is applied to this dialog's own result list; the last argument is not used.
void frmFindAndAssignCard::Callback(const QString& Component, int32_t Id, const QString& Operation, const QString&)
{
    AnswerResultList(*this, *lvwCredentials, Component, Id, Operation);
}

void frmFindAndAssignCard::CmdHelp_Click()
{
    if (Customization->DesignMode) return;
    core::Host().ShowHelp(kHelpContext);
}

// The buttons are passed in the same top to bottom order as in the constructor.
void frmFindAndAssignCard::Form_Resize() { layoutResults({cmdOk, cmdAssign, cmdHelp, cmdCancel}); }

} // namespace credentialops
