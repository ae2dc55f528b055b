// Credential commands to the controllers: the fan-out, the option flags, deleting, and the status readers.
#include "CredentialOpsFixture.h"
#include "coreservices/ForwardingHost.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "credentialops/ControllerOps.h"
#include "support/ComponentHelpers.h"

#include <functional>

namespace {

using Commands = QVector<std::pair<int32_t, QString>>;

// Reduces a batch to pairs of controller and command in queueing order, for comparison with a
// literal list. The credential id is dropped, so a test that cares about it checks it separately.
Commands commandsOf(const host::StandInHost::Batch& batch)
{
    Commands out;
    for (const auto& c : batch.commands) out.append({c.controllerId, c.command});
    return out;
}

// A host whose command-set queue fails at the given call (counted from 1).
class FailingQueueHost : public ForwardingHost {
public:
    // The base class receives a copy of the pointer before it is moved into inner_. Everything but
    // controllers() is passed on, so batches and events still arrive at the inner host.
    FailingQueueHost(hostapi::NTConnectionPtr inner, int failAt) : ForwardingHost(inner), inner_(std::move(inner)), queue_(*this, failAt) {}
    hostapi::Controllers& controllers() override { return queue_; }

private:
    // One object plays the collection, its entry and the entry's command set, so every link of a
    // call such as controllers().Add(3).commandSets().Add(...) comes back here and runs through
    // one counter.
    class Queue : public hostapi::Controllers, public hostapi::ControllerEntry, public hostapi::CommandSets {
    public:
        Queue(FailingQueueHost& host, int failAt) : host_(host), failAt_(failAt) {}
        hostapi::ControllerEntry& Add(int32_t controllerId) override
        {
            // Remembers the real entry, so that the command which follows goes to the right
            // controller. A controller must be added before a command, and adding the next one
            // replaces the entry.
            current_ = &host_.inner_->controllers().Add(controllerId);
            return *this;
        }
        int32_t Count() const override { return host_.inner_->controllers().Count(); }
        hostapi::CommandSets& commandSets() override { return *this; }
        void Add(const QString& command, int32_t credentialId) override
        {
            // The count runs over all controllers for the life of this object. The error comes
            // before forwarding, so with failAt 2 the first command reaches the inner host and the
            // second does not.
            if (++calls_ == failAt_) throw platform::ComError(platform::errnum::AutomationException, QStringLiteral("Queue full"));
            current_->commandSets().Add(command, credentialId);
        }
    private:
        FailingQueueHost& host_;
        int failAt_;
        int calls_ = 0;
        hostapi::ControllerEntry* current_ = nullptr;
    };
    hostapi::NTConnectionPtr inner_;
    Queue queue_;
};

using ControllerOpsTest = CredentialOpsFixture;

// One queueing operation and the traces it must leave: the command sent to each controller and the
// audit event, if it logs one.
struct Operation {
    const char* name;
    std::function<void(int32_t)> run;
    QString command;
    int eventCode;       // 0: none
    const char* action;
    // Whether the event names the credential as "12: Visitor card" or with the bare id "12".
    bool nameHasDescription;
};

// Shared by the tests of normal queueing and of a failing queue, so an operation added here is put
// through both.
const Operation operations[] = {
    {"download", mPublic::DownloadCredentialToAllControllers, QStringLiteral("REPLACE_CREDENTIAL"), 0, "", false},
    {"forgive passback", mPublic::ForgivePassbackForCredential, QStringLiteral("FORGIVE_PASSBACK_FOR_CREDENTIAL"), 1111,
     "Forgave", true},
    {"forgive code tamper", mPublic::ForgiveDisableByCodeTamperForCredential,
     QStringLiteral("FORGIVE_DISABLED_BY_CODE_TAMPER"), 1112, "Forgave", true},
    {"reset count", mPublic::ResetCredentialCount, QStringLiteral("RESET_CREDENTIAL_COUNT"), 1113, "Reset", false},
};

TEST_F(ControllerOpsTest, EachQueueingOperationSendsItsCommandOncePerHoldingControllerInOneBatch)
{
    struct Holding {
        const char* name;
        // Takes the fixture as an argument, so that the table's lambdas need no captures.
        std::function<void(ControllerOpsTest&, int32_t)> arrange;
        // The controllers expected to receive the command, in the order in which they must be
        // queued.
        QVector<int32_t> controllers;
    };
    const Holding holdings[] = {
        {"no controller", [](ControllerOpsTest&, int32_t) {}, {}},
        {"one controller", [](ControllerOpsTest& t, int32_t id) { t.addFunction(id, {3}); }, {3}},
        // Two functions on controller 3: the controller still gets the command once.
        {"two functions, two controllers",
         [](ControllerOpsTest& t, int32_t id) {
             // The rows name controllers 5, 3 and 3 again. The expected result is 3, 5: duplicates
             // are merged and the order is ascending, whatever the order of adding.
             t.addFunction(id, {5, 3});
             t.addFunction(id, {3}, 2);
         },
         {3, 5}},
    };
    for (const auto& op : operations) {
        for (const auto& holding : holdings) {
            // The credential that is not activated is also made expired, and the expectations stay
            // the same: neither state holds these operations back.
            for (bool activated : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 / %2 / activated %3").arg(op.name, holding.name).arg(activated).toStdString());
                CredentialRow row;
                row.activated = activated;
                row.expirationUsed = !activated;
                row.taskCompleted = !activated;
                const int32_t id = addCredential(row);
                holding.arrange(*this, id);
                const auto batchesBefore = host->batches().size();
                const auto eventsBefore = host->auditEvents().size();

                op.run(id);

                EXPECT_FALSE(host->batchOpen());
                const auto batches = host->batches();
                ASSERT_EQ(batches.size(), batchesBefore + 1);   // an empty batch too
                Commands expected;
                // No controller leaves this list empty, but the batch itself is still opened and
                // ended.
                for (int32_t c : holding.controllers) expected.append({c, op.command});
                EXPECT_EQ(commandsOf(batches.last()), expected);
                // commandsOf drops the credential, so it is checked here for each command.
                for (const auto& c : batches.last().commands) EXPECT_EQ(c.credentialId, id);

                const auto events = host->auditEvents();
                // Download alone has code 0 and must add no event. The other three log exactly one
                // event, however many controllers were reached.
                if (op.eventCode == 0) {
                    EXPECT_EQ(events.size(), eventsBefore);
                } else {
                    ASSERT_EQ(events.size(), eventsBefore + 1);
                    const auto& e = events.last();
                    EXPECT_EQ(e.eventCode, op.eventCode);
                    EXPECT_EQ(e.action, QString::fromUtf8(op.action));
                    EXPECT_EQ(e.objectType, QStringLiteral("Credential"));
                    EXPECT_EQ(e.objectId, id);
                    EXPECT_EQ(e.objectName, op.nameHasDescription ? QStringLiteral("%1: Visitor card").arg(id)
                                                                  : QString::number(id));
                }
                EXPECT_TRUE(boxTexts().isEmpty());
            }
        }
    }
}

TEST_F(ControllerOpsTest, AnErrorWhileQueueingIsReportedAndTheBatchStillEnds)
{
    const int32_t id = addCredential({});
    // Three controllers, so that one command is queued before the failure and one is left that
    // must not be tried after it.
    addFunction(id, {3, 5, 7});
    for (const auto& op : operations) {
        SCOPED_TRACE(op.name);
        boxes.clear();
        const auto batchesBefore = host->batches().size();
        const auto eventsBefore = host->auditEvents().size();
        // A new wrapper for each operation starts the count again, so the error always falls on
        // the second controller.
        core::g_NTConnection = std::make_shared<FailingQueueHost>(host, 2);

        op.run(id);

        // The real host goes back before the checks, so a fatal assertion below cannot leave the
        // failing one installed.
        core::g_NTConnection = host;
        EXPECT_FALSE(host->batchOpen());
        const auto batches = host->batches();
        ASSERT_EQ(batches.size(), batchesBefore + 1);
        // What was queued before the error goes with the ended batch; nothing after it is tried.
        EXPECT_EQ(commandsOf(batches.last()), (Commands{{3, op.command}}));
        // The event is logged after the queueing has succeeded, so a failure leaves no entry
        // claiming that the operation was done.
        EXPECT_EQ(host->auditEvents().size(), eventsBefore);
        EXPECT_EQ(testsupport::reportedProcedures(boxes).size(), 1);
    }
}

TEST_F(ControllerOpsTest, SetCredentialOptionWritesTheFlagQueuesAnUpdateAndLogs)
{
    struct Case {
        // The keywords are written in mixed case on purpose: "Alert" and "disableByHost" must be
        // recognised like their upper-case forms.
        const char* option;
        bool value;
        const char* column;
        CredentialRow row;
        const char* before;   // the column's value before
        // Both the return value and the choice of checks: false means refused, with nothing
        // written, queued or logged.
        bool expected;
    };
    CredentialRow notActivated;
    notActivated.activated = false;
    // Both flags are needed here: expiry counts when it is in use and its task has run.
    CredentialRow expired;
    expired.expirationUsed = true;
    expired.taskCompleted = true;
    CredentialRow completedButUnused;   // the task flag alone is not expiry
    completedButUnused.taskCompleted = true;
    // The last two rows show a refusal that depends on the credential and not on the keyword.
    // Setting the host disable is turned down when it is not activated, and clearing it is turned
    // down when it has expired.
    const Case cases[] = {
        {"tag", true, "fTagUser", {}, "1", true},   // already set: written and queued all the same
        {"Alert", false, "fAlertUser", {}, "1", true},
        {"DisabledByCodeTamper", true, "DisabledByCodeTamper", {}, "0", true},
        {"DISABLEBYHOST", true, "fDeactivated", {}, "0", true},
        {"disableByHost", true, "fDeactivated", completedButUnused, "0", true},
        {"DISABLEBYHOST", true, "fDeactivated", notActivated, "0", false},
        {"DISABLEBYHOST", false, "fDeactivated", expired, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.option).arg(c.value).toStdString());
        const int32_t id = addCredential(c.row);
        addFunction(id, {4, 2});
        // Puts the column into a known state first, so that a refused call can be shown to have
        // left it alone. The column name goes into the text because a name cannot be a bound
        // value.
        exec(QStringLiteral("update UserCredentials set %1 = %2 where CredentialId = ?").arg(c.column, c.before), {id});
        const auto batchesBefore = host->batches().size();
        const auto eventsBefore = host->auditEvents().size();

        EXPECT_EQ(mPublic::SetCredentialOption(id, QString::fromUtf8(c.option), c.value), c.expected);

        const int stored = scalar(QStringLiteral("select %1 from UserCredentials where CredentialId = ?").arg(c.column), {id}).toInt();
        // The lock taken for the change must be given back whether the option was written or
        // refused.
        EXPECT_TRUE(host->locks().isEmpty());
        EXPECT_TRUE(boxTexts().isEmpty());
        // A refusal is silent: no box, no batch and no event, and the flag keeps the value it had.
        if (!c.expected) {
            EXPECT_EQ(stored, QString::fromUtf8(c.before).toInt());
            EXPECT_EQ(host->batches().size(), batchesBefore);
            EXPECT_EQ(host->auditEvents().size(), eventsBefore);
            continue;
        }
        EXPECT_EQ(stored, c.value ? 1 : 0);
        const auto batches = host->batches();
        ASSERT_EQ(batches.size(), batchesBefore + 1);
        // The controllers were added as 4 and 2 and are served in ascending order, 2 and then 4,
        // in one batch.
        EXPECT_EQ(commandsOf(batches.last()),
                  (Commands{{2, QStringLiteral("UPDATE_CREDENTIAL")}, {4, QStringLiteral("UPDATE_CREDENTIAL")}}));
        const auto events = host->auditEvents();
        ASSERT_EQ(events.size(), eventsBefore + 1);
        // Every option logs under the same event code.
        EXPECT_EQ(events.last().eventCode, 1039);
        EXPECT_EQ(events.last().action, QStringLiteral("Changed Option"));
        EXPECT_EQ(events.last().objectName, QStringLiteral("%1: Visitor card").arg(id));
    }
}

