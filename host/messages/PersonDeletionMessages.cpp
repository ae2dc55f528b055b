// Message texts of the person menu and the deletion of persons.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages personDeletionMessages{{
    {182, "You do not have permission to delete person records."},
    {1910, "Are you sure you want to delete the selected people from the system? Their credentials will be deleted too."},
    {3333, "Are you sure you want to remove the selected people?"},
}};

} // namespace

} // namespace host
