// Runs over stored credentials: holder texts, refused and unknown ids, previews, templates, a failing
// counter update, a close that fails part-way, a second run while one is open, and the public classes.
#include "BadgePrintingFixture.h"

#include "coreservices/ForwardingHost.h"
#include "lifecycle/BadgeTemplates.h"
#include "typelib/BadgePrintObject.h"

namespace {

using namespace typelib;

// Counts of 2 against a maximum of 2 and 7 against 1 are both refused, and 999999 has no row, so
// nothing is left to print. The engine is then not even created, yet the result window still
// appears.
TEST_F(BadgePrintingTest, EveryBadgeRefusedOrUnknownNeedsNoEngine)
{
    useScriptedEngine();
    overrideRight(false);
    const int32_t refused1 = addCredential({1, true, 2, 2, 2, true});
    const int32_t refused2 = addCredential({-2, true, 7, 7, 1, false});
    QVector<int32_t> ids{refused1, 999999, refused2};
    bool preview = false;
    QWidget owner;
    QWidget* ownerPtr = &owner;
    mPublic::PrintBadgeTemplateV25(ownerPtr, ids, preview);

    EXPECT_EQ(ScriptedEngine::calls.created, 0);
    ASSERT_TRUE(result.shown);
    EXPECT_FALSE(result.checkboxes);
    EXPECT_FALSE(result.confirmLabelVisible);
    EXPECT_EQ(result.owner, &owner);
    // The unknown id is left out; the refused ones are listed as refused.
    EXPECT_EQ(result.rowTexts, (QStringList{mPublic::GetResourceString(3102), mPublic::GetResourceString(3102)}));
    EXPECT_EQ(boxes.texts(), QStringList());   // no override question without the right, no 3496
    // Each refusal is logged as 1228 in list order, and the unknown id leaves no entry.
    EXPECT_EQ(badgeEvents(), (QVector<std::pair<int32_t, int32_t>>{{refused1, 1228}, {refused2, 1228}}));
    // A refusal adds one attempt and leaves the print count alone: 2,2 becomes 2,3 and 7,7 becomes
    // 7,8.
    EXPECT_EQ(counters(refused1), std::make_pair(2, 3));
    EXPECT_EQ(counters(refused2), std::make_pair(7, 8));

    // Only unknown ids: an empty result list.
    result = {};
    QVector<int32_t> unknown{999998};
    mPublic::PrintBadgeTemplateV25(ownerPtr, unknown, preview);
    EXPECT_TRUE(result.shown);
    EXPECT_TRUE(result.rowTexts.isEmpty());
    // The recorded calls were not reset between the two runs, so zero here covers both.
    EXPECT_EQ(ScriptedEngine::calls.created, 0);
}

// Each credential takes a different route to its holder text: a user found in the database, the
// two special holder ids -1 and -2 with their own resource strings, and an id without a user,
// which is shown by its number.
TEST_F(BadgePrintingTest, HolderTextsOfAListRun)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;
    const int32_t person = addCredential({1});
    const int32_t unassigned = addCredential({-1});
    const int32_t guest = addCredential({-2});
    const int32_t gone = addCredential({4242});
    QStringList holders;
    // Runs while the result window is open, so the rows are read before OK closes it. List items
    // count from 1, not 0.
    operatorActs = [&](frmBadgePrintConfirmation& form) {
        auto& rows = form.lvwPrintStatus->ListItems();
        for (int i = 1; i <= rows.Count(); ++i) holders << rows.Item(i).SubItems(3);
        form.OKButton->click();
    };
    BadgePrintObject printer;
    QVector<int32_t> ids{person, unassigned, guest, gone};
    printer.PrintBadges(ids);   // Preview left out: a print run

