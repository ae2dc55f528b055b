#pragma once
// Removing a person: Undo throws away a person just made from a template.
#include <cstdint>

namespace mPublic {

// Deletes the person with everything stored for it (sp_DeleteUser), all or nothing; a failure is
// reported.
void DeletePersonRecord(int32_t HostUserId);

} // namespace mPublic

// The audit events of a person's save, as other workstations receive them.
namespace PersonEventCode {
inline constexpr int32_t Added = 1040, Changed = 1042, TemplateAdded = 1189, TemplateChanged = 1190, TemplateDeleted = 1191,
                         GroupEditTotal = 1210, GroupEditPerson = 1212;
}
