// Message texts of the credential operations: the option-change audit action, the status comments
// offered in the pickers (3050 to 3056 are the site's own; a "<reserved>" text is not offered) and the
// reader station's status.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages credentialOpsTexts{{
    {656, "Lost"},
    {657, "Stolen"},
    {658, "Damaged"},
    {661, "Changed Option"},
    {3050, "Replaced"},
    {3051, "Returned"},
    {3052, "<Reserved>"},
    {3053, "<Reserved>"},
    {3054, "<Reserved>"},
    {3055, "<Reserved>"},
    {3056, "<Reserved>"},
}};

} // namespace

} // namespace host
