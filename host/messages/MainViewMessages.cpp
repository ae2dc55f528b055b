// Message texts of the main window, its folder tree and the docked person editor's checks.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages mainViewMessages{{
    {179, "The person record has been changed. Do you want to save the changes?"},
    {180, "Save Changes"},
    {1357, "You do not have permission to view person records."},
    {1359, "Please enter both the first name and the last name of the person."},
    {1673, "Credentials"},
    {3430, "You have not been granted access to any person group. Please contact your system administrator."},
}};

} // namespace

} // namespace host
