#include "credentialops/CredentialFromTemplate.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "hostapi/OutsideObjects.h"

namespace mPublic {

namespace {
constexpr int32_t kUnassignedOwner = -1;

// The new row holds the template's activation flag; the credential's own dates decide it, as they do
// for a credential saved in the editor, so one that starts next week is not stored as active.
void applyActivation(int32_t credentialId)
{
    adodb::Connection& db = core::DB();
    adodb::Recordset rs = db.Execute(QStringLiteral("select HostUserId, HostExpirationUsed, HostExpirationDate,"
                                                    " HostExpirationFunction, HostExpirationTaskCompleted, HostActivationDate,"
                                                    " fDeactivated, HostIsActivated from UserCredentials where CredentialId = ?"),
                                     {credentialId});
    if (rs.EOF_()) return;
    auto date = [&](const char* column) {
        const QVariant v = rs.Fields(QString::fromLatin1(column));
        return v.isNull() ? QDateTime() : v.toDateTime();
    };
    auto on = [&](const char* column) { return rs.Fields(QString::fromLatin1(column)).toInt() != 0; };
    int32_t owner = rs.Fields(QStringLiteral("HostUserId")).toInt();
    bool used = on("HostExpirationUsed");
    QDateTime expiration = date("HostExpirationDate");
    int16_t function = int16_t(rs.Fields(QStringLiteral("HostExpirationFunction")).toInt());
    bool taskCompleted = on("HostExpirationTaskCompleted");
    QDateTime activation = date("HostActivationDate");
    bool deactivated = on("fDeactivated");
    bool activated = on("HostIsActivated");
    rs.Close();
    core::CredentialSupportObject()->ApplyActivationAndExpiration(owner, used, expiration, function, taskCompleted,
                                                                  activation, deactivated, activated);
    db.Execute(QStringLiteral("update UserCredentials set HostIsActivated = ?, HostExpirationTaskCompleted = ?,"
                              " fDeactivated = ? where CredentialId = ?"),
               {activated ? 1 : 0, taskCompleted ? 1 : 0, deactivated ? 1 : 0, credentialId});
}
} // namespace

int32_t AutoAddCredentialFromIDF2Template(int32_t TemplateId, const QString& VorkaCode, const QString& CardData,
                                          const QString& CardRef)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.AutoAddCredentialFromIDF2Template"));
    return frame.run(int32_t(-1), [&](core::Step& step) -> int32_t {
        step(1);
        core::DB();   // no shared connection: reported like any other error
        adodb::Command command;
        command.ActiveConnection = core::g_DBConnection;
        command.CommandText = QStringLiteral("qrv_CreateUserCredentialFromTemplate");
        step(2);
        command.CreateParameter(QStringLiteral("FromId"), adodb::adInteger, adodb::adParamInput, 0, TemplateId);
        command.CreateParameter(QStringLiteral("NewId"), adodb::adInteger, adodb::adParamOutput, 0, 0);
        command.CreateParameter(QStringLiteral("HostUserId"), adodb::adInteger, adodb::adParamInput, 0, kUnassignedOwner);
        command.CreateParameter(QStringLiteral("KPCode"), adodb::adVarChar, adodb::adParamInput, 50, QString());
        command.CreateParameter(QStringLiteral("VorkaCode"), adodb::adVarChar, adodb::adParamInput, 50, VorkaCode);
        command.CreateParameter(QStringLiteral("CardData"), adodb::adVarChar, adodb::adParamInput, 50, CardData);
        command.CreateParameter(QStringLiteral("CardRef"), adodb::adVarChar, adodb::adParamInput, 50, CardRef);
        command.Execute();
        step(3);
        const int32_t newId = command[QStringLiteral("NewId")].Value.toInt();
        step(4);
        // Reports its own failures; the credential exists by now, so its id is still the answer.
        if (newId > 0) ApplyRelativeDatesToCredentialInDB(newId);
        step(5);
        if (newId > 0) {
            core::ErrorFrame activation(QStringLiteral("mPublic.AutoAddCredentialFromIDF2Template"));
            activation.run([&](core::Step& activationStep) {
                activationStep(5);
                applyActivation(newId);
            });
        }
        step(6);
        return newId;
    });
}

} // namespace mPublic
