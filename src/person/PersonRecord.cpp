#include "person/PersonRecord.h"

#include "core/HostAccess.h"
#include "core/mPublic.h"

namespace mPublic {

void DeletePersonRecord(int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.DeletePersonRecord"));
    frame.run([&](core::Step& step) {
        step(1);
        core::DB().Execute(QStringLiteral("delete from Users where HostUserId = ?"), {HostUserId});
    });
}

} // namespace mPublic