    // The expected name is read from the host database, so the test checks the "Last, First" form
    // without depending on which name is stored for user 1.
    auto rs = hostDb().Execute(QStringLiteral("select LastName, FirstName from Users where HostUserId = 1"));
    const QString name = rs.Fields(0).toString() + QStringLiteral(", ") + rs.Fields(1).toString();
    EXPECT_EQ(holders, (QStringList{name, mPublic::GetResourceString(532), mPublic::GetResourceString(533),
                                    QStringLiteral("(Unknown ID=4242)")}));
    ASSERT_EQ(ScriptedEngine::calls.previews.size(), 1);
    EXPECT_EQ(ScriptedEngine::calls.previews[0], 0);
    // All ids go to the engine in one call and in the order given, including those whose holder is
    // unassigned or unknown.
    EXPECT_EQ(ScriptedEngine::calls.lists[0], ids);
    EXPECT_EQ(finalStatuses, (QVector<TSPrintStatus>(4, TSPS_SUCCESS)));
    const auto events = host->auditEvents();
    ASSERT_FALSE(events.isEmpty());
    // The credentials are logged in list order, so the last event belongs to the last id. Its
    // object name joins the id and the holder text with a colon.
    EXPECT_EQ(events.last().objectName, QString::number(gone) + QStringLiteral(": (Unknown ID=4242)"));
}

TEST_F(BadgePrintingTest, APreviewCountsNothing)
{
    useScriptedEngine();
    const int32_t id = addCredential({1, true, 1, 4, 5, true});
    const int32_t other = addCredential({1, false, 0, 0, 0, false});
    QVector<int32_t> ids{id, other};
    bool preview = true;
    QWidget* owner = nullptr;
    mPublic::PrintBadgeTemplateV25(owner, ids, preview);

    ASSERT_EQ(ScriptedEngine::calls.previews.size(), 1);
    EXPECT_EQ(ScriptedEngine::calls.previews[0], 1);
    EXPECT_FALSE(result.checkboxes);
    EXPECT_EQ(result.rowTexts, (QStringList{mPublic::GetResourceString(3100), mPublic::GetResourceString(3100)}));
    EXPECT_EQ(finalStatuses, (QVector<TSPrintStatus>(2, TSPS_Preview)));
    // Both pairs are exactly what was stored above; unlike a refusal, a preview does not even add
    // an attempt.
    EXPECT_EQ(counters(id), std::make_pair(1, 4));
    EXPECT_EQ(counters(other), std::make_pair(0, 0));
    // Logged as previews, never as prints.
    EXPECT_EQ(badgeEvents(), (QVector<std::pair<int32_t, int32_t>>{{id, 1229}, {other, 1229}}));
    EXPECT_EQ(boxes.texts(), QStringList());
}

// The engine's report decides the outcome, not the preview flag: once it reports the badge as
// printed, the run offers checkboxes and counts like a print, taking 2,2 to 3,3.
TEST_F(BadgePrintingTest, ABadgePrintedFromThePreviewCountsAsPrinted)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;   // the operator printed from the preview window
    const Row row{1, true, 2, 2, 3, true};
    const int32_t id = addCredential(row);
    operatorActs = [&](frmBadgePrintConfirmation& form) {
        form.lvwPrintStatus->ListItems().Item(1).setChecked(true);
        form.OKButton->click();
    };
    printSingle(id, row, true);
    EXPECT_TRUE(result.checkboxes);
    EXPECT_EQ(finalStatuses, QVector<TSPrintStatus>{TSPS_SUCCESS});
    EXPECT_EQ(counters(id), std::make_pair(3, 3));
    ASSERT_EQ(editor.outcomes.size(), 1);
    EXPECT_TRUE(editor.outcomes[0].printSuccess);

    // At its maximum now: the preview is refused like a print.
    result = {};
    editor.outcomes.clear();
    // Clearing the recorded calls makes the zero below speak for the second run alone; the first
    // run did create an engine.
    ScriptedEngine::calls = ScriptedEngineCalls{};
    overrideRight(false);
    // Matches the stored row after the first run: count and attempts 3, with the maximum still 3.
    const Row atMax{1, true, 3, 3, 3, true};
    printSingle(id, atMax, true);
    EXPECT_EQ(ScriptedEngine::calls.created, 0);
    EXPECT_EQ(finalStatuses, QVector<TSPrintStatus>{TSPS_MAXCOUNTEXCEEDED});
}

// A template goes through the engine and into the log as 1227 like any other badge, but its stored
// counts stay at 1,1.
TEST_F(BadgePrintingTest, ATemplateIsPrintedButItsRowIsNotUpdated)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;
    Row templ{-1, true, 1, 1, 0, false};
    templ.isTemplate = true;
    const int32_t templateId = addCredential(templ);
    QVector<int32_t> ids{templateId};
    BadgePrintObject printer;
    printer.PrintBadges(ids, false);
    ASSERT_EQ(ScriptedEngine::calls.lists.size(), 1);
    EXPECT_EQ(ScriptedEngine::calls.lists[0], ids);
    EXPECT_EQ(finalStatuses, QVector<TSPrintStatus>{TSPS_SUCCESS});
    EXPECT_EQ(counters(templateId), std::make_pair(1, 1));
    EXPECT_EQ(badgeEvents(), (QVector<std::pair<int32_t, int32_t>>{{templateId, 1227}}));
}

