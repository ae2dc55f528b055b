// The main window's Tools command of the user-defined field setup, and the save question that guards it.
#include "mainview/frmMainView.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "platform/ui/Ui.h"
#include "setup/frmUDFSetup.h"

namespace {
constexpr int32_t kUserDefinedFieldsPermission = 36;
constexpr int32_t kSetupLock = 101;   // HostComponentType of the user-defined field setup
}

int16_t frmMainView::SavePersonDataIfRequired()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.SavePersonDataIfRequired"));
    // A question that failed lets nothing go on over the edits.
    return frame.run(int16_t(ui::vbCancel), [&](core::Step& step) -> int16_t {
        step(1);
        return AskToSavePerson(false);
    });
}

void frmMainView::mnuToolUserDefinedFields_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.mnuToolchild_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // The item is enabled by the right; the command asks again, as a disabled item is no guard.
        if (!core::Host().PermissionGranted(10, kUserDefinedFieldsPermission)) return;
        step(2);
        if (SavePersonDataIfRequired() == ui::vbCancel) return;
        step(3);
        if (!mPublic::LockComponent(kSetupLock, 0, true, QString())) return;
        step(4);
        // The dialog releases the lock when it unloads.
        frmUDFSetup::ShowSetup(this);
    });
}
