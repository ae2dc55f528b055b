// The fingerprint and smart-card tab: whether it is offered, its controls, the fill when the editor
// opens, the finger choice of each hand, the expiration guard and the finger check before a save.
#include "credential/frmCredential.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "credential/BiometricPicture.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/DatePicker.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using platform::window::placeTwips;

// These back colours are how a finger box shows whether it is the chosen one. The choice itself is
// held in m_LeftFingerIndex and m_RightFingerIndex, so colour and index have to be changed
// together.
const QColor kChosenFinger(0, 128, 0);
const QColor kOtherFinger(255, 255, 255);

// The control is created as a child of parent, so Qt deletes it with the parent and the raw
// pointers kept in frmCredential need no delete. Position and size are in twips, relative to the
// parent.
template <class W>
W* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    placeTwips(w, left, top, width, height);
    return w;
}

// The label starts 30 twips below the given top, so a caption can be passed the same top as the
// box beside it: 300 puts the label at 330.
QLabel* caption(QWidget* parent, const char* text, int left, int top, int width)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    placeTwips(l, left, top + 30, width, 255);
    return l;
}

QLineEdit* box(QWidget* parent, const char* name, int left, int top, int width, int maxLength, bool enabled = true)
{
    auto* b = place<QLineEdit>(parent, name, left, top, width, 315);
    // A maxLength of 0 means no limit of its own: the box then keeps the QLineEdit default.
    if (maxLength > 0) b->setMaxLength(maxLength);
    // A disabled box only shuts out typing. setText still works on it, which is how the GUID and
    // name boxes are filled.
    b->setEnabled(enabled);
    return b;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, int left, int top, int width)
{
    auto* b = place<QPushButton>(parent, name, left, top, width, 375);
    b->setText(QString::fromLatin1(text));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then click
    // one of these while the operator is in the tab.
    b->setAutoDefault(false);
    return b;
}

// The name and label of each finger box, left to right as the hand lies palm down.
struct FingerPlace {
    const char* name;
    const char* label;
};
// The order here is the order on the screen. For the left hand it is also the order of the finger
// codes, 1 for the pinky to 5 for the thumb.
constexpr FingerPlace kLeftHand[] = {{"LeftPinky_Picture", "Pinky"}, {"LeftRing_Picture", "Ring"},
                                     {"LeftMiddle_Picture", "Middle"}, {"LeftIndex_Picture", "Index"},
                                     {"LeftThumb_Picture", "Thumb"}};
// The right hand is mirrored: the thumb is drawn first, so a position in this table is not the
// finger code minus one. FingerBoxes gives the boxes in code order.
constexpr FingerPlace kRightHand[] = {{"RightThumb_Picture", "Thumb"}, {"RightIndex_Picture", "Index"},
                                      {"RightMiddle_Picture", "Middle"}, {"RightRing_Picture", "Ring"},
                                      {"RightPinky_Picture", "Pinky"}};

} // namespace

