// Message texts of the date services: the names of the relative-time rules.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages coreDialogsMessages{
    {1778, "Time of day"},
    {1779, "Days"},
    {1780, "Weeks"},
    {1781, "Months"},
    {1782, "Years"},
};

} // namespace

} // namespace host
