// The host's own texts of the function definition controller: why a definition is refused.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages functionDefinitionMessages{
    {90310, "Select a function."},
    {90311, "Select a function group."},
    {90312, "Select a door group."},
    {90313, "Add at least one controller and zone."},
    {90314, "Enter a deadman time of 0 to 65000 seconds."},
    {90315, "Select at least one controller."},
    {90316, "Select an indexed command."},
    {90317, "Select a threat level."},
    {90318, "This threat level cannot be sent to the controllers."},
    {90319, "The credential already has this function for the same group or controller and zone."},
};

} // namespace

} // namespace host
