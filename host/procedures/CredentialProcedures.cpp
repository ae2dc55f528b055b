// Stored procedures of the credentials' controller rows: which controllers hold a credential, its
// controller rows, and deleting them or the whole credential.
#include "host/Registrars.h"

namespace host {

namespace {

adodb::Recordset rowsOf(adodb::Recordset rs)
{
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

// qrv_FetchControllerInfoForCredential(CredentialId): one row per controller that holds one of the
// credential's functions (ControllerID), in controller order.
adodb::Recordset fetchControllerInfoForCredential(adodb::ProcedureCall& call)
{
    return rowsOf(call.connection.Execute(
        QStringLiteral("select distinct p.ControllerID from PanelCredentials p"
                       " inner join UserCredentialFunctions f on f.CredentialFunctionId = p.CredentialFunctionId"
                       " where f.CredentialId = ? order by p.ControllerID"),
        {call.arg(0).toInt()}));
}

// sp_FetchPanelCredentials(CredentialId): the controller rows of the credential's functions, by function
// and controller.
adodb::Recordset fetchPanelCredentials(adodb::ProcedureCall& call)
{
    return rowsOf(call.connection.Execute(
        QStringLiteral("select p.CredentialFunctionId, p.ControllerID, p.Zone, p.DeadmanTime from PanelCredentials p"
                       " inner join UserCredentialFunctions f on f.CredentialFunctionId = p.CredentialFunctionId"
                       " where f.CredentialId = ? order by p.CredentialFunctionId, p.ControllerID"),
        {call.arg(0).toInt()}));
}

// sp_DeletePanelCredential(CredentialId, ControllerID): the credential's controller rows on that controller.
adodb::Recordset deletePanelCredential(adodb::ProcedureCall& call)
{
    call.connection.Execute(QStringLiteral("delete from PanelCredentials where ControllerID = ? and CredentialFunctionId in"
                                           " (select CredentialFunctionId from UserCredentialFunctions where CredentialId = ?)"),
                            {call.arg(1).toInt(), call.arg(0).toInt()});
    return adodb::Recordset();
}

// sp_DeleteCredential(CredentialId): the credential or template row and what is kept with it: its
// functions with their controller rows, its reissue log, its card-data field mapping and its smart-card
// and fingerprint rows. All or nothing, as every procedure runs in its own transaction.
adodb::Recordset deleteCredential(adodb::ProcedureCall& call)
{
    const int32_t id = call.arg(0).toInt();
    auto& c = call.connection;
    c.Execute(QStringLiteral("delete from PanelCredentials where CredentialFunctionId in"
                             " (select CredentialFunctionId from UserCredentialFunctions where CredentialId = ?)"),
              {id});
    c.Execute(QStringLiteral("delete from UserCredentialFunctions where CredentialId = ?"), {id});
    c.Execute(QStringLiteral("delete from TSCredentialReissueLog where CredentialID = ?"), {id});
    c.Execute(QStringLiteral("delete from TSCancatenatedUDFCardData where CredentialID = ?"), {id});
    c.Execute(QStringLiteral("delete from Biometric_Credentials where CredentialID = ?"), {id});
    c.Execute(QStringLiteral("delete from UserCredentials where CredentialId = ?"), {id});
    return adodb::Recordset();
}

const Procedure controllerInfo{QStringLiteral("qrv_FetchControllerInfoForCredential"), fetchControllerInfoForCredential};
const Procedure panelCredentials{QStringLiteral("sp_FetchPanelCredentials"), fetchPanelCredentials};
const Procedure deletePanel{QStringLiteral("sp_DeletePanelCredential"), deletePanelCredential};
const Procedure deleteCredentialRow{QStringLiteral("sp_DeleteCredential"), deleteCredential};

} // namespace

} // namespace host
