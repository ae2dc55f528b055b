// The reader list, card read and write, Clear, enrolment and the save of the tab's data at OK, on the
// stand-in readers of the test's folder.
#include "BiometricsFixture.h"

#include "host/StandInCardFormats.h"

#include <QJsonArray>
#include <QTest>

namespace credentialbiometrics_test {
namespace {

// Works the tab's card and finger functions with folders on disk acting as readers. addReader
// makes such a folder, putCard and putFinger leave files in it, and the editor's buttons reach
// them through a helper obtained from the registered factory. The reader list is made at the
// opening, so addReader has to come before edit, while a finger can be put down with the editor
// open. Data pass from card or finger into the widgets and m_SmartCardRecord, and OK carries them
// on to the Biometric_Credentials table. cardOn reads a card file back to show what a write left
// there.
class SmartCardTest : public BiometricsTest {
protected:
    // A template that makes credentials the OK saves without questions.
    int32_t plainTemplate()
    {
        return addRow({{QStringLiteral("HostUserId"), 0}, {QStringLiteral("IsTemplate"), 1}, {QStringLiteral("IDF"), 0},
                       {QStringLiteral("HostDescription"), QStringLiteral("Plain template")}});
    }
    static QJsonObject demoCard(const QString& serial = QStringLiteral("3051207788"))
    {
        // The card is a JSON object of texts. Templates are raw bytes, so they are put in as
        // base64 and must come out of a read decoded.
        QJsonObject o{{"firstName", "Robert"}, {"lastName", "King"}, {"guid", "{A3E1D5F0-9B2C-4E77-8C1A-55D0E6B2F471}"},
                      {"panelId", "12"}, {"siteId", "7"}, {"pin", "730418"}, {"issueDate", "2026-11-02T08:00:00"},
                      {"expirationDate", "2028-11-02T08:00:00"},
                      {"template1", QString::fromLatin1(QByteArrayLiteral("TPL-ONE").toBase64())},
                      {"template2", QString::fromLatin1(QByteArrayLiteral("TPL-TWO").toBase64())}};
        // An empty serial leaves the key out altogether, which is how a test gets a card without a
        // serial.
        if (!serial.isEmpty()) o.insert(QStringLiteral("serial"), serial);
        return o;
    }
    void fillWriteFields(frmCredential& f, const QString& panel, const QString& site, const QString& pin)
    {
        f.PanelID_TextBox->setText(panel);
        f.SiteID_TextBox->setText(site);
        f.PIN_TextBox->setText(pin);
    }
};

TEST_F(SmartCardTest, WithoutAReaderTheCardAndEnrolButtonsRefuse)
{
    const int32_t id = addCredential();
    // Both ways of having no reader must behave alike. The folder is set before edit in each
    // round, because the opening makes the list from it.
    for (bool folderNamed : {false, true}) {   // no folder named; a folder without readers
        SCOPED_TRACE(folderNamed);
        if (!folderNamed) host->settings().smartCardFolder.clear();
        else host->settings().smartCardFolder = readers.path();
        frmCredential& f = edit(id);
        EXPECT_EQ(f.PCSCReaders_Combo->count(), 0);
        boxes.clear();
        // Panel, site and PIN are filled with valid digits, so the refusal of the write can only
        // come from the missing reader and not from the field checks.
        fillWriteFields(f, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1234"));
        f.ReadCard_Button->click();
        f.WriteCard_Button->click();
        f.Enrollment1_Button->click();
        f.Enrollment2_Button->click();
        // One message for each button, in the order of the clicks. The two enrolments share the
        // same text, so it is expected twice.
        EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("No available reader to read from card."),
                                              QStringLiteral("No available reader to write to card."),
                                              QStringLiteral("You must set a reader before you can enroll a template."),
                                              QStringLiteral("You must set a reader before you can enroll a template.")}));
        // Making a new GUID needs no reader and must go on working when the card buttons refuse.
        const QString guid = f.GUID_TextBox->text();
        f.Generate_Button->click();
        EXPECT_NE(f.GUID_TextBox->text(), guid);
        close();
    }
}

