// Message texts of the people list, the credential list and the status bar.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages peopleListTexts{{
    {256, "Person Properties"},
    {257, "Person Properties (read only)"},
    {532, "Unassigned"},
    {533, "Guest"},
    {534, "Disabled"},
    {535, "Active"},
    {536, "Inactive"},
    {537, "Never"},
    {630, "Add New Credential"},
    {631, "Add New Credential from Template"},
    {650, "People: %1"},
    {651, "Assigned Credentials: %1"},
    {652, "Unassigned Credentials: %1"},
    {653, "Guest Credentials: %1"},
    {1832, "Multiple Functions"},
    {3040, "Add New Person"},
    {3309, "Add New Person from Template"},
    {3310, "Unassigned Credentials"},
    {3311, "Guest Credentials"},
}};

} // namespace

} // namespace host
