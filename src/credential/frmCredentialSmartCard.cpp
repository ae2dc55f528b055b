// The active side of the fingerprint and smart-card tab: the reader list, a new GUID, a card read and a
// card write (which also fill the card and keypad fields of the General tab), Clear, the enrolment of
// one fingerprint template per hand, and the save of the tab's data after the credential was stored.
#include "credential/frmCredential.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/Preferences.h"
#include "credential/BiometricPicture.h"
#include "platform/controls/Control.h"
#include "platform/controls/DatePicker.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const QColor kOtherFinger(255, 255, 255);

// The tab's numbers go onto the card as they are checked: digits only, no sign, point or exponent.
bool isDigits(const QString& text)
{
    // Needed because the loop below runs zero times for an empty string and would let it through
    // as numeric.
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The status line of a blocking read or write: shown at once, since the window does not repaint until
// the reader answers, and emptied on every way out.
class StatusLine {
public:
    StatusLine(QLabel* label, const QString& text) : label_(label)
    {
        label_->setText(text);
        // setText alone only schedules a paint for the event loop; repaint() draws before it
        // returns, and so before the blocking call starts.
        label_->repaint();
    }
    ~StatusLine() { label_->clear(); }
    // A copy would empty the label when it died, while the operation it announces was still
    // running.
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

private:
    QLabel* label_;
};

} // namespace

// Fills the reader list in the order the helper gives. With no readers the loop does not run, so
// no reader is set and the combo stays as it was.
void frmCredential::GetReaders()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.GetReaders"));
    frame.run([&](core::Step& step) {
        step(1);
        QString errorText;
        const QStringList readers = SmartCardHelper().GetReaders(errorText);
        step(2);
        // A failure is not shown here. The operator learns of it through the empty list, which the
        // read, write and enrolment steps test before they start.
        if (!errorText.isEmpty()) return;
        step(3);
        for (int i = 0; i < readers.size(); ++i) {
            PCSCReaders_Combo->insertItem(i, readers[i]);
            if (i == 0) {
                // The first reader becomes the helper's current one without a message on failure;
                // a choice from PCSCReaders_Combo_Change does report it.
                SetReader(readers[0], false);
                PCSCReaders_Combo->setCurrentIndex(0);
            }
        }
    });
}

void frmCredential::SetReader(const QString& ReaderName, bool ShowFailure)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.SetReader"));
    frame.run([&](core::Step& step) {
        step(1);
        // The helper call stands left of the &&, so the reader is set in both cases; ShowFailure
        // decides only whether a failure is told.
        if (!SmartCardHelper().SetReader(ReaderName) && ShowFailure) ui::MsgBox(QStringLiteral("Failed to set PCSC Reader!"));
    });
}

void frmCredential::PCSCReaders_Combo_Change()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.PCSCReaders_Combo_Change"));
    frame.run([&](core::Step& step) {
        step(1);
        SetReader(PCSCReaders_Combo->currentText(), true);
    });
}

void frmCredential::Generate_Button_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.Generate_Button_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // Only the box changes. The new GUID reaches a card or the database when
        // WriteCard_Button_Click or SaveBiometric reads the box.
        GUID_TextBox->setText(SmartCardHelper().GetGUID());
    });
}

bool frmCredential::CheckReaderForRead()
{
    // Tests the list, not the device: a reader that was listed and has since been unplugged passes
    // here, and the read itself has to report it.
    if (PCSCReaders_Combo->count() > 0) return true;
    ui::MsgBox(QStringLiteral("No available reader to read from card."));
    return false;
}

// Puts a card's data on both tabs, for a card just read and for one just written. The PIN box has
// to be filled before the code fields at the end, which are taken from it.
void frmCredential::ShowCardData(const hostapi::SmartCardRecord& Card, bool TakeTemplates)
{
    FirstName_TextBox->setText(Card.FirstName);
    LastName_TextBox->setText(Card.LastName);
    GUID_TextBox->setText(Card.Guid);
    PanelID_TextBox->setText(Card.PanelID);
    PIN_TextBox->setText(Card.PIN);
    credential::SetPickerQuietly(Issued_DTPicker, Card.IssueDate);
    credential::SetPickerQuietly(Expires_DTPicker, Card.ExpirationDate);
    SiteID_TextBox->setText(Card.SiteID);
    CSN_TextBox->setText(Card.CSN);
    // The templates have no box on the tab, so they go into the form's own record, from which the
    // card write and SaveBiometric take them. A write passes false, because the templates it sent
    // came from that record.
    if (TakeTemplates) {
        SmartCardRecord().Template1 = Card.Template1;
        SmartCardRecord().Template2 = Card.Template2;
    }
    // The card's dates become the credential's: the save then checks the host's schedule as for dates the
    // operator changed.
    credential::SetPickerQuietly(DTPicker1[1], Card.IssueDate);
    // This field is text, not a picker, so the date is written in the configured format after its
    // conversion to Qt's pattern letters. An invalid date gives an empty string.
    txtExpirationDateOrUDF->setText(Card.ExpirationDate.toString(core::ToQtDateTimeFormat(mPublic::GetDateFormat(true))));
    state().m_DatesChanged = true;
    // A smart card carries its serial number in card format 43, the 43rd entry of the format list.
    constexpr int kSmartCardFormatPosition = 42;
    // Position 42 needs at least 43 entries: a count of 42 is refused, 43 passes. QComboBox does
    // not report an index past the end, so the short list is caught here.
    if (cmbCardType->count() <= kSmartCardFormatPosition) controls::throwError(controls::err::InvalidPropertyValue);
    cmbCardType->setCurrentIndex(kSmartCardFormatPosition);
    cmbIDF->setCurrentIndex(7);
    // CardInfo may be absent; both boxes are then emptied, so that no number of an earlier card
    // stays in them.
    txtCard[1]->setText(Card.CardInfo ? Card.CardInfo->CSN : QString());
    txtCard[2]->setText(Card.CardInfo ? Card.CardInfo->Vorka : QString());
    // The code and its length come from the same box, so they agree: a PIN of 1234 gives the code
    // 1234 and the length 4.
    txtCode[1]->setText(PIN_TextBox->text());
    txtCode[0]->setText(QString::number(PIN_TextBox->text().size()));
}

