/*
 * Starts, re-shows and stops the component for the host, and passes the host's events on to the
 * main window. Show and Show2 go through RequestStart, which sets core::ShowPending and arms a
 * short timer; the timer then calls ShowEx from the event loop. ShowEx connects to the database,
 * activates the application role, equips the support objects, checks the operator's permission,
 * shows the main window and calls the host back with "Load". ShowPending turns away further
 * requests until ShowEx clears it, whether the start succeeded or not. Show2 takes its connection
 * data from the three setters, so they have to be called before it.
 */
#include "typelib/Tessivar.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/Reports.h"
#include "core/Startup.h"
#include "credential/frmCredential.h"
#include "mainview/frmMainView.h"
#include "person/frmPerson.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QPointer>
#include <QTimer>

namespace typelib {

namespace {

const QString kBoxTitle = QStringLiteral("Pelmark Electronics");

// The hidden window that runs the start-up outside the host's call, about 50 ms after it was asked for.
class frmAsynchShow : public QObject {
public:
    static void AsynchShow(Tessivar* caller, hostapi::NTConnectionPtr ntConnection, const QString& dbConnectionString,
                           hostapi::ParentPtr parent, const QString& photoPath, const QString& appPath)
    {
        core::ErrorFrame frame(QStringLiteral("frmAsynchShow.AsynchShow"));
        frame.run([&](core::Step& step) {
            step(1);
            // No one keeps this pointer once the function returns; the object frees itself at the
            // end of Timer1_Timer. That needs a running event loop, without which the timer would
            // not fire either.
            auto* window = new frmAsynchShow;
            window->caller_ = caller;
            window->ntConnection_ = std::move(ntConnection);
            window->dbConnectionString_ = dbConnectionString;
            window->parent_ = std::move(parent);
            window->photoPath_ = photoPath;
            window->appPath_ = appPath;
            step(2);
            mPublic::WriteTraceLog(QStringLiteral("AsynchShow: enabling callback timer"));
            step(3);
            // One-shot: it fires exactly once per request, however long ShowEx runs.
            window->timer_.setSingleShot(true);
            // Passing window as the context object ties the connection to its lifetime, so the
            // lambda cannot run on a deleted window.
            QObject::connect(&window->timer_, &QTimer::timeout, window, [window]() { window->Timer1_Timer(); });
            window->timer_.start(50);
        });
    }

private:
    void Timer1_Timer()
    {
        // The start goes ahead even when the host has released its object meanwhile: the request was
        // taken, and a start left pending would refuse every later one.
        if (caller_) {
            caller_->ShowEx(ntConnection_, dbConnectionString_, parent_, photoPath_, appPath_);
        } else {
            // A temporary object is enough because ShowEx works from its arguments and the core
            // globals, not from the stored connection data. Its retry count is lost with it.
            Tessivar keeper;
            keeper.ShowEx(ntConnection_, dbConnectionString_, parent_, photoPath_, appPath_);
        }
        // Release the caller, the host connection and the parent, then unload.
        caller_ = nullptr;
        ntConnection_.reset();
        parent_.reset();
        // Deferred because this code runs inside a signal of timer_, a member of the object being
        // deleted; an immediate delete would destroy the timer while it is still emitting.
        deleteLater();
    }

    QTimer timer_;
    // A QPointer turns null by itself when the Tessivar is destroyed, which is how Timer1_Timer
    // notices that the host has let go of it.
    QPointer<Tessivar> caller_;
    hostapi::NTConnectionPtr ntConnection_;
    QString dbConnectionString_;
    hostapi::ParentPtr parent_;
    QString photoPath_;
    QString appPath_;
};

} // namespace

Tessivar::Tessivar() = default;
Tessivar::~Tessivar() = default;

// The arguments serve this one start and are not stored, so a later Show2 still uses what the
// setters left.
void Tessivar::Show(hostapi::NTConnectionPtr ntConnection, const QString& dbConnectionString, hostapi::ParentPtr parent,
                    const QString& photoPath, const QString& appPath)
{
    RequestStart(QStringLiteral("Show"), std::move(ntConnection), dbConnectionString, std::move(parent), photoPath, appPath);
}

// The stored values are copied into the timer object at the time of the request, so a setter
// called during the 50 ms wait does not change the start already under way.
void Tessivar::Show2(const QString& photoPath, const QString& appPath)
{
    RequestStart(QStringLiteral("Show2"), ntConnection_, dbConnectionString_, parent_, photoPath, appPath);
}

void Tessivar::RequestStart(const QString& member, hostapi::NTConnectionPtr ntConnection, const QString& dbConnectionString,
                            hostapi::ParentPtr parent, const QString& photoPath, const QString& appPath)
{
    core::ErrorFrame frame(QStringLiteral("Tessivar.") + member);
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("Enter Tessivar.") + member + QStringLiteral("()"));
        step(2);
        // A second request during a pending start is dropped without an error or a callback of its
        // own.
        if (core::ShowPending) return;
        step(3);
        // A busy flag left over from earlier would make Shutdown refuse.
        core::AppBusy = false;
        // Set before the timer is armed. From here on ReShow does nothing either, until ShowEx
        // clears the flag.
        core::ShowPending = true;
        step(4);
        frmAsynchShow::AsynchShow(this, std::move(ntConnection), dbConnectionString, std::move(parent), photoPath, appPath);
        step(5);
        mPublic::WriteTraceLog(QStringLiteral("Exit Tessivar.") + member + QStringLiteral("()"));
    });
}

