#pragma once
// The credential lists and the main window's status bar. A credential list shows one row per
// credential of an owner (a person, the unassigned owner -1 or the guest owner -2), after two rows that
// add a credential; the search and assignment windows fill their own lists row by row with the same row
// procedure, with their person columns ahead of the credential columns (SubItemOffset).
#include "platform/adodb/Adodb.h"

#include <QHash>
#include <QString>
#include <cstdint>

namespace controls {
class ListItem;
class ListView;
}

namespace mPublic {

// Tags of the special rows, in this order.
enum CredentialRowTag : int32_t {
    CRT_NewCredential = -99,
    CRT_NewFromTemplate = -98,
};

inline constexpr int32_t UnassignedOwnerId = -1;
inline constexpr int32_t GuestOwnerId = -2;

// Pictures of ImageList1 that the rows show.
namespace CredentialListImage {
inline constexpr int Credential = 2;
inline constexpr int AddCredential = 9;
}

// A collection of ids: the id's decimal text as key, the id as item.
using IdCollection = QHash<QString, int32_t>;

// Refills the list with the owner's credentials (templates never), the special rows first unless
// NoSpecialRows, and makes it visible. Without KeepSelection the first credential row is selected; with
// it the credentials selected before are selected again, found by their CredentialId.
void LoadCredentialsForUser(controls::ListView& list, int32_t HostUserId, bool KeepSelection, bool NoSpecialRows);

// Shows the "Last Access" and "Last Door" columns (those of sub-items SubItemOffset + 7 and + 8) while
// ShowLastAccess is on and hides them while it is off.
void SetLastAccessColumnWidths(controls::ListView& list, int16_t SubItemOffset);

// The row's Tag and its eleven credential sub-items (from SubItemOffset + 1) from the current
// UserCredentials record; shows or hides the last-access columns.
void SetCredentialRowSubitems(controls::ListView& list, controls::ListItem& row, const adodb::Recordset& record,
                              int16_t SubItemOffset);

// The name of the credential's one function, host message 1832 when it has more, "" when none.
QString GetFunctionSummaryDescription(int32_t CredentialId);

// The last access time and door of the credential, "" when none is recorded. The time is given when it
// is known, also when the door is not.
void GetLastAccessForCredential(int32_t CredentialId, QString& LastAccess, QString& LastDoor);

// The names of a credential's owner; host message 532 or 533 as the last name of the unassigned and
// the guest owner.
void GetPersonNamesForCredential(int32_t HostUserId, QString& FirstName, QString& LastName);

// Recounts the first four panels of the main window's status bar.
void UpdateStatusBar();

// Removes every row whose Tag is an item of the collection (errors ignored).
void RemoveListItemsInCollection(const IdCollection& ids, controls::ListView& list);
// Removes every row whose Tag equals the id (errors ignored).
void RemoveListItemsById(int32_t id, controls::ListView& list);

// Re-reads the credential and refills the row's Tag and sub-items; the row's text stays.
void RefreshCredentialListEntry(controls::ListView& list, controls::ListItem& row, int32_t CredentialId,
                                int16_t SubItemOffset);

} // namespace mPublic
