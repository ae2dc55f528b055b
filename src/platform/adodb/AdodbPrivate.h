#pragma once
// What the files of the database layer share: the state behind Connection and Recordset, and the
// mapping of driver errors to the error numbers callers test for.
#include "platform/adodb/Adodb.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <memory>
#include <vector>

struct pg_conn;
using PGconn = pg_conn;
struct sqlite3;
struct sqlite3_stmt;

namespace adodb {

// The libpq session behind a PostgreSQL database, or null (another engine, or not open).
PGconn* pgHandle(const QSqlDatabase& db);
// The SQLite database behind a Qt Sql database, or null (another engine, or not open).
sqlite3* sqliteHandle(const QSqlDatabase& db);
// True when SQLite opened the database's main file for reading only.
bool sqliteReadOnly(const QSqlDatabase& db);

struct Recordset::Impl {
    // Streaming form: rows come from the query one at a time.
    std::unique_ptr<QSqlQuery> query;
    // Materialised form: every row is held here.
    bool materialised = false;
    QVector<QVariantList> rows;
    int next = 0;               // materialised: index of the row after the current one

    QStringList columns;
    QHash<QString, int> byName; // lower-case column name -> position (the first of equal names wins)
    QVariantList current;
    bool eof = true;
    bool bof = true;

    void setColumns(QStringList names);
    void fetch();               // loads the next row into `current`, or sets eof
    void release();             // drops the query (its connection is closing)
    void materialise();         // reads the rows still to come into memory and drops the query
};

// A PostgreSQL bulk read whose rows still come from the server in pieces (see Connection::Stream): the
// session runs nothing else until the read has taken the rest of them.
class OpenStream {
public:
    virtual ~OpenStream() = default;
    // Takes the rows still to come into memory and ends the read's hold on the session.
    virtual void settle() = 0;
    // The session goes: the rows not yet taken are dropped.
    virtual void abandon() = 0;
};

struct Connection::Impl {
    QSqlDatabase db;
    QString name;               // the QSqlDatabase connection name in use
    QString connectionString;   // as given to Open, for ConnectionString() and reconnects
    adodb::ConnectionString parsed;
    Engine engine = Engine::None;
    bool open = false;
    int depth = 0;              // transactions begun and not ended; above 1 they are savepoints
    // From this depth on (0: none) a failed statement fails the whole level it runs in, which its owner
    // rolls back (a stored procedure's): PostgreSQL statements there run without their own savepoint.
    int levelOwnsFailures = 0;
    QString activeRole;
    // SQLite: the file was opened read-only (it could not be written at the time) or failed as a file;
    // the next statement outside a transaction opens it afresh, so that once it can be written again
    // the workstation writes without a restart.
    mutable bool reopenWanted = false;
    void reopenSqliteIfWanted();
    // Told of every new session after the first (see OnReopened); kept over Close.
    std::vector<std::function<void()>> onReopened;
    bool openedBefore = false;
    void tellReopened();
    std::vector<std::weak_ptr<Recordset::Impl>> live; // streaming recordsets still reading from db
    OpenStream* openStream = nullptr;                 // a bulk read holding the PostgreSQL session
    // Work to do once the outermost transaction has committed, by the level it was asked at (index 0:
    // the outermost). A rolled-back level drops its own; a released savepoint hands its own to its parent.
    std::vector<std::vector<std::function<void()>>> afterCommit;
    // Work to do once the outermost transaction has ended, whether it committed or rolled back.
    std::vector<std::function<void()>> afterEnd;
    // Runs (and forgets) the work waiting for the end; its errors are not the caller's.
    void runAfterEnd();

