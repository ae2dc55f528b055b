#pragma once
// The database of the stand-in host: its schema steps, run in version order, each once per database.
#include "platform/adodb/Adodb.h"

#include <QVector>

namespace host {

// Runs every registered schema step that the database has not had yet, in version order, each in its
// own transaction together with the record of its version (TSSchemaVersions), then brings the message
// texts of ResourceStrings up to date with the registered ones. Answers the versions applied now.
QVector<int> CreateOrUpgradeSchema(adodb::Connection& connection);

// The versions recorded as applied, in order.
QVector<int> AppliedSchemaVersions(adodb::Connection& connection);

// Writes the registered message texts into ResourceStrings: new numbers are added, the default text of
// known numbers is refreshed, a customised text (Value) is kept.
void SyncMessageTexts(adodb::Connection& connection);

} // namespace host
