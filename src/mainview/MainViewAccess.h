#pragma once
// What the shared list procedures reach of the main window by themselves: the node whose people are
// listed, which scopes the single-person query, and the status bar that the counts go to. Null while
// no main window is loaded.
#include "platform/controls/TreeView.h"

namespace controls {
class ListView;
class StatusBar;
}

namespace mainview {

controls::Node PeopleScopeNode();
controls::StatusBar* MainStatusBar();
// The main window's credential list.
controls::ListView* MainCredentialList();

} // namespace mainview
