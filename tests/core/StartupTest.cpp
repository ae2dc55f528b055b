// The start-up, re-show and shutdown of the component as the host drives them.
#include "support/HostFixture.h"

#include "core/Startup.h"
#include "core/mPublic.h"
#include "platform/registry/Registry.h"
#include "platform/window/Window.h"
#include "host/Operators.h"
#include "host/SetUp.h"
#include "host/StandInSupport.h"
#include "credential/frmCredential.h"
#include "person/frmPerson.h"
#include "hostapi/OutsideObjects.h"
#include "mainview/frmMainView.h"
#include "typelib/Tessivar.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QFile>
#include <QTest>

namespace {

// Drives the component through its public object, on top of a fixture that supplies the host, the
// parent, the database and the box recorder. Show and Show2 only schedule the start, so tests
// using them call runStartTimer before checking results, whereas ShowEx has done its work when it
// returns.
class StartupTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // Done after the base set-up, so that whatever it may have traced is not mistaken for
        // lines of the test.
        core::ResetTraceForTests();
        QFile::remove(core::TraceFilePath());
    }
    void TearDown() override
    {
        if (frmMainView::exists()) {
            // A test may have left the busy flag set or an editor changed. The flag is cleared and
            // a "No" is made ready before the unload, in case closing asks a question.
            core::AppBusy = false;
            boxes.answer(ui::vbNo);
            frmMainView::Unload();
        }
        // Objects given to deleteLater are normally destroyed by the event loop, which is not
        // running here. Sending these events by hand destroys them while the base fixture is still
        // in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HostFixture::TearDown();
    }
    // Lets the start timer fire and the start-up run, as the event loop would.
    void runStartTimer()
    {
        // Waits until the pending flag clears, for at most ten seconds, while events are handled.
        // If the limit is reached the helper just returns, and the checks of the calling test have
        // to notice it.
        QElapsedTimer t;
        t.start();
        while (core::ShowPending && t.elapsed() < 10000) QTest::qWait(10);
        // The flag alone does not show that all queued work is done, so the event loop runs a
        // little longer.
        QTest::qWait(60);
    }
    QString trace() const
    {
        QFile f(core::TraceFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    typelib::Tessivar tessivar;
};

TEST_F(StartupTest, ShowReturnsAtOnceAndASecondShowWhilePendingIsIgnored)
{
    // Two requests are made before any event is handled. The single "Load" counted after the timer
    // shows that the second was dropped and not queued behind the first.
    tessivar.Show(host, connectionString(), parent);
    tessivar.Show(host, connectionString(), parent);
    EXPECT_TRUE(core::ShowPending);
    EXPECT_EQ(parent->calls.size(), 0);   // nothing happened inside the host's call

    runStartTimer();

    EXPECT_FALSE(core::ShowPending);
    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("Load")), 1);
    ASSERT_TRUE(frmMainView::exists());
    EXPECT_TRUE(frmMainView::instance().isVisible());
    // The first call the parent receives must carry the window handle of the main view.
    EXPECT_EQ(parent->calls[0].id, platform::window::handleOf(&frmMainView::instance()));
    EXPECT_EQ(core::g_DBConnection->ActiveRole(), QStringLiteral("Aubrin Users"));
    const QString text = trace();
    for (const char* line : {"Enter Tessivar.Show()", "Exit Tessivar.Show()", "AsynchShow: enabling callback timer", "ShowEx Enter", "ShowEx Exit"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // The start must leave the pointer at its default, otherwise the host would keep showing the
    // component's pointer.
    EXPECT_EQ(ui::MousePointer(), ui::vbDefault);
    EXPECT_TRUE(boxes.records().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(StartupTest, Show2StartsWithTheValuesGivenThroughTheProperties)
{
    // Show2 takes only the photo folder, so the host, the connection string and the parent have to
    // be set first.
    tessivar.setNTConnection(host);
    tessivar.setDBConnection(connectionString());
    tessivar.setParent(parent);
    tessivar.Show2(QStringLiteral("/srv/photos"));
    runStartTimer();

    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("Load")), 1);
    ASSERT_TRUE(frmMainView::exists());
    EXPECT_EQ(frmMainView::instance().PhotoPath(), QStringLiteral("/srv/photos"));
    const QString text = trace();
    for (const char* line : {"Enter Property Tessivar.NTConnection", "Enter Property Tessivar.DBConnection",
                             "Enter Property Tessivar.Parent", "Enter Tessivar.Show2()", "Exit Tessivar.Show2()"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
}

TEST_F(StartupTest, ShortFolderArgumentsFallBackToTheComponentFolder)
{
    // Arguments of no characters or one character both count as not given. A missing photo folder
    // follows the application folder in use: with "/opt/site" alone it becomes "/opt/site/Photos".
    // When both are long enough, each is taken as it stands and the photo folder need not lie
    // under the other.
    struct Case { QString photo, app, expectedApp, expectedPhoto; } cases[] = {
        {QString(), QString(), core::ComponentFolder(), core::ComponentFolder() + QStringLiteral("/Photos")},
        {QStringLiteral("x"), QStringLiteral("y"), core::ComponentFolder(), core::ComponentFolder() + QStringLiteral("/Photos")},
        {QString(), QStringLiteral("/opt/site"), QStringLiteral("/opt/site"), QStringLiteral("/opt/site/Photos")},
        {QStringLiteral("/srv/photos"), QStringLiteral("/opt/site"), QStringLiteral("/opt/site"), QStringLiteral("/srv/photos")},
    };
    for (const auto& c : cases) {
        // ShowEx is called directly, without the timer, so the paths can be read on the next line.
        tessivar.ShowEx(host, connectionString(), parent, c.photo, c.app);
        EXPECT_EQ(core::AppPath, c.expectedApp);
        EXPECT_EQ(frmMainView::instance().PhotoPath(), c.expectedPhoto);
    }
    // Every start-up sends its own "Load".
    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("Load")), 4);
}

TEST_F(StartupTest, RefusedPermissionShowsMessage221AndStillSendsLoad)
{
    // The right is taken away in the host's database before the request, because the start reads
    // it while it runs.
    host::operators::revokePermission(hostDb(), host->settings().operatorId, hostapi::HostPermission::OpenComponent);
    tessivar.Show(host, connectionString(), parent);
    runStartTimer();

    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, mPublic::GetResourceString(221));
    EXPECT_FALSE(boxes.messages()[0].text.isEmpty());
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Pelmark Electronics"));
    EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbInformation);
    // Passes both when no main window was made and when one exists but is hidden. The order
    // matters, as the instance is asked for only when it exists.
    EXPECT_FALSE(frmMainView::exists() && frmMainView::instance().isVisible());
    EXPECT_FALSE(core::ShowPending);
    // A refusal still sends "Load" to the parent, unlike the failed connection in the next test.
    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("Load")), 1);
}