// The count already stands at 32767, the largest signed 16-bit value, so one more print would need
// 32768. The update is reported as an error instead of wrapping or being cut off.
TEST_F(BadgePrintingTest, ACountPastTheLimitIsReportedAndNotWritten)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;
    const Row row{1, false, 32767, 10, 0, false};
    const int32_t id = addCredential(row);
    printSingle(id, row, false);
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("frmBadgePrintConfirmation.UpdateDB")});
    // The attempts stay at 10 too, although 11 would have fitted: the two counters are written
    // together or not at all.
    EXPECT_EQ(counters(id), std::make_pair(32767, 10));
    // The close went on: the badge is logged and the editor told the counts as they stand.
    EXPECT_EQ(badgeEvents(), (QVector<std::pair<int32_t, int32_t>>{{id, 1227}}));
    ASSERT_EQ(editor.outcomes.size(), 1);
    EXPECT_EQ(editor.outcomes[0].count, 32767);
    EXPECT_EQ(editor.outcomes[0].attempts, 10);
    EXPECT_FALSE(frmBadgePrintConfirmation::isLoaded());
}

// A host whose audit log fails once for one credential.
class FailingLogHost : public ForwardingHost {
public:
    using ForwardingHost::ForwardingHost;
    int32_t failFor = 0;
    void LogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                  int32_t eventCode) override
    {
        if (objectId == failFor) {
            // Reset before the throw, because nothing after it runs. The next attempt for the same
            // credential then reaches the real log.
            failFor = 0;
            throw platform::ComError(-2147352567, QStringLiteral("The audit log is not available"), QStringLiteral("Host"));
        }
        ForwardingHost::LogEvent(action, objectType, objectId, objectName, eventCode);
    }
};

// The first OK handles the first credential and stops at the second, whose log entry fails. The
// second OK must finish the second and do the third without touching the first again; a repeat
// would show as a count of 2 or as a duplicate event.
TEST_F(BadgePrintingTest, ACloseThatFailsPartWayHandlesOnlyTheRestWhenTriedAgain)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;
    auto failing = std::make_shared<FailingLogHost>(host);
    // The wrapper passes everything else on to the fixture's host, so the entries that succeed
    // still show up in badgeEvents().
    core::g_NTConnection = failing;
    const int32_t first = addCredential({1});
    const int32_t second = addCredential({1});
    const int32_t third = addCredential({1});
    failing->failFor = second;
    bool stayedOpen = false;
    operatorActs = [&](frmBadgePrintConfirmation& form) {
        form.OKButton->click();
        // A dialog that closed through OK has the result Accepted, so any other value after the
        // click means the error kept the window open for another try.
        stayedOpen = form.result() != QDialog::Accepted;
        form.OKButton->click();
    };
    QVector<int32_t> ids{first, second, third};
    BadgePrintObject printer;
    printer.PrintBadges(ids);

    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(testsupport::reportedProcedures(boxes),
              QStringList{QStringLiteral("frmBadgePrintConfirmation.UpdateCredentialPrintStatus")});
    EXPECT_EQ(badgeEvents(), (QVector<std::pair<int32_t, int32_t>>{{first, 1227}, {second, 1227}, {third, 1227}}));
    for (int32_t id : ids) EXPECT_EQ(counters(id), std::make_pair(1, 1)) << id;
}

// The first OK gets as far as the editor callback, which fails once; the second OK makes that
// callback again. The counts were 0,0 and must end at 1,1, so the work already done is not
// repeated.
TEST_F(BadgePrintingTest, AFailedEditorCallbackIsMadeAgainWithoutCountingTwice)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;
    const Row row{1};
    const int32_t id = addCredential(row);
    editor.failNextPrint = true;
    operatorActs = [&](frmBadgePrintConfirmation& form) {
        form.OKButton->click();
        form.OKButton->click();
    };
    printSingle(id, row, false);
    EXPECT_EQ(counters(id), std::make_pair(1, 1));
    EXPECT_EQ(badgeEvents().size(), 1);
    ASSERT_EQ(editor.outcomes.size(), 1);
    EXPECT_EQ(editor.outcomes[0].count, 1);
    EXPECT_EQ(editor.outcomes[0].attempts, 1);
}

