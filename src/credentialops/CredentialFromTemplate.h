#pragma once
// New credentials made from a credential template without opening the editor (batch enrolment).
#include <QString>
#include <cstdint>

namespace mPublic {

// Creates one unassigned credential from the template with the given codes and works out its relative
// activation and expiration dates. The new CredentialId, or -1 when an error was reported; the stored
// procedure may also answer 0, which callers treat as a failure like any result below 1.
int32_t AutoAddCredentialFromIDF2Template(int32_t TemplateId, const QString& VorkaCode, const QString& CardData,
                                          const QString& CardRef);

} // namespace mPublic
