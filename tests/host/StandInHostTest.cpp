// The stand-in host's behaviour that the component relies on: locks, messages, rights, command batches
// and the records it keeps.
#include "support/HostFixture.h"

#include "core/AppState.h"
#include "host/HostParent.h"
#include "host/HostSettings.h"
#include "host/Operators.h"
#include "host/StandInAubrin.h"
#include "host/StandInKeypadCodes.h"
#include "host/Registrars.h"
#include "host/StandInSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// The fixture's host acts as workstation WS-ONE. Several tests change its settings in the middle,
// and the answers that follow depend on the values set last.
class StandInHostTest : public HostFixture {};

// Two conventions meet here: ComponentIsLocked answers True for locked, while LockComponent and
// ReleaseComponent answer False for success. A lock is identified by type and row together, and
// its holder is the computer, so taking it twice from WS-ONE succeeds.
TEST_F(StandInHostTest, LocksAnswerInvertedAndBelongToTheComputer)
{
    auto other = otherWorkstation();   // WS-TWO
    QString user, computer;

    EXPECT_FALSE(host->ComponentIsLocked(16, 5, user, computer));
    EXPECT_FALSE(host->LockComponent(16, 5)) << "False means the lock was taken";
    ASSERT_TRUE(other->ComponentIsLocked(16, 5, user, computer));
    EXPECT_EQ(user, QStringLiteral("Administrator"));
    EXPECT_EQ(computer, QStringLiteral("WS-ONE"));
    EXPECT_TRUE(host->ComponentIsLocked(16, 5, user, computer)) << "this computer's own lock counts as locked";

    EXPECT_TRUE(other->LockComponent(16, 5)) << "another computer is refused";
    EXPECT_FALSE(host->LockComponent(16, 5)) << "this computer holds it already";
    // This lock is not released again and turns up as the pair 17 and 5 in the list at the end.
    EXPECT_FALSE(other->LockComponent(17, 5)) << "another type is another lock";

    EXPECT_TRUE(other->ReleaseComponent(16, 5)) << "another computer releases nothing";
    EXPECT_TRUE(host->ComponentIsLocked(16, 5, user, computer));
    EXPECT_FALSE(host->ReleaseComponent(16, 5));
    EXPECT_FALSE(host->ComponentIsLocked(16, 5, user, computer));
    EXPECT_TRUE(host->ReleaseComponent(16, 5)) << "nothing left to release";

    // A code region frees this computer's locks of one type taken under it, nothing else.
    host->LockComponent(16, 7, QStringLiteral("TSGROUPEDIT"));
    host->LockComponent(17, 8, QStringLiteral("TSGROUPEDIT"));
    host->LockComponent(16, 9);
    other->LockComponent(16, 10, QStringLiteral("TSGROUPEDIT"));
    host->ReleaseCodeRegion(16, QStringLiteral("TSGROUPEDIT"));
    QVector<QPair<int, int>> held;
    for (const auto& l : host->locks()) held.append({l.componentId, l.rowId});
    // Of the five locks only 16/7 goes. 16/9 was taken without a region, 16/10 belongs to WS-TWO,
    // 17/8 has another type, and 17/5 is left from above. The list comes ordered by type and then
    // row, not by the time of locking: 17/5 was taken first and stands third.
    EXPECT_THAT(held, ElementsAre(QPair<int, int>(16, 9), QPair<int, int>(16, 10), QPair<int, int>(17, 5),
                                  QPair<int, int>(17, 8)));
}

