// The activation and expiration frame: shortcuts for a credential and for a template, the cover of a
// relative activation, the Expire box with its question, the expiration dialog and its answers, and the
// date-change flag that decides whether a save refreshes the host's schedule.
#include "GeneralTabFixture.h"

#include "core/Dates.h"
#include "lifecycle/frmSetExpirationDate.h"
#include "support/ComponentHelpers.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace credentialeditor_test {
namespace {

// Drives the activation and expiration frame of an open editor and checks the controls, the shared
// frmCredential::state() and, after a save, the database and the host's requests. SetUp adds the
// relative times and the date field that shortcuts and answers refer to, so an editor is opened
// only afterwards. Tests open it with edit, editTemplate or AddCredential, act on its controls or
// call ExpirationDateCallback in the dialog's place, and may save with CmdOK. The expected dates
// rest on a current time of 15 March 2027, 08:30.
class ActivationExpirationTest : public GeneralTabTest {
protected:
    void SetUp() override
    {
        GeneralTabTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the inserts
        // below have to be held back here.
        if (HasFatalFailure()) return;
        // Interval tells the two kinds apart: 2 counts OffsetOrTime in days from now, 1 reads it
        // as a time of today. Tests choose by list position, so entry 0 is "3 Days" although its
        // Index is 1.
        const struct { int index, interval; const char* offset; const char* display; } shortcuts[] = {
            {1, 2, "3", "3 Days"}, {2, 1, "18:00", "Today 18:00"}};
        for (const auto& s : shortcuts)
            exec(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display) values (?, ?, ?, ?)"),
                 {s.index, s.interval, QString::fromLatin1(s.offset), QString::fromLatin1(s.display)});
        exec(QStringLiteral("update UserDefinedFieldSetup set Type = 7, Caption = 'Contract End' where FieldNo = 12"));
    }
    void TearDown() override
    {
        // The dialog is one shared instance outside the editor, so its presets must not pass to
        // the next test.
        frmSetExpirationDate::Unload();
        GeneralTabTest::TearDown();
    }
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand once the index is set.
    void chooseShortcut(frmCredential& f, int entry)
    {
        f.cmbDateHelper[1]->setCurrentIndex(entry);
        emit f.cmbDateHelper[1]->activated(entry);
    }
    // Writes the text in the host's current date format, so a test that changes the format must do
    // so before calling this.
    static QString shownDate(const QDateTime& d)
    {
        return d.toString(core::ToQtDateTimeFormat(mPublic::GetDateFormat(true)));
    }
    frmCredentialState& s() { return frmCredential::state(); }
};

TEST_F(ActivationExpirationTest, ACredentialsShortcutSetsThePickerAndStaysChosenUntilADateIsTyped)
{
    frmCredential& f = edit(credential(1));
    EXPECT_FALSE(s().m_DatesChanged);
    chooseShortcut(f, 0);
    EXPECT_EQ(f.DTPicker1[1]->dateTime(), QDateTime(QDate(2027, 3, 18), QTime(8, 30)));
    // The shortcut itself changes the picker and the choice must survive that; a date set from
    // elsewhere, as in the last step here, resets it to -1.
    EXPECT_EQ(f.cmbDateHelper[1]->currentIndex(), 0);
    EXPECT_FALSE(f.txtDateOverlay->isVisible());
    EXPECT_TRUE(s().m_DatesChanged);
    EXPECT_TRUE(s().m_DataChanged);

    chooseShortcut(f, 1);
    EXPECT_EQ(f.DTPicker1[1]->dateTime(), QDateTime(QDate(2027, 3, 15), QTime(18, 0)));

    f.DTPicker1[1]->setDateTime(QDateTime(QDate(2027, 4, 1), QTime(7, 0)));
    EXPECT_EQ(f.cmbDateHelper[1]->currentIndex(), -1);
}