// Frame1 must exist before this runs, since every control here is placed in it or in one of the
// hand frames inside it. The signals are connected last, once all the member pointers are set.
void frmCredential::buildBiometricsControls()
{
    QGroupBox* f = Frame1;
    caption(f, "SC Readers:", 120, 300, 1035);
    PCSCReaders_Combo = place<QComboBox>(f, "PCSCReaders_Combo", 1200, 300, 2835, 315);
    caption(f, "GUID:", 4200, 300, 615);
    GUID_TextBox = box(f, "GUID_TextBox", 4860, 300, 3015, 0, false);
    Generate_Button = button(f, "Generate_Button", "Generate", 7980, 270, 915);

    caption(f, "First Name:", 120, 720, 1035);
    FirstName_TextBox = box(f, "FirstName_TextBox", 1200, 720, 1815, 0, false);
    caption(f, "Last Name:", 3120, 720, 1035);
    LastName_TextBox = box(f, "LastName_TextBox", 4200, 720, 1815, 0, false);
    caption(f, "Panel ID:", 6120, 720, 915);
    PanelID_TextBox = box(f, "PanelID_TextBox", 7080, 720, 1815, 15);

    caption(f, "Site ID:", 120, 1140, 1035);
    SiteID_TextBox = box(f, "SiteID_TextBox", 1200, 1140, 1815, 16);
    caption(f, "PIN:", 3120, 1140, 1035);
    PIN_TextBox = box(f, "PIN_TextBox", 4200, 1140, 1815, 8);
    caption(f, "CSN:", 6120, 1140, 915);
    CSN_TextBox = box(f, "CSN_TextBox", 7080, 1140, 1815, 25, false);

    caption(f, "Issued:", 120, 1560, 1035);
    Issued_DTPicker = place<controls::DatePicker>(f, "Issued_DTPicker", 1200, 1560, 1815, 315);
    caption(f, "Expires:", 3120, 1560, 1035);
    Expires_DTPicker = place<controls::DatePicker>(f, "Expires_DTPicker", 4200, 1560, 1815, 315);
    Clear_Button = button(f, "Clear_Button", "Clear", 6120, 1530, 855);
    ReadCard_Button = button(f, "ReadCard_Button", "Read", 7080, 1530, 855);
    WriteCard_Button = button(f, "WriteCard_Button", "Write", 8040, 1530, 855);

    lblBiometricStatus = place<QLabel>(f, "lblBiometricStatus", 120, 1980, 8775, 255);
    QPalette status = lblBiometricStatus->palette();
    status.setColor(QPalette::WindowText, QColor(0, 192, 0));
    lblBiometricStatus->setPalette(status);

    // Builds the frame of one hand: five small finger boxes with labels, the large fingerprint
    // picture and the enroll button. The last two go straight into the caller's members through
    // the reference parameters. The small boxes are returned in screen order, for the caller to
    // assign to the named members.
    auto hand = [&](const char* name, const char* title, int left, const FingerPlace (&fingers)[5],
                    credential::BiometricPicture*& large, QPushButton*& enroll, const char* enrollName,
                    const char* enrollText) {
        auto* frame = place<QGroupBox>(f, name, left, 2220, 4335, 2460);
        frame->setTitle(QString::fromLatin1(title));
        std::array<credential::BiometricPicture*, 5> boxes{};
        for (int i = 0; i < 5; ++i) {
            // The boxes stand 810 twips apart and are 615 wide. The fifth starts at 240 + 810 * 4
            // = 3480 and ends at 4095, inside the frame's width of 4335.
            boxes[i] = place<credential::BiometricPicture>(frame, fingers[i].name, 240 + 810 * i, 300, 615, 495);
            auto* l = place<QLabel>(frame, "", 240 + 810 * i, 825, 615, 255);
            l->setText(QString::fromLatin1(fingers[i].label));
            l->setAlignment(Qt::AlignHCenter);
        }
        // Created without an object name, because the helper is not told which hand it builds for.
        // The caller names the picture right after the call.
        large = place<credential::BiometricPicture>(frame, "", 240, 1110, hostapi::FingerPictureWidthTwips,
                                                    hostapi::FingerPictureHeightTwips);
        enroll = button(frame, enrollName, enrollText, 2220, 1950, 1935);
        return boxes;
    };
    const auto left = hand("fraLeftHand", "Left Hand", 120, kLeftHand, LeftFinger_Picture, Enrollment1_Button,
                           "Enrollment1_Button", "Enroll Template 1");
    LeftFinger_Picture->setObjectName(QStringLiteral("LeftFinger_Picture"));
    LeftPinky_Picture = left[0];
    LeftRing_Picture = left[1];
    LeftMiddle_Picture = left[2];
    LeftIndex_Picture = left[3];
    LeftThumb_Picture = left[4];
    const auto right = hand("fraRightHand", "Right Hand", 4560, kRightHand, RightFinger_Picture, Enrollment2_Button,
                            "Enrollment2_Button", "Enroll Template 2");
    RightFinger_Picture->setObjectName(QStringLiteral("RightFinger_Picture"));
    // Screen order again: position 0 of the right hand is the thumb and position 4 the pinky.
    RightThumb_Picture = right[0];
    RightIndex_Picture = right[1];
    RightMiddle_Picture = right[2];
    RightRing_Picture = right[3];
    RightPinky_Picture = right[4];
    for (auto* picture : {LeftFinger_Picture, RightFinger_Picture}) picture->setBackColor(Qt::white);
    connectBiometrics();
}