TEST_F(ControllerOpsTest, SetCredentialOptionIsRefusedWithoutTheLockOrTheRowAndReportsAnUnknownKeyword)
{
    const int32_t id = addCredential({});
    addFunction(id, {1});

    // Another computer holds the credential: its box, nothing written, its lock left alone.
    auto other = otherWorkstation();
    // False means that the other workstation got the lock.
    ASSERT_FALSE(other->LockComponent(17, id));
    EXPECT_FALSE(mPublic::SetCredentialOption(id, QStringLiteral("TAG"), true));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("WS-TWO")));
    EXPECT_EQ(scalar(QStringLiteral("select fTagUser from UserCredentials where CredentialId = ?"), {id}).toInt(), 0);
    // The one remaining lock is the other workstation's. The refused call neither left a lock of
    // its own nor released that one.
    EXPECT_EQ(host->locks().size(), 1);
    // Released so that the unknown keyword below fails for its own reason and not because of the
    // lock.
    other->ReleaseComponent(17, id);

    // No row: message 196 from the lock procedure.
    boxes.clear();
    // An id well past the only credential, so there is no row to lock.
    EXPECT_FALSE(mPublic::SetCredentialOption(id + 100, QStringLiteral("TAG"), true));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("does not exist")));

    // A keyword outside the four is reported; the lock is given back.
    boxes.clear();
    EXPECT_FALSE(mPublic::SetCredentialOption(id, QStringLiteral("BLINK"), true));
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.SetCredentialOption")});
    // The unknown keyword is found after the lock has been taken, so the error path has to release
    // it.
    EXPECT_TRUE(host->locks().isEmpty());
    // Covers the whole test: none of the three failed calls queued a command or logged an event.
    EXPECT_TRUE(host->batches().isEmpty());
    EXPECT_TRUE(host->auditEvents().isEmpty());
}

