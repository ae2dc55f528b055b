// The database layer on the engine this program runs for (SQLite or PostgreSQL).
#include "support/ComponentHelpers.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QSqlQuery>
#include <stdexcept>
#include <gtest/gtest.h>

using adodb::ComError;
using adodb::Connection;
using adodb::Recordset;
namespace errnum = platform::errnum;

namespace {

using testsupport::errorOf;

// GoogleTest builds a new fixture object for each test, so no connection or depth carries over
// from one to the next. The tests create their tables without dropping them first and so rely on
// db starting out without them.
class AdodbTest : public ::testing::Test {
protected:
    TestDatabase db;
    // Must stay below db: members are initialised in the order they are declared, and this
    // initialiser calls db.open(). They are destroyed in reverse, so this reference to the
    // connection goes before db does.
    adodb::ConnectionPtr conn = db.open();

    // The primary key on id is what the tests use to provoke a refused insert. Both name and note
    // accept NULL, so an insert may leave note out.
    void makeTable()
    {
        conn->Execute("create table people (id integer primary key, name varchar(40), note text)");
    }
    // A table name cannot be bound as a parameter, so it is joined into the SQL text; pass fixed
    // names, not input.
    int count(const QString& table) { return conn->ExecuteScalar("select count(*) from " + table).toInt(); }
};

TEST_F(AdodbTest, NullReadsAsNullAndEmptyTextAsEmpty)
{
    makeTable();
    // In Qt, QString("") is empty but not null, while a default QVariant holds nothing at all. The
    // first has to be stored as '' and the second as NULL.
    conn->Execute("insert into people (id, name, note) values (?, ?, ?)", {1, QString(""), QVariant()});
    Recordset rs = conn->Execute("select name, note from people");
    ASSERT_FALSE(rs.EOF_());
    const QVariant name = rs.Fields("name"), note = rs.Fields("note");
    EXPECT_FALSE(name.isNull());
    EXPECT_EQ(name.toString(), QString(""));
    EXPECT_TRUE(note.isNull());
    EXPECT_FALSE(note.isValid()); // a database NULL carries no type, as callers test with isNull/isValid
}

TEST_F(AdodbTest, ParametersGoInAsValuesNeverAsSql)
{
    makeTable();
    // Each text would break a different shortcut: a quote ends an SQL literal, a question mark
    // looks like a placeholder, a backslash may be taken as an escape, and the last one needs the
    // right text encoding.
    const QString hostile[] = {"'; drop table people; --", "O'Brien", "a?b", "\"quoted\"", "back\\slash", "Ölund ß"};
    int id = 0;
    // The ids run from 1 to 6 in array order, so after the loop id is also the number of rows that
    // must exist. A dropped table or a lost row would show in the count.
    for (const QString& text : hostile) conn->Execute("insert into people (id, name) values (?, ?)", {++id, text});
    EXPECT_EQ(count("people"), id);
    id = 0;
    for (const QString& text : hostile) {
        // A text changed on its way in or out finds no row, which reads as 0 and cannot equal the
        // expected id. "O'Brien", for instance, is the second text and must give 2.
        EXPECT_EQ(conn->ExecuteScalar("select id from people where name = ?", {text}).toInt(), ++id) << text.toStdString();
    }
}

TEST_F(AdodbTest, FieldsByNameIgnoreLetterCaseAndUnknownNamesRaise3265)
{
    // PostgreSQL folds unquoted aliases to lower case while SQLite keeps them as written. Lookup
    // without regard to case lets one spelling work on both.
    Recordset rs = conn->Execute("select 7 as HostUserId, 'x' as LastName");
    EXPECT_EQ(rs.Fields("hostuserid").toInt(), 7);
    EXPECT_EQ(rs.Fields("HOSTUSERID").toInt(), 7);
    EXPECT_EQ(rs["lastname"].toString(), QString("x"));
    EXPECT_TRUE(rs.HasField("LASTNAME"));
    EXPECT_FALSE(rs.HasField("FirstName"));
    QString text;
    // errorOf turns the raised error into its number and puts its description in text, so both can
    // be compared without a try block here.
    EXPECT_EQ(errorOf([&] { rs.Fields("FirstName"); }, &text), errnum::ItemNotFound);
    EXPECT_EQ(text, QString("Item cannot be found in the collection corresponding to the requested name or ordinal."));
}

TEST_F(AdodbTest, RowsStreamForwardAndEndAtEof)
{
    makeTable();
    for (int i = 1; i <= 5; ++i) conn->Execute("insert into people (id, name) values (?, ?)", {i, QString("n%1").arg(i)});
    Recordset rs = conn->Execute("select id, name from people order by id");
    EXPECT_FALSE(rs.BOF_());
    QList<int> seen;
    // Execute already stands on the first row, so the loop asks for EOF before it reads and moves
    // on as its last step. Moving first would skip row 1.
    while (!rs.EOF_()) {
        // A second statement while the first is still being read, as nested loops over rows do.
        EXPECT_EQ(conn->ExecuteScalar("select name from people where id = ?", {rs.Fields("id")}).toString(),
                  rs.Fields("name").toString());
        // Ordinals count from 0, so this is the same id column that was read by name above.
        seen << rs.Fields(0).toInt();
        rs.MoveNext();
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5}));
    // Once past the last row, moving on and reading a field both raise. Neither is a quiet no-op
    // or a null that a caller could take for data.
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), errnum::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.Fields("id"); }), errnum::NoCurrentRecord);

    Recordset empty = conn->Execute("select id from people where id < 0");
    EXPECT_TRUE(empty.EOF_());
    // BOF and EOF both true is how an empty result is told from one that has been read to its end.
    // The columns are still known without a row.
    EXPECT_TRUE(empty.BOF_());
    EXPECT_EQ(empty.FieldCount(), 1);
}

