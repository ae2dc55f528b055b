// The host's membership procedures and the removal of a person.
#include "PersonStoreFixture.h"

#include "core/HostAccess.h"
#include "person/PersonRecord.h"
#include "support/ComponentHelpers.h"

namespace {

// Runs the host's procedures that put a person into a group or folder, and the deletion of a
// person, then counts the rows that remain. Starting rows are written through hostDb(), while the
// procedures run on core::DB(), the component's own access to the same data. The cases cover
// repeated calls, a call inside an open transaction, and a deletion that fails.
class MembershipProceduresTest : public PersonStoreFixture {
protected:
    MembershipProceduresTest() { options.demoData = false; }
};

TEST_F(MembershipProceduresTest, ACopyMakesTheMembershipAlsoWhenItExists)
{
    const int32_t person = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The returning clause hands back the generated id from the insert itself, so no second query
    // is needed to find it.
    const int32_t group = hostDb().ExecuteScalar(QStringLiteral("insert into PersonGroups (GroupName) values ('Staff') returning PersonGroupId")).toInt();
    const int32_t folder = hostDb()
                               .ExecuteScalar(QStringLiteral("insert into PersonFolders (FolderName, ParentFolderID, GroupID)"
                                                             " values ('Floor 1', 0, ?) returning PersonFolderID"),
                                              {group})
                               .toInt();
    // The second round meets memberships that already exist; it must neither fail nor add a row,
    // so both counts below stay at 1.
    for (int round = 0; round < 2; ++round) {
        core::DB().ExecuteProcedure(QStringLiteral("qrv_TSCopyPersonToPersonGroup"), {person, group});
        core::DB().ExecuteProcedure(QStringLiteral("qrv_TSCopyPersonToPersonFolder"), {person, folder});
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from PersonGroupsToPersons where HostUserID = ? and PersonGroupID = ?"),
                    {person, group}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PersonFoldersToPersons where HostUserID = ? and PersonFolderID = ?"),
                    {person, folder}),
              1);
    // Inside a caller's transaction the existing membership does not spoil the rest of its work.
    core::DB().BeginTrans();
    core::DB().ExecuteProcedure(QStringLiteral("qrv_TSCopyPersonToPersonGroup"), {person, group});
    // This update is the witness: the M is stored only if the repeated copy left the transaction
    // usable and the commit went through.
    core::DB().Execute(QStringLiteral("update Users set MiddleName = 'M' where HostUserId = ?"), {person});
    core::DB().CommitTrans();
    EXPECT_EQ(scalar(QStringLiteral("select MiddleName from Users where HostUserId = ?"), {person}).toString(),
              QStringLiteral("M"));
}

TEST_F(MembershipProceduresTest, DeletePersonRecordRemovesThePersonWithItsRows)
{
    const int32_t person = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const int32_t other = addPerson(QStringLiteral("Bob"), QStringLiteral("Ray"));
    // Both persons get the same field number and value, so a deletion that did not select by
    // person would also take the other's row.
    for (int32_t id : {person, other})
        exec(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, 1, 'x')"), {id});
    mPublic::DeletePersonRecord(person);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Users where HostUserId = ?"), {person}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UserDefinedFields where UserID = ?"), {person}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Users where HostUserId = ?"), {other}), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UserDefinedFields where UserID = ?"), {other}), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Closing the connection forces the next deletion to fail, and the failure has to arrive as a
    // reported error under the procedure's name, not as an exception. It comes last because
    // nothing after it in this test can use the connection.
    core::g_DBConnection->Close();
    mPublic::DeletePersonRecord(other);
    EXPECT_TRUE(testsupport::reportedProcedures(boxes).contains(QStringLiteral("mPublic.DeletePersonRecord")));
}

} // namespace
