// Stored procedures of the credential editor's save: the new row made from its template, and the
// update of every column the editor writes, its parameters taken by position.
#include "host/Registrars.h"

#include "platform/ComError.h"

namespace host {

namespace {

// qrv_CreateDefaultUserCredential(CredentialId out, TemplateId, IsTemplate): a copy of the template's row
// (of the built-in template 1 for a new template); a credential made from a template remembers it.
adodb::Recordset createDefaultUserCredential(adodb::ProcedureCall& call)
{
    const int32_t templateId = call.arg(1).toInt();
    const bool isTemplate = call.arg(2).toBool();
    const int32_t source = isTemplate ? 1 : templateId;
    auto rs = call.connection.Execute(QStringLiteral("select * from UserCredentials where CredentialId = ?"), {source});
    if (rs.EOF_())
        throw platform::ComError(platform::errnum::DatabaseError,
                                 QStringLiteral("qrv_CreateDefaultUserCredential: no template %1").arg(source),
                                 QStringLiteral("qrv_CreateDefaultUserCredential"));
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const QString name = rs.FieldName(i);
        if (name.compare(QStringLiteral("CredentialId"), Qt::CaseInsensitive) == 0) continue;
        QVariant value = rs.Fields(i);
        if (name.compare(QStringLiteral("IsTemplate"), Qt::CaseInsensitive) == 0) value = isTemplate ? 1 : 0;
        else if (name.compare(QStringLiteral("IsDefaultTemplate"), Qt::CaseInsensitive) == 0) value = 0;
        else if (name.compare(QStringLiteral("TemplateID"), Qt::CaseInsensitive) == 0) value = isTemplate ? 0 : templateId;
        names << name;
        marks << QStringLiteral("?");
        values << value;
    }
    rs.Close();
    const QVariant id = call.connection.ExecuteScalar(
        QStringLiteral("insert into UserCredentials (%1) values (%2) returning CredentialId")
            .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
    call.setOutput(0, id.toInt());
    return {};
}

// The columns of sp_UpdateUserCredential's parameters 2 to 61, in order (parameter 1 is the row's id).
const char* const kUpdateColumns[] = {
    "HostUserId", "KPCodeLength", "DuressDigit", "KPCode", "VorkaCode", "Count", "LimitingRule", "fReservedFlag0_2",
    "fGlobalize", "IDF", "fCardField", "fDeactivated", "fAutoDelete", "fAlertUser", "fTagUser", "TwoPersonRule",
    "fSNUXEnabled", "fScrambleNormal", "fReservedFlag2_5", "fPBExecutiveOverride", "fOwner", "fReservedFlag3_2",
    "fReservedFlag3_3", "fDormant", "fReservedFlag3_5", "fReservedFlag3_6", "fReservedFlag3_7", "SecurityLevel",
    "PBZone", "HostCardType", "HostCardStamp", "HostCardData", "HostBadgeTemplate", "HostActivationDate",
    "HostExpirationDate", "HostExpirationFunction", "HostExpirationGAZ", "IsTemplate", "HostExpirationUDF",
    "HostExpirationUsed", "HostIsActivated", "HostExpirationTaskCompleted", "HostDescription", "HostIssueNumber",
    "HostStatusComment", "HostActivationInterval", "HostActivationOffset", "HostExpirationInterval",
    "HostExpirationOffset", "IsLinked", "LinkedTemplateId", "LinkNew", "IssueControlEnable", "IssueControlMax",
    "IssueControlCount", "PrintControlEnable", "PrintControlMax", "PrintControlCount", "PrintControlAttempts",
    "PrintControlConfirmation"};
constexpr int kUpdateParameters = 61;
static_assert(std::size(kUpdateColumns) == kUpdateParameters - 1);

adodb::Recordset updateUserCredential(adodb::ProcedureCall& call)
{
    if (call.parameters.size() != kUpdateParameters)
        throw platform::ComError(platform::errnum::DatabaseError,
                                 QStringLiteral("sp_UpdateUserCredential expects %1 parameters").arg(kUpdateParameters),
                                 QStringLiteral("sp_UpdateUserCredential"));
    QStringList sets;
    QVariantList values;
    for (int i = 1; i < kUpdateParameters; ++i) {
        const adodb::Parameter& p = call.parameters[i];
        // A text longer than its parameter is refused, as the server refuses it.
        if (p.Size > 0 && p.Value.toString().size() > p.Size)
            throw platform::ComError(platform::errnum::DatabaseError,
                                     QStringLiteral("String or binary data would be truncated (%1).").arg(p.Name),
                                     QStringLiteral("sp_UpdateUserCredential"));
        QVariant value = p.Value;
        if (value.typeId() == QMetaType::Bool) value = value.toBool() ? 1 : 0;
        // An empty text is stored as empty, not as Null: the credential's text columns are never Null.
        if ((p.Type == adodb::adVarWChar || p.Type == adodb::adVarChar) && value.toString().isEmpty()) value = QStringLiteral("");
        sets << QString::fromLatin1(kUpdateColumns[i - 1]) + QStringLiteral(" = ?");
        values << value;
    }
    values << call.arg(0).toInt();
    call.connection.ExecuteNonQuery(
        QStringLiteral("update UserCredentials set %1 where CredentialId = ?").arg(sets.join(QStringLiteral(", "))), values);
    return {};
}

const Procedure createDefaultUserCredentialProcedure{QStringLiteral("qrv_CreateDefaultUserCredential"),
                                                     createDefaultUserCredential};
const Procedure updateUserCredentialProcedure{QStringLiteral("sp_UpdateUserCredential"), updateUserCredential};

} // namespace

} // namespace host