TEST_F(AdodbTest, ExecuteNonQueryCountsRowsAndScalarGivesFirstColumn)
{
    makeTable();
    for (int i = 1; i <= 3; ++i) conn->Execute("insert into people (id, name) values (?, ?)", {i, "n"});
    // Of the ids 1, 2 and 3, two satisfy id >= 2, so the answer is 2.
    EXPECT_EQ(conn->ExecuteNonQuery("update people set note = ? where id >= ?", {"x", 2}), 2);
    // The returning clause makes the insert produce a row, which lets the scalar call store and
    // read back the key in one step.
    EXPECT_EQ(conn->ExecuteScalar("insert into people (id, name) values (?, ?) returning id", {9, "z"}).toInt(), 9);
    // No row gives a null rather than an error, so a caller cannot tell it from a row whose first
    // column is NULL.
    EXPECT_TRUE(conn->ExecuteScalar("select id from people where id = -1").isNull());
}

TEST_F(AdodbTest, ValuesOfEveryKindComeBack)
{
    conn->Execute("create table kinds (n integer, b smallint, t text, d timestamp, by " +
                  QString(db.isPostgres() ? "bytea" : "blob") + ")");
    // A leap day with whole seconds and no fraction, so equality after the round trip does not
    // depend on how finely an engine stores time.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
    // The length is given because the array starts with a zero byte, where a plain C string would
    // end. The 0xff byte is not valid UTF-8, so treating the value as text would damage it.
    const QByteArray bytes("\x00\x01\xff'", 4);
    // PostgreSQL has no implicit cast from boolean to smallint, so true has to reach column b as a
    // number; it is read back below as 1.
    conn->Execute("insert into kinds (n, b, t, d, by) values (?, ?, ?, ?, ?)", {42, true, QString("Ölund"), when, bytes});
    // Using the time in the condition as well checks that a bound time compares equal to the
    // stored one, not just that it can be stored.
    Recordset rs = conn->Execute("select n, b, t, d, by from kinds where d = ?", {when});
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields("n").toInt(), 42);
    EXPECT_EQ(rs.Fields("b").toInt(), 1);
    EXPECT_EQ(rs.Fields("t").toString(), QString("Ölund"));
    EXPECT_EQ(rs.Fields("d").toDateTime(), when);
    EXPECT_EQ(rs.Fields("by").toByteArray(), bytes);

    // Several times in one statement, equal and not, each stored as given.
    EXPECT_EQ(conn->ExecuteNonQuery("insert into kinds (n, d) values (2, ?), (3, ?), (4, ?)", {when.addSecs(1), when.addSecs(1), when}), 3);
    // The first row has n = 42 and is left out by n < 10. The order by fixes the positions:
    // times[0] and times[1] are 13:45:08 and times[2] is 13:45:07.
    const QVector<QVariantList> times = conn->ExecuteRows("select n, d from kinds where n < 10 order by n");
    ASSERT_EQ(times.size(), 3);
    EXPECT_EQ(times[0][1].toDateTime(), when.addSecs(1));
    EXPECT_EQ(times[1][1].toDateTime(), when.addSecs(1));
    EXPECT_EQ(times[2][1].toDateTime(), when);
}

