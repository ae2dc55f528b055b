/*
 * Searches the stored credentials by one value at a time and lets the operator work on the rows
 * found. ShowFind creates or reuses the shared instance and runs Form_Load only for a new one;
 * Unload ends its life through Form_Unload. A search runs from CmdOK_Click, which picks keyword
 * and text by the chosen option, through FindCredential to SearchCondition, whose condition
 * listCredentials turns into rows. The Edit button and a double-click meet in editSelected, which
 * reads the credential and its owner back from the selected row.
 */
#include "credentialops/frmFindCard.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "credentialops/CredentialResultList.h"
#include "hostapi/EnrollmentStation.h"
#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/DialogLayout.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace credentialops {

namespace {
constexpr int32_t kHelpContext = 47;
using lifecycle::place;
} // namespace

// Null while no dialog is loaded: the QPointer clears itself when the dialog is deleted.
frmFindCard* frmFindCard::loaded() { return s_instance.data(); }

// The option buttons, the other search boxes, the list and the panels already exist when this body
// runs. Only the id box and Edit are created here; the rest just get this dialog's captions and
// places.
frmFindCard::frmFindCard()
    : CredentialSearchDialog(QStringLiteral("frmFindCard"), QStringLiteral("frmFindCard"),
                             core::CustomizationFormId::frmFindCard, Limits{16, 15, true})
{
    setWindowTitle(QStringLiteral("Find Credential"));
    resize(platform::window::twipsToPixelsX(7035), platform::window::twipsToPixelsY(6555));
    SSPanel1[1]->setText(QStringLiteral("Search for a specific credential by entering one of the following:"));
    place(SSPanel1[1], 225, 195, 5010, 465);
    txtCredentialID = new QLineEdit(this);
    txtCredentialID->setObjectName(QStringLiteral("txtCredentialID"));
    txtCredentialID->setMaxLength(50);
    // Events for this box pass through the dialog's eventFilter before the box itself sees them.
    txtCredentialID->installEventFilter(this);
    optFindMethod[optId]->setText(QStringLiteral("Credential Id:"));
    place(optFindMethod[optId], 225, 930, 1815, 375);
    place(txtCredentialID, 2160, 975, 2535, 285);
    optFindMethod[optCardNumber]->setText(QStringLiteral("Card Stamp Number:"));
    place(optFindMethod[optCardNumber], 225, 1515, 1815, 375);
    place(txtCardNumber, 2160, 1560, 2535, 285);
    place(Label2, 2160, 2115, 1935, 255);
    optFindMethod[optVorka]->setText(QStringLiteral("VORKA Code:"));
    place(optFindMethod[optVorka], 225, 2340, 1575, 255);
    place(txtVorkaCode, 2160, 2325, 2535, 285);
    // A station without a widget answers null; the place beside the VORKA box then stays empty.
    if (QWidget* station = EnrollmentStation1->widget()) place(station, 4800, 2280, 495, 375);
    optFindMethod[optPin]->setText(QStringLiteral("PIN Code:"));
    place(optFindMethod[optPin], 225, 2880, 1575, 255);
    place(txtPINCode, 2160, 2865, 2535, 285);
    cmdEdit = new QPushButton(QStringLiteral("&Edit..."), this);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    // Qt lets Enter press an auto-default button in a dialog; this keeps Edit from taking that
    // part.
    cmdEdit->setAutoDefault(false);
    const std::array<QPushButton*, 4> buttons{cmdOk, cmdEdit, cmdHelp, cmdCancel};
    // One column with a step of 520: the tops are 120, 640, 1160 and 1680, each button 345 high.
    for (size_t i = 0; i < buttons.size(); ++i) place(buttons[i], 5705, 120 + int(i) * 520, 1120, 345);
    SSPanel1[0]->setText(QStringLiteral("Search results:"));
    place(SSPanel1[0], 225, 3450, 6585, 495);
    place(lvwCredentials, 225, 3945, 6585, 2385);

    registerControls({cmdOk, cmdEdit, cmdHelp, cmdCancel, lvwCredentials, optFindMethod[0], optFindMethod[1],
                      optFindMethod[2], optFindMethod[3], txtPINCode, txtCardNumber, txtVorkaCode},
                     {Label2, SSPanel1[0], SSPanel1[1]});

    connect(cmdOk, &QPushButton::clicked, this, [this] { CmdOK_Click(); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });
    // Captures nothing, since Unload is static and finds the dialog through s_instance.
    connect(cmdCancel, &QPushButton::clicked, this, [] { Unload(); });
    connect(lvwCredentials, &controls::ListView::DblClick, this, [this] { lvwCredentials_DblClick(); });
    connect(lvwCredentials, &controls::ListView::MouseUp, this,
            [this](int button, int, double, double) { lvwCredentials_MouseUp(button); });
}

