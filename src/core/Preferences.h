#pragma once
// Preferences (TSPreferences), the product's global properties (MiscProperties), this computer's name
// and the enrolment-station port kept in this workstation's record.
#include <QString>
#include <cstdint>

namespace mPublic {

// The preference's value read as the number at its start ("25x" reads 25, "abc" and "" read 0), as
// decimal text; the default, unchanged, when the preference has no row.
QString LoadPreference(const QString& name, const QString& defaultValue);
// Stores the value (as typed) under the name, creating the row when there is none; False when
// nothing could be stored.
bool SavePreference(const QString& name, const QString& value);
// The Value of the MiscProperties row of that name; empty text when there is none.
QString GetGLobalProperty(const QString& name);

// This computer's name: the one every lock comparison and the workstation record use.
QString GetLocalComputerName();

// The enrolment-station port stored for this computer; 0 when it has no workstation record.
int16_t GetEnrollmentStationPortAddress();
// Stores the port for this computer.
void SaveEnrollmentStationPortAddress(int16_t port);

} // namespace mPublic

namespace core {

// The name this workstation goes by, when it is not the machine's own: a site that runs two
// workstations on one machine, or a test that plays one. An empty text goes back to the machine's
// name in capitals (or the environment variable TESSIVAR_COMPUTER_NAME when set). Cleared when the
// app-wide state is reset for a test.
void SetLocalComputerName(const QString& name);

// The number at the start of a text, as the settings are read: leading blanks skipped, an optional
// sign, digits with an optional fraction and exponent; 0 when the text does not begin with a number.
double LeadingNumber(const QString& text);

} // namespace core