TEST_F(ControllerOpsTest, DeletingRemovesTheRowsTogetherAndQueuesDeletesOnlyForAnActivatedCredential)
{
    for (bool activated : {true, false}) {
        SCOPED_TRACE(activated);
        CredentialRow row;
        row.activated = activated;
        const int32_t id = addCredential(row);
        // A second credential on the same controller, to show that the deletes go by credential
        // and not by controller.
        const int32_t keep = addCredential({});
        addFunction(id, {5, 3});
        addFunction(id, {3}, 2);
        addFunction(keep, {3});
        // One row in each table that refers to the credential; all of them must go along with it.
        exec(QStringLiteral("insert into TSCredentialReissueLog (CredentialID, IssueNumber, Reason) values (?, 1, 'Lost')"), {id});
        exec(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex) values (?, 2, 1)"), {id});
        exec(QStringLiteral("insert into Biometric_Credentials (CredentialID, CSN) values (?, '04A1')"), {id});
        const auto batchesBefore = host->batches().size();

        EXPECT_TRUE(mPublic::DeleteCredential2(id, false, false));

        EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId = ?"), {id}), 0);
        EXPECT_EQ(count(QStringLiteral("UserCredentialFunctions"), QStringLiteral("CredentialId = ?"), {id}), 0);
        EXPECT_EQ(count(QStringLiteral("TSCredentialReissueLog"), QStringLiteral("CredentialID = ?"), {id}), 0);
        EXPECT_EQ(count(QStringLiteral("TSCancatenatedUDFCardData"), QStringLiteral("CredentialID = ?"), {id}), 0);
        EXPECT_EQ(count(QStringLiteral("Biometric_Credentials"), QStringLiteral("CredentialID = ?"), {id}), 0);
        // Counts the whole table. The deleted credential had three rows, 5 and 3 from the first
        // function and 3 from the second, and the one left over belongs to the other credential.
        EXPECT_EQ(count(QStringLiteral("PanelCredentials"), QStringLiteral("1 = 1"), {}), 1);   // the other credential's
        EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId = ?"), {keep}), 1);

        const auto batches = host->batches();
        ASSERT_EQ(batches.size(), batchesBefore + 1);
        // One command per controller row, in the order of the rows.
        const QString del = QStringLiteral("DELETE_CREDENTIAL");
        // Unlike the other commands, deletes are not merged by controller. The first function
        // gives 3 and 5, the second gives 3 again, so controller 3 gets two. Without activation
        // there is an empty batch.
        const Commands expected = activated ? Commands{{3, del}, {5, del}, {3, del}} : Commands{};
        EXPECT_EQ(commandsOf(batches.last()), expected);
        EXPECT_FALSE(host->batchOpen());
        EXPECT_TRUE(boxTexts().isEmpty());
        // Removes the row of the kept credential, because the count of one above has to hold on
        // the second pass too.
        exec(QStringLiteral("delete from PanelCredentials"));
    }

    // A template: its row only, and no batch at all.
    CredentialRow templateRow;
    templateRow.isTemplate = true;
    const int32_t templateId = addCredential(templateRow);
    // A function without controllers, so there are no controller rows to delete.
    addFunction(templateId, {});
    const auto batchesBefore = host->batches().size();
    EXPECT_TRUE(mPublic::DeleteCredential2(templateId, true, false));
    EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId = ?"), {templateId}), 0);
    EXPECT_EQ(count(QStringLiteral("UserCredentialFunctions"), QStringLiteral("CredentialId = ?"), {templateId}), 0);
    // Differs from a credential that is not activated, which still produces an empty batch.
    EXPECT_EQ(host->batches().size(), batchesBefore);
}

