// Group names are unique, and folder names unique under one parent, without regard to letter case: two
// workstations that add one name at the same moment get one row, and the other's store fails.
#include "host/Registrars.h"

namespace host {

namespace {

const Migration uniqueNames{131, QStringLiteral("unique group and folder names"), [](adodb::Connection& c) {
    c.Execute(QStringLiteral("drop index ix_PersonGroups_Name"));
    c.Execute(QStringLiteral("create unique index ux_PersonGroups_Name on PersonGroups (lower(GroupName))"));
    c.Execute(QStringLiteral("drop index ix_PersonFolders_Parent"));
    c.Execute(QStringLiteral("create unique index ux_PersonFolders_Name on PersonFolders"
                             " (GroupID, ParentFolderID, lower(FolderName))"));
}};

} // namespace

} // namespace host
