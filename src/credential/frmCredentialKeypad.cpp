// The keypad code frame: the PIN length, the PIN and the duress digit with their key filters and arrows,
// the length's range check, the PIN's checks when its box is left, and "Auto", which draws a PIN no other
// credential holds.
#include "credential/frmCredential.h"

#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/TypingLimit.h"
#include "platform/controls/UpDown.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <cmath>

namespace {

constexpr int kLength = 0, kPin = 1, kDuress = 2;
constexpr int kMinLength = 3, kMaxLength = 15;
constexpr int kMinDuress = 0, kMaxDuress = 9;
constexpr int16_t kDuplicatePinQuestion = 1345;

// One generator for every draw, seeded once: draws close together in time still differ.
QRandomGenerator& keypadCodeRandom()
{
    static QRandomGenerator generator(QRandomGenerator::system()->generate());
    return generator;
}

// The box's number: its text read as a decimal number, an empty box reading as 0.
double numberOf(const QLineEdit* box) { return core::LeadingNumber(box->text()); }
int16_t wholeNumberOf(const QLineEdit* box) { return int16_t(std::nearbyint(numberOf(box))); }

int16_t currentIDF(const QComboBox* combo) { return int16_t(combo->currentIndex() < 0 ? 0 : combo->currentData().toInt()); }

// Watches a box for the focus going to another control of the window; a box or window raised meanwhile
// takes the focus from the whole window and is no such move.
class FocusLeavingFilter : public QObject {
public:
    FocusLeavingFilter(QWidget* box, std::function<void()> left) : QObject(box), left_(std::move(left))
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) left_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> left_;
};

} // namespace

void frmCredential::SeedKeypadCodeDraws(quint32 seed) { keypadCodeRandom().seed(seed); }

void frmCredential::watchFocusLeaving(QWidget* box)
{
    new FocusLeavingFilter(box, [this, box] { focusLeft(box); });
}

void frmCredential::focusLeft(QWidget* box)
{
    if (box == txtCode[kLength]) {
        if (!txtCode_Validate(kLength)) return;
        // The focus stays in the length box: it has already gone to the next control, so it is taken
        // back once that move has ended, and that control runs no check of its own meanwhile.
        m_FocusReturning = true;
        QPointer<QLineEdit> lengthBox = txtCode[kLength];
        QMetaObject::invokeMethod(
            this,
            [this, lengthBox] {
                if (lengthBox) lengthBox->setFocus(Qt::OtherFocusReason);
                m_FocusReturning = false;
            },
            Qt::QueuedConnection);
        return;
    }
    if (m_FocusReturning) return;
    if (box == txtCode[kPin]) txtCode_LostFocus(kPin);
    else if (box == txtCard[2]) txtCard_LostFocus(2);
}

void frmCredential::connectKeypad()
{
    for (int i = 0; i < 3; ++i) {
        auto* box = qobject_cast<controls::TextBox*>(txtCode[i]);
        connect(box, &controls::TextBox::KeyPress, this, [this, i](int* key) { txtCode_KeyPress(i, *key); });
        connect(box, &controls::TextBox::Change, this, [this, i] { txtCode_Change(i); });
    }
    controls::LimitTyping(*txtCode[kLength], 2);
    controls::LimitTyping(*txtCode[kPin], 16);
    controls::LimitTyping(*txtCode[kDuress], 1);
    watchFocusLeaving(txtCode[kLength]);
    watchFocusLeaving(txtCode[kPin]);
    for (int i = 0; i < 2; ++i) {
        connect(updCode[i], &controls::UpDown::UpClick, this, [this, i] { updCode_UpClick(i); });
        connect(updCode[i], &controls::UpDown::DownClick, this, [this, i] { updCode_DownClick(i); });
    }
    connect(cmdAutoGenCode, &QPushButton::clicked, this, [this] { cmdAutoGenCode_Click(); });
}

void frmCredential::txtCode_Change(int) { MarkChanged(); }

void frmCredential::txtCode_KeyPress(int Index, int& KeyAscii)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.txtCode_KeyPress"));
    frame.run([&](core::Step& step) {
        step(1);
        int16_t key = int16_t(KeyAscii);
        mPublic::DigitsOnlyKeyFilter(key);
        KeyAscii = key;
        step(2);
        if (Index != kPin || KeyAscii == 0 || KeyAscii == 8) return;
        // A PIN is not typed past the chosen length; a selection is overtyped.
        const QLineEdit* pin = txtCode[kPin];
        if (!(numberOf(txtCode[kLength]) > pin->text().size() - pin->selectedText().size())) KeyAscii = 0;
    });
}