TEST_F(ActivationExpirationTest, ATemplatesShortcutIsCoveredUntilThePickerIsPressed)
{
    frmCredential& f = editTemplate(templateRow(1));
    chooseShortcut(f, 0);
    EXPECT_TRUE(f.txtDateOverlay->isVisible());
    // A template records the rule itself, interval 2 and offset "3" of the chosen row, beside the
    // computed date that waits in the picker under the cover.
    EXPECT_EQ(s().m_ActivationInterval, 2);
    EXPECT_EQ(s().m_ActivationOffset, QStringLiteral("3"));
    // The cover leaves the picker's drop-down button free; a press there uncovers the computed date.
    QTest::mousePress(f.DTPicker1[1], Qt::LeftButton, {}, QPoint(f.DTPicker1[1]->width() - 4, f.DTPicker1[1]->height() / 2));
    EXPECT_FALSE(f.txtDateOverlay->isVisible());
    EXPECT_EQ(f.DTPicker1[1]->dateTime(), QDateTime(QDate(2027, 3, 18), QTime(8, 30)));
}

TEST_F(ActivationExpirationTest, UntickingExpireAsksWhetherToClearDisable)
{
    frmCredential& f = edit(credential(1, {{QStringLiteral("HostExpirationUsed"), 1}, {QStringLiteral("fDeactivated"), 1}}));
    ASSERT_TRUE(f.chkExpires->isChecked());
    ASSERT_TRUE(f.chkDisableCredential->isChecked());
    const QString question = message(1701) + QStringLiteral("\r\n\n") + message(1702);
    // An answer of 0 means that no box is expected: with Disable unticked there is nothing to
    // clear. Yes clears Disable, No leaves it ticked, and Expire ends unticked in all three cases.
    struct Case {
        bool disabled;
        int answer;
        bool asked, disabledAfter;
    } cases[] = {{true, ui::vbYes, true, false}, {true, ui::vbNo, true, true}, {false, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disabled << " " << c.answer);
        // The case before left Expire unticked, so both boxes are set again. The recorded boxes
        // are cleared after that, so that only the click counts.
        f.chkExpires->setChecked(true);
        f.chkDisableCredential->setChecked(c.disabled);
        boxes.clear();
        if (c.answer) boxes.answer(c.answer);
        f.chkExpires->click();
        EXPECT_FALSE(f.chkExpires->isChecked());
        ASSERT_EQ(shown().size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(shown()[0].text, question);
            EXPECT_EQ(shown()[0].icon, ui::vbQuestion);
        }
        EXPECT_EQ(f.chkDisableCredential->isChecked(), c.disabledAfter);
        EXPECT_FALSE(f.cmdExpirationDate->isEnabled());
        EXPECT_FALSE(f.optExpireFunction[1]->isEnabled());
    }

    // Without a credential type the actions stay closed while "..." opens.
    f.cmbIDF->setCurrentIndex(0);
    f.chkExpires->setChecked(true);
    EXPECT_TRUE(f.cmdExpirationDate->isEnabled());
    EXPECT_FALSE(f.optExpireFunction[0]->isEnabled());
    EXPECT_FALSE(f.optExpireFunction[1]->isEnabled());
}

