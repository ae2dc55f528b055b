#include "platform/adodb/AdodbPrivate.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTimeZone>
#include <QTime>

#include <libpq-fe.h>

namespace adodb {

using namespace platform::errnum;

namespace {

const QString kClosedText = QStringLiteral(
    "The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
const QString kNoRecordText = QStringLiteral(
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
const QString kNotFoundText = QStringLiteral(
    "Item cannot be found in the collection corresponding to the requested name or ordinal.");
constexpr int kDefaultBusyTimeoutMs = 5000;


} // namespace

namespace {
std::function<void(std::exception_ptr)>& afterCommitErrorHandler()
{
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}
} // namespace

// Values go to the drivers in forms both engines store alike: bits as 0/1 (the schema keeps them as
// numbers), dates as the local wall-clock time in ISO order, so text sorts like time.
QVariant bindable(const QVariant& v)
{
    if (v.isNull()) return v;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime().toLocalTime();
        return QVariant(dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    case QMetaType::QDate:
        return QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QTime:
        return QVariant(v.toTime().toString(QStringLiteral("HH:mm:ss")));
    default:
        return v;
    }
}

namespace {

// The primary SQLite result code of a failed statement, or -1 (another engine, or none given).
int sqlitePrimaryCode(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    return ok ? code : -1;
}

constexpr int kSqliteBusy = 5, kSqliteReadOnly = 8, kSqliteIoErr = 10, kSqliteCorrupt = 11, kSqliteCantOpen = 14,
              kSqliteNotADb = 26;

// Which SQLite result codes mean the file itself cannot be used (as opposed to a refused statement).
bool sqliteFileFailure(const QSqlError& e)
{
    const int code = sqlitePrimaryCode(e);
    return code == kSqliteIoErr || code == kSqliteCantOpen || code == kSqliteNotADb || code == kSqliteCorrupt;
}

// Failures after which a fresh handle on the same file may write again.
bool sqliteWantsReopen(const QSqlError& e)
{
    const int code = sqlitePrimaryCode(e);
    return code == kSqliteReadOnly || code == kSqliteIoErr || code == kSqliteCantOpen;
}

// The server ended the session (an administrator, a shutdown) or the line to it broke. libpq notices
// the closed socket only on the next call, so the error itself is read too.
bool pgSessionEnded(const QSqlError& e)
{
    const QString state = e.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03"))
        return true;
    const QString text = e.text();
    return text.contains(QLatin1String("server closed the connection unexpectedly"))
        || text.contains(QLatin1String("no connection to the server"))
        || text.contains(QLatin1String("terminating connection"));
}

struct ProcedureRegistry {
    QHash<QString, ProcedureFn> byName;
    static ProcedureRegistry& instance() { static ProcedureRegistry r; return r; }
};

} // namespace

PGconn* pgHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver()) return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver names the type by the struct behind libpq's typedef.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0)) return nullptr;
    return *static_cast<PGconn* const*>(v.constData());
}

// ---------------------------------------------------------------------------------------------
// Connection strings

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString cs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == u';' || text[i].isSpace())) ++i;
        const int keyStart = i;
        while (i < n && text[i] != u'=' && text[i] != u';') ++i;
        const QString key = text.mid(keyStart, i - keyStart).trimmed().toLower();
        QString value;
        if (i < n && text[i] == u'=') {
            ++i;
            while (i < n && text[i] == u' ') ++i;
            if (i < n && (text[i] == u'{' || text[i] == u'"' || text[i] == u'\'')) {
                // A quoted value may hold ';' and '='; a doubled closing quote stands for itself.
                const QChar close = text[i] == u'{' ? QChar(u'}') : text[i];
                ++i;
                while (i < n) {
                    if (text[i] == close) {
                        if (i + 1 < n && text[i + 1] == close) { value += close; i += 2; continue; }
                        ++i;
                        break;
                    }
                    value += text[i++];
                }
                while (i < n && text[i] != u';') ++i;
            } else {
                const int valueStart = i;
                while (i < n && text[i] != u';') ++i;
                value = text.mid(valueStart, i - valueStart).trimmed();
            }
        }
        if (!key.isEmpty()) cs.values.insert(key, value);
    }
    return cs;
}