TEST_F(StartupTest, AnUnreachableServerIsTriedThreeTimesThenTheComponentCanBeAskedAgain)
{
    // Each engine needs its own way to fail. PostgreSQL gets a port on the local machine where no
    // server is expected, and SQLite gets a file in a folder that does not exist.
    const QString unreachable = engine() == adodb::Engine::PostgreSQL
        ? QStringLiteral("Driver=PostgreSQL;Server=127.0.0.1;Port=1;Database=none;Uid=nobody;Pwd=")
        : QStringLiteral("Driver=SQLite;Database=/nonexistent-folder/none.db");
    tessivar.Show(host, unreachable, parent);
    runStartTimer();

    // Three attempts are made, but the operator sees one box for all of them.
    EXPECT_EQ(tessivar.connectRetryCount(), 3);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("The Tessivar was unable to establish a network connection to the database server. Check Firewall settings.")});
    EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), ui::vbCritical);
    EXPECT_EQ(parent->calls.size(), 0);   // no "Load" after a failed start
    EXPECT_EQ(ui::MousePointer(), ui::vbDefault);
    EXPECT_FALSE(core::ShowPending);

    // The host may ask again, and this time the start-up goes through.
    boxes.clear();
    // This works only because the failed start cleared the pending flag; with the flag still set,
    // the request would be ignored like a second Show.
    tessivar.Show(host, connectionString(), parent);
    runStartTimer();
    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("Load")), 1);
}

