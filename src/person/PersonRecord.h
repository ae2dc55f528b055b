#pragma once
// Removing a person's row: Undo throws away a person just made from a template.
#include <cstdint>

namespace mPublic {

// Deletes the Users row of the person (only that row); a failure is reported.
void DeletePersonRecord(int32_t HostUserId);

} // namespace mPublic
