// Credentials written by older versions may hold Null in their text columns where they had no text: the
// empty text is what those rows mean, and what every writer now stores.
#include "host/Registrars.h"

namespace host {

namespace {

const Migration credentialTexts{739, QStringLiteral("empty texts for Null in credential text columns"), [](adodb::Connection& c) {
    for (const char* column : {"HostDescription", "KPCode", "VorkaCode", "HostCardStamp", "HostCardData",
                               "HostStatusComment", "HostActivationOffset", "HostExpirationOffset"})
        c.Execute(QStringLiteral("update UserCredentials set %1 = '' where %1 is null").arg(QString::fromLatin1(column)));
}};

} // namespace

} // namespace host
