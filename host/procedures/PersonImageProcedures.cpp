// Stored procedures of the person editor's additional images: the placeholders with a person's images,
// and a new link of a person to an image.
#include "host/Registrars.h"

namespace host {

namespace {

// qrv_FetchImagePlaceHolderInfoForUser(UserId): one row per placeholder, by id, with the person's image
// and description where the person has one for it; for id 0 every placeholder without an image.
adodb::Recordset fetchImagePlaceHolderInfoForUser(adodb::ProcedureCall& call)
{
    const int32_t person = call.arg(0).toInt();
    return call.connection.Execute(
        QStringLiteral("select p.ImagePlaceHolderId, p.caption as ImagePlaceHolderCaption, a.UserImageID as UserImageId,"
                       " a.Description"
                       " from ImagePlaceHolders p"
                       " left join UsersToAdditionalImages a on a.ImagePlaceHolderId = p.ImagePlaceHolderId"
                       " and a.UserID = ? and a.UserID <> 0"
                       " order by p.ImagePlaceHolderId"),
        {person});
}

// qrv_AddAdditionalImageUserRecord(UserId, ImagePlaceHolderId, UserImageId, Description)
adodb::Recordset addAdditionalImageUserRecord(adodb::ProcedureCall& call)
{
    call.connection.Execute(QStringLiteral("insert into UsersToAdditionalImages (UserID, ImagePlaceHolderId, UserImageID, Description)"
                                           " values (?, ?, ?, ?)"),
                            {call.arg(0).toInt(), call.arg(1).toInt(), call.arg(2).toInt(), call.arg(3).toString()});
    return adodb::Recordset();
}

const Procedure fetchInfo{QStringLiteral("qrv_FetchImagePlaceHolderInfoForUser"), fetchImagePlaceHolderInfoForUser};
const Procedure addLink{QStringLiteral("qrv_AddAdditionalImageUserRecord"), addAdditionalImageUserRecord};

} // namespace

} // namespace host