// Runs the whole start within the call. The host can call it directly, in which case ShowPending
// is not consulted.
void Tessivar::ShowEx(hostapi::NTConnectionPtr ntConnection, const QString& dbConnectionString, hostapi::ParentPtr parent,
                      const QString& photoPath, const QString& appPath)
{
    // Saved outside the frame and restored after it, so the hourglass also goes away when the
    // start fails.
    const int previousPointer = ui::MousePointer();
    bool completed = false;
    core::ErrorFrame frame(QStringLiteral("Tessivar.ShowEx"));
    frame.run([&](core::Step& step) {
        step(1);
        ui::SetMousePointer(ui::vbHourglass);
        ConnectRetryCount = 0;
        mPublic::WriteTraceLog(QStringLiteral("ShowEx Enter"));
        step(2);
        // Has to be in place before step 7, because CheckOperatorPermission asks this global and
        // not the argument.
        core::g_NTConnection = ntConnection;
        core::g_DBConnection = adodb::Connection::Create();
        step(3);
        // Makes up to three attempts, with no pause between them. Connection failures at counts 1
        // and 2 go round again; at count 3 the operator gets the message and the start ends. An
        // error with another number is rethrown on the first attempt.
        for (;;) {
            ++ConnectRetryCount;
            try {
                core::g_DBConnection->Open(dbConnectionString, QString(), QString());
                break;
            } catch (const platform::ComError& e) {
                if (e.Number() != platform::errnum::ConnectionFailure) throw;
                if (ConnectRetryCount < 3) continue;
                ui::MsgBox(QStringLiteral("The Tessivar was unable to establish a network connection to the database server. Check Firewall settings."),
                           ui::vbCritical, ui::applicationTitle());
                // Leaves completed false, so the host gets no "Load" callback and the pending flag
                // is cleared after the frame.
                return;
            }
        }
        step(4);
        // The role belongs to this connection, so it is activated before the support objects are
        // given the connection.
        core::ActivateApplicationRole(*core::g_DBConnection);
        step(6);
        {
            auto credentialSupport = core::CredentialSupportObject();
            credentialSupport->setDBConnection(core::g_DBConnection);
            credentialSupport->setNTConnection(ntConnection);
            core::FunctionSupportObject()->Initialize(core::g_DBConnection, ntConnection);
        }
        step(7);
        // Stays 0 when permission is refused. The host still gets its "Load" callback then, and
        // the 0 tells it that there is no main window.
        int32_t mainWindowHandle = 0;
        if (CheckOperatorPermission()) {
            step(8);
            frmMainView::instance().setParentObject(parent);
            // Settled first because the photo folder may be derived from it: an appPath of
            // "/srv/app" with an empty photoPath gives "/srv/app/Photos". A path shorter than two
            // characters counts as not given.
            core::AppPath = appPath.size() < 2 ? core::ComponentFolder() : appPath;
            const QString photoFolder = photoPath.size() < 2 ? core::AppPath + QStringLiteral("/Photos") : photoPath;
            frmCredential::setPhotoPath(photoFolder);
            frmPerson::setPhotoPath(photoFolder);
            frmMainView::instance().setPhotoPath(photoFolder);
            frmMainView::instance().Show();
            frmMainView::instance().update();
            mainWindowHandle = platform::window::handleOf(&frmMainView::instance());
            // Called once the window is shown but before the callback, so the host hears "Load"
            // only after this call has returned.
            frmMainView::instance().LoadPeople();
        } else {
            step(9);
            // No main window was prepared for the host on this path, so no handle is sent.
            ui::MsgBox(mPublic::GetResourceString(221), ui::vbInformation, kBoxTitle);
        }
        step(10);
        // Cleared before the callback, so a host that calls Show or ReShow from inside it is not
        // turned away.
        core::ShowPending = false;
        if (parent) parent->Callback(QStringLiteral("Tessivar"), mainWindowHandle, QStringLiteral("Load"), QString());
        mPublic::WriteTraceLog(QStringLiteral("ShowEx Exit"));
        completed = true;
    });
    // A failed start leaves the component ready for the host to ask again.
    if (!completed) core::ShowPending = false;
    ui::SetMousePointer(previousPointer);
}

