// Message texts of the credential editor's OK and save.
#include "host/Registrars.h"

namespace host {

namespace {

// Pairs the numbers of the save checks and questions with their wording, in a constant private to
// this file. Number 659 is also listed in PersonSaveMessages.cpp with the same text, so both
// entries must change together. In 1698, %1 marks the template name's place.
const Messages credentialSaveMessages{{
    {659, "Added"},
    {1329, "The expiration date must be later than the activation date."},
    {1330, "Credential Validation"},
    {1331, "The VORKA code must have at least 8 characters."},
    {1332, "The PIN must have as many digits as the chosen PIN length."},
    {1698, "A credential template named '%1' already exists. Please choose another description."},
    {1721, "Please enter a description for the credential template."},
    {1880, "This credential has no functions. Save it anyway?"},
    {2809, "A credential with a deadman function cannot have a day, use or absentee limit. Choose \"No Limit\" or remove the deadman function."},
}};

} // namespace

} // namespace host
