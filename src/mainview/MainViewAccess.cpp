/*
 * Finds the main window through mPublic::g_MainView, cast anew on each call, so no pointer is kept
 * here. Callers must test the result: it is empty when there is no window or it is no frmMainView.
 */
#include "mainview/MainViewAccess.h"

#include "credentialops/IDFStrings.h"
#include "mainview/frmMainView.h"

namespace mainview {

namespace {
// The main window the shared procedures were given (mPublic.InitSharedData).
frmMainView* mainWindow() { return qobject_cast<frmMainView*>(mPublic::g_MainView.data()); }
} // namespace

controls::Node PeopleScopeNode()
{
    frmMainView* w = mainWindow();
    return w ? w->ListedNode() : controls::Node();
}

controls::StatusBar* MainStatusBar()
{
    frmMainView* w = mainWindow();
    return w ? w->StatusBar1 : nullptr;
}

controls::ListView* MainCredentialList()
{
    frmMainView* w = mainWindow();
    return w ? w->lvwCredentials : nullptr;
}

} // namespace mainview