TEST_F(ActivationExpirationTest, TheDialogsAnswersInTheirThreeFormsAndTheNextOpeningPresetsThem)
{
    frmCredential& f = editTemplate(templateRow(1, {{QStringLiteral("HostExpirationUsed"), 1}}));
    const QString april = shownDate(QDateTime(QDate(2027, 4, 1), QTime(17, 0)));
    // The answers go straight to the callback. A field number other than 0 wins over the date: the
    // last case passes April and 12 but shows "UDF12: Contract End". That case has to stay last,
    // as it leaves field 12 for the dialog opened after the loop.
    struct Case {
        const char* what;
        QString date;
        int16_t udf;
        QString caption;
        int16_t interval;
        QString offset;
        QString shown;
    } cases[] = {
        {"a date", april, 0, "", 0, "", april},
        {"a shortcut", "3 Days", 0, "", 2, "3", "3 Days"},
        {"a date field", april, 12, "Contract End", 0, "", "UDF12: Contract End"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or the first answer would hide a later one that fails to set the
        // flag.
        s().m_DatesChanged = false;
        f.ExpirationDateCallback(c.date, c.udf, c.caption, c.interval, c.offset);
        EXPECT_EQ(f.txtExpirationDateOrUDF->text(), c.shown);
        EXPECT_EQ(s().m_ExpirationUDFIndex, c.udf);
        EXPECT_EQ(s().m_ExpirationInterval, c.interval);
        EXPECT_EQ(s().m_ExpirationOffset, c.offset);
        EXPECT_TRUE(s().m_DatesChanged);
    }

    // Following the date field, "..." opens the dialog on it; the editor is marked changed at once.
    s().m_DataChanged = false;
    f.cmdExpirationDate->click();
    frmSetExpirationDate& d = frmSetExpirationDate::instance();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Option1[1]->isChecked());
    EXPECT_EQ(d.cmbUDF->currentData().toInt(), 12);
    EXPECT_TRUE(s().m_DataChanged);

    // After a fixed date the dialog starts from it.
    f.ExpirationDateCallback(april, 0, QString(), 0, QString());
    f.cmdExpirationDate->click();
    EXPECT_TRUE(d.Option1[0]->isChecked());
    EXPECT_EQ(d.DTPicker1->dateTime(), QDateTime(QDate(2027, 4, 1), QTime(17, 0)));
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ActivationExpirationTest, AnExpirationChosenForTodayRefreshesTheScheduleOnSave)
{
    // The stored PIN has four digits and fits the KPCodeLength of 4, so the question about
    // functions is the only one to answer.
    const int32_t id = credential(1, {{QStringLiteral("HostExpirationUsed"), 1}, {QStringLiteral("KPCode"), stored(QStringLiteral("2468"))}});
    frmCredential& f = edit(id);
    EXPECT_FALSE(s().m_DatesChanged);
    f.ExpirationDateCallback(shownDate(QDateTime(QDate(2027, 3, 15), QTime(17, 0))), 0, QString(), 0, QString());
    boxes.answer(ui::vbYes);   // no functions: saved anyway
    f.CmdOK->click();
    ASSERT_FALSE(frmCredential::isLoaded()) << boxTexts().join('\n').toStdString();
    // Requests are counted, so that a repeated refresh fails the test as a missing one does.
    int refreshes = 0;
    for (const auto& r : host->requests())
        if (r.request == QStringLiteral("RefreshSchedule")) ++refreshes;
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(scalar(QStringLiteral("select HostExpirationDate from UserCredentials where CredentialId = ?"), {id}).toDateTime(),
              QDateTime(QDate(2027, 3, 15), QTime(17, 0)));
}

