// The keypad code frame: the keys each box takes, the length's range as the focus leaves it, the
// arrows, "Auto" and the PIN's checks.
#include "GeneralTabFixture.h"

#include "platform/controls/UpDown.h"

#include <QPushButton>
#include <set>

namespace credentialeditor_test {
namespace {

// Plays the operator at the keypad frame: keys sent to the boxes, focus moved between them, arrows
// and "Auto" clicked, and ValidatePINCode called directly. The length box governs the PIN box,
// since it limits what can be typed there, how long a drawn code is and what the check on leaving
// demands, so tests set it first. Checks on leaving a box need real focus changes, hence activate,
// or a focus event sent by leave. Type 1 is used where the PIN check has to run, as types 2 to 4
// accept PINs that it refuses.
class KeypadCodeTest : public GeneralTabTest {};

TEST_F(KeypadCodeTest, EachBoxTakesOnlyItsKeys)
{
    frmCredential& f = edit(credential());
    // With a length of 4, typing 345 after 12 gives 1234 and drops the 5. A full box must still
    // let a selection be overtyped: in 1234 the selected 23 gives way to 5, leaving 154, and 6
    // then fits in as 1564.
    struct Case {
        const char* what;
        QLineEdit* box;
        QString before;
        int selectFrom, selectLength;   // -1: the caret at the end
        QString keys;
        QString after;
    } cases[] = {
        {"length: digits", f.txtCode[0], "", -1, 0, "12", "12"},
        {"length: letters, signs and spaces", f.txtCode[0], "4", -1, 0, "a- .", "4"},
        {"length: two digits at most", f.txtCode[0], "12", -1, 0, "3", "12"},
        {"PIN: up to the chosen length", f.txtCode[1], "12", -1, 0, "345", "1234"},
        {"PIN: letters, signs and spaces", f.txtCode[1], "1", -1, 0, "x+ ", "1"},
        {"PIN: Backspace at the chosen length", f.txtCode[1], "1234", -1, 0, "\b", "123"},
        {"PIN: a selection overtyped", f.txtCode[1], "1234", 1, 2, "56", "1564"},
        {"duress: one digit", f.txtCode[2], "", -1, 0, "78", "7"},
        {"duress: a letter", f.txtCode[2], "", -1, 0, "q", ""},
        {"VORKA: digits only", f.txtCard[2], "", -1, 0, "12a-3 4", "1234"},
        {"card data: anything", f.txtCard[1], "", -1, 0, "12-ab 3", "12-ab 3"},
        {"stamp: anything", f.txtCard[0], "", -1, 0, "S/N 7", "S/N 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back to 4 each time, because the length cases leave other values and the PIN box's
        // limit follows it. It comes before the box under test is filled, which may be this same
        // box.
        f.txtCode[0]->setText(QStringLiteral("4"));
        c.box->setText(c.before);
        if (c.selectFrom >= 0) c.box->setSelection(c.selectFrom, c.selectLength);
        else c.box->end(false);
        for (QChar key : c.keys) {
            if (key == QLatin1Char('\b')) QTest::keyClick(c.box, Qt::Key_Backspace);
            else QTest::keyClicks(c.box, QString(key));
        }
        EXPECT_EQ(c.box->text(), c.after);
    }
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(KeypadCodeTest, TheLengthIsBroughtIntoRangeAndKeepsTheFocus)
{
    frmCredential& f = edit(credential());
    // Without an active window setFocus would not deliver the focus events that start the check.
    activate(f);
    const Box warning{QStringLiteral("PIN lengh must be 3 to 15 digits"), QStringLiteral("Range Error"), ui::vbExclamation};
    // Empty and anything below 3 become 3, anything above 15 becomes 15; the two ends themselves
    // pass without a warning.
    struct Case {
        QString typed;
        bool warned;
        QString after;
    } cases[] = {{"2", true, "3"}, {"0", true, "3"}, {"", true, "3"}, {"3", false, "3"},
                 {"15", false, "15"}, {"16", true, "15"}, {"99", true, "15"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        boxes.clear();
        f.txtCode[0]->setText(c.typed);
        f.txtCode[0]->setFocus();
        f.txtCode[2]->setFocus(Qt::TabFocusReason);
        // Pending events run first, so that a focus handed back after the warning has settled
        // before focusWidget is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown().size(), c.warned ? 1 : 0);
        if (c.warned && !shown().isEmpty()) {
            EXPECT_EQ(shown()[0].text, warning.text);
            EXPECT_EQ(shown()[0].title, warning.title);
            EXPECT_EQ(shown()[0].icon, warning.icon);
        }
        EXPECT_EQ(f.txtCode[0]->text(), c.after);
        EXPECT_EQ(f.focusWidget(), c.warned ? f.txtCode[0] : f.txtCode[2]);
    }
}

TEST_F(KeypadCodeTest, TheFocusTakenBackOrLostToABoxStartsNoOtherCheck)
{
    frmCredential& f = edit(credential(1));
    activate(f);
    // The length refused on the way to the PIN box: only the range warning, though the PIN is too short.
    f.txtCode[1]->setText(QStringLiteral("12"));
    f.txtCode[0]->setText(QStringLiteral("2"));
    f.txtCode[0]->setFocus();
    f.txtCode[1]->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].title, QStringLiteral("Range Error"));
    EXPECT_EQ(f.focusWidget(), f.txtCode[0]);

    // A box raised while the focus is in the length or PIN box checks neither.
    boxes.clear();
    f.txtCode[0]->setText(QStringLiteral("99"));
    // Qt gives this reason when the whole window loses activation, as it does when a message box
    // opens. 99 is out of range and yet stays as typed.
    leave(f.txtCode[0], Qt::ActiveWindowFocusReason);
    leave(f.txtCode[1], Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(f.txtCode[0]->text(), QStringLiteral("99"));
}

TEST_F(KeypadCodeTest, TheArrowsStopAtTheEndsAndStepAnEmptyBoxFromItsLowestValue)
{
    frmCredential& f = edit(credential());
    // An empty box counts as its lowest value, 3 for the length and 0 for the duress digit: up
    // gives 4 and 1, down gives 3 and 0.
    struct Case {
        int arrows;   // 0 the length's, 1 the duress digit's
        bool up;
        QString before, after;
    } cases[] = {
        {0, true, "4", "5"},  {0, true, "15", "15"}, {0, false, "3", "3"},  {0, false, "4", "3"},
        {0, true, "", "4"},   {0, false, "", "3"},   {1, true, "9", "9"},   {1, false, "0", "0"},
        {1, true, "0", "1"},  {1, false, "5", "4"},  {1, true, "", "1"},    {1, false, "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arrows << (c.up ? " up from " : " down from ") << c.before.toStdString());
        QLineEdit* box = f.txtCode[c.arrows == 0 ? 0 : 2];
        box->setText(c.before);
        if (c.up) f.updCode[c.arrows]->clickUp();
        else f.updCode[c.arrows]->clickDown();
        EXPECT_EQ(box->text(), c.after);
    }
    EXPECT_TRUE(frmCredential::state().m_DataChanged);
}

TEST_F(KeypadCodeTest, AutoDrawsUnheldCodesByTheRulesAndGivesUpWhenEveryCodeIsHeld)
{
    frmCredential& f = edit(credential(1));
    // A fixed seed repeats the same draws in each run, so that a failure can be reproduced.
    frmCredential::SeedKeypadCodeDraws(20270315);
    f.txtCode[0]->setText(QStringLiteral("3"));
    std::set<QString> drawn;
    for (int i = 0; i < 300; ++i) {
        f.cmdAutoGenCode->click();
        const QString code = f.txtCode[1]->text();
        ASSERT_EQ(code.size(), 3) << code.toStdString();
        // A drawn code does not start with 0, has no equal neighbours and is not 123, which leaves
        // 9 * 9 * 9 - 1 = 728 codes of three digits.
        EXPECT_NE(code, QStringLiteral("123"));
        EXPECT_NE(code.at(0), QLatin1Char('0')) << code.toStdString();
        EXPECT_FALSE(code.at(0) == code.at(1) || code.at(1) == code.at(2)) << code.toStdString();
        drawn.insert(code);
    }
    // Draws one after the other are not the same code over and over.
    EXPECT_GT(drawn.size(), 100u);
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();

    // A code another credential holds is never drawn: with only the codes beginning with 2 free, one
    // of them comes.
    auto hold = [&](bool beginningWith2) {
        hostDb().BeginTrans();
        for (int code = 100; code <= 999; ++code)
            if ((code / 100 == 2) == beginningWith2) credential(1, {{QStringLiteral("KPCode"), stored(QString::number(code))}});
        hostDb().CommitTrans();
    };
    hold(false);
    for (int i = 0; i < 5; ++i) {
        f.cmdAutoGenCode->click();
        EXPECT_EQ(f.txtCode[1]->text().at(0), QLatin1Char('2')) << f.txtCode[1]->text().toStdString();
    }

    hold(true);
    // With both halves held the search has to end with a message, and the 975 typed here must
    // survive it.
    f.txtCode[1]->setText(QStringLiteral("975"));
    f.cmdAutoGenCode->click();
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].text, QStringLiteral("No unused keypad code of 3 digits was found. Type a PIN or choose another length."));
    EXPECT_EQ(f.txtCode[1]->text(), QStringLiteral("975"));
}

TEST_F(KeypadCodeTest, ThePinIsCheckedByTypeLengthAndHolder)
{
    // This is the credential being edited: its own PIN 7531 must not count as held, whereas 4567
    // of the second row must.
    const int32_t own = credential(1, {{QStringLiteral("KPCode"), stored(QStringLiteral("7531"))}});
    credential(1, {{QStringLiteral("KPCode"), stored(QStringLiteral("4567"))}});
    frmCredential& f = edit(own);
    // The text names the length 3, so it matches only where a length of 3 is asked for.
    const Box wrongLength{message(1341, QStringLiteral("3")), message(1342), ui::vbInformation};
    const Box easy{message(1343), message(1344), ui::vbInformation};
    const Box held{message(1345), QStringLiteral("Pelmark Electronics"), ui::vbQuestion};
    // Types 2 to 4 pass without a box, even with the short 12 and the held 4567. For type 1 an
    // empty PIN fails silently, a short one and 123 fail with one box each, and for a held one the
    // answer decides the result.
    struct Case {
        const char* what;
        int idf;
        QString pin;
        int length;
        int answer;   // to the question about a held PIN
        bool result;
        QVector<Box> boxes;
    } cases[] = {
        {"card only", 2, "12", 3, 0, true, {}},
        {"card and keypad code", 3, "123", 3, 0, true, {}},
        {"card or keypad code", 4, "4567", 4, 0, true, {}},
        {"empty", 1, "", 3, 0, false, {}},
        {"too short", 1, "12", 3, 0, false, {wrongLength}},
        {"123", 1, "123", 3, 0, false, {easy}},
        {"held by another, kept", 1, "4567", 4, ui::vbYes, true, {held}},
        {"held by another, refused", 1, "4567", 4, ui::vbNo, false, {held}},
        {"its own", 1, "7531", 4, 0, true, {}},
        {"free", 1, "8642", 4, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        f.cmbIDF->setCurrentIndex(c.idf);
        if (c.answer) boxes.answer(c.answer);
        EXPECT_EQ(f.ValidatePINCode(c.pin, int16_t(c.length), 9), c.result);
        const QVector<Box> got = shown();
        ASSERT_EQ(got.size(), c.boxes.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.boxes[i].text);
            EXPECT_EQ(got[i].title, c.boxes[i].title);
            EXPECT_EQ(got[i].icon, c.boxes[i].icon);
        }
    }

    // Leaving the PIN box checks what the boxes hold.
    boxes.clear();
    f.cmbIDF->setCurrentIndex(1);
    f.txtCode[0]->setText(QStringLiteral("3"));
    f.txtCode[1]->setText(QStringLiteral("12"));
    // leave sends the Tab reason by default, so this counts as the operator moving on and the
    // check runs.
    leave(f.txtCode[1]);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].text, wrongLength.text);
}

} // namespace
} // namespace credentialeditor_test
