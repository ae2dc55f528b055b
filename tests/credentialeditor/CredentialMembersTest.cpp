// The members of Credential that work without the editor: deletes, the unassign and the download, and
// the host's own start of the class.
#include "CredentialEditorFixture.h"

#include "host/Registrars.h"
#include "platform/ComError.h"

namespace credentialeditor_test {
namespace {

using Answer = RecordingParent::Answer;
namespace T = hostapi::HostComponentType;

// Checks the Credential members that need no editor window by their traces: rows left in the
// tables, commands batched for the controllers, audit events, and the answers the parent window
// records. A test arranges rows with the helpers below, calls a member through request and reads
// those traces back; the last test builds its own Credential to try the host's start. Events,
// commands and answers pile up within a test, so an exact comparison after a later call also
// proves that earlier refused calls left nothing.
class CredentialMembersTest : public CredentialEditorTest {
protected:
    int32_t addController(int32_t id)
    {
        exec(QStringLiteral("insert into Controllers (Controller_Id, Name) values (?, ?)"), {id, QStringLiteral("C%1").arg(id)});
        return id;
    }
    // Returns nothing because the new function's key is needed only here, to tie the panel rows to
    // it. A controller named in two calls gets two panel rows, which the download test relies on.
    void addFunction(int32_t credentialId, std::initializer_list<int32_t> controllers)
    {
        const int32_t f = hostDb()
                              .ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                            " MasterDoorGroupID) values (?, 1, 4, -1) returning CredentialFunctionId"),
                                             {credentialId})
                              .toInt();
        for (int32_t c : controllers)
            exec(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime) values (?, ?, 1, 0)"),
                 {f, c});
    }
    // A table name cannot be bound as a parameter, so it is put into the SQL text. The table must
    // have a CredentialId column; PanelCredentials hangs on the function key instead and is
    // counted separately.
    int rows(const QString& table, int32_t credentialId)
    {
        return scalar(QStringLiteral("select count(*) from %1 where CredentialId = ?").arg(table), {credentialId}).toInt();
    }
    // Flattens the batches in the order they were sent, so a comparison checks the order of the
    // commands but not how they were grouped.
    QVector<std::pair<int32_t, QString>> commands()
    {
        QVector<std::pair<int32_t, QString>> out;
        for (const auto& batch : host->batches())
            for (const auto& c : batch.commands) out.append({c.controllerId, c.command});
        return out;
    }
    QVector<int32_t> eventCodes()
    {
        QVector<int32_t> out;
        for (const auto& e : host->auditEvents()) out.append(e.eventCode);
        return out;
    }
    // The row made by addCredential does not set HostIsActivated, so the flag is written
    // afterwards. The single-delete tests, which look at controller commands, start from this
    // state.
    int32_t activatedCredential(int32_t owner)
    {
        const int32_t id = addCredential(owner);
        exec(QStringLiteral("update UserCredentials set HostIsActivated = 1 where CredentialId = ?"), {id});
        return id;
    }
};

// Three attempts on one credential: refused for a missing right, refused for a lock held
// elsewhere, then carried out. Only the third may produce commands, an event and an answer.
TEST_F(CredentialMembersTest, ADeleteTellsItsControllersLogsAndAnswersOnlyWhenItIsDone)
{
    addController(3);
    addController(4);
    const int32_t id = activatedCredential(5);
    addFunction(id, {3, 4});

    // Starts as true so that the first EXPECT_FALSE proves the member returned false.
    bool result = true;
    // Only the last of the four flags is off, and that alone refuses the delete with message 1326.
    setRights(T::Credential, {true, true, true, false});
    request([&](auto& c) { result = c.DeleteCredential(id); }, parentWindow);
    EXPECT_FALSE(result);
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(1326)});
    EXPECT_TRUE(parentWindow.answers.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), id), 1);

    host::operators::grantEverything(hostDb(), 1);
    // All rights are back by now, so the other workstation's lock is the only thing left to stop
    // the delete.
    otherWorkstation()->LockComponent(T::Credential, id);
    boxes.clear();
    request([&](auto& c) { result = c.DeleteCredential(id); }, parentWindow);
    EXPECT_FALSE(result);
    EXPECT_TRUE(parentWindow.answers.isEmpty());
    EXPECT_TRUE(host->auditEvents().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), id), 1);
    // Removes the foreign lock; with it in place the third attempt would be refused like the
    // second.
    exec(QStringLiteral("delete from ComponentLocks"));

    request([&](auto& c) { result = c.DeleteCredential(id); }, parentWindow);
    EXPECT_TRUE(result);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), id), 0);
    EXPECT_EQ(commands(), (QVector<std::pair<int32_t, QString>>{{3, QStringLiteral("DELETE_CREDENTIAL")},
                                                                {4, QStringLiteral("DELETE_CREDENTIAL")}}));
    ASSERT_EQ(host->auditEvents().size(), 1);
    const auto event = host->auditEvents().first();
    EXPECT_EQ(event.eventCode, 1038);
    EXPECT_EQ(event.action, mPublic::GetResourceString(660));
    EXPECT_EQ(event.objectType, QStringLiteral("Credential"));
    EXPECT_EQ(event.objectName, QString::number(id));
    EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), id, QStringLiteral("DELETE"), QString()}}));
    // The delete has to give back its own lock on success as well.
    EXPECT_EQ(locksOn(id), 0);
}

