// Batch enrolment: the card data a run counts through, Auto runs and their outcomes, Manual reads from
// the reader station over a pseudo-terminal, Stop and closing during a run, and the start checks.
#include "TemplatesFixture.h"
#include "support/Pty.h"

#include "core/HostAccess.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "credentialops/CredentialFromTemplate.h"
#include "core/Preferences.h"
#include "host/StandInCardFormats.h"
#include "host/StandInEnrollmentStation.h"
#include "host/StandInSupport.h"
#include "lifecycle/frmBatchEnroll.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StatusBar.h"
#include "support/ComponentHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Read before any test runs. The fixture lowers the static to 1, and this is the value that
// TearDown and the tests of larger batches put back.
const int kDefaultCardsPerCommit = frmBatchEnroll::s_CardsPerCommit;

// Gives each test a fresh template and a window whose commit size and event hook the test
// controls. An Auto run takes place entirely inside the click on Start, so when runAuto returns
// the log, the boxes and the database show the finished run. To act in the middle of one, a test
// replaces s_PumpEvents, which the run calls after each commit.
class BatchEnrollTest : public TemplatesFixture {
protected:
    void SetUp() override
    {
        TemplatesFixture::SetUp();
        // A fatal failure in the base SetUp ends just that function, so it has to be asked for
        // here before the database is used.
        if (HasFatalFailure()) return;
        templateId = addTemplate({"Staff Card"});
        // A hook that does nothing, so nothing from the event queue cuts into a run. Tests that
        // stop, close or change data during a run put their own function here.
        frmBatchEnroll::s_PumpEvents = [] {};
        frmBatchEnroll::s_CardsPerCommit = 1;   // a Stop or a close may come after any card
    }
    void TearDown() override
    {
        // The hook and the commit size are static and outlive the test. A hook left behind could
        // still refer to the finished test's local variables.
        frmBatchEnroll::s_PumpEvents = nullptr;
        frmBatchEnroll::s_CardsPerCommit = kDefaultCardsPerCommit;
        frmBatchEnroll::Unload();
        // deleteLater waits for an event loop, which the tests do not run. Sending the deferred
        // deletes here destroys the window before the base fixture is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TemplatesFixture::TearDown();
    }
    frmBatchEnroll& open()
    {
        frmBatchEnroll::mnuBatchEnroll_Click(parent.get());
        frmBatchEnroll& w = frmBatchEnroll::instance();
        // Picks this test's template by id, because the list may hold others. If it is not listed,
        // the window keeps the selection it made itself.
        for (int i = 0; i < w.cmbIDFTemplates->count(); ++i)
            if (w.cmbIDFTemplates->itemData(i).toInt() == templateId) w.cmbIDFTemplates->setCurrentIndex(i);
        return w;
    }
    // An Auto run from the window's controls, as the operator starts it.
    frmBatchEnroll& runAuto(const QString& goal, const QString& start, int format = 1)
    {
        // If a window is already loaded, open() returns that same one, so a test may open it,
        // prepare the data and then call runAuto.
        frmBatchEnroll& w = open();
        w.txtNumberOfRecords->setText(goal);
        w.txtStartingCardNumber->setText(start);
        for (int i = 0; i < w.cmbCardFormat->count(); ++i)
            if (w.cmbCardFormat->itemData(i).toInt() == format) w.cmbCardFormat->setCurrentIndex(i);
        // Returns when the run is over: reached its goal, stopped, or ended by an error.
        w.cmdStartStop->click();
        return w;
    }
    QStringList logLines(frmBatchEnroll& w)
    {
        QStringList out;
        for (int i = 1; i <= w.lvlog->ListItems().Count(); ++i) out << w.lvlog->ListItems().Item(i).Text();
        return out;
    }
    QVector<int> boxIcons()
    {
        QVector<int> out;
        // The style also holds the button flags, as in vbYesNo with vbQuestion, so the icon is
        // taken out before it is compared.
        for (const auto& m : boxes.messages()) out << ui::iconOf(m.style);
        return out;
    }
    int32_t templateId = 0;
};

