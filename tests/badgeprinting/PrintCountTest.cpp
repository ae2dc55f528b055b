// The print-count rule and the confirmation at close, for one badge from the credential editor: what
// the badge ends as, what is written, logged and told to the editor.
#include "BadgePrintingFixture.h"

namespace {

using namespace typelib;

// Each case stores a fresh credential, sends its values through printSingle and compares four
// records of the outcome: the entry's status, the stored counters, the audit event and what the
// editor was told. With count 2, attempts 3 and maximum 2, a Yes to the override ends at 3 and 4;
// a No ends at 2 and 4, and the engine is not called.
TEST_F(BadgePrintingTest, PrintCountTable)
{
    useScriptedEngine();
    struct Case {
        const char* name;
        // The braces in the table fill owner, enabled, count, attempts, max and confirm, in that
        // order; the template fields keep their defaults.
        Row row;
        bool overrideGranted;
        // An empty value means that the box must not appear. A set value is both queued as the
        // answer and used to expect the text.
        std::optional<int> overrideAnswer;   // the answer to 3494, when it is asked
        bool engineReports;                  // the engine lists the id as printed
        bool tick;                           // the operator ticks the row (when it has a box)
        std::optional<int> question3496;     // the answer, when the question is expected
        // Expected:
        bool engineCalled;
        bool checkBox;
        TSPrintStatus status;
        // Attempts rise by one in every case, refusals included, while the count rises only when
        // the status is TSPS_SUCCESS.
        int count, attempts;
        // In this table 1227 goes with TSPS_SUCCESS and 1228 with the other statuses.
        int32_t code;
    } cases[] = {
        {"control off: printed", {1, false, 4, 6, 0, false}, false, {}, true, false, {}, true, false, TSPS_SUCCESS, 5, 7, 1227},
        {"control off ignores a reached maximum", {1, false, 5, 5, 2, true}, false, {}, true, false, {}, true, false,
         TSPS_SUCCESS, 6, 6, 1227},
        {"below the maximum, no confirmation", {1, true, 1, 1, 3, false}, false, {}, true, false, {}, true, false,
         TSPS_SUCCESS, 2, 2, 1227},
        {"confirmation ticked", {1, true, 1, 1, 3, true}, false, {}, true, true, {}, true, true, TSPS_SUCCESS, 2, 2, 1227},
        {"confirmation left unticked, Yes", {1, true, 1, 1, 3, true}, false, {}, true, false, ui::vbYes, true, true,
         TSPS_Error, 1, 2, 1228},
        {"no maximum (0) with confirmation", {1, true, 9, 9, 0, true}, false, {}, true, true, {}, true, true, TSPS_SUCCESS,
         10, 10, 1227},
        {"maximum reached, no override right", {1, true, 2, 3, 2, true}, false, {}, true, true, {}, false, false,
         TSPS_MAXCOUNTEXCEEDED, 2, 4, 1228},
        {"maximum reached, override right, No", {1, true, 2, 3, 2, false}, true, ui::vbNo, true, false, {}, false, false,
         TSPS_MAXCOUNTEXCEEDED, 2, 4, 1228},
        {"maximum reached, override right, Yes", {1, true, 2, 3, 2, false}, true, ui::vbYes, true, false, {}, true, false,
         TSPS_SUCCESS, 3, 4, 1227},
        {"maximum reached, override Yes, confirmed", {1, true, 3, 3, 2, true}, true, ui::vbYes, true, true, {}, true, true,
         TSPS_SUCCESS, 4, 4, 1227},
        {"engine printed nothing, confirmation on", {1, true, 1, 1, 3, true}, false, {}, false, false, {}, true, false,
         TSPS_Error, 1, 2, 1228},
        {"engine printed nothing, no control", {1, false, 0, 0, 0, false}, false, {}, false, false, {}, true, false,
         TSPS_Error, 0, 1, 1228},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The right is stored in the database, so it is set in both directions; otherwise a grant
        // would carry over into the next case.
        overrideRight(c.overrideGranted);
        const int32_t id = addCredential(c.row);
        ScriptedEngine::calls = ScriptedEngineCalls{};
        // This lambda and operatorActs refer to the current case, so both are assigned anew on
        // each pass.
        ScriptedEngine::reply = [&](const QVector<int32_t>& ids) { return c.engineReports ? printsAll(ids) : QString(); };
        boxes.clear();
        if (c.overrideAnswer) boxes.answer(*c.overrideAnswer);
        if (c.question3496) boxes.answer(*c.question3496);
        result = {};
        editor.outcomes.clear();
        // The audit log grows over the whole test, so the events of this case are those after this
        // position.
        const auto eventsBefore = badgeEvents().size();
        // The fixture's onModal runs this while the window is up and reads the final statuses once
        // it returns. The tick depends on check boxes being shown, because some cases ask for a
        // tick where the window must offer none.
        operatorActs = [&](frmBadgePrintConfirmation& form) {
            if (c.tick && form.lvwPrintStatus->Checkboxes()) form.lvwPrintStatus->ListItems().Item(1).setChecked(true);
            form.OKButton->click();
        };

        // The result window opens and closes within this call, so result and finalStatuses are
        // filled by the time it returns.
        printSingle(id, c.row, false);
        testsupport::processDeferredDeletes();

        // The registered factory counts creations, so for a refused badge this shows that no
        // engine was even created.
        EXPECT_EQ(ScriptedEngine::calls.created > 0, c.engineCalled);
        ASSERT_TRUE(result.shown);
        EXPECT_EQ(result.timesShown, 1);
        // A box needs three things together: print control on, confirmation on, and a badge the
        // engine reported as printed. Confirmation with control off shows none.
        EXPECT_EQ(result.checkboxes, c.checkBox);
        EXPECT_EQ(result.confirmLabelVisible, c.checkBox);
        // The busy flag was sampled while the window was up; two lines on, it must be cleared
        // again.
        EXPECT_TRUE(result.appBusy);
        EXPECT_EQ(result.owner, editor.hwnd());
        EXPECT_FALSE(core::AppBusy);
        ASSERT_EQ(finalStatuses.size(), 1);
        EXPECT_EQ(finalStatuses[0], c.status);
        EXPECT_EQ(counters(id), std::make_pair(c.count, c.attempts));
        const auto events = badgeEvents().mid(eventsBefore);
        // One run logs one event for the badge, whether it was printed or refused.
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0], std::make_pair(id, c.code));
        ASSERT_EQ(editor.outcomes.size(), 1);
        EXPECT_EQ(editor.outcomes[0].credentialId, id);
        EXPECT_EQ(editor.outcomes[0].printSuccess, c.status == TSPS_SUCCESS);
        // The editor must be told the same counters as those stored in the database.
        EXPECT_EQ(editor.outcomes[0].count, c.count);
        EXPECT_EQ(editor.outcomes[0].attempts, c.attempts);

