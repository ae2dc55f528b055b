#pragma once
// As much of ADO as the component uses, over Qt Sql. One Connection per logical ADO connection;
// forward-only read-only recordsets; commands that run stored procedures by name. Every failure
// raises platform::ComError with the numbers of platform/ComError.h.
#include "platform/ComError.h"

#include <QByteArrayView>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace adodb {

using platform::ComError;

enum class ObjectState { adStateClosed = 0, adStateOpen = 1 };
enum class Engine { None, SQLite, PostgreSQL };

// ADO data type numbers, as the component names parameter types.
enum DataType {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adDate = 7, adBoolean = 11, adVariant = 12,
    adTinyInt = 16, adBigInt = 20, adChar = 129, adWChar = 130, adVarChar = 200, adLongVarChar = 201,
    adVarWChar = 202, adLongVarWChar = 203, adLongVarBinary = 205
};
enum ParameterDirection { adParamInput = 1, adParamOutput = 2, adParamInputOutput = 3, adParamReturnValue = 4 };

class Connection;
class RowStream;
using ConnectionPtr = std::shared_ptr<Connection>;

// Parsed `key=value;` connection string. Keys are not case-sensitive. On SQLite, BusyTimeout=<ms> is how
// long a statement waits for another connection's write lock (5000 when absent).
struct ConnectionString {
    QHash<QString, QString> values; // lower-case keys
    static ConnectionString parse(const QString& text);
    QString value(const QString& key) const { return values.value(key.toLower()); }
    Engine engine() const;          // from Driver=SQLite / Driver=PostgreSQL
};

// A forward-only, read-only set of rows. Fields are read by name (not case-sensitive) or position;
// a database NULL reads as a null QVariant, distinct from an empty text.
class Recordset {
public:
    Recordset();                                              // empty, EOF
    Recordset(QStringList columns, QVector<QVariantList> rows); // materialised (procedure results)

    bool EOF_() const;
    bool BOF_() const;
    void MoveNext();
    int FieldCount() const;
    QString FieldName(int index) const;
    bool HasField(const QString& name) const;
    QVariant Fields(const QString& name) const;  // raises 3265 when the field does not exist
    QVariant Fields(int index) const;
    QVariant operator[](const QString& name) const { return Fields(name); }
    void Close();
    // Reads every remaining row (used by callers that need a count first).
    QVector<QVariantList> ReadAll();

    struct Impl;
    explicit Recordset(std::shared_ptr<Impl> impl);
private:
    std::shared_ptr<Impl> impl_;
};

struct Parameter {
    QString Name;
    DataType Type = adVariant;
    ParameterDirection Direction = adParamInput;
    int Size = 0;
    QVariant Value;
};

// The arguments a stored procedure receives: the parameters in order, outputs written back by the procedure.
struct ProcedureCall {
    Connection& connection;
    QVector<Parameter>& parameters;
    QVariant arg(int index) const { return index < parameters.size() ? parameters[index].Value : QVariant(); }
    void setOutput(int index, const QVariant& v) { if (index < parameters.size()) parameters[index].Value = v; }
};
using ProcedureFn = std::function<Recordset(ProcedureCall&)>;

// Stored procedures are C++ functions registered by name (not case-sensitive); the host registers them at start-up.
// Each runs inside a transaction on the caller's connection (a savepoint when the caller has one open).
void RegisterProcedure(const QString& name, ProcedureFn fn);
bool IsProcedureRegistered(const QString& name);

class Connection : public std::enable_shared_from_this<Connection> {
public:
    static ConnectionPtr Create();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens with an ADO-style connection string; user and password override Uid/Pwd when given.
    // A server that cannot be reached raises -2147467259.
    void Open(const QString& connectionString, const QString& user = {}, const QString& password = {});
    // Ends the session (an open transaction is rolled back); nothing happens when already closed.
    // The object can be opened again, with ConnectionString() for a reconnect.
    void Close();
    ObjectState State() const;
    QString ConnectionString() const;
    Engine engine() const;

