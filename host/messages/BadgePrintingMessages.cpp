// Message texts of badge printing and the badge template list.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages badgePrintingTexts{{
    {511, "(None)"},
    {3099, "Not Printed"},
    {3100, "Previewed"},
    {3101, "Printed"},
    {3102, "Print Limit Reached"},
    {3103, "Needs Confirmation"},
    {3494, "The badge of credential %1 has reached its print limit. Print it anyway?"},
    {3495, "Badge Printing"},
    {3496, "No badge has been confirmed as printed correctly. Mark every badge requiring confirmation as not printed?"},
}};

} // namespace

} // namespace host