TEST_F(AdodbTest, LowerComparesUnicodeTextAlikeOnBothEngines)
{
    makeTable();
    conn->Execute("insert into people (id, name) values (1, ?)", {QString("ÖLUND Émile")});
    // SQLite's built-in lower() folds ASCII letters alone. With it, Ö and É would stay as they
    // are, the comparison would fail and the missing row would read as 0.
    EXPECT_EQ(conn->ExecuteScalar("select id from people where lower(name) = lower(?)", {QString("ölund émile")}).toInt(), 1);
    EXPECT_EQ(conn->ExecuteScalar("select upper(?)", {QString("émile ö")}).toString(), QString("ÉMILE Ö"));
    // A null must pass through as null; turning it into '' would make it match empty names.
    EXPECT_TRUE(conn->ExecuteScalar("select lower(null)").isNull());
}

TEST_F(AdodbTest, TransactionsCommitRollBackAndNestAsSavepoints)
{
    makeTable();
    conn->BeginTrans();
    conn->Execute("insert into people (id, name) values (1, 'kept')");
    // A second BeginTrans opens a level inside the first, and the depth counts the levels.
    conn->BeginTrans();
    EXPECT_EQ(conn->TransactionDepth(), 2);
    conn->Execute("insert into people (id, name) values (2, 'undone')");
    // Takes back row 2 and returns to depth 1, with row 1 still pending in the outer level.
    conn->RollbackTrans();
    conn->BeginTrans();
    conn->Execute("insert into people (id, name) values (3, 'inner kept')");
    // Closing the inner level makes row 3 part of the outer one; it is the next CommitTrans, from
    // depth 1 to 0, that stores rows 1 and 3.
    conn->CommitTrans();
    conn->CommitTrans();
    EXPECT_EQ(conn->TransactionDepth(), 0);
    EXPECT_EQ(count("people"), 2);
    EXPECT_TRUE(conn->ExecuteScalar("select id from people where id = 2").isNull());

    conn->BeginTrans();
    conn->Execute("delete from people");
    conn->RollbackTrans();
    EXPECT_EQ(count("people"), 2);

    // The depth is 0 here, so there is nothing to end, and both calls have to say so instead of
    // passing silently.
    EXPECT_EQ(errorOf([&] { conn->CommitTrans(); }), errnum::NoTransaction);
    EXPECT_EQ(errorOf([&] { conn->RollbackTrans(); }), errnum::NoTransaction);
}

TEST_F(AdodbTest, AFailedStatementInATransactionUndoesOnlyItself)
{
    makeTable();
    conn->BeginTrans();
    conn->Execute("insert into people (id, name) values (1, 'first')");
    // PostgreSQL refuses further statements in a transaction after an error until it is rolled
    // back, at least to a savepoint. The insert of row 2 therefore works only if each failure has
    // been undone on its own.
    EXPECT_EQ(errorOf([&] { conn->Execute("insert into people (id, name) values (1, 'same key')"); }), errnum::DatabaseError);
    // A second kind of failure: the duplicate key is found while a row is written, the missing
    // table before anything runs.
    EXPECT_EQ(errorOf([&] { conn->Execute("select * from no_such_table"); }), errnum::DatabaseError);
    conn->Execute("insert into people (id, name) values (2, 'second')");
    conn->CommitTrans();
    EXPECT_EQ(count("people"), 2);
}

TEST_F(AdodbTest, WritesInsideALoopOverRowsLeaveTheLoopIntact)
{
    makeTable();
    for (int i = 1; i <= 4; ++i) conn->Execute("insert into people (id, name) values (?, 'n')", {i});
    Recordset rs = conn->Execute("select id from people order by id");
    int rows = 0;
    // MoveNext runs after the commit at the end of the body, so rs has to outlive the transaction
    // begun and ended in each pass. An ordinary PostgreSQL cursor is closed when its transaction
    // ends.
    for (; !rs.EOF_(); rs.MoveNext(), ++rows) {
        conn->BeginTrans();
        conn->Execute("update people set note = ? where id = ?", {QString("seen"), rs.Fields("id")});
        // The update is not committed yet, but the same connection must see it, even with rs still
        // open on the same table.
        Recordset inner = conn->Execute("select note from people where id = ?", {rs.Fields("id")});
        EXPECT_EQ(inner.Fields("note").toString(), QString("seen"));
        conn->CommitTrans();
    }
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(conn->ExecuteScalar("select count(*) from people where note = 'seen'").toInt(), 4);
}

