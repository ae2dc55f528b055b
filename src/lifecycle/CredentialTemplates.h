#pragma once
// The credential templates as the rest of the component uses them without asking the operator.
#include <cstdint>

namespace mPublic {

// The built-in credential template, used when no template is flagged as the default.
inline constexpr int32_t BuiltInCredentialTemplateId = 1;

// The template flagged as the default (the first the database returns when several are), else the
// built-in one; a failed query is reported and answers the built-in one.
int32_t GetDefaultCredentialTemplate();

// Whether the row of this id is a credential template (False for a credential or no row at all).
bool IsCredentialTemplate(int32_t CredentialId);

} // namespace mPublic
