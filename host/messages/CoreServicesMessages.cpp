// Message texts of the record locks and the change log.
#include "host/Registrars.h"

namespace host {

namespace {

const Messages coreServicesMessages{
    // The names of the indexed commands 1 to 12, as the change log writes them.
    {1737, "Indexed Command 1"},
    {1738, "Indexed Command 2"},
    {1739, "Indexed Command 3"},
    {1740, "Indexed Command 4"},
    {1741, "Indexed Command 5"},
    {1742, "Indexed Command 6"},
    {1743, "Indexed Command 7"},
    {1744, "Indexed Command 8"},
    {1745, "Indexed Command 9"},
    {1746, "Indexed Command 10"},
    {1747, "Indexed Command 11"},
    {1748, "Indexed Command 12"},
};

} // namespace

} // namespace host
