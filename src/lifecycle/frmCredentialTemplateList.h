#pragma once
// The credential templates a credential may be linked to.
#include <cstdint>

class QComboBox;

namespace mPublic {

// Empties the combo, then lists by description every credential template the operator may use and the
// credential's current template (even when no longer granted), each with its CredentialId as item data.
// The built-in template 1 is never offered. Nothing is selected.
void LoadLinkedTemplateCombo(QComboBox& Combo, int32_t CurrentTemplateId);

} // namespace mPublic
