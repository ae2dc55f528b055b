#pragma once
// PersonQuery, the host product's person query object: it builds the select statement that lists the
// persons of one scope (all allowed groups, one group, one folder, the results of the last search).
// A new instance serves one use. Callers always go: create, Initialize, ShowUDFSummary, the scope
// (Scope, GroupId, FolderId), then GetQuery or GetQueryParts.
//
// Values reach SQL only as bound parameters, so every text it hands out comes with the values of its
// `?` placeholders, in the order in which the placeholders stand in the text.
#include "hostapi/NTConnection.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>

namespace hostapi {

// The scope of a person query and the tree node that gives it.
enum PersonQueryScope : int32_t {
    PQS_None = 0,           // reset, or no node: nothing to list
    PQS_SearchResults = 1,  // "SEARCH": the persons found by the last search
    PQS_Group = 2,          // "PG" + id: the members of GroupId
    PQS_Folder = 3,         // "PF" + id: the members of FolderId
    PQS_AllGroups = 4,      // "ROOT": the persons in at least one allowed group
};

// A statement with the values of its placeholders. An empty text means there is nothing to run.
struct BoundSql {
    QString Text;
    QVariantList Parameters;
    bool isEmpty() const { return Text.isEmpty(); }
};

// The query of a scope in three parts. Joined as Select + From + Where they form the whole statement,
// whose parameters are FromParameters followed by WhereParameters. Where carries its keyword WHERE,
// so a caller may put it behind a From of its own and append further conditions with " and …"
// (their own parameters then follow WhereParameters). Select carries no placeholders.
struct QueryParts {
    QString Select;
    QString From;
    QString Where;
    QVariantList FromParameters;
    QVariantList WhereParameters;

    QVariantList Parameters() const { return FromParameters + WhereParameters; }
    BoundSql Statement() const { return {Select + From + Where, Parameters()}; }
};

class PersonQuery {
public:
    virtual ~PersonQuery() = default;

    // Binds the object to the host, the database and the groups the operator may see. The arguments are
    // by reference as the interface has it; this object leaves the connection argument as it was.
    virtual void Initialize(NTConnectionPtr& host, adodb::ConnectionPtr& connection,
                            QVector<int32_t>& allowedPersonGroupIds) = 0;

    virtual void setScope(int32_t scope) = 0;
    virtual int32_t Scope() const = 0;          // the value last set
    virtual void setGroupId(int32_t personGroupId) = 0;
    virtual void setFolderId(int32_t personFolderId) = 0;
    // True: the rows also carry UDF1 to UDF14, the values of user-defined fields 1 to 14.
    virtual void setShowUDFSummary(bool show) = 0;

    // The three parts of the current scope's query. The Where of PQS_AllGroups names only columns of
    // Users and PersonGroupsToPersons, so it also serves behind a From that joins those two tables.
    virtual void GetQueryParts(QueryParts& parts) = 0;

    // The whole statement of the current scope, with the columns LastName, FirstName, MiddleName and
    // HostUserId (and UDF1 to UDF14 with ShowUDFSummary): with 0 every person of the scope; with a
    // person's id that person's row only, or no row when the person is outside the scope.
    // Empty when the scope has nothing to list.
    virtual BoundSql GetQuery(int32_t& hostUserId) = 0;
};

using PersonQueryPtr = std::shared_ptr<PersonQuery>;

} // namespace hostapi