TEST_F(BatchEnrollTest, CardDataCountsUpAfterItsLastDashOnTheDecimalDigits)
{
    // The split is at the last dash and the number is counted in decimal text: "12-007" gives
    // "007", then 8, so "12-8" without the zeros. The twenty-digit start is too large for a signed
    // 64-bit integer and must still count exactly. For "-5" the prefix is empty, and the next
    // value is "6" with no dash.
    struct Case {
        const char* start;
        const char* prefix;
        const char* number;
        const char* next;   // nullptr: a type mismatch
    } cases[] = {
        {"12-34-56", "12-34", "56", "12-34-57"},
        {"099", "", "099", "100"},
        {"12-007", "12", "007", "12-8"},
        {"999", "", "999", "1000"},
        {"12345678901234567899", "", "12345678901234567899", "12345678901234567900"},
        {"00000000000000000000", "", "00000000000000000000", "1"},
        {"12-", "12", "", nullptr},
        {"12ab", "", "12ab", nullptr},
        {"-5", "", "5", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        QString prefix, number, nextNumber;
        frmBatchEnroll::ParseCardDataString(QString::fromLatin1(c.start), prefix, number);
        EXPECT_EQ(prefix, QString::fromLatin1(c.prefix));
        EXPECT_EQ(number, QString::fromLatin1(c.number));
        if (c.next) {
            EXPECT_EQ(frmBatchEnroll::NextCardData(prefix, number, nextNumber), QString::fromLatin1(c.next));
        } else {
            // Parsing accepts any text; an empty or non-numeric number fails when the next value
            // is worked out. That is why a run can store its first card from data it cannot count
            // on from.
            EXPECT_THROW(frmBatchEnroll::NextCardData(prefix, number, nextNumber), platform::ComError);
        }
    }
}

TEST_F(BatchEnrollTest, AutoRunStoresOneCredentialPerNumberFromTheTypedStart)
{
    frmBatchEnroll::s_CardsPerCommit = kDefaultCardsPerCommit;   // the three cards in one commit
    frmBatchEnroll& w = runAuto(QStringLiteral("3"), QStringLiteral("12-007"));
    EXPECT_FALSE(w.isRunning());
    // Format 1 (26-bit, facility 12): the first card exactly as typed, then counted up.
    const QStringList made = madeCredentials();
    ASSERT_EQ(made.size(), 3);
    // An entry is the card data, a slash and the code. Including the slash keeps "12-8" from
    // matching "12-80".
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("12-007/")));
    EXPECT_TRUE(made[1].startsWith(QStringLiteral("12-8/")));
    EXPECT_TRUE(made[2].startsWith(QStringLiteral("12-9/")));
    // The template sits in the same table, so IsTemplate = 0 restricts the count to the
    // credentials made.
    EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("TemplateID = ? and IsTemplate = 0"), {templateId}), 3);
    // The event and the refresh request belong to the run, not to the card: one each for three
    // credentials.
    EXPECT_EQ(eventCount(1099), 1);
    EXPECT_EQ(refreshCount(), 1);
    // A detail entry per credential, under its own description.
    int entries = 0;
    // The log can hold entries with other reasons, so those of the batch are picked out first.
    for (const auto& e : host->detailLog())
        if (e.reason == QStringLiteral("BatchEnroll")) {
            ++entries;
            EXPECT_EQ(e.actionTaken, QStringLiteral("Credential added from Template %1: 'Staff Card'").arg(templateId));
            EXPECT_EQ(e.objectName, QStringLiteral("Staff Card"));
        }
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(w.StatusBar1->Panels().Item(2).Text(), QStringLiteral("Errors: 0"));
    const QStringList lines = logLines(w);
    // The start line, three cards and the closing line. The list counts from 1, so the last line,
    // lines[4], is Item(5) below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.first(), QStringLiteral("Automatic enrollment started."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Credential ")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" created.")));
    EXPECT_EQ(lines.last(), QStringLiteral("Enrollment stopped after 3 records."));
    EXPECT_TRUE(w.lvlog->ListItems().Item(5).Selected());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("The batch enrollment has finished successfully.")});
    EXPECT_EQ(boxIcons(), QVector<int>{ui::vbInformation});
    EXPECT_EQ(w.cmdStartStop->text(), QStringLiteral("Start"));
}