// Copies within one table (which SQLite writes by value): the copies hold the values of every kind as
// they were, in the select's order, and a copy that fails part way stores none of its rows.
TEST_F(AdodbTest, InsertSelectCopiesRowsOfItsOwnTableAllOrNone)
{
    // The column types differ by engine: PostgreSQL's own real has single precision and it has no
    // blob type, hence double precision and bytea there.
    conn->Execute("create table kinds (id integer primary key, grp integer, n integer, t text, r " +
                  QString(db.isPostgres() ? "double precision" : "real") + ", by " + QString(db.isPostgres() ? "bytea" : "blob") + ")");
    const QByteArray bytes("\x00\x01\xff'", 4);
    conn->Execute("insert into kinds (id, grp, n, t, r, by) values (1, 1, 42, ?, 2.5, ?)", {QString("Ölund"), bytes});
    // This row puts '' next to NULLs, so a copy that mixed up the two would be noticed.
    conn->Execute("insert into kinds (id, grp, n, t, r, by) values (2, 1, null, '', null, null)");
    conn->Execute("insert into kinds (id, grp, n, t, r, by) values (3, 2, 7, 'other', 0, null)");
    // Returns each value as its type name and text, so that a copy which changed the type fails
    // too: 'other' becomes "QString:other", '' becomes "QString:" and a NULL becomes "NULL". An
    // empty list means that no such row exists.
    auto row = [&](int id) {
        QStringList out;
        Recordset rs = conn->Execute("select grp, n, t, r, by from kinds where id = ?", {id});
        if (rs.EOF_()) return out;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const QVariant v = rs.Fields(i);
            out << (v.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(v.typeName()) + ':' + v.toString());
        }
        return out;
    };
    const QString into = "insert into kinds (id, grp, n, t, r, by)";
    // newId is an SQL expression joined into the select, while the group is bound. Adding 10 to
    // grp keeps the copies out of the group they came from, and the descending order makes the
    // answers' order differ from that of the keys.
    auto copyOfGroup = [&](const QString& newId, int fromGroup) {
        return conn->InsertSelect(into, "select " + newId + ", grp + 10, n, t, r, by from kinds where grp = ? order by id desc",
                                  {fromGroup}, "id");
    };

    // Group 1 holds ids 1 and 2; read in descending order they become 12 and then 11.
    EXPECT_EQ(copyOfGroup("id + 10", 1), (QVector<QVariant>{12, 11}));
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        QStringList copied = row(id + 10);
        ASSERT_EQ(copied.size(), 5);
        // The first value is grp, which went from 1 to 11, so it is cut off before the comparison.
        EXPECT_EQ(copied.mid(1), row(id).mid(1));
    }
    // Any expression of the new rows, not only their key.
    EXPECT_EQ(conn->InsertSelect(into, "select id + 50, grp, n, t, r, by from kinds where id = ?", {1}, "n * 2"), QVector<QVariant>{84});
    EXPECT_TRUE(copyOfGroup("id + 10", 99).isEmpty());
    // Without an expression to return there are no answers, yet the row is written: the next check
    // finds it under id 23.
    EXPECT_TRUE(conn->InsertSelect(into, "select id + 20, grp, n, t, r, by from kinds where id = ?", {3}).isEmpty());
    EXPECT_EQ(row(23), row(3));

    // The second row's key is taken: the first row is not kept either, on its own or in the caller's
    // transaction, which goes on.
    const int before = count("kinds");
    // In descending order id 2 comes first and becomes 30, which is free. Then id 1 becomes 11,
    // taken by the earlier copy, so the failure comes when one row has already been accepted.
    EXPECT_EQ(errorOf([&] { copyOfGroup("case when id = 2 then 30 else 11 end", 1); }), errnum::DatabaseError);
    EXPECT_EQ(count("kinds"), before);
    conn->BeginTrans();
    conn->Execute("insert into kinds (id, grp) values (40, 4)");
    EXPECT_EQ(errorOf([&] { copyOfGroup("case when id = 2 then 30 else 11 end", 1); }), errnum::DatabaseError);
    // The transaction must still work after the failure: row 40 of group 4, added just before it,
    // is copied to 40 + 40 = 80.
    EXPECT_EQ(copyOfGroup("id + 40", 4), QVector<QVariant>{80});
    conn->CommitTrans();
    // The two new rows are 40 and 80.
    EXPECT_EQ(count("kinds"), before + 2);
    // This copy was made without changing grp, so the whole row can be compared.
    EXPECT_EQ(row(51), row(1));
    EXPECT_TRUE(row(30).isEmpty());
}

