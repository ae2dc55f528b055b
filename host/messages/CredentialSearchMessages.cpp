// Message texts of the credential search windows (find, several people, find and assign).
#include "host/Registrars.h"

namespace host {

namespace {

const Messages credentialSearchTexts{{
    {187, "No matching credential was found."},
    {222, "There are no unassigned credentials."},
    {223, "Assign Credential"},
    {263, "Assign Credential to Person: %1, %2"},
    {2581, "PID"},
    {2582, "Last Name"},
    {2583, "First Name"},
    {2584, "IDF"},
    {2585, "CID"},
    {2586, "Function"},
    {2587, "Description"},
    {2588, "Status"},
    {2589, "Comment"},
    {2590, "Expires On"},
    {2591, "Last Access"},
    {2592, "Last Door"},
    {2593, "Tag"},
    {2594, "Alert"},
    {2595, "Reference#"},
}};

} // namespace

} // namespace host
