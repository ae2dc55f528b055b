// Bulk reads (Connection::Stream) on the engine this program runs for: the values as Execute reads
// them, bound parameters, errors, and a failed read inside a transaction.
#include "support/ComponentHelpers.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <functional>

namespace errnum = platform::errnum;

namespace {

using testsupport::errorOf;

class RowStreamTest : public ::testing::Test {
protected:
    TestDatabase db;
    adodb::ConnectionPtr conn = db.open();

    void SetUp() override
    {
        conn->Execute("create table people (id integer primary key, name varchar(40), note varchar(40))");
        conn->Execute("insert into people (id, name, note) values (?, ?, ?)", {1, QString("Ölund ß"), QString("")});
        conn->Execute("insert into people (id, name, note) values (?, ?, ?)", {2, QString("O'Brien?"), QVariant()});
        conn->Execute("insert into people (id, name, note) values (?, ?, ?)", {3, QString("Zed"), QString("n")});
    }

    struct Row {
        qint64 id;
        QString name;
        QString note;
        bool noteNull;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> read(const QString& sql, const QVariantList& params = {})
    {
        std::vector<Row> rows;
        auto stream = conn->Stream(sql, params);
        EXPECT_EQ(stream->columnCount(), 3);
        while (stream->next()) {
            EXPECT_EQ(stream->text(1), QString::fromUtf8(stream->utf8(1)));
            rows.push_back({stream->integer(0), stream->text(1), stream->text(2), stream->isNull(2)});
        }
        EXPECT_FALSE(stream->next());   // stays at the end
        return rows;
    }
};

TEST_F(RowStreamTest, ValuesComeAsExecuteReadsThemAndParametersAreBound)
{
    const Row oelund{1, QString("Ölund ß"), QString(""), false}, obrien{2, QString("O'Brien?"), QString(), true},
        zed{3, QString("Zed"), QString("n"), false};
    struct Case {
        const char* sql;
        QVariantList params;
        std::vector<Row> expected;
    } cases[] = {
        {"select id, name, note from people order by id", {}, {oelund, obrien, zed}},
        {"select id, name, note from people where id > ? order by id", {1}, {obrien, zed}},
        // A text parameter is a value, and a question mark inside quoted text is no placeholder.
        {"select id, name, note from people where name = ? and name <> 'a?b'", {QString("O'Brien?")}, {obrien}},
        {"select id, name, note from people where name = ?", {QString("Ölund ß")}, {oelund}},
        {"select id, name, note from people where note is not distinct from ? order by id", {QVariant()}, {obrien}},
        {"select id, name, note from people where id = ? or id = ?", {true, 9}, {oelund}},
        {"select id, name, note from people where id < 0", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(read(c.sql, c.params), c.expected);
    }
}

TEST_F(RowStreamTest, AStatementTheDatabaseRefusesRaisesAsExecuteDoes)
{
    EXPECT_EQ(errorOf([&] { conn->Stream("select nosuchcolumn from people"); }), errnum::DatabaseError);
    EXPECT_EQ(errorOf([&] { conn->Stream("select id from people where id = ?", {QString("x"), 2}); }), errnum::DatabaseError);
}

TEST_F(RowStreamTest, AFailedReadInsideATransactionUndoesOnlyItself)
{
    conn->BeginTrans();
    conn->Execute("insert into people (id, name) values (4, 'Four')");
    EXPECT_EQ(errorOf([&] { conn->Stream("select nosuchcolumn from people"); }), errnum::DatabaseError);
    EXPECT_EQ(read("select id, name, note from people where id = ?", {4}).size(), 1u);
    conn->CommitTrans();
    EXPECT_EQ(conn->ExecuteScalar("select count(*) from people").toInt(), 4);
}

// A read of many rows: every row in order, also when other statements run part way through it, when it
// is dropped part way, and when the statement fails part way.
class LongRowStreamTest : public RowStreamTest {
protected:
    static constexpr int kRows = 7500;   // more than several of the pieces a server sends at a time
    const QString numbers = QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < %1)"
                                           " select n, 'row ' || n from s order by n").arg(kRows);

    // Reads the rows, calling `between` after row `at`; answers how many came in order.
    int readInOrder(const QString& sql, int at = 0, const std::function<void()>& between = {})
    {
        auto stream = conn->Stream(sql);
        int n = 0;
        while (stream->next()) {
            ++n;
            if (stream->integer(0) != n || stream->text(1) != QStringLiteral("row %1").arg(n)) return -n;
            if (n == at && between) between();
        }
        return n;
    }
};

TEST_F(LongRowStreamTest, EveryRowComesInOrderWhateverRunsBetweenThem)
{
    int written = 100;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"nothing", {}},
        {"a write", [&] { conn->Execute("insert into people (id, name) values (?, 'Written')", {++written}); }},
        {"a read", [&] { EXPECT_EQ(conn->ExecuteScalar("select count(*) from people where id <= 3").toInt(), 3); }},
        {"a transaction",
         [&] {
             conn->BeginTrans();
             conn->Execute("insert into people (id, name) values (11, 'Eleven')");
             conn->RollbackTrans();
         }},
        {"another long read", [&] { EXPECT_EQ(readInOrder(numbers), kRows); }},
    };
    for (const auto& [what, between] : cases) {
        SCOPED_TRACE(what);
        for (int at : {1, 999, 1000, 1001, 5000}) {
            EXPECT_EQ(readInOrder(numbers, at, between), kRows) << at;
        }
    }
    EXPECT_EQ(conn->ExecuteScalar("select count(*) from people where name = 'Written'").toInt(), written - 100);
    // The transaction rolled back its row: the read's own hold on the session did not swallow it.
    EXPECT_EQ(conn->ExecuteScalar("select count(*) from people where id = 11").toInt(), 0);
}

TEST_F(LongRowStreamTest, AReadDroppedOrFailedPartWayLeavesTheSessionAsItWas)
{
    // No transaction is left open: what runs alone is stored at once (another workstation sees it) and
    // what a transaction rolls back is gone; a long read reads as before.
    adodb::ConnectionPtr other = db.open();
    int id = 100;
    auto sessionAsItWas = [&] {
        conn->Execute("insert into people (id, name) values (?, 'Alone')", {++id});
        conn->BeginTrans();
        conn->Execute("insert into people (id, name) values (?, 'Undone')", {++id});
        conn->RollbackTrans();
        EXPECT_EQ(other->ExecuteScalar("select count(*) from people where id = ?", {id - 1}).toInt(), 1);
        EXPECT_EQ(other->ExecuteScalar("select count(*) from people where id = ?", {id}).toInt(), 0);
        EXPECT_EQ(readInOrder(numbers), kRows);
    };
    {
        auto stream = conn->Stream(numbers);
        for (int i = 0; i < 1500; ++i) ASSERT_TRUE(stream->next());
    }
    {
        SCOPED_TRACE("dropped");
        sessionAsItWas();
    }
    // A statement that fails after its first rows (PostgreSQL refuses the division by zero; SQLite reads
    // it as NULL and the read ends normally).
    const QString failing = QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < %1)"
                                           " select n, 'row ' || (1 / (n - 2500)) from s")
                                .arg(kRows);
    int read = 0;
    const int failure = errorOf([&] {
        auto stream = conn->Stream(failing);
        while (stream->next()) ++read;
    });
    if (db.engine() == adodb::Engine::PostgreSQL) {
        EXPECT_EQ(failure, errnum::DatabaseError);
        EXPECT_GT(read, 0);   // it failed part way, not at once
    }
    {
        SCOPED_TRACE("failed");
        sessionAsItWas();
    }
}

} // namespace