TEST_F(StandInHostTest, MessagesSubstituteAndPreferTheCustomisedText)
{
    // The default text uses %1 twice, skips from %2 to %9 and has a percent sign with no digit
    // after it, so one message covers repeated, missing and false placeholders.
    hostDb().Execute(QStringLiteral("insert into ResourceStrings (ResourceID, Value, DefaultValue) values (?, ?, ?)"),
                     {70001, QStringLiteral("Custom %1"), QStringLiteral("%1 on %2, %9 of 100% (%1)")});
    hostDb().Execute(QStringLiteral("insert into ResourceStrings (ResourceID, Value, DefaultValue) values (?, ?, ?)"),
                     {70002, QString(), QStringLiteral("Default only")});
    // A Null custom text and the empty one of 70002 are stored differently but must both fall back
    // to the default.
    hostDb().Execute(QStringLiteral("insert into ResourceStrings (ResourceID, Value, DefaultValue) values (?, NULL, ?)"),
                     {70003, QStringLiteral("Null custom")});

    // In the second case the value put in for %1 is itself "%2". It must appear as it is, giving
    // "%2 on WS-2"; replacing the placeholders one after another would turn it into "WS-2 on
    // WS-2".
    struct Case { int id; bool customize; QString s1; QString expected; } cases[] = {
        {70001, false, QStringLiteral("JSMITH"), QStringLiteral("JSMITH on WS-2, nine of 100% (JSMITH)")},
        {70001, false, QStringLiteral("%2"), QStringLiteral("%2 on WS-2, nine of 100% (%2)")},   // never substituted twice
        {70001, true, QStringLiteral("x"), QStringLiteral("Custom x")},
        {70002, true, QStringLiteral("x"), QStringLiteral("Default only")},                      // empty custom text
        {70003, true, QStringLiteral("x"), QStringLiteral("Null custom")},
        {70999, false, QStringLiteral("x"), QString()},                                        // no such message
        {221, false, {}, QStringLiteral("You do not have permission to open the enrolment window.")},
    };
    for (const auto& c : cases) {
        host->settings().enableCustomize = c.customize;
        // The arguments after the number fill %1 to %9 by position: s1 is %1, WS-2 is %2, six
        // empty ones follow, and "nine" is %9.
        EXPECT_EQ(host->GRS(c.id, c.s1, QStringLiteral("WS-2"), {}, {}, {}, {}, {}, {}, QStringLiteral("nine")), c.expected)
            << "message " << c.id << " customize " << c.customize;
    }
}

TEST_F(StandInHostTest, RightsBelongToTheOperator)
{
    auto& security = host->security();
    // The same permission gets different answers by operator: 27 is granted to 1 and 2 but not to
    // 3. Operator 1 is no blanket yes either, since 101 is refused.
    struct Case { int operatorId; int permission; bool granted; } permissions[] = {
        {1, 27, true}, {1, 100, true}, {1, 101, false}, {2, 27, true}, {2, 36, false}, {3, 27, false},
    };
    for (const auto& c : permissions) {
        host->settings().operatorId = c.operatorId;
        EXPECT_EQ(host->PermissionGranted(10, c.permission), c.granted) << c.operatorId << "/" << c.permission;
    }

    // The key is stored as "TAB 3" and asked for below as "Tab 3", so the lookup has to ignore
    // case.
    host::operators::setSubPermission(hostDb(), 2, 16, QStringLiteral("TAB 3"), false);
    struct Rights { int operatorId; int16_t type; bool view, save; QString key; bool keyView; } rights[] = {
        {1, 17, true, true, QStringLiteral("&Options"), true},
        {2, 16, true, false, QStringLiteral("general"), true},   // the guard's "*" key
        {2, 16, true, false, QStringLiteral("Tab 3"), false},    // its own row wins over "*"
        {2, 24, false, false, QStringLiteral("&General"), false},
    };
    for (const auto& r : rights) {
        host->settings().operatorId = r.operatorId;
        // The rights object answers for the current operator and the type set last, so both must
        // be in place before the three questions.
        security.setComponentType(r.type);
        EXPECT_EQ(security.CanView(), r.view) << r.operatorId << "/" << r.type;
        EXPECT_EQ(security.CanSave(), r.save) << r.operatorId << "/" << r.type;
        EXPECT_EQ(security.SubPermissions(r.key).CanView, r.keyView) << r.operatorId << "/" << r.key.toStdString();
    }

    // The administrator's lists take in objects added later; the guard keeps his own list.
    hostDb().Execute(QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (40, 'Added later')"));
    QVector<int32_t> ids;
    host->settings().operatorId = 1;
    // The return value is the number of ids written to the list: the six demo groups and the new
    // 40 make 7.
    EXPECT_EQ(host->PermissionsGranted(11, ids), 7);
    EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5, 6, 40));
    host->settings().operatorId = 2;
    EXPECT_EQ(host->PermissionsGranted(11, ids), 2);
    EXPECT_THAT(ids, ElementsAre(1, 5));
    // The list still holds 1 and 5 from the call before, so this also shows that it is emptied
    // when nothing is granted.
    EXPECT_EQ(host->PermissionsGranted(19, ids), 0);
    EXPECT_TRUE(ids.isEmpty());

    // The administrators' membership is the host's, read over the connection it is given.
    host::StandInAubrin aubrin;
    // The connection has to be handed over before the membership is asked for. The answers then
    // follow the operator set on the fixture's host, although this is a separate object.
    aubrin.setADODB(db->open());
    host->settings().operatorId = 1;
    EXPECT_TRUE(aubrin.IsCurrentOperatorAdminitratorsMember());
    host->settings().operatorId = 2;
    EXPECT_FALSE(aubrin.IsCurrentOperatorAdminitratorsMember());
}

