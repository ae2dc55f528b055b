#pragma once
// The benchmarks' sites: a fresh database per engine and purpose (SQLite in a temporary folder, or a
// database of its own on the server TESSIVAR_TEST_PG names), set up by the stand-in host without demo
// persons, with the host and the component's connection on it. main() drops them at the end.
#include "host/StandInHost.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace bench {

struct Site {
    QString connectionString;
    QString databaseName;        // PostgreSQL: the database to drop again
    std::shared_ptr<host::StandInHost> host;
    adodb::ConnectionPtr connection;
};

// The site of an engine ("sqlite", "postgresql") and a name, made and filled once.
Site& siteFor(const QString& engine, const QString& name, const std::function<void(adodb::Connection&)>& fill);
// Closes every site and drops the PostgreSQL databases.
void dropSites();

} // namespace bench
