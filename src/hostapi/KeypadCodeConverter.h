#pragma once
// KeypadCodeConverter: the form in which a keypad code is stored (UserCredentials.KPCode, at most 32
// characters) and back. FromStored of ToStored gives the typed code back; the same code always gives the
// same stored form, so searches compare stored forms.
#include <QString>

namespace hostapi {

class KeypadCodeConverter {
public:
    virtual ~KeypadCodeConverter() = default;
    // The stored form of a code as typed (trimmed); an empty code stays empty.
    virtual QString ToStored(const QString& code) = 0;
    // The code as typed; empty for an empty or unreadable stored form.
    virtual QString FromStored(const QString& stored) = 0;
};

} // namespace hostapi
