// The demo site's badges: the persons' cards carry the employee badge, visitor passes the visitor badge;
// spare cards and credentials without a card have none.
#include "host/Registrars.h"

namespace host {
namespace {

void fillBadges(adodb::Connection& c, const DemoOptions&)
{
    c.Execute(QStringLiteral("update UserCredentials set HostBadgeTemplate = 1 where IsTemplate = 0 and HostUserId > 0 and IDF = 2"));
    c.Execute(QStringLiteral("update UserCredentials set HostBadgeTemplate = 2 where IsTemplate = 0 and HostUserId = -2"));
}

// After the credentials (140).
const DemoFiller badges{150, fillBadges};

} // namespace
} // namespace host
