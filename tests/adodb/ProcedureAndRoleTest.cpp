// Stored procedures, lost sessions and the application role, on the engine this program runs for.
#include "support/ComponentHelpers.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QUuid>
#include <gtest/gtest.h>

using adodb::ComError;
using adodb::Connection;
using adodb::Recordset;
namespace errnum = platform::errnum;

namespace {

using testsupport::errorOf;

// The procedures are registered once for the whole suite, while each test gets its own connection
// and items table.
class ProcedureTest : public ::testing::Test {
protected:
    TestDatabase db;
    adodb::ConnectionPtr conn = db.open();

    // GoogleTest calls this once before the suite's first test. The registrations are not tied to
    // a connection, so they hold for every conn opened later.
    static void SetUpTestSuite()
    {
        // Adds a row named by the first argument, answers the new count in the second (output) and the
        // rows as its result; fails after the insert when the name is "fail".
        adodb::RegisterProcedure("test_AddItem", [](adodb::ProcedureCall& call) {
            // Inserts before it looks for "fail", so that the failure has a row to undo.
            call.connection.Execute("insert into items (name) values (?)", {call.arg(0)});
            if (call.arg(0).toString() == "fail")
                throw ComError(errnum::DatabaseError, "refused", "test_AddItem");
            // Positions count from 0, so this is the second parameter. The count is taken after
            // the insert and includes the new row.
            call.setOutput(1, call.connection.ExecuteScalar("select count(*) from items"));
            // The caller reads these rows after the procedure's own transaction has ended, so the
            // recordset has to remain readable past that point.
            return call.connection.Execute("select name from items order by name");
        });
        // Adds a row, then runs a statement the database refuses.
        adodb::RegisterProcedure("test_FailsInAStatement", [](adodb::ProcedureCall& call) {
            // This insert succeeds; it is the row that must disappear when the next statement is
            // refused.
            call.connection.Execute("insert into items (name) values (?)", {call.arg(0)});
            call.connection.Execute("insert into no_such_items (name) values (?)", {call.arg(0)});
            return Recordset();
        });
        adodb::RegisterProcedure("test_LeavesTransactionOpen", [](adodb::ProcedureCall& call) {
            // Returns one level deeper than it was entered, without an error of its own, so the
            // caller of the procedure has to notice the open level.
            call.connection.BeginTrans();
            call.connection.Execute("insert into items (name) values ('left open')");
            return Recordset();
        });
    }

