// Message texts of the relative-time shortcut dialog and the reissue dialog.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages lifecycleSetupMessages{
    // The reasons of a reissue (656-658, 3050-3056) are the credential status comments, registered
    // with the credential operations' texts.
    {2670, "Please choose a reason for the reissue."},
    {3255, "Please enter an offset and a display text for the shortcut."},
};

} // namespace

} // namespace host
