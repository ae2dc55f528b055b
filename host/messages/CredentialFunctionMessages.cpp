// Message texts of the credential editor's functions tab.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages credentialFunctionMessages{
    {3549, "Your Role does not have permission to edit functions of this door group."},
    {3550, "Your Role does not have permission to delete functions of this door group."},
};

} // namespace

} // namespace host
