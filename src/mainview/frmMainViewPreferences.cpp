// The main window's Tools "&Preferences..." command.
#include "mainview/frmMainView.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "setup/frmPreferences.h"

int16_t frmMainView::StoredQuickFindQuerySize()
{
    const int size = mPublic::LoadPreference(QStringLiteral("QuickFindQuerySize"), QStringLiteral("10")).toInt();
    if (size < -32768 || size > 32767) throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
    return static_cast<int16_t>(size);
}

void frmMainView::mnuToolPreferences_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuToolchild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // The menu item is enabled only with this right; the command asks again, whoever calls it.
        if (!core::Host().PermissionGranted(10, 88)) return;
        frmPreferences::ShowPreferences(this);
        step(2);
        PelmarkQuickFind1->setQuerySize(StoredQuickFindQuerySize());
    });
}
