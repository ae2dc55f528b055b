// Stored procedures of the tree's editing: a new group, a new folder, and a new person made from a
// person template.
#include "host/Registrars.h"

#include <QDateTime>

namespace host {

namespace {

// qrv_TSAddPersonGroup([ID] output, [Name]): one group row; its key comes back in [ID]. A name that is
// taken (the unique index) fails the store.
adodb::Recordset addPersonGroup(adodb::ProcedureCall& call)
{
    const QVariant id = call.connection.ExecuteScalar(
        QStringLiteral("insert into PersonGroups (GroupName) values (?) returning PersonGroupId"), {call.arg(1).toString()});
    call.setOutput(0, id.toInt());
    return adodb::Recordset();
}

// qrv_TSAddPersonFolder([ID] output, [Name], [ParentFolderID], [GroupID]): one folder row; its key in [ID].
adodb::Recordset addPersonFolder(adodb::ProcedureCall& call)
{
    const QVariant id = call.connection.ExecuteScalar(
        QStringLiteral("insert into PersonFolders (FolderName, ParentFolderID, GroupID) values (?, ?, ?)"
                       " returning PersonFolderID"),
        {call.arg(1).toString(), call.arg(2).toInt(), call.arg(3).toInt()});
    call.setOutput(0, id.toInt());
    return adodb::Recordset();
}

// qrv_TSCreatePersonFromPersonTemplate(PersonTemplateId, HostUserId output): the template's Users row
// as a new person, with the template's field values, image references and memberships. The images
// stay the template's rows; the caller gives the person its own copies.
adodb::Recordset createPersonFromPersonTemplate(adodb::ProcedureCall& call)
{
    adodb::Connection& c = call.connection;
    const int32_t templateId = call.arg(0).toInt();
    const QVariant found = c.ExecuteScalar(
        QStringLiteral("select count(*) from Users where HostUserId = ? and IsPersonTemplate = 1"), {templateId});
    if (found.toInt() == 0)
        throw platform::ComError(platform::errnum::DatabaseError,
                                 QStringLiteral("The person template %1 does not exist.").arg(templateId),
                                 QStringLiteral("qrv_TSCreatePersonFromPersonTemplate"));
    const int32_t id = c.ExecuteScalar(
                            QStringLiteral("insert into Users (LastName, FirstName, MiddleName, Title, Suffix, PhotoID,"
                                           " SignatureId, LastUpdated, IsPersonTemplate, TemplateName)"
                                           " select LastName, FirstName, MiddleName, Title, Suffix, PhotoID, SignatureId, ?, 0, ''"
                                           " from Users where HostUserId = ? returning HostUserId"),
                            {QDateTime::currentDateTime(), templateId})
                           .toInt();
    c.Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value)"
                             " select ?, FieldNo, Value from UserDefinedFields where UserID = ?"),
              {id, templateId});
    c.Execute(QStringLiteral("insert into UsersToAdditionalImages (UserID, ImagePlaceHolderId, UserImageID, Description)"
                             " select ?, ImagePlaceHolderId, UserImageID, Description from UsersToAdditionalImages"
                             " where UserID = ?"),
              {id, templateId});
    c.Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID)"
                             " select PersonGroupID, ? from PersonGroupsToPersons where HostUserID = ?"),
              {id, templateId});
    c.Execute(QStringLiteral("insert into PersonFoldersToPersons (PersonFolderID, HostUserID)"
                             " select PersonFolderID, ? from PersonFoldersToPersons where HostUserID = ?"),
              {id, templateId});
    call.setOutput(1, id);
    return adodb::Recordset();
}

const Procedure group{QStringLiteral("qrv_TSAddPersonGroup"), addPersonGroup};
const Procedure folder{QStringLiteral("qrv_TSAddPersonFolder"), addPersonFolder};
const Procedure fromTemplate{QStringLiteral("qrv_TSCreatePersonFromPersonTemplate"), createPersonFromPersonTemplate};

} // namespace

} // namespace host
