// Message texts of the credential editor's function summaries.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages functionSummaryMessages{
    // The headings of the control summary.
    {2089, "Function"},
    {2090, "Zone"},
    {2091, "Controller"},
};

} // namespace

} // namespace host
