#pragma once
// The controls of the main window that the shared list procedures reach by themselves: the tree whose
// selected node scopes the single-person query, and the status bar that the counts go to. Both are
// null while no main window is loaded.
namespace controls {
class ListView;
class StatusBar;
class TreeView;
}

namespace mainview {

controls::TreeView* PeopleScopeTree();
controls::StatusBar* MainStatusBar();
// The main window's credential list.
controls::ListView* MainCredentialList();

} // namespace mainview