TEST_F(SmartCardTest, TheFirstReaderIsCurrentAndARefusedPickIsReported)
{
    const QString first = addReader(QStringLiteral("Reader A"));
    const QString second = addReader(QStringLiteral("Reader B"));
    // Only the first reader gets a card, so a successful read later on shows which reader was
    // really used.
    putCard(first, demoCard());
    const int32_t id = addCredential();
    frmCredential& f = edit(id);
    ASSERT_EQ(f.PCSCReaders_Combo->count(), 2);
    EXPECT_EQ(f.PCSCReaders_Combo->itemText(0), QStringLiteral("Reader A"));
    EXPECT_EQ(f.PCSCReaders_Combo->currentText(), QStringLiteral("Reader A"));
    auto* helper = dynamic_cast<host::StandInSmartCardHelper*>(f.m_SmartCardHelper.get());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->currentReader(), QStringLiteral("Reader A"));

    // The second reader went away after the list was made: the pick is refused and A stays current.
    QDir(second).removeRecursively();
    f.PCSCReaders_Combo->setCurrentIndex(1);
    EXPECT_TRUE(boxes.texts().isEmpty());   // a selection by the program is no pick
    // Qt sends activated only for a choice made by the user, so the test emits it to play the pick
    // after moving the index.
    emit f.PCSCReaders_Combo->activated(1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Failed to set PCSC Reader!")});
    // After the refusal the list shows Reader B while the helper is still set to Reader A. The
    // read that follows therefore finds the card in A and returns Robert.
    EXPECT_EQ(f.PCSCReaders_Combo->currentText(), QStringLiteral("Reader B"));
    EXPECT_EQ(helper->currentReader(), QStringLiteral("Reader A"));
    boxes.clear();
    f.ReadCard_Button->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(f.FirstName_TextBox->text(), QStringLiteral("Robert"));
}

TEST_F(SmartCardTest, AReadFillsTheTabAndTheCardAndKeypadFields)
{
    const QString reader = addReader(QStringLiteral("Desk"));
    putCard(reader, demoCard());
    const int32_t id = addCredential();
    StoredRow row;
    // A finger is stored beforehand so that the checks at the end can tell that a card read leaves
    // fingers alone.
    row.left = 4;
    row.leftFinger = pngOf(fingerImage());
    storeRow(id, row);
    frmCredential& f = edit(id);
    boxes.clear();
    f.ReadCard_Button->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(f.FirstName_TextBox->text(), QStringLiteral("Robert"));
    EXPECT_EQ(f.LastName_TextBox->text(), QStringLiteral("King"));
    EXPECT_EQ(f.GUID_TextBox->text(), QStringLiteral("{A3E1D5F0-9B2C-4E77-8C1A-55D0E6B2F471}"));
    EXPECT_EQ(f.PanelID_TextBox->text(), QStringLiteral("12"));
    EXPECT_EQ(f.SiteID_TextBox->text(), QStringLiteral("7"));
    EXPECT_EQ(f.PIN_TextBox->text(), QStringLiteral("730418"));
    EXPECT_EQ(f.CSN_TextBox->text(), QStringLiteral("3051207788"));
    EXPECT_EQ(f.Issued_DTPicker->dateTime(), QDateTime(QDate(2026, 11, 2), QTime(8, 0)));
    EXPECT_EQ(f.Expires_DTPicker->dateTime(), QDateTime(QDate(2028, 11, 2), QTime(8, 0)));
    EXPECT_EQ(f.m_SmartCardRecord->Template1, QByteArrayLiteral("TPL-ONE"));
    EXPECT_EQ(f.m_SmartCardRecord->Template2, QByteArrayLiteral("TPL-TWO"));
    // The other tabs.
    EXPECT_EQ(f.DTPicker1[1]->dateTime(), QDateTime(QDate(2026, 11, 2), QTime(8, 0)));
    // The expiration date goes to the other tab as text, month first with a 12-hour clock: 2
    // November 2028 at 08:00 becomes 11/2/2028 08:00 AM.
    EXPECT_EQ(f.txtExpirationDateOrUDF->text(), QStringLiteral("11/2/2028 08:00 AM"));
    // Position and value differ by one for this card type: the entry at index 42 carries the value
    // 43, and 43 is what the code below is computed from.
    EXPECT_EQ(f.cmbCardType->currentIndex(), 42);
    EXPECT_EQ(f.cmbCardType->currentData().toInt(), 43);
    EXPECT_EQ(f.cmbIDF->currentIndex(), 7);
    EXPECT_EQ(f.txtCard[1]->text(), QStringLiteral("3051207788"));
    QString code;
    // The expected code is worked out from the card type and serial by the host's own function. A
    // result of 0 means success; any other would leave nothing to compare with.
    ASSERT_EQ(host::GenerateVorkaCode(43, QStringLiteral("3051207788"), code), 0);
    EXPECT_EQ(f.txtCard[2]->text(), code);
    EXPECT_EQ(f.txtCode[1]->text(), QStringLiteral("730418"));
    // This box takes the number of digits in the PIN: 730418 has six.
    EXPECT_EQ(f.txtCode[0]->text(), QStringLiteral("6"));
    EXPECT_TRUE(frmCredential::state().m_DatesChanged);
    // The fingers stay as loaded; the status line is empty again.
    EXPECT_EQ(f.m_LeftFingerIndex, 4);
    EXPECT_TRUE(f.LeftFinger_Picture->HasPicture());
    EXPECT_EQ(f.m_SmartCardRecord->LeftFinger, row.leftFinger);
    EXPECT_TRUE(f.lblBiometricStatus->text().isEmpty());
}

