// Stored procedures of the host's workstation records: the enrolment-station port of a computer.
#include "host/Registrars.h"

namespace host {

namespace {

// sp_FetchWorkStationByName(ComputerName): the computer's workstation row, or no row.
adodb::Recordset fetchWorkStationByName(adodb::ProcedureCall& call)
{
    auto rs = call.connection.Execute(QStringLiteral("select WorkstationId, ComputerName, EnrollmentStationPort from Workstations"
                                                     " where lower(ComputerName) = lower(?)"),
                                      {call.arg(0).toString()});
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

// sp_UpdateEnrollmentStationPortAddress(ComputerName, Port): stores the port of the computer; a computer
// without a workstation row gets one, so that the port is kept.
adodb::Recordset updateEnrollmentStationPortAddress(adodb::ProcedureCall& call)
{
    const QString computerName = call.arg(0).toString();
    const int port = call.arg(1).toInt();
    const int changed = call.connection.ExecuteNonQuery(
        QStringLiteral("update Workstations set EnrollmentStationPort = ? where lower(ComputerName) = lower(?)"),
        {port, computerName});
    if (changed == 0)
        call.connection.Execute(QStringLiteral("insert into Workstations (WorkstationId, ComputerName, EnrollmentStationPort)"
                                               " select coalesce(max(WorkstationId), 0) + 1, ?, ? from Workstations"),
                                {computerName, port});
    return adodb::Recordset();
}

const Procedure fetchWorkStation{QStringLiteral("sp_FetchWorkStationByName"), fetchWorkStationByName};
const Procedure updatePort{QStringLiteral("sp_UpdateEnrollmentStationPortAddress"), updateEnrollmentStationPortAddress};

} // namespace

} // namespace host
