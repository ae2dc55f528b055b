// Message texts of group edit and of person templates.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages groupEditTemplateTexts{{
    {3384, "The persons below are in use and cannot be changed as a group:"},
    {3438, "The marked values will be stored for every person being edited."},
    {3439, "Do you want to go on?"},
    {3383, "A person template needs a name that no other person template has."},
    {3065, "You are not allowed to add person templates."},
    {3066, "You are not allowed to view person templates."},
    {3069, "You are not allowed to delete person templates."},
}};

} // namespace

} // namespace host