TEST_F(StartupTest, AWrongApplicationRolePasswordIsReportedAndNoLoadIsSent)
{
    // Stored before the start, since ShowEx reads the role password from this place while it
    // connects. The value is not in the form the start expects, so the start fails there.
    ASSERT_TRUE(Registry::RegWriteValue(core::kApplicationRoleRegistryPath, QStringLiteral("not-a-sealed-value")));
    tessivar.ShowEx(host, connectionString(), parent);
    ASSERT_EQ(boxes.messages().size(), 1);
    // The failure is caught inside ShowEx and reported under its own name, so the host's call
    // returns normally and no exception reaches the host.
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral("Function Name: Tessivar.ShowEx")));
    EXPECT_EQ(parent->calls.size(), 0);
    EXPECT_FALSE(core::ShowPending);
    EXPECT_EQ(ui::MousePointer(), ui::vbDefault);
}

TEST_F(StartupTest, ShutdownIsRefusedWhileBusyAndForceStillSilencesLaterBoxes)
{
    tessivar.ShowEx(host, connectionString(), parent);
    // Stands for an operation in progress. Both shutdown calls below must return false and leave
    // the main window in place.
    core::AppBusy = true;
    EXPECT_FALSE(tessivar.Shutdown(false));
    EXPECT_FALSE(core::ShuttingDown);
    // Force does not overrule the busy flag, but it does mark the component as shutting down. The
    // plain request before it leaves that mark unset.
    EXPECT_FALSE(tessivar.Shutdown(true));
    EXPECT_TRUE(core::ShuttingDown);
    EXPECT_TRUE(frmMainView::exists());

    core::AppBusy = false;
    // Once nothing is in progress, the plain request succeeds even though the forced one was
    // refused earlier.
    EXPECT_TRUE(tessivar.Shutdown(false));
    EXPECT_FALSE(frmMainView::exists() && frmMainView::instance().isVisible());
    // The close notice is looked up under the upper-case name, while "Load" is looked up under
    // "Tessivar".
    EXPECT_EQ(parent->count(QStringLiteral("TESSIVAR"), QStringLiteral("Close")), 1);
    EXPECT_TRUE(trace().contains(QStringLiteral("Tessivar.Shutdown: Shutdown complete.")));

    boxes.clear();
    // With the shutdown mark set, an error that arrives late must not open a box. The recorder was
    // cleared just before, so an empty list refers to this call alone.
    mPublic::DisplayError(platform::ComError(-2147217900, QStringLiteral("late")), QStringLiteral("x.y"), QStringLiteral("1"));
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(StartupTest, AShutdownTheOperatorRefusesLeavesErrorsShown)
{
    tessivar.ShowEx(host, connectionString(), parent);
    frmPerson& editor = frmPerson::instance();
    // Takes the lowest id among the people who are not templates, so the test does not depend on a
    // fixed id in the sample data.
    const int32_t person = hostDb().ExecuteScalar(QStringLiteral("select min(HostUserId) from Users where IsPersonTemplate = 0")).toInt();
    ASSERT_TRUE(editor.LoadPerson(person, false));
    editor.txtPersonName[1]->setText(QStringLiteral("Unsaved"));
    // Without an unsaved change the close check would have nothing to ask, and the shutdown would
    // not be refused.
    ASSERT_TRUE(editor.HasRecordChanged());
    // Given in advance because the question opens inside Shutdown, which returns only after it has
    // been answered.
    boxes.answer(ui::vbCancel);   // the save question of the close check
    EXPECT_FALSE(tessivar.Shutdown(false));
    // The mark must be unset after a refusal. If it stayed set, the component would go on running
    // with its error boxes silenced, which the DisplayError call below checks.
    EXPECT_FALSE(core::ShuttingDown);
    EXPECT_TRUE(frmMainView::exists());

    boxes.clear();
    mPublic::DisplayError(platform::ComError(-2147217900, QStringLiteral("later")), QStringLiteral("x.y"), QStringLiteral("1"));
    EXPECT_EQ(boxes.messages().size(), 1);
    editor.HidePerson();
}

TEST_F(StartupTest, ReShowBeforeTheStartHasFinishedDoesNothing)
{
    tessivar.Show(host, connectionString(), parent);
    runStartTimer();
    ASSERT_TRUE(frmMainView::exists());
    QWidget other;
    // Activation is settled by the window system some time after the request, so the helper waits
    // for it and returns whether it happened. The callers assert the result, because the checks on
    // the active window mean nothing otherwise.
    auto activate = [&](QWidget& w) {
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    };
    // Once started, ReShow brings the main window to the front.
    ASSERT_TRUE(activate(other));
    tessivar.ReShow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frmMainView::instance()));

    // While another start is pending it leaves the windows as they are.
    ASSERT_TRUE(activate(other));
    tessivar.Show(host, connectionString(), parent);
    ASSERT_TRUE(core::ShowPending);
    tessivar.ReShow();
    // Handles any activation that ReShow might have queued, so that the comparison below does not
    // pass merely because it came too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other);
    // Lets the pending start finish inside this test, so its timer does not fire during a later
    // one.
    runStartTimer();
}

