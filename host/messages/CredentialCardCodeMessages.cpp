// Message texts of the credential editor's keypad code and expiration frames.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages credentialCardCodeMessages{{
    {1341, "The PIN must have %1 digits, as many as the chosen length."},
    {1342, "PIN Length"},
    {1343, "The PIN 123 is too easy to guess. Please choose another PIN."},
    {1344, "Invalid PIN"},
    {1345, "Another credential already holds this PIN. Keep it anyway?"},
    {1701, "This credential is disabled."},
    {1702, "Do you want to enable it again now that it no longer expires?"},
}};

} // namespace

} // namespace host