TEST_F(SmartCardTest, AReadWithoutACardOrFromADamagedCardSaysSoAndChangesNothing)
{
    const QString reader = addReader(QStringLiteral("Desk"));
    const int32_t id = addCredential();
    struct Case {
        const char* name;
        // Runs before the opening. The first case does nothing, so the reader has no card file,
        // and the second writes one that is not JSON.
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {"no card", [] {},
         QStringLiteral("No data read from Reader, please check to see if your Reader\r\nis connected and the card to be read "
                        "is placed on the Reader.")},
        {"damaged card",
         [&] {
             // The file object goes out of scope at the end of the lambda, which closes it and
             // puts its content on disk before the read.
             QFile f(QDir(reader).filePath(QStringLiteral("card.json")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("{ not json");
         },
         QStringLiteral("The card cannot be read: its data are damaged.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        frmCredential& f = edit(id);
        // Values are noted after the opening and before the read, so the comparison shows what the
        // failed read alone did.
        const QString first = f.FirstName_TextBox->text();
        const int idf = f.cmbIDF->currentIndex();
        boxes.clear();
        f.ReadCard_Button->click();
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(f.FirstName_TextBox->text(), first);
        EXPECT_EQ(f.cmbIDF->currentIndex(), idf);
        EXPECT_TRUE(f.lblBiometricStatus->text().isEmpty());
        close();
    }
}

TEST_F(SmartCardTest, ACardWithADamagedValueIsRefusedAndTheStoredDataStay)
{
    const QString reader = addReader(QStringLiteral("Desk"));
    const int32_t anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
    const int32_t id = addPlainCredential(anna);
    StoredRow row;
    // A recognisable template is stored first; it must survive each refused card, in the editor as
    // well as in the table.
    row.template1 = QByteArrayLiteral("GOOD-TEMPLATE");
    storeRow(id, row);
    struct Case {
        const char* key;
        QJsonValue value;
        const char* why;
    } cases[] = {
        {"template1", QStringLiteral("not*base64!"), "is not base64"},
        {"template2", QStringLiteral("VFBM@LU9ORQ"), "is not base64"},
        {"expirationDate", QStringLiteral("02/11/2028"), "is not a date and time in the form 2027-01-02T09:00:00"},
        {"pin", 730418, "is not a text"},
        {"firstName", QJsonArray{QStringLiteral("Robert")}, "is not a text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh, valid card for each case. Inserting under an existing key replaces its value,
        // so just one value is bad and the message must name that key.
        QJsonObject card = demoCard();
        card.insert(QLatin1String(c.key), c.value);
        putCard(reader, card);
        frmCredential& f = edit(id, anna);
        boxes.clear();
        f.ReadCard_Button->click();
        // The message is put together from the key and the reason. Characters such as * and @ are
        // outside the base64 alphabet, a date must be in ISO form, and a PIN given as a number is
        // refused although its digits would be usable.
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("The card cannot be read: its value \"%1\" %2. Nothing was taken from it.")
                                                 .arg(QLatin1String(c.key), QLatin1String(c.why))});
        // With a damaged expirationDate or pin, the card's first name is readable, yet "Card"
        // stays in the box. The values must all be checked before the first is taken over.
        EXPECT_EQ(f.FirstName_TextBox->text(), QStringLiteral("Card"));
        EXPECT_EQ(f.m_SmartCardRecord->Template1, QByteArrayLiteral("GOOD-TEMPLATE"));
        // OK writes back what the editor holds. If part of a refused card had slipped into the
        // record, the stored template would be overwritten here.
        f.CmdOK->click();
        EXPECT_FALSE(frmCredential::isLoaded());
        EXPECT_EQ(storedValue(id, QStringLiteral("TemplateData1")).toByteArray(), QByteArrayLiteral("GOOD-TEMPLATE"));
        EXPECT_EQ(storedValue(id, QStringLiteral("FirstName")).toString(), QStringLiteral("Card"));
        close();
    }

    // Keys that are absent, null or empty read as empty values, not as damage.
    QJsonObject sparse{{"serial", "3051207788"}, {"firstName", "Robert"}, {"pin", QJsonValue::Null},
                       {"issueDate", ""}, {"template1", ""}};
    putCard(reader, sparse);
    frmCredential& f = edit(id, anna);
    boxes.clear();
    f.ReadCard_Button->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(f.FirstName_TextBox->text(), QStringLiteral("Robert"));
    EXPECT_TRUE(f.PIN_TextBox->text().isEmpty());
    // The stored template was loaded at the opening, so an empty value on the card replaces it
    // with nothing. It is not skipped as if the card had said nothing.
    EXPECT_TRUE(f.m_SmartCardRecord->Template1.isEmpty());
    close();
}

TEST_F(SmartCardTest, AWriteNeedsDigitsInPanelSiteAndPin)
{
    const QString reader = addReader(QStringLiteral("Desk"));
    putCard(reader, demoCard());
    const int32_t id = addCredential();
    struct Case {
        // The fields are checked in the order panel, site, PIN, and one message is shown, for the
        // first that fails. Only digits count as numeric, so a sign, a decimal point and an
        // exponent such as 2E3 are all refused.
        const char *panel, *site, *pin;
        const char* message;   // nullptr: the write starts
    } cases[] = {
        {"   ", "7", "1234", "Please enter a Panel ID."},
        {"12A", "7", "1234", "Panel ID must be numeric number."},
        {"-12", "7", "1234", "Panel ID must be numeric number."},
        {"1.5", "7", "1234", "Panel ID must be numeric number."},
        {"2E3", "7", "1234", "Panel ID must be numeric number."},
        {"12", "", "1234", "Please enter a Site ID."},
        {"12", "+7", "1234", "Site ID must be numeric number."},
        {"12", "7", " ", "Please enter a PIN of at least 4 digits."},
        {"12", "7", "12.4", "PIN must be numeric number."},
        {"12", "7", "123", "PIN must be at least 4 digits."},
        {"12", "7", " 123 ", "PIN must be at least 4 digits."},
        {" 12 ", "7", "12345678", nullptr},
    };
    // One editor serves all cases, since a refused write leaves it open and the three fields are
    // filled anew each time. The successful case comes last, so the card checked afterwards holds
    // its values.
    frmCredential& f = edit(id);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + "/" + c.site + "/" + c.pin);
        fillWriteFields(f, QString::fromLatin1(c.panel), QString::fromLatin1(c.site), QString::fromLatin1(c.pin));
        boxes.clear();
        f.WriteCard_Button->click();
        const QString expected = c.message ? QString::fromLatin1(c.message) : QStringLiteral("Data successfully written to card!");
        EXPECT_EQ(boxes.texts(), QStringList{expected});
    }
    // The checked numbers went onto the card, trimmed; the card keeps its serial.
    const QJsonObject card = cardOn(reader);
    // The panel was entered with blanks around it and arrives as 12. The same trimming makes " 123
    // " count as three digits and not five in the PIN length check.
    EXPECT_EQ(card.value(QStringLiteral("panelId")).toString(), QStringLiteral("12"));
    EXPECT_EQ(card.value(QStringLiteral("pin")).toString(), QStringLiteral("12345678"));
    // The serial belongs to the card and no field of the tab supplies it, so a write has to carry
    // it over.
    EXPECT_EQ(card.value(QStringLiteral("serial")).toString(), QStringLiteral("3051207788"));
    // A successful write also fills the keypad code with the PIN and its length, 8 here, and takes
    // the card number from the card's serial.
    EXPECT_EQ(f.txtCode[1]->text(), QStringLiteral("12345678"));
    EXPECT_EQ(f.txtCode[0]->text(), QStringLiteral("8"));
    EXPECT_EQ(f.cmbIDF->currentIndex(), 7);
    EXPECT_EQ(f.txtCard[1]->text(), QStringLiteral("3051207788"));
    EXPECT_EQ(f.CSN_TextBox->text(), QStringLiteral("3051207788"));
}

TEST_F(SmartCardTest, AWriteToACardWithoutASerialWritesNothing)
{
    const QString reader = addReader(QStringLiteral("Desk"));
    putCard(reader, demoCard(QString()));
    const int32_t id = addCredential();
    frmCredential& f = edit(id);
    fillWriteFields(f, QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("4444"));
    // Noted because a successful write would change both; after a refusal they must read the same.
    const QString idf = f.cmbIDF->currentText();
    const QString keypad = f.txtCode[1]->text();
    boxes.clear();
    f.WriteCard_Button->click();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Unable to write to card. Please make sure reader is available and a\r\n"
                                                        "card is correctly placed on the reader for write.")});
    EXPECT_EQ(f.cmbIDF->currentText(), idf);
    EXPECT_EQ(f.txtCode[1]->text(), keypad);
    EXPECT_TRUE(f.CSN_TextBox->text().isEmpty());
    // The old PIN is still on the card, so the missing serial is noticed before the card is
    // changed, not after a partial write.
    EXPECT_EQ(cardOn(reader).value(QStringLiteral("pin")).toString(), QStringLiteral("730418"));
}

