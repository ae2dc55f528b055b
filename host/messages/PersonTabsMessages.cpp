// Message texts of the person editor's tabs.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages personTabsTexts{{
    {1358, "You do not have permission to view any page of the person record."},
}};

} // namespace

} // namespace host