// Adds the id box to the lookup; the base class answers for the other options.
QLineEdit* frmFindCard::boxOf(int option) const
{
    return option == optId ? txtCredentialID : CredentialSearchDialog::boxOf(option);
}

// A dialog that is already open keeps its text, results and position and only takes the new
// opening window and operator; loading and centring are for a new one.
void frmFindCard::ShowFind(CredentialEditorParent* Parent, int32_t OperatorId)
{
    const bool fresh = !s_instance;
    if (fresh) s_instance = new frmFindCard;
    frmFindCard& dialog = *s_instance;
    // The dialog's own setParent, which hides the one of QWidget: it stores the pointer and does
    // not reparent the widget. It must come before Form_Load, which takes the window owner from
    // m_Parent.
    dialog.setParent(Parent);
    dialog.setOperatorId(OperatorId);
    if (fresh) {
        dialog.Form_Load();
        lifecycle::centre(&dialog);
    }
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void frmFindCard::Form_Load()
{
    // Makes Qt create the native window now, so that there is one whose owner can be read and
    // replaced below.
    winId();
    m_PreviousOwner = platform::window::ownerOf(this);
    if (m_Parent && m_Parent->hwnd()) platform::window::setOwner(this, m_Parent->hwnd());
    loadCommon();
    cmdEdit->setEnabled(false);
    // Only the id box is open at first.
    optFindMethod[optId]->setChecked(true);
    // setChecked raises no clicked signal, so the handler is called by hand.
    optFindMethod_Click(optId);
    // Two separate rights: one decides whether a typed PIN is readable, the other whether the PIN
    // search can be chosen.
    txtPINCode->setEchoMode(mPublic::DisplayKPCodesAllowed() ? QLineEdit::Normal : QLineEdit::Password);
    if (!mPublic::FindCredentialByPINAllowed()) optFindMethod[optPin]->setEnabled(false);
    loaded_ = true;
}

void frmFindCard::Unload() { lifecycle::unloadShared(s_instance, &frmFindCard::Form_Unload); }

void frmFindCard::Form_Unload()
{
    unloadCommon();
    // The pointer is neither owned nor self-clearing, so it is dropped here before the opening
    // window can go away.
    m_Parent = nullptr;
    if (isWindow()) platform::window::setOwner(this, m_PreviousOwner);
}

void frmFindCard::showEvent(QShowEvent* event)
{
    CredentialSearchDialog::showEvent(event);
    // A hidden or disabled box cannot take the focus, hence the test.
    if (txtCredentialID->isEnabled() && txtCredentialID->isVisible()) txtCredentialID->setFocus();
}

void frmFindCard::unloadThis()
{
    // Unload acts on s_instance, not on this object; the test keeps a dialog that is no longer the
    // shared one from unloading another.
    if (s_instance == this) Unload();
}

void frmFindCard::CmdOK_Click()
{
    if (Customization->DesignMode) return;
    core::ErrorFrame frame(QStringLiteral("frmFindCard.CmdOK_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        lvwCredentials->ListItems().Clear();
        // Disabled before the search, so a search that fails or finds nothing does not leave Edit
        // enabled over an empty list.
        cmdEdit->setEnabled(false);
        step(2);
        int32_t hits = 0;
        // Stamp and VORKA code are trimmed, while a PIN is passed exactly as typed. The id is
        // reduced to a whole number, the cast dropping any fraction, and becomes text again
        // because FindCredential takes text for every keyword.
        switch (chosenOption()) {
        case optCardNumber: hits = FindCredential(CardNumber, txtCardNumber->text().trimmed()); break;
        case optVorka: hits = FindCredential(Vorka, txtVorkaCode->text().trimmed()); break;
        case optPin: hits = FindCredential(Pin, txtPINCode->text()); break;
        default: hits = FindCredential(Id, QString::number(qint64(core::LeadingNumber(txtCredentialID->text())))); break;
        }
        step(3);
        if (hits > 0) cmdEdit->setEnabled(true);
        else ui::MsgBox(mPublic::GetResourceString(187), ui::vbInformation, mPublic::GetResourceString(187));
    });
}

int32_t frmFindCard::FindCredential(const QString& Kind, const QString& Value)
{
    // The condition is handed over as a function, so listCredentials decides when it is built; for
    // a PIN that includes the conversion to the stored form.
    return listCredentials(QStringLiteral("frmFindCard.FindCredential"), [&] { return SearchCondition(Kind, Value); }, true);
}

CredentialSearchDialog::Condition frmFindCard::SearchCondition(const QString& Kind, const QString& Value)
{
    // The column comes from this fixed list; the value is bound. "+IsTemplate" keeps the template flag
    // out of the engine's choice of index: without statistics it would walk every credential by the
    // flag's index instead of finding the few rows of the searched value by its own.
    if (Kind == Pin)
        return {QStringLiteral("KPCode = ? and +IsTemplate = 0"),
                {hostapi::CreateObject<hostapi::KeypadCodeConverter>()->ToStored(Value)}};
    if (Kind == CardNumber) return {QStringLiteral("HostCardStamp = ? and +IsTemplate = 0"), {Value}};
    if (Kind == Vorka) return {QStringLiteral("VorkaCode = ? and +IsTemplate = 0"), {Value}};
    // Any other keyword is treated as an id. Text that is no whole number becomes 0, so it
    // searches for credential 0 instead of failing.
    return {QStringLiteral("CredentialId = ? and +IsTemplate = 0"), {Value.toLongLong()}};
}

void frmFindCard::editSelected()
{
    const controls::ListItem row = lvwCredentials->SelectedItem();
    if (!row) return;
    const int32_t credentialId = RowCredential(row);
    // A row without a positive credential number has nothing to edit and gets message 1325
    // instead.
    if (credentialId <= 0) {
        ui::MsgBox(mPublic::GetResourceString(1325), ui::vbExclamation, ui::applicationTitle());
        return;
    }
    EditCredential(credentialId, RowOwner(row), RowLastName(row), RowFirstName(row));
}

void frmFindCard::cmdEdit_Click()
{
    if (Customization->DesignMode) return;
    editSelected();
}

void frmFindCard::lvwCredentials_DblClick()
{
    if (Customization->DesignMode) return;
    core::ErrorFrame frame(QStringLiteral("frmFindCard.lvwCredentials_DblClick"));
    frame.run([&](core::Step&) { editSelected(); });
}

void frmFindCard::EditCredential(int32_t CredentialId, int32_t HostUserId, const QString& LastName, const QString& FirstName)
{
    core::ErrorFrame frame(QStringLiteral("frmFindCard.EditCredential"));
    frame.run([&](core::Step&) { EditResultCredential(*this, *this, CredentialId, HostUserId, LastName, FirstName); });
}

void frmFindCard::Callback(const QString& Component, int32_t Id, const QString& Operation, const QString&)
{
    // The fourth argument stays unnamed because this dialog makes no use of the data.
    AnswerResultList(*this, *lvwCredentials, Component, Id, Operation);
}

void frmFindCard::lvwCredentials_MouseUp(int Button)
{
    if (Customization->DesignMode) return;
    ResultListMouseUp(*this, *lvwCredentials, Button);
}

void frmFindCard::CmdHelp_Click()
{
    if (Customization->DesignMode) return;
    core::Host().ShowHelp(kHelpContext);
}

// Same order as the button column in the constructor; a button added there belongs here too.
void frmFindCard::Form_Resize() { layoutResults({cmdOk, cmdEdit, cmdHelp, cmdCancel}); }

} // namespace credentialops