TEST_F(ActivationExpirationTest, AHostThatFailsAfterTheCommitLeavesANewCredentialSavedOnce)
{
    const int32_t templateId = templateRow(1);
    request([&](auto& c) { c.AddCredential(5, templateId, QStringLiteral("New")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    frmCredential& f = *editor();
    // Active from this evening: the save asks the host to refresh its schedule after the commit.
    f.DTPicker1[1]->setDateTime(QDateTime(QDate(2027, 3, 15), QTime(18, 0)));
    ASSERT_TRUE(s().m_DatesChanged);
    // Without this table the request to refresh the schedule fails, while the tables the save
    // writes to still work. It gets its name back right after the click, before the host's log is
    // read.
    exec(QStringLiteral("alter table HostRequests rename to HostRequestsAway"));
    boxes.clear();
    boxes.answer(ui::vbYes);   // no functions: saved anyway
    // Emptied so that last() below can only be the answer to this save.
    parentWindow.answers.clear();
    ASSERT_TRUE(f.CmdOK->isEnabled());
    f.CmdOK->click();
    exec(QStringLiteral("alter table HostRequestsAway rename to HostRequests"));
    // The save is done and said to be: the editor closed with OK, the host's failure reported as its own.
    EXPECT_FALSE(frmCredential::isLoaded()) << boxTexts().join('|').toStdString();
    ASSERT_FALSE(parentWindow.answers.isEmpty());
    EXPECT_EQ(parentWindow.answers.last().operation, QStringLiteral("OK"));
    // The list must hold this one entry: an error reported by the save itself would break the
    // match.
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("frmCredential.RefreshSchedulerIFNeeded")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserCredentials where IsTemplate = 0 and TemplateID = ?"), {templateId})
                  .toInt(),
              1);
    const int32_t made = parentWindow.answers.last().id;
    bool logged = false;
    for (const auto& e : host->detailLog())
        if (e.objectId == made) logged = true;
    EXPECT_TRUE(logged) << "the change log reached the host";
    // A second OK would have no editor to press: nothing more is stored.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserCredentials where IsTemplate = 0")).toInt(), 1);
}

TEST_F(ActivationExpirationTest, ATwoDigitYearIsReadInTheCenturyItMeans)
{
    // The first two cases type the same text, 1/2/28, under two patterns and must store 2 January
    // and 1 February. 75 has to be read as 1975: taken as 2075 it would lie after the activation
    // of 2 January 2027 and not be refused as too early.
    struct Case {
        const char* what;
        const char* pattern;
        bool expires;
        QDate typed;          // written in the pattern into the expiration box
        bool saved;
        QDate stored;         // the expiration stored
    } cases[] = {
        {"1/2/28 month first", "M/d/yy", true, QDate(2028, 1, 2), true, QDate(2028, 1, 2)},
        {"1/2/28 day first", "d/M/yy", true, QDate(2028, 2, 1), true, QDate(2028, 2, 1)},
        {"four digits", "yyyy-MM-dd", true, QDate(2028, 1, 2), true, QDate(2028, 1, 2)},
        // 1975, before the activation: refused as any earlier date is.
        {"1/2/75", "M/d/yy", true, QDate(1975, 1, 2), false, {}},
        // Without expiration the box's own date (today) is stored, in this century.
        {"no expiration", "M/d/yy", false, {}, true, QDate(2027, 3, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the editor opens and before shownDate is called, so that writing and reading
        // use one pattern.
        host->settings().dateFormat = QString::fromLatin1(c.pattern);
        const int32_t id = credential(1, {{QStringLiteral("KPCode"), stored(QStringLiteral("2468"))}});
        frmCredential& f = edit(id);
        if (c.expires) {
            f.chkExpires->setChecked(true);
            f.txtExpirationDateOrUDF->setText(shownDate(QDateTime(c.typed, QTime(10, 0))));
        }
        boxes.clear();
        boxes.answer(ui::vbYes);   // no functions: saved anyway
        f.CmdOK->click();
        if (!c.saved) {
            EXPECT_TRUE(frmCredential::isLoaded());
            EXPECT_TRUE(boxTexts().contains(mPublic::GetResourceString(1329))) << boxTexts().join('|').toStdString();
            // A refused save leaves the editor loaded, so it is unloaded by hand before the next
            // case opens another.
            frmCredential::Unload();
            continue;
        }
        ASSERT_FALSE(frmCredential::isLoaded()) << boxTexts().join('|').toStdString();
        // The row starts with an expiration of 2 January 2028, so 15 March 2027 in the last case
        // shows that the save wrote a date of its own.
        EXPECT_EQ(scalar(QStringLiteral("select HostExpirationDate from UserCredentials where CredentialId = ?"), {id})
                      .toDateTime()
                      .date(),
                  c.stored);
    }
}

TEST_F(ActivationExpirationTest, ChoosingAnExpirationActionMarksBothFlags)
{
    // HostExpirationUsed opens the action buttons; a click on a disabled button does nothing, and
    // neither flag would be set.
    frmCredential& f = edit(credential(1, {{QStringLiteral("HostExpirationUsed"), 1}}));
    EXPECT_FALSE(s().m_DatesChanged);
    EXPECT_FALSE(s().m_DataChanged);
    f.optExpireFunction[1]->click();
    EXPECT_TRUE(s().m_DatesChanged);
    EXPECT_TRUE(s().m_DataChanged);
}

} // namespace
} // namespace credentialeditor_test
