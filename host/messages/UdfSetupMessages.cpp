// Message texts of the user-defined field setup, the field type and colour names and the image
// placeholders.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages udfSetupMessages{
    // Grid headings.
    {525, "No."},
    {526, "Caption"},
    {527, "Type"},
    {528, "List Items"},
    {530, "(none)"},
    {531, "Edit list..."},
    {2672, "Req."},
    {2673, "Color"},
    {2674, "Tab"},
    // List items too long.
    {1671, "A list item is too long."},
    {1700, "Each item of a list may hold at most 50 characters."},
    // Fewer fields.
    {3497, "Fields above number %1 will be removed, together with every value stored in them.%2"
           "This takes effect at once and cannot be undone. Continue?"},
    // Field types.
    {2708, "Text"},
    {2709, "Drop Down"},
    {2710, "Drop Down List"},
    {2711, "Drop Down (sorted ascending)"},
    {2712, "Drop Down (sorted descending)"},
    {2713, "Drop Down List (sorted ascending)"},
    {2714, "Drop Down List (sorted descending)"},
    {2945, "Date"},
    {2946, "Numeric"},
    {2947, "Unique Number"},
    {2948, "Automatic Unique Number"},
    {2949, "Automatic Sequential Number"},
    {2980, "Unique Text"},
    // Caption colours.
    {2715, "Black"},
    {2716, "Navy"},
    {2717, "Green"},
    {2718, "Teal"},
    {2719, "Maroon"},
    {2720, "Purple"},
    {2721, "Olive"},
    {2722, "Silver"},
    {2723, "Gray"},
    {2724, "Blue"},
    {2725, "Lime"},
    {2726, "Aqua"},
    {2727, "Red"},
    {2728, "Fuchsia"},
    {2729, "Yellow"},
    {2730, "White"},
    // Removing an image placeholder.
    {1830, "Remove the selected image placeholder?"},
    {1831, "Images stored under it are kept, but no person shows them any more."},
};

} // namespace

} // namespace host
