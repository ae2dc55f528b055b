#pragma once
// Giving an existing credential to a person (or to the guest owner).
#include <cstdint>

namespace mPublic {

// Gives the credential to the person while it is still unassigned: the person is locked against other
// workstations for the time of the write (the guest owner -2 has nothing to lock), the owner written,
// the credential's values that depend on the new owner's fields recomputed, event 1154 logged. A
// credential that another workstation assigned meanwhile is refused with a box; a credential without a
// row writes nothing. A person lock this workstation already held (the docked person editor's) stays with
// its holder. Answers whether the credential now belongs to HostUserId by this call.
bool AssignCredentialToPerson(int32_t CredentialId, int32_t HostUserId);

inline constexpr int32_t CredentialAssignedEvent = 1154;

} // namespace mPublic