Engine ConnectionString::engine() const
{
    const QString driver = value(QStringLiteral("Driver")).trimmed();
    if (driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) return Engine::SQLite;
    if (driver.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) return Engine::PostgreSQL;
    return Engine::None;
}

QString newConnectionName()
{
    static int counter = 0;
    return QStringLiteral("adodb-%1").arg(++counter);
}

QString sourceName(Engine e)
{
    return e == Engine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

QSqlDatabase openDatabase(const QString& name, const ConnectionString& cs, const QString& user, const QString& password)
{
    const Engine engine = cs.engine();
    if (engine == Engine::None)
        throw ComError(ConnectionFailure,
                       QStringLiteral("The connection string names no known driver (Driver=SQLite or Driver=PostgreSQL)."),
                       QStringLiteral("adodb"));
    const QString source = sourceName(engine);

    if (engine == Engine::SQLite) {
        const QString file = cs.value(QStringLiteral("Database"));
        if (file.isEmpty())
            throw ComError(ConnectionFailure, QStringLiteral("The connection string names no database file."), source);
        if (file != QLatin1String(":memory:")) {
            const QFileInfo info(file);
            if (!info.absoluteDir().exists())
                throw ComError(ConnectionFailure,
                               QStringLiteral("Unable to open the database file: the folder %1 does not exist.")
                                   .arg(info.absolutePath()),
                               source);
            if (info.exists() && (!info.isFile() || !info.isReadable()))
                throw ComError(ConnectionFailure,
                               QStringLiteral("Unable to open the database file %1: it cannot be read.").arg(file), source);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // How long a statement waits for another workstation's write to end before the database answers busy.
        bool timeoutOk = false;
        const int busyTimeout = cs.value(QStringLiteral("BusyTimeout")).trimmed().toInt(&timeoutOk);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeoutOk && busyTimeout >= 0 ? busyTimeout : kDefaultBusyTimeoutMs));
        if (!db.open()) {
            const QString text = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw ComError(ConnectionFailure, text, source);
        }
        // The first statement also proves the file is a database.
        const char* pragmas[] = {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=OFF", "PRAGMA case_sensitive_like=ON",
                                 "PRAGMA temp_store=MEMORY"};
        for (const char* p : pragmas) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(p))) {
                const QString text = q.lastError().text();
                q = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw ComError(ConnectionFailure, text, source);
            }
        }
        registerSqliteFunctions(db);
        return db;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    QString host = cs.value(QStringLiteral("Server"));
    if (host.isEmpty()) host = cs.value(QStringLiteral("Host"));
    db.setHostName(host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
    bool portOk = false;
    const int port = cs.value(QStringLiteral("Port")).toInt(&portOk);
    if (portOk) db.setPort(port);
    db.setDatabaseName(cs.value(QStringLiteral("Database")));
    db.setUserName(user.isEmpty() ? cs.value(QStringLiteral("Uid")) : user);
    db.setPassword(password.isEmpty() && user.isEmpty() ? cs.value(QStringLiteral("Pwd")) : password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tessivar"));
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw ComError(ConnectionFailure, text, source);
    }
    // Times without a zone read and write as this workstation's wall clock.
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select set_config('TimeZone', ?, false)"));
        q.addBindValue(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        q.exec(); // an unknown zone name leaves the server's own
    }
    return db;
}

// ---------------------------------------------------------------------------------------------
// Recordset

void Recordset::Impl::setColumns(QStringList names)
{
    columns = std::move(names);
    byName.clear();
    for (int i = 0; i < columns.size(); ++i) {
        const QString key = columns[i].toLower();
        if (!byName.contains(key)) byName.insert(key, i);
    }
}

void Recordset::Impl::fetch()
{
    current.clear();
    if (materialised) {
        if (next < rows.size()) {
            current = rows[next++];
            eof = false;
        } else {
            eof = true;
        }
        return;
    }
    if (query && query->next()) {
        const int n = columns.size();
        current.reserve(n);
        for (int i = 0; i < n; ++i) {
            QVariant v = query->value(i);
            // A database NULL is a null variant of no type, distinct from an empty text.
            current.append(v.isNull() ? QVariant() : v);
        }
        eof = false;
    } else {
        eof = true;
        release();
    }
}

