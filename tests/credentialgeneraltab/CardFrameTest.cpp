// The card frame: VORKA codes made from the card data, the checks when the VORKA box is left, card data
// made of the holder's field values, and cards read at the reader station.
#include "GeneralTabFixture.h"

#include "core/Preferences.h"
#include "host/StandInCardFormats.h"
#include "host/StandInEnrollmentStation.h"
#include "lifecycle/frmConcatenateUDFs.h"
#include "person/frmPerson.h"
#include "support/Pty.h"

#include <QPushButton>

namespace credentialeditor_test {
namespace {

// Checks how card data turn into a VORKA code and who may fill the two boxes: the operator, the
// holder's field values or a reader. Expected codes come from host::GenerateVorkaCode through
// codeOf, so the tests settle which text is turned into a code, not how. Mapped fields reach the
// editor through UDFMappingCallback or with the credential as it opens, and their values come from
// a person panel or from the rows written by setValue. ReaderStationTest adds a pseudo-terminal as
// the reader's port, set up before an editor opens.
constexpr int kWiegand26 = 1;     // facility code and card number
constexpr int kDecimal16 = 42;    // a plain number of up to 16 digits

// The generator returns 0 for success and fills code. A failure is recorded without stopping the
// test, which then compares with whatever code holds.
QString codeOf(int format, const QString& data)
{
    QString code;
    EXPECT_EQ(host::GenerateVorkaCode(int16_t(format), data, code), 0) << data.toStdString();
    return code;
}

class CardFrameTest : public GeneralTabTest {
protected:
    void TearDown() override
    {
        // One test fills the shared frmPerson panel; left loaded, its values could reach the
        // editors of later tests.
        frmPerson::Unload();
        GeneralTabTest::TearDown();
    }
    // format is the entry's data, not its position. Qt signals a change only when the index moves,
    // so choosing the format already shown would trigger nothing.
    void chooseFormat(frmCredential& f, int format)
    {
        f.cmbCardType->setCurrentIndex(f.cmbCardType->findData(format));
    }
    void pressEnter(QLineEdit* box) { QTest::keyClick(box, Qt::Key_Return); }
    // Person 5 is the holder whose credentials edit opens, so these are the stored values a
    // mapping falls back on.
    void setValue(int field, const QString& value)
    {
        exec(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (5, ?, ?)"), {field, value});
    }
};

TEST_F(CardFrameTest, TheVorkaCodeIsMadeOfTheDigitsOnAFormatChangeAndOfTheWholeTextOnEnter)
{
    frmCredential& f = edit(credential(3));
    const QString fromDigits = codeOf(kWiegand26, QStringLiteral("12345"));
    const QString fromText = codeOf(kWiegand26, QStringLiteral("12-345"));
    // If both texts gave one code, the test could not tell a format change from Enter.
    ASSERT_NE(fromDigits, fromText);

    // The format change drops the hyphen and codes 12345; Enter then hands over 12-345 as typed,
    // with 12 and 345 kept apart.
    f.txtCard[1]->setText(QStringLiteral("12-345"));
    chooseFormat(f, kWiegand26);
    EXPECT_EQ(f.txtCard[2]->text(), fromDigits);
    pressEnter(f.txtCard[1]);
    EXPECT_EQ(f.txtCard[2]->text(), fromText);
    EXPECT_EQ(f.txtCard[1]->text(), QStringLiteral("12-345"));   // Enter is not typed
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();

    // Letters only: a format change makes nothing, Enter hands them to the format, which refuses them.
    f.txtCard[1]->setText(QStringLiteral("ABC"));
    chooseFormat(f, kDecimal16);
    EXPECT_EQ(f.txtCard[2]->text(), fromText);
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();
    pressEnter(f.txtCard[1]);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].text, message(1339));
    EXPECT_EQ(shown()[0].title, message(1338));
    EXPECT_EQ(f.txtCard[2]->text(), fromText);

    // Enter in an empty box does nothing.
    boxes.clear();
    f.txtCard[1]->clear();
    pressEnter(f.txtCard[1]);
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.txtCard[1]->text(), QString());

