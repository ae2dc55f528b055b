// Stored procedures of a credential's functions: the row of a new function with the id the database
// gives it, and the row of one controller entry of a function.
#include "host/Registrars.h"

namespace host {

namespace {

// qrv_CreateCredentialFunction(CredentialfunctionId out, CredentialId, FunctionIndex, HostZone,
// MasterDoorGroupID).
adodb::Recordset createCredentialFunction(adodb::ProcedureCall& call)
{
    const QVariant id = call.connection.ExecuteScalar(
        QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                       " values (?, ?, ?, ?) returning CredentialFunctionId"),
        {call.arg(1).toInt(), call.arg(2).toInt(), call.arg(3).toInt(), call.arg(4).toInt()});
    call.setOutput(0, id.toInt());
    return {};
}

// sp_CreatePanelCredential(CredentialFunctionId, ControllerID, Zone, EntryFlags, DeadmanTime): the
// deadman time arrives as the signed 16-bit value the column keeps.
adodb::Recordset createPanelCredential(adodb::ProcedureCall& call)
{
    call.connection.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags,"
                                           " DeadmanTime) values (?, ?, ?, ?, ?)"),
                            {call.arg(0).toInt(), call.arg(1).toInt(), call.arg(2).toInt(), call.arg(3).toInt(),
                             call.arg(4).toInt()});
    return {};
}

const Procedure createCredentialFunctionProcedure{QStringLiteral("qrv_CreateCredentialFunction"), createCredentialFunction};
const Procedure createPanelCredentialProcedure{QStringLiteral("sp_CreatePanelCredential"), createPanelCredential};

} // namespace

} // namespace host
