#pragma once
// The stand-in of the host's helper object that turns the registry value into the application-role
// password and tells whether the operator is an administrator.
//
// The registry value is base64(nonce | secretbox ciphertext) of the password, sealed with a 32-byte key
// that lives in a separate key file readable by its owner only. The key file is named by the setting
// "Tessivar/ApplicationRoleKeyFile" of the registry settings file; by default it lies beside that file
// with the extension ".key".
#include "hostapi/OutsideObjects.h"

#include <QString>

namespace host {

class StandInAubrin : public hostapi::Aubrin {
public:
    // An empty text when the value cannot be opened (no key, a key file others may read, a wrong key,
    // a garbled value): the role's activation then fails.
    QString DecryptApplicationRole(const QString& value) override;
    void setADODB(adodb::ConnectionPtr connection) override { connection_ = std::move(connection); }
    bool IsCurrentOperatorAdminitratorsMember() override;

private:
    adodb::ConnectionPtr connection_;
};

// The key file that goes with a registry settings file.
QString ApplicationRoleKeyFile(const QString& registryFile);

// A new random role password (never built in, never shown).
QString GenerateRolePassword();

// Seals the password with a new key: writes the key file (mode 0600) and the registry value of the role.
// Raises platform::ComError when a file cannot be written.
void WriteApplicationRoleSecret(const QString& registryFile, const QString& password);

} // namespace host