TEST_F(CredentialMembersTest, ADeleteThatFailsMidwayKeepsEverythingAndReportsNothingDone)
{
    addController(3);
    const int32_t id = activatedCredential(5);
    addFunction(id, {3});
    // The real procedure is kept so that it can be put back; the ASSERT below stops the test
    // before anything is replaced if it was not found.
    adodb::ProcedureFn original;
    for (const auto& [name, fn] : host::procedures())
        if (name == QStringLiteral("sp_DeleteCredential")) original = fn;
    ASSERT_TRUE(original);
    // The replacement deletes the function rows first and then throws, so there is partial work to
    // undo. A procedure that failed at once would not show whether the delete is rolled back.
    adodb::RegisterProcedure(QStringLiteral("sp_DeleteCredential"), [](adodb::ProcedureCall& call) -> adodb::Recordset {
        call.connection.Execute(QStringLiteral("delete from UserCredentialFunctions where CredentialId = ?"), {call.arg(0)});
        throw platform::ComError(-2147217900, QStringLiteral("The row is in use"), QStringLiteral("sp_DeleteCredential"));
    });
    bool result = true;
    request([&](auto& c) { result = c.DeleteCredential(id); }, parentWindow);
    // Restored before the checks, since the registration goes by name and is not tied to this
    // test's connection.
    adodb::RegisterProcedure(QStringLiteral("sp_DeleteCredential"), original);

    EXPECT_FALSE(result);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), id), 1);
    // The row the replacement had already deleted is there again, which shows the rollback.
    EXPECT_EQ(rows(QStringLiteral("UserCredentialFunctions"), id), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PanelCredentials")).toInt(), 1);
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_TRUE(host->auditEvents().isEmpty());
    EXPECT_TRUE(parentWindow.answers.isEmpty());
    EXPECT_EQ(locksOn(id), 0);
    // The report names the inner procedure, not the member that was called.
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.DeleteCredential2")});
}

TEST_F(CredentialMembersTest, APersonsCredentialsAreDeletedExceptThoseLockedElsewhere)
{
    const int32_t first = addCredential(8);
    // The locked credential lies between two free ones, so the test shows that the loop passes
    // over it and still reaches the third.
    const int32_t locked = addCredential(8);
    const int32_t third = addCredential(8);
    const int32_t someoneElses = addCredential(9);
    otherWorkstation()->LockComponent(T::Credential, locked);
    bool result = true;
    request([&](auto& c) { result = c.DeleteCredentialsFromPerson(8); }, parentWindow);
    // One credential left behind is enough for false, although the other two were deleted.
    EXPECT_FALSE(result);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), first), 0);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), locked), 1);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), third), 0);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), someoneElses), 1);
    // One event for each deleted credential, under 1180 and not the 1038 of a single delete, and
    // the parent gets no answer.
    EXPECT_EQ(eventCodes(), (QVector<int32_t>{1180, 1180}));
    EXPECT_TRUE(parentWindow.answers.isEmpty());

    exec(QStringLiteral("delete from ComponentLocks"));
    request([&](auto& c) { result = c.DeleteCredentialsFromPerson(8); }, parentWindow);
    EXPECT_TRUE(result);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), locked), 0);
}