TEST_F(SmartCardTest, ClearKeepsNamesAndGuidAndOkStoresTheEmptiedTab)
{
    const int32_t anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
    const int32_t id = addPlainCredential(anna);
    StoredRow row;
    row.left = 4;
    row.right = 1;
    row.leftFinger = pngOf(fingerImage());
    row.rightFinger = pngOf(fingerImage());
    row.template1 = QByteArrayLiteral("T1");
    storeRow(id, row);
    frmCredential& f = edit(id, anna);
    // Clear works on the open form. The stored row changes only with the OK further down.
    f.Clear_Button->click();
    EXPECT_EQ(f.FirstName_TextBox->text(), QStringLiteral("Card"));
    EXPECT_EQ(f.GUID_TextBox->text(), row.guid);
    for (QLineEdit* box : {f.PanelID_TextBox, f.PIN_TextBox, f.SiteID_TextBox, f.CSN_TextBox})
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    // The dates are not emptied but start again as for a new credential. The exact comparison
    // needs core::Now() to stand still between the click and this line.
    EXPECT_EQ(f.Issued_DTPicker->dateTime(), core::Now());
    EXPECT_EQ(f.Expires_DTPicker->dateTime(), core::Now().addYears(1));
    EXPECT_FALSE(f.LeftFinger_Picture->HasPicture() || f.RightFinger_Picture->HasPicture());
    // The sum covers both hands in one check, as codes are not negative. The loop below then finds
    // even the formerly chosen boxes white.
    EXPECT_EQ(f.m_LeftFingerIndex + f.m_RightFingerIndex, 0);
    for (int hand = 0; hand < 2; ++hand)
        for (auto* box : f.FingerBoxes(hand)) EXPECT_EQ(colourOf(box), kWhite);
    EXPECT_TRUE(boxes.texts().isEmpty());
    // Both pictures are gone along with the finger codes, so the check for a picture without its
    // finger has nothing to object to.
    f.CmdOK->click();
    EXPECT_FALSE(frmCredential::isLoaded());
    // Clearing keeps the row and empties it. The count of 1 rules out both a deleted row and a
    // second one.
    EXPECT_EQ(storedRows(id), 1);
    EXPECT_EQ(storedValue(id, QStringLiteral("Guid")).toString(), row.guid);
    // An empty QString matches a NULL column as well as an empty text, so either way of storing
    // the emptied field is accepted.
    EXPECT_EQ(storedValue(id, QStringLiteral("PanelID")).toString(), QString());
    EXPECT_EQ(storedValue(id, QStringLiteral("LeftFingerIndex")).toInt(), 0);
    EXPECT_TRUE(storedValue(id, QStringLiteral("LeftFinger")).toByteArray().isEmpty());
    EXPECT_TRUE(storedValue(id, QStringLiteral("TemplateData1")).toByteArray().isEmpty());
}