bool frmCredential::txtCode_Validate(int Index)
{
    if (Index != kLength) return false;
    const double v = numberOf(txtCode[kLength]);
    if (v >= kMinLength && v <= kMaxLength) return false;
    ui::MsgBox(QStringLiteral("PIN lengh must be 3 to 15 digits"), ui::vbExclamation, QStringLiteral("Range Error"));
    txtCode[kLength]->setText(QString::number(v < kMinLength ? kMinLength : kMaxLength));
    return true;
}

void frmCredential::txtCode_LostFocus(int Index)
{
    if (Index != kPin) return;
    ValidatePINCode(txtCode[kPin]->text(), wholeNumberOf(txtCode[kLength]), wholeNumberOf(txtCode[kDuress]));
}

// An empty box steps from its lowest value: Up gives the value above it, Down the lowest value itself.
void frmCredential::updCode_UpClick(int Index)
{
    QLineEdit* box = txtCode[Index == 0 ? kLength : kDuress];
    const int lowest = Index == 0 ? kMinLength : kMinDuress;
    const int highest = Index == 0 ? kMaxLength : kMaxDuress;
    const double value = box->text().trimmed().isEmpty() ? lowest : numberOf(box);
    if (value < highest) box->setText(QString::number(int(std::floor(value)) + 1));
}

void frmCredential::updCode_DownClick(int Index)
{
    QLineEdit* box = txtCode[Index == 0 ? kLength : kDuress];
    const int lowest = Index == 0 ? kMinLength : kMinDuress;
    if (box->text().trimmed().isEmpty()) {
        box->setText(QString::number(lowest));
        return;
    }
    const double value = numberOf(box);
    if (value > lowest) box->setText(QString::number(int(std::ceil(value)) - 1));
}

void frmCredential::cmdAutoGenCode_Click()
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmdAutoGenCode_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        const int16_t length = wholeNumberOf(txtCode[kLength]);
        const int16_t duress = wholeNumberOf(txtCode[kDuress]);
        auto support = core::CredentialSupportObject();
        for (int draw = 0; draw < MaxKeypadCodeDraws; ++draw) {
            step(2);
            const QString code = GenRandomCode(length);
            step(3);
            if (code.isEmpty() || CheckForDuplicateAdjacentDigits(code)) continue;
            step(4);
            if (code == QStringLiteral("123")) continue;
            step(5);
            if (support->IsGeneratedPINInUse(s.CredentialId, duress, code, QString())) continue;
            step(6);
            txtCode[kPin]->setText(code);
            return;
        }
        step(7);
        ui::MsgBox(QStringLiteral("No unused keypad code of %1 digits was found. Type a PIN or choose another length.")
                       .arg(length),
                   ui::vbExclamation, core::ProductBoxTitle);
    });
}

QString frmCredential::GenRandomCode(int16_t Length)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.GenRandomCode"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        QString code;
        for (int block = 0; block < 3; ++block) {
            const double r = keypadCodeRandom().generateDouble();
            // Halves round to even; a block is 10000 to 100000, so a code never begins with 0.
            code += QString::number(qint64(std::nearbyint(r * 90000 + 10000)));
        }
        return code.left(std::max<int16_t>(Length, 0));
    });
}

bool frmCredential::CheckForDuplicateAdjacentDigits(const QString& Code)
{
    for (qsizetype i = 0; i + 1 < Code.size(); ++i)
        if (Code.at(i) == Code.at(i + 1)) return true;
    return false;
}

bool frmCredential::ValidatePINCode(const QString& PIN, int16_t Length, int16_t DuressDigit)
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.ValidatePINCode"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const int16_t idf = currentIDF(cmbIDF);
        if (idf == 2 || idf == 3 || idf == 4) return true;
        step(2);
        if (PIN.isEmpty()) return false;
        step(3);
        if (PIN.size() != Length) {
            ui::MsgBox(mPublic::GetResourceString(1341, QString::number(Length)), ui::vbInformation,
                       mPublic::GetResourceString(1342));
            return false;
        }
        step(4);
        if (PIN == QStringLiteral("123")) {
            ui::MsgBox(mPublic::GetResourceString(1343), ui::vbInformation, mPublic::GetResourceString(1344));
            return false;
        }
        step(5);
        auto support = core::CredentialSupportObject();
        int32_t holder = 0;
        if (support->FindPINUser(s.CredentialId, DuressDigit, PIN, QString(), 0, holder) && holder != s.CredentialId)
            return support->ConfirmDuplicatePIN(kDuplicatePinQuestion, 0, true, s.OperatorId) == 0;
        return true;
    });
}