void Recordset::Impl::materialise()
{
    if (materialised) return;
    QVector<QVariantList> rest;
    const int n = columns.size();
    while (query && query->next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant v = query->value(i);
            row.append(v.isNull() ? QVariant() : v);
        }
        rest.append(std::move(row));
    }
    release();
    rows = std::move(rest);
    next = 0;
    materialised = true;
}

void Recordset::Impl::release()
{
    if (query) {
        query->finish();
        query.reset();
    }
}

Recordset::Recordset() : impl_(std::make_shared<Impl>()) {}

Recordset::Recordset(QStringList columns, QVector<QVariantList> rows) : impl_(std::make_shared<Impl>())
{
    impl_->materialised = true;
    impl_->setColumns(std::move(columns));
    impl_->rows = std::move(rows);
    impl_->fetch();
    impl_->bof = impl_->eof;
}

Recordset::Recordset(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

bool Recordset::EOF_() const { return impl_->eof; }
bool Recordset::BOF_() const { return impl_->bof; }

void Recordset::MoveNext()
{
    if (impl_->eof) throw ComError(NoCurrentRecord, kNoRecordText, QStringLiteral("adodb"));
    impl_->bof = false;
    impl_->fetch();
}

int Recordset::FieldCount() const { return impl_->columns.size(); }

QString Recordset::FieldName(int index) const
{
    if (index < 0 || index >= impl_->columns.size()) throw ComError(ItemNotFound, kNotFoundText, QStringLiteral("adodb"));
    return impl_->columns[index];
}

bool Recordset::HasField(const QString& name) const { return impl_->byName.contains(name.toLower()); }

QVariant Recordset::Fields(const QString& name) const
{
    const auto it = impl_->byName.constFind(name.toLower());
    if (it == impl_->byName.constEnd()) throw ComError(ItemNotFound, kNotFoundText, QStringLiteral("adodb"));
    return Fields(it.value());
}

QVariant Recordset::Fields(int index) const
{
    if (index < 0 || index >= impl_->columns.size()) throw ComError(ItemNotFound, kNotFoundText, QStringLiteral("adodb"));
    if (impl_->eof) throw ComError(NoCurrentRecord, kNoRecordText, QStringLiteral("adodb"));
    return impl_->current.value(index);
}

void Recordset::Close()
{
    impl_->release();
    impl_->rows.clear();
    impl_->current.clear();
    impl_->eof = true;
}

QVector<QVariantList> Recordset::ReadAll()
{
    QVector<QVariantList> all;
    while (!impl_->eof) {
        all.append(impl_->current);
        impl_->bof = false;
        impl_->fetch();
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// Connection

void Connection::Impl::requireOpen() const
{
    if (!open) throw ComError(ObjectClosed, kClosedText, QStringLiteral("adodb"));
}

void Connection::Impl::track(const std::shared_ptr<Recordset::Impl>& rs)
{
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
    live.push_back(rs);
}

void Connection::Impl::releaseRecordsets()
{
    for (auto& w : live)
        if (auto rs = w.lock()) {
            rs->release();
            rs->eof = true;
            rs->current.clear();
        }
    live.clear();
}

void Connection::Impl::materialiseRecordsets()
{
    for (auto& w : live)
        if (auto rs = w.lock()) rs->materialise();
    live.clear();
}

bool Connection::Impl::sessionLost() const
{
    if (engine != Engine::PostgreSQL) return false;
    PGconn* conn = pgHandle(db);
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

void Connection::Impl::raise(const QSqlError& error) const
{
    const QString source = sourceName(engine);
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (engine == Engine::SQLite) {
        if (sqliteWantsReopen(error)) reopenWanted = true;
        if (sqlitePrimaryCode(error) == kSqliteBusy)
            throw ComError(DatabaseError,
                           QStringLiteral("The database is busy: another workstation kept it locked for longer than this one"
                                          " waits. Nothing was stored; please try again. (%1)").arg(text),
                           source);
    }
    if (sessionLost() || (engine == Engine::PostgreSQL && pgSessionEnded(error))
        || (engine == Engine::SQLite && sqliteFileFailure(error)))
        throw ComError(ConnectionFailure, text.isEmpty() ? QStringLiteral("The connection to the database was lost.") : text,
                       source);
    throw ComError(DatabaseError, text, source);
}

namespace {

constexpr qsizetype kKeptStatements = 64;

QString statementKey(const QString& sql, bool forwardOnly) { return (forwardOnly ? QLatin1Char('f') : QLatin1Char('s')) + sql; }

// A statement that names its columns by "*" is not kept: a table changed by another session would
// change its rows' shape under a kept PostgreSQL statement.
bool keepable(const QString& sql)
{
    const qsizetype star = sql.indexOf(QLatin1Char('*'));
    if (star < 0) return true;
    QString rest = sql;
    rest.remove(QStringLiteral("(*)"));
    return !rest.contains(QLatin1Char('*'));
}

// Statements that change the schema: the kept statements are prepared afresh after one.
bool changesSchema(const QString& sql)
{
    const QString head = sql.trimmed().left(8).toLower();
    return head.startsWith(QLatin1String("create")) || head.startsWith(QLatin1String("alter")) ||
           head.startsWith(QLatin1String("drop"));
}

} // namespace

QSqlQuery Connection::Impl::exec(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    if (params.isEmpty()) {
        if (changesSchema(sql)) dropStatements();
        QSqlQuery q(db);
        q.setForwardOnly(forwardOnly);
        if (!q.exec(sql)) raise(q.lastError());
        return q;
    }
    QSqlQuery q;
    bool ok = true;
    if (auto kept = statements.find(statementKey(sql, forwardOnly)); kept != statements.end()) {
        q = std::move(kept.value());
        statements.erase(kept);
    } else {
        q = QSqlQuery(db);
        q.setForwardOnly(forwardOnly);
        ok = q.prepare(sql);
    }
    if (ok) {
        for (int i = 0; i < params.size(); ++i) q.bindValue(i, bindable(params[i]));
        ok = q.exec();
    }
    if (!ok) raise(q.lastError());
    return q;
}

void Connection::Impl::recycle(QSqlQuery&& q)
{
    if (!open) return;
    const QString sql = q.lastQuery();
    if (sql.isEmpty() || q.boundValues().isEmpty() || !keepable(sql)) return;
    q.finish();
    if (statements.size() >= kKeptStatements) statements.clear();
    statements.insert(statementKey(sql, q.isForwardOnly()), std::move(q));
}

void Connection::Impl::reopenSqliteIfWanted()
{
    // Only between transactions: a reopen inside one would lose its work.
    if (!reopenWanted || engine != Engine::SQLite || depth > 0) return;
    QSqlDatabase fresh;
    const QString freshName = newConnectionName();
    try {
        fresh = openDatabase(freshName, parsed, QString(), QString());
    } catch (const ComError&) {
        return; // still unusable: the statement meets the cause itself
    }
    if (sqliteReadOnly(fresh)) {
        // Still unwritable: the handle in use serves reads as well as a new one would.
        fresh.close();
        fresh = QSqlDatabase();
        QSqlDatabase::removeDatabase(freshName);
        return;
    }
    materialiseRecordsets();
    dropStatements();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    db = fresh;
    name = freshName;
    reopenWanted = false;
    tellReopened();
}

void Connection::Impl::tellReopened()
{
    for (const auto& fn : onReopened) {
        try {
            fn();
        } catch (...) {
        }
    }
}

void Connection::Impl::checkSession()
{
    requireOpen();
    reopenSqliteIfWanted();
    if (sessionLost())
        throw ComError(ConnectionFailure, QStringLiteral("The connection to the database was lost."), sourceName(engine));
    // A PostgreSQL session streams one result at a time: the rows still to come of recordsets being
    // read are fetched now, so a statement run inside a loop over rows leaves the loop intact.
    if (engine == Engine::PostgreSQL) {
        if (openStream) openStream->settle();
        materialiseRecordsets();
    }
}

QSqlQuery Connection::Impl::run(const QString& sql, const QVariantList& params)
{
    checkSession();
    if (engine != Engine::PostgreSQL || depth == 0) return exec(sql, params, true);
    if (levelOwnsFailures > 0 && depth >= levelOwnsFailures) return exec(sql, params, false);

    // Inside a transaction each statement has its savepoint, so that its failure undoes only itself.
    // The rows are fetched at once here, as the savepoint is released right after the statement.
    return inStatementSavepoint([&] { return exec(sql, params, false); });
}

void Connection::Impl::control(const QString& sql)
{
    checkSession();
    if (engine == Engine::SQLite) {
        // Parsed once per session: a procedure's savepoint and release come with every call.
        sqliteRun(sqliteStatement(sql));
        return;
    }
    exec(sql, {}, true).finish();
}

void Connection::Impl::closeDatabase()
{
    if (openStream) openStream->abandon();
    dropStatements();
    releaseRecordsets();
    if (db.isValid()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    open = false;
    depth = 0;
    afterCommit.clear();
    afterEnd.clear();
    activeRole.clear();
    reopenWanted = false;
}

void Connection::Impl::runAfterEnd()
{
    auto due = std::move(afterEnd);
    afterEnd.clear();
    for (auto& fn : due) {
        try {
            fn();
        } catch (...) {
        }
    }
}

ConnectionPtr Connection::Create() { return ConnectionPtr(new Connection()); }

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection() { d->closeDatabase(); }

void Connection::Open(const QString& connectionString, const QString& user, const QString& password)
{
    if (d->open)
        throw ComError(ObjectOpen, QStringLiteral("Operation is not allowed when the object is open."), QStringLiteral("adodb"));
    const adodb::ConnectionString cs = adodb::ConnectionString::parse(connectionString);
    const QString name = newConnectionName();
    QSqlDatabase db = openDatabase(name, cs, user, password);
    d->db = db;
    d->name = name;
    d->connectionString = connectionString;
    d->parsed = cs;
    d->engine = cs.engine();
    d->open = true;
    d->depth = 0;
    d->activeRole.clear();
    // A file that cannot be written now is opened for reading; writing comes back with a later reopen.
    d->reopenWanted = d->engine == Engine::SQLite && sqliteReadOnly(db);
    if (d->openedBefore) d->tellReopened();
    d->openedBefore = true;
}

void Connection::OnReopened(std::function<void()> fn) { d->onReopened.push_back(std::move(fn)); }

void Connection::Close()
{
    // Closing a closed connection does nothing: a reconnect whose reopening failed must be able to
    // try again from the same object.
    if (!d->open) return;
    if (d->depth > 0 && !d->sessionLost()) {
        QSqlQuery q(d->db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    d->closeDatabase();
}

ObjectState Connection::State() const { return d->open ? ObjectState::adStateOpen : ObjectState::adStateClosed; }
QString Connection::ConnectionString() const { return d->connectionString; }
Engine Connection::engine() const { return d->engine; }
QSqlDatabase& Connection::database() { return d->db; }
QString Connection::connectionName() const { return d->name; }
QString Connection::ActiveRole() const { return d->activeRole; }
int Connection::TransactionDepth() const { return d->depth; }

void Connection::SetAfterCommitErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    afterCommitErrorHandler() = std::move(handler);
}

void Connection::AfterCommit(std::function<void()> fn)
{
    if (d->depth == 0) {
        fn();
        return;
    }
    d->afterCommit.resize(size_t(d->depth));
    d->afterCommit[size_t(d->depth - 1)].push_back(std::move(fn));
}

void Connection::AfterTransaction(std::function<void()> fn)
{
    if (d->depth == 0) {
        try {
            fn();
        } catch (...) {
        }
        return;
    }
    d->afterEnd.push_back(std::move(fn));
}

Recordset Connection::Execute(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = d->run(sql, params);
    if (!q.isSelect()) {
        d->recycle(std::move(q));
        return Recordset();
    }
    auto rs = std::make_shared<Recordset::Impl>();
    const QSqlRecord rec = q.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names.append(rec.fieldName(i));
    rs->setColumns(names);
    rs->query = std::make_unique<QSqlQuery>(std::move(q));
    rs->fetch();
    rs->bof = rs->eof;
    if (rs->query) d->track(rs);
    return Recordset(rs);
}

int Connection::ExecuteNonQuery(const QString& sql, const QVariantList& params)
{
    if (d->engine == Engine::SQLite && !changesSchema(sql)) {
        d->checkSession();
        return d->sqliteChanges(sql, params);
    }
    QSqlQuery q = d->run(sql, params);
    const int n = q.numRowsAffected();
    d->recycle(std::move(q));
    return n < 0 ? 0 : n;
}

QVariant Connection::ExecuteScalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = d->run(sql, params);
    QVariant v;
    if (q.isSelect() && q.next()) {
        v = q.value(0);
        if (v.isNull()) v = QVariant();
    }
    d->recycle(std::move(q));
    return v;
}

QVector<QVariantList> Connection::ExecuteRows(const QString& sql, const QVariantList& params)
{
    if (d->engine == Engine::SQLite && !changesSchema(sql)) {
        d->checkSession();
        return d->sqliteRows(sql, params);
    }
    QSqlQuery q = d->run(sql, params);
    QVector<QVariantList> rows;
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            row.append(v.isNull() ? QVariant() : v);
        }
        rows.append(std::move(row));
    }
    d->recycle(std::move(q));
    return rows;
}

Recordset Connection::ExecuteProcedure(const QString& name, const QVariantList& args)
{
    Command cmd;
    cmd.ActiveConnection = shared_from_this();
    cmd.CommandText = name;
    for (int i = 0; i < args.size(); ++i)
        cmd.CreateParameter(QStringLiteral("p%1").arg(i + 1), adVariant, adParamInput, 0, args[i]);
    return cmd.Execute();
}

void Connection::BeginTrans()
{
    d->requireOpen();
    // SQLite takes the write lock at the first write of a deferred transaction, and a transaction that
    // has read by then is refused at once instead of waiting for the busy timeout. Taking the lock at
    // the start makes a second workstation's save wait its turn.
    if (d->depth == 0) {
        ++d->writeEpoch;
        d->control(d->engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    else
        d->control(QStringLiteral("SAVEPOINT adodb_sp%1").arg(d->depth));
    ++d->depth;
}

void Connection::CommitTrans()
{
    d->requireOpen();
    if (d->depth == 0) throw ComError(NoTransaction, QStringLiteral("No transaction is active."), sourceName(d->engine));
    const int level = d->depth - 1;
    // The level ends even when the database refuses, so the count follows the session.
    --d->depth;
    if (level == 0) {
        // The work waiting for this commit runs once, after it, in the order it was asked for; a commit
        // that fails drops it with the transaction.
        std::vector<std::function<void()>> due;
        for (auto& levelWork : d->afterCommit)
            for (auto& fn : levelWork) due.push_back(std::move(fn));
        d->afterCommit.clear();
        try {
            // A transaction the server has abandoned would "commit" as a rollback without a word.
            if (PGconn* conn = pgHandle(d->db); conn && PQtransactionStatus(conn) == PQTRANS_INERROR) {
                d->control(QStringLiteral("ROLLBACK"));
                throw ComError(DatabaseError,
                               QStringLiteral("The transaction was rolled back because a statement in it failed."),
                               sourceName(d->engine));
            }
            d->control(QStringLiteral("COMMIT"));
        } catch (...) {
            d->runAfterEnd();
            throw;
        }
        // The transaction is stored: each piece of the work that waited for it runs on its own, so a
        // failure there is handed to the error handler, neither turns the commit into a failure for the
        // caller nor skips the work queued after it.
        for (auto& fn : due) {
            try {
                fn();
            } catch (...) {
                const auto error = std::current_exception();
                try {
                    if (afterCommitErrorHandler()) afterCommitErrorHandler()(error);
                } catch (...) {
                }
            }
        }
        d->runAfterEnd();
    }
    else {
        d->control(QStringLiteral("RELEASE SAVEPOINT adodb_sp%1").arg(level));
        if (d->afterCommit.size() > size_t(level)) {
            auto released = std::move(d->afterCommit[size_t(level)]);
            d->afterCommit.resize(size_t(level));
            auto& parent = d->afterCommit[size_t(level - 1)];
            for (auto& fn : released) parent.push_back(std::move(fn));
        }
    }
}

void Connection::RollbackTrans()
{
    d->requireOpen();
    if (d->depth == 0) throw ComError(NoTransaction, QStringLiteral("No transaction is active."), sourceName(d->engine));
    const int level = d->depth - 1;
    --d->depth;
    ++d->writeEpoch;   // what was read before may be undone
    if (d->afterCommit.size() > size_t(level)) d->afterCommit.resize(size_t(level));
    if (level == 0) {
        try {
            d->control(QStringLiteral("ROLLBACK"));
        } catch (...) {
            d->runAfterEnd();
            throw;
        }
        d->runAfterEnd();
    } else {
        d->control(QStringLiteral("ROLLBACK TO SAVEPOINT adodb_sp%1").arg(level));
        d->control(QStringLiteral("RELEASE SAVEPOINT adodb_sp%1").arg(level));
    }
}

void Connection::SetApplicationRole(const QString& role, const QString& password)
{
    d->requireOpen();
    setApplicationRole(*d, role, password);
}

void Connection::CreateApplicationRole(const QString& role, const QString& password)
{
    d->requireOpen();
    createApplicationRole(*d, role, password);
}

// ---------------------------------------------------------------------------------------------
// Stored procedures

void RegisterProcedure(const QString& name, ProcedureFn fn)
{
    ProcedureRegistry::instance().byName.insert(name.toLower(), std::move(fn));
}

bool IsProcedureRegistered(const QString& name)
{
    return ProcedureRegistry::instance().byName.contains(name.toLower());
}

Parameter& Command::CreateParameter(const QString& name, DataType type, ParameterDirection dir, int size,
                                    const QVariant& value)
{
    Parameter p;
    p.Name = name;
    p.Type = type;
    p.Direction = dir;
    p.Size = size;
    p.Value = value;
    Parameters.append(p);
    return Parameters.last();
}

Parameter& Command::operator[](const QString& name)
{
    for (Parameter& p : Parameters)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return p;
    throw ComError(ItemNotFound, kNotFoundText, QStringLiteral("adodb"));
}

Parameter& Command::operator[](int index)
{
    if (index < 0 || index >= Parameters.size()) throw ComError(ItemNotFound, kNotFoundText, QStringLiteral("adodb"));
    return Parameters[index];
}

Recordset Command::Execute()
{
    if (!ActiveConnection || !ActiveConnection->d->open) throw ComError(ObjectClosed, kClosedText, QStringLiteral("adodb"));
    Connection& conn = *ActiveConnection;
    QString name = CommandText.trimmed();
    // A procedure's name may come quoted in square brackets, as the server takes it.
    if (name.size() > 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) name = name.mid(1, name.size() - 2);
    const auto& registry = ProcedureRegistry::instance().byName;
    const auto it = registry.constFind(name.toLower());
    if (it == registry.constEnd())
        throw ComError(DatabaseError, QStringLiteral("Could not find stored procedure '%1'.").arg(name),
                       sourceName(conn.engine()));
    const ProcedureFn fn = it.value(); // a copy: a procedure may register others while it runs

    const int outer = conn.TransactionDepth();
    conn.BeginTrans();
    // Any error out of the procedure rolls its whole level back below, so its statements need no
    // savepoint of their own (on PostgreSQL two round trips each). A level the caller already holds so
    // stays as it is.
    const int ownedBefore = conn.d->levelOwnsFailures;
    if (ownedBefore == 0) conn.d->levelOwnsFailures = conn.TransactionDepth();
    struct RestoreOwner {
        Connection::Impl& d;
        int before;
        ~RestoreOwner() { d.levelOwnsFailures = before; }
    } restoreOwner{*conn.d, ownedBefore};
    try {
        ProcedureCall call{conn, Parameters};
        Recordset result = fn(call);
        // The rows are read before the transaction ends, so they are the procedure's own view.
        QStringList columns;
        for (int i = 0; i < result.FieldCount(); ++i) columns.append(result.FieldName(i));
        Recordset rows(columns, result.ReadAll());
        if (conn.TransactionDepth() != outer + 1) {
            while (conn.TransactionDepth() > outer) conn.RollbackTrans();
            throw ComError(DatabaseError,
                           QStringLiteral("The stored procedure '%1' left a transaction open; its work was undone.").arg(name),
                           sourceName(conn.engine()));
        }
        conn.CommitTrans();
        return rows;
    } catch (...) {
        // Undo what the procedure did; a rollback that fails too (a lost session) must not hide the first error.
        while (conn.TransactionDepth() > outer) {
            try {
                conn.RollbackTrans();
            } catch (const ComError&) {
            }
        }
        throw;
    }
}

// ---------------------------------------------------------------------------------------------

QString sqlTrue(Engine) { return QStringLiteral("1"); }
QString sqlFalse(Engine) { return QStringLiteral("0"); }

} // namespace adodb
