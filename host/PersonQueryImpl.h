#pragma once
// The stand-in host's person query object. Every scope's statement reads Users, one row per person
// (person templates are not persons and never listed); the user-defined field columns are read by
// field number from UserDefinedFields, one value row per person and field.
#include "hostapi/PersonQuery.h"

namespace host {

class PersonQueryImpl : public hostapi::PersonQuery {
public:
    void Initialize(hostapi::NTConnectionPtr& host, adodb::ConnectionPtr& connection,
                    QVector<int32_t>& allowedPersonGroupIds) override;
    void setScope(int32_t scope) override { scope_ = scope; }
    int32_t Scope() const override { return scope_; }
    void setGroupId(int32_t personGroupId) override { groupId_ = personGroupId; }
    void setFolderId(int32_t personFolderId) override { folderId_ = personFolderId; }
    void setShowUDFSummary(bool show) override { showUDFSummary_ = show; }
    void GetQueryParts(hostapi::QueryParts& parts) override;
    hostapi::BoundSql GetQuery(int32_t& hostUserId) override;

    // The number of user-defined field columns a summary carries.
    static constexpr int SummaryFieldCount = 14;

private:
    hostapi::NTConnectionPtr host_;
    adodb::ConnectionPtr connection_;
    QVector<int32_t> allowedGroups_;
    int32_t scope_ = hostapi::PQS_None;
    int32_t groupId_ = 0;
    int32_t folderId_ = 0;
    bool showUDFSummary_ = false;
};

// Registers the class with the host's class factories (done once by the host's start).
void RegisterPersonQueryClass();

} // namespace host
