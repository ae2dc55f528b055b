// The card frame: the card format, stamp, card data and VORKA code boxes, the VORKA code made from the
// card data, the checks when the VORKA box is left, the desktop reader station, and card data made of
// the holder's user-defined field values.
#include "credential/frmCredential.h"

#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "hostapi/EnrollmentStation.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/frmConcatenateUDFs.h"
#include "person/UdfDependentCredentials.h"
#include "person/UdfValues.h"
#include "person/frmPerson.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/TypingLimit.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <cmath>

namespace {

// These positions index txtCard and are the Index values that the handlers below compare against,
// so they must match the order in which the boxes sit in that array.
constexpr int kStamp = 0, kData = 1, kVorka = 2;
// The bounds are inclusive and count characters. An empty code is accepted as well, and the upper
// bound also limits typing in the VORKA box.
constexpr int kVorkaMin = 8, kVorkaMax = 16;
constexpr int32_t kVorkaCodeInUse = 1336, kCardDataBoxTitle = 1338, kVorkaCodeLength = 1340;
// The record keeps at most this much card data.
constexpr int kStoredCardData = 50;

// A combo with nothing chosen reports -1, which goes out as 0. This one sends the position in the
// list, while selectedFormat sends the number stored with the chosen item, so reordering cmbIDF
// would change the meaning of what is sent.
int16_t currentIDF(const QComboBox* combo) { return int16_t(combo->currentIndex() < 0 ? 0 : combo->currentIndex()); }
int16_t selectedFormat(const QComboBox* combo) { return int16_t(combo->currentIndex() < 0 ? 0 : combo->currentData().toInt()); }

} // namespace

// The station is wired last because the method returns early when there is none; anything added
// after that return would be skipped on a desktop without the reader.
void frmCredential::connectCard()
{
    for (int i = 0; i < 3; ++i) {
        auto* box = qobject_cast<controls::TextBox*>(txtCard[i]);
        // The key arrives by pointer and is passed on by reference, so what txtCard_KeyPress
        // writes to it, such as 0 for Enter, reaches the text box. The index is captured by value
        // because the loop variable is gone when the key is pressed.
        connect(box, &controls::TextBox::KeyPress, this, [this, i](int* key) { txtCard_KeyPress(i, *key); });
        connect(box, &controls::TextBox::Change, this, [this, i] { txtCard_Change(i); });
    }
    controls::LimitTyping(*txtCard[kStamp], 50);
    controls::LimitTyping(*txtCard[kData], 40);
    controls::LimitTyping(*txtCard[kVorka], kVorkaMax);
    watchFocusLeaving(txtCard[kVorka]);
    // The selection set by the program chooses a format as the operator's does.
    connect(cmbCardType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbCardType_Click(); });
    connect(cmdConcatenateUDF, &QPushButton::clicked, this, [this] { cmdConcatenateUDF_Click(); });

    // The station is optional: if it can't be created the error is dropped, the pointer stays
    // empty and the rest of the card frame works without it.
    core::IgnoreErrors([this] { udcEnrollmentStation = hostapi::CreateObject<hostapi::EnrollmentStation>(); });
    if (!udcEnrollmentStation) return;
    if (QWidget* control = udcEnrollmentStation->widget()) {
        control->setParent(fraCard);
        control->setObjectName(QStringLiteral("udcEnrollmentStation"));
        control->setToolTip(QStringLiteral("Enrollment Station Status.  Double click for Diagnostics"));
        platform::window::placeTwips(control, 120, 1935, 4335, 195);
    }
    connect(udcEnrollmentStation.get(), &hostapi::EnrollmentStation::CardData, this,
            [this](const QString& code) { udcEnrollmentStation_CardData(code); });
    connect(udcEnrollmentStation.get(), &hostapi::EnrollmentStation::PortAddressChanged, this,
            [this](int16_t port) { udcEnrollmentStation_PortAddressChanged(port); });
}