// Rows inserted by value: every kind of value stored as given, the answers in the rows' order, and a row
// that fails stores none of the others, on its own or in the caller's transaction, which goes on.
TEST_F(AdodbTest, InsertValuesStoresItsRowsAllOrNone)
{
    conn->Execute("create table kinds (id integer primary key, n integer, t text, r " +
                  QString(db.isPostgres() ? "double precision" : "real") + ", by " + QString(db.isPostgres() ? "bytea" : "blob") + ")");
    const QString into = "insert into kinds (id, n, t, r, by)";
    const QByteArray bytes("\x00\x01\xff'", 4);
    // The keys are given as 2 and then 1, so answers sorted by key would be caught.
    EXPECT_EQ(conn->InsertValues(into, {{2, 42, QString("Ölund"), 2.5, bytes}, {1, QVariant(), QString(""), QVariant(), QVariant()}}, "id"),
              (QVector<QVariant>{2, 1}));
    // value(0) gives an empty list when no row was found, where indexing would be out of range.
    auto row = [&](int id) { return conn->ExecuteRows("select n, t, r, by from kinds where id = ?", {id}).value(0); };
    EXPECT_EQ(row(2), (QVariantList{42, QString("Ölund"), 2.5, bytes}));
    // An invalid QVariant does not compare equal to a typed null, so this also requires that NULLs
    // come back without a type.
    EXPECT_EQ(row(1), (QVariantList{QVariant(), QString(""), QVariant(), QVariant()}));
    EXPECT_EQ(conn->InsertValues(into, {{3, 7, QString("x"), 0.0, QVariant()}}, "n * 2"), QVector<QVariant>{14});
    // A null of a type, as Qt Sql reads a NULL, and the other kinds a caller binds.
    EXPECT_EQ(conn->InsertValues(into, {{5, QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<QString>()), 1.0f, QVariant()},
                                        {6, true, QString("z"), QVariant(QMetaType::fromType<double>()), QVariant()},
                                        {7, qlonglong(2000000000), QString("w"), 0.5, QVariant()}},
                                 "id"),
              (QVector<QVariant>{5, 6, 7}));
    EXPECT_EQ(row(5), (QVariantList{QVariant(), QVariant(), 1.0, QVariant()}));
    // The bool in the integer column is read back as 1, and the typed null double as a null
    // without a type.
    EXPECT_EQ(row(6), (QVariantList{1, QString("z"), QVariant(), QVariant()}));
    EXPECT_EQ(row(7), (QVariantList{qlonglong(2000000000), QString("w"), 0.5, QVariant()}));
    EXPECT_TRUE(conn->InsertValues(into, {{4, 1, QString("y"), 0.0, QVariant()}}).isEmpty());
    // An insert with an empty list of rows would not be valid SQL, so no rows has to mean no work
    // and no answers.
    EXPECT_TRUE(conn->InsertValues(into, {}, "id").isEmpty());

    const int before = count("kinds");
    // Key 10 is free and key 2 is already stored, so the first row is acceptable and the second
    // one fails.
    const QVector<QVariantList> secondTaken = {{10, 1, QString(), 0.0, QVariant()}, {2, 1, QString(), 0.0, QVariant()}};
    EXPECT_EQ(errorOf([&] { conn->InsertValues(into, secondTaken, "id"); }), errnum::DatabaseError);
    EXPECT_EQ(count("kinds"), before);
    conn->BeginTrans();
    conn->Execute("insert into kinds (id) values (20)");
    EXPECT_EQ(errorOf([&] { conn->InsertValues(into, secondTaken, "id"); }), errnum::DatabaseError);
    EXPECT_EQ(conn->InsertValues(into, {{21, 1, QString(), 0.0, QVariant()}}, "id"), QVector<QVariant>{21});
    conn->CommitTrans();
    // Rows 20 and 21 are the two added; 10 must not be among them.
    EXPECT_EQ(count("kinds"), before + 2);
    EXPECT_TRUE(row(10).isEmpty());
}