void frmCredential::ReadCard_Button_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.ReadCard_Button_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!CheckReaderForRead()) return;
        step(2);
        // Lives to the end of the lambda, so the text stays on the label while a message box below
        // is open, and goes on a return or an exception.
        const StatusLine status(lblBiometricStatus, QStringLiteral("Reading from card, please wait......"));
        step(3);
        QString errorText;
        const hostapi::SmartCardRecordPtr card = SmartCardHelper().ReadData(errorText);
        step(4);
        // The helper can fail in two ways: with a text of its own, shown as it is, or with neither
        // text nor record, which gets the general message below.
        if (!errorText.isEmpty()) {
            ui::MsgBox(errorText);
            return;
        }
        step(5);
        if (!card) {
            ui::MsgBox(QStringLiteral("No data read from Reader, please check to see if your Reader\r\n"
                                      "is connected and the card to be read is placed on the Reader."));
            return;
        }
        step(6);
        ShowCardData(*card, true);
    });
}

// Stops at the first refusal, so the operator sees one message at a time. Names, GUID and dates
// are not checked.
bool frmCredential::ValidateCardWriteFields()
{
    struct Check {
        QLineEdit* box;
        const char* empty;
        const char* notNumeric;
    };
    if (PCSCReaders_Combo->count() == 0) {
        ui::MsgBox(QStringLiteral("No available reader to write to card."));
        return false;
    }
    const Check checks[] = {
        {PanelID_TextBox, "Please enter a Panel ID.", "Panel ID must be numeric number."},
        {SiteID_TextBox, "Please enter a Site ID.", "Site ID must be numeric number."},
        {PIN_TextBox, "Please enter a PIN of at least 4 digits.", "PIN must be numeric number."},
    };
    for (const Check& c : checks) {
        const QString text = c.box->text().trimmed();
        // An empty box takes the first text, anything but digits the second, and null means the
        // box passes. For example, " 12a " is trimmed to "12a" and refused as not numeric.
        const char* refusal = text.isEmpty() ? c.empty : !isDigits(text) ? c.notNumeric : nullptr;
        if (refusal) {
            ui::MsgBox(QString::fromLatin1(refusal));
            return false;
        }
    }
    // Kept apart from the table because only the PIN has a minimum length. The loop has already
    // ensured that it is digits: 123 has size 3 and is refused, 1234 passes.
    if (PIN_TextBox->text().trimmed().size() <= 3) {
        ui::MsgBox(QStringLiteral("PIN must be at least 4 digits."));
        return false;
    }
    return true;
}

void frmCredential::WriteCard_Button_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.WriteCard_Button_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!ValidateCardWriteFields()) return;
        step(2);
        const StatusLine status(lblBiometricStatus, QStringLiteral("Writing to card, please wait......"));
        step(3);
        // A new record, not the form's, so the fields gathered for the card do not alter what
        // SaveBiometric will store.
        auto record = std::make_shared<hostapi::SmartCardRecord>();
        record->FirstName = FirstName_TextBox->text();
        record->LastName = LastName_TextBox->text();
        record->Guid = GUID_TextBox->text();
        // The numbers as they were checked.
        record->PanelID = PanelID_TextBox->text().trimmed();
        record->PIN = PIN_TextBox->text().trimmed();
        record->IssueDate = Issued_DTPicker->dateTime();
        record->ExpirationDate = Expires_DTPicker->dateTime();
        record->SiteID = SiteID_TextBox->text().trimmed();
        // Taken from the form's record, since no control on the tab holds them.
        record->Template1 = SmartCardRecord().Template1;
        record->Template2 = SmartCardRecord().Template2;
        step(4);
        QString errorText;
        const hostapi::SmartCardRecordPtr written = SmartCardHelper().WriteData(record, errorText);
        step(5);
        if (!errorText.isEmpty()) {
            ui::MsgBox(errorText);
            return;
        }
        step(6);
        // A result without a serial number counts as a failed write, even when the helper gave no
        // error text.
        if (!written || written->CSN.isEmpty()) {
            ui::MsgBox(QStringLiteral("Unable to write to card. Please make sure reader is available and a\r\n"
                                      "card is correctly placed on the reader for write."));
            return;
        }
        step(7);
        // Shows what the helper returned, not what was typed, so the serial number of the written
        // card reaches the CSN box and the General tab gets the card's values.
        ShowCardData(*written, false);
        ui::MsgBox(QStringLiteral("Data successfully written to card!"));
    });
}

