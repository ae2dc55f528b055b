// Message texts of the person editor panel.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages personEditorTexts{{
    {136, "<New Record>"},
    {1355, "You do not have permission to add person records."},
    {2575, "Mr."},
    {2576, "Mrs."},
    {2577, "Ms."},
    {2578, "Dr."},
    {2579, "Jr."},
    {2580, "Sr."},
    {3385, "cannot be unchecked: every person belongs to this group."},
    {3425, "The text is longer than 32 characters and has been cut."},
}};

} // namespace

} // namespace host
