// Message texts of the ID scan import.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages idScanTexts{{
    {3386, "The scanned data will replace the data of the person shown. Import the scan?"},
}};

} // namespace

} // namespace host