// The write mark stays while only reads run and moves with every row written, rollback, schema change
// and new transaction; there is none outside a transaction, nor on PostgreSQL, where others may write.
TEST_F(AdodbTest, TheWriteMarkMovesWithWhatTheConnectionWrites)
{
    makeTable();
    EXPECT_FALSE(conn->CurrentWriteMark());
    conn->BeginTrans();
    // The transaction just begun has to be ended before this early return, as the steps below
    // apply to SQLite alone.
    if (db.isPostgres()) {
        EXPECT_FALSE(conn->CurrentWriteMark());
        conn->RollbackTrans();
        return;
    }
    // The steps run in order on one connection and build on each other: the insert supplies the
    // row that the update changes, and the savepoint is what the next step rolls back. Moving one
    // changes what the others test.
    struct Step {
        const char* what;
        std::function<void()> run;
        bool moves;
    } steps[] = {
        {"read", [&] { conn->ExecuteRows("select count(*) from people"); }, false},
        {"insert", [&] { conn->Execute("insert into people (id, name) values (1, 'x')"); }, true},
        {"update of no row", [&] { conn->ExecuteNonQuery("update people set name = 'y' where id = 99"); }, false},
        {"update", [&] { conn->ExecuteNonQuery("update people set name = 'y' where id = 1"); }, true},
        {"savepoint", [&] { conn->BeginTrans(); }, false},
        {"rollback to it", [&] { conn->RollbackTrans(); }, true},
        {"schema change", [&] { conn->Execute("create table other (id integer)"); }, true},
        {"commit and a new transaction", [&] {
             // The mark is compared across two transactions here. One remembered from the first
             // must not look current in the second, since others may have written in between.
             conn->CommitTrans();
             conn->BeginTrans();
         }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Taken anew for every step, so a move made by an earlier step cannot hide one that is
        // missing.
        const auto before = conn->CurrentWriteMark();
        // Must stop the test on an empty mark, because reading its value further down would be
        // undefined.
        ASSERT_TRUE(before);
        step.run();
        const auto after = conn->CurrentWriteMark();
        ASSERT_TRUE(after);
        EXPECT_EQ(*after != *before, step.moves);
    }
    // The last step left a new transaction open.
    conn->RollbackTrans();
    EXPECT_FALSE(conn->CurrentWriteMark());
}

TEST_F(AdodbTest, ClosingAnOpenTransactionUndoesIt)
{
    makeTable();
    conn->BeginTrans();
    conn->Execute("insert into people (id, name) values (1, 'x')");
    // Closes at depth 1 with the insert pending. The table was made before BeginTrans and
    // survives, so the count of 0 is about the row alone.
    conn->Close();
    conn->Open(db.connectionString());
    EXPECT_EQ(conn->TransactionDepth(), 0);
    EXPECT_EQ(count("people"), 0);
}

TEST_F(AdodbTest, ErrorNumbers)
{
    QString text;
    // A statement the database refuses: its own text.
    EXPECT_EQ(errorOf([&] { conn->Execute("select * from no_such_table"); }, &text), errnum::DatabaseError);
    // The two engines word this error differently, so just the table name is looked for.
    EXPECT_TRUE(text.contains("no_such_table")) << text.toStdString();

    // Work on a closed connection.
    auto closed = Connection::Create();
    EXPECT_EQ(closed->State(), adodb::ObjectState::adStateClosed);
    EXPECT_EQ(errorOf([&] { closed->Execute("select 1"); }), errnum::ObjectClosed);
    // A connection closed after use has to raise the same number as one that was never opened.
    conn->Close();
    EXPECT_EQ(errorOf([&] { conn->Execute("select 1"); }), errnum::ObjectClosed);
    EXPECT_EQ(errorOf([&] { conn->BeginTrans(); }), errnum::ObjectClosed);
    conn->Open(db.connectionString());
    // Opening twice raises instead of replacing the session, which would lose its open
    // transaction.
    EXPECT_EQ(errorOf([&] { conn->Open(db.connectionString()); }), errnum::ObjectOpen);
}

TEST_F(AdodbTest, AServerOrFileThatCannotBeReachedIsAConnectionFailure)
{
    // SQLite creates a missing file but not a missing folder, so the path needs a folder that does
    // not exist. For PostgreSQL the test counts on nothing listening on local port 1. An unknown
    // driver name must fail in the same way.
    const QString unreachable[] = {
        db.isPostgres() ? QString("Driver=PostgreSQL;Server=127.0.0.1;Port=1;Database=x;Uid=postgres;Pwd=")
                        : QString("Driver=SQLite;Database=/no/such/folder/x.db"),
        "Driver=Nothing;Database=x",
    };
    for (const QString& cs : unreachable) {
        auto c = Connection::Create();
        EXPECT_EQ(errorOf([&] { c->Open(cs); }), errnum::ConnectionFailure) << cs.toStdString();
        // A failed Open has to leave the object closed, or a retry would be refused as already
        // open.
        EXPECT_EQ(c->State(), adodb::ObjectState::adStateClosed);
    }
}

TEST_F(AdodbTest, ReopeningTheSameObjectBringsItBack)
{
    // Copied before Close, so reopening does not depend on what a closed connection still reports.
    const QString cs = conn->ConnectionString();
    EXPECT_EQ(cs, db.connectionString());
    conn->Close();
    conn->Open(cs);
    EXPECT_EQ(conn->State(), adodb::ObjectState::adStateOpen);
    EXPECT_EQ(conn->ExecuteScalar("select 1").toInt(), 1);

    // A reconnect whose reopening failed tries again with the same object: closing it again is harmless.
    conn->Close();
    auto failed = Connection::Create();
    // The SQLite path is used on both engines. On PostgreSQL the same object therefore fails with
    // one engine and then opens with the other.
    EXPECT_EQ(errorOf([&] { failed->Open("Driver=SQLite;Database=/no/such/folder/x.db"); }), errnum::ConnectionFailure);
    failed->Close();
    failed->Open(cs);
    EXPECT_EQ(failed->ExecuteScalar("select 2").toInt(), 2);
}

TEST_F(AdodbTest, ClosingReleasesRecordsetsStillBeingRead)
{
    makeTable();
    for (int i = 1; i <= 3; ++i) conn->Execute("insert into people (id, name) values (?, 'n')", {i});
    Recordset rs = conn->Execute("select id from people");
    ASSERT_FALSE(rs.EOF_());
    conn->Close();
    // The recordset had a current row before Close. It must now report its end, not touch a
    // statement whose session is gone.
    EXPECT_TRUE(rs.EOF_());
    conn->Open(db.connectionString());
    EXPECT_EQ(count("people"), 3);
}

TEST(AdodbSqlite, AFileThatIsNotADatabaseIsAConnectionFailure)
{
    // No fixture is used, so on PostgreSQL the test is skipped before any database is opened.
    if (TestDatabase::isPostgres()) GTEST_SKIP() << "SQLite files only";
    QTemporaryDir dir;
    const QString path = dir.filePath("junk.db");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A SQLite file begins with a fixed header, which these bytes lack. SQLite reads the file on
    // first use, not when it opens it, so Open itself has to read something for the failure to
    // appear there.
    f.write(QByteArray(4096, 'x'));
    f.close();
    auto c = Connection::Create();
    EXPECT_EQ(errorOf([&] { c->Open("Driver=SQLite;Database=" + path); }), errnum::ConnectionFailure);
}

TEST_F(AdodbTest, ConnectionStringsParseQuotedValues)
{
    // Semicolons inside braces or quotes do not end a value, and }} within braces stands for one
    // }, so {a;b=}}c} gives a;b=}c. Spaces around names and plain values are dropped, and names
    // are found in any letter case.
    const auto cs = adodb::ConnectionString::parse("Driver=PostgreSQL; SERVER = db1 ;Pwd={a;b=}}c};Database=\"x;y\"");
    EXPECT_EQ(cs.engine(), adodb::Engine::PostgreSQL);
    EXPECT_EQ(cs.value("server"), QString("db1"));
    EXPECT_EQ(cs.value("PWD"), QString("a;b=}c"));
    EXPECT_EQ(cs.value("database"), QString("x;y"));
}

} // namespace

