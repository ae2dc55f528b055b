/*
 * Turns a tree node into a person search. The node's key gives a fresh query its scope, the query
 * is split into its parts, and those become the base query of one shared search object, which then
 * shows the search dialog or the saved searches. That object has to be made by
 * PersonFolderSupportInit first and is gone again after a release or a reset. Queries and the
 * search object work on the shared connection, which is stored back after each Initialize.
 */
#include "folders/PersonSearchNodes.h"

#include "core/AppState.h"
#include "folders/mPersonFolderSupport.h"
#include "core/ErrorFrame.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/TreeView.h"

namespace mPersonFolderSupport {

namespace {

// The search object, which the main window's load makes; before it there is nothing to search with.
hostapi::PersonSearch& searchObject()
{
    // The pointer is null again after a release or reset, so it is tested on each use; the
    // caller's frame gets error 91 instead of a null dereference.
    if (!GlobalPersonSearch())
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                 QStringLiteral("mPersonFolderSupport"));
    return *GlobalPersonSearch();
}

// The base query of a search on the node and whether it refines the previous search.
void prepareSearch(const controls::Node& node, core::Step& step, bool& refine)
{
    // The numbering continues that of the callers, which stay below 3 before this call and go on
    // with 5 after it.
    step(3);
    hostapi::PersonSearch& search = searchObject();
    hostapi::PersonQueryPtr query = NewPersonQuery();
    SetQueryFromNode(*query, node);
    hostapi::QueryParts parts;
    query->GetQueryParts(parts);
    step(4);
    if (query->Scope() == hostapi::PQS_SearchResults) {
        // Within the previous results: their From, and no condition of the scope.
        parts.Where.clear();
        // These values belong to the conditions just cleared, so the two lists must be emptied
        // together.
        parts.WhereParameters.clear();
        refine = true;
    } else {
        refine = false;
    }
    search.SetBaseQuery(parts);
}

// Initialising this constant is what registers the hook; the value itself carries no meaning.
// Dropping the object at a reset lets the next PersonFolderSupportInit build a new one instead of
// returning at its first check.
const bool resetHook = [] {
    core::AddResetHook([] { GlobalPersonSearch().reset(); });
    return true;
}();

} // namespace

// Returns a reference to the pointer itself, so the init fills it and the release and reset hook
// clear it through the same call.
hostapi::PersonSearchPtr& GlobalPersonSearch()
{
    static hostapi::PersonSearchPtr search;
    return search;
}

void PersonFolderSupportInit(hostapi::QueryBuilderParent* mainWindow)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.PersonFolderSupportInit"));
    frame.run([&](core::Step& step) {
        step(1);
        if (GlobalPersonSearch()) return;
        step(2);
        GlobalPersonSearch() = hostapi::CreateObject<hostapi::PersonSearch>();
        step(3);
        // Initialize works on a local pointer; what that holds afterwards becomes the shared
        // connection. If Initialize throws, the assignment is skipped.
        adodb::ConnectionPtr connection = core::g_DBConnection;
        GlobalPersonSearch()->Initialize(core::g_NTConnection, connection, mainWindow);
        core::g_DBConnection = connection;
    });
}

void ReleasePersonSearch() { GlobalPersonSearch().reset(); }

hostapi::PersonQueryPtr NewPersonQuery()
{
    hostapi::PersonQueryPtr query = hostapi::CreateObject<hostapi::PersonQuery>();
    adodb::ConnectionPtr connection = core::g_DBConnection;
    query->Initialize(core::g_NTConnection, connection, core::AllowedPersonGroupIds);
    core::g_DBConnection = connection;
    query->setShowUDFSummary(core::ShowUDFSummary);
    return query;
}

void SetQueryFromNode(hostapi::PersonQuery& query, const controls::Node& node)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.SetQueryFromNode"));
    frame.run([&](core::Step& step) {
        step(1);
        // A query used before would otherwise keep old ids: a folder node sets only FolderId, so
        // an earlier GroupId would remain.
        query.setGroupId(0);
        query.setFolderId(0);
        query.setScope(hostapi::PQS_None);
        step(2);
        if (node.isNull()) return;
        step(3);
        const QString key = node.Key();
        if (key == QLatin1String("ROOT")) {
            query.setScope(hostapi::PQS_AllGroups);
        } else if (key == QLatin1String("SEARCH")) {
            query.setScope(hostapi::PQS_SearchResults);
        } else if (key.startsWith(QLatin1String("PG"))) {
            step(4);
            query.setScope(hostapi::PQS_Group);
            // "PG7" gives the group scope with GroupId 7, while FolderId stays 0.
            query.setGroupId(NodeKeyId(key));
        } else {
            step(5);
            query.setScope(hostapi::PQS_Folder);
            query.setFolderId(NodeKeyId(key));
        }
    });
}

void SearchNode(const controls::Node& node)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.SearchNode"));
    frame.run([&](core::Step& step) {
        step(1);
        // The null test comes first because GetSearchTitle reads the key without one.
        if (node.isNull()) return;
        step(2);
        QString title = GetSearchTitle(node);
        bool refine = false;
        prepareSearch(node, step, refine);
        step(5);
        searchObject().ShowSearch(refine, title);
    });
}

void SavedSearchNode(const controls::Node& node)
{
    core::ErrorFrame frame(QStringLiteral("mPersonFolderSupport.SavedSearchNode"));
    frame.run([&](core::Step& step) {
        step(1);
        if (node.isNull()) return;
        bool refine = false;
        prepareSearch(node, step, refine);
        step(5);
        searchObject().ShowSavedSearches(refine);
    });
}

void SearchSelectedNode(controls::TreeView& tree) { SearchNode(tree.SelectedItem()); }

QString GetSearchTitle(const controls::Node& node)
{
    const QString key = node.Key();
    if (key.compare(QLatin1String("SEARCH"), Qt::CaseInsensitive) == 0) return QStringLiteral("Refine Previous Search");
    if (key == QLatin1String("ROOT")) return QStringLiteral("Search All Groups");
    // left(2) of a shorter key is the whole key, so short keys simply fail the comparison; a key
    // of no known shape ends with a null title.
    if (key.left(2).compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0) return QStringLiteral("Search Group");
    if (key.left(2).compare(QLatin1String("PF"), Qt::CaseInsensitive) == 0) return QStringLiteral("Search Folder");
    return {};
}

} // namespace mPersonFolderSupport
