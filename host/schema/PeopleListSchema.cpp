// Tables and indexes of the people and credential lists: the door access events that give a
// credential's last access, the person search's results and saved searches, and the indexes that keep
// the lists and the status-bar counts fast on large sites.
#include "host/Registrars.h"
#include "host/SchemaWords.h"

namespace host {

namespace {

void run(adodb::Connection& c, std::initializer_list<const char*> statements)
{
    const QString key = sql::autoKey(c.engine());
    for (const char* s : statements) c.Execute(QString::fromUtf8(s).replace(QStringLiteral("{KEY}"), key));
}

const Migration peopleLists{140, QStringLiteral("people and credential lists"), [](adodb::Connection& c) {
    run(c, {
        // One row per credential presented at a door, as the controllers report it. DoorIndex is the
        // controller's zone number (ControllerControlZones.ControlZoneIndex); a door the controller no
        // longer knows, or an event without a door, leaves only the time.
        "create table HostAccessEvents (AccessEventId {KEY}, CredentialId INTEGER NOT NULL,"
        " ControllerId INTEGER, DoorIndex INTEGER, EventTime TIMESTAMP NOT NULL, Granted SMALLINT DEFAULT 1)",
        "create index ix_HostAccessEvents_Credential on HostAccessEvents (CredentialId, EventTime)",

        // A search of the person search object and the persons it found.
        "create table TSPersonSearches (SearchId {KEY}, ComputerName VARCHAR(64) DEFAULT '', StartedAt TIMESTAMP)",
        "create index ix_TSPersonSearches_Started on TSPersonSearches (StartedAt)",
        "create table TSPersonSearchResults (SearchId INTEGER NOT NULL, HostUserId INTEGER NOT NULL,"
        " PRIMARY KEY (SearchId, HostUserId))",

        // Saved searches keep their conditions, not their results; names are unique without regard to case.
        "create table TSSavedPersonSearches (SavedSearchId {KEY}, Name VARCHAR(50) NOT NULL, Definition TEXT NOT NULL,"
        " SavedBy INTEGER DEFAULT 0, SavedAt TIMESTAMP)",
        "create unique index ux_TSSavedPersonSearches_Name on TSSavedPersonSearches (lower(Name))",

        // The credential list of an owner and the three credential counts of the status bar are read
        // from this index alone.
        "create index ix_UserCredentials_OwnerTemplate on UserCredentials (HostUserId, IsTemplate)",
    });
}};

} // namespace

} // namespace host