TEST_F(BatchEnrollTest, RunOutcomesCountTheirErrorsAndEndWithOneRefreshAndTheSummary)
{
    struct Case {
        const char* name;
        const char* goal;
        const char* start;
        int format;
        std::function<void()> arrange;
        int made;
        int errors;
        QStringList errorLines;   // the error lines of the log, in order
        int icon;
        bool errorReported;       // an unexpected error box before the summary
    };
    // The goal counts attempts, not successes. With 12-2 taken and a goal of 3, 12-1 and 12-3 are
    // made, 12-2 is an error and 12-4 is not tried. Starting from 98 in format 28, 98 and 99
    // succeed and 100 no longer fits. For "12-" the first card is stored as typed, then counting
    // on fails: a critical box, no counted error, and the summary still follows.
    const Case cases[] = {
        {"goal 0", "0", "12-1", 1, nullptr, 0, 0, {}, ui::vbInformation, false},
        {"a code already in use", "3", "12-1", 1,
         [this] {
             // The code of 12-2 in format 1, held by another credential.
             QString code;
             // Uses the run's own generator with the same format and data, so the planted code is
             // exactly the one 12-2 will get.
             ASSERT_EQ(host::GenerateVorkaCode(1, QStringLiteral("12-2"), code), 0);
             exec(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, VorkaCode) values (-2, 0, 2, ?)"),
                    {code});
         },
         2, 1, {}, ui::vbExclamation, false},
        {"generation fails past the format's digits", "3", "98", 28, nullptr, 2, 1,
         {QStringLiteral("***ERROR:The VORKA code could not be generated. (VorkaCode=  Data=100)")}, ui::vbExclamation, false},
        {"the template is gone", "2", "12-1", 1,
         [this] { exec(QStringLiteral("delete from UserCredentials where CredentialId = ?"), {templateId}); },
         0, 2,
         {QStringLiteral("***ERROR:The credential could not be created. (VorkaCode=  Data=)"),
          QStringLiteral("***ERROR:The credential could not be created. (VorkaCode=  Data=)")},
         ui::vbExclamation, false},
        {"data ending in a dash", "3", "12-", 1, nullptr, 1, 0, {}, ui::vbInformation, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
        // Refresh requests are cleared so that each case counts its own. The events are left to
        // add up and are checked once after the loop.
        exec(QStringLiteral("delete from HostRequests"));
        boxes.clear();
        frmBatchEnroll& w = open();
        // Arranged after the window has filled its lists, so the deleted template is still
        // selected when the run starts.
        if (c.arrange) c.arrange();
        frmBatchEnroll& run = runAuto(QString::fromLatin1(c.goal), QString::fromLatin1(c.start), c.format);
        EXPECT_EQ(&run, &w);
        EXPECT_FALSE(w.isRunning());
        EXPECT_EQ(madeCredentials().size(), c.made);
        EXPECT_EQ(w.errorCount(), c.errors);
        QStringList errorLines;
        for (const QString& line : logLines(w))
            if (line.startsWith(QStringLiteral("***ERROR:"))) errorLines << line;
        EXPECT_EQ(errorLines.size(), c.errors);
        // An empty list means the wording is not checked for this case; the number of error lines
        // has been compared already.
        if (!c.errorLines.isEmpty()) {
            EXPECT_EQ(errorLines, c.errorLines);
        }
        EXPECT_EQ(refreshCount(), 1);
        const QVector<int> icons = boxIcons();
        ASSERT_FALSE(icons.isEmpty());
        EXPECT_EQ(icons.last(), c.icon);
        // The summary is one box in every case, even for goal 0. An unexpected error puts one more
        // box before it.
        EXPECT_EQ(icons.size(), c.errorReported ? 2 : 1);
        if (c.errorReported) {
            EXPECT_EQ(icons.first(), ui::vbCritical);
        }
        // A new window for each case starts with an empty log and its error count at zero.
        frmBatchEnroll::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One event for each of the five cases, including the run that made nothing.
    EXPECT_EQ(eventCount(1099), 5);
}

TEST_F(BatchEnrollTest, TheReportsOfACardWaitUntilItsTransactionHasEnded)
{
    struct Case {
        const char* name;
        int cardsPerCommit;
        std::function<void()> arrange;
        const char* goal;
        const char* start;
        int made;
        QStringList reported;   // the error reports before the summary, in order
    };
    const QString relativeDates = QStringLiteral("mPublic.ApplyIntervalAndOffsetToDate");
    // With one card per commit, the failure to count on comes after the first card is stored. In
    // the second case both cards share a transaction, so the reports on both have to be held until
    // it ends; 'soon' is no number of weeks or days, yet the credentials are still made.
    const Case cases[] = {
        // The second number cannot be worked out: the loop ends after the first card's report.
        {"data ending in a dash", 1, nullptr, "3", "12-", 1, {QStringLiteral("frmBatchEnroll.StartAutomaticEnrollment")}},
        // Each card's relative date cannot be applied: reported per card, and the run goes on.
        {"a relative date that cannot be applied", kDefaultCardsPerCommit,
         [this] {
             exec(QStringLiteral("update UserCredentials set HostActivationInterval = 2, HostActivationOffset = 'soon'"
                                 " where CredentialId = ?"),
                  {templateId});
         },
         "2", "12-1", 2, {relativeDates, relativeDates}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
        boxes.clear();
        frmBatchEnroll::s_CardsPerCommit = c.cardsPerCommit;
        if (c.arrange) c.arrange();
        QVector<int> depths;
        boxes.onMessage = [&](const ui::BoxRecord&) {
            // Notes how deep the transaction nesting is at the moment a box appears. A box waits
            // for the operator, and a transaction open behind it would keep its locks for as long.
            depths << core::DB().TransactionDepth();
            return 0;
        };
        frmBatchEnroll& w = runAuto(QString::fromLatin1(c.goal), QString::fromLatin1(c.start));
        // The handler refers to this pass's depths, so it is taken off before they go out of
        // scope.
        boxes.onMessage = nullptr;
        EXPECT_FALSE(w.isRunning());
        EXPECT_EQ(madeCredentials().size(), c.made);
        EXPECT_EQ(testsupport::reportedProcedures(boxes), c.reported);
        ASSERT_EQ(depths.size(), c.reported.size() + 1);   // the reports and the summary
        // Depth 0 for every box, the summary included.
        EXPECT_EQ(depths, QVector<int>(depths.size(), 0));
        frmBatchEnroll::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BatchEnrollTest, ACredentialTakesItsActivationFromItsOwnStart)
{
    // The stand-in's clock: the template is active, its credentials start a week after they are made.
    host::SetSupportClockForTests([] { return QDateTime(QDate(2027, 3, 15), QTime(8, 30, 0)); });
    // The clock is global, so it is put back on every way out, also when an assertion or an
    // exception ends the test early.
    core::OnExit restore([] { host::SetSupportClockForTests({}); });
    // The clock stands at 15 March 2027, 8:30. A start on 22 March lies ahead, so the credential
    // is stored inactive although the template is active; 8 March has passed, and a missing date
    // means no waiting.
    struct Case {
        const char* name;
        const char* activation;   // the template's activation date
        bool activated;
    } cases[] = {
        {"starts next week", "2027-03-22 08:00:00", false},
        {"started last week", "2027-03-08 08:00:00", true},
        {"no start date", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
        exec(QStringLiteral("update UserCredentials set HostIsActivated = 1, HostActivationDate = ? where CredentialId = ?"),
             {c.activation ? QVariant(QDateTime::fromString(QString::fromLatin1(c.activation), QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                           : QVariant(),
              templateId});
        runAuto(QStringLiteral("1"), QStringLiteral("12-1"));
        EXPECT_EQ(scalar(QStringLiteral("select HostIsActivated from UserCredentials where IsTemplate = 0")).toInt(),
                  c.activated ? 1 : 0);
        frmBatchEnroll::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A batch reads the template once per transaction and works the new credential's dates and flags out
// from that reading; SQLite copies the template's rows by value. The credential stored is the one a
// single credential from the template gets, down to its functions and controller rows.
TEST_F(BatchEnrollTest, ABatchCredentialIsTheOneASingleCredentialFromTheTemplateIs)
{
    // Both clocks stand at the same moment. Otherwise the single credential and the batch would
    // get start and expiry dates some milliseconds apart, and the row comparison would fail.
    const QDateTime now(QDate(2027, 3, 15), QTime(8, 30, 0));
    host::SetSupportClockForTests([now] { return now; });
    core::SetClockForTests([now] { return now; });
    core::OnExit restore([] {
        host::SetSupportClockForTests({});
        core::SetClockForTests({});
    });
    // Starts three days after it is made (so it is stored inactive), expires two weeks after, linked.
    exec(QStringLiteral("update UserCredentials set LinkNew = 1, HostActivationInterval = ?, HostActivationOffset = '3',"
                        " HostExpirationUsed = 1, HostExpirationInterval = ?, HostExpirationOffset = '2',"
                        " HostExpirationFunction = 3, HostIsActivated = 1 where CredentialId = ?"),
         {mPublic::RelativeTimeInterval::RTI_Days, mPublic::RelativeTimeInterval::RTI_Weeks, templateId});
    // Functions with two, no and one controller row.
    struct Function {
        int function, zone, doorGroup;
        QVector<QVector<int>> controllers;   // controller, zone, entry flags, deadman time
    } functions[] = {{1, 3, 5, {{1, 2, 4, 7}, {2, 1, 0, 0}}}, {20, 1, -1, {}}, {21, 2, -1, {{3, 4, 1, 9}}}};
    // Three shapes of function: with two controller rows, with none and with one. The id returned
    // by the insert ties the controller rows to their function.
    for (const Function& f : functions) {
        const int32_t id = hostDb()
                               .ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                             " MasterDoorGroupID) values (?, ?, ?, ?) returning CredentialFunctionId"),
                                              {templateId, f.function, f.zone, f.doorGroup})
                               .toInt();
        for (const QVector<int>& p : f.controllers)
            exec(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags, DeadmanTime)"
                                " values (?, ?, ?, ?, ?)"),
                 {id, p[0], p[1], p[2], p[3]});
    }
    // Every column of a credential row, by name, less those given.
    auto row = [&](int32_t id, const QStringList& skipped) {
        QStringList out;
        auto rs = hostDb().Execute(QStringLiteral("select * from UserCredentials where CredentialId = ?"), {id});
        for (int i = 0; i < rs.FieldCount(); ++i) {
            // Names are lowered because engines differ in the case they report, and the lists of
            // skipped columns are written in lower case.
            const QString name = rs.FieldName(i).toLower();
            if (skipped.contains(name)) continue;
            const QVariant v = rs.Fields(i);
            // NULL is spelled out so that a column left empty and one holding an empty text do not
            // compare as equal.
            out << name + QLatin1Char('=') + (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        return out;
    };
    auto functionsOf = [&](int32_t id) {
        QStringList out;
        // The left join keeps a function that has no controllers; it appears once with dashes, as
        // in "20/1/-1/-/-/-/-". The ordering makes the lists comparable line by line.
        auto rs = hostDb().Execute(QStringLiteral("select f.Function, f.HostZone, f.MasterDoorGroupID, p.ControllerID, p.Zone,"
                                                  " p.EntryFlags, p.DeadmanTime from UserCredentialFunctions f left join"
                                                  " PanelCredentials p on p.CredentialFunctionId = f.CredentialFunctionId"
                                                  " where f.CredentialId = ? order by f.CredentialFunctionId, p.ControllerID"),
                                   {id});
        for (; !rs.EOF_(); rs.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs.FieldCount(); ++i) values << (rs.Fields(i).isNull() ? QStringLiteral("-") : rs.Fields(i).toString());
            out << values.join(QLatin1Char('/'));
        }
        return out;
    };

    // One credential on its own, outside any batch, then a batch of two.
    const int32_t single = mPublic::AutoAddCredentialFromIDF2Template(templateId, QStringLiteral("SINGLE"), QStringLiteral("9-9"), QString());
    ASSERT_GT(single, 0);
    // Both batch credentials fall into one transaction, so the second is made from a template that
    // has already been read.
    frmBatchEnroll::s_CardsPerCommit = kDefaultCardsPerCommit;
    runAuto(QStringLiteral("2"), QStringLiteral("12-1"));
    QVector<int32_t> batch;
    for (auto rs = hostDb().Execute(QStringLiteral("select CredentialId from UserCredentials where IsTemplate = 0 and CredentialId <> ?"
                                                   " order by CredentialId"),
                                    {single});
         !rs.EOF_(); rs.MoveNext())
        batch << rs.Fields(0).toInt();
    ASSERT_EQ(batch.size(), 2);

    // These four differ from one credential to the next by nature: its id, its code and its card
    // data and stamp. Everything else must be equal.
    const QStringList own = {QStringLiteral("credentialid"), QStringLiteral("vorkacode"), QStringLiteral("hostcarddata"),
                             QStringLiteral("hostcardstamp")};
    const QStringList expected = row(single, own);
    ASSERT_FALSE(expected.isEmpty());
    // The reference row is checked on its own first, or a mistake shared by both ways of adding
    // would pass. It is inactive, although the template is active, because its start is three days
    // off.
    EXPECT_TRUE(expected.contains(QStringLiteral("hostisactivated=0")));
    EXPECT_TRUE(expected.contains(QStringLiteral("islinked=1")));
    EXPECT_TRUE(expected.contains(QStringLiteral("linkedtemplateid=%1").arg(templateId)));
    // Two weeks from the fixed clock: 15 March plus 14 days is 29 March, at the same time of day.
    EXPECT_EQ(mPublic::ReadCredentialDates(hostDb().Execute(QStringLiteral("select * from UserCredentials where CredentialId = ?"),
                                                            {single}))
                  .expiration,
              now.addDays(14));
    const QStringList templateFunctions = functionsOf(templateId);
    // The template's rows are compared with written-out values first, so that two empty lists
    // cannot pass as a faithful copy.
    EXPECT_EQ(templateFunctions, (QStringList{QStringLiteral("1/3/5/1/2/4/7"), QStringLiteral("1/3/5/2/1/0/0"),
                                              QStringLiteral("20/1/-1/-/-/-/-"), QStringLiteral("21/2/-1/3/4/1/9")}));
    EXPECT_EQ(functionsOf(single), templateFunctions);
    for (int32_t id : batch) {
        SCOPED_TRACE(id);
        EXPECT_EQ(row(id, own), expected);
        EXPECT_EQ(functionsOf(id), templateFunctions);
    }
    // The columns a credential copies are the template's, the ones its rules and flags set aside.
    const QStringList set = own + QStringList{QStringLiteral("hostuserid"), QStringLiteral("istemplate"), QStringLiteral("templateid"),
                                              QStringLiteral("islinked"), QStringLiteral("linkedtemplateid"), QStringLiteral("linknew"),
                                              QStringLiteral("hostactivationdate"), QStringLiteral("hostexpirationdate"),
                                              QStringLiteral("hostisactivated"), QStringLiteral("hostexpirationtaskcompleted"),
                                              QStringLiteral("fdeactivated"), QStringLiteral("kpcode")};
    // With the columns that the rules set left out, the credential must match the template itself,
    // so a column the copy forgets shows up here.
    EXPECT_EQ(row(single, set), row(templateId, set));
    // The change-log entries name the template's description.
    int entries = 0;
    for (const auto& e : host->detailLog())
        if (e.reason == QStringLiteral("BatchEnroll")) {
            ++entries;
            EXPECT_EQ(e.objectName, QStringLiteral("Staff Card"));
            EXPECT_EQ(e.actionTaken, QStringLiteral("Credential added from Template %1: 'Staff Card'").arg(templateId));
        }
    // Two, not three: the single credential was not logged with the batch's reason.
    EXPECT_EQ(entries, 2);
}

// A credential made inside a batch's transaction takes the template as it is when it is made: after the
// same connection changed the template, after a rollback undid a change, after another template, and
// after another connection changed it between two transactions.
TEST_F(BatchEnrollTest, ACredentialTakesTheTemplateAsItIsWhenItIsMade)
{
    const int32_t visitor = addTemplate({"Visitor Card"});
    // The connection the credentials are made on. hostDb() is another one and plays the other
    // workstation further down.
    adodb::Connection& db = core::DB();
    // As a batch makes them, writing nothing between two credentials.
    auto make = [&](int32_t from, const char* code) {
        // A new copier for every credential, so nothing can be carried from one to the next in the
        // object itself.
        return mPublic::TemplateCopier(from).Add(QString::fromLatin1(code), QStringLiteral("1-1"), QString());
    };
    // The description and the "function/controller/zone" rows of a credential, as this connection sees them.
    auto seen = [&](int32_t id) {
        // Read through the same connection, because rows of a transaction still open are not
        // visible to the other one.
        QStringList out{db.ExecuteScalar(QStringLiteral("select HostDescription from UserCredentials where CredentialId = ?"), {id}).toString()};
        for (auto rs = db.Execute(QStringLiteral("select f.Function, p.ControllerID, p.Zone from UserCredentialFunctions f"
                                                 " inner join PanelCredentials p on p.CredentialFunctionId = f.CredentialFunctionId"
                                                 " where f.CredentialId = ? order by f.CredentialFunctionId, p.ControllerID"),
                                  {id});
             !rs.EOF_(); rs.MoveNext())
            out << QStringLiteral("%1/%2/%3").arg(rs.Fields(0).toInt()).arg(rs.Fields(1).toInt()).arg(rs.Fields(2).toInt());
        return out;
    };
    auto describe = [&](adodb::Connection& c, const char* description) {
        c.Execute(QStringLiteral("update UserCredentials set HostDescription = ? where CredentialId = ?"),
                  {QString::fromLatin1(description), templateId});
    };

    db.BeginTrans();
    EXPECT_EQ(seen(make(templateId, "A")), QStringList{QStringLiteral("Staff Card")});
    // Changed inside the transaction that has just made A from this template. B must get the new
    // description and the added function, not what A was made from.
    describe(db, "Changed");
    const int32_t function = db.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                             " MasterDoorGroupID) values (?, 7, 1, -1) returning CredentialFunctionId"),
                                              {templateId})
                                 .toInt();
    db.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime) values (?, 4, 2, 0)"),
               {function});
    EXPECT_EQ(seen(make(templateId, "B")), (QStringList{QStringLiteral("Changed"), QStringLiteral("7/4/2")}));
    // Another template in between must not receive the first one's values, nor leave its own
    // behind for the next credential.
    EXPECT_EQ(seen(make(visitor, "C")), QStringList{QStringLiteral("Visitor Card")});
    // A nested transaction: D is made from the changed template, then the rollback removes both
    // the change and D.
    db.BeginTrans();
    describe(db, "Undone");
    EXPECT_EQ(seen(make(templateId, "D")).value(0), QStringLiteral("Undone"));
    db.RollbackTrans();
    // After the rollback the description is "Changed" again. A template remembered from D's turn
    // would give "Undone" here.
    EXPECT_EQ(seen(make(templateId, "E")), (QStringList{QStringLiteral("Changed"), QStringLiteral("7/4/2")}));
    db.CommitTrans();

    // The other connection writes while this one has no transaction open, so neither waits for the
    // other's locks. The next transaction must then see both the new description and zone 3.
    describe(hostDb(), "Elsewhere");
    hostDb().Execute(QStringLiteral("update PanelCredentials set Zone = 3 where CredentialFunctionId = ?"), {function});
    db.BeginTrans();
    EXPECT_EQ(seen(make(templateId, "F")), (QStringList{QStringLiteral("Elsewhere"), QStringLiteral("7/4/3")}));
    db.CommitTrans();
    // D went with the rollback, while the credentials around it were committed.
    EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("IsTemplate = 0 and VorkaCode = 'D'"), {}), 0);
}

