/*
 * Activates the application role on a connection; the decrypting object stays inside the inner
 * block, so it goes out of scope before the role is set.
 */
#include "core/Startup.h"

#include "hostapi/OutsideObjects.h"
#include "platform/registry/Registry.h"

namespace core {

void ActivateApplicationRole(adodb::Connection& connection)
{
    QString password;
    {
        auto aubrin = hostapi::CreateObject<hostapi::Aubrin>();
        password = aubrin->DecryptApplicationRole(Registry::RegReadValue(kApplicationRoleRegistryPath).toString());
    }
    connection.SetApplicationRole(kApplicationRoleName, password);
    password.fill(QChar(0));
}

} // namespace core
