// The application role. On PostgreSQL it is a login role of the server, and activating it logs the
// session in again as that role, so the server itself checks the password. On SQLite the database
// keeps a salted hash of the password and activation compares against it. In both cases the password
// never appears in SQL text, in a trace or in an error description.
#include "platform/adodb/AdodbPrivate.h"

#include <QSqlDriver>
#include <QThread>

#include <libpq-fe.h>
#include <sodium.h>

namespace adodb {

using namespace platform::errnum;

namespace {

const QString kActivationFailed =
    QStringLiteral("Application role activation failed: the role name or the password is not valid.");

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw ComError(DatabaseError, QStringLiteral("The cryptography library could not start."), QStringLiteral("adodb"));
}

// Scrubs the copy of the password this layer made.
struct SecretBytes {
    QByteArray bytes;
    explicit SecretBytes(const QString& s) : bytes(s.toUtf8()) {}
    ~SecretBytes() { if (!bytes.isEmpty()) sodium_memzero(bytes.data(), size_t(bytes.size())); }
};

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray hashPassword(const QByteArray& salt, const SecretBytes& password)
{
    QByteArray out(kHashBytes, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), kHashBytes,
                       reinterpret_cast<const unsigned char*>(password.bytes.constData()), size_t(password.bytes.size()),
                       reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()));
    return out;
}

void requireNoTransaction(const Connection::Impl& d)
{
    if (d.depth > 0)
        throw ComError(DatabaseError, QStringLiteral("The application role cannot be changed inside a transaction."),
                       sourceName(d.engine));
}

QString singleText(Connection::Impl& d, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = d.run(sql, params);
    const QString v = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return v;
}

// ---- SQLite

void ensureRoleTable(Connection::Impl& d)
{
    d.run(QStringLiteral("CREATE TABLE IF NOT EXISTS adodb_approles (role TEXT PRIMARY KEY, salt BLOB NOT NULL, "
                         "hash BLOB NOT NULL)"),
          {}).finish();
}