        // The boxes asked: the override question only with the right, the confirmation question only
        // when a printed badge awaiting confirmation was left unticked.
        QStringList expected;
        if (c.overrideAnswer)
            expected << mPublic::GetResourceString(3494, QString::number(id));
        if (c.question3496) expected << mPublic::GetResourceString(3496);
        EXPECT_EQ(boxes.texts(), expected);
    }
}

// Two OK clicks take place in one showing of the window. The first, with nothing ticked, asks 3496
// and gets No; the second, after the tick, closes without asking again, which is why just one box
// text is expected.
TEST_F(BadgePrintingTest, AnsweringNoToTheConfirmationQuestionKeepsTheWindowOpen)
{
    useScriptedEngine();
    ScriptedEngine::reply = printsAll;
    const Row row{1, true, 0, 0, 5, true};
    const int32_t id = addCredential(row);
    // Starts as true so that the test fails if the window is never shown.
    bool closedAtFirst = true;
    operatorActs = [&](frmBadgePrintConfirmation& form) {
        // The answer has to be queued first, because the box is answered during the click.
        boxes.answer(ui::vbNo);
        form.OKButton->click();   // nothing ticked: 3496, No
        closedAtFirst = form.result() == QDialog::Accepted;
        // Nothing may be logged while the window stays open; the event belongs to the close.
        EXPECT_TRUE(badgeEvents().isEmpty());
        form.lvwPrintStatus->ListItems().Item(1).setChecked(true);
        form.OKButton->click();
    };
    printSingle(id, row, false);
    EXPECT_FALSE(closedAtFirst);
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(3496)});
    ASSERT_EQ(finalStatuses.size(), 1);
    EXPECT_EQ(finalStatuses[0], TSPS_SUCCESS);
    // From 0 and 0, the two clicks still count as one print and one attempt.
    EXPECT_EQ(counters(id), std::make_pair(1, 1));
    EXPECT_EQ(badgeEvents(), (QVector<std::pair<int32_t, int32_t>>{{id, 1227}}));
}

} // namespace

