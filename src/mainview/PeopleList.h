#pragma once
// The people lists: one row per person of a scope, after the special rows that add a person or show
// the credentials without an owner. The procedures take the list control and keep no state; the main
// window's lvwPeople and the person list of the credential-assignment window are filled alike.
#include "hostapi/PersonQuery.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <cstdint>

namespace controls {
class ColumnHeadersCollection;
class ListItem;
class ListView;
}

namespace mPublic {

// Tags of the special rows, in the order they are added.
enum PersonRowTag : int32_t {
    PRT_AddPerson = -99,              // equals UnsavedPersonId
    PRT_AddPersonFromTemplate = -98,
    PRT_UnassignedCredentials = -1,   // equals UnassignedOwnerId
    PRT_GuestCredentials = -2,        // equals GuestOwnerId
};

// Pictures of ImageList1 that the rows show.
namespace PeopleListImage {
inline constexpr int Person = 1;
inline constexpr int OwnerlessCredentials = 3;
inline constexpr int AddPerson = 9;
}

// The user-defined fields that the people list shows as columns 5 to 18.
inline constexpr int PeopleListUDFColumns = 14;

// Refills the list: the special rows unless NoSpecialRows (the credential rows only outside a folder),
// then one unselected row per person of the query; the list ends visible, sorted by its sort column,
// and the status bar is recounted, also after an error.
void LoadPeopleListV3(controls::ListView& list, hostapi::PersonQuery& query, bool NoSpecialRows);

// The statements of a fill, read in bulk. The persons of the query's scope (LastName, FirstName,
// MiddleName, HostUserId); and the values of user-defined fields 1 to 14 (UserID, FieldNo, Value) of
// the PersonCount persons of that scope, merged by person: on SQLite, when they are most of the site,
// those of everyone (one pass over the table costs less than a seek per person). Empty without a scope.
hostapi::BoundSql PeopleRowsStatement(hostapi::PersonQuery& query);
hostapi::BoundSql FieldValuesStatement(hostapi::PersonQuery& query, int PersonCount);

// Refresh False appends the columns of user-defined fields 1 to 14 (keys "UDF1" … "UDF14"); True gives
// those columns their current captions.
void LoadPeopleListHeader(controls::ListView& list, bool Refresh);

// Text, Tag and sub-items of a row from the current record of a people query.
void SetPersonRow(controls::ColumnHeadersCollection& headers, controls::ListItem& row, const adodb::Recordset& record);

// The people query of one person within the scope of the main window's selected tree node: no row when
// the person lies outside that scope. Empty after an error.
hostapi::BoundSql BuildSetPersonRowQuery(int32_t HostUserId);

// Adds the person's row when the person is inside the selected node's scope (without looking for a
// row that lists the person already).
void AddPersonToPersonList(controls::ListView& list, int32_t HostUserId);
// Refreshes the person's row; removes it when the person has left the scope, adds it when missing.
void UpdatePersonInPersonList(controls::ListView& list, int32_t HostUserId);
// Removes the first row tagged with the id.
void DeletePersonFromPersonList(controls::ListView& list, int32_t HostUserId);

// Selected person rows (special rows never count) of a multi-select list, 2 at most with StopAtTwo;
// on a single-select list 1 when any row is selected. 0 after an error.
int16_t GetSelectCount(controls::ListView& list, bool StopAtTwo);
// Every row unselected.
void ClearAllSelectedListItems(controls::ListView& list);

} // namespace mPublic