    void requireOpen() const;
    void track(const std::shared_ptr<Recordset::Impl>& rs);
    void releaseRecordsets();
    void materialiseRecordsets();
    // Raises the error for a failed statement: a lost session gives ConnectionFailure, anything else
    // DatabaseError with the driver's text.
    [[noreturn]] void raise(const QSqlError& error) const;
    bool sessionLost() const;
    // Runs one statement on the session, raising on failure; answers the query positioned before its rows.
    QSqlQuery run(const QString& sql, const QVariantList& params);
    // Runs a transaction statement (BEGIN, COMMIT, SAVEPOINT …) as it is.
    void control(const QString& sql);
    void checkSession();
    QSqlQuery exec(const QString& sql, const QVariantList& params, bool forwardOnly);
    // Runs a statement of an open PostgreSQL transaction under its own savepoint (see run()).
    template <class Statement>
    auto inStatementSavepoint(Statement&& statement) -> decltype(statement());
    // Statements with parameters, prepared once and run again with new values (a batch runs the same
    // few statements thousands of times). A query is taken out while in use and handed back by
    // recycle() once its rows are read; one that failed or still feeds a recordset is not kept.
    QHash<QString, QSqlQuery> statements;
    void recycle(QSqlQuery&& q);
    // SQLite statements run through the engine's own library, prepared once and kept by their text: the
    // transaction statements (a stored procedure's savepoint and its release come per call) and the
    // two halves of an InsertSelect. Dropped with the Qt ones.
    QHash<QString, sqlite3_stmt*> sqliteStatements;
    // The kept statement for the text, prepared now when there is none; `inUse` survives the making of room.
    sqlite3_stmt* sqliteStatement(const QString& sql, sqlite3_stmt* inUse = nullptr);
    // Steps a kept statement to its end (its rows unread), resets it and raises on failure.
    void sqliteRun(sqlite3_stmt* statement);
    // Raises the error SQLite gave for the last call on this session.
    [[noreturn]] void raiseSqlite(int code) const;
    // Binds the values in order; a count other than the statement's placeholders raises.
    void bindAll(sqlite3_stmt* statement, const QVariantList& params);
    // Every row of a kept statement, by position, as Qt Sql reads them (a NULL as a null QVariant).
    QVector<QVariantList> sqliteRows(const QString& sql, const QVariantList& params);
    // Runs a kept statement to its end and answers the rows it changed, as Qt Sql counts them.
    int sqliteChanges(const QString& sql, const QVariantList& params);
    // Whether `returning` of rows inserted by `insert` is the table's rowid (asked once per text).
    bool sqliteReturnsRowid(const QString& insert, const QString& returning);
    QHash<QString, bool> rowidReturns;
    QVector<QVariant> sqliteInsertSelect(const QString& insert, const QString& select, const QVariantList& params,
                                         const QString& returning);
    QVector<QVariant> sqliteInsertValues(const QString& insert, const QVector<QVariantList>& rows, const QString& returning);
    // The kept statement inserting one row of `columns` values with `insert`, answering `returning` unless
    // that is the rowid (`rowid`); `inUse` survives the making of room.
    sqlite3_stmt* sqliteInsertStatement(const QString& insert, int columns, const QString& returning, bool rowid,
                                        sqlite3_stmt* inUse = nullptr);
    // Steps a bound insert of sqliteInsertStatement once and appends its answer, if any; resets it.
    void sqliteWriteRow(sqlite3_stmt* writer, bool rowid, const QString& returning, QVector<QVariant>& answers);
    // Runs fn so that what it writes is stored all or none, as one statement's rows are: inside a level
    // that is undone as a whole on any failure (a stored procedure's) as it is, anywhere else in a level
    // of its own.
    template <class F>
    auto allOrNone(Connection& c, F&& fn) -> decltype(fn());
    // Moves the epoch of the write mark (see Connection::CurrentWriteMark).
    quint64 writeEpoch = 0;
    // Forgets every kept statement, Qt's and SQLite's own (before a close, a reopen or a schema change).
    void dropStatements();
    void closeDatabase();
};

// Binds one value to an SQLite statement (1-based), in the form Qt Sql would store it; answers
// SQLite's result code.
int bindSqlite(sqlite3_stmt* statement, int index, const QVariant& value);

// PostgreSQL abandons the whole transaction when one statement in it fails; SQLite undoes only that
// statement and lets the transaction go on. A savepoint around each statement gives PostgreSQL the same
// behaviour, so a caller that handles an error can still commit its other work.
template <class Statement>
auto Connection::Impl::inStatementSavepoint(Statement&& statement) -> decltype(statement())
{
    exec(QStringLiteral("SAVEPOINT adodb_stmt"), {}, true).finish();
    try {
        auto result = statement();
        exec(QStringLiteral("RELEASE SAVEPOINT adodb_stmt"), {}, true).finish();
        return result;
    } catch (const ComError& e) {
        if (e.Number() != platform::errnum::ConnectionFailure) {
            try {
                exec(QStringLiteral("ROLLBACK TO SAVEPOINT adodb_stmt"), {}, true).finish();
                exec(QStringLiteral("RELEASE SAVEPOINT adodb_stmt"), {}, true).finish();
            } catch (const ComError&) {
            }
        }
        throw;
    }
}

QString newConnectionName();
// A value in the form both engines store alike, as statements bind it.
QVariant bindable(const QVariant& v);
QString sourceName(Engine e);

// Opens a Qt Sql database for the parsed string with the given credentials and prepares the session
// (pragmas and functions on SQLite, time zone on PostgreSQL). Raises ConnectionFailure when it cannot.
QSqlDatabase openDatabase(const QString& name, const ConnectionString& cs, const QString& user, const QString& password);

// SQLite: a Unicode-aware lower() and upper(), so that text compares without regard to letter case the
// same way on both engines.
void registerSqliteFunctions(QSqlDatabase& db);

// The application role, per engine (AppRole.cpp).
void createApplicationRole(Connection::Impl& d, const QString& role, const QString& password);
void setApplicationRole(Connection::Impl& d, const QString& role, const QString& password);

} // namespace adodb
