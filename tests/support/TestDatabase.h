#pragma once
// A fresh, empty database for one test, on the engine the test program runs for:
// TESSIVAR_TEST_ENGINE=sqlite (the default) gives a file in a temporary folder;
// TESSIVAR_TEST_ENGINE=postgresql gives a new database on the server named by TESSIVAR_TEST_PG
// (an admin connection string), dropped again when the object goes. A PostgreSQL run without a
// server fails: it never passes by skipping.
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The owner's connection string of this database.
    QString connectionString() const { return connectionString_; }
    adodb::Engine engine() const { return engine_; }
    // Opens a new connection on this database as its owner.
    adodb::ConnectionPtr open() const;

    // True when this test program runs on PostgreSQL.
    static bool isPostgres();
    // PostgreSQL: the admin string of the server's maintenance database; SQLite: the database's own string.
    QString serverConnectionString() const;

private:
    adodb::Engine engine_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString connectionString_;
    QString serverString_;
    QString databaseName_;
};
