/*
 * Makes benchmark databases on first request and keeps them for the life of the process, so
 * benchmarks asking for the same engine and name share one site and its data. dropSites must come
 * after the last benchmark, as it closes the connections that earlier callers still refer to.
 */
#include "BenchSite.h"

#include "core/AppState.h"
#include "host/SetUp.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

namespace {

std::unique_ptr<QTemporaryDir>& tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    return dir;
}

// A std::map never moves its elements, so a Site& handed out stays valid when further sites are
// added.
std::map<std::pair<QString, QString>, Site>& sites()
{
    static std::map<std::pair<QString, QString>, Site> map;
    return map;
}

} // namespace

Site& siteFor(const QString& engine, const QString& name, const std::function<void(adodb::Connection&)>& fill)
{
    auto key = std::make_pair(engine, name);
    auto it = sites().find(key);
    if (it != sites().end()) return it->second;
    Site site;
    // The process id keeps runs at the same time apart, as in tessivar_bench_batch_4711.
    const QString database = QStringLiteral("tessivar_bench_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
    if (engine == QLatin1String("postgresql")) {
        const QString adminString = qEnvironmentVariable("TESSIVAR_TEST_PG");
        auto admin = adodb::Connection::Create();
        admin->Open(adminString);
        admin->Execute(QStringLiteral("drop database if exists %1").arg(database));
        admin->Execute(QStringLiteral("create database %1").arg(database));
        admin->Close();
        site.databaseName = database;
        QString cs = adminString;
        // Only the database part changes, up to the next semicolon; server and login stay those of
        // the administrator's string.
        cs.replace(QRegularExpression(QStringLiteral("Database=[^;]*"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("Database=") + database);
        site.connectionString = cs;
    } else {
        site.connectionString = QStringLiteral("Driver=SQLite;Database=%1").arg(tempDir()->filePath(database + QStringLiteral(".db")));
    }
    host::SetUpOptions options;
    options.registryFile = tempDir()->filePath(database + QStringLiteral(".ini"));
    options.demo.personCount = 0;
    host::SetUpDatabase(site.connectionString, options);
    host::HostSettings settings = host::HostSettings::defaults();
    site.host = std::make_shared<host::StandInHost>(site.connectionString, settings);
    site.connection = adodb::Connection::Create();
    site.connection->Open(site.connectionString);
    // The site is stored only after filling, so a fill that throws leaves no half-filled site to
    // be found later.
    if (fill) fill(*site.connection);
    return sites().emplace(key, std::move(site)).first->second;
}

void dropSites()
{
    // Nothing may hold a site's host or connection when its database is dropped.
    core::ReleaseSupportObjects();
    core::g_DBConnection.reset();
    core::g_NTConnection.reset();
    QStringList dropped;
    for (auto& [key, site] : sites()) {
        site.connection->Close();
        site.host.reset();
        if (!site.databaseName.isEmpty()) dropped << site.databaseName;
    }
    // SQLite sites have no databaseName, so without PostgreSQL sites no server is contacted. The
    // drops wait until all sites are closed and use another connection, because PostgreSQL refuses
    // to drop a database in use.
    if (!dropped.isEmpty()) {
        auto admin = adodb::Connection::Create();
        admin->Open(qEnvironmentVariable("TESSIVAR_TEST_PG"));
        for (const QString& name : dropped) admin->Execute(QStringLiteral("drop database if exists %1").arg(name));
    }
}

} // namespace bench
