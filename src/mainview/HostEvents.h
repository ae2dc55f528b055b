#pragma once
// The host's software events that the main window applies, and how it reads their values.
#include <QString>
#include <QVariant>
#include <cstdint>

namespace mainview {

namespace SoftwareEvent {
inline constexpr int32_t First = 1037, Last = 1155;
inline constexpr int32_t CredentialAdded = 1037, CredentialDeleted = 1038, CredentialChanged = 1039,
                         PersonAdded = 1040, PersonDeleted = 1041, PersonChanged = 1042,
                         CredentialAssigned = 1154, CredentialUnassigned = 1155;
// One person of several deleted together, and the count of such a deletion.
inline constexpr int32_t PersonDeletedInBatch = 1181, PersonsDeleted = 1182;
}

// Value 4 of an event text: its leading number (0 when none), rounded; an error beyond 32 bits.
int32_t EventWorkstation(const QString& value);
// Value 7 of a person event: a number and nothing else, rounded to 32 bits; error 13 otherwise.
int32_t StrictPersonId(const QString& value);
// Whether a sync message's sender is this workstation, compared as numbers where both are numbers.
bool IsOwnWorkstation(const QVariant& sender, const QVariant& workstationId);

} // namespace mainview