// What the start hands to the outside objects and the editors, recorded.
struct HandedOver {
    // These pointers share ownership, so what they hold stays referenced until the record is
    // overwritten.
    adodb::ConnectionPtr credentialDb, functionDb;
    hostapi::NTConnectionPtr credentialHost, functionHost;
};
// The recorders are created by the class registry in the middle of a start, so the test has no
// pointer to them. They write into this one shared record instead, which the test empties before
// use.
HandedOver& handedOver()
{
    static HandedOver h;
    return h;
}
class RecordingCredentialSupport : public host::StandInCredentialSupport {
public:
    void setDBConnection(adodb::ConnectionPtr connection) override
    {
        handedOver().credentialDb = connection;
        host::StandInCredentialSupport::setDBConnection(connection);
    }
    void setNTConnection(hostapi::NTConnectionPtr ntConnection) override
    {
        handedOver().credentialHost = ntConnection;
        host::StandInCredentialSupport::setNTConnection(ntConnection);
    }
};
class RecordingFunctionSupport : public host::StandInFunctionSupport {
public:
    void Initialize(adodb::ConnectionPtr connection, hostapi::NTConnectionPtr ntConnection) override
    {
        // This object receives both connections in one call, where the credential support gets
        // them through two setters.
        handedOver().functionDb = connection;
        handedOver().functionHost = ntConnection;
        host::StandInFunctionSupport::Initialize(connection, ntConnection);
    }
};

