/*
 * Gives hostapi one factory for each credential class it may be asked for; every run of a factory
 * makes a new shared object, so callers do not share state through it.
 */
#include "host/CredentialClasses.h"

#include "host/StandInCardFormats.h"
#include "host/StandInCredentialFunction.h"
#include "host/StandInEnrollmentStation.h"
#include "host/StandInKeypadCodes.h"
#include "hostapi/OutsideObjects.h"

namespace host {

void RegisterCredentialClasses()
{
    hostapi::RegisterClass<hostapi::Lumet32>([] { return std::make_shared<StandInLumet32>(); });
    hostapi::RegisterClass<hostapi::CredentialFunction>([] { return std::make_shared<StandInCredentialFunction>(); });
    hostapi::RegisterClass<hostapi::EnrollmentStation>([] { return std::make_shared<StandInEnrollmentStation>(); });
    hostapi::RegisterClass<hostapi::KeypadCodeConverter>([] { return std::make_shared<StandInKeypadCodeConverter>(); });
    // Unlike the others, this is hostapi's own class, created directly without a host subclass.
    hostapi::RegisterClass<hostapi::FunctionControllerEntry>([] { return std::make_shared<hostapi::FunctionControllerEntry>(); });
}

} // namespace host
