#include "credentialops/CredentialFromTemplate.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"

namespace mPublic {

namespace {
constexpr int32_t kUnassignedOwner = -1;
}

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
        return newId;
    });
}

} // namespace mPublic