TEST_F(SmartCardTest, AnEnrolmentDrawsItsFingerAndShowsAWarningOrFailsAlone)
{
    const QString reader = addReader(QStringLiteral("Desk"));
    const int32_t id = addCredential();
    frmCredential& f = edit(id);

    boxes.clear();
    f.Enrollment1_Button->click();   // no finger on the reader
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No finger was placed on the reader.")});
    EXPECT_FALSE(f.LeftFinger_Picture->HasPicture());

    putFinger(reader, fingerImage(80, 100));   // small: captured, with a warning
    boxes.clear();
    f.Enrollment1_Button->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("The fingerprint was captured, but its image is small; the template may match poorly.")});
    ASSERT_TRUE(f.LeftFinger_Picture->HasPicture());
    EXPECT_EQ(f.LeftFinger_Picture->picture().size(), QSize(80, 100));   // shown as captured, not resized
    // Only the start of the template is compared. The picture, its bytes in the record and the
    // template must all be filled by the one enrolment.
    EXPECT_TRUE(f.m_SmartCardRecord->Template1.startsWith("FPT1"));
    EXPECT_FALSE(f.m_SmartCardRecord->LeftFinger.isEmpty());
    // The first button fills the left picture and the first template; the other hand must be
    // untouched until the second button is used.
    EXPECT_TRUE(f.m_SmartCardRecord->Template2.isEmpty());
    EXPECT_FALSE(f.RightFinger_Picture->HasPicture());

    // The larger image is accepted without the warning, so an empty message list here means a full
    // success.
    putFinger(reader, fingerImage(160, 200));
    boxes.clear();
    f.Enrollment2_Button->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(f.RightFinger_Picture->HasPicture());
    EXPECT_TRUE(f.m_SmartCardRecord->Template2.startsWith("FPT1"));

    // A finger that cannot be captured: only its error, the pictures stay.
    QFile damaged(QDir(reader).filePath(QStringLiteral("finger.png")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not an image");
    // Closed before the click so that the broken content is on disk when the reader folder is
    // read.
    damaged.close();
    const QImage before = f.LeftFinger_Picture->picture();
    boxes.clear();
    f.Enrollment1_Button->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("The fingerprint could not be captured: the finger image cannot be read.")});
    // Images are compared by content. The small picture from the first enrolment must still be
    // shown after the failed one.
    EXPECT_EQ(f.LeftFinger_Picture->picture(), before);
}

