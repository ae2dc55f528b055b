#include "host/CredentialClasses.h"

#include "host/StandInCardFormats.h"
#include "hostapi/OutsideObjects.h"

namespace host {

void RegisterCredentialClasses()
{
    hostapi::RegisterClass<hostapi::Lumet32>([] { return std::make_shared<StandInLumet32>(); });
}

} // namespace host
