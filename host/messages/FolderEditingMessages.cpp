// Message texts of the tree's editing: names of groups and folders, folder moves and people dropped
// onto the tree.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages folderEditingTexts{{
    {3036, "Enter the name of the new person group:"},
    {3037, "A person group or folder with this name already exists here. Please choose another name."},
    {3038, "Enter the name of the new person folder:"},
    {3039, "The name must have 1 to 32 characters and cannot contain a comma."},
    {3257, "You do not have permission to move person folders."},
    {3258, "The folder is already in the selected location."},
    {3259, "A folder cannot be moved into one of its own sub-folders."},
    {3263, "The change cannot be made while person records are being edited:"},
    {3330, "Do you want to move the selected people to the new location, or copy them there?"},
    {3331, "Move"},
    {3332, "Copy"},
    {3353, "Do you want to move the selected people to the new location?"},
    {3354, "Do you want to copy the selected people to the new location?"},
}};

} // namespace

} // namespace host
