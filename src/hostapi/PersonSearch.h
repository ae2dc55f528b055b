#pragma once
// PersonSearch, the host product's person search object: its dialogs look for persons within a base
// query (the scope of a tree node) by their names and user-defined field values, keep saved searches,
// and hold the results of the last search, which every later PersonQuery of scope PQS_SearchResults
// lists until the next search. The main window keeps one instance (GlobalPersonSearch).
#include "hostapi/NTConnection.h"
#include "hostapi/PersonQuery.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

class QWidget;

namespace hostapi {

// The window that owns the search dialogs and hears when a search has results.
class QueryBuilderParent {
public:
    virtual ~QueryBuilderParent() = default;
    virtual QWidget* hwnd() = 0;
    // Reason "RESULTSREADY" when a search has finished with its results held; the second value names
    // where the results are kept and need not be read.
    virtual void QueryBuilderCallback(const QString& reason, const QString& searchResultsTable) = 0;
};

class PersonSearch {
public:
    virtual ~PersonSearch() = default;

    // Binds the object to the host, the database and the window that receives its results. The parent
    // must outlive the object (the main window releases it when it unloads). The connection argument is
    // left as it was.
    virtual void Initialize(NTConnectionPtr& host, adodb::ConnectionPtr& connection, QueryBuilderParent* parent) = 0;

    // The groups a search may cover; given again at every load of the tree.
    virtual void setAllowedPersonGroupIds(QVector<int32_t>& ids) = 0;

    // The scope in which the next search looks, with the parameters of its parts. An empty Where with
    // the parts of PQS_SearchResults refines the previous search.
    virtual void SetBaseQuery(QueryParts& parts) = 0;

    // The dialog of saved searches; running one searches the base query (refine: within the previous
    // results).
    virtual void ShowSavedSearches(bool& refine) = 0;

    // The person search dialog with the given title.
    virtual void ShowSearch(bool& refine, QString& title) = 0;
};

using PersonSearchPtr = std::shared_ptr<PersonSearch>;

} // namespace hostapi