TEST_F(ControllerOpsTest, ADeleteThatFailsLeavesEveryRowAndQueuesNothing)
{
    const int32_t id = addCredential({});
    addFunction(id, {3, 5});
    // The row delete fails after the procedure has removed the functions: all of it is undone.
    adodb::RegisterProcedure(QStringLiteral("sp_DeleteCredential"), [](adodb::ProcedureCall& call) -> adodb::Recordset {
        // The first delete really happens, so the checks below prove a rollback and not just an
        // early stop.
        call.connection.Execute(QStringLiteral("delete from UserCredentialFunctions where CredentialId = ?"), {call.arg(0)});
        call.connection.Execute(QStringLiteral("delete from NoSuchTable"));
        return {};
    });
    // Runs on every way out of the test, a failed assertion included, and puts the real procedures
    // back for later tests.
    core::OnExit restore([] { host::RegisterProcedures(); });

    EXPECT_FALSE(mPublic::DeleteCredential2(id, false, false));

    EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId = ?"), {id}), 1);
    // The function row had been deleted inside the procedure and is there again, along with both
    // controller rows.
    EXPECT_EQ(count(QStringLiteral("UserCredentialFunctions"), QStringLiteral("CredentialId = ?"), {id}), 1);
    EXPECT_EQ(count(QStringLiteral("PanelCredentials"), QStringLiteral("1 = 1"), {}), 2);
    EXPECT_TRUE(host->batches().isEmpty());
    EXPECT_FALSE(host->batchOpen());
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.DeleteCredential2")});
    // The error path must end the transaction it opened; one left open would swallow the work of
    // whatever comes next.
    EXPECT_EQ(core::DB().TransactionDepth(), 0);
}