TEST_F(StandInHostTest, CommandSetsAreStoredAsOneBatchAtEndTran)
{
    EXPECT_THROW(host->controllers().Add(1), platform::ComError) << "no batch open";

    host->BeginTran();
    host->controllers().Add(3).commandSets().Add(QStringLiteral("ADD_CREDENTIAL"), 10);
    host->BeginTran();   // a nested pair: only the outer end submits
    host->controllers().Add(1).commandSets().Add(QStringLiteral("ADD_CREDENTIAL"), 10);
    // Controller 3 is already in the open batch, so adding it again continues its entry: three
    // calls to Add, but a count of 2.
    host->controllers().Add(3).commandSets().Add(QStringLiteral("UPDATE_CREDENTIAL"), 11);
    EXPECT_EQ(host->controllers().Count(), 2);
    host->EndTran();
    // Two BeginTran calls are open and one has ended, so nothing may be stored yet.
    EXPECT_TRUE(host->batches().isEmpty());
    host->EndTran();

    host->BeginTran();   // an empty batch is submitted too
    host->EndTran();
    host->EndTran();     // nothing open: nothing happens
    // Submitting a batch also clears the working collection, so the next one starts without old
    // controllers.
    EXPECT_EQ(host->controllers().Count(), 0);

    const auto batches = host->batches();
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].controllerCount, 2);
    ASSERT_EQ(batches[0].commands.size(), 3);
    const auto& c = batches[0].commands;
    // The commands keep the order in which they were added, 3, 1, 3, and are not grouped by
    // controller.
    EXPECT_EQ(c[0].controllerId, 3);
    EXPECT_EQ(c[0].command, QStringLiteral("ADD_CREDENTIAL"));
    EXPECT_EQ(c[1].controllerId, 1);
    EXPECT_EQ(c[2].command, QStringLiteral("UPDATE_CREDENTIAL"));
    EXPECT_EQ(c[2].credentialId, 11);
    EXPECT_TRUE(batches[1].commands.isEmpty());
}

TEST_F(StandInHostTest, MarkedCredentialsGoToTheirControllers)
{
    auto& c = hostDb();
    // DownloadRequired set to 1 is the mark that selects this credential for the download.
    const int credential = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, DownloadRequired)"
                                                          " values (1, 2, 1) returning CredentialId")).toInt();
    // Controller 2 is linked before controller 1, yet the first command below must go to 1: the
    // order comes from the controller's id and not from the order of insertion. Each controller
    // gets a function row of its own, which PanelCredentials ties to it.
    for (int controller : {2, 1}) {
        const int function = c.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function)"
                                                            " values (?, 1) returning CredentialFunctionId"), {credential}).toInt();
        c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID) values (?, ?)"),
                  {function, controller});
    }
    host->DownloadMarkedCredentials();
    const auto batches = host->batches();
    ASSERT_EQ(batches.size(), 1);
    // One credential on two controllers gives two commands in a single batch.
    ASSERT_EQ(batches[0].commands.size(), 2);
    EXPECT_EQ(batches[0].commands[0].controllerId, 1);
    EXPECT_EQ(batches[0].commands[0].command, QStringLiteral("REPLACE_CREDENTIAL"));
    EXPECT_EQ(batches[0].commands[1].credentialId, credential);
    // The mark is cleared once the commands are stored, so the credential is no longer due for a
    // download.
    EXPECT_EQ(c.ExecuteScalar(QStringLiteral("select DownloadRequired from UserCredentials where CredentialId = ?"), {credential}).toInt(), 0);
}