// Keeps the ASCII digits in their order and drops the rest, so "AB-12 34" gives "1234" and a text
// without digits gives an empty string. Digits of other scripts are dropped too.
QString frmCredential::ExtractDigits(const QString& Text)
{
    QString digits;
    for (QChar c : Text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits;
}

// Remakes the VORKA code for the newly chosen format from the digits of the card data alone. With
// no digits, or when no code can be made, the VORKA box keeps what it had.
void frmCredential::cmbCardType_Click()
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmbCardType_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (s.IsTemplate) return;
        step(2);
        const QString digits = ExtractDigits(txtCard[kData]->text());
        if (digits.isEmpty()) return;
        step(3);
        QString code;
        if (mPublic::GenerateVorkaCode(s.CredentialId, digits, currentIDF(cmbIDF), selectedFormat(cmbCardType), code))
            txtCard[kVorka]->setText(code);
    });
}

void frmCredential::txtCard_Change(int Index)
{
    if (Index == kData || Index == kVorka) MarkChanged();
}

void frmCredential::txtCard_KeyPress(int Index, int& KeyAscii)
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.txtCard_KeyPress"));
    frame.run([&](core::Step& step) {
        step(1);
        if (Index == kData && KeyAscii == 13) {
            // Enter hands the card data as typed, signs and letters included, to the card format.
            KeyAscii = 0;
            // The key is zeroed before this test, so Enter is swallowed in an empty box too.
            // "A-12" goes out whole here, whereas cmbCardType_Click would send "12".
            const QString data = txtCard[kData]->text();
            if (data.isEmpty()) return;
            step(2);
            QString code;
            if (mPublic::GenerateVorkaCode(s.CredentialId, data, currentIDF(cmbIDF), selectedFormat(cmbCardType), code))
                txtCard[kVorka]->setText(code);
            return;
        }
        step(3);
        if (Index == kVorka) {
            // The filter takes a 16-bit key by reference, which an int can't bind to, so the key
            // is copied out and its result copied back.
            int16_t key = int16_t(KeyAscii);
            mPublic::DigitsOnlyKeyFilter(key);
            KeyAscii = key;
        }
    });
}

// The checks only beep and tell the operator: the code stays in the box as entered.
void frmCredential::txtCard_LostFocus(int Index)
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.txtCard_Lostfocus"));
    frame.run([&](core::Step& step) {
        step(1);
        if (Index != kVorka) return;
        const QString code = txtCard[kVorka]->text();
        const qsizetype n = code.size();
        // Lengths 1 to 7 and 17 upward are reported, 8 to 16 go on to the lookup, and 0 passes
        // here and ends at the next step. The return keeps a code of wrong length from drawing a
        // second message.
        if (n > kVorkaMax || (n >= 1 && n < kVorkaMin)) {
            QApplication::beep();
            ui::MsgBox(mPublic::GetResourceString(kVorkaCodeLength), ui::vbInformation,
                       mPublic::GetResourceString(kCardDataBoxTitle));
            return;
        }
        step(2);
        if (n == 0) return;
        if (core::CredentialSupportObject()->CountVorkaCodeUsers(s.CredentialId, currentIDF(cmbIDF), code) > 0) {
            QApplication::beep();
            ui::MsgBox(mPublic::GetResourceString(kVorkaCodeInUse), ui::vbExclamation,
                       mPublic::GetResourceString(kCardDataBoxTitle));
        }
    });
}

void frmCredential::cmdConcatenateUDF_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmdConcatenateUDF_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        frmConcatenateUDFs::instance().ShowForm();
    });
}

void frmCredential::udcEnrollmentStation_CardData(const QString& Code)
{
    // A card presented writes the VORKA box whatever the mode; its checks wait for the box's leaving or
    // the save.
    txtCard[kVorka]->setText(Code);
}

void frmCredential::udcEnrollmentStation_PortAddressChanged(int16_t Port)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.udcEnrollmentStation_PortAddressChanged"));
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::SaveEnrollmentStationPortAddress(Port);
    });
}

