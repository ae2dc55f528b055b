#include "host/PersonQueryImpl.h"

#include "host/PersonSearchImpl.h"
#include "hostapi/OutsideObjects.h"

namespace host {

namespace {

// "?, ?, ?" for n values.
QString placeholders(int n)
{
    QString text;
    text.reserve(n * 3);
    for (int i = 0; i < n; ++i) text += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return text;
}

QString selectPart(bool withUDFs)
{
    QString select = QStringLiteral("select Users.LastName, Users.FirstName, Users.MiddleName, Users.HostUserId");
    if (withUDFs)
        for (int n = 1; n <= PersonQueryImpl::SummaryFieldCount; ++n) select += QStringLiteral(", udfv%1.Value as UDF%1").arg(n);
    return select + QLatin1Char(' ');
}

// The value rows of fields 1 to 14, one left join each on the unique key (UserID, FieldNo): a person
// without a value row still has its row. A statement that reads none of these columns (a count, the
// search, quick find) loses the joins to the engines' removal of unused unique left joins.
QString fieldJoins(bool withUDFs)
{
    QString joins;
    if (!withUDFs) return joins;
    for (int n = 1; n <= PersonQueryImpl::SummaryFieldCount; ++n)
        joins += QStringLiteral("left join UserDefinedFields udfv%1 on udfv%1.UserID = Users.HostUserId and udfv%1.FieldNo = %1 ")
                     .arg(n);
    return joins;
}

} // namespace

void PersonQueryImpl::Initialize(hostapi::NTConnectionPtr& host, adodb::ConnectionPtr& connection,
                                 QVector<int32_t>& allowedPersonGroupIds)
{
    // The shared connection is only read through; the argument stays what the caller gave.
    host_ = host;
    connection_ = connection;
    allowedGroups_ = allowedPersonGroupIds;
}

void PersonQueryImpl::GetQueryParts(hostapi::QueryParts& parts)
{
    parts = hostapi::QueryParts{};
    parts.Select = selectPart(showUDFSummary_);
    switch (scope_) {
    case hostapi::PQS_SearchResults: {
        // The results of the last search of this process on this database; none before the first.
        const LastPersonSearch last = LastPersonSearchResults();
        const bool sameDatabase = connection_ && last.connectionString == connection_->ConnectionString();
        parts.From = QStringLiteral("from Users inner join TSPersonSearchResults"
                                    " on TSPersonSearchResults.HostUserId = Users.HostUserId"
                                    " and TSPersonSearchResults.SearchId = ? ");
        parts.FromParameters = {sameDatabase ? last.searchId : 0};
        parts.Where = QStringLiteral("WHERE Users.IsPersonTemplate = 0");
        break;
    }
    case hostapi::PQS_Group:
        parts.From = QStringLiteral("from Users inner join PersonGroupsToPersons"
                                    " on PersonGroupsToPersons.HostUserID = Users.HostUserId ");
        parts.Where = QStringLiteral("WHERE PersonGroupsToPersons.PersonGroupID = ? and Users.IsPersonTemplate = 0");
        parts.WhereParameters = {groupId_};
        break;
    case hostapi::PQS_Folder:
        parts.From = QStringLiteral("from Users inner join PersonFoldersToPersons"
                                    " on PersonFoldersToPersons.HostUserID = Users.HostUserId ");
        parts.Where = QStringLiteral("WHERE PersonFoldersToPersons.PersonFolderID = ? and Users.IsPersonTemplate = 0");
        parts.WhereParameters = {folderId_};
        break;
    case hostapi::PQS_AllGroups: {
        // Only Users and PersonGroupsToPersons are named, so the condition also stands behind a From
        // that joins the two tables itself; the membership test is a sub-select, so a person in several
        // allowed groups is still one row. No allowed group: nobody.
        parts.From = QStringLiteral("from Users ");
        if (allowedGroups_.isEmpty()) {
            parts.Where = QStringLiteral("WHERE Users.IsPersonTemplate = 0 and 1 = 0");
        } else {
            parts.Where = QStringLiteral("WHERE Users.IsPersonTemplate = 0 and exists (select 1 from PersonGroupsToPersons"
                                         " where PersonGroupsToPersons.HostUserID = Users.HostUserId"
                                         " and PersonGroupsToPersons.PersonGroupID in (%1))")
                              .arg(placeholders(allowedGroups_.size()));
            for (int32_t id : allowedGroups_) parts.WhereParameters.append(id);
        }
        break;
    }
    default:
        // No scope: every part empty, nothing to list.
        parts.Select.clear();
        return;
    }
    parts.From += fieldJoins(showUDFSummary_);
}

hostapi::BoundSql PersonQueryImpl::GetQuery(int32_t& hostUserId)
{
    hostapi::QueryParts parts;
    GetQueryParts(parts);
    if (parts.From.isEmpty()) return {};
    hostapi::BoundSql statement = parts.Statement();
    if (hostUserId != 0) {
        statement.Text += QStringLiteral(" and Users.HostUserId = ?");
        statement.Parameters.append(hostUserId);
    }
    return statement;
}

void RegisterPersonQueryClass()
{
    hostapi::RegisterClass<hostapi::PersonQuery>([] { return std::make_shared<PersonQueryImpl>(); });
}

namespace {
// The host's classes are known from the start, as class registration makes them.
const bool registered = [] {
    RegisterPersonQueryClass();
    return true;
}();
} // namespace

} // namespace host
