// Message texts of saving a person: the checks of its values, the save right, the audit actions and the
// image store's boxes.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages personSaveTexts{{
    {563, "You do not have permission to save this record."},
    {659, "Added"},
    {3378, "A value is required."},
    {3379, "This text is already used by another person."},
    {3380, "This number is already used by another person, or it is not a number."},
    {3381, "The value is not a valid date."},
    {3382, "The value is not a number."},
    {3388, "The photo could not be loaded from the database."},
    {3390, "The signature could not be loaded from the database."},
    {3431, "Person Not Saved"},
    {3432, "Correct these user-defined fields, then save the person again:"},
}};

} // namespace

} // namespace host