// Does nothing while a start is pending or when there is no main window. Exceptions are swallowed,
// so the host is not told of a failure.
void Tessivar::ReShow()
{
    try {
        if (core::ShowPending) return;
        if (frmMainView::exists()) {
            frmMainView::instance().activateWindow();
            frmMainView::instance().raise();
        }
    } catch (...) {
    }
}

bool Tessivar::Shutdown(bool force)
{
    mPublic::WriteTraceLog(QStringLiteral("Tessivar.Shutdown Force = ") + (force ? QStringLiteral("True") : QStringLiteral("False")));
    // Force does not get past the busy check below. It marks the component as shutting down, and
    // the mark stays even if this call then returns false.
    if (force) core::ShuttingDown = true;
    if (core::AppBusy) {
        mPublic::WriteTraceLog(QStringLiteral("Tessivar.Shutdown: App busy - cannot shutdown"));
        return false;
    }
    mPublic::WriteTraceLog(QStringLiteral("Tessivar.Shutdown: Shutting down..."));
    // Kept for the case that the window refuses to close: in an unforced call the flag goes from
    // false to true and back to false.
    const bool wasShuttingDown = core::ShuttingDown;
    core::ShuttingDown = true;
    // The main window's close check may keep it open (an unsaved person the operator keeps); the
    // component then goes on working and its errors are shown again.
    const bool unloaded = !frmMainView::exists() || frmMainView::Unload();
    if (!unloaded) core::ShuttingDown = wasShuttingDown;
    mPublic::WriteTraceLog(QStringLiteral("Tessivar.Shutdown: Shutdown complete."));
    return unloaded;
}

// Events reach the main window only while it is loaded: before the start and after the unload there is
// no list or tree to bring up to date (and asking for the window would make one).
void Tessivar::OnSoftwareEvent(SoftwareEventMessage& message)
{
    // The order matters: exists() is asked first so that instance() is not reached, and no window
    // made, when there is none. An event that fails the test is dropped, not queued.
    if (frmMainView::exists() && frmMainView::instance().isLoaded())
        frmMainView::instance().OnSoftwareEvent(message.EventNumber, message.Text);
}

void Tessivar::OnSyncData(QString sType, int32_t lData, QVariant vData, QString sender, QString recipient)
{
    if (frmMainView::exists() && frmMainView::instance().isLoaded())
        frmMainView::instance().OnSyncData(sType, lData, vData, sender, recipient);
}

void Tessivar::setNTConnection(hostapi::NTConnectionPtr ntConnection)
{
    core::ErrorFrame frame(QStringLiteral("Tessivar.NTConnection(Set)"));
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("Enter Property Tessivar.NTConnection"));
        step(2);
        ntConnection_ = std::move(ntConnection);
    });
}

// Only stores the text. Nothing is opened here, so a wrong connection string first shows up when
// ShowEx tries it.
void Tessivar::setDBConnection(const QString& connectionString)
{
    core::ErrorFrame frame(QStringLiteral("Tessivar.DBConnection(Set)"));
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("Enter Property Tessivar.DBConnection"));
        step(2);
        dbConnectionString_ = connectionString;
    });
}

void Tessivar::setParent(hostapi::ParentPtr parent)
{
    core::ErrorFrame frame(QStringLiteral("Tessivar.Parent(Set)"));
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("Enter Property Tessivar.Parent"));
        step(2);
        parent_ = std::move(parent);
    });
}

// If the question itself raises an error, the frame yields false, so ShowEx treats a failed check
// like a refusal and shows no main window.
bool Tessivar::CheckOperatorPermission()
{
    core::ErrorFrame frame(QStringLiteral("Tessivar.CheckOperatorPermission"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        return core::g_NTConnection->PermissionGranted(10, hostapi::HostPermission::OpenComponent);
    });
}

} // namespace typelib
