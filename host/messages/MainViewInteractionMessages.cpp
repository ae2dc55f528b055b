// Message texts of the main window's tree menu, its folder drag and the credential requests it makes.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages mainViewInteractionMessages{{
    {548, "(Read only) "},
    {1324, "You do not have permission to add credentials."},
    {1325, "You do not have permission to view credentials."},
    {3026, "Search All Groups..."},
    {3027, "Saved Searches of All Groups..."},
    {3028, "Refine the Search Results..."},
    {3029, "Saved Searches of the Search Results..."},
    {3030, "Search this Group..."},
    {3031, "Saved Searches of this Group..."},
    {3032, "Search this Folder..."},
    {3033, "Saved Searches of this Folder..."},
    {3238, "A person in this folder is being edited. The folder cannot be moved until that person is closed."},
    {3343, "Do you want to move the folder here, with all its subfolders?"},
}};

} // namespace

} // namespace host
