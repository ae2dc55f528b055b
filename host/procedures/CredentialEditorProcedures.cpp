// Stored procedures of the credential editor's load: one credential or template row, and the default
// row a new template starts from (that of the built-in template 1).
#include "host/Registrars.h"

namespace host {

namespace {

adodb::Recordset rowsOf(adodb::Recordset rs)
{
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

// sp_FetchCredential(CredentialId): the credential's or template's row, none when there is no such row.
adodb::Recordset fetchCredential(adodb::ProcedureCall& call)
{
    return rowsOf(call.connection.Execute(QStringLiteral("select * from UserCredentials where CredentialId = ?"),
                                          {call.arg(0).toInt()}));
}

// sp_FetchDefaultCredential: the row of the built-in template 1.
adodb::Recordset fetchDefaultCredential(adodb::ProcedureCall& call)
{
    return rowsOf(call.connection.Execute(
        QStringLiteral("select * from UserCredentials where CredentialId = 1 and IsTemplate <> 0")));
}

const Procedure fetchCredentialProcedure{QStringLiteral("sp_FetchCredential"), fetchCredential};
const Procedure fetchDefaultCredentialProcedure{QStringLiteral("sp_FetchDefaultCredential"), fetchDefaultCredential};

} // namespace

} // namespace host