    void SetUp() override { conn->Execute("create table items (name varchar(40))"); }
    int count() { return conn->ExecuteScalar("select count(*) from items").toInt(); }
};

TEST_F(ProcedureTest, RunsByNameWithInputAndOutputParameters)
{
    // The name was registered as test_AddItem; this test also finds it in two other spellings.
    EXPECT_TRUE(adodb::IsProcedureRegistered("TEST_ADDITEM"));
    adodb::Command cmd;
    cmd.ActiveConnection = conn;
    cmd.CommandText = "Test_AddItem";
    // Parameters reach the procedure by position, in the order they are created: @Name becomes
    // arg(0) and @Count receives output 1. Swapping these two lines would break the call.
    cmd.CreateParameter("@Name", adodb::adVarWChar, adodb::adParamInput, 40, QString("b"));
    cmd.CreateParameter("@Count", adodb::adInteger, adodb::adParamOutput);
    Recordset rs = cmd.Execute();
    // The output is written back into the command's own parameter, where it can be read by name or
    // by position.
    EXPECT_EQ(cmd["@count"].Value.toInt(), 1);
    // The command can be run again after changing just the input; the second row brings the count
    // to 2.
    cmd["@NAME"].Value = QString("a");
    rs = cmd.Execute();
    EXPECT_EQ(cmd[1].Value.toInt(), 2);
    QStringList names;
    for (; !rs.EOF_(); rs.MoveNext()) names << rs.Fields("NAME").toString();
    EXPECT_EQ(names, (QStringList{"a", "b"}));
    // The transaction around the procedure has ended, even though its rows were read afterwards.
    EXPECT_EQ(conn->TransactionDepth(), 0);
    EXPECT_EQ(errorOf([&] { cmd["@Missing"]; }), errnum::ItemNotFound);

    // Only the input is passed, yet the procedure still sets output 1, so an output that nobody
    // asked for must do no harm.
    rs = conn->ExecuteProcedure("test_additem", {QString("c")});
    EXPECT_EQ(rs.ReadAll().size(), 3);
}

TEST_F(ProcedureTest, AFailingProcedureLeavesNothingBehind)
{
    // On its own: its transaction is rolled back.
    EXPECT_EQ(errorOf([&] { conn->ExecuteProcedure("test_AddItem", {QString("fail")}); }), errnum::DatabaseError);
    // The procedure had inserted its row before it raised, so 0 shows that the insert was taken
    // back.
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(conn->TransactionDepth(), 0);

    // Inside the caller's transaction: only its savepoint is undone, the caller's work goes on.
    conn->BeginTrans();
    conn->Execute("insert into items (name) values ('caller')");
    EXPECT_EQ(errorOf([&] { conn->ExecuteProcedure("test_AddItem", {QString("fail")}); }), errnum::DatabaseError);
    // The failed call must give up its own level and no more: depth 0 would mean that the caller's
    // transaction was lost too.
    EXPECT_EQ(conn->TransactionDepth(), 1);
    // A statement the database refuses inside the procedure: the procedure's level is undone with it
    // (its statements have no savepoints of their own), and the caller's transaction is still usable.
    EXPECT_EQ(errorOf([&] { conn->ExecuteProcedure("test_FailsInAStatement", {QString("half")}); }), errnum::DatabaseError);
    EXPECT_EQ(conn->TransactionDepth(), 1);
    conn->ExecuteProcedure("test_AddItem", {QString("ok")});
    conn->Execute("insert into items (name) values ('caller again')");
    conn->CommitTrans();
    // The three are 'caller', 'ok' and 'caller again'.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(conn->ExecuteScalar("select count(*) from items where name = 'half'").toInt(), 0);

    // One that leaves its own transaction open is undone and reported.
    EXPECT_EQ(errorOf([&] { conn->ExecuteProcedure("test_LeavesTransactionOpen"); }), errnum::DatabaseError);
    EXPECT_EQ(conn->TransactionDepth(), 0);
    // The row 'left open' would make this 4.
    EXPECT_EQ(count(), 3);
}

TEST_F(ProcedureTest, UnknownProceduresAndClosedConnectionsRaise)
{
    QString text;
    EXPECT_EQ(errorOf([&] { conn->ExecuteProcedure("sp_NoSuchThing"); }, &text), errnum::DatabaseError);
    EXPECT_TRUE(text.contains("sp_NoSuchThing"));
    adodb::Command cmd;
    cmd.CommandText = "test_AddItem";
    // A command without a connection raises the same number as one whose connection is closed, so
    // callers have one case to handle.
    EXPECT_EQ(errorOf([&] { cmd.Execute(); }), errnum::ObjectClosed);
    cmd.ActiveConnection = conn;
    conn->Close();
    EXPECT_EQ(errorOf([&] { cmd.Execute(); }), errnum::ObjectClosed);
}

TEST(LostSession, AKilledSessionIsAConnectionFailureUntilReopened)
{
    if (!TestDatabase::isPostgres()) GTEST_SKIP() << "a server session";
    TestDatabase db;
    auto conn = db.open();
    // The process id names the server process behind this session; it must be read while the
    // session is still alive.
    const int pid = conn->ExecuteScalar("select pg_backend_pid()").toInt();
    // A second session ends the first and then watches for it to disappear, which the ended one
    // could not do.
    auto other = db.open();
    other->Execute("select pg_terminate_backend(?)", {pid});
    // Wait until the server has ended it (no sleep: the server reports when the backend is gone).
    for (int i = 0; i < 1000 && other->ExecuteScalar("select count(*) from pg_stat_activity where pid = ?", {pid}).toInt() > 0; ++i) {
    }
    QString text;
    EXPECT_EQ(errorOf([&] { conn->Execute("select 1"); }, &text), errnum::ConnectionFailure) << text.toStdString();
    // The loss has to last: a silent reconnect would give the caller a session without its
    // transaction, role or subscriptions.
    EXPECT_EQ(errorOf([&] { conn->Execute("select 1"); }), errnum::ConnectionFailure);
    EXPECT_EQ(errorOf([&] { conn->BeginTrans(); }), errnum::ConnectionFailure);
    const QString cs = conn->ConnectionString();
    // Close has to work on a lost session, because Open needs a closed object.
    conn->Close();
    conn->Open(cs);
    EXPECT_EQ(conn->ExecuteScalar("select 1").toInt(), 1);
}

TEST(LostSession, ASubscriberHearsOfItsEndedSessionWithoutRunningAStatement)
{
    if (!TestDatabase::isPostgres()) GTEST_SKIP() << "notifications of a server session";
    TestDatabase db;
    auto conn = db.open();
    QObject context;
    int notified = 0, lost = 0;
    ASSERT_TRUE(conn->Subscribe("test_channel", &context, [&] { ++notified; }, [&] { ++lost; }));
    auto other = db.open();
    other->Notify("test_channel");
    // Callbacks arrive while Qt events are processed, so the loops below keep processing them. The
    // limit of 5 seconds turns a missing callback into a failed check instead of a hang.
    QElapsedTimer clock;
    clock.start();
    while (notified == 0 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(lost, 0) << "a notification is no loss";

    // Read before the session is ended, on the subscribed connection, which must still run
    // ordinary statements.
    const int pid = conn->ExecuteScalar("select pg_backend_pid()").toInt();
    other->Execute("select pg_terminate_backend(?)", {pid});
    // Restarted so that the limit of 1000 ms checked below counts from the end of the session, not
    // from the start of the test.
    clock.restart();
    while (lost == 0 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(lost, 1);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(errorOf([&] { conn->Execute("select 1"); }), errnum::ConnectionFailure);

    // A new session of the same object, subscribed again, hears the channel again.
    conn->Close();
    conn->Open(db.connectionString());
    // In PostgreSQL a subscription belongs to the session that made it, so the new session has to
    // ask again.
    ASSERT_TRUE(conn->Subscribe("test_channel", &context, [&] { ++notified; }, [&] { ++lost; }));
    other->Notify("test_channel");
    clock.restart();
    while (notified < 2 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One notification from each session makes 2. The count of losses stays at 1, so closing the
    // connection on purpose was not reported as a loss.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(lost, 1);
}

class ApplicationRoleTest : public ::testing::Test {
protected:
    TestDatabase db;
    adodb::ConnectionPtr conn = db.open();
    // Roles belong to the whole server, which other test programs share: each test has its own.
    QString role = "Test Role " + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
};

TEST_F(ApplicationRoleTest, TheRightPasswordActivatesTheRoleAndAWrongOneIsRefused)
{
    // This table exists before the role and the other is made after it; the role must be able to
    // use both.
    conn->Execute("create table items (name varchar(40))");
    // Quotes, a semicolon, a space and a letter outside ASCII would each damage the password if it
    // were joined unquoted into SQL or a connection string.
    const QString password = "pa'ss; \"word\" ö";
    conn->CreateApplicationRole(role, password);
    conn->Execute("create table later (n integer)"); // tables made after the role are granted too

    // Covers a wrong password, an empty one, a role that does not exist and the right pair.
    struct Case { QString role, password; bool accepted; } cases[] = {
        {role, "wrong", false},
        {role, "", false},
        {role + "x", password, false},
        {role, password, true},
    };
    for (const Case& c : cases) {
        // A new session for each case, so that a role active in one cannot affect the next.
        auto session = db.open();
        QString text;
        const int32_t number = errorOf([&] { session->SetApplicationRole(c.role, c.password); }, &text);
        if (c.accepted) {
            // errorOf gives 0 when nothing was raised.
            EXPECT_EQ(number, 0) << text.toStdString();
            EXPECT_EQ(session->ActiveRole(), c.role);
            session->Execute("insert into items (name) values (?)", {QString("as role")});
            session->Execute("insert into later (n) values (1)");
            // Just one case is accepted, so one row is expected.
            EXPECT_EQ(session->ExecuteScalar("select count(*) from items").toInt(), 1);
            if (db.isPostgres()) {
                // Asks the server itself, as ActiveRole alone could be no more than a remembered
                // name. SQLite has no users to ask about.
                EXPECT_EQ(session->ExecuteScalar("select current_user").toString(), c.role);
            }
        } else {
            EXPECT_EQ(number, errnum::DatabaseError) << c.password.toStdString() << text.toStdString();
            // This looks for the correct password, not the one tried, so the message must not
            // reveal what would have been accepted.
            EXPECT_FALSE(text.contains(password)) << "the password must never be shown";
            EXPECT_TRUE(session->ActiveRole().isEmpty());
            EXPECT_EQ(session->ExecuteScalar("select 1").toInt(), 1) << "a refused role leaves the session working";
        }
    }
}

TEST_F(ApplicationRoleTest, ANewPasswordReplacesTheOldOneAndReconnectingNeedsItAgain)
{
    conn->CreateApplicationRole(role, "first");
    // A second call for an existing role has to change its password and not fail because the name
    // is taken.
    conn->CreateApplicationRole(role, "second");
    EXPECT_EQ(errorOf([&] { conn->SetApplicationRole(role, "first"); }), errnum::DatabaseError);
    // The refused attempt just before must leave this same session able to activate the role.
    conn->SetApplicationRole(role, "second");
    EXPECT_EQ(conn->ActiveRole(), role);
    conn->Close();
    conn->Open(db.connectionString());
    // The role belongs to the session, so the reopened object starts without one although it had
    // one before Close.
    EXPECT_TRUE(conn->ActiveRole().isEmpty());
    conn->SetApplicationRole(role, "second");
    EXPECT_EQ(conn->ActiveRole(), role);

    conn->BeginTrans();
    // Refused although this password was accepted a moment ago, because a transaction is open.
    // That transaction can still be rolled back afterwards.
    EXPECT_EQ(errorOf([&] { conn->SetApplicationRole(role, "second"); }), errnum::DatabaseError);
    conn->RollbackTrans();
}

TEST_F(ApplicationRoleTest, ThePasswordIsNotStoredInClear)
{
    if (db.isPostgres()) {
        // Read before the role exists, so it must be empty; this shows that the verifier below
        // comes from CreateApplicationRole. Reading pg_authid needs a superuser session.
        const QString stored = conn->ExecuteScalar("select rolpassword from pg_authid where rolname = ?", {role}).toString();
        conn->CreateApplicationRole(role, "clear-secret");
        const QString verifier = conn->ExecuteScalar("select rolpassword from pg_authid where rolname = ?", {role}).toString();
        EXPECT_TRUE(stored.isEmpty());
        // PostgreSQL marks a SCRAM verifier with this prefix; a password kept as plain text would
        // not have it.
        EXPECT_TRUE(verifier.startsWith("SCRAM-SHA-256$"));
        EXPECT_FALSE(verifier.contains("clear-secret"));
    } else {
        conn->CreateApplicationRole(role, "clear-secret");
        Recordset rs = conn->Execute("select salt, hash from adodb_approles where role = ?", {role});
        ASSERT_FALSE(rs.EOF_());
        EXPECT_FALSE(rs.Fields("hash").toByteArray().contains("clear-secret"));
        // The stored value has 32 bytes although the password has 12 characters, so it is not the
        // password itself in another form of the same length.
        EXPECT_EQ(rs.Fields("hash").toByteArray().size(), 32);
    }
}

} // namespace