    // A code another credential holds is refused.
    credential(3, {{QStringLiteral("VorkaCode"), codeOf(kDecimal16, QStringLiteral("777"))}});
    f.txtCard[1]->setText(QStringLiteral("777"));
    pressEnter(f.txtCard[1]);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].text, message(1336));
    EXPECT_EQ(shown()[0].icon, ui::vbExclamation);
    EXPECT_EQ(f.txtCard[2]->text(), fromText);
}

TEST_F(CardFrameTest, ATemplatesFormatChangeMakesNoCode)
{
    frmCredential& f = editTemplate(templateRow(3));
    // For a credential these digits and a new format make a code, so the empty box comes from the
    // row being a template.
    f.txtCard[1]->setText(QStringLiteral("12345"));
    chooseFormat(f, kDecimal16);
    EXPECT_EQ(f.txtCard[2]->text(), QString());
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(CardFrameTest, LeavingTheVorkaBoxChecksItsLengthAndItsHolders)
{
    credential(3, {{QStringLiteral("VorkaCode"), QStringLiteral("87654321")}});
    frmCredential& f = edit(credential(3));
    const Box length{message(1340), message(1338), ui::vbInformation};
    const Box held{message(1336), message(1338), ui::vbExclamation};
    // Accepted are 8 to 16 digits or nothing at all: 7 and 17 bring the length box, 8 and 16 pass.
    // 87654321 has a good length, so what is reported is the holder, the row added above.
    struct Case {
        QString code;
        QVector<Box> boxes;
    } cases[] = {{"1234567", {length}}, {"12345678", {}},      {"1234567890123456", {}},
                 {"12345678901234567", {length}}, {"", {}}, {"87654321", {held}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        boxes.clear();
        f.txtCard[2]->setText(c.code);
        leave(f.txtCard[2]);
        const QVector<Box> got = shown();
        ASSERT_EQ(got.size(), c.boxes.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.boxes[i].text);
            EXPECT_EQ(got[i].title, c.boxes[i].title);
            EXPECT_EQ(got[i].icon, c.boxes[i].icon);
        }
        // The text stays, whole.
        EXPECT_EQ(f.txtCard[2]->text(), c.code);
    }
}

// A window that opens credentials of the person its own panel shows.
class PersonWindow : public RecordingParent {
public:
    frmPerson* PersonEditor() override { return panel; }
    frmPerson* panel = nullptr;
};
// Known to the editor by its name, with no panel of its own; the values then come from the shared
// frmPerson, provided its person tab is shown.
class MainWindowLike : public RecordingParent {
public:
    QString Name() override { return QStringLiteral("FRMMAINVIEW"); }
};

TEST_F(CardFrameTest, CardDataFromFieldsTakeTheValuesShownBesideTheEditorElseThoseStored)
{
    // Stored values are 12 and 34, the panels show 56 and 78, so the result tells its source: 1234
    // or 5678. The summary "3,1" puts field 3 before field 1.
    setValue(3, QStringLiteral("12"));
    setValue(1, QStringLiteral("34"));
    const int32_t id = credential(3, {{QStringLiteral("HostCardType"), kDecimal16}});
    // Panels showing other values for the same fields.
    auto showValues = [](frmPerson& panel, bool shown) {
        panel.Load();
        ASSERT_TRUE(panel.txtPersonField[3] && panel.txtPersonField[1]);
        panel.txtPersonField[3]->setText(QStringLiteral("56"));
        panel.txtPersonField[1]->setText(QStringLiteral("78"));
        panel.ShowPersonTab(shown);
    };
    frmPerson own;
    showValues(own, true);
    PersonWindow personWindow;
    personWindow.panel = &own;
    MainWindowLike mainWindow;

    const QString stored = QStringLiteral("<UDF>1234"), storedCode = codeOf(kDecimal16, QStringLiteral("1234"));
    const QString onScreen = QStringLiteral("<UDF>5678"), onScreenCode = codeOf(kDecimal16, QStringLiteral("5678"));
    // The parent decides which panel counts: "another window" gets the stored values although the
    // shared panel shows the person. With a count of 0 the reason decides, in either letter case:
    // an operator who chose no field empties the boxes, while a mapping that was not loaded leaves
    // the old data. Mapped fields close both boxes. Field 9 has no value, so just the prefix
    // appears and no code is made.
    struct Case {
        const char* what;
        CredentialEditorParent* parent;
        bool personShown;   // in the main window's panel
        int16_t count;
        QString summary, reason;
        QString data, code;
        bool enabled;
    } cases[] = {
        {"main window showing the person", &mainWindow, true, 2, "3,1", "LOADMAPPING", onScreen, onScreenCode, false},
        {"main window showing nobody", &mainWindow, false, 2, "3,1", "LOADMAPPING", stored, storedCode, false},
        {"person editor", &personWindow, false, 2, "3,1", "OPERATORINPUT", onScreen, onScreenCode, false},
        {"another window", &parentWindow, true, 2, "3,1", "OPERATORINPUT", stored, storedCode, false},
        {"fields without values", &parentWindow, false, 1, "9", "LOADMAPPING", "<UDF>", "", false},
        {"no field chosen by the operator", &mainWindow, true, 0, "", "operatorinput", "", "", true},
        {"no mapping loaded", &mainWindow, true, 0, "", "LOADMAPPING", "old data", "99999999", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showValues(frmPerson::instance(), c.personShown);
        frmCredential& f = edit(id, *c.parent);
        // Old text in both boxes separates a result left alone from one that was cleared.
        f.txtCard[1]->setText(QStringLiteral("old data"));
        f.txtCard[2]->setText(QStringLiteral("99999999"));
        int16_t count = c.count;
        QString summary = c.summary;
        f.UDFMappingCallback(count, summary, c.reason);
        EXPECT_EQ(f.txtCard[1]->text(), c.data);
        EXPECT_EQ(f.txtCard[2]->text(), c.code);
        EXPECT_EQ(f.txtCard[1]->isEnabled(), c.enabled);
        EXPECT_EQ(f.txtCard[2]->isEnabled(), c.enabled);
        frmCredential::Unload();
        // Deferred deletes run here so that no editor of this case lives on into the next.
        testsupport::processDeferredDeletes();
    }
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(CardFrameTest, LongFieldValuesKeepTheStoredLengthOfCardDataButMakeTheCodeOfAllOfThem)
{
    // 5 characters of prefix, 42 of facility and 4 of "-345" make 51, so the box loses the final 5
    // at its limit of 50. The code must still be that of 12-345; made from the cut text it would
    // be that of 12-34.
    const QString facility = QString(40, QLatin1Char('0')) + QStringLiteral("12");
    setValue(3, facility);
    setValue(1, QStringLiteral("-345"));
    frmCredential& f = edit(credential(3, {{QStringLiteral("HostCardType"), kWiegand26}}));
    int16_t count = 2;
    QString summary = QStringLiteral("3,1");
    f.UDFMappingCallback(count, summary, QStringLiteral("OPERATORINPUT"));
    EXPECT_EQ(f.txtCard[1]->text(), (QStringLiteral("<UDF>") + facility + QStringLiteral("-345")).left(50));
    EXPECT_EQ(f.txtCard[2]->text(), codeOf(kWiegand26, QStringLiteral("12-345")));
}

TEST_F(CardFrameTest, ATemplateWithoutMappingKeepsItsCardBoxesClosed)
{
    frmCredential& f = editTemplate(templateRow(3));
    int16_t count = 0;
    QString summary;
    // The same call opens both boxes for a credential, as the "no mapping loaded" case shows.
    f.UDFMappingCallback(count, summary, QStringLiteral("LOADMAPPING"));
    EXPECT_FALSE(f.txtCard[1]->isEnabled());
    EXPECT_FALSE(f.txtCard[2]->isEnabled());
}

TEST_F(CardFrameTest, TheMappingIsLoadedWithTheCredentialAndStoredWithItsSave)
{
    for (int field : {3, 1}) exec(QStringLiteral("update UserDefinedFieldSetup set Type = 8 where FieldNo = ?"), {field});
    setValue(3, QStringLiteral("12"));
    setValue(1, QStringLiteral("34"));
    const int32_t id = credential(2, {{QStringLiteral("HostCardType"), kDecimal16}});
    // OrderIndex gives the order, not the field number: 3 before 1 makes 1234, the other way round
    // would make 3412.
    exec(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex) values (?, 3, 1), (?, 1, 2)"),
         {id, id});
    frmCredential& f = edit(id);
    EXPECT_EQ(f.txtCard[1]->text(), QStringLiteral("<UDF>1234"));
    EXPECT_EQ(f.txtCard[2]->text(), codeOf(kDecimal16, QStringLiteral("1234")));
    // Filling the boxes while loading must not look like an edit by the operator.
    EXPECT_FALSE(frmCredential::state().m_DataChanged);

    // The stored mapping is removed while the editor holds it, so rows found after the save can
    // only have been written by that save.
    exec(QStringLiteral("delete from TSCancatenatedUDFCardData"));
    boxes.answer(ui::vbYes);   // no functions: saved anyway
    f.CmdOK->click();
    ASSERT_FALSE(frmCredential::isLoaded()) << boxTexts().join('\n').toStdString();
    auto rs = hostDb().Execute(QStringLiteral("select UDFNumber from TSCancatenatedUDFCardData where CredentialID = ? order by OrderIndex"),
                               {id});
    QVector<int> fields;
    for (; !rs.EOF_(); rs.MoveNext()) fields << rs.Fields(0).toInt();
    EXPECT_EQ(fields, (QVector<int>{3, 1}));
    EXPECT_EQ(scalar(QStringLiteral("select HostCardData from UserCredentials where CredentialId = ?"), {id}).toString(),
              QStringLiteral("<UDF>1234"));
}

class ReaderStationTest : public CardFrameTest {
protected:
    void SetUp() override
    {
        CardFrameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(pty.device().isEmpty());
        // Port 1 leads to the pseudo-terminal and becomes this workstation's port. Both must be in
        // place before edit, since the reader is opened along with the editor.
        host->settings().enrollmentStationDevices[1] = pty.device();
        mPublic::SaveEnrollmentStationPortAddress(1);
    }
    host::StandInEnrollmentStation& station(frmCredential& f)
    {
        auto* s = dynamic_cast<host::StandInEnrollmentStation*>(f.udcEnrollmentStation.get());
        EXPECT_NE(s, nullptr);
        return *s;
    }
    testsupport::Pty pty;
};

TEST_F(ReaderStationTest, ACardPresentedFillsTheVorkaBoxWhileTheCardFrameIsOpen)
{
    frmCredential& f = edit(credential(3));
    ASSERT_TRUE(station(f).isOpen()) << station(f).status().toStdString();
    ASSERT_TRUE(pty.write("00012345\r\n"));
    // The bytes arrive asynchronously, so the test waits, at most 5 seconds, before it looks at
    // the box. CR and LF end the code and do not appear in it; the leading zeros do.
    ASSERT_TRUE(station(f).serialPort().waitForReadyRead(5000));
    EXPECT_EQ(f.txtCard[2]->text(), QStringLiteral("00012345"));
    EXPECT_TRUE(frmCredential::state().m_DataChanged);

    // The reader follows the card frame.
    f.cmbIDF->setCurrentIndex(1);
    EXPECT_FALSE(station(f).isOpen());
    f.cmbIDF->setCurrentIndex(2);
    EXPECT_TRUE(station(f).isOpen());

    // Another port chosen on the control is this workstation's from then on.
    boxes.answerInput(QStringLiteral("2"));
    station(f).showDiagnostics();
    EXPECT_EQ(mPublic::GetEnrollmentStationPortAddress(), 2);
}

TEST_F(ReaderStationTest, TemplatesAndWorkstationsWithoutAPortLeaveTheReaderClosed)
{
    // Port 1 is still saved here, so it is the template that keeps the reader closed. Port 0 below
    // means that the workstation has none.
    frmCredential& t = editTemplate(templateRow(3));
    EXPECT_FALSE(station(t).isOpen());
    frmCredential::Unload();
    testsupport::processDeferredDeletes();

    mPublic::SaveEnrollmentStationPortAddress(0);
    frmCredential& f = edit(credential(3));
    EXPECT_FALSE(station(f).isOpen());
}

} // namespace
} // namespace credentialeditor_test
