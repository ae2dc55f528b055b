// Delivery between workstations: every workstation of the database gets the software events and sync
// messages written after it started, in order, from the event loop, its own included; a second
// workstation in another process changes a person and adds a folder, and the first shows both.
#include "mainview/MainViewFixture.h"

#include "host/WorkstationDelivery.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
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
    delivery.onSoftwareEvent = [this](int32_t number, const QString& text) {
        typelib::SoftwareEventMessage message{number, text};
        tessivar->OnSoftwareEvent(message);
    };
    delivery.onSyncData = [this](const QString& c, int32_t action, const QString& data, const QString& sender) {
        tessivar->OnSyncData(c, action, data, sender, QString());
    };
    delivery.start();
    const QString groupKey = tree().SelectedItem().Key();
    const int32_t group = groupKey.mid(2).toInt();
    ASSERT_GT(window().lvwPeople->ListItems().Count(), 4);
    int32_t person = 0;
    for (int i = 1; i <= window().lvwPeople->ListItems().Count() && person == 0; ++i)
        if (window().lvwPeople->ListItems().Item(i).Tag().toInt() > 0) person = window().lvwPeople->ListItems().Item(i).Tag().toInt();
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
    ASSERT_TRUE(waitFor([&] {
        const controls::ListItem row = window().lvwPeople->ListItems().FindByTag(person);
        return row && row.Text() == QLatin1String("Elsewhere") && tree().Nodes().Find(folderKey);
    })) << folderKey.toStdString();
    EXPECT_LT(seen.elapsed(), 1000);
    EXPECT_EQ(tree().Nodes().Item(folderKey).Parent().Key(), groupKey);
}

} // namespace
