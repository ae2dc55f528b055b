#pragma once
// Rows and host records the tests of credentials made of field values share: a credential's function on
// controllers, and what the stand-in host was asked to do about them.
#include "host/StandInHost.h"
#include "platform/adodb/Adodb.h"

#include <QVector>
#include <initializer_list>
#include <utility>

namespace dependentcredentials_test {

// One function of the credential with a controller row on each controller given.
inline void addFunctionOn(adodb::Connection& db, int32_t credentialId, std::initializer_list<int32_t> controllers)
{
    const int32_t function = db.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function,"
                                                             " HostZone, MasterDoorGroupID) values (?, 1, 1, -1)"
                                                             " returning CredentialFunctionId"),
                                              {credentialId})
                                 .toInt();
    for (int32_t controller : controllers)
        db.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime)"
                                  " values (?, ?, 1, 0)"),
                   {function, controller});
}

// The command sets the host holds, as (controller, credential) pairs, each of them "REPLACE_CREDENTIAL"
// (anything else is left out, so that a comparison shows it).
inline QVector<std::pair<int32_t, int32_t>> replacedOn(host::StandInHost& host)
{
    QVector<std::pair<int32_t, int32_t>> pairs;
    for (const auto& batch : host.batches())
        for (const auto& c : batch.commands)
            if (c.command == QStringLiteral("REPLACE_CREDENTIAL")) pairs.append({c.controllerId, c.credentialId});
    return pairs;
}

inline int scheduleRefreshesOf(host::StandInHost& host)
{
    int n = 0;
    for (const auto& r : host.requests()) n += r.request == QStringLiteral("RefreshSchedule") ? 1 : 0;
    return n;
}

} // namespace dependentcredentials_test
