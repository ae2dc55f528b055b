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

// The rows of a PostgreSQL statement. Inside a transaction they come at once (the statement's savepoint
// is released right after it). Outside one they come through a cursor in pieces, and the next piece is
// asked for before the caller works through the one at hand: the server produces rows while the program
// lists them, instead of the program waiting for the last row before it can begin. The cursor plans the
// statement for all of its rows, as a read at once would.
class PgStream : public RowStream, public OpenStream {
public:
    PgStream(Connection::Impl& d, PGconn* conn, const QString& sql, const QVariantList& params, bool inPieces)
        : d_(d), conn_(conn)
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
        if (!inPieces) {
            take(PQexecParams(conn_, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0),
                 PGRES_TUPLES_OK);
            return;
        }
        take(PQexec(conn_, "BEGIN; SET LOCAL cursor_tuple_fraction = 1"), PGRES_COMMAND_OK);
        open_ = true;
        try {
            take(PQexecParams(conn_, ("DECLARE adodb_stream NO SCROLL CURSOR FOR " + text).constData(), int(pointers.size()),
                              nullptr, pointers.data(), nullptr, nullptr, 0),
                 PGRES_COMMAND_OK);
            d_.openStream = this;
            ask();
            arrive();
        } catch (...) {
            // A constructor that throws runs no destructor (a failed statement has ended the read already).
            if (open_) {
                try {
                    end("ROLLBACK");
                } catch (...) {
                }
            }
            clear();
            throw;
        }
    }
    ~PgStream() override
    {
        if (open_) {
            try {
                end("ROLLBACK");   // a read: nothing to keep
            } catch (...) {
            }
        }
        clear();
    }

    bool next() override
    {
        while (row_ + 1 >= rows_) {
            if (!pending_.empty()) {
                use(pending_.front());
                pending_.erase(pending_.begin());
            } else if (asked_ > 0) {
                arrive();
            } else {
                row_ = rows_;
                return false;
            }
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

    // Another statement is about to run: the rest of the rows come now, in one piece.
    void settle() override
    {
        if (!open_) return;
        if (asked_ > 0) {
            PGresult* piece = result();
            const bool last = PQntuples(piece) < asked_;
            asked_ = 0;
            pending_.push_back(piece);
            if (!last) pending_.push_back(take(PQexec(conn_, "FETCH ALL FROM adodb_stream"), PGRES_TUPLES_OK, false));
        }
        end("COMMIT");
    }
    void abandon() override
    {
        try {
            if (open_ && PQstatus(conn_) == CONNECTION_OK) settle();
        } catch (...) {
        }
        open_ = false;
        asked_ = 0;
        if (d_.openStream == this) d_.openStream = nullptr;
    }

private:
    // The result of the last statement sent, checked; raises its error (the read's transaction ends first).
    PGresult* take(PGresult* r, ExecStatusType wanted, bool current = true)
    {
        if (!r || PQresultStatus(r) != wanted) {
            const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)).trimmed();
            const QString state = QString::fromLatin1(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr);
            PQclear(r);
            asked_ = 0;
            if (open_) {
                try {
                    end("ROLLBACK");
                } catch (...) {
                }
            }
            d_.raise(QSqlError(message, message, QSqlError::StatementError, state));
        }
        if (!current) return r;
        if (wanted == PGRES_TUPLES_OK) use(r);
        else PQclear(r);
        return nullptr;
    }
    void use(PGresult* r)
    {
        PQclear(result_);
        result_ = r;
        rows_ = PQntuples(r);
        columns_ = PQnfields(r);
        row_ = -1;
    }
    // Asks for the next piece without waiting for it.
    void ask()
    {
        const int count = pieces_++ == 0 ? kFirstPiece : std::min(2 * lastAsked_, kLargestPiece);
        lastAsked_ = count;
        if (!PQsendQuery(conn_, ("FETCH " + QByteArray::number(count) + " FROM adodb_stream").constData()))
            take(nullptr, PGRES_TUPLES_OK);
        asked_ = count;
    }
    // The piece asked for, taken as the rows at hand; the next one is asked for at once unless this one
    // was the last.
    void arrive()
    {
        PGresult* piece = result();
        const int asked = asked_;
        asked_ = 0;
        use(piece);
        if (rows_ < asked) end("COMMIT");
        else ask();
    }
    // The answer to the query in flight (libpq wants every result read up to its end).
    PGresult* result()
    {
        PGresult* r = PQgetResult(conn_);
        while (PGresult* more = PQgetResult(conn_)) PQclear(more);
        if (!r || PQresultStatus(r) != PGRES_TUPLES_OK) take(r, PGRES_TUPLES_OK);
        return r;
    }
    void end(const char* how)
    {
        if (asked_ > 0) {
            while (PGresult* r = PQgetResult(conn_)) PQclear(r);
            asked_ = 0;
        }
        open_ = false;
        if (d_.openStream == this) d_.openStream = nullptr;
        take(PQexec(conn_, how), PGRES_COMMAND_OK);
    }
    void clear()
    {
        PQclear(result_);
        result_ = nullptr;
        for (PGresult* r : pending_) PQclear(r);
        pending_.clear();
    }

    // The first piece is small so that the caller begins soon; later ones grow to amortise their round trips.
    static constexpr int kFirstPiece = 1000;
    static constexpr int kLargestPiece = 32000;

    Connection::Impl& d_;
    PGconn* conn_;
    PGresult* result_ = nullptr;
    std::vector<PGresult*> pending_;   // pieces taken in by settle(), read after the one at hand
    int rows_ = 0;
    int columns_ = 0;
    int row_ = -1;
    bool open_ = false;   // the read's transaction is open
    int asked_ = 0;       // rows asked for by the FETCH in flight, 0 when none is
    int pieces_ = 0;
    int lastAsked_ = 0;
};

} // namespace

std::unique_ptr<RowStream> Connection::Stream(const QString& sql, const QVariantList& params)
{
    d->checkSession();
    if (d->engine == Engine::PostgreSQL) {
        PGconn* conn = pgHandle(d->db);
        if (d->depth == 0) return std::make_unique<PgStream>(*d, conn, sql, params, true);
        // Inside a transaction a failed statement undoes only itself, as Execute's do.
        return d->inStatementSavepoint([&] { return std::make_unique<PgStream>(*d, conn, sql, params, false); });
    }
    sqlite3* handle = sqliteHandle(d->db);
    if (!handle) d->requireOpen();
    return std::make_unique<SqliteStream>(*d, handle, sql, params);
}

} // namespace adodb
