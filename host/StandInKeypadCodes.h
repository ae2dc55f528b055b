#pragma once
// The stand-in keypad-code converter. The stored form is base64url (no padding) of an 8-byte tag and the
// code's bytes enciphered with XChaCha20 under that tag: the tag is a keyed hash of the code, so equal
// codes give equal stored forms (searchable by index) and the tag checks the code when it is read back.
// Codes have at most 16 characters, which gives at most 32 characters stored.
//
// The site secret is a 32-byte key in a file of the host's settings: the one the registry settings
// file names with "Tessivar/KeypadCodeKeyFile", by default beside it with the suffix ".keypad.key". It is
// made on first use; every workstation of a site needs the same file.
#include "hostapi/KeypadCodeConverter.h"

#include <QByteArray>

namespace host {

// The site secret, made when it does not exist yet.
QByteArray KeypadCodeSecret();

class StandInKeypadCodeConverter : public hostapi::KeypadCodeConverter {
public:
    // A code longer than 16 characters raises an error: it has no stored form.
    QString ToStored(const QString& code) override;
    QString FromStored(const QString& stored) override;
};

} // namespace host
