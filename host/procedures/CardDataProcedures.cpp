// Stored procedures of the card data made from user-defined fields.
#include "host/Registrars.h"

namespace host {

namespace {

// qrv_TSFetchConcatenatedUDFs(CredentialId): the fields mapped into the credential's card data, in
// their order (caption, UDFNUmber). A mapped field that no longer exists is left out.
adodb::Recordset fetchConcatenatedUDFs(adodb::ProcedureCall& call)
{
    return call.connection.Execute(
        QStringLiteral("select UserDefinedFieldSetup.caption as caption, TSCancatenatedUDFCardData.UDFNumber as UDFNUmber"
                       " from TSCancatenatedUDFCardData"
                       " join UserDefinedFieldSetup on UserDefinedFieldSetup.FieldNo = TSCancatenatedUDFCardData.UDFNumber"
                       " where TSCancatenatedUDFCardData.CredentialID = ?"
                       " order by TSCancatenatedUDFCardData.OrderIndex, TSCancatenatedUDFCardData.UDFNumber"),
        {call.arg(0).toInt()});
}

// qrv_TSFetchNotConcatenatedUDFs(CredentialId): the fields that may be mapped and are not (caption,
// FieldNo), in field order. Only numbers make card data: the numeric types, plain, unique, automatic
// unique and automatic sequential.
adodb::Recordset fetchNotConcatenatedUDFs(adodb::ProcedureCall& call)
{
    return call.connection.Execute(
        QStringLiteral("select caption, FieldNo from UserDefinedFieldSetup"
                       " where Type between 8 and 11"
                       " and FieldNo not in (select UDFNumber from TSCancatenatedUDFCardData where CredentialID = ?)"
                       " order by FieldNo"),
        {call.arg(0).toInt()});
}

const Procedure concatenated{QStringLiteral("qrv_TSFetchConcatenatedUDFs"), fetchConcatenatedUDFs};
const Procedure notConcatenated{QStringLiteral("qrv_TSFetchNotConcatenatedUDFs"), fetchNotConcatenatedUDFs};

} // namespace

} // namespace host