namespace {

using namespace typelib;

// Confirmation is asked only about badges the engine printed: a refused or unprinted badge with
// confirmation on gets no check box, a tick cannot count it as printed, and it never asks 3496 alone.
TEST_F(BadgePrintingTest, OnlyPrintedBadgesAwaitingConfirmationAreConfirmed)
{
    useScriptedEngine();
    overrideRight(false);
    // The first and third badges have the same values and differ only in what the engine reports.
    // The second has already reached its maximum, 1 of 1, and without the override right it is
    // refused with no question.
    const int32_t printed = addCredential({1, true, 0, 0, 5, true});
    const int32_t refused = addCredential({1, true, 1, 1, 1, true});
    const int32_t unprinted = addCredential({1, true, 0, 0, 5, true});
    ScriptedEngine::reply = [&](const QVector<int32_t>&) { return QString::number(printed); };

    struct Case {
        const char* name;
        // Positions follow the order of the ids passed in: 1 printed, 2 refused, 3 unprinted.
        QVector<int> ticked;   // rows the operator ticks (from 1)
        bool question;         // 3496 asked (answered Yes)
        TSPrintStatus printedStatus;
    } cases[] = {
        {"every row ticked", {1, 2, 3}, false, TSPS_SUCCESS},
        {"only the refused and the unprinted row ticked", {2, 3}, true, TSPS_Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The credentials are shared by both cases, so their counters go back to the starting
        // values; otherwise the second case would begin with the attempts of the first.
        hostDb().Execute(QStringLiteral("update UserCredentials set PrintControlCount = 0, PrintControlAttempts = 0"
                                        " where CredentialId in (?, ?)"),
                         {printed, unprinted});
        hostDb().Execute(QStringLiteral("update UserCredentials set PrintControlCount = 1, PrintControlAttempts = 1"
                                        " where CredentialId = ?"),
                         {refused});
        boxes.clear();
        const auto eventsBefore = badgeEvents().size();
        operatorActs = [&](frmBadgePrintConfirmation& form) {
            // Rows 2 and 3 have no box, yet they are set as checked here to show that this does
            // not alter their status.
            for (int row : c.ticked) form.lvwPrintStatus->ListItems().Item(row).setChecked(true);
            form.OKButton->click();
        };
        QVector<int32_t> ids{printed, refused, unprinted};
        frmBadgePrintConfirmation::instance().PrintBadges(ids, false);

        EXPECT_TRUE(result.checkboxes);
        // The list as a whole shows check boxes, but only the printed badge's row can be ticked.
        EXPECT_EQ(result.checkable, (QVector<bool>{true, false, false}));
        EXPECT_EQ(finalStatuses, (QVector<TSPrintStatus>{c.printedStatus, TSPS_MAXCOUNTEXCEEDED, TSPS_Error}));
        EXPECT_EQ(boxes.texts(), c.question ? QStringList{mPublic::GetResourceString(3496)} : QStringList());
        // Events come in the order of the ids. In the second case the printed badge, left
        // unticked, is logged with 1228 like the other two.
        EXPECT_EQ(badgeEvents().mid(eventsBefore),
                  (QVector<std::pair<int32_t, int32_t>>{
                      {printed, c.printedStatus == TSPS_SUCCESS ? 1227 : 1228}, {refused, 1228}, {unprinted, 1228}}));
        // Ticked, the badge goes from 0 and 0 to 1 and 1; left unticked, to 0 and 1.
        EXPECT_EQ(counters(printed), std::make_pair(c.printedStatus == TSPS_SUCCESS ? 1 : 0, 1));
        EXPECT_EQ(counters(refused), std::make_pair(1, 2));
        EXPECT_EQ(counters(unprinted), std::make_pair(0, 1));
        testsupport::processDeferredDeletes();
    }
}

} // namespace