namespace {

TEST_F(AdodbTest, WorkAfterCommitRunsOnceTheOutermostTransactionHasCommitted)
{
    QStringList ran;
    // Makes a callback that appends its label to ran. The label is captured as a pointer, which is
    // fine for string literals but not for temporary text.
    auto note = [&](const char* what) { return [&ran, what] { ran << QString::fromUtf8(what); }; };

    conn->AfterCommit(note("at once"));   // no transaction: now
    EXPECT_EQ(ran, QStringList{"at once"});

    ran.clear();
    conn->BeginTrans();
    conn->AfterCommit(note("outer"));
    conn->BeginTrans();
    conn->AfterCommit(note("released savepoint"));
    // Releasing the savepoint hands its work to the outer level without running it; the outer
    // transaction could still be rolled back.
    conn->CommitTrans();
    conn->BeginTrans();
    conn->AfterCommit(note("rolled-back savepoint"));
    // This work goes with its savepoint, so it is missing from the list after the outer commit.
    conn->RollbackTrans();
    EXPECT_TRUE(ran.isEmpty());
    conn->CommitTrans();
    EXPECT_EQ(ran, (QStringList{"outer", "released savepoint"}));

    // A rolled-back transaction drops its work for good.
    ran.clear();
    conn->BeginTrans();
    conn->AfterCommit(note("dropped"));
    conn->RollbackTrans();
    // An empty transaction follows to show that the dropped work was not left waiting for the next
    // commit.
    conn->BeginTrans();
    conn->CommitTrans();
    EXPECT_TRUE(ran.isEmpty());

    // A piece of work that fails after the COMMIT goes to the handler: the commit stays a success for
    // its caller, the row is stored, and the work queued after it runs.
    QStringList handled;
    // The handler is set on the class, not on conn, so it stays in force beyond this connection
    // until it is replaced.
    adodb::Connection::SetAfterCommitErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const platform::ComError& error) {
            handled << error.Description();
        }
    });
    ran.clear();
    conn->Execute(QStringLiteral("create table AfterCommitRows (Id INTEGER)"));
    conn->BeginTrans();
    conn->Execute(QStringLiteral("insert into AfterCommitRows (Id) values (1)"));
    conn->AfterCommit([] { throw platform::ComError(5, QStringLiteral("host gone"), QStringLiteral("Host")); });
    conn->AfterCommit(note("after the failure"));
    // The row is already stored when the queued work throws. An exception here would tell the
    // caller that the commit had failed and invite a second insert.
    EXPECT_NO_THROW(conn->CommitTrans());
    // The handler refers to the local list handled, so it must be removed before the test returns.
    adodb::Connection::SetAfterCommitErrorHandler(nullptr);
    EXPECT_EQ(handled, QStringList{"host gone"});
    EXPECT_EQ(ran, QStringList{"after the failure"});
    EXPECT_EQ(conn->TransactionDepth(), 0);
    EXPECT_EQ(conn->ExecuteScalar(QStringLiteral("select count(*) from AfterCommitRows")).toInt(), 1);
}

} // namespace

