// Bulk reads (Connection::Stream) on the engine this program runs for: the values as Execute reads
// them, bound parameters, errors, and a failed read inside a transaction.
#include "support/ComponentHelpers.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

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

} // namespace