// The port follows two conditions, template mode and the enabled state of the card frame, so this
// must be called again whenever either changes. A stored port of 0 or less opens nothing.
void frmCredential::OpenOrCloseEnrollmentStation()
{
    if (!udcEnrollmentStation) return;
    if (!state().IsTemplate && fraCard->isEnabled()) {
        int16_t port = mPublic::GetEnrollmentStationPortAddress();
        if (port > 0) udcEnrollmentStation->OpenPort(port);
    } else {
        udcEnrollmentStation->ClosePort();
    }
}

// Joins the values without a separator, in the order of the summary: for "3,7", with field 3
// holding "12" and field 7 holding "AB", the result is "12AB". An error gives an empty string.
QString frmCredential::GetConcatenatedUDFValues(const QString& Summary, frmPerson& Panel)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.GetConcatenatedUDFValues"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        if (Summary.isEmpty()) return QString();
        step(2);
        QString values;
        // Each part is read as a number and rounded to a whole field index, with halves going to
        // the even neighbour by default, so 2.5 becomes 2.
        for (const QString& part : Summary.split(QLatin1Char(',')))
            values += Panel.GetUDFValue(int16_t(std::nearbyint(core::LeadingNumber(part))));
        return values;
    });
}

// Has three outcomes: mapped fields with values fill and lock both boxes, mapped fields without
// values leave only the mark, and no mapping returns the boxes to the operator.
void frmCredential::UDFMappingCallback(int16_t& numudfsMapped, QString& summary, const QString& reason)
{
    const frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.UDFMappingCallback"));
    frame.run([&](core::Step& step) {
        step(1);
        // The values the operator sees where a person is shown beside the editor, else those stored.
        QString values;
        frmPerson* shownBy = nullptr;
        if (s.Parent) {
            if (s.Parent->Name().compare(QStringLiteral("frmMainView"), Qt::CaseInsensitive) == 0) {
                // isHidden tells whether the tabs themselves were hidden, not whether they are on
                // screen, so tabs inside a window that isn't showing still count as shown.
                if (frmPerson::exists() && frmPerson::instance().tabsPerson && !frmPerson::instance().tabsPerson->isHidden())
                    shownBy = &frmPerson::instance();
            } else {
                shownBy = s.Parent->PersonEditor();
            }
        }
        // With no parent, or a parent that gives no person editor, the pointer is still null and
        // the stored values are used.
        values = shownBy ? GetConcatenatedUDFValues(summary, *shownBy) : mPublic::FetchConcatenatedUDFValues(s.CredentialId, summary);
        step(2);
        if (numudfsMapped != 0 && !values.isEmpty()) {
            // The record keeps 50 characters of card data; the code is made of every value.
            txtCard[kData]->setText((mPublic::UdfCardDataMark + values).left(kStoredCardData));
            txtCard[kData]->setEnabled(false);
            txtCard[kVorka]->setEnabled(false);
            QString code;
            // With 60 characters of values the data box holds the mark and as many of them as fit
            // in 50, but the code is made from all 60. It can't be rebuilt from the box text.
            if (mPublic::GenerateVorkaCode(s.CredentialId, values, currentIDF(cmbIDF), selectedFormat(cmbCardType), code))
                txtCard[kVorka]->setText(code);
            return;
        }
        // The fields are mapped but hold nothing, so the code is cleared; otherwise a code made
        // from earlier data would stay beside the bare mark.
        step(3);
        if (numudfsMapped != 0) {
            txtCard[kData]->setText(mPublic::UdfCardDataMark);
            txtCard[kData]->setEnabled(false);
            txtCard[kVorka]->setEnabled(false);
            txtCard[kVorka]->clear();
            return;
        }
        // Nothing is mapped from here on. Only the operator input reason empties the boxes; with
        // another reason their text is kept.
        step(4);
        if (reason.compare(QStringLiteral("OPERATORINPUT"), Qt::CaseInsensitive) == 0) {
            txtCard[kData]->clear();
            txtCard[kVorka]->clear();
        }
        step(5);
        // In a template the boxes keep the enabled state they already had.
        if (!s.IsTemplate) {
            txtCard[kData]->setEnabled(true);
            txtCard[kVorka]->setEnabled(true);
        }
    });
}
