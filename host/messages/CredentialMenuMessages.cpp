// Message texts of the credential context menu and of the assign person to credentials window.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages credentialMenuTexts{{
    {176, "This credential has expired and has been deleted from the controllers. It cannot be downloaded."},
    {188, "Credential %2 has no badge template. It cannot be %1."},
    {189, "%1 Badge"},
    {258, "&Assign..."},
    {260, "&Unassign"},
    {486, "No Card or Keypad Code"},
    {1783, "This credential is not activated yet. It cannot be downloaded."},
    {1921, "Delete the selected credentials?"},
    {3109, "printed"},
    {3110, "previewed"},
    {3111, "edited"},
    {3490, "There is no person you may assign credentials to."},
    {3491, "Assign Person to Credentials"},
    {3492, "Select the person to assign the credentials to."},
}};

} // namespace

} // namespace host
