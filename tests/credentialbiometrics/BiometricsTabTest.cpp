// The Biometrics tab: whether it is offered, its fill at the opening, the finger choice, the expiration
// guard and the finger check of OK.
#include "BiometricsFixture.h"

#include "platform/window/Window.h"

#include <QRegularExpression>
#include <QTest>

namespace credentialbiometrics_test {
namespace {

// Opens the credential editor against prepared database rows and compares the tab at index 4 with
// what those rows should produce. The tests set up Registry, person and credential rows through
// the fixture, open the form with edit or add, and read its widgets and members directly; close
// ends a case so that the next opening loads afresh. Messages gather in boxes, which lives for the
// whole test, so it is cleared before a step whose messages are judged. Where OK is pressed, the
// outcome is read from the messages, from whether the form is still loaded, and from the stored
// row.
class BiometricsTabTest : public BiometricsTest {};

TEST_F(BiometricsTabTest, TheTabIsShownOnlyForTheStoredValueOneExactly)
{
    const int32_t id = addCredential();
    // The same condition serves the reset in the loop and the cases that remove the row
    // themselves.
    const QString select = QStringLiteral("Application = 'Korvex' and Property = 'EnableBiometrics'");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool shown;
    } cases[] = {
        {"1", [&] { setBiometrics(QStringLiteral("1")); }, true},
        {"0", [&] { setBiometrics(QStringLiteral("0")); }, false},
        {"leading blank", [&] { setBiometrics(QStringLiteral(" 1")); }, false},
        {"01", [&] { setBiometrics(QStringLiteral("01")); }, false},
        {"true", [&] { setBiometrics(QStringLiteral("true")); }, false},
        {"no row", [&] { exec(QStringLiteral("delete from Registry where ") + select); }, false},
        {"last of two rows counts (1)",
         [&] {
             // The row with 0 goes in first and the row with 1 second. The tab is expected to
             // show, so with two rows it is the later one that decides.
             setBiometrics(QStringLiteral("0"));
             exec(QStringLiteral("insert into Registry (Application, Property, Value) values ('Korvex', 'EnableBiometrics', '1')"));
         },
         true},
        {"last of two rows counts (0)",
         [&] {
             // The reverse order of the case above: 1 first, then 0. A lookup that was content
             // with a 1 in either row would pass the case above and fail here.
             exec(QStringLiteral("delete from Registry where ") + select);
             exec(QStringLiteral("insert into Registry (Application, Property, Value) values ('Korvex', 'EnableBiometrics', '1')"));
             exec(QStringLiteral("insert into Registry (Application, Property, Value) values ('Korvex', 'EnableBiometrics', '0')"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from exactly one row holding 0. Without this, the second row added by a
        // two-row case would still be there for the next one and could decide its result.
        exec(QStringLiteral("delete from Registry where ") + select);
        exec(QStringLiteral("insert into Registry (Application, Property, Value) values ('Korvex', 'EnableBiometrics', '0')"));
        c.arrange();
        boxes.clear();
        frmCredential& f = edit(id);
        EXPECT_EQ(f.sstabCredential->isTabVisible(4), c.shown);
        // A value other than 1, or no row at all, hides the tab silently. A message is expected
        // only when the query itself fails, which the next test covers.
        EXPECT_TRUE(boxes.texts().isEmpty());
        close();
    }
}

TEST_F(BiometricsTabTest, AFailingSettingsQueryIsReportedAndHidesTheTab)
{
    const int32_t id = addCredential();
    // With the table gone the query fails, unlike the "no row" case, where it succeeds and finds
    // nothing.
    exec(QStringLiteral("drop table Registry"));
    frmCredential& f = edit(id);
    EXPECT_FALSE(f.sstabCredential->isTabVisible(4));
    // The whole list is compared, so exactly one report is allowed: the failure ends in
    // BiometricsEnabled and the rest of the opening goes on without a second message.
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("frmCredential.BiometricsEnabled")});
}

TEST_F(BiometricsTabTest, TheOpeningFillsTheTabFromTheStoredRowThePersonOrAFreshGuid)
{
    const int32_t anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
    const int32_t plain = addCredential(anna);
    const int32_t stored = addCredential(anna);
    StoredRow row;
    // Fields not set here keep the defaults of StoredRow, such as the name Card Holder and panel
    // 12, which are expected further down. That name differs from Anna Jones, so a case can tell
    // whether a name came from the stored row or from the person.
    row.left = 3;
    row.right = 5;
    // The picture is given for the right hand only and the template for the first slot only, so a
    // mix-up of hands or slots shows in the checks at the end.
    row.rightFinger = pngOf(fingerImage());
    row.template1 = QByteArrayLiteral("T1");
    storeRow(stored, row);
    const int32_t noName = addCredential(anna);
    StoredRow nameless;
    // An empty first name beside the last name "Stored" must give Anna Jones, not Anna Stored:
    // both names are then taken from the person together.
    nameless.firstName.clear();
    nameless.lastName = QStringLiteral("Stored");
    nameless.guid.clear();
    storeRow(noName, nameless);
    // A guest credential: its owner's row, if the site has one, names no person.
    exec(QStringLiteral("insert into Users (HostUserId, FirstName, LastName) values (-2, 'Guest', 'Visitor')"));
    const int32_t unassigned = addCredential(-2);

    // The pickers are compared with this value exactly, so core::Now() has to return the same time
    // here and at every opening in the loop. With a running clock the cases without a stored row
    // would fail.
    const QDateTime now = core::Now();
    struct Case {
        const char* name;
        // Held as a function so that an editor opens when its case runs, after the one before has
        // been closed.
        std::function<frmCredential&()> open;
        QString first, last;
        QString guid;   // "" for a fresh one
        QDateTime issued, expires;
    } cases[] = {
        {"new credential of a person", [&]() -> frmCredential& { return add(anna, stored); }, "Anna", "Jones", "", now,
         now.addYears(1)},
        {"new template", [&]() -> frmCredential& {
             request([](auto& c) { c.AddCredentialTemplate(); }, parentWindow);
             return *editor();
         },
         "", "", "", now, now.addYears(1)},
        {"credential without a row", [&]() -> frmCredential& { return edit(plain, anna); }, "Anna", "Jones", "", now,
         now.addYears(1)},
        {"stored row", [&]() -> frmCredential& { return edit(stored, anna); }, "Card", "Holder", row.guid, row.issued,
         row.expires},
        {"stored row without names or GUID", [&]() -> frmCredential& { return edit(noName, anna); }, "Anna", "Jones", "",
         nameless.issued, nameless.expires},
        {"credential without a person", [&]() -> frmCredential& { return edit(unassigned, -2); }, "", "", "", now,
         now.addYears(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmCredential& f = c.open();
        ASSERT_TRUE(editorShown());
        EXPECT_TRUE(f.sstabCredential->isTabVisible(4));
        EXPECT_EQ(f.FirstName_TextBox->text(), c.first);
        EXPECT_EQ(f.LastName_TextBox->text(), c.last);
        // A fresh GUID cannot be predicted, so only its form is checked: braces around 36
        // characters, which are 32 upper-case hex digits and 4 hyphens.
        if (c.guid.isEmpty())
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(f.GUID_TextBox->text()).hasMatch())
                << f.GUID_TextBox->text().toStdString();
        else
            EXPECT_EQ(f.GUID_TextBox->text(), c.guid);
        EXPECT_EQ(f.Issued_DTPicker->dateTime(), c.issued);
        EXPECT_EQ(f.Expires_DTPicker->dateTime(), c.expires);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
        close();
    }

    // The stored row's fields, finger codes and pictures.
    frmCredential& f = edit(stored, anna);
    EXPECT_EQ(f.PanelID_TextBox->text(), QStringLiteral("12"));
    EXPECT_EQ(f.SiteID_TextBox->text(), QStringLiteral("7"));
    EXPECT_EQ(f.PIN_TextBox->text(), QStringLiteral("4821"));
    EXPECT_EQ(f.CSN_TextBox->text(), QStringLiteral("3051200415"));
    // A hand's codes run from 1 to 5. Here 3 stands for the middle finger and 5 for the thumb, so
    // exactly those boxes must be green below.
    EXPECT_EQ(f.m_LeftFingerIndex, 3);
    EXPECT_EQ(f.m_RightFingerIndex, 5);
    EXPECT_EQ(colourOf(f.LeftMiddle_Picture), kGreen);
    EXPECT_EQ(colourOf(f.RightThumb_Picture), kGreen);
    EXPECT_NE(colourOf(f.LeftIndex_Picture), kGreen);
    // The left hand has a finger code but no stored picture; the code alone must not produce one.
    EXPECT_FALSE(f.LeftFinger_Picture->HasPicture());
    ASSERT_TRUE(f.RightFinger_Picture->HasPicture());
    // A stored picture is fitted to a fixed size given in twips, so the expected size is converted
    // to pixels for the screen in use.
    EXPECT_EQ(f.RightFinger_Picture->picture().size(),
              QSize(platform::window::twipsToPixelsX(hostapi::FingerPictureWidthTwips),
                    platform::window::twipsToPixelsY(hostapi::FingerPictureHeightTwips)));
    ASSERT_TRUE(f.m_SmartCardRecord);
    EXPECT_TRUE(f.m_SmartCardRecord->LeftFinger.isEmpty());
    // The record keeps the bytes as they were stored; fitting the picture for display must not
    // touch them.
    EXPECT_EQ(f.m_SmartCardRecord->RightFinger, row.rightFinger);
    EXPECT_EQ(f.m_SmartCardRecord->Template1, row.template1);
    EXPECT_TRUE(f.m_SmartCardRecord->Template2.isEmpty());
}

TEST_F(BiometricsTabTest, AFingerBoxChoosesThatFingerOfItsHandOnly)
{
    const int32_t id = addCredential();
    StoredRow row;
    row.right = 2;
    storeRow(id, row);
    frmCredential& f = edit(id);
    // Two clicks on one hand, the index finger and then the ring finger. The second replaces the
    // first, which leaves code 2.
    QTest::mouseClick(f.LeftIndex_Picture, Qt::LeftButton);
    QTest::mouseClick(f.LeftRing_Picture, Qt::LeftButton);
    EXPECT_EQ(f.m_LeftFingerIndex, 2);
    // Position in this list is the code minus one, so the ring finger, code 2, is at left[1]. A
    // choice repaints the whole hand: one box green and the other four white.
    const auto left = f.FingerBoxes(0);
    for (int code = 1; code <= 5; ++code) EXPECT_EQ(colourOf(left[code - 1]), code == 2 ? kGreen : kWhite) << code;
    // The right hand keeps its stored choice and its colours.
    EXPECT_EQ(f.m_RightFingerIndex, 2);
    EXPECT_EQ(colourOf(f.RightRing_Picture), kGreen);
    // Until a finger of a hand is clicked, its unchosen boxes have a colour other than white. That
    // makes white a sign that the hand was repainted, which clicks on the left hand must not cause
    // here.
    EXPECT_NE(colourOf(f.RightThumb_Picture), kWhite);
    // A second click keeps the finger chosen.
    QTest::mouseClick(f.LeftRing_Picture, Qt::LeftButton);
    EXPECT_EQ(f.m_LeftFingerIndex, 2);
    QTest::mouseClick(f.RightThumb_Picture, Qt::LeftButton);
    EXPECT_EQ(f.m_RightFingerIndex, 5);
    EXPECT_EQ(colourOf(f.RightRing_Picture), kWhite);
    EXPECT_EQ(f.m_LeftFingerIndex, 2);
}

TEST_F(BiometricsTabTest, TheOperatorCannotMoveExpiresBeforeIssued)
{
    const int32_t id = addCredential();
    StoredRow inverted;   // stored that way: shown unchanged, without a message
    // Expires lies a month before Issued. The load puts both into the pickers, and the guard must
    // stay quiet while it does so.
    inverted.issued = QDateTime(QDate(2027, 6, 1), QTime(9, 0));
    inverted.expires = QDateTime(QDate(2027, 5, 1), QTime(9, 0));
    storeRow(id, inverted);
    frmCredential& f = edit(id);
    EXPECT_EQ(f.Expires_DTPicker->dateTime(), inverted.expires);
    EXPECT_TRUE(boxes.texts().isEmpty());

    const QDateTime issued = f.Issued_DTPicker->dateTime();
    f.Expires_DTPicker->setDateTime(issued);   // equal: accepted
    EXPECT_TRUE(boxes.texts().isEmpty());
    // One day too early brings the message, and Expires is then set to Issued plus one year rather
    // than back to its former value: with Issued at 1 June 2027 it becomes 1 June 2028.
    f.Expires_DTPicker->setDateTime(issued.addDays(-1));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Expiration date must be after issue date.")});
    EXPECT_EQ(f.Expires_DTPicker->dateTime(), issued.addYears(1));
    boxes.clear();
    // Issued moves to 1 June 2030 while Expires stays at 1 June 2028. The pair is now the wrong
    // way round, yet no message comes, because the guard runs on changes of Expires.
    f.Issued_DTPicker->setDateTime(issued.addYears(3));   // Issued is not tested
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(BiometricsTabTest, OkRefusesAShownFingerPictureWithoutItsFinger)
{
    const int32_t anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
    // OK raises no questions of its own for a plain credential, so the messages compared below
    // come from the finger check alone.
    const int32_t id = addPlainCredential(anna);
    StoredRow row;
    // Both pictures are stored while the finger codes are left at their defaults, which is the
    // state OK has to refuse.
    row.leftFinger = pngOf(fingerImage());
    row.rightFinger = pngOf(fingerImage());
    storeRow(id, row);
    struct Case {
        const char* name;
        std::function<void(frmCredential&)> choose;
        QStringList messages;
        bool saved;
    } cases[] = {
        {"both missing: the left is named", [](frmCredential&) {},
         {QStringLiteral("Please select a finger index for user's left hand.")}, false},
        {"right missing", [](frmCredential& f) { f.FingerBox_Click(0, 4); },
         {QStringLiteral("Please select a finger index for user's right hand.")}, false},
        {"both chosen", [](frmCredential& f) { f.FingerBox_Click(0, 4); f.FingerBox_Click(1, 1); }, {}, true},
    };
    // The two refused cases store nothing, so all three open the same row. The saving case must
    // stay last, because after it the row holds the codes 4 and 1 and nothing would be missing any
    // more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmCredential& f = edit(id, anna);
        c.choose(f);
        boxes.clear();
        parentWindow.answers.clear();
        f.CmdOK->click();
        EXPECT_EQ(boxes.texts(), c.messages);
        // A refusal keeps the editor open and sends the parent no answer; an accepted OK closes it
        // and sends exactly one.
        EXPECT_EQ(frmCredential::isLoaded(), !c.saved);
        EXPECT_EQ(parentWindow.answers.size(), c.saved ? 1 : 0);
        close();
    }
    EXPECT_EQ(storedValue(id, QStringLiteral("LeftFingerIndex")).toInt(), 4);
    EXPECT_EQ(storedValue(id, QStringLiteral("RightFingerIndex")).toInt(), 1);

    // Without pictures the codes are not asked for.
    const int32_t bare = addPlainCredential(anna);
    frmCredential& f = edit(bare, anna);
    boxes.clear();
    f.CmdOK->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_FALSE(frmCredential::isLoaded());
}

TEST_F(BiometricsTabTest, ATabNotFilledAtThisOpeningLeavesTheStoredRowAlone)
{
    const int32_t anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"));
    const int32_t id = addPlainCredential(anna);
    StoredRow row;
    row.left = 4;
    row.leftFinger = pngOf(fingerImage());
    storeRow(id, row);

    // Switched on while the editor was open.
    setBiometrics(QStringLiteral("0"));
    // Biometrics are off at this opening, so the tab is not filled from the row.
    frmCredential& f = edit(id, anna);
    EXPECT_FALSE(f.sstabCredential->isTabVisible(4));
    // By the time OK runs the setting is 1. If OK went by the current setting instead of by what
    // was loaded, it would write an unfilled tab over the stored finger and names.
    setBiometrics(QStringLiteral("1"));
    f.CmdOK->click();
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_EQ(storedValue(id, QStringLiteral("LeftFingerIndex")).toInt(), 4);
    EXPECT_EQ(storedValue(id, QStringLiteral("LeftFinger")).toByteArray(), row.leftFinger);
    EXPECT_EQ(storedValue(id, QStringLiteral("FirstName")).toString(), QStringLiteral("Card"));
    close();

    // A load that failed part way (the helper could not be made to show the stored finger).
    const int32_t other = addPlainCredential(anna);
    storeRow(other, row);
    // The factory now throws whenever a helper is asked for, so the load breaks off after it has
    // begun. The replacement stays in force through the click on OK as well.
    hostapi::RegisterClass<hostapi::SmartCardHelper>([]() -> std::shared_ptr<hostapi::SmartCardHelper> {
        throw platform::ComError(429, QStringLiteral("ActiveX component can't create object"), QStringLiteral("test"));
    });
    frmCredential& g = edit(other, anna);
    // On an empty list value(0) gives an empty string, so a missing report fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(testsupport::reportedProcedures(boxes).value(0).toStdString(), "frmCredential.LoadBiometricData");
    g.CmdOK->click();
    // The registration is not tied to the editor, so the working factory has to be put back by
    // hand before another form asks for a helper.
    hostapi::RegisterClass<hostapi::SmartCardHelper>([] { return std::make_shared<host::StandInSmartCardHelper>(); });
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_EQ(storedValue(other, QStringLiteral("LeftFinger")).toByteArray(), row.leftFinger);
    EXPECT_EQ(storedValue(other, QStringLiteral("FirstName")).toString(), QStringLiteral("Card"));
}

TEST_F(BiometricsTabTest, TheCardPinIsMaskedWithoutTheRightToSeeCodes)
{
    const int32_t id = addCredential();
    EXPECT_EQ(edit(id).PIN_TextBox->echoMode(), QLineEdit::Normal);
    close();
    // The right is taken away between two openings, and the mask is then checked on a newly opened
    // editor.
    host::operators::revokePermission(hostDb(), 1, 13);
    EXPECT_EQ(edit(id).PIN_TextBox->echoMode(), QLineEdit::Password);
}

} // namespace
} // namespace credentialbiometrics_test