TEST_F(StartupTest, ShowExHandsTheConnectionsAndThePhotoFolderOn)
{
    handedOver() = {};
    // An object kept from an earlier start would be used again and never reach the recorder.
    // Releasing it makes the next start create one from the class registered below.
    core::ReleaseCredentialSupportObject();
    hostapi::RegisterClass<hostapi::CredentialSupport>([] { return std::make_shared<RecordingCredentialSupport>(); });
    hostapi::RegisterClass<hostapi::FunctionSupport>([] { return std::make_shared<RecordingFunctionSupport>(); });
    const QString photos = dir->filePath(QStringLiteral("Pictures"));
    tessivar.ShowEx(host, connectionString(), parent, photos, QString());
    // Puts the usual classes back for later tests. It comes before the assertion, which would
    // leave the test on failure and skip it.
    host::RegisterOutsideClasses();
    ASSERT_TRUE(core::g_DBConnection);
    // These compare pointers, so the outside objects must hold the very connection the component
    // uses, not a second one opened with the same settings.
    EXPECT_EQ(handedOver().credentialDb, core::g_DBConnection);
    EXPECT_EQ(handedOver().functionDb, core::g_DBConnection);
    // The fixture's pointer has the type of the concrete host; the cast gives both sides the
    // interface type and still refers to the same object.
    EXPECT_EQ(handedOver().credentialHost, std::static_pointer_cast<hostapi::NTConnection>(host));
    EXPECT_EQ(handedOver().functionHost, std::static_pointer_cast<hostapi::NTConnection>(host));
    EXPECT_EQ(frmPerson::PhotoPath(), photos);
    EXPECT_EQ(frmCredential::PhotoPath(), photos);
    EXPECT_EQ(frmMainView::instance().PhotoPath(), photos);
}

TEST_F(StartupTest, AStartOutlivesTheObjectThatAskedForIt)
{
    {
        typelib::Tessivar released;
        // The object is destroyed at the end of this block, before any event is handled, so the
        // timer fires when its requester is already gone.
        released.Show(host, connectionString(), parent);
    }
    runStartTimer();
    EXPECT_FALSE(core::ShowPending);
    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("Load")), 1);
    ASSERT_TRUE(frmMainView::exists());
    // And the next request is taken.
    boxes.answer(ui::vbNo);
    // The first window has to be gone before the second request. Unload closes it, and the next
    // line carries out the deletion that may still be queued.
    frmMainView::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tessivar.Show(host, connectionString(), parent);
    EXPECT_TRUE(core::ShowPending);
    runStartTimer();
    // The count covers both starts: one from the released object and one from the fixture's.
    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("Load")), 2);
}

TEST_F(StartupTest, TheReconnectBringsTheSameConnectionBackWithTheRoleActive)
{
    connectComponent();
    // Kept only to compare addresses later. Other objects hold this connection, so the reconnect
    // must reopen it in place and not swap in a new one.
    adodb::Connection* before = core::g_DBConnection.get();
    // On PostgreSQL the host's own session ends the component's server process, and the component
    // learns of it only at its next command. SQLite has no server process to end, so the
    // connection is closed directly. That is why the expected error below is ConnectionFailure for
    // one engine and ObjectClosed for the other.
    if (engine() == adodb::Engine::PostgreSQL) {
        const QVariant pid = core::g_DBConnection->ExecuteScalar(QStringLiteral("select pg_backend_pid()"));
        hostDb().Execute(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    } else {
        core::g_DBConnection->Close();
    }
    try {
        core::g_DBConnection->Execute(QStringLiteral("select count(*) from Users"));
        FAIL() << "the lost connection was not noticed";
    } catch (const platform::ComError& e) {
        const int32_t expected = engine() == adodb::Engine::PostgreSQL ? platform::errnum::ConnectionFailure : platform::errnum::ObjectClosed;
        EXPECT_EQ(e.Number(), expected);
        // Reporting a connection error is what starts the reconnect, so this call is the step
        // under test and not just a message.
        mPublic::DisplayError(e, QStringLiteral("test.Lost"), QStringLiteral("1"));
    }
    EXPECT_EQ(core::g_DBConnection.get(), before);
    EXPECT_EQ(core::g_DBConnection->State(), adodb::ObjectState::adStateOpen);
    // The role belongs to the database session, so a reopened connection needs it set again. An
    // open state alone would not show that.
    EXPECT_EQ(core::g_DBConnection->ActiveRole(), QStringLiteral("Aubrin Users"));
    EXPECT_NO_THROW(core::g_DBConnection->Execute(QStringLiteral("select count(*) from Users")));
    // Only the report's own box: the reconnect worked.
    EXPECT_EQ(boxes.messages().size(), 1);
}

} // namespace
