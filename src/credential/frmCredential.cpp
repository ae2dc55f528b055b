// The editor window as a whole: its one instance, the load, the closing paths with their answers, Help
// and the busy relay to the Parent.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "credentialops/CredentialPickers.h"
#include "hostapi/EnrollmentStation.h"
#include "lifecycle/frmConcatenateUDFs.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/TabControl.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

// Kept apart from the editor's state, so BeginOpening, which replaces that state, leaves the path
// alone.
QString& photoPath()
{
    static QString path;
    return path;
}

// The state lives outside the window, so an opening can be described here before Load creates the
// editor, and Form_Load reads it from here.
frmCredentialState& currentState()
{
    static frmCredentialState s;
    return s;
}

const bool registered = [] {
    core::AddResetHook([] {
        photoPath().clear();
        // Must come before the state is replaced: Form_Unload still reads the Parent, the busy
        // flag, the lock flag and the credential id from it.
        frmCredential::Unload();
        currentState() = frmCredentialState();
    });
    return true;
}();

const QString kCancel = QStringLiteral("CANCEL");

// Help contexts by tab: credential, template (0: none).
constexpr int32_t kHelpContexts[5][2] = {{23, 112}, {22, 26}, {24, 27}, {25, 29}, {177, 0}};

// Uses the frame with its title bar and borders, because move() places the frame's corner, and
// centres it in the part of the screen that taskbars leave free.
void centreOnScreen(QWidget* w)
{
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
}

} // namespace

frmCredentialState& frmCredential::state() { return currentState(); }

// Call this before filling in the fields of a new opening, and while no editor is loaded: it
// forgets Parent and m_LockHeld, which Form_Unload needs to end the busy state and release the
// lock.
void frmCredential::BeginOpening() { currentState() = frmCredentialState(); }

bool frmCredential::isLoaded() { return !s_instance.isNull(); }
frmCredential* frmCredential::loaded() { return s_instance.data(); }

// A window that is already loaded comes back as it is, without a second Form_Load. A refused load
// also returns its window, so the caller has to look at core::CredentialLoadCanceled before
// showing it.
frmCredential& frmCredential::Load()
{
    if (!s_instance) {
        s_instance = new frmCredential;
        s_instance->Form_Load();
    }
    return *s_instance;
}

// The pointer is cleared first, so isLoaded() is false while Form_Unload runs and a nested call
// does nothing. The object itself is deleted later, because the caller may be one of its own
// methods, such as cmdCancel_Click.
void frmCredential::Unload()
{
    frmCredential* w = s_instance.data();
    if (!w) return;
    s_instance = nullptr;
    w->Form_Unload();
    w->hide();
    w->deleteLater();
}

void frmCredential::setPhotoPath(const QString& path) { photoPath() = path; }
QString frmCredential::PhotoPath() { return photoPath(); }

QString frmCredential::CredentialKind()
{
    return state().IsTemplate ? QStringLiteral("CredentialTemplate") : QStringLiteral("Credential");
}

// Fills the editor from state(). A refusal sets core::CredentialLoadCanceled and returns from the
// lambda only, so the lines after frame.run still clear m_Loading and restore the mouse pointer. A
// lock taken before a later refusal stays held, with m_LockHeld set, until Form_Unload releases
// it.
void frmCredential::Form_Load()
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.Form_Load"));
    int previousPointer = 0;
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        s.m_Loading = true;
        s.m_DataChanged = false;
        if (s.Parent) {
            previousPointer = s.Parent->MousePointer();
            s.Parent->setMousePointer(ui::vbHourglass);
        }
        step(2);
        s.m_BiometricsOn = BiometricsEnabled();
        step(3);
        core::CredentialLoadCanceled = false;
        s.m_DatesChanged = false;
        step(4);
        // The owner is remembered before it is replaced, so that Form_Unload can put it back.
        m_OwnerWindow = platform::window::ownerOf(this);
        if (s.Parent && s.Parent->hwnd()) platform::window::setOwner(this, s.Parent->hwnd());
        step(5);
        s.m_ExpirationUDFIndex = 0;
        step(6);
        s.m_LockHeld = false;
        // With AddNew set, both the permission check and the lock are skipped, and m_LockHeld
        // stays false.
        if (!s.AddNew) {
            const int32_t componentType =
                s.IsTemplate ? hostapi::HostComponentType::CredentialTemplate : hostapi::HostComponentType::Credential;
            if (mPublic::ApplyTabPermissions(componentType, *sstabCredential) <= 0) {
                ui::MsgBox(mPublic::GetResourceString(1334), ui::vbInformation, core::ProductBoxTitle);
                core::CredentialLoadCanceled = true;
                return;
            }
            // Templates lock as credentials do; the lock's messages then name the record "Credential".
            if (!mPublic::LockCredential(s.CredentialId, false)) {
                core::CredentialLoadCanceled = true;
                return;
            }
            // Set only once the lock is really taken, so that unloading after a refused lock does
            // not release one this editor never held.
            s.m_LockHeld = true;
        }
        step(7);
        LoadCustomResources(*sstabCredential, s.IsTemplate ? core::CustomizationFormId::frmCredentialTemplate
                                                           : core::CustomizationFormId::frmCredential);
        step(8);
        setWindowTitle(s.CredentialCaption);
        step(9);
        if (s.IsTemplate) DisableUserOnlyControls();
        step(10);
        if (s.FormIsReadOnly) CmdOK->setEnabled(false);
        step(11);
        mPublic::LoadIDFCombo(*cmbIDF);
        mPublic::LoadStatusCommentCombo(*cmbStatusComment);
        step(12);
        txtCode[1]->setEchoMode(mPublic::DisplayKPCodesAllowed() ? QLineEdit::Normal : QLineEdit::Password);
        // The card PIN becomes the keypad code on a card read, so it is hidden from the same operators.
        PIN_TextBox->setEchoMode(txtCode[1]->echoMode());
        step(13);
        InitDatePickers();
        step(14);
        LoadCredential(s.CredentialId, s.HostUserId);
        // A record that could not be read is not shown: OK would write what the editor holds over it.
        if (s.recordRefused) {
            core::CredentialLoadCanceled = true;
            return;
        }
        step(15);
        if (s.m_BiometricsOn) {
            LoadBiometricData(s.CredentialId);
            GetReaders();
        } else {
            sstabCredential->setTabVisible(4, false);
        }
        step(16);
        if (!InitControls(false)) {
            core::CredentialLoadCanceled = true;
            return;
        }
        step(17);
        frmConcatenateUDFs::instance().setParentForm(this);
        frmConcatenateUDFs::instance().LoadMapping(s.CredentialId);
        step(18);
        if (s.AddNew && s.IsTemplate) txtCredentialDescription->clear();
        step(19);
        // The last step, so an opening refused earlier never marks the Parent busy. Templates do
        // not use the busy relay at all.
        if (!s.IsTemplate) SetParentBusy(true);
    });
    // An opening that failed on the way is not shown half filled.
    if (!completed) core::CredentialLoadCanceled = true;
    s.m_Loading = false;
    // If the load failed before the old pointer was read, previousPointer is still 0 and the
    // default pointer is set.
    if (s.Parent) core::IgnoreErrors([&] { s.Parent->setMousePointer(previousPointer); });
    if (!core::CredentialLoadCanceled) centreOnScreen(this);
}

