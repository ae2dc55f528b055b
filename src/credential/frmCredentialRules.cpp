// The editor's enabling rules and the small handlers beside them: what the credential type and template
// mode leave open, the limit rule with its count, the two-person rule, the option boxes, the threat
// level, the description and the status comment. Each run of the credential-type rule starts from
// everything enabled, so switching types back and forth always ends in the state of the last type.
#include "credential/frmCredential.h"

#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/UpDown.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The longest status comment the operator may type (a pasted one may be longer).
constexpr int kStatusCommentTyped = 32;

// Qt keeps a widget inside a disabled parent unusable whatever its own flag says, so a list may
// name a frame together with the boxes it governs.
void enable(std::initializer_list<QWidget*> widgets, bool on)
{
    for (QWidget* w : widgets) w->setEnabled(on);
}

} // namespace

void frmCredential::connectRules()
{
    connect(cmbIDF, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbIDF_Click(); });
    for (int i = 0; i < 4; ++i) {
        // An option chosen by the program runs the rule as one chosen by the operator.
        connect(optLimit[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Moving the choice from option 0 to option 3 emits two signals, one for the button
            // going off and one for the button coming on. The rule runs for the second alone.
            if (on) optLimit_Click(i);
        });
        // Only the operator's choice (mouse or keyboard) marks the rule changed, not the fill's.
        connect(opt2Person[i], &QRadioButton::clicked, this, [this] { opt2Person_Click(); });
    }
    // The key arrives as a pointer and is handed on by reference, so a handler that sets it to 0
    // changes the sender's own value.
    connect(txtCount, &controls::TextBox::KeyPress, this, [this](int* key) { txtCount_KeyPress(*key); });
    connect(txtCount, &controls::TextBox::Change, this, [this] { txtCount_Change(); });
    connect(txtCount, &controls::TextBox::LostFocus, this, [this] { txtCount_LostFocus(); });
    connect(updCount, &controls::UpDown::UpClick, this, [this] { updCount_UpClick(); });
    connect(updCount, &controls::UpDown::DownClick, this, [this] { updCount_DownClick(); });
    for (QCheckBox* box : {chkApplyGlobally, chkDeleteOnLimit, chkDisableCredential, chkExecOverride, chkTagAlert[0],
                           chkTagAlert[1], chkSNUX[0], chkSNUX[1]})
        connect(box, &QCheckBox::toggled, this, [this] { MarkChanged(); });
    connect(cmbThreatLevel, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { MarkChanged(); });
    connect(txtCredentialDescription, &controls::TextBox::KeyPress, this,
            [this](int* key) { txtCredentialDescription_KeyPress(*key); });
    connect(txtCredentialDescription, &controls::TextBox::Change, this, [this] { txtCredentialDescription_Change(); });
    connect(cmbStatusComment, &controls::ComboBox::KeyPress, this, [this](int* key) { cmbStatusComment_KeyPress(*key); });
    connect(cmbStatusComment, &controls::ComboBox::LostFocus, this, [this] { cmbStatusComment_LostFocus(); });
    connect(CmdOK, &QPushButton::clicked, this, [this] { CmdOK_Click(); });
}

void frmCredential::MarkChanged()
{
    // Filling the controls raises the same signals as the operator's edits. The m_Loading test
    // keeps the fill from marking the data as changed.
    if (!state().m_Loading) state().m_DataChanged = true;
}

// Opens everything, then closes what the chosen index rules out: 0 closes card, keypad and
// options, 1 closes the card, 2 closes the keypad. Indices 1, 2 and 6 also close chkSNUX[1]. Other
// indices, among them -1 for no choice, close nothing more.
void frmCredential::cmbIDF_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmbIDF_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        const int idf = cmbIDF->currentIndex();
        step(2);
        MarkChanged();
        step(3);
        chkSNUX[1]->setEnabled(true);
        step(4);
        for (int i = 0; i < sstabCredential->count(); ++i) sstabCredential->setTabEnabled(i, true);
        step(5);
        EnableCardControls(true);
        EnableKeypadControls(true);
        // This enables chkSNUX[1] as well, so the switch that closes the box for some types has to
        // come after it.
        EnableOptionControls(true);
        EnableExpirationControls();
        step(6);
        switch (idf) {
        case 0:
            EnableCardControls(false);
            EnableKeypadControls(false);
            EnableOptionControls(false);
            EnableExpirationControls();
            // The first and the last tab stay open: of five tabs, 1 to 3 are closed.
            for (int i = 1; i < sstabCredential->count() - 1; ++i) sstabCredential->setTabEnabled(i, false);
            break;
        case 1:
            EnableCardControls(false);
            chkSNUX[1]->setEnabled(false);
            break;
        case 2:
            EnableKeypadControls(false);
            chkSNUX[1]->setEnabled(false);
            break;
        case 6: chkSNUX[1]->setEnabled(false); break;
        default: break;
        }
        step(7);
        OpenOrCloseEnrollmentStation();
    });
}

void frmCredential::EnableCardControls(bool Enabled)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.EnableCardControls"));
    frame.run([&](core::Step& step) {
        step(1);
        enable({fraCard, cmbCardType, txtCard[0], txtCard[1], txtCard[2], cmdConcatenateUDF}, Enabled);
        step(2);
        // The template's restriction comes after the general switch, because Enabled may just have
        // opened these boxes. The card type and cmdConcatenateUDF stay as Enabled set them.
        if (state().IsTemplate) enable({txtCard[0], txtCard[1], txtCard[2]}, false);
    });
}