TEST_F(StandInHostTest, EventsLogsAndMessagesAreKept)
{
    // The commas in the action and in the person's name must not shift the comma-separated
    // positions read from the software event further down.
    host->LogEvent(QStringLiteral("Added, new"), QStringLiteral("Person"), 42, QStringLiteral("Smith, John"), 1040);
    host->DetailLogEvent(QStringLiteral("Changed"), QStringLiteral("Person"), 42, QStringLiteral("Smith"), QStringLiteral("why"));
    host->LogError(0, platform::ComError(13, QStringLiteral("Type mismatch"), QStringLiteral("src")), QStringLiteral("GRS"),
                   QStringLiteral("2"), 0);
    host->SendSyncData(QStringLiteral("TESSIVAR"), 3, QStringLiteral("PG2,PF9,New"), host->WorkstationId());
    host->ShowHelp(43);

    const auto events = host->auditEvents();
    // DetailLogEvent writes to its own log, so the two logging calls above leave a single audit
    // event.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].eventCode, 1040);
    EXPECT_EQ(events[0].objectName, QStringLiteral("Smith, John"));

    // Other workstations read the workstation id at value 4 and the object id at value 7.
    const auto software = host->softwareEvents();
    ASSERT_EQ(software.size(), 1);
    EXPECT_EQ(software[0].eventNumber, 1040);
    const QStringList values = software[0].text.split(QLatin1Char(','));
    // Position 7 is read below, so a shorter list must end the test here and not run past its end.
    ASSERT_GE(values.size(), 8);
    EXPECT_EQ(values[4], QStringLiteral("1"));
    EXPECT_EQ(values[7], QStringLiteral("42"));

    ASSERT_EQ(host->detailLog().size(), 1);
    EXPECT_EQ(host->detailLog()[0].reason, QStringLiteral("why"));
    ASSERT_EQ(host->errorLog().size(), 1);
    EXPECT_EQ(host->errorLog()[0].number, 13);
    ASSERT_EQ(host->syncData().size(), 1);
    EXPECT_EQ(host->syncData()[0].data, QStringLiteral("PG2,PF9,New"));
    EXPECT_EQ(host->syncData()[0].sender, QStringLiteral("1"));
    EXPECT_THAT(host->helpContexts(), ElementsAre(43));
}

TEST_F(StandInHostTest, SettingsAnswerDatesAndTheWorkstationRegistry)
{
    host->settings().use24HourTime = true;
    EXPECT_EQ(host->GetDateFormat(), QStringLiteral("M/d/yyyy"));
    // The registry value is worked out from the current setting: it turns from 1 to 0 when the
    // setting changes, with no write in between.
    EXPECT_EQ(host->ReadDBReg(QStringLiteral("WS-ONE"), QStringLiteral("Client"), QStringLiteral("24HourTimeFormat")).toInt(), 1);
    // An unknown name gives an invalid value, which a caller can tell from a stored 0.
    EXPECT_FALSE(host->ReadDBReg(QStringLiteral("WS-ONE"), QStringLiteral("Client"), QStringLiteral("Other")).isValid());
    host->settings().use24HourTime = false;
    EXPECT_EQ(host->ReadDBReg(QStringLiteral("WS-ONE"), QStringLiteral("Client"), QStringLiteral("24HourTimeFormat")).toInt(), 0);
}

TEST_F(StandInHostTest, SupportObjectsAnswerFromTheDatabase)
{
    auto& c = hostDb();
    // The keypad code is saved in its converted form, while the search below passes the plain
    // 4711. The match depends on both sides using the same conversion.
    const int32_t holderId = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, VorkaCode, KPCode)"
                                                            " values (1, 3, 'V123456789', ?) returning CredentialId"),
                                             {host::StandInKeypadCodeConverter().ToStored(QStringLiteral("4711"))})
                                 .toInt();
    // A template with a code of its own, which the count for V999 must pass over.
    c.Execute(QStringLiteral("insert into UserCredentials (HostUserId, IDF, VorkaCode, IsTemplate) values (0, 2, 'V999', 1)"));
    host::StandInCredentialSupport credentials;
    // The connection and the host are handed over before the first question, because the answers
    // are read from the database.
    credentials.setDBConnection(db->open());
    credentials.setNTConnection(host);
    EXPECT_EQ(credentials.CountVorkaCodeUsers(0, 2, QStringLiteral("V123456789")), 1);
    EXPECT_EQ(credentials.CountVorkaCodeUsers(0, 2, QStringLiteral("V999")), 0) << "templates hold no codes";
    int32_t holder = 0;
    EXPECT_TRUE(credentials.FindPINUser(0, 0, QStringLiteral("4711"), {}, 0, holder));
    EXPECT_EQ(holder, holderId);   // the credential, not its owner
    // True reports a conflict here. The new card would carry a code that the credential inserted
    // above already holds.
    EXPECT_TRUE(credentials.CheckBeforeSave(0, 2, QStringLiteral("V123456789"), {}, 0, 0, 1)) << "a second card with the code";
    // Exactly one box: the counts and the search before it stay silent, and CheckBeforeSave tells
    // the operator.
    EXPECT_THAT(boxes.texts(), ElementsAre(QStringLiteral("The VORKA code V123456789 is already used by another credential.")));

    host::StandInFunctionSupport functions;
    functions.Initialize(db->open(), host);
    EXPECT_EQ(functions.GetFunctionName(28), QStringLiteral("Deadman"));
    // An index with no name of its own falls back to the word Function and its number.
    EXPECT_EQ(functions.GetFunctionName(99), QStringLiteral("Function 99"));
    EXPECT_TRUE(functions.IsDoorGroupFunction(21));
    EXPECT_FALSE(functions.IsDoorGroupFunction(28));
}

