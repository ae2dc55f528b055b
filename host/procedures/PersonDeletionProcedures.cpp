// Stored procedures of the deletion of persons: the person with everything kept for it, and the
// controllers that hold a list of credentials.
#include "host/Registrars.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace host {

namespace {

// sp_DeleteUser(HostUserId): the person or template with its memberships, field values, certificates,
// own images and credentials (each with its functions, controller rows and the rows kept with it). All
// or nothing, as every procedure runs in its own transaction.
adodb::Recordset deleteUser(adodb::ProcedureCall& call)
{
    const int32_t id = call.arg(0).toInt();
    auto& c = call.connection;
    const QString credentials = QStringLiteral("(select CredentialId from UserCredentials where HostUserId = ?)");
    c.Execute(QStringLiteral("delete from PanelCredentials where CredentialFunctionId in"
                             " (select CredentialFunctionId from UserCredentialFunctions where CredentialId in %1)")
                  .arg(credentials),
              {id});
    for (const char* table : {"UserCredentialFunctions", "TSCredentialReissueLog", "TSCancatenatedUDFCardData",
                              "Biometric_Credentials", "HostAccessEvents"})
        c.Execute(QStringLiteral("delete from %1 where CredentialId in %2").arg(QLatin1String(table), credentials), {id});
    c.Execute(QStringLiteral("delete from UserCredentials where HostUserId = ?"), {id});

    // Its own pictures: the shared placeholder rows (1 and 2) and rows another person refers to stay.
    QVector<int32_t> images;
    for (const QVariantList& row : c.Execute(QStringLiteral("select PhotoID, SignatureId from Users where HostUserId = ?"), {id}).ReadAll()) {
        if (row.value(0).toInt() > 1) images.append(row.value(0).toInt());
        if (row.value(1).toInt() > 2) images.append(row.value(1).toInt());
    }
    for (const QVariantList& row :
         c.Execute(QStringLiteral("select UserImageID from UsersToAdditionalImages where UserID = ?"), {id}).ReadAll())
        if (row.value(0).toInt() > 2) images.append(row.value(0).toInt());
    c.Execute(QStringLiteral("delete from UsersToAdditionalImages where UserID = ?"), {id});
    for (const int32_t image : images)
        c.Execute(QStringLiteral("delete from UserImages where UserImageId = ?"
                                 " and not exists (select 1 from Users where HostUserId <> ? and (PhotoID = ? or SignatureId = ?))"
                                 " and not exists (select 1 from UsersToAdditionalImages where UserImageID = ?)"),
                  {image, id, image, image, image});

    c.Execute(QStringLiteral("delete from UserCertificates where HostUserID = ?"), {id});
    c.Execute(QStringLiteral("delete from UserDefinedFields where UserID = ?"), {id});
    c.Execute(QStringLiteral("delete from PersonFoldersToPersons where HostUserID = ?"), {id});
    c.Execute(QStringLiteral("delete from PersonGroupsToPersons where HostUserID = ?"), {id});
    c.Execute(QStringLiteral("delete from Users where HostUserId = ?"), {id});
    return adodb::Recordset();
}

[[noreturn]] void refuseList(const QString& item)
{
    throw platform::ComError(platform::errnum::AutomationException,
                             QStringLiteral("Invalid credential id in the list: '%1'").arg(item.left(40)),
                             QStringLiteral("qrv_FetchControllersForCredentials"));
}

// qrv_FetchControllersForCredentials(CredentialIds): for a text of credential ids joined by commas, one
// row per controller and credential (ControllerID, CredentialId), the rows of one controller together.
// Anything in the text that is not a whole number is refused; the ids reach the database bound.
adodb::Recordset fetchControllersForCredentials(adodb::ProcedureCall& call)
{
    QVector<qlonglong> ids;
    for (const QString& item : call.arg(0).toString().split(QLatin1Char(','))) {
        const QString text = item.trimmed();
        bool ok = false;
        const qlonglong id = text.toLongLong(&ok, 10);
        if (!ok || text.startsWith(QLatin1Char('+'))) refuseList(item);
        ids.append(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    QVector<std::pair<qlonglong, qlonglong>> pairs;   // (controller, credential)
    constexpr int kPortion = 500;                     // bound values per statement
    for (int from = 0; from < ids.size(); from += kPortion) {
        const int count = qMin(kPortion, int(ids.size()) - from);
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < count; ++i) {
            marks << QStringLiteral("?");
            values << ids[from + i];
        }
        for (auto rs = call.connection.Execute(
                 QStringLiteral("select distinct p.ControllerID, f.CredentialId from PanelCredentials p"
                                " inner join UserCredentialFunctions f on f.CredentialFunctionId = p.CredentialFunctionId"
                                " where f.CredentialId in (%1)")
                     .arg(marks.join(QLatin1Char(','))),
                 values);
             !rs.EOF_(); rs.MoveNext())
            pairs.append({rs.Fields(0).toLongLong(), rs.Fields(1).toLongLong()});
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    QVector<QVariantList> rows;
    rows.reserve(pairs.size());
    for (const auto& [controller, credential] : pairs) rows.append({controller, credential});
    return adodb::Recordset({QStringLiteral("ControllerID"), QStringLiteral("CredentialId")}, rows);
}

const Procedure deleteUserProcedure{QStringLiteral("sp_DeleteUser"), deleteUser};
const Procedure controllersForCredentials{QStringLiteral("qrv_FetchControllersForCredentials"), fetchControllersForCredentials};

} // namespace

} // namespace host