void frmCredential::Clear_Button_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.Clear_Button_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // Comes first, so that the steps below have the last word on the fields they clear. The
        // name and GUID boxes are not among those cleared in step 3.
        LoadBiometricData(state().CredentialId);
        step(2);
        SmartCardHelper().ClearData();
        step(3);
        for (QLineEdit* box : {PanelID_TextBox, PIN_TextBox, SiteID_TextBox, CSN_TextBox}) box->clear();
        step(4);
        // One reading of the clock serves both pickers, so expiry is one calendar year after
        // issue; from 29 February, addYears gives 28 February.
        const QDateTime now = core::Now();
        credential::SetPickerQuietly(Issued_DTPicker, now);
        credential::SetPickerQuietly(Expires_DTPicker, now.addYears(1));
        step(5);
        // Covers the boxes of both hands, so no finger keeps a highlight from before.
        for (int hand = 0; hand < 2; ++hand)
            for (auto* box : FingerBoxes(hand)) box->setBackColor(kOtherFinger);
        step(6);
        ClearBiometricImages();
    });
}

// Shared by the two enrolment buttons: 1 stands for the left picture and 2 for the right. The
// error frame is named after the button, so a report tells which one was pressed.
void frmCredential::EnrollTemplate(int32_t TemplateNumber)
{
    core::ErrorFrame frame(TemplateNumber == 1 ? QStringLiteral("frmCredential.Enrollment1_Button_Click")
                                               : QStringLiteral("frmCredential.Enrollment2_Button_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (PCSCReaders_Combo->count() == 0) {
            ui::MsgBox(QStringLiteral("You must set a reader before you can enroll a template."));
            return;
        }
        step(2);
        // The result is not used; the accessor runs before m_SmartCardRecord itself is handed to
        // the helper, an order SaveBiometric keeps too.
        SmartCardRecord();
        bool success = false;
        QString errorText;
        const QByteArray image = SmartCardHelper().EnrollTemplate(TemplateNumber, m_SmartCardRecord, success, errorText);
        step(3);
        // The text and the success flag are judged separately: a message that comes with success
        // is shown and the picture is still painted.
        if (!errorText.isEmpty()) ui::MsgBox(errorText);
        step(4);
        if (!success) return;
        step(5);
        credential::BiometricPicture* picture = TemplateNumber == 1 ? LeftFinger_Picture : RightFinger_Picture;
        picture->PaintPicture(PictureFromBytes(image, 0, int32_t(image.size())));
        picture->repaint();
    });
}

void frmCredential::Enrollment1_Button_Click() { EnrollTemplate(1); }
void frmCredential::Enrollment2_Button_Click() { EnrollTemplate(2); }

// Fills the form's record in place, so templates already in it are saved along with the fields.
// The boxes are taken as typed, without the trimming and digit checks of a card write. The id is a
// parameter and is not read from state().
void frmCredential::SaveBiometric(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.SaveBiometric"));
    frame.run([&](core::Step& step) {
        step(1);
        hostapi::SmartCardRecord& record = SmartCardRecord();
        record.FirstName = FirstName_TextBox->text();
        record.LastName = LastName_TextBox->text();
        record.Guid = GUID_TextBox->text();
        record.PanelID = PanelID_TextBox->text();
        record.PIN = PIN_TextBox->text();
        record.IssueDate = Issued_DTPicker->dateTime();
        record.ExpirationDate = Expires_DTPicker->dateTime();
        record.SiteID = SiteID_TextBox->text();
        record.CSN = CSN_TextBox->text();
        record.CredentialId = CredentialId;
        record.LeftFingerIndex = m_LeftFingerIndex;
        record.RightFingerIndex = m_RightFingerIndex;
        step(2);
        // A local copy, so state().AddNew keeps its value whatever SaveData does with the
        // argument.
        bool isNew = state().AddNew;
        QString errorText;
        SmartCardHelper().SaveData(m_SmartCardRecord, isNew, errorText);
        step(3);
        // The failure is only shown; nothing is returned, so the caller cannot tell that the save
        // failed.
        if (!errorText.isEmpty()) ui::MsgBox(errorText);
    });
}