TEST(HostParentTest, TheComponentsCloseEndsTheHost)
{
    host::HostParent parent;
    int closed = 0;
    parent.onComponentClosed = [&] { ++closed; };
    // Each of the first two calls has just one part right, this one the component and the next the
    // action, so neither may count as the close. The third has both, in other letter case, and
    // must.
    parent.Callback(QStringLiteral("Tessivar"), 7, QStringLiteral("Load"), {});
    parent.Callback(QStringLiteral("Credential"), 0, QStringLiteral("Close"), {});
    EXPECT_EQ(closed, 0);
    parent.Callback(QStringLiteral("tessivar"), 0, QStringLiteral("CLOSE"), {});
    EXPECT_EQ(closed, 1);
    // The next line uses the pointer, so a missing window has to end the test here.
    ASSERT_NE(parent.hwnd(), nullptr);
    EXPECT_EQ(parent.hwnd()->windowTitle(), QStringLiteral("Tessivar host"));
}

TEST(HostSettingsTest, AFileKeepsTheBaseForWhatItLeavesOut)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    host::HostSettings demo = host::HostSettings::defaults();
    // The base is set to the opposite of the built-in default, which the last check shows to be
    // false. A True in the cases below can then only come from the base.
    demo.enableCustomize = true;
    const struct {
        const char* name;
        const char* text;   // the file's [Host] lines; null: no file
        bool customize;
    } cases[] = {
        {"no file", nullptr, true},
        {"a file naming the operator only", "OperatorId=2\nUserID=2\n", true},
        {"a file that turns it off", "ComputerName=DESK-ONE\nEnableCustomize=false\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ini"));
        // Without a text no file is written, so load is given a path that does not exist.
        if (c.text) {
            // The file object ends with this block, which closes the file and writes out its
            // buffer before load reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[Host]\n") + c.text);
        }
        EXPECT_EQ(host::HostSettings::load(path, demo).enableCustomize, c.customize);
    }
    // With no base given, a missing file leaves the built-in default.
    EXPECT_FALSE(host::HostSettings::load(folder.filePath(QStringLiteral("none.ini"))).enableCustomize);
}

TEST_F(StandInHostTest, HelpRequestsShowInTheHostWindowsLog)
{
    host::HostWindow window;
    host->onHelpRequested = [&](int32_t topic) { window.logHelpRequest(topic); };
    host->ShowHelp(229);
    // The request is still recorded by the host itself when a handler is set.
    EXPECT_THAT(host->helpContexts(), ElementsAre(229));
    // Only the end of the log is compared, which leaves room for whatever stands before the call
    // in its line.
    EXPECT_TRUE(window.logText().endsWith(QStringLiteral("ShowHelp(229)"))) << window.logText().toStdString();
}

} // namespace

namespace {

// Message texts are registered by the files linked into the program, so this covers the numbers
// present in the test program.
TEST(StandInHostMessages, EveryNumberHasOneText)
{
    // Two files registering one number with different texts leave the operator with whichever was
    // linked first; each number belongs to one place.
    EXPECT_THAT(host::conflictingMessageIds(), ::testing::IsEmpty());
}

} // namespace
