// What shows a record lock's holder alive: the holding process (its machine and process id), on
// PostgreSQL its server session, and the lease the holder renews (what SQLite goes by). A lock whose
// holder is gone can then be taken over instead of waiting for a workstation of the same name to start.
#include "host/Registrars.h"

namespace host {

namespace {

const Migration lockHolders{115, QStringLiteral("holders of record locks"), [](adodb::Connection& c) {
    for (const char* s : {"alter table ComponentLocks add column HolderProcess VARCHAR(100) DEFAULT ''",
                          "alter table ComponentLocks add column HolderSession VARCHAR(64) DEFAULT ''",
                          "alter table ComponentLocks add column LeaseUntil TIMESTAMP"})
        c.Execute(QString::fromLatin1(s));
}};

} // namespace

} // namespace host
