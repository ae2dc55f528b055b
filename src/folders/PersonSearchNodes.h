#pragma once
// The scope of a tree node as a person query, the person search commands of the tree and the one
// app-wide search object of the main window (GlobalPersonSearch).
#include "hostapi/PersonQuery.h"
#include "hostapi/PersonSearch.h"

#include <QString>

namespace controls {
class Node;
class TreeView;
}

namespace mPersonFolderSupport {

// The main window's search object; null before PersonFolderSupportInit and after ReleasePersonSearch.
hostapi::PersonSearchPtr& GlobalPersonSearch();

// Makes GlobalPersonSearch, bound to the host, the shared connection and the main window, unless it
// exists already (also when its binding failed before).
void PersonFolderSupportInit(hostapi::QueryBuilderParent* mainWindow);
// Releases GlobalPersonSearch.
void ReleasePersonSearch();

// A new person query as every caller prepares it: created, initialised with the host, the shared
// connection and the allowed groups (the connection it leaves becomes the shared one), and given the
// main window's ShowUDFSummary.
hostapi::PersonQueryPtr NewPersonQuery();

// Gives the query the scope of the node: reset first (GroupId 0, FolderId 0, Scope 0), then "ROOT" all
// groups, "SEARCH" the search results, "PG" + id a group, any other key a folder ("PF" + id).
// No node leaves the query reset.
void SetQueryFromNode(hostapi::PersonQuery& query, const controls::Node& node);

// The person search dialog for the node's scope; on "SEARCH" it refines the previous search.
void SearchNode(const controls::Node& node);
// The saved searches for the node's scope.
void SavedSearchNode(const controls::Node& node);
// SearchNode with the tree's selected node; errors reach the caller.
void SearchSelectedNode(controls::TreeView& tree);
// The title of the search dialog by the node's key; errors reach the caller.
QString GetSearchTitle(const controls::Node& node);

} // namespace mPersonFolderSupport