void frmCredential::connectBiometrics()
{
    for (int hand = 0; hand < 2; ++hand) {
        // The boxes come in finger-code order for both hands, so the code captured for a click is
        // the array position plus one, whatever the box's place on the screen.
        const auto boxes = FingerBoxes(hand);
        for (int code = 1; code <= 5; ++code)
            connect(boxes[code - 1], &credential::BiometricPicture::Click, this,
                    [this, hand, code] { FingerBox_Click(hand, uint8_t(code)); });
    }
    connect(Expires_DTPicker, &controls::DatePicker::Change, this, [this] { Expires_DTPicker_Change(); });
    // Only the operator's pick makes a reader current; the fill's own selection does not count.
    connect(PCSCReaders_Combo, qOverload<int>(&QComboBox::activated), this, [this] { PCSCReaders_Combo_Change(); });
    connect(Generate_Button, &QPushButton::clicked, this, [this] { Generate_Button_Click(); });
    connect(ReadCard_Button, &QPushButton::clicked, this, [this] { ReadCard_Button_Click(); });
    connect(WriteCard_Button, &QPushButton::clicked, this, [this] { WriteCard_Button_Click(); });
    connect(Clear_Button, &QPushButton::clicked, this, [this] { Clear_Button_Click(); });
    connect(Enrollment1_Button, &QPushButton::clicked, this, [this] { Enrollment1_Button_Click(); });
    connect(Enrollment2_Button, &QPushButton::clicked, this, [this] { Enrollment2_Button_Click(); });
}

// Position is the finger code minus one for both hands. FingerBoxes(1)[0] is therefore the right
// pinky, although it is drawn last in its frame. Any Hand other than 0 is taken as the right one.
std::array<credential::BiometricPicture*, 5> frmCredential::FingerBoxes(int Hand) const
{
    if (Hand == 0) return {LeftPinky_Picture, LeftRing_Picture, LeftMiddle_Picture, LeftIndex_Picture, LeftThumb_Picture};
    return {RightPinky_Picture, RightRing_Picture, RightMiddle_Picture, RightIndex_Picture, RightThumb_Picture};
}

// The helper is created at the first call and kept in the member, so later calls work with the
// same object.
hostapi::SmartCardHelper& frmCredential::SmartCardHelper()
{
    if (!m_SmartCardHelper) m_SmartCardHelper = hostapi::CreateObject<hostapi::SmartCardHelper>();
    return *m_SmartCardHelper;
}

// The record is created at the first call and then shared by the tab's methods. It holds the image
// and template bytes behind the pictures, which the pictures themselves cannot give back.
hostapi::SmartCardRecord& frmCredential::SmartCardRecord()
{
    if (!m_SmartCardRecord) m_SmartCardRecord = std::make_shared<hostapi::SmartCardRecord>();
    return *m_SmartCardRecord;
}

bool frmCredential::BiometricsEnabled()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.BiometricsEnabled"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto rs = core::DB().Execute(QStringLiteral(
            "select Value from Registry where Application = 'Korvex' and Property = 'EnableBiometrics'"));
        step(2);
        // Stays "0" when the Registry table has no such row, so a missing setting means biometrics
        // off. With several rows the last one read decides.
        QString value = QStringLiteral("0");
        for (; !rs.EOF_(); rs.MoveNext()) value = rs.Fields(QStringLiteral("Value")).toString();
        step(3);
        rs.Close();
        // Exactly "1": a blank or another spelling leaves biometrics off.
        return value == QStringLiteral("1");
    });
}