    // Runs a statement with `?` placeholders bound in order. A statement that returns rows gives them.
    // A null QVariant binds NULL; bool binds 0/1; QDateTime binds the local time as "yyyy-MM-dd HH:mm:ss[.zzz]".
    // Inside a transaction a failed statement undoes only itself on both engines.
    Recordset Execute(const QString& sql, const QVariantList& params = {});
    // Runs a statement and answers the number of rows it changed.
    int ExecuteNonQuery(const QString& sql, const QVariantList& params = {});
    // Runs an INSERT … RETURNING <key> (or any statement giving one value) and answers the first column.
    QVariant ExecuteScalar(const QString& sql, const QVariantList& params = {});
    // Runs a registered stored procedure with input arguments only.
    Recordset ExecuteProcedure(const QString& name, const QVariantList& args = {});
    // Runs a statement that returns rows and reads them all at once, by position (a NULL reads as a null
    // QVariant). The prepared statement is kept for the next call with the same text; on SQLite it runs
    // through the engine's own library, without Qt Sql's work per statement and value.
    QVector<QVariantList> ExecuteRows(const QString& sql, const QVariantList& params = {});
    // Runs `insert` (an INSERT INTO … (columns) without its rows) with the rows `select` gives, as one
    // INSERT … SELECT, and answers the `returning` expression of each row inserted, in order (none when it
    // is empty). `?` placeholders are the select's, bound in order. SQLite runs an INSERT … SELECT that reads
    // its own target table through a temporary table made and dropped on every call; there the rows are
    // read first and inserted by value, through statements prepared once for the session. All or none of
    // the rows are stored, as with one statement.
    QVector<QVariant> InsertSelect(const QString& insert, const QString& select, const QVariantList& params = {},
                                   const QString& returning = {});
    // Runs `insert` (an INSERT INTO … (columns) without its rows) with each row of `rows` as its values, in
    // order, and answers the `returning` expression of each row inserted (none when it is empty). All or
    // none of the rows are stored. On SQLite the statement is prepared once for the session and run
    // through the engine's own library.
    QVector<QVariant> InsertValues(const QString& insert, const QVector<QVariantList>& rows, const QString& returning = {});

    // Where this connection's writing stands, for keeping what it has read. On SQLite inside a transaction,
    // which holds the database's write lock so that no other connection writes meanwhile, the mark stays
    // equal exactly as long as this connection changes no row and no table, rolls nothing back and begins
    // no new transaction. Nothing where others may write between two reads (PostgreSQL, or no transaction
    // open): nothing read may be kept there.
    struct WriteMark {
        quint64 epoch = 0;    // moves with every new transaction, rollback, schema change and session
        qint64 changes = 0;   // rows this session has changed
        friend bool operator==(const WriteMark&, const WriteMark&) = default;
    };
    std::optional<WriteMark> CurrentWriteMark() const;
    // Runs a query (a SELECT, WITH … SELECT or VALUES) for a bulk read (see RowStream), with `?`
    // placeholders bound in order as Execute binds them. Its failures raise as Execute's do, also from
    // next() when the rows come from the server in pieces (PostgreSQL outside a transaction); another
    // statement run meanwhile on the connection takes the rest of the rows into memory first.
    std::unique_ptr<RowStream> Stream(const QString& sql, const QVariantList& params = {});

    // On SQLite the outermost transaction takes the write lock at once (BEGIN IMMEDIATE), waiting up to
    // the busy timeout for another connection's; so no other connection of this program may write while
    // this one has a transaction open, or it waits on this one.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int TransactionDepth() const;
    // Runs fn once the transaction open now has committed, right after the outermost COMMIT (at once
    // when none is open). A rollback of the level it was asked in drops it. After a COMMIT its errors go
    // to the after-commit error handler, never to the caller of CommitTrans, and the work queued after
    // it still runs; when it runs at once its errors reach the caller of AfterCommit.
    void AfterCommit(std::function<void()> fn);
    // Where the errors of work run after a COMMIT are reported (the component's error frame); without a
    // handler they are dropped.
    static void SetAfterCommitErrorHandler(std::function<void(std::exception_ptr)> handler);
    // Runs fn once the transaction open now has ended, whether by commit or by rollback (also one that
    // failed), right after the outermost end and after the work waiting for its commit (at once when none
    // is open). For what must reach the operator either way, such as a box, which must not wait on the
    // operator while the transaction holds the database. Its errors are ignored. Closing the connection
    // drops it.
    void AfterTransaction(std::function<void()> fn);

