/*
 * Creates one empty database per object and removes it when the object goes. The constructor picks
 * the engine from the environment and settles two strings: one for the database itself and one for
 * administering the server, which on SQLite are the same. On PostgreSQL both creation and removal
 * go through a short-lived connection on the administering string, because a database cannot be
 * dropped from a session connected to it.
 */
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

namespace {

// For example, "Host=h;Database=postgres;Port=5" with "tess_812_1" gives
// "Host=h;Database=tess_812_1;Port=5". The key is matched without regard to case or surrounding
// spaces, and empty parts are dropped.
QString withDatabase(const QString& serverString, const QString& database)
{
    // Replace (or add) the Database key, keeping everything else of the admin string.
    QStringList parts;
    bool replaced = false;
    for (const QString& part : serverString.split(u';', Qt::SkipEmptyParts)) {
        if (part.section(u'=', 0, 0).trimmed().compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) {
            parts << QStringLiteral("Database=%1").arg(database);
            replaced = true;
        } else {
            parts << part;
        }
    }
    if (!replaced) parts << QStringLiteral("Database=%1").arg(database);
    return parts.join(u';');
}

// Ends the whole program, since a constructor has no result to return and no later test could run
// without a database. The text also goes to stderr, so it is seen even if the test report is lost
// in the abort.
[[noreturn]] void fail(const QString& text)
{
    ADD_FAILURE() << text.toStdString();
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::abort();
}

} // namespace

bool TestDatabase::isPostgres()
{
    return qEnvironmentVariable("TESSIVAR_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

TestDatabase::TestDatabase()
{
    if (!isPostgres()) {
        engine_ = adodb::Engine::SQLite;
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) fail(QStringLiteral("TestDatabase: no temporary folder"));
        connectionString_ = QStringLiteral("Driver=SQLite;Database=%1").arg(dir_->filePath(QStringLiteral("test.db")));
        serverString_ = connectionString_;
        return;
    }
    engine_ = adodb::Engine::PostgreSQL;
    serverString_ = qEnvironmentVariable("TESSIVAR_TEST_PG");
    if (serverString_.isEmpty())
        fail(QStringLiteral("TestDatabase: TESSIVAR_TEST_ENGINE=postgresql but TESSIVAR_TEST_PG is not set "
                            "(start a server with scripts/pg-test-server.sh)"));
    static int counter = 0;
    // The process id separates programs running side by side, and the counter separates databases
    // within one: process 812 makes tess_812_1, then tess_812_2.
    databaseName_ = QStringLiteral("tess_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    try {
        auto admin = adodb::Connection::Create();
        admin->Open(serverString_);
        // Keeps the server from sending a notice when the DROP below finds nothing to drop, which
        // is the usual case.
        admin->Execute(QStringLiteral("SET client_min_messages = warning"));
        // The name is made here from numbers only.
        admin->Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName_));
        // template0 lets the encoding differ from the server's default and brings no objects that
        // were added locally to template1.
        admin->Execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(databaseName_));
        admin->Close();
    } catch (const adodb::ComError& e) {
        fail(QStringLiteral("TestDatabase: cannot create the database %1: %2").arg(databaseName_, e.Description()));
    }
    connectionString_ = withDatabase(serverString_, databaseName_);
}

TestDatabase::~TestDatabase()
{
    // The SQLite file needs no step here, because it goes with dir_.
    if (engine_ != adodb::Engine::PostgreSQL) return;
    try {
        auto admin = adodb::Connection::Create();
        admin->Open(serverString_);
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        admin->Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName_));
        admin->Close();
    } catch (const adodb::ComError& e) {
        // Reported rather than thrown, because an exception leaving a destructor would terminate
        // the program.
        ADD_FAILURE() << "TestDatabase: cannot drop " << databaseName_.toStdString() << ": " << e.Description().toStdString();
    }
}

adodb::ConnectionPtr TestDatabase::open() const
{
    auto c = adodb::Connection::Create();
    c->Open(connectionString_);
    return c;
}

QString TestDatabase::serverConnectionString() const { return serverString_; }
