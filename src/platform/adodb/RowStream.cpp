// Bulk reads through the engines' own client libraries: Qt Sql makes a variant of every value of every
// row, which at a million values costs several times what the engine needs to produce them.
#include "platform/adodb/AdodbPrivate.h"

#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <vector>

namespace adodb {

namespace {

// ---------------------------------------------------------------- SQLite

class SqliteStream : public RowStream {
public:
    SqliteStream(Connection::Impl& d, sqlite3* db, const QString& sql, const QVariantList& params) : d_(d), db_(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) fail();
        try {
            bind(params);
        } catch (...) {
            // A constructor that throws runs no destructor: a statement left here would keep the
            // connection from ever closing.
            sqlite3_finalize(stmt_);
            throw;
        }
        columns_ = sqlite3_column_count(stmt_);
    }
    ~SqliteStream() override { sqlite3_finalize(stmt_); }

    bool next() override
    {
        if (done_) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        done_ = true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    int columnCount() const override { return columns_; }
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    qint64 integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    QString text(int column) const override
    {
        const QByteArrayView bytes = utf8(column);
        return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
    }
    QByteArrayView utf8(int column) const override
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!p) return {};
        return QByteArrayView(p, sqlite3_column_bytes(stmt_, column));
    }

private:
    void bind(const QVariantList& params)
    {
        for (int i = 0; i < params.size(); ++i)
            if (bindSqlite(stmt_, i + 1, params[i]) != SQLITE_OK) fail();
    }

    [[noreturn]] void fail()
    {
        const int code = sqlite3_extended_errcode(db_);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
        d_.raise(QSqlError(QString(), message, QSqlError::StatementError, QString::number(code)));
    }

    Connection::Impl& d_;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int columns_ = 0;
    bool done_ = false;
};

// ---------------------------------------------------------------- PostgreSQL

// `?` placeholders numbered as the server wants them ($1, $2 …); quoted text and names are left alone.
QByteArray numberedPlaceholders(const QString& sql, int& count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    count = n;
    return out.toUtf8();
}

class PgStream : public RowStream {
public:
    PgStream(Connection::Impl& d, PGconn* conn, const QString& sql, const QVariantList& params) : d_(d)
    {
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        values.reserve(size_t(params.size()));
        for (const QVariant& p : params) {
            const QVariant v = bindable(p);
            values.push_back(v.isNull() ? QByteArray() : v.toString().toUtf8());
            pointers.push_back(v.isNull() ? nullptr : values.back().constData());
        }
        int placeholders = 0;
        const QByteArray text = numberedPlaceholders(sql, placeholders);
        // The server takes a wrong count for a fault of the protocol; it is the statement's.
        if (placeholders != params.size())
            d_.raise(QSqlError(QString(), QStringLiteral("The statement has %1 placeholders for %2 values.").arg(placeholders).arg(params.size()),
                               QSqlError::StatementError, QString()));
        result_ = PQexecParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        if (!result_ || PQresultStatus(result_) != PGRES_TUPLES_OK) {
            const QString message = QString::fromUtf8(result_ ? PQresultErrorMessage(result_) : PQerrorMessage(conn)).trimmed();
            const QString state = QString::fromLatin1(result_ ? PQresultErrorField(result_, PG_DIAG_SQLSTATE) : nullptr);
            PQclear(result_);
            result_ = nullptr;
            d_.raise(QSqlError(message, message, QSqlError::StatementError, state));
        }
        rows_ = PQntuples(result_);
        columns_ = PQnfields(result_);
    }
    ~PgStream() override { PQclear(result_); }

    bool next() override
    {
        if (row_ + 1 >= rows_) {
            row_ = rows_;
            return false;
        }
        ++row_;
        return true;
    }
    int columnCount() const override { return columns_; }
    bool isNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
    qint64 integer(int column) const override { return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10); }
    QString text(int column) const override
    {
        const QByteArrayView bytes = utf8(column);
        return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
    }
    QByteArrayView utf8(int column) const override
    {
        if (PQgetisnull(result_, row_, column)) return {};
        return QByteArrayView(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column));
    }

private:
    Connection::Impl& d_;
    PGresult* result_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
    int row_ = -1;
};

} // namespace

std::unique_ptr<RowStream> Connection::Stream(const QString& sql, const QVariantList& params)
{
    d->checkSession();
    if (d->engine == Engine::PostgreSQL) {
        PGconn* conn = pgHandle(d->db);
        if (d->depth == 0) return std::make_unique<PgStream>(*d, conn, sql, params);
        // Inside a transaction a failed statement undoes only itself, as Execute's do.
        return d->inStatementSavepoint([&] { return std::make_unique<PgStream>(*d, conn, sql, params); });
    }
    sqlite3* handle = sqliteHandle(d->db);
    if (!handle) d->requireOpen();
    return std::make_unique<SqliteStream>(*d, handle, sql, params);
}

} // namespace adodb
