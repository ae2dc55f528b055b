// SQLite statements run through the engine's own library and kept prepared per session, and the
// INSERT … SELECT that SQLite would otherwise run through a temporary table.
#include "platform/adodb/AdodbPrivate.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>

#include <vector>

namespace adodb {

namespace {

constexpr qsizetype kKeptSqliteStatements = 64;

bool isWholeNumber(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

QVariant valueOf(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                          sqlite3_column_bytes(statement, column)));
    }
}

// A kept statement goes back ready for its next run, whichever way its use ends.
struct ResetOnExit {
    sqlite3_stmt* statement;   // none: kept as it is
    ~ResetOnExit()
    {
        if (!statement) return;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

// The values of rows read before they are written: a read still stepping through the table it
// inserts into could meet its own new rows.
struct HeldValues {
    std::vector<sqlite3_value*> values;
    ~HeldValues()
    {
        for (sqlite3_value* v : values) sqlite3_value_free(v);
    }
};

// `insert` with one row of `columns` placeholders, answering `returning` when it is given.
QString insertOfValues(const QString& insert, qsizetype columns, const QString& returning)
{
    QString sql = insert + QStringLiteral(" values (");
    for (qsizetype c = 0; c < columns; ++c) sql += c ? QStringLiteral(", ?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    if (!returning.isEmpty()) sql += QStringLiteral(" returning ") + returning;
    return sql;
}

} // namespace

int bindSqlite(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // The kinds a statement binds by the hundred (a copied row, a block of log entries) go straight in;
    // a null of any type (as Qt Sql reads a NULL) binds NULL.
    if (value.isNull()) return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Int:
        return sqlite3_bind_int64(statement, index, *static_cast<const int*>(value.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, *static_cast<const qlonglong*>(value.constData()));
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, *static_cast<const double*>(value.constData()));
    case QMetaType::QString: {
        const QByteArray text = static_cast<const QString*>(value.constData())->toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    default:
        break;
    }
    const QVariant v = bindable(value);
    if (v.isNull()) return sqlite3_bind_null(statement, index);
    const int type = v.typeId();
    if (isWholeNumber(type)) return sqlite3_bind_int64(statement, index, v.toLongLong());
    if (type == QMetaType::Double || type == QMetaType::Float) return sqlite3_bind_double(statement, index, v.toDouble());
    if (type == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    const QByteArray text = v.toString().toUtf8();
    return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void Connection::Impl::raiseSqlite(int code) const
{
    sqlite3* handle = sqliteHandle(db);
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    raise(QSqlError(QString(), message, QSqlError::StatementError, QString::number(code)));
}

sqlite3_stmt* Connection::Impl::sqliteStatement(const QString& sql, sqlite3_stmt* inUse)
{
    if (auto kept = sqliteStatements.constFind(sql); kept != sqliteStatements.constEnd()) return kept.value();
    sqlite3* handle = sqliteHandle(db);
    if (!handle) requireOpen();
    if (sqliteStatements.size() >= kKeptSqliteStatements) {
        // Starts afresh, keeping the statement the caller still holds.
        for (auto it = sqliteStatements.begin(); it != sqliteStatements.end();) {
            if (it.value() == inUse) {
                ++it;
                continue;
            }
            sqlite3_finalize(it.value());
            it = sqliteStatements.erase(it);
        }
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        raiseSqlite(rc);
    }
    sqliteStatements.insert(sql, statement);
    return statement;
}

void Connection::Impl::sqliteRun(sqlite3_stmt* statement)
{
    ResetOnExit reset{statement};
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) raiseSqlite(rc);
}

void Connection::Impl::dropStatements()
{
    ++writeEpoch;   // the schema may have changed, or the session may end
    statements.clear();
    rowidReturns.clear();
    for (sqlite3_stmt* s : std::as_const(sqliteStatements)) sqlite3_finalize(s);
    sqliteStatements.clear();
}

QVector<QVariantList> Connection::Impl::sqliteRows(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* statement = sqliteStatement(sql);
    ResetOnExit reset{statement};
    bindAll(statement, params);
    QVector<QVariantList> rows;
    const int columns = sqlite3_column_count(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row.append(valueOf(statement, c));
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) raiseSqlite(rc);
    return rows;
}

int Connection::Impl::sqliteChanges(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* statement = sqliteStatement(sql);
    ResetOnExit reset{statement};   // also when the binding fails
    bindAll(statement, params);
    sqliteRun(statement);
    return sqlite3_changes(sqliteHandle(db));
}

void Connection::Impl::bindAll(sqlite3_stmt* statement, const QVariantList& params)
{
    if (sqlite3_bind_parameter_count(statement) != params.size())
        raise(QSqlError(QString(), QStringLiteral("Parameter count mismatch"), QSqlError::StatementError, QString()));
    // A time given for many rows at once (a block of log entries) is turned into its text once.
    QDateTime lastTime;
    QVariant lastText;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params[i];
        if (value.typeId() == QMetaType::QDateTime && !value.isNull()) {
            const QDateTime time = value.toDateTime();
            if (!lastText.isValid() || time != lastTime || time.timeSpec() != lastTime.timeSpec()) {
                lastTime = time;
                lastText = bindable(value);
            }
            if (const int rc = bindSqlite(statement, i + 1, lastText); rc != SQLITE_OK) raiseSqlite(rc);
            continue;
        }
        if (const int rc = bindSqlite(statement, i + 1, value); rc != SQLITE_OK) raiseSqlite(rc);
    }
}

bool Connection::Impl::sqliteReturnsRowid(const QString& insert, const QString& returning)
{
    const QString key = insert + QLatin1Char('\n') + returning;
    if (auto known = rowidReturns.constFind(key); known != rowidReturns.constEnd()) return known.value();
    static const QRegularExpression into(QStringLiteral("^\\s*insert\\s+into\\s+(\\w+)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(QStringLiteral("^\\w+$"));
    bool answer = false;
    const QRegularExpressionMatch table = into.match(insert);
    if (table.hasMatch() && name.match(returning.trimmed()).hasMatch()) {
        try {
            // The table's one key column, declared INTEGER, of a table with rowids: the rowid's other name.
            const QVector<QVariantList> key = sqliteRows(
                QStringLiteral("select p.name, p.type, (select count(*) from pragma_table_info(?1) where pk > 0),"
                               " (select wr from pragma_table_list(?1)) from pragma_table_info(?1) p where p.pk > 0"),
                {table.captured(1)});
            answer = key.size() == 1 && key[0][0].toString().compare(returning.trimmed(), Qt::CaseInsensitive) == 0 &&
                     key[0][1].toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
                     key[0][2].toInt() == 1 && !key[0][3].isNull() && key[0][3].toInt() == 0;
        } catch (const ComError&) {
            answer = false;   // an SQLite without these tables: RETURNING it is
        }
    }
    rowidReturns.insert(key, answer);
    return answer;
}

sqlite3_stmt* Connection::Impl::sqliteInsertStatement(const QString& insert, int columns, const QString& returning, bool rowid,
                                                     sqlite3_stmt* inUse)
{
    return sqliteStatement(insertOfValues(insert, columns, rowid ? QString() : returning), inUse);
}

void Connection::Impl::sqliteWriteRow(sqlite3_stmt* writer, bool rowid, const QString& returning, QVector<QVariant>& answers)
{
    ResetOnExit reset{writer};
    int rc;
    while ((rc = sqlite3_step(writer)) == SQLITE_ROW) answers.append(valueOf(writer, 0));
    if (rc != SQLITE_DONE) raiseSqlite(rc);
    if (rowid && !returning.isEmpty()) answers.append(QVariant(qlonglong(sqlite3_last_insert_rowid(sqliteHandle(db)))));
}

QVector<QVariant> Connection::Impl::sqliteInsertSelect(const QString& insert, const QString& select, const QVariantList& params,
                                                       const QString& returning)
{
    // SQLite gathers the rows of a RETURNING in a temporary table per statement; the new row's key,
    // when that is what is asked, is the rowid it answers anyway.
    const bool rowid = !returning.isEmpty() && sqliteReturnsRowid(insert, returning);
    sqlite3_stmt* reader = sqliteStatement(select);
    ResetOnExit resetReader{reader};
    bindAll(reader, params);
    const int columns = sqlite3_column_count(reader);
    sqlite3_stmt* writer = sqliteInsertStatement(insert, columns, returning, rowid, reader);
    QVector<QVariant> answers;
    auto bindRow = [&](auto valueAt) {
        for (int c = 0; c < columns; ++c)
            if (const int rc = sqlite3_bind_value(writer, c + 1, valueAt(c)); rc != SQLITE_OK) raiseSqlite(rc);
    };
    int rc = sqlite3_step(reader);
    if (rc == SQLITE_DONE) return answers;
    if (rc != SQLITE_ROW) raiseSqlite(rc);
    // The first row goes into the insert's values (copies) at once; any further ones are held. Nothing is
    // written before the read has ended: a read still stepping through the table it inserts into could
    // meet its own new rows.
    {
        ResetOnExit resetWriter{writer};
        bindRow([&](int c) { return sqlite3_column_value(reader, c); });
        resetWriter.statement = nullptr;
    }
    HeldValues held;
    while ((rc = sqlite3_step(reader)) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c) {
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(reader, c));
            if (!v) {
                sqlite3_clear_bindings(writer);
                raiseSqlite(SQLITE_NOMEM);
            }
            held.values.push_back(v);
        }
    if (rc != SQLITE_DONE) {
        sqlite3_clear_bindings(writer);
        raiseSqlite(rc);
    }
    sqlite3_reset(reader);
    sqliteWriteRow(writer, rowid, returning, answers);
    for (size_t first = 0; first < held.values.size(); first += size_t(columns)) {
        bindRow([&](int c) { return held.values[first + size_t(c)]; });
        sqliteWriteRow(writer, rowid, returning, answers);
    }
    return answers;
}

QVector<QVariant> Connection::Impl::sqliteInsertValues(const QString& insert, const QVector<QVariantList>& rows,
                                                       const QString& returning)
{
    QVector<QVariant> answers;
    if (rows.isEmpty()) return answers;
    const bool rowid = !returning.isEmpty() && sqliteReturnsRowid(insert, returning);
    sqlite3_stmt* writer = sqliteInsertStatement(insert, int(rows.first().size()), returning, rowid);
    answers.reserve(rows.size());
    for (const QVariantList& row : rows) {
        {
            ResetOnExit resetWriter{writer};   // when the binding fails
            bindAll(writer, row);
            resetWriter.statement = nullptr;
        }
        sqliteWriteRow(writer, rowid, returning, answers);
    }
    return answers;
}

template <class F>
auto Connection::Impl::allOrNone(Connection& c, F&& fn) -> decltype(fn())
{
    checkSession();
    // Inside a level that is undone as a whole on any failure (a stored procedure's) the rows need no
    // level of their own.
    if (levelOwnsFailures > 0 && depth >= levelOwnsFailures) return fn();
    const int outer = depth;
    c.BeginTrans();
    try {
        auto answers = fn();
        c.CommitTrans();
        return answers;
    } catch (...) {
        try {
            if (depth > outer) c.RollbackTrans();
        } catch (const ComError&) {
        }
        throw;
    }
}

QVector<QVariant> Connection::InsertSelect(const QString& insert, const QString& select, const QVariantList& params,
                                           const QString& returning)
{
    if (d->engine != Engine::SQLite) {
        QString sql = insert + QLatin1Char(' ') + select;
        if (!returning.isEmpty()) sql += QStringLiteral(" returning ") + returning;
        QVector<QVariant> answers;
        for (const QVariantList& row : ExecuteRows(sql, params)) answers.append(row.value(0));
        return answers;
    }
    return d->allOrNone(*this, [&] { return d->sqliteInsertSelect(insert, select, params, returning); });
}

QVector<QVariant> Connection::InsertValues(const QString& insert, const QVector<QVariantList>& rows, const QString& returning)
{
    return d->allOrNone(*this, [&] {
        if (d->engine == Engine::SQLite) return d->sqliteInsertValues(insert, rows, returning);
        // A statement per row, so that the answers are surely in the rows' order.
        QVector<QVariant> answers;
        for (const QVariantList& row : rows) {
            const QString sql = insertOfValues(insert, row.size(), returning);
            if (returning.isEmpty()) {
                ExecuteNonQuery(sql, row);
                continue;
            }
            for (const QVariantList& answer : ExecuteRows(sql, row)) answers.append(answer.value(0));
        }
        return answers;
    });
}

std::optional<Connection::WriteMark> Connection::CurrentWriteMark() const
{
    if (d->engine != Engine::SQLite || !d->open || d->depth == 0) return std::nullopt;
    sqlite3* handle = sqliteHandle(d->db);
    if (!handle) return std::nullopt;
    return WriteMark{d->writeEpoch, qint64(sqlite3_total_changes64(handle))};
}

} // namespace adodb
