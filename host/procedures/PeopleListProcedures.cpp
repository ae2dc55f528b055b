// Stored procedures of the people and credential lists.
#include "host/Registrars.h"

#include <QDateTime>

namespace host {

namespace {

// sp_GetLastAccessUserCredentials(CredentialId, ShowDoorName): the latest granted access of the
// credential, as one row (lastAddress, LastAccess), or no row when none is recorded. lastAddress is the
// door's name with ShowDoorName 1, else the controller's address and the door number ("12-3"); it is
// empty when the door is not known, while LastAccess still holds the time.
adodb::Recordset lastAccessUserCredentials(adodb::ProcedureCall& call)
{
    const int32_t credentialId = call.arg(0).toInt();
    const bool showDoorName = call.arg(1).toInt() != 0;
    auto rs = call.connection.Execute(
        QStringLiteral("select HostAccessEvents.EventTime, HostAccessEvents.DoorIndex, Controllers.Address,"
                       " ControllerControlZones.Name"
                       " from HostAccessEvents"
                       " left join Controllers on Controllers.Controller_Id = HostAccessEvents.ControllerId"
                       " left join ControllerControlZones on ControllerControlZones.ControllerID = HostAccessEvents.ControllerId"
                       " and ControllerControlZones.ControlZoneIndex = HostAccessEvents.DoorIndex"
                       " where HostAccessEvents.CredentialId = ? and HostAccessEvents.Granted = 1"
                       " order by HostAccessEvents.EventTime desc, HostAccessEvents.AccessEventId desc limit 1"),
        {credentialId});
    const QStringList columns{QStringLiteral("lastAddress"), QStringLiteral("LastAccess")};
    if (rs.EOF_()) return adodb::Recordset(columns, {});

    const QVariant time = rs.Fields(0);
    const QVariant door = rs.Fields(1);
    const QVariant address = rs.Fields(2);
    QString lastAddress;
    if (showDoorName) {
        lastAddress = rs.Fields(3).toString().trimmed();
    } else if (!door.isNull() && !address.isNull()) {
        lastAddress = QStringLiteral("%1-%2").arg(address.toString(), door.toString());
    }
    return adodb::Recordset(columns, {{lastAddress, time}});
}

const Procedure lastAccess{QStringLiteral("sp_GetLastAccessUserCredentials"), lastAccessUserCredentials};

} // namespace

} // namespace host
