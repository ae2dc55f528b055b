// Message texts of the person editor's photo, signature and additional images.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages personImageTexts{{
    {1364, "Save the person first: images can be captured only for a saved record."},
    {1876, "Remove the image of '%1'?"},
    {1877, "Remove Image"},
    {3387, "The photo could not be shown:"},
    {3389, "The signature could not be shown:"},
}};

} // namespace

} // namespace host
