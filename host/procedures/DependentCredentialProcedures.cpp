// Stored procedures of the credentials whose card data come from a person's user-defined fields.
#include "host/Registrars.h"

#include <QStringList>

namespace host {

namespace {

// qrv_TSFetchConcatenatedCredentialUDFValuesByUser(person, credential): one row per field mapped into the
// credential's card data, in mapping order, with the person's value of the field (NULL where the person
// has no value row).
adodb::Recordset fetchConcatenatedCredentialUDFValuesByUser(adodb::ProcedureCall& call)
{
    auto rs = call.connection.Execute(
        QStringLiteral("select m.UDFNumber as FieldNo, v.Value as value from TSCancatenatedUDFCardData m"
                       " left join UserDefinedFields v on v.FieldNo = m.UDFNumber and v.UserID = ?"
                       " where m.CredentialID = ? order by m.OrderIndex, m.UDFNumber"),
        {call.arg(0).toInt(), call.arg(1).toInt()});
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

const Procedure byUser{QStringLiteral("qrv_TSFetchConcatenatedCredentialUDFValuesByUser"),
                       fetchConcatenatedCredentialUDFValuesByUser};

const Messages dependentCredentialTexts{{
    {1336, "Another credential already holds this VORKA code."},
    {1338, "Card Data Error"},
    {1339, "The card data does not fit the chosen card format."},
    {1340, "card data that is not 8 to 16 characters long"},
}};

} // namespace

} // namespace host
