#pragma once
// The parts of the start-up that the reconnect repeats.
#include "platform/adodb/Adodb.h"

#include <QString>

namespace core {

inline const QString kApplicationRoleRegistryPath =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Pelmark Electronics\\Aubrin\\Client\\ApplicationRole");
inline const QString kApplicationRoleName = QStringLiteral("Aubrin Users");

// Reads the role's value from the registry, has CommonAXO.Aubrin decrypt it and activates the role on
// the connection. The password is never traced or shown.
void ActivateApplicationRole(adodb::Connection& connection);

} // namespace core
