/*
 * Gives the credential tests a database without demo data and short helpers to fill and query it.
 * A test usually adds a credential first and passes the returned id on, since functions refer to
 * their credential and controller rows to their function. Defaults describe an activated
 * credential without expiration, so a test names only what matters to it.
 */
#pragma once
// The credential operations on a fresh database without demo data: credentials, functions and controller
// rows are arranged by each test on the host's connection.
#include "coreservices/CoreServicesFixture.h"

#include <QDateTime>
#include <initializer_list>

class CredentialOpsFixture : public CoreServicesFixture {
public:
    // Set in the constructor because the option has to be in place before SetUp runs.
    CredentialOpsFixture() { options.demoData = false; }

    struct CredentialRow {
        bool activated = true;
        bool expirationUsed = false;
        // An invalid expiration, the default, is written as a typed NULL and not as some date.
        bool taskCompleted = false;
        QDateTime expiration;
        int expirationFunction = 0;
        bool isTemplate = false;
        const char* description = "Visitor card";
    };
    int32_t addCredential(const CredentialRow& row)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostIsActivated, HostExpirationUsed,"
                                          " HostExpirationTaskCompleted, HostExpirationDate, HostExpirationFunction,"
                                          " IsTemplate, HostDescription, IDF) values (?, ?, ?, ?, ?, ?, ?, 2)"
                                          " returning CredentialId"),
                           {row.activated ? 1 : 0, row.expirationUsed ? 1 : 0, row.taskCompleted ? 1 : 0,
                            row.expiration.isValid() ? QVariant(row.expiration) : QVariant(QMetaType(QMetaType::QDateTime)),
                            row.expirationFunction, row.isTemplate ? 1 : 0, QString::fromUtf8(row.description)})
            .toInt();
    }
    // One function of the credential with a controller row on each controller given.
    int32_t addFunction(int32_t credentialId, std::initializer_list<int32_t> controllers, int function = 1)
    {
        const int32_t id = hostDb()
                               .ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function,"
                                                             " HostZone, MasterDoorGroupID) values (?, ?, 4, -1)"
                                                             " returning CredentialFunctionId"),
                                              {credentialId, function})
                               .toInt();
        for (int32_t c : controllers)
            exec(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime)"
                                " values (?, ?, 1, 0)"),
                 {id, c});
        return id;
    }
    // Table and condition are pasted into the statement and only the params are bound. The
    // condition cannot be empty; pass "1 = 1" to count the whole table.
    int count(const QString& table, const QString& where, const QVariantList& params)
    {
        return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), params).toInt();
    }
};