// Undoes Form_Load from what state() records rather than from what should have happened, so it
// also fits a load that stopped part-way.
void frmCredential::Form_Unload()
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.Form_Unload"));
    frame.run([&](core::Step& step) {
        step(1);
        ReleaseLocalizer();
        step(2);
        // Only a Parent that was told the editor is busy is told it is done.
        if (!s.IsTemplate && s.parentBusy) SetParentBusy(false);
        step(3);
        // Comes after the busy relay, which still needs the Parent; from here on SetParentBusy
        // would reach nobody.
        s.Parent.reset();
        step(4);
        platform::window::setOwner(this, m_OwnerWindow.data());
        step(5);
        if (s.m_LockHeld) {
            // Cleared before the call, so that a failing unlock does not leave the flag asking for
            // another one.
            s.m_LockHeld = false;
            mPublic::UnlockCredential(s.CredentialId);
        }
        step(6);
        frmConcatenateUDFs::Unload();
        step(7);
        if (udcEnrollmentStation) udcEnrollmentStation->ClosePort();
    });
}

// The flag is recorded even without a Parent. An error in the Parent's relay is ignored, so it
// cannot stop the load or the unload.
void frmCredential::SetParentBusy(bool Busy)
{
    auto parent = state().Parent;
    state().parentBusy = Busy;
    if (parent) core::IgnoreErrors([&] { parent->SetAppBusy(Busy); });
}

void frmCredential::cmdCancel_Click()
{
    // In design mode the button (also through Escape) is only handed to the designer.
    if (DesignMode()) {
        Customization->command(cmdCancel, [] {});
        return;
    }
    // While m_OKRunning is set, neither Cancel nor the close box does anything, so the window is
    // not unloaded in the middle of that work.
    if (state().m_OKRunning) return;
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmdCancel_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // The answer goes out before Unload, because Form_Unload resets the Parent.
        if (auto parent = state().Parent) parent->Callback(CredentialKind(), state().CredentialId, kCancel, QString());
        step(2);
        Unload();
    });
}

void frmCredential::CancelObject() { cmdCancel_Click(); }

void frmCredential::reject() { cmdCancel_Click(); }

void frmCredential::closeEvent(QCloseEvent* event)
{
    // Only the operator's close box arrives here: unloads from code never close the window this way.
    event->ignore();
    // A window that was let go but not yet deleted must not send a second answer or unload its
    // successor.
    if (s_instance != this || state().m_OKRunning) return;
    core::ErrorFrame frame(QStringLiteral("frmCredential.Form_QueryUnload"));
    frame.run([&](core::Step& step) {
        step(1);
        if (auto parent = state().Parent) parent->Callback(CredentialKind(), state().CredentialId, kCancel, QString());
    });
    // Stands outside the frame, so the editor closes even when the Parent's Callback fails.
    Unload();
}

void frmCredential::CmdHelp_Click()
{
    if (DesignMode()) {
        Customization->command(CmdHelp, [] {});
        return;
    }
    const int tab = sstabCredential->currentIndex();
    // currentIndex() is -1 when there is no tab, and the table has five rows. Tab 1, for example,
    // gives context 22 for a credential and 26 for a template.
    if (tab < 0 || tab > 4) return;
    core::Host().ShowHelp(kHelpContexts[tab][state().IsTemplate ? 1 : 0]);
}

// Runs the grid's own focus handler first and then passes the event on, so the grid still receives
// it.
bool frmCredential::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == grdAccess) grdAccess_GotFocus();
        else if (watched == grdControl) grdControl_GotFocus();
    }
    return QDialog::eventFilter(watched, event);
}