// Fills the tab in layers: defaults first, then either the user's name for a new credential or the
// stored row, and finally a name and GUID where the row gave none. A credential without a stored
// row thus still gets dates, an owner's name and a GUID.
void frmCredential::LoadBiometricData(int32_t CredentialId)
{
    frmCredentialState& s = state();
    // Cleared before anything can fail and set again only at the two successful ends, so an error
    // halfway leaves it false and the partly filled tab is not taken for a loaded one.
    s.m_BiometricsLoaded = false;
    core::ErrorFrame frame(QStringLiteral("frmCredential.LoadBiometricData"));
    frame.run([&](core::Step& step) {
        step(1);
        const QDateTime now = core::Now();
        // Defaults of now and one year later, which stay when no stored row replaces them.
        credential::SetPickerQuietly(Issued_DTPicker, now);
        credential::SetPickerQuietly(Expires_DTPicker, now.addYears(1));
        step(2);
        // Must come before the row is read: it empties the record and sets both finger indexes to
        // 0, which would otherwise wipe what the row supplies.
        ClearBiometricImages();
        step(3);
        if (s.AddNew) {
            // A record being added has no stored data, whatever CredentialId (its template) holds.
            GUID_TextBox->setText(SmartCardHelper().GetGUID());
            auto rs = core::DB().Execute(QStringLiteral("select FirstName, LastName from Users where HostUserID = ?"),
                                         {s.HostUserId});
            for (; !rs.EOF_(); rs.MoveNext()) {
                FirstName_TextBox->setText(rs.Fields(QStringLiteral("FirstName")).toString());
                LastName_TextBox->setText(rs.Fields(QStringLiteral("LastName")).toString());
            }
            rs.Close();
            s.m_BiometricsLoaded = true;
            // Leaves the lambda before the stored-row query, which is why the flag is set here as
            // well as at the end.
            return;
        }
        step(4);
        auto rs = core::DB().Execute(QStringLiteral("select * from Biometric_Credentials where CredentialID = ?"),
                                     {CredentialId});
        for (; !rs.EOF_(); rs.MoveNext()) {
            auto text = [&](const char* name) { return rs.Fields(QString::fromLatin1(name)).toString(); };
            step(41);
            FirstName_TextBox->setText(text("FirstName"));
            LastName_TextBox->setText(text("LastName"));
            GUID_TextBox->setText(text("Guid"));
            PanelID_TextBox->setText(text("PanelID"));
            PIN_TextBox->setText(text("PIN"));
            step(42);
            credential::SetPickerQuietly(Issued_DTPicker, rs.Fields(QStringLiteral("IssueDate")).toDateTime());
            credential::SetPickerQuietly(Expires_DTPicker, rs.Fields(QStringLiteral("ExpirationDate")).toDateTime());
            step(43);
            SiteID_TextBox->setText(text("SiteID"));
            CSN_TextBox->setText(text("CSN"));
            step(44);
            // A null column reads as 0, which means that no finger is chosen for the hand.
            m_LeftFingerIndex = uint8_t(rs.Fields(QStringLiteral("LeftFingerIndex")).toInt());
            m_RightFingerIndex = uint8_t(rs.Fields(QStringLiteral("RightFingerIndex")).toInt());
            SmartCardRecord().LeftFingerIndex = m_LeftFingerIndex;
            SmartCardRecord().RightFingerIndex = m_RightFingerIndex;
            step(45);
            const uint8_t codes[2] = {m_LeftFingerIndex, m_RightFingerIndex};
            // The range check keeps 0 and any stray stored value from indexing outside the five
            // boxes. A right-hand code of 4 colours FingerBoxes(1)[3], the right index finger.
            for (int hand = 0; hand < 2; ++hand)
                if (codes[hand] >= 1 && codes[hand] <= 5) FingerBoxes(hand)[codes[hand] - 1]->setBackColor(kChosenFinger);
            step(46);
            // The record keeps the bytes exactly as stored, and only a resized copy is painted.
            // Keep the two apart, or the reduced picture would replace the original in the record.
            // A null column empties the record's bytes and leaves the picture cleared.
            auto finger = [&](const char* column, QByteArray& into, credential::BiometricPicture* picture) {
                const QVariant stored = rs.Fields(QString::fromLatin1(column));
                into = stored.isNull() ? QByteArray() : stored.toByteArray();
                if (stored.isNull()) return;
                const QByteArray shown = SmartCardHelper().ResizeImageBytes(into);
                picture->PaintPicture(PictureFromBytes(shown, 0, int32_t(shown.size())));
                picture->repaint();
            };
            finger("LeftFinger", SmartCardRecord().LeftFinger, LeftFinger_Picture);
            step(47);
            finger("RightFinger", SmartCardRecord().RightFinger, RightFinger_Picture);
            step(48);
            const QVariant t1 = rs.Fields(QStringLiteral("TemplateData1"));
            const QVariant t2 = rs.Fields(QStringLiteral("TemplateData2"));
            SmartCardRecord().Template1 = t1.isNull() ? QByteArray() : t1.toByteArray();
            SmartCardRecord().Template2 = t2.isNull() ? QByteArray() : t2.toByteArray();
        }
        step(5);
        rs.Close();
        step(6);
        // Reached with an empty name both when there is no stored row and when the row's first
        // name is blank. The owner is then found through UserCredentials, and templates are left
        // out by IsTemplate = 0.
        if (FirstName_TextBox->text().isEmpty()) {
            auto owner = core::DB().Execute(
                QStringLiteral("select UserCredentials.HostUserID as HostUserID, FirstName, LastName from UserCredentials"
                               " left join Users on Users.HostUserID = UserCredentials.HostUserID"
                               " where CredentialId = ? and IsTemplate = 0"),
                {CredentialId});
            for (; !owner.EOF_(); owner.MoveNext()) {
                // Rows without a real owner are passed over, so they cannot overwrite the name
                // boxes.
                if (owner.Fields(QStringLiteral("HostUserID")).toInt() <= 0) continue;
                FirstName_TextBox->setText(owner.Fields(QStringLiteral("FirstName")).toString());
                LastName_TextBox->setText(owner.Fields(QStringLiteral("LastName")).toString());
            }
            owner.Close();
        }
        step(7);
        // A stored GUID is kept; one is generated only when the box is still empty. It is just
        // shown here, and nothing is written to the database.
        if (GUID_TextBox->text().isEmpty()) GUID_TextBox->setText(SmartCardHelper().GetGUID());
        s.m_BiometricsLoaded = true;
    });
}