TEST_F(ControllerOpsTest, InsideACallersTransactionTheDeletesAreQueuedAfterItsCommitOnly)
{
    // The rolled-back case first: work it left behind would show at the next commit.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        const int32_t id = addCredential({});
        addFunction(id, {6});
        const auto batchesBefore = host->batches().size();
        core::DB().BeginTrans();
        // Reports success while the outcome is still open, because the deletion is complete as far
        // as this transaction goes.
        EXPECT_TRUE(mPublic::DeleteCredential2(id, false, false));
        // Commands already sent could not be taken back by a rollback, so nothing may be queued
        // before the outer commit.
        EXPECT_EQ(host->batches().size(), batchesBefore);
        if (commit)
            core::DB().CommitTrans();
        else
            core::DB().RollbackTrans();
        EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId = ?"), {id}), commit ? 0 : 1);
        const auto batches = host->batches();
        // The commit adds exactly one batch. After a rollback the waiting commands are dropped and
        // the credential is still there.
        ASSERT_EQ(batches.size(), batchesBefore + (commit ? 1 : 0));
        if (commit) {
            EXPECT_EQ(commandsOf(batches.last()), (Commands{{6, QStringLiteral("DELETE_CREDENTIAL")}}));
        }
    }
}

TEST_F(ControllerOpsTest, TheStatusReadersKeepTheirTwoMeaningsOfExpired)
{
    // The clock stands 400 milliseconds into a second, while the dates stored below are whole
    // seconds, so the case of the very same second tests a moment that has just passed.
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30, 15, 400));
    core::SetClockForTests([now] { return now; });
    // Gives the real clock back on every way out, since the replacement applies to more than this
    // test.
    core::OnExit clock([] { core::SetClockForTests({}); });

    struct Case {
        const char* name;
        bool used, completed;
        int secondsFromNow;
        // One reader goes by date: expiry must be in use and its time reached. The other ignores
        // the date and goes by the task: expiry must be in use and the task run.
        bool expiredByDate, expiredByTask;
    } cases[] = {
        {"one second past", true, false, -1, true, false},
        {"this very second", true, false, 0, true, false},
        {"one second ahead", true, false, 1, false, false},
        {"past but not used", false, true, -1, false, false},
        {"task run", true, true, 60, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CredentialRow row;
        row.expirationUsed = c.used;
        row.taskCompleted = c.completed;
        // Built without the milliseconds of the clock: -1 gives 9:30:14, 0 gives 9:30:15 and both
        // are past at 9:30:15.4, while 1 gives 9:30:16 and is still ahead.
        row.expiration = QDateTime(now.date(), QTime(9, 30, 15)).addSecs(c.secondsFromNow);
        row.expirationFunction = 2;
        const int32_t id = addCredential(row);
        // A value that no row holds, so reading 2 afterwards proves that the function was filled
        // in. That must happen even when the credential has not expired.
        int16_t function = -7;
        EXPECT_EQ(mPublic::IsCredentialExpired(id, function), c.expiredByDate);
        EXPECT_EQ(function, 2);
        bool activated = false, expired = false;
        mPublic::GetActivationExpiredStatusFromDB(id, activated, expired);
        EXPECT_TRUE(activated);
        // "Past but not used" has its task marked as run and is still not expired, because the use
        // flag is missing; "task run" has both, though its date is a minute ahead.
        EXPECT_EQ(expired, c.expiredByTask);
        EXPECT_TRUE(mPublic::IsCredentialActivated(id));
    }

    // No row: not activated, expired for the one reader, not expired for the other, the action untouched.
    int16_t function = -7;
    EXPECT_FALSE(mPublic::IsCredentialExpired(999, function));
    EXPECT_EQ(function, -7);
    // Both start at the opposite of what is expected, so a reader that left them alone would be
    // noticed.
    bool activated = true, expired = false;
    mPublic::GetActivationExpiredStatusFromDB(999, activated, expired);
    EXPECT_FALSE(activated);
    EXPECT_TRUE(expired);
    EXPECT_FALSE(mPublic::IsCredentialActivated(999));
    // A missing row is an ordinary answer for all three readers and must not bring up an error
    // box.
    EXPECT_TRUE(boxTexts().isEmpty());
}

} // namespace
