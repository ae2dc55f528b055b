// Delivery between workstations: every workstation of the database gets the software events and sync
// messages written after it started, in order, from the event loop, its own included; a second
// workstation in another process changes a person and adds a folder, and the first shows both.
#include "mainview/MainViewFixture.h"

#include "host/app/ComponentDelivery.h"
#include "host/HostParent.h"
#include "host/WorkstationDelivery.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

using namespace mainview_test;

namespace {

// Processes events until the condition holds or the time is up; the delivery's own timing is what is
// being tested, so the loop waits on it rather than on a fixed sleep.
template <class F>
bool waitFor(F&& condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class DeliveryTest : public MainViewTest {
protected:
    // A person row of the list the component shows first.
    int32_t listedPerson()
    {
        for (int i = 1; i <= window().lvwPeople->ListItems().Count(); ++i)
            if (window().lvwPeople->ListItems().Item(i).Tag().toInt() > 0) return window().lvwPeople->ListItems().Item(i).Tag().toInt();
        return 0;
    }
    bool listShows(int32_t person, const QString& lastName)
    {
        const controls::ListItem row = window().lvwPeople->ListItems().FindByTag(person);
        return row && row.Text() == lastName;
    }
    // Another workstation renames the person and says so, as its person editor does.
    void renameOnAnotherWorkstation(int32_t person, const QString& lastName)
    {
        auto other = otherWorkstation();
        other->connection().Execute(QStringLiteral("update Users set LastName = ? where HostUserId = ?"), {lastName, person});
        other->LogEvent(QStringLiteral("Changed"), QStringLiteral("Person"), person, lastName, 1042);
    }
    // Ends every session of the test database but the given one's, as an administrator does, and waits
    // until the server has ended them (it answers when the backends are gone).
    static void endOtherSessions(adodb::Connection& admin)
    {
        const QString others = QStringLiteral(" from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid()");
        admin.Execute(QStringLiteral("select pg_terminate_backend(pid)") + others);
        for (int i = 0; i < 1000 && admin.ExecuteScalar(QStringLiteral("select count(*)") + others).toInt() > 0; ++i) {
        }
    }
    static QString hostLog(host::HostWindow& w) { return w.findChild<QPlainTextEdit*>(QStringLiteral("txtCallbackLog"))->toPlainText(); }

    void wire(host::WorkstationDelivery& delivery, QStringList& received)
    {
        delivery.onSoftwareEvent = [&received](int32_t number, const QString& text) {
            received << QStringLiteral("E%1:%2").arg(number).arg(text.section(QLatin1Char(','), 4, 4));
        };
        delivery.onSyncData = [&received](const QString&, int32_t action, const QString& data, const QString& sender) {
            received << QStringLiteral("S%1:%2:%3").arg(action).arg(data, sender);
        };
    }
};

TEST_F(DeliveryTest, RowsAfterTheStartArriveInOrderFromTheEventLoop)
{
    auto other = otherWorkstation();
    other->LogEvent(QStringLiteral("x"), QStringLiteral("Person"), 5, QStringLiteral("Before"), 1042);
    host::WorkstationDelivery delivery(*host);
    QStringList received;
    wire(delivery, received);
    delivery.start();

    other->LogEvent(QStringLiteral("x"), QStringLiteral("Person"), 6, QStringLiteral("A"), 1040);
    host->SendSyncData(QStringLiteral("TESSIVAR"), 3, QStringLiteral("PG1,PF7,Night"), 1);
    other->LogEvent(QStringLiteral("x"), QStringLiteral("Person"), 7, QStringLiteral("B"), 1041);
    other->SendSyncData(QStringLiteral("TESSIVAR"), 4, QStringLiteral("PF7,Late"), 2);
    // Nothing is handed over inside the calls that wrote the rows.
    EXPECT_TRUE(received.isEmpty());
    ASSERT_TRUE(waitFor([&] { return received.size() >= 4; })) << received.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(received, QStringList({"E1040:2", "E1041:2", "S3:PG1,PF7,Night:1", "S4:PF7,Late:2"}));
    EXPECT_EQ(delivery.usesNotifications(), engine() == adodb::Engine::PostgreSQL);

    // Nothing is delivered twice, and nothing after the stop.
    delivery.deliverPending();
    EXPECT_EQ(received.size(), 4);
    delivery.stop();
    other->LogEvent(QStringLiteral("x"), QStringLiteral("Person"), 8, QStringLiteral("C"), 1042);
    delivery.deliverPending();
    EXPECT_EQ(received.size(), 4);
}

TEST_F(DeliveryTest, EachComputerHasItsOwnWorkstationId)
{
    host::HostSettings s = options.settings;
    s.workstationId = 0;
    s.computerName = QStringLiteral("WS-NEW");
    host::StandInHost fresh(connectionString(), s);
    host::StandInHost again(connectionString(), s);
    EXPECT_GT(fresh.WorkstationId().toInt(), 1);
    EXPECT_EQ(again.WorkstationId(), fresh.WorkstationId());
    // A named id that another computer has is not shared.
    s.computerName = QStringLiteral("WS-THIRD");
    s.workstationId = 1;
    host::StandInHost third(connectionString(), s);
    EXPECT_NE(third.WorkstationId().toInt(), 1);
    EXPECT_NE(third.WorkstationId(), fresh.WorkstationId());
}

// The second workstation, run as a child process of the end-to-end test (skipped otherwise).
TEST(SecondWorkstation, ChangesAPersonAndAddsAFolder)
{
    const QString connection = qEnvironmentVariable("TESSIVAR_SECOND_WORKSTATION");
    if (connection.isEmpty()) GTEST_SKIP() << "run by the end-to-end test";
    const int32_t person = qEnvironmentVariableIntValue("TESSIVAR_SECOND_PERSON");
    const int32_t group = qEnvironmentVariableIntValue("TESSIVAR_SECOND_GROUP");
    host::HostSettings s = HostFixtureOptions::defaultSettings();
    s.computerName = QStringLiteral("WS-CHILD");
    s.workstationId = 0;
    host::StandInHost other(connection, s);
    adodb::Connection& db = other.connection();
    db.Execute(QStringLiteral("update Users set LastName = 'Elsewhere' where HostUserId = ?"), {person});
    other.LogEvent(QStringLiteral("Changed"), QStringLiteral("Person"), person, QStringLiteral("Some One"), 1042);
    const int32_t folder = db.ExecuteScalar(QStringLiteral("insert into PersonFolders (FolderName, GroupID, ParentFolderId)"
                                                           " values ('Far shift', ?, 0) returning PersonFolderID"),
                                            {group}).toInt();
    other.SendSyncData(QStringLiteral("TESSIVAR"), 3, QStringLiteral("PG%1,PF%2,Far shift").arg(group).arg(folder),
                       other.WorkstationId());
    std::printf("folder %d\n", int(folder));
}

TEST_F(DeliveryTest, AChangeOnAnotherWorkstationAppearsWithinASecond)
{
    startComponent();
    host::WorkstationDelivery delivery(*host);
    host::ConnectDelivery(delivery, *tessivar, nullptr);
    delivery.start();
    const QString groupKey = tree().SelectedItem().Key();
    const int32_t group = groupKey.mid(2).toInt();
    ASSERT_GT(window().lvwPeople->ListItems().Count(), 4);
    const int32_t person = listedPerson();
    ASSERT_GT(person, 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSIVAR_SECOND_WORKSTATION"), connectionString());
    env.insert(QStringLiteral("TESSIVAR_SECOND_PERSON"), QString::number(person));
    env.insert(QStringLiteral("TESSIVAR_SECOND_GROUP"), QString::number(group));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SecondWorkstation.*")});
    ASSERT_TRUE(waitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString folderKey = QStringLiteral("PF") + out.section(QStringLiteral("folder "), 1).section(QLatin1Char('\n'), 0, 0).trimmed();

    QElapsedTimer seen;
    seen.start();
    ASSERT_TRUE(waitFor([&] { return listShows(person, QStringLiteral("Elsewhere")) && tree().Nodes().Find(folderKey); }))
        << folderKey.toStdString();
    EXPECT_LT(seen.elapsed(), 1000);
    EXPECT_EQ(tree().Nodes().Item(folderKey).Parent().Key(), groupKey);
}

// The server ends every session of this workstation (an administrator, or a network cut the server
// noticed): the delivery opens a new one at once and subscribes again, the host's and the component's
// connections come back before the rows reach the component, and a person renamed on another
// workstation meanwhile shows within a second, handed over once, with no box.
TEST_F(DeliveryTest, AfterTheServerEndsTheWorkstationsSessionsARenameElsewhereStillShows)
{
    if (engine() != adodb::Engine::PostgreSQL) GTEST_SKIP() << "server sessions";
    startComponent();
    host::HostWindow hostWindow;
    hostWindow.show();
    host::WorkstationDelivery delivery(*host);
    host::ConnectDelivery(delivery, *tessivar, &hostWindow);
    QList<int32_t> events;
    delivery.onSoftwareEvent = [&events, toComponent = delivery.onSoftwareEvent](int32_t number, const QString& text) {
        events << number;
        toComponent(number, text);
    };
    delivery.start();
    const int32_t person = listedPerson();
    ASSERT_GT(person, 0);

    endOtherSessions(*db->open());
    QElapsedTimer seen;
    seen.start();
    renameOnAnotherWorkstation(person, QStringLiteral("Elsewhere"));
    ASSERT_TRUE(waitFor([&] { return listShows(person, QStringLiteral("Elsewhere")); }));
    EXPECT_LT(seen.elapsed(), 1000);
    EXPECT_TRUE(delivery.reading());
    EXPECT_EQ(events, QList<int32_t>({1042}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_NO_THROW(hostDb().Execute(QStringLiteral("select count(*) from Users")));
    // The window said so while it lasted, and its log keeps both moments.
    EXPECT_FALSE(hostWindow.deliveryWarning()->isVisible());
    const QString log = hostLog(hostWindow);
    EXPECT_TRUE(log.contains(QStringLiteral("Changes of other workstations are not arriving"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Changes of other workstations arrive again."))) << log.toStdString();

    // Later changes arrive as before, each once.
    renameOnAnotherWorkstation(person, QStringLiteral("Later"));
    ASSERT_TRUE(waitFor([&] { return listShows(person, QStringLiteral("Later")); }));
    EXPECT_EQ(events, QList<int32_t>({1042, 1042}));
}

// Stopping the server the other test programs share would fail them: this suite starts one of its own
// with the test-server script, which keeps its folder and port over a stop and start.
class ServerRestartTest : public DeliveryTest {
protected:
    static void SetUpTestSuite()
    {
        if (!TestDatabase::isPostgres()) return;
        serverDir() = std::make_unique<QTemporaryDir>();
        QString out;
        if (!serverScript(QStringLiteral("start"), &out)) {
            ADD_FAILURE() << "the test's own PostgreSQL server did not start: " << out.toStdString();
            return;
        }
        // export TESSIVAR_TEST_PG='<connection string>'
        ownServer() = out.section(QLatin1Char('\''), 1, 1);
        sharedServer() = qgetenv("TESSIVAR_TEST_PG");
        qputenv("TESSIVAR_TEST_PG", ownServer().toUtf8());
    }
    static void TearDownTestSuite()
    {
        if (!serverDir()) return;
        if (!ownServer().isEmpty()) qputenv("TESSIVAR_TEST_PG", sharedServer());
        serverScript(QStringLiteral("stop"));
        serverDir().reset();
    }
    static bool serverScript(const QString& command, QString* output = nullptr, const QString& mode = {})
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments = {QStringLiteral(TESSIVAR_PG_TEST_SERVER_SCRIPT), command, serverDir()->path()};
        if (!mode.isEmpty()) arguments << mode;
        script.start(QStringLiteral("bash"), arguments);
        const bool ended = script.waitForFinished(180000);
        if (output) *output = QString::fromLocal8Bit(script.readAll());
        return ended && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }
    static std::unique_ptr<QTemporaryDir>& serverDir() { static std::unique_ptr<QTemporaryDir> d; return d; }
    static QString& ownServer() { static QString s; return s; }
    static QByteArray& sharedServer() { static QByteArray s; return s; }
};

// While the server is stopped the host's window says that the other workstations' changes are not
// arriving; once it has started again the workstation reads again within the longest wait between
// reopens, the window says nothing more, and a rename on another workstation shows within a second.
TEST_F(ServerRestartTest, WhileTheServerIsAwayTheWindowSaysSoAndAfterItsStartChangesArriveAgain)
{
    if (engine() != adodb::Engine::PostgreSQL) GTEST_SKIP() << "a server to stop";
    ASSERT_FALSE(ownServer().isEmpty());
    ASSERT_TRUE(connectionString().contains(ownServer().section(QStringLiteral("Port="), 1).section(QLatin1Char(';'), 0, 0)));
    startComponent();
    host::HostWindow hostWindow;
    hostWindow.show();
    host::WorkstationDelivery delivery(*host);
    host::ConnectDelivery(delivery, *tessivar, &hostWindow);
    delivery.start();
    const int32_t person = listedPerson();
    ASSERT_GT(person, 0);
    QLabel* warning = hostWindow.deliveryWarning();
    EXPECT_FALSE(warning->isVisible());

    QString out;
    // Shut down as for a restart, every commit written out.
    ASSERT_TRUE(serverScript(QStringLiteral("stop"), &out, QStringLiteral("fast"))) << out.toStdString();
    ASSERT_TRUE(waitFor([&] { return !delivery.reading(); }));
    EXPECT_TRUE(warning->isVisible());
    // The whole text shows at the window's width.
    EXPECT_GE(warning->height(), warning->heightForWidth(warning->width()));
    EXPECT_TRUE(hostLog(hostWindow).contains(QStringLiteral("Changes of other workstations are not arriving")));

    // Away long enough for the waits between reopens to have grown to their longest.
    waitFor([] { return false; }, 4000);
    EXPECT_FALSE(delivery.reading());
    EXPECT_TRUE(warning->isVisible());

    ASSERT_TRUE(serverScript(QStringLiteral("start"), &out)) << out.toStdString();
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(waitFor([&] { return delivery.reading(); }));
    // Within a second of the server being back, and a little for the new sessions themselves.
    EXPECT_LT(back.elapsed(), 1500);
    EXPECT_FALSE(warning->isVisible());
    EXPECT_TRUE(hostLog(hostWindow).contains(QStringLiteral("Changes of other workstations arrive again.")));

    QElapsedTimer seen;
    seen.start();
    renameOnAnotherWorkstation(person, QStringLiteral("Restarted"));
    ASSERT_TRUE(waitFor([&] { return listShows(person, QStringLiteral("Restarted")); }))
        << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_LT(seen.elapsed(), 1000);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_NO_THROW(hostDb().Execute(QStringLiteral("select count(*) from Users")));
}

} // namespace
