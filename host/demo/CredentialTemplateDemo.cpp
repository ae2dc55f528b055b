// The demo site's card template for batch enrolment: "Employee Card", card only, format 1, with the
// employee badge and the door group of the main entrance; added when the site has no card-only template
// besides the built-in one.
#include "host/Registrars.h"

namespace host {
namespace {

void fillCardTemplate(adodb::Connection& c, const DemoOptions&)
{
    auto rs = c.Execute(QStringLiteral("select count(*) from UserCredentials where IsTemplate = 1 and IDF = 2 and CredentialId > 1"));
    if (!rs.EOF_() && rs.Fields(0).toInt() > 0) return;
    const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                                      " HostIsActivated, HostCardType, HostBadgeTemplate) values (0, 1, 2, ?, 1, 1, 1)"
                                                      " returning CredentialId"),
                                       {QStringLiteral("Employee Card")})
                           .toInt();
    c.Execute(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                             " values (?, 1, 1, -1)"),
              {id});
}

// After the badges (150).
const DemoFiller cardTemplate{155, fillCardTemplate};

} // namespace
} // namespace host