// The nested run is started from inside the open window. It has to return without calling the
// engine, which leaves one recorded list and the other credential at 0,0, and the open window
// keeps its single row.
TEST_F(BadgePrintingTest, ASecondRunWhileTheResultWindowIsOpenIsNotStarted)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;
    const int32_t id = addCredential({1});
    const int32_t other = addCredential({1});
    QStringList rowsAfter;
    operatorActs = [&](frmBadgePrintConfirmation& form) {
        EXPECT_TRUE(frmBadgePrintConfirmation::runActive());
        QVector<int32_t> second{other};
        BadgePrintObject nested;
        nested.PrintBadges(second);
        // The engine reporting again inside the window does not open a second one.
        form.InkoraCallback(QString::number(id));
        auto& rows = form.lvwPrintStatus->ListItems();
        for (int i = 1; i <= rows.Count(); ++i) rowsAfter << rows.Item(i).SubItems(1);
        form.OKButton->click();
    };
    QVector<int32_t> ids{id};
    BadgePrintObject printer;
    printer.PrintBadges(ids);
    EXPECT_EQ(result.timesShown, 1);
    EXPECT_EQ(rowsAfter, QStringList{QString::number(id)});
    EXPECT_EQ(ScriptedEngine::calls.lists.size(), 1);
    EXPECT_EQ(counters(other), std::make_pair(0, 0));
    // Closing the window must also end the run, or every later run would be turned away like the
    // nested one.
    EXPECT_FALSE(frmBadgePrintConfirmation::runActive());
}

TEST_F(BadgePrintingTest, AnEngineReportThatIsNoListOfNumbersIsAnError)
{
    useScriptedEngine();
    const int32_t id = addCredential({1});
    // For an id of 12 the reports are "12,", which has an empty last part, and "x12", which is not
    // a number. Neither may be accepted in part, so no window opens and nothing is counted.
    for (const QString& report : {QStringLiteral("%1,").arg(id), QStringLiteral("x%1").arg(id)}) {
        SCOPED_TRACE(report.toStdString());
        ScriptedEngine::reply = [&](const QVector<int32_t>&) { return report; };
        result = {};
        // Emptied on each pass, so that the single expected error belongs to this report and not
        // to the one before.
        boxes.clear();
        QVector<int32_t> ids{id};
        BadgePrintObject printer;
        printer.PrintBadges(ids);
        EXPECT_FALSE(result.shown);
        EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("frmBadgePrintConfirmation.InkoraCallback")});
        EXPECT_EQ(counters(id), std::make_pair(0, 0));
        // No window was shown, so no OK ended this run. Unloading the form by hand keeps its state
        // out of the next pass.
        frmBadgePrintConfirmation::Unload();
    }
}

TEST_F(BadgePrintingTest, WithoutAnEngineTheRunIsReportedAndNothingIsShown)
{
    // The return type is spelled out because the body only raises; without a return statement the
    // lambda would be deduced to return void and would not fit as a factory.
    hostapi::RegisterClass<hostapi::cPrint>([]() -> std::shared_ptr<hostapi::cPrint> {
        hostapi::detail::raiseCannotCreate(hostapi::cPrint::ProgId);
    });
    const int32_t id = addCredential({1});
    QVector<int32_t> ids{id};
    BadgePrintObject printer;
    printer.PrintBadges(ids);
    EXPECT_FALSE(result.shown);
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("frmBadgePrintConfirmation.PrintBadges")});
    // A run that fails at the start must not stay marked as active, since that would block the
    // runs after it.
    EXPECT_FALSE(frmBadgePrintConfirmation::runActive());
}

// The default status is CONFIRM, not success, so an entry that nobody filled cannot pass for a
// printed badge.
TEST_F(BadgePrintingTest, AnEntryNeverFilledReadsConfirm)
{
    TSPrintJobEntry entry;
    EXPECT_EQ(entry.PrintStatus(), TSPS_CONFIRM);
    EXPECT_EQ(entry.Id(), 0);
    EXPECT_EQ(entry.CallBackParent(), nullptr);
    EXPECT_FALSE(entry.PrintControlEnabled());
}

} // namespace