void createSqliteRole(Connection::Impl& d, const QString& role, const QString& password)
{
    ensureSodium();
    ensureRoleTable(d);
    QByteArray salt(kSaltBytes, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    const SecretBytes secret(password);
    const QByteArray hash = hashPassword(salt, secret);
    d.run(QStringLiteral("INSERT INTO adodb_approles (role, salt, hash) VALUES (?, ?, ?) "
                         "ON CONFLICT (role) DO UPDATE SET salt = excluded.salt, hash = excluded.hash"),
          {role, salt, hash}).finish();
}

void setSqliteRole(Connection::Impl& d, const QString& role, const QString& password)
{
    requireNoTransaction(d);
    ensureSodium();
    QSqlQuery q = d.run(QStringLiteral("SELECT salt, hash FROM sqlite_master m LEFT JOIN adodb_approles r ON r.role = ? "
                                       "WHERE m.type = 'table' AND m.name = 'adodb_approles'"),
                        {role});
    // A missing table and a missing role both fail the same way as a wrong password.
    QByteArray salt, stored;
    if (q.next()) {
        salt = q.value(0).toByteArray();
        stored = q.value(1).toByteArray();
    }
    q.finish();
    if (stored.size() != kHashBytes) throw ComError(DatabaseError, kActivationFailed, sourceName(d.engine));
    const SecretBytes secret(password);
    const QByteArray hash = hashPassword(salt, secret);
    if (sodium_memcmp(hash.constData(), stored.constData(), kHashBytes) != 0)
        throw ComError(DatabaseError, kActivationFailed, sourceName(d.engine));
    d.activeRole = role;
}

// ---- PostgreSQL


// Runs a catalogue change that another session may be making to the same shared row at the same
// moment (several databases of one server set up the same role); the server then refuses one of them
// with "tuple concurrently updated", and doing it again succeeds.
void runRetrying(Connection::Impl& d, const QString& sql)
{
    for (int attempt = 0;; ++attempt) {
        try {
            d.run(sql, {}).finish();
            return;
        } catch (const ComError& e) {
            if (attempt >= 20 || e.Number() != DatabaseError || !e.Description().contains(QLatin1String("concurrently")))
                throw;
            QThread::msleep(20);
        }
    }
}

bool pgLoginWorks(const ConnectionString& cs, const QString& role, const QString& password)
{
    const QString probe = newConnectionName();
    try {
        QSqlDatabase db = openDatabase(probe, cs, role, password);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(probe);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void createPgRole(Connection::Impl& d, const QString& role, const QString& password)
{
    requireNoTransaction(d);
    const QString ident = singleText(d, QStringLiteral("SELECT quote_ident(?)"), {role});
    const bool exists = !singleText(d, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}).isEmpty();

    // The server receives only the SCRAM verifier, computed here, never the password itself.
    auto setPassword = [&](bool create) {
        PGconn* conn = pgHandle(d.db);
        if (!conn) throw ComError(ConnectionFailure, QStringLiteral("The connection to the database was lost."), sourceName(d.engine));
        const SecretBytes secret(password);
        const QByteArray user = role.toUtf8();
        char* verifier = PQencryptPasswordConn(conn, secret.bytes.constData(), user.constData(), "scram-sha-256");
        if (!verifier)
            throw ComError(DatabaseError, QStringLiteral("The password of the application role could not be encrypted."),
                           sourceName(d.engine));
        const QString v = QString::fromLatin1(verifier);
        PQfreemem(verifier);
        const QString literal = singleText(d, QStringLiteral("SELECT quote_literal(?)"), {v});
        const QString sql = create ? QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(ident, literal)
                                   : QStringLiteral("ALTER ROLE %1 WITH LOGIN PASSWORD %2").arg(ident, literal);
        runRetrying(d, sql);
    };

    if (!exists) {
        try {
            setPassword(true);
        } catch (const ComError& e) {
            // Another session created it meanwhile: set the password on that one.
            if (e.Number() != DatabaseError) throw;
            setPassword(false);
        }
    } else if (!pgLoginWorks(d.parsed, role, password)) {
        setPassword(false);
    }

    const QString db = singleText(d, QStringLiteral("SELECT quote_ident(current_database())"), {});
    const QString grants[] = {
        QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2").arg(db, ident),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(ident),
        QStringLiteral("GRANT ALL PRIVILEGES ON ALL TABLES IN SCHEMA public TO %1").arg(ident),
        QStringLiteral("GRANT ALL PRIVILEGES ON ALL SEQUENCES IN SCHEMA public TO %1").arg(ident),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL PRIVILEGES ON TABLES TO %1").arg(ident),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL PRIVILEGES ON SEQUENCES TO %1").arg(ident),
    };
    for (const QString& g : grants) runRetrying(d, g);
}

void setPgRole(Connection::Impl& d, const QString& role, const QString& password)
{
    requireNoTransaction(d);
    // The new session is made first, so a refused password leaves the current one working.
    const QString name = newConnectionName();
    QSqlDatabase db;
    try {
        db = openDatabase(name, d.parsed, role, password);
    } catch (const ComError&) {
        // When the current session still reaches the server, the server refused the login: the role
        // or the password is wrong. Otherwise the failure is the line to the server, and says so.
        d.run(QStringLiteral("SELECT 1"), {}).finish();
        throw ComError(DatabaseError, kActivationFailed, sourceName(d.engine));
    }
    d.releaseRecordsets();
    d.db.close();
    d.db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d.name);
    d.db = db;
    d.name = name;
    d.activeRole = role;
}

} // namespace

void createApplicationRole(Connection::Impl& d, const QString& role, const QString& password)
{
    if (role.isEmpty()) throw ComError(DatabaseError, QStringLiteral("The application role needs a name."), sourceName(d.engine));
    if (d.engine == Engine::PostgreSQL)
        createPgRole(d, role, password);
    else
        createSqliteRole(d, role, password);
}

void setApplicationRole(Connection::Impl& d, const QString& role, const QString& password)
{
    if (d.engine == Engine::PostgreSQL)
        setPgRole(d, role, password);
    else
        setSqliteRole(d, role, password);
}

} // namespace adodb