void frmCredential::EnableKeypadControls(bool Enabled)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.EnableKeypadControls"));
    frame.run([&](core::Step& step) {
        step(1);
        enable({fraKeypad, txtCode[0], txtCode[1], txtCode[2], cmdAutoGenCode, updCode[0], updCode[1]}, Enabled);
        step(2);
        // As with the card, this must follow the general switch. txtCode[0] and txtCode[2] stay
        // usable in a template, while the code itself and its generator are closed.
        if (state().IsTemplate) enable({txtCode[1], cmdAutoGenCode}, false);
    });
}

void frmCredential::EnableOptionControls(bool Enabled)
{
    enable({Frame5[1], Frame5[2], Frame5[4], chkTagAlert[0], chkTagAlert[1], chkDisableCredential, chkExecOverride,
            chkSNUX[0], chkSNUX[1]},
           Enabled);
}

// Closes the boxes once and greys them. A later type change opens controls again, and it is the
// IsTemplate branches of EnableCardControls and EnableKeypadControls that then keep these closed.
void frmCredential::DisableUserOnlyControls()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.DisableUserOnlyControls"));
    frame.run([&](core::Step& step) {
        step(1);
        enable({txtCard[0], txtCard[1], txtCard[2], txtCode[1], cmdAutoGenCode}, false);
        step(2);
        for (QLineEdit* box : {txtCard[0], txtCard[1], txtCard[2], txtCode[1]}) {
            QPalette palette = box->palette();
            // The background takes the button colour, so the closed boxes look closed. Nothing in
            // this method puts the old colour back.
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            box->setPalette(palette);
        }
        step(3);
        imgPrintBadge->hide();
    });
}

// ---- Limits ----

void frmCredential::optLimit_Click(int Index)
{
    // Rule 3 is saved one higher than it is typed, so its highest entry is 254, which becomes 255
    // and still fits the byte. Its lowest entry is 1.
    if (Index == 3) {
        m_CountMax = 254;
        m_CountMin = 1;
    } else {
        m_CountMax = 255;
        m_CountMin = 0;
    }
    // The limits must be set first, since this call fits the present text to them: on a switch to
    // rule 3 a count of 255 becomes 254 and a 0 becomes 1.
    txtCount_Change();
    MarkChanged();
}

void frmCredential::txtCount_KeyPress(int& KeyAscii)
{
    // The filter works on a 16-bit key by reference, so the key is copied down, filtered and
    // written back.
    int16_t key = int16_t(KeyAscii);
    mPublic::DigitsOnlyKeyFilter(key);
    KeyAscii = key;
}

void frmCredential::txtCount_Change()
{
    state().m_CountChanged = true;
    // setText moves the caret to the end, so its place is kept and restored. It is cut to the new
    // length: caret 4 in "1000" becomes 3 in "255".
    const int caret = txtCount->cursorPosition();
    // The numeric value of the text: the digits at its start (a pasted text may hold other characters).
    auto value = [this] { return core::LeadingNumber(txtCount->text()); };
    if (value() > m_CountMax) txtCount->setText(QString::number(m_CountMax));
    if (value() < m_CountMin) txtCount->setText(QString::number(m_CountMin));
    txtCount->setCursorPosition(std::min(caret, int(txtCount->text().size())));
    MarkChanged();
}

void frmCredential::txtCount_LostFocus()
{
    if (core::LeadingNumber(txtCount->text()) > 255) txtCount->setText(QStringLiteral("255"));
}

void frmCredential::updCount_UpClick()
{
    const double value = core::LeadingNumber(txtCount->text());
    // The bound here is the byte's, whatever the rule; the narrower limit of 254 for rule 3 is
    // kept by txtCount_Change.
    if (value < 255) txtCount->setText(QString::number(int(value) + 1));
}

void frmCredential::updCount_DownClick()
{
    const double value = core::LeadingNumber(txtCount->text());
    // Stops at 0, so the count cannot turn negative here. A lower limit of 1 is again the business
    // of txtCount_Change.
    if (value > 0) txtCount->setText(QString::number(int(value) - 1));
}

void frmCredential::opt2Person_Click() { MarkChanged(); }

// ---- Description and status comment ----

void frmCredential::txtCredentialDescription_KeyPress(int& KeyAscii)
{
    if (KeyAscii == ',' || KeyAscii == '%') KeyAscii = 0;
}

void frmCredential::txtCredentialDescription_Change()
{
    const QString text = txtCredentialDescription->text();
    // A pasted comma does not pass through the key handler, so it is taken out here: "a,b,c"
    // becomes "abc". The cleaned text holds no comma, so a further run for it ends at this test.
    if (!text.contains(QLatin1Char(','))) return;
    QString cleaned = text;
    cleaned.remove(QLatin1Char(','));
    txtCredentialDescription->setText(cleaned);
    txtCredentialDescription->setCursorPosition(int(cleaned.size()));
}

void frmCredential::cmbStatusComment_KeyPress(int& KeyAscii)
{
    // Key 8 is backspace and has to pass, or a full comment could not be shortened by it.
    if (cmbStatusComment->currentText().size() >= kStatusCommentTyped && KeyAscii != 8) KeyAscii = 0;
}

void frmCredential::cmbStatusComment_LostFocus()
{
    // The operator is told, but the text is left as it is. SetObjectData later keeps its first 50
    // characters.
    if (cmbStatusComment->currentText().size() > kStatusCommentTyped)
        ui::MsgBox(mPublic::GetResourceString(3425), ui::vbInformation);
}
