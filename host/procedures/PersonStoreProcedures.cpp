// Stored procedures behind saving a person: a new image row, and the memberships of a person in a
// group or a folder.
#include "host/Registrars.h"

namespace host {

namespace {

// qrv_CreateNewUserImageRecord(UserImageId output): a UserImages row without an image; its id comes back.
adodb::Recordset createNewUserImageRecord(adodb::ProcedureCall& call)
{
    const QVariant id = call.connection.ExecuteScalar(
        QStringLiteral("insert into UserImages (Image) values (NULL) returning UserImageId"));
    call.setOutput(0, id.toInt());
    return adodb::Recordset();
}

// The membership row of a person, added unless it exists (the pair is unique): callers walk every level of a branch and
// call again where the person is already a member.
void addMembership(adodb::ProcedureCall& call, const QString& table, const QString& column)
{
    const int32_t person = call.arg(0).toInt();
    const int32_t target = call.arg(1).toInt();
    call.connection.Execute(
        QStringLiteral("insert into %1 (%2, HostUserID) values (?, ?) on conflict do nothing").arg(table, column),
        {target, person});
}

// qrv_TSCopyPersonToPersonGroup(HostUserID, PersonGroupID)
adodb::Recordset copyPersonToPersonGroup(adodb::ProcedureCall& call)
{
    addMembership(call, QStringLiteral("PersonGroupsToPersons"), QStringLiteral("PersonGroupID"));
    return adodb::Recordset();
}

// qrv_TSCopyPersonToPersonFolder(HostUserID, PersonFolderID)
adodb::Recordset copyPersonToPersonFolder(adodb::ProcedureCall& call)
{
    addMembership(call, QStringLiteral("PersonFoldersToPersons"), QStringLiteral("PersonFolderID"));
    return adodb::Recordset();
}

const Procedure newImage{QStringLiteral("qrv_CreateNewUserImageRecord"), createNewUserImageRecord};
const Procedure toGroup{QStringLiteral("qrv_TSCopyPersonToPersonGroup"), copyPersonToPersonGroup};
const Procedure toFolder{QStringLiteral("qrv_TSCopyPersonToPersonFolder"), copyPersonToPersonFolder};

} // namespace

} // namespace host