namespace {

TEST_F(AdodbTest, WorkAfterTheTransactionRunsOnceItHasEndedEitherWay)
{
    QStringList ran;
    auto note = [&](const char* what) { return [&ran, what] { ran << QString::fromUtf8(what); }; };

    conn->AfterTransaction(note("at once"));
    EXPECT_EQ(ran, QStringList{"at once"});

    // After a commit, once the work waiting for the commit has run; a rolled-back savepoint keeps its own.
    ran.clear();
    conn->BeginTrans();
    conn->AfterTransaction(note("outer"));
    conn->AfterCommit(note("committed"));
    conn->BeginTrans();
    conn->AfterTransaction(note("rolled-back savepoint"));
    conn->RollbackTrans();
    EXPECT_TRUE(ran.isEmpty());
    conn->CommitTrans();
    // "outer" was queued before "committed" but runs after it, because work for the commit goes
    // first. The savepoint's entry survives its rollback, unlike work queued with AfterCommit.
    EXPECT_EQ(ran, (QStringList{"committed", "outer", "rolled-back savepoint"}));

    // After a rollback too, and a failing piece of work neither stops the next nor reaches the caller.
    ran.clear();
    conn->BeginTrans();
    // A plain standard exception, not a ComError, so the layer has to catch more than its own
    // error type.
    conn->AfterTransaction([] { throw std::runtime_error("box failed"); });
    conn->AfterTransaction(note("after a rollback"));
    EXPECT_NO_THROW(conn->RollbackTrans());
    EXPECT_EQ(ran, QStringList{"after a rollback"});

    // Also after a commit that fails: on PostgreSQL a statement that failed outside the layer leaves
    // the server's transaction abandoned, and the commit then reports the rollback.
    if (conn->engine() != adodb::Engine::PostgreSQL) return;
    ran.clear();
    conn->BeginTrans();
    conn->AfterTransaction(note("after a failed commit"));
    conn->AfterCommit(note("never"));
    // Running the query on the Qt database directly bypasses the layer's undoing of a single
    // failed statement, so the server's transaction stays in its failed state until it ends.
    QSqlQuery(conn->database()).exec(QStringLiteral("select no_such_column from no_such_table"));
    EXPECT_THROW(conn->CommitTrans(), platform::ComError);
    // Work for the end of the transaction must run even though CommitTrans throws, while the work
    // waiting for a commit must not.
    EXPECT_EQ(ran, QStringList{"after a failed commit"});
}

} // namespace
