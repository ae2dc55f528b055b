// Stored procedures of the person editor: a new person's row, the values of one tab of fields, and the
// look-ups of field values among persons and of a credential's owner.
#include "host/Registrars.h"

#include <QStringList>

namespace host {

namespace {

// sp_CreateNewUser(HostUserId output, IsPersonTemplate): a Users row with empty names and the shared
// no-photo and no-signature images, and one empty value row per defined field.
adodb::Recordset createNewUser(adodb::ProcedureCall& call)
{
    const int isTemplate = call.arg(1).toBool() ? 1 : 0;
    const int32_t id = call.connection
                           .ExecuteScalar(QStringLiteral("insert into Users (LastName, FirstName, MiddleName, Title, Suffix,"
                                                         " PhotoID, SignatureId, LastUpdated, IsPersonTemplate, TemplateName)"
                                                         " values ('', '', '', '', '', 1, 2, CURRENT_TIMESTAMP, ?, '')"
                                                         " returning HostUserId"),
                                          {isTemplate})
                           .toInt();
    call.connection.Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value)"
                                           " select ?, FieldNo, '' from UserDefinedFieldSetup"),
                            {id});
    call.setOutput(0, id);
    return adodb::Recordset();
}

// qrv_FetchUDFByUserAndTabNumber(person, tab): one row per field defined for the tab, by field number,
// with the definition's columns and the person's value ("" where the person has no value row).
adodb::Recordset fetchUDFByUserAndTabNumber(adodb::ProcedureCall& call)
{
    auto rs = call.connection.Execute(
        QStringLiteral("select s.FieldNo, s.caption, s.color, s.Type, s.Required, s.Tab, s.ListDefaults,"
                       " coalesce(v.Value, '') as value"
                       " from UserDefinedFieldSetup s"
                       " left join UserDefinedFields v on v.FieldNo = s.FieldNo and v.UserID = ?"
                       " where s.Tab = ? order by s.FieldNo"),
        {call.arg(0).toInt(), call.arg(1).toInt()});
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

// qrv_TSFetchMatchingUDFFieldValues(person, field, value): the other persons (not templates) holding the
// value in the field, compared as text without regard to case.
adodb::Recordset fetchMatchingUDFFieldValues(adodb::ProcedureCall& call)
{
    auto rs = call.connection.Execute(
        QStringLiteral("select v.UserID, v.FieldNo, v.Value from UserDefinedFields v"
                       " inner join Users u on u.HostUserId = v.UserID"
                       " where v.FieldNo = ? and lower(v.Value) = lower(?) and v.UserID <> ? and u.IsPersonTemplate = 0"
                       " order by v.UserID"),
        {call.arg(1).toInt(), call.arg(2).toString(), call.arg(0).toInt()});
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

// qrv_TSFetchConcatenatedCredentialUDFValues(credential, field list): the values the credential's owner
// holds in the listed fields. The list is read as whole numbers, each bound on its own; entries that are
// no number name no field.
adodb::Recordset fetchConcatenatedCredentialUDFValues(adodb::ProcedureCall& call)
{
    const QStringList columns{QStringLiteral("FieldNo"), QStringLiteral("value")};
    QVector<QVariantList> rows;
    const int32_t credentialId = call.arg(0).toInt();
    for (const QString& entry : call.arg(1).toString().split(QLatin1Char(','))) {
        bool ok = false;
        const int fieldNo = entry.trimmed().toInt(&ok);
        if (!ok) continue;
        auto rs = call.connection.Execute(
            QStringLiteral("select v.FieldNo, v.Value from UserDefinedFields v"
                           " inner join UserCredentials c on c.HostUserId = v.UserID"
                           " where c.CredentialId = ? and v.FieldNo = ?"),
            {credentialId, fieldNo});
        if (!rs.EOF_()) rows.append({rs.Fields(0), rs.Fields(1)});
    }
    return adodb::Recordset(columns, rows);
}

const Procedure createUser{QStringLiteral("sp_CreateNewUser"), createNewUser};
const Procedure udfByTab{QStringLiteral("qrv_FetchUDFByUserAndTabNumber"), fetchUDFByUserAndTabNumber};
const Procedure matching{QStringLiteral("qrv_TSFetchMatchingUDFFieldValues"), fetchMatchingUDFFieldValues};
const Procedure concatenated{QStringLiteral("qrv_TSFetchConcatenatedCredentialUDFValues"), fetchConcatenatedCredentialUDFValues};

} // namespace

} // namespace host