// Between two batches of a run another workstation renames the template and changes the message of a
// credential made: the second batch's credentials and lines take both as they are then.
TEST_F(BatchEnrollTest, EachBatchTakesTheTemplateAndTheMessageAsTheyAreAtItsStart)
{
    auto message = [&](const QString& text) {
        // Value and DefaultValue get the same text, so the message is the same whichever of them
        // is read.
        hostDb().Execute(QStringLiteral("update ResourceStrings set Value = ?, DefaultValue = ? where ResourceID = 248"), {text, text});
    };
    // Each %1 is filled in, also the one right after a percent sign: for credential 7 the line
    // reads "Made 7 (100%7) #7".
    message(QStringLiteral("Made %1 (100%%1) #%1"));
    frmBatchEnroll::s_CardsPerCommit = 2;
    int batches = 0;
    frmBatchEnroll::s_PumpEvents = [&] {
        // With two cards per commit, the first call comes after the second card. The change is
        // made there once and holds for cards three and four.
        if (++batches != 1) return;
        hostDb().Execute(QStringLiteral("update UserCredentials set HostDescription = 'Renamed' where CredentialId = ?"), {templateId});
        // This text has a %2 for which there is no value. It is replaced by nothing, leaving two
        // blanks, as in "7 is made,  none".
        message(QStringLiteral("%1 is made, %2 none"));
    };
    frmBatchEnroll& w = runAuto(QStringLiteral("4"), QStringLiteral("12-1"));
    QStringList descriptions, expected;
    for (auto rs = hostDb().Execute(QStringLiteral("select CredentialId, HostDescription from UserCredentials where IsTemplate = 0"
                                                   " order by CredentialId"));
         !rs.EOF_(); rs.MoveNext()) {
        descriptions << rs.Fields(1).toString();
        const QString id = rs.Fields(0).toString();
        expected << (expected.size() < 2 ? QStringLiteral("Made ") + id + QStringLiteral(" (100%") + id + QStringLiteral(") #") + id
                                         : id + QStringLiteral(" is made,  none"));
    }
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("Staff Card"), QStringLiteral("Staff Card"), QStringLiteral("Renamed"),
                                         QStringLiteral("Renamed")}));
    // Skips the line that announces the start and takes the four card lines.
    EXPECT_EQ(logLines(w).mid(1, 4), expected);
}

