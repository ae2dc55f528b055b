#pragma once
// PelmarkTSDeviceConfig.DeviceConfig, the optional device-configuration plug-in. The main window probes
// for it by creating it (error 429 when it is not installed) and opens it with itself, the host object
// and the shared connection; the plug-in may answer the window's Callback with "DeviceConfiguration".
#include "hostapi/NTConnection.h"
#include "hostapi/Parent.h"
#include "platform/adodb/Adodb.h"

namespace hostapi {

class DeviceConfig {
public:
    virtual ~DeviceConfig() = default;
    // Shows the configuration modally, owned by the owner's window. The host object and the connection
    // go by reference.
    virtual void ShowConfiguration(Parent& Owner, NTConnectionPtr& NTConnection, adodb::ConnectionPtr& DBConnection) = 0;
};

} // namespace hostapi
