#pragma once
// Setting up the stand-in host: its database (schema, application role, demo data), its stored
// procedures and its outside classes.
#include "host/Registrars.h"

#include <QString>
#include <QVector>

namespace host {

struct SetUpOptions {
    QString registryFile;      // where the role's sealed password goes; empty: Registry::settingsFile()
    QString rolePassword;      // the role's password; empty: the one sealed in registryFile, else a new random one
    bool demoData = true;      // fill the demo data (else only the schema, the messages and the role)
    DemoOptions demo;
};

struct SetUpResult {
    bool firstSetUp = false;          // the role and the demo data were made now
    QVector<int> versionsApplied;     // schema steps applied now
};

// Brings the database of the connection string up to the current schema; on its first set-up also
// creates the application role "Aubrin Users" with its password sealed in the registry file, and fills
// the demo data. A database that was set up before keeps its role and data.
SetUpResult SetUpDatabase(const QString& connectionString, const SetUpOptions& options = {});

// Runs every registered demo filler in order, in one transaction.
void FillDemoData(adodb::Connection& connection, const DemoOptions& options);

// Registers the host's stored procedures with the database layer (safe to call again).
void RegisterProcedures();
// Registers the host's outside classes (Aubrin, CredentialSupport, FunctionSupport) with the class factories.
void RegisterOutsideClasses();

inline const QString kApplicationRole = QStringLiteral("Aubrin Users");

} // namespace host