// Records what the editor hands to SaveData.
class RecordingHelper : public host::StandInSmartCardHelper {
public:
    struct Save {
        int32_t credentialId;
        bool isNew;
    };
    // The editor gets its helper from the factory, so the test has no pointer to it; a static list
    // is how the calls come back. It outlives a single test and must be cleared before use.
    static inline QVector<Save> saves;
    bool SaveData(hostapi::SmartCardRecordPtr& Record, bool& IsNew, QString& ErrorText) override
    {
        // Recorded before the base call, because the record and the flag are passed by reference
        // and could be changed there. A null record is noted as id 0.
        saves.append({Record ? Record->CredentialId : 0, IsNew});
        return StandInSmartCardHelper::SaveData(Record, IsNew, ErrorText);
    }
};

TEST_F(SmartCardTest, OkOnANewCredentialSavesUnderTheNewIdAsNew)
{
    // Has to be registered before add, since the editor asks the factory for its helper.
    hostapi::RegisterClass<hostapi::SmartCardHelper>([] { return std::make_shared<RecordingHelper>(); });
    RecordingHelper::saves.clear();
    const QString reader = addReader(QStringLiteral("Desk"));
    putFinger(reader, fingerImage());
    const int32_t anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
    const int32_t templateId = plainTemplate();
    frmCredential& f = add(anna, templateId);
    f.Enrollment1_Button->click();
    // The enrolment above gave the left hand a picture, and OK refuses a picture without its
    // finger. Without this choice nothing would be saved.
    f.FingerBox_Click(0, 4);
    f.PanelID_TextBox->setText(QStringLiteral("12"));
    f.CmdOK->click();
    hostapi::RegisterClass<hostapi::SmartCardHelper>([] { return std::make_shared<host::StandInSmartCardHelper>(); });
    ASSERT_EQ(parentWindow.answers.size(), 1);
    const int32_t newId = parentWindow.answers[0].id;
    EXPECT_NE(newId, templateId);
    ASSERT_EQ(RecordingHelper::saves.size(), 1);
    // A new credential gets its id only at OK, so the record has to be given that id before
    // SaveData is called. The template's id or 0 here would put the data under the wrong
    // credential.
    EXPECT_EQ(RecordingHelper::saves[0].credentialId, newId);
    EXPECT_TRUE(RecordingHelper::saves[0].isNew);
    // The template served as a pattern only, so no biometric row may appear under its id.
    EXPECT_EQ(storedRows(templateId), 0);
    EXPECT_EQ(storedValue(newId, QStringLiteral("FirstName")).toString(), QStringLiteral("Anna"));
    EXPECT_EQ(storedValue(newId, QStringLiteral("PanelID")).toString(), QStringLiteral("12"));
    EXPECT_EQ(storedValue(newId, QStringLiteral("LeftFingerIndex")).toInt(), 4);
    EXPECT_TRUE(storedValue(newId, QStringLiteral("TemplateData1")).toByteArray().startsWith("FPT1"));
}

TEST_F(SmartCardTest, AFailedBiometricSaveIsShownAndTheOkStillCloses)
{
    const int32_t anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
    const int32_t id = addPlainCredential(anna);
    frmCredential& f = edit(id, anna);
    // Dropped after the opening, so the load has already succeeded and the failure falls on the
    // save at OK.
    exec(QStringLiteral("drop table Biometric_Credentials"));
    boxes.clear();
    f.CmdOK->click();
    ASSERT_EQ(boxes.texts().size(), 1);
    // Only the fixed beginning of the message is compared, which leaves the text after the colon
    // open.
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("The biometric data could not be saved: ")));
    EXPECT_FALSE(frmCredential::isLoaded());
    ASSERT_EQ(parentWindow.answers.size(), 1);
    // The parent is still told OK: a failed save of the biometric data is reported but does not
    // hold back the closing.
    EXPECT_EQ(parentWindow.answers[0].operation, QStringLiteral("OK"));
}

} // namespace
} // namespace credentialbiometrics_test