    // The database's application role (sp_setapprole). On PostgreSQL the session is re-authenticated
    // as the role with the password, so a wrong password fails; on SQLite the password is checked
    // against the value the database was set up with. The password is never traced or shown.
    // A wrong role or password raises DatabaseError (-2147217900), as a refused sp_setapprole does, and
    // leaves the session as it was; a server that cannot be reached raises ConnectionFailure.
    // Not allowed inside a transaction.
    void SetApplicationRole(const QString& role, const QString& password);
    QString ActiveRole() const;

    // Creates (or re-keys) an application role in this database; used by the host's set-up.
    void CreateApplicationRole(const QString& role, const QString& password);

    // The engine's notifications between sessions (PostgreSQL LISTEN/NOTIFY). fn runs from the event
    // loop, under context, whenever any session (this one included) has notified the channel and
    // committed. False when the engine has none (SQLite): the caller polls instead.
    // onSessionLost, when given, runs the same way as soon as the server has ended this session (an
    // administrator, a server stop), without waiting for a statement to fail. The subscription ends
    // with the session: after a reopen, subscribe again.
    bool Subscribe(const QString& channel, QObject* context, std::function<void()> fn,
                   std::function<void()> onSessionLost = {});
    // Notifies the channel's subscribers; inside a transaction the notification leaves at the commit
    // and is dropped by a rollback. Nothing happens on an engine without notifications.
    void Notify(const QString& channel);

    // Runs fn whenever this object has a new session on an open it had before: each later successful
    // Open (a reconnect) and the layer's own reopening of an SQLite file. For what the old session held,
    // such as the stamps of record locks. Its errors are ignored.
    void OnReopened(std::function<void()> fn);

    // For the layer's own use and for tests that need the server's session (pg_backend_pid).
    QSqlDatabase& database();
    QString connectionName() const;

    struct Impl; // the layer's own state, shared by its source files

private:
    Connection();
    std::unique_ptr<Impl> d;
    friend class Command;
};

// A stored procedure run by name with input and output parameters.
class Command {
public:
    ConnectionPtr ActiveConnection;
    QString CommandText;
    QVector<Parameter> Parameters;

    Parameter& CreateParameter(const QString& name, DataType type, ParameterDirection dir, int size = 0,
                               const QVariant& value = {});   // appends and answers it
    Parameter& operator[](const QString& name);               // by name, not case-sensitive; 3265 when missing
    Parameter& operator[](int index);
    Recordset Execute();
};

// The rows of a statement read straight from the engine's client library, one value at a time by
// position, without the variant per value that a Recordset makes: for reads of many thousand rows.
// Forward only; nothing else may run on the connection while it reads (on PostgreSQL the rows are
// all fetched when the statement runs, on SQLite they are stepped through).
class RowStream {
public:
    virtual ~RowStream() = default;
    // Moves to the next row (the first one on the first call); false after the last.
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual bool isNull(int column) const = 0;
    // The value as a whole number; NULL and text that is not one read as 0.
    virtual qint64 integer(int column) const = 0;
    // The value as text; NULL reads as the empty text.
    virtual QString text(int column) const = 0;
    // The value's text as UTF-8, valid until the next call of next(); NULL reads as empty.
    virtual QByteArrayView utf8(int column) const = 0;
};

// Engine-neutral SQL helpers for the few places where the two dialects differ.
QString sqlTrue(Engine e);   // literal for a true bit
QString sqlFalse(Engine e);

} // namespace adodb
