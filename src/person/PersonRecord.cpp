#include "person/PersonRecord.h"

#include "core/HostAccess.h"
#include "core/mPublic.h"

namespace mPublic {

void DeletePersonRecord(int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.DeletePersonRecord"));
    frame.run([&](core::Step& step) {
        step(1);
        // The person goes as a deletion from the system removes one: with its field values, memberships
        // and image copies, all in the procedure's one transaction, so nothing of it stays behind.
        core::DB().ExecuteProcedure(QStringLiteral("sp_DeleteUser"), {HostUserId});
    });
}

} // namespace mPublic