TEST_F(CredentialMembersTest, TemplatesAreDeletedButNeverTheBuiltInOne)
{
    const int32_t templateId = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0}});
    // The right is taken from the template type; the rights on ordinary credentials stay complete.
    setRights(T::CredentialTemplate, {true, true, true, false});
    request([&](auto& c) { c.DeleteCredentialTemplate(templateId); }, parentWindow);
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(558)});
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), templateId), 1);

    host::operators::grantEverything(hostDb(), 1);
    // Row 1 is refused even with every right granted, and without an event or an answer.
    request([](auto& c) { c.DeleteCredentialTemplate(1); }, parentWindow);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), 1), 1);
    EXPECT_TRUE(host->auditEvents().isEmpty());
    EXPECT_TRUE(parentWindow.answers.isEmpty());

    request([&](auto& c) { c.DeleteCredentialTemplate(templateId); }, parentWindow);
    EXPECT_EQ(rows(QStringLiteral("UserCredentials"), templateId), 0);
    EXPECT_EQ(eventCodes(), QVector<int32_t>{1098});
    EXPECT_EQ(host->auditEvents().first().objectType, QStringLiteral("CredentialTemplate"));
    EXPECT_EQ(parentWindow.answers,
              (QVector<Answer>{{QStringLiteral("CredentialTemplate"), templateId, QStringLiteral("DELETE"), QString()}}));
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(CredentialMembersTest, AnUnassignClearsTheOwnerAnswersAndLogsTheFormerOwner)
{
    const int32_t id = addCredential(12);
    request([&](auto& c) { c.UnassignCredential(id); }, parentWindow);
    // An unassigned credential holds -1 as its owner, not 0.
    EXPECT_EQ(scalar(QStringLiteral("select HostUserId from UserCredentials where CredentialId = ?"), {id}).toInt(), -1);
    // No credential 4040 exists, yet the call still answers and logs; its former owner is then
    // given as 0.
    request([](auto& c) { c.UnassignCredential(4040); }, parentWindow);
    EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), id, QStringLiteral("UNASSIGN"), QString()},
                                                     {QStringLiteral("Credential"), 4040, QStringLiteral("UNASSIGN"), QString()}}));
    const auto events = host->auditEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].eventCode, 1155);
    EXPECT_EQ(events[0].action, QStringLiteral("Unassign"));
    // The event's object name is the former owner, 12, and not the credential's id as in a delete.
    EXPECT_EQ(events[0].objectName, QStringLiteral("12"));
    EXPECT_EQ(events[1].objectName, QStringLiteral("0"));
}

TEST_F(CredentialMembersTest, ADownloadReplacesTheCredentialOnEachOfItsControllers)
{
    addController(3);
    addController(4);
    const int32_t id = addCredential(5);
    // Controller 4 appears in both functions and is entered first. The expected result is still
    // one command for each controller, 3 before 4.
    addFunction(id, {4});
    addFunction(id, {3, 4});
    request([&](auto& c) { c.DownloadCredential(id); }, parentWindow);
    EXPECT_EQ(commands(), (QVector<std::pair<int32_t, QString>>{{3, QStringLiteral("REPLACE_CREDENTIAL")},
                                                                {4, QStringLiteral("REPLACE_CREDENTIAL")}}));
    EXPECT_TRUE(host->auditEvents().isEmpty());
    EXPECT_TRUE(parentWindow.answers.isEmpty());
}

TEST_F(CredentialMembersTest, TheHostsStartKeepsTheConnectionInUseWhenTheNewOneFails)
{
    // Copies of the pointers, so that the later comparisons show whether the very same connection
    // objects are still in use.
    const adodb::ConnectionPtr inUse = core::g_DBConnection;
    const auto hostInUse = core::g_NTConnection;
    auto hostParent = std::make_shared<TestParent>();
    typelib::Credential credential;
    // The folder does not exist, so opening the database fails and the start has to leave both
    // globals alone.
    credential.InitializeObject(host, QStringLiteral("Driver=SQLite;Database=/nonexistent/folder/x.db"), hostParent);
    EXPECT_EQ(core::g_DBConnection, inUse);
    EXPECT_EQ(core::g_NTConnection, hostInUse);
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("Credential.InitializeObject")});
    // No Parent was set: a refusal reaches nobody.
    setRights(T::Credential, {true, true, false, true});
    // The third flag is off, so the add is refused; with a parent set, that refusal would be
    // answered.
    credential.AddCredential(5, 1, QStringLiteral("x"));
    EXPECT_TRUE(hostParent->calls.isEmpty());

    boxes.clear();
    credential.InitializeObject(host, connectionString(), hostParent);
    // With a usable connection string the start swaps in a new connection and sets the parent, so
    // the same refusal now arrives as CANCEL with id -1.
    EXPECT_NE(core::g_DBConnection, inUse);
    EXPECT_EQ(core::g_DBConnection->State(), adodb::ObjectState::adStateOpen);
    credential.AddCredential(5, 1, QStringLiteral("x"));
    ASSERT_EQ(hostParent->calls.size(), 1);
    EXPECT_EQ(hostParent->calls[0].operation, QStringLiteral("CANCEL"));
    EXPECT_EQ(hostParent->calls[0].id, -1);
}

} // namespace
} // namespace credentialeditor_test