TEST_F(BatchEnrollTest, AStoppedRunTellsItsParentHowManyRecordsItMade)
{
    runAuto(QStringLiteral("2"), QStringLiteral("12-1"));
    EXPECT_EQ(parent->count(frmBatchEnroll::kCallbackComponent, QStringLiteral("OK")), 1);
    ASSERT_FALSE(parent->calls.isEmpty());
    // The id of the callback carries the number of records, not a credential's id.
    EXPECT_EQ(parent->calls.last().id, 2);
}

TEST_F(BatchEnrollTest, StartChecksStopBeforeAnythingStarts)
{
    // The second case has neither a template nor card data and must ask for the template, so
    // Manual makes that check too. The empty number box has no message of its own here; a critical
    // box is expected instead.
    struct Case {
        const char* name;
        bool noTemplate;
        bool manual;
        const char* goal;
        const char* start;
        QString box;
    } cases[] = {
        {"no template", true, false, "1", "12-1", QStringLiteral("Choose a credential template first.")},
        {"no template in Manual", true, true, "1", "", QStringLiteral("Choose a credential template first.")},
        {"no starting data", false, false, "1", "", QStringLiteral("Enter the card data of the first card.")},
        {"an empty number box", false, false, "", "12-1", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        frmBatchEnroll& w = open();
        if (c.noTemplate) w.cmbIDFTemplates->setCurrentIndex(-1);
        if (c.manual) w.Option1[1]->click();
        w.txtNumberOfRecords->setText(QString::fromLatin1(c.goal));
        w.txtStartingCardNumber->setText(QString::fromLatin1(c.start));
        w.cmdStartStop->click();
        EXPECT_FALSE(w.isRunning());
        // One box per attempt: the first check that fails ends the start.
        ASSERT_EQ(boxes.messages().size(), 1);
        if (!c.box.isEmpty()) {
            EXPECT_EQ(boxes.messages()[0].text, c.box);
            EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Batch Enrollment"));
        } else {
            EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbCritical);
        }
        frmBatchEnroll::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Nothing of a run may be left behind by a refused start: no event and no credential.
    EXPECT_EQ(eventCount(1099), 0);
    EXPECT_TRUE(madeCredentials().isEmpty());
}

TEST_F(BatchEnrollTest, OnlyGrantedCardOnlyTemplatesAreOffered)
{
    const int32_t other = addTemplate({"Another Card"});
    addTemplate({"Keypad Only", 1});
    // The grant names one template, so the other card, the keypad template and the built-in one
    // all drop out of the list.
    grantTemplates({templateId});
    frmBatchEnroll& w = open();
    ASSERT_EQ(w.cmbIDFTemplates->count(), 1);   // not the built-in one, which is not granted either
    EXPECT_EQ(w.cmbIDFTemplates->itemData(0).toInt(), templateId);
    EXPECT_EQ(w.cmbIDFTemplates->currentIndex(), 0);
    EXPECT_NE(other, templateId);
    // The state a window opens in: card format 1, and Auto as the chosen mode.
    EXPECT_EQ(w.cmbCardFormat->currentData().toInt(), 1);
    EXPECT_TRUE(w.Option1[0]->isChecked());
}

TEST_F(BatchEnrollTest, StopAndClosingDuringARunAskFirst)
{
    struct Case {
        const char* name;
        bool close;            // the close box instead of the button
        int answer;
        int made;
        bool windowStays;
    } cases[] = {
        {"Stop, Yes", false, ui::vbYes, 2, true},
        {"Stop, No", false, ui::vbNo, 5, true},
        {"close, Yes", true, ui::vbYes, 2, false},
        {"close, No", true, ui::vbNo, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
        exec(QStringLiteral("delete from HostRequests"));
        boxes.clear();
        int cards = 0;
        frmBatchEnroll::s_PumpEvents = [&] {
            // The fixture commits after every card, so the second call comes with two cards
            // stored. On Yes the run ends with those 2; on No it goes on to 5.
            if (++cards != 2) return;
            // The answer is queued before the click or the close, because the question is asked
            // inside that call.
            boxes.answer(c.answer);
            if (c.close) frmBatchEnroll::instance().close();
            else frmBatchEnroll::instance().cmdStartStop->click();
        };
        runAuto(QStringLiteral("5"), QStringLiteral("12-1"));
        EXPECT_EQ(madeCredentials().size(), c.made);
        // A run that was cut short still asks for its refresh, since credentials have been stored.
        EXPECT_EQ(refreshCount(), 1);
        ASSERT_GE(boxes.messages().size(), 2);
        EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("A batch enrollment is in progress. Do you want to stop it?"));
        EXPECT_EQ(boxes.messages()[0].style, ui::vbYesNo | ui::vbQuestion);
        EXPECT_EQ(boxes.messages().size(), 2);   // the question and the summary
        // Closing with Yes lets the run finish its ending, summary included, and the window is
        // gone by the time runAuto returns. With No it stays.
        EXPECT_EQ(frmBatchEnroll::isLoaded(), c.windowStays);
        if (frmBatchEnroll::isLoaded()) {
            EXPECT_FALSE(frmBatchEnroll::instance().isRunning());
        }
        frmBatchEnroll::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BatchEnrollTest, KeysOfTheTwoBoxes)
{
    frmBatchEnroll& w = open();
    w.txtNumberOfRecords->clear();
    QTest::keyClicks(w.txtNumberOfRecords, QStringLiteral("12a-34567"));
    // Four digits at most, and the letter and the dash take up no place. The card data box below
    // keeps the dash, which separates the prefix from the number.
    EXPECT_EQ(w.txtNumberOfRecords->text(), QStringLiteral("1234"));
    w.txtStartingCardNumber->clear();
    QTest::keyClicks(w.txtStartingCardNumber, QStringLiteral("12a-3x4"));
    EXPECT_EQ(w.txtStartingCardNumber->text(), QStringLiteral("12-34"));
}

using testsupport::Pty;

// Runs in Manual mode, where each code read makes one credential. What a test writes to the
// pseudo-terminal arrives at the station's serial port and from there at the window. The port is
// saved in SetUp, before any window opens, because the reader looks it up when Manual is chosen.
class ManualEnrollTest : public BatchEnrollTest {
protected:
    void SetUp() override
    {
        BatchEnrollTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(pty.device().isEmpty());
        host->settings().enrollmentStationDevices[1] = pty.device();
        mPublic::SaveEnrollmentStationPortAddress(1);
    }
    host::StandInEnrollmentStation& station(frmBatchEnroll& w)
    {
        // A cast to a reference throws if the window holds another kind of station, so the test
        // ends there instead of going on with a null pointer.
        return dynamic_cast<host::StandInEnrollmentStation&>(*w.EnrollmentStation1);
    }
    void present(frmBatchEnroll& w, const QByteArray& line)
    {
        ASSERT_TRUE(pty.write(line));
        // The read is dealt with during this wait, so a test can check the result on the next
        // line. A failure here ends just this helper, not the calling test.
        ASSERT_TRUE(station(w).serialPort().waitForReadyRead(5000));
    }
    // Destroyed after TearDown, so the line outlives the window and the reader connected to it.
    Pty pty;
};

TEST_F(ManualEnrollTest, EachCodeReadMakesACredentialUntilTheGoal)
{
    frmBatchEnroll& w = open();
    EXPECT_FALSE(station(w).isOpen());
    // Choosing Manual opens the reader at once, before any run. The card format and starting
    // number are disabled, since the codes now come from the cards.
    w.Option1[1]->click();
    ASSERT_TRUE(station(w).isOpen()) << station(w).status().toStdString();
    EXPECT_FALSE(w.cmbCardFormat->isEnabled());
    EXPECT_FALSE(w.txtStartingCardNumber->isEnabled());

    present(w, "11111111\r");   // before Start: ignored
    EXPECT_TRUE(madeCredentials().isEmpty());

    w.txtNumberOfRecords->setText(QStringLiteral("3"));
    w.cmdStartStop->click();
    // Unlike Auto, the click returns with the run still waiting; the reads that follow move it on.
    ASSERT_TRUE(w.isRunning());
    present(w, "22222222\r");
    present(w, "22222222\r");   // the same code again: an error, counted
    EXPECT_TRUE(w.isRunning());
    present(w, "33333333\r");
    EXPECT_FALSE(w.isRunning());
    // Nothing stands before the slash, because a card that was read brings a code but no card
    // data.
    EXPECT_EQ(madeCredentials(), (QStringList{QStringLiteral("/22222222"), QStringLiteral("/33333333")}));
    // The repeated code counts towards the goal as well: three reads, two credentials and one
    // error.
    EXPECT_EQ(w.recordCount(), 3);
    EXPECT_EQ(w.errorCount(), 1);
    const QStringList lines = [&] {
        QStringList out;
        for (int i = 1; i <= w.lvlog->ListItems().Count(); ++i) out << w.lvlog->ListItems().Item(i).Text();
        return out;
    }();
    EXPECT_TRUE(lines.contains(QStringLiteral("***ERROR:The VORKA code read is already used by another credential. (VorkaCode=22222222  Data=)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Card read: 33333333")));
    EXPECT_EQ(refreshCount(), 1);
    EXPECT_EQ(eventCount(1099), 1);
    // One error is enough to turn the summary's icon from information into exclamation.
    EXPECT_EQ(ui::iconOf(boxes.messages().last().style), ui::vbExclamation);

    present(w, "44444444\r");   // after the run: ignored
    EXPECT_EQ(madeCredentials().size(), 2);
}

TEST_F(ManualEnrollTest, ReaderFollowsTheModeAndThePort)
{
    frmBatchEnroll& w = open();
    w.Option1[1]->click();
    EXPECT_TRUE(station(w).isOpen());
    w.Option1[0]->click();
    EXPECT_FALSE(station(w).isOpen());
    EXPECT_TRUE(w.cmbCardFormat->isEnabled());
    w.Option1[1]->click();
    EXPECT_TRUE(station(w).isOpen());
    w.Option1[0]->click();

    // Without a port the reader stays closed and the run waits until Stop.
    mPublic::SaveEnrollmentStationPortAddress(0);
    // Port 0 was saved while the reader was closed, so choosing Manual again finds no port to
    // open.
    w.Option1[1]->click();
    EXPECT_FALSE(station(w).isOpen());
    w.txtNumberOfRecords->setText(QStringLiteral("2"));
    w.cmdStartStop->click();
    EXPECT_TRUE(w.isRunning());
    boxes.answer(ui::vbYes);
    w.cmdStartStop->click();
    EXPECT_FALSE(w.isRunning());
    EXPECT_TRUE(madeCredentials().isEmpty());
    // A run stopped without a single credential still makes its one refresh request.
    EXPECT_EQ(refreshCount(), 1);
}

TEST_F(ManualEnrollTest, APortThatCannotBeStoredIsReported)
{
    frmBatchEnroll& w = open();
    // With its table renamed, storing the port must fail. The name is put back before the
    // assertions, so whatever comes after finds the table again.
    exec(QStringLiteral("alter table Workstations rename to WorkstationsAway"));
    // The signal is emitted directly, as the station would on a change of port, so no device is
    // needed.
    emit w.EnrollmentStation1->PortAddressChanged(4);
    exec(QStringLiteral("alter table WorkstationsAway rename to Workstations"));
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("frmBatchEnroll.EnrollmentStation1_PortAddressChanged")});
    EXPECT_TRUE(frmBatchEnroll::isLoaded());
}

TEST_F(ManualEnrollTest, ReadsWithoutATemplateAreIgnored)
{
    frmBatchEnroll& w = open();
    w.Option1[1]->click();
    w.txtNumberOfRecords->setText(QStringLiteral("2"));
    w.cmdStartStop->click();
    ASSERT_TRUE(w.isRunning());
    // The template is deselected after the start checks have passed, so the read itself has to
    // notice. It neither makes a credential nor counts towards the goal.
    w.cmbIDFTemplates->setCurrentIndex(-1);
    present(w, "55555555\r");
    EXPECT_TRUE(madeCredentials().isEmpty());
    EXPECT_EQ(w.recordCount(), 0);
}

} // namespace
