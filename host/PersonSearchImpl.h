#pragma once
// The stand-in host's person search object. A search looks within the base query for persons whose
// names or user-defined field values meet the operator's conditions; the persons found are written to
// TSPersonSearchResults under a new search id, which then stands for "the last search" of this process,
// so that every PersonQuery of scope PQS_SearchResults lists them. Saved searches keep the conditions
// (not the results) in TSSavedPersonSearches. Operator text reaches SQL only as bound parameters.
#include "hostapi/PersonSearch.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

namespace host {

// What a condition compares.
struct PersonSearchField {
    enum Kind { LastName = -1, FirstName = -2, MiddleName = -3, HostUserId = -4 };
    // A Kind, or a user-defined field number (1 and up).
    static QString caption(int field);   // "Last Name" … ; UDF captions come from the setup
};

enum class PersonSearchComparison { Contains = 0, BeginsWith = 1, Equals = 2, IsEmpty = 3 };

struct PersonSearchCondition {
    int field = PersonSearchField::LastName;
    PersonSearchComparison comparison = PersonSearchComparison::Contains;
    QString value;
};

struct PersonSearchDefinition {
    bool matchAll = true;                       // false: any one condition is enough
    QVector<PersonSearchCondition> conditions;  // none: every person of the base query

    QJsonObject toJson() const;
    static PersonSearchDefinition fromJson(const QJsonObject& json);
};

// The last search of this process: its database (by connection string) and its id in
// TSPersonSearchResults; id 0 before the first search.
struct LastPersonSearch {
    QString connectionString;
    int32_t searchId = 0;
};
LastPersonSearch LastPersonSearchResults();
// Forgets the last search (a fixture that starts a fresh database).
void ForgetLastPersonSearch();

class PersonSearchImpl : public hostapi::PersonSearch {
public:
    void Initialize(hostapi::NTConnectionPtr& host, adodb::ConnectionPtr& connection,
                    hostapi::QueryBuilderParent* parent) override;
    void setAllowedPersonGroupIds(QVector<int32_t>& ids) override { allowedGroups_ = ids; }
    void SetBaseQuery(hostapi::QueryParts& parts) override { base_ = parts; }
    void ShowSavedSearches(bool& refine) override;
    void ShowSearch(bool& refine, QString& title) override;

    // Runs a search within the base query, keeps its results as the last search and tells the parent
    // "RESULTSREADY". Answers the number of persons found. The dialogs end here; tests call it too.
    int RunSearch(const PersonSearchDefinition& definition);

    // Saved searches, by name (compared without regard to case).
    QStringList SavedSearchNames();
    bool LoadSavedSearch(const QString& name, PersonSearchDefinition& definition);
    // Stores the definition under the name; an existing search of that name is replaced.
    void SaveSearch(const QString& name, const PersonSearchDefinition& definition);
    void DeleteSavedSearch(const QString& name);
    bool SavedSearchExists(const QString& name);

    // The fields a condition may name: the three names, the id and every user-defined field.
    QVector<std::pair<int, QString>> SearchableFields();

    const hostapi::QueryParts& baseQuery() const { return base_; }
    const QVector<int32_t>& allowedPersonGroupIds() const { return allowedGroups_; }

private:
    adodb::Connection& db();
    hostapi::NTConnectionPtr host_;
    adodb::ConnectionPtr connection_;
    hostapi::QueryBuilderParent* parent_ = nullptr;
    QVector<int32_t> allowedGroups_;
    hostapi::QueryParts base_;
};

// Builds the condition of a definition over Users (no keyword, no surrounding brackets); the values of
// its placeholders are appended to `parameters`. Empty when the definition has no condition.
QString BuildPersonSearchCondition(const PersonSearchDefinition& definition, QVariantList& parameters);

void RegisterPersonSearchClass();

} // namespace host
