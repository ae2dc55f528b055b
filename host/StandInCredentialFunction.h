#pragma once
// The stand-in function objects over UserCredentialFunctions and PanelCredentials, on the connection the
// component handed to the host's support objects (else the host's own).
#include "hostapi/CredentialFunction.h"
#include "platform/adodb/Adodb.h"

namespace host {

// The connection the host's outside objects work on: the one the component last gave its support
// objects, or the current host's own while it has given none.
void SetOutsideObjectConnection(const adodb::ConnectionPtr& connection);
adodb::Connection& OutsideObjectConnection();

class StandInCredentialFunction : public hostapi::CredentialFunction {
public:
    // UserCredentialFunctions keeps the group in HostZone, a master door group in MasterDoorGroupID
    // (HostZone -1), and for function 32 its function group in HostZone. A controller entry is a
    // PanelCredentials row whose DeadmanTime holds 0 to 65535 as a signed 16-bit value.
    bool Save() override;
    // An id without a row raises an error.
    void Load(int32_t credentialFunctionId, const QString& key, bool withControllers) override;
};

} // namespace host
