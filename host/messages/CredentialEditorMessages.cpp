// Message texts of the credential class and the credential editor's opening.
#include "host/Registrars.h"

namespace host {

namespace {

// Pairs message numbers with the credential editor's texts. Text 541 has a place, %1, for the id,
// while 544 serves where there is none yet. Refusals are worded separately for templates and for
// credentials, so a change to one usually concerns its counterpart.
const Messages credentialEditorMessages{{
    {541, "ID: %1"},
    {544, "ID: <New>"},
    {548, "(Read only) "},
    {550, "New Credential Template"},
    {551, "You do not have permission to add credential templates."},
    {556, "You do not have permission to view credential templates."},
    {558, "You do not have permission to delete credential templates."},
    {660, "Deleted"},
    {1324, "You do not have permission to add credentials."},
    {1325, "You do not have permission to view credentials."},
    {1326, "You do not have permission to delete credentials."},
    {1334, "You do not have permission to view any part of this credential."},
    {3104, "Initial Issue"},
}};

} // namespace

} // namespace host
