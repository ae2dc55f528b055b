// Message texts of the relative-time shortcut dialog and the reissue dialog.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages lifecycleSetupMessages{
    // Reasons of a reissue: the first three are always offered, the others when the site has named them.
    {656, "Lost"},
    {657, "Stolen"},
    {658, "Damaged"},
    {3050, "Worn out"},
    {3051, "Name changed"},
    {3052, "<Reserved 3>"},
    {3053, "<Reserved 4>"},
    {3054, "<Reserved 5>"},
    {3055, "<Reserved 6>"},
    {3056, "<Reserved 7>"},
    {2670, "Please choose a reason for the reissue."},
    {3255, "Please enter an offset and a display text for the shortcut."},
};

} // namespace

} // namespace host
