#pragma once
// The stand-in of the host's helper object that turns the registry value into the application-role
// password and tells whether the operator is an administrator.
//
// The registry value is base64(nonce | secretbox ciphertext) of the password, sealed with a 32-byte key
// that lives in a separate key file readable by its owner only. The key file is named by the setting
// "Tessivar/ApplicationRoleKeyFile" of the registry settings file; by default it lies beside that file
// with the extension ".key".
#include "hostapi/OutsideObjects.h"

#include <QByteArray>
#include <QString>
#include <cstddef>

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

// The key file that a setting of the registry settings file names (relative to that file), by default
// beside it with the file's base name and the suffix.
QString NamedKeyFile(const QString& registryFile, const QString& setting, const QString& suffix);

// The key file that goes with a registry settings file.
QString ApplicationRoleKeyFile(const QString& registryFile);

// A 32-byte key kept in a file of its owner's: read (empty when the file is missing, malformed or open to
// group or others) and written (mode 0600; raises platform::ComError when it cannot be written).
QByteArray ReadKeyFile(const QString& path);
void WriteKeyFile(const QString& path, const unsigned char* key, size_t size);

// A new random role password (never built in, never shown).
QString GenerateRolePassword();

// Seals the password with a new key: writes the key file (mode 0600) and the registry value of the role.
// Raises platform::ComError when a file cannot be written.
void WriteApplicationRoleSecret(const QString& registryFile, const QString& password);

} // namespace host