// Empties the image and template bytes, the two large pictures and the chosen finger of each hand
// together, so that no index outlives its picture. The text boxes and dates are not touched.
void frmCredential::ClearBiometricImages()
{
    hostapi::SmartCardRecord& record = SmartCardRecord();
    record.LeftFinger.clear();
    record.RightFinger.clear();
    record.Template1.clear();
    record.Template2.clear();
    LeftFinger_Picture->Cls();
    RightFinger_Picture->Cls();
    m_LeftFingerIndex = 0;
    m_RightFingerIndex = 0;
}

QImage frmCredential::PictureFromBytes(const QByteArray& Bytes, int32_t Start, int32_t Length)
{
    // The sum is done in qsizetype because two large int32_t values could overflow before the
    // comparison. A negative start, an empty length or a range past the end gives a null image.
    if (Start < 0 || Length <= 0 || Start + qsizetype(Length) > Bytes.size()) return {};
    // Qt finds the image format from the bytes themselves, and bytes it cannot decode also give a
    // null image.
    return QImage::fromData(Bytes.mid(Start, Length));
}

// One finger can be chosen per hand. Hand 1 with Code 2 turns the right ring box green and the
// other four white, then stores 2 in m_RightFingerIndex. Clicking the chosen box again keeps it
// chosen.
void frmCredential::FingerBox_Click(int Hand, uint8_t Code)
{
    if (Code < 1 || Code > 5) return;
    const auto boxes = FingerBoxes(Hand);
    for (int i = 0; i < 5; ++i) boxes[i]->setBackColor(i == Code - 1 ? kChosenFinger : kOtherFinger);
    (Hand == 0 ? m_LeftFingerIndex : m_RightFingerIndex) = Code;
}

// An expiration equal to the issue date and time is accepted. An earlier one is reported and
// replaced by the issue date plus one year, not by the value the picker held before.
void frmCredential::Expires_DTPicker_Change()
{
    if (Expires_DTPicker->dateTime() >= Issued_DTPicker->dateTime()) return;
    ui::MsgBox(QStringLiteral("Expiration date must be after issue date."));
    credential::SetPickerQuietly(Expires_DTPicker, Issued_DTPicker->dateTime().addYears(1));
}

// Returns false after the first problem, with the left hand checked before the right. Only a
// picture without a chosen finger is refused: a finger chosen without a picture passes, and so
// does a hand with neither.
bool frmCredential::ValidateFingerSelection()
{
    if (LeftFinger_Picture->HasPicture() && m_LeftFingerIndex == 0) {
        ui::MsgBox(QStringLiteral("Please select a finger index for user's left hand."));
        return false;
    }
    if (RightFinger_Picture->HasPicture() && m_RightFingerIndex == 0) {
        ui::MsgBox(QStringLiteral("Please select a finger index for user's right hand."));
        return false;
    }
    return true;
}
