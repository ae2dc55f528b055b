// A person made from a person template: its row, field values with a new automatic number, its
// memberships, all or nothing; and the command's rights.
#include "FolderEditingFixture.h"

#include "core/HostAccess.h"
#include "host/Operators.h"

#include <gmock/gmock.h>

namespace {

// Each test starts from one template person with a group, a folder, an empty field 1 and a text in
// field 3. The tests create persons from it and read the tables back, comparing counts and looking
// for orphaned rows to show that a failure left nothing behind.
class TemplatePersonTest : public FolderEditingFixture {
protected:
    void SetUp() override
    {
        FolderEditingFixture::SetUp();
        if (HasFatalFailure()) return;
        // Field 1 numbers itself (the demo's Employee ID); field 3 is plain text.
        exec("update UserDefinedFieldSetup set AutoSequentialValue = 500 where FieldNo = 1");
        // The template starts as an ordinary person; the update that follows turns it into a
        // template.
        templateId = addPerson("Visitor", {"PG4", "PF11"});
        exec("update Users set IsPersonTemplate = 1, TemplateName = 'Day visitor' where HostUserId = ?", {templateId});
        // Field 1 is left empty in the template, so a number found in the new person's row cannot
        // have been copied.
        exec("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, 1, ''), (?, 3, 'Guest')",
             {templateId, templateId});
    }
    // The template is counted too, so tests compare this figure before and after instead of
    // expecting a fixed one.
    int usersCount() { return scalar("select count(*) from Users").toInt(); }

    int32_t templateId = 0;
};

TEST_F(TemplatePersonTest, ThePersonGetsTheTemplatesValuesANewNumberAndTheTemplatesMemberships)
{
    const int32_t id = pfs::AddPersonFromPersonTemplate(templateId, dir->filePath("Photos"));
    ASSERT_GT(id, 0);
    EXPECT_NE(id, templateId);
    // The name is copied, but the template mark and the template's name are not: the new row is an
    // ordinary person.
    EXPECT_EQ(rows("select LastName, IsPersonTemplate, TemplateName from Users where HostUserId = ?", {id}),
              QStringList{"Visitor|0|"});
    // The counter stood at 500 and is advanced before use, so the person gets 501.
    EXPECT_EQ(rows("select FieldNo, Value from UserDefinedFields where UserID = ? order by FieldNo", {id}),
              QStringList({"1|501", "3|Guest"}));
    // The number goes to the new person only; the template's own field stays empty.
    EXPECT_EQ(rows("select FieldNo, Value from UserDefinedFields where UserID = ? order by FieldNo", {templateId}),
              QStringList({"1|", "3|Guest"}));
    EXPECT_EQ(membershipsOf(id), QStringList({"PF11", "PG4"}));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(TemplatePersonTest, APictureThatCannotBeCopiedIsNoFailureAndItsBoxFollowsTheCommit)
{
    // The row exists but holds no image, so the template has a photo number with nothing behind it
    // to copy.
    const int32_t emptyPhoto = scalar("insert into UserImages (Image) values (NULL) returning UserImageId").toInt();
    exec("update Users set PhotoID = ? where HostUserId = ?", {emptyPhoto, templateId});
    QVector<int> depths;
    // The transaction depth is noted at the moment a box appears, which the texts alone could not
    // tell.
    boxes.onMessage = [&](const ui::BoxRecord&) {
        depths << core::DB().TransactionDepth();
        return 0;
    };
    const int32_t id = pfs::AddPersonFromPersonTemplate(templateId, dir->filePath("Photos"));
    ASSERT_GT(id, 0);
    // The person is still made and falls back to picture 1, not to the template's photo row.
    EXPECT_EQ(scalar("select PhotoID from Users where HostUserId = ?", {id}).toInt(), 1) << "the shared picture";
    EXPECT_EQ(scalar("select PhotoID from Users where HostUserId = ?", {templateId}).toInt(), emptyPhoto);
    EXPECT_EQ(boxes.texts(), QStringList{text(3388)});
    EXPECT_EQ(depths, QVector<int>{0}) << "no box while the transaction is open";
}

TEST_F(TemplatePersonTest, AFailingStepLeavesNoPersonAndNoNumberUsed)
{
    const int before = usersCount();
    // An unknown template: the stored procedure fails.
    EXPECT_EQ(pfs::AddPersonFromPersonTemplate(777777, dir->filePath("Photos")), 0);
    EXPECT_EQ(usersCount(), before);

    // A later step fails: the field values cannot be written.
    if (engine() == adodb::Engine::SQLite) {
        // In SQLite this abort undoes just the failing statement and leaves the transaction open,
        // so the rows written earlier go only if the code rolls back. PostgreSQL needs a function
        // for the trigger, and its exception spoils the whole transaction.
        exec("create trigger tr_NoValues before update on UserDefinedFields begin select raise(abort, 'refused'); end");
    } else {
        exec("create function fn_NoValues() returns trigger language plpgsql as $$ begin raise exception 'refused'; end $$");
        exec("create trigger tr_NoValues before update on UserDefinedFields for each row execute function fn_NoValues()");
    }
    // Boxes from the unknown template must not count among the reports of the second failure.
    boxes.clear();
    EXPECT_EQ(pfs::AddPersonFromPersonTemplate(templateId, dir->filePath("Photos")), 0);
    EXPECT_THAT(testsupport::reportedProcedures(boxes), ::testing::ElementsAre("mPersonFolderSupport.AddPersonFromPersonTemplate"));
    EXPECT_EQ(usersCount(), before);
    // The user count alone would miss rows left behind for a person who is gone, so field values
    // and memberships are searched for owners that do not exist.
    EXPECT_EQ(scalar("select count(*) from UserDefinedFields where UserID not in (select HostUserId from Users)").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from PersonGroupsToPersons where HostUserID not in (select HostUserId from Users)").toInt(), 0);
    // The counter is back at 500, so the next person gets 501 and no gap is left.
    EXPECT_EQ(scalar("select AutoSequentialValue from UserDefinedFieldSetup where FieldNo = 1").toInt(), 500);
}

TEST_F(TemplatePersonTest, AFailureReportedByAProcedureItCallsUndoesThePersonAndIsShownAfterTheRollback)
{
    // The procedures called report their own failures and go on; the person must not be committed
    // with what they left (a number 0, the template's photo row shared).
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* photoFolder;   // under the test's folder
        const char* reported;
    } cases[] = {
        {"the sequence counter cannot be advanced",
         [this] {
             if (engine() == adodb::Engine::SQLite) {
                 exec("create trigger tr_NoCounter before update on UserDefinedFieldSetup begin select raise(abort, 'refused'); end");
             } else {
                 exec("create function fn_NoCounter() returns trigger language plpgsql as $$ begin raise exception 'refused'; end $$");
                 exec("create trigger tr_NoCounter before update on UserDefinedFieldSetup for each row execute function fn_NoCounter()");
             }
         },
         "Photos", "mPublic.GetUDFAutoSequentialNumber"},
        {"the photo's transfer file cannot be written",
         [this] {
             // This photo has content, so it really is fetched, and the folder that does not exist
             // makes writing its file fail.
             const int32_t photo =
                 scalar("insert into UserImages (Image) values (?) returning UserImageId", {QByteArray(600, 'x')}).toInt();
             exec("update Users set PhotoID = ? where HostUserId = ?", {photo, templateId});
         },
         "no such folder", "mUserImageSupport.FetchUserImage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Arranging comes before the counts because the second case adds a picture of its own,
        // which must not look like a leftover.
        c.arrange();
        const int before = usersCount();
        const int images = scalar("select count(*) from UserImages").toInt();
        QVector<int> depths;
        boxes.clear();
        boxes.onMessage = [&](const ui::BoxRecord&) {
            depths << core::DB().TransactionDepth();
            return 0;
        };
        EXPECT_EQ(pfs::AddPersonFromPersonTemplate(templateId, dir->filePath(QString::fromLatin1(c.photoFolder))), 0);
        // The handler refers to depths, which ends with this pass of the loop, so it must be taken
        // off here.
        boxes.onMessage = nullptr;
        EXPECT_THAT(testsupport::reportedProcedures(boxes), ::testing::ElementsAre(c.reported));
        // A single 0 proves two things: one box was shown, and no transaction was open by then.
        EXPECT_EQ(depths, QVector<int>{0}) << "the box comes after the rollback";
        EXPECT_EQ(usersCount(), before);
        EXPECT_EQ(scalar("select count(*) from UserImages").toInt(), images);
        EXPECT_EQ(scalar("select count(*) from PersonGroupsToPersons where HostUserID not in (select HostUserId from Users)").toInt(), 0);
        EXPECT_EQ(scalar("select AutoSequentialValue from UserDefinedFieldSetup where FieldNo = 1").toInt(), 500);
        // Without this the counter would still fail in the second case and hide the photo's
        // failure. "If exists" lets the line run again after that case, and PostgreSQL wants the
        // table named.
        exec(engine() == adodb::Engine::SQLite ? QStringLiteral("drop trigger if exists tr_NoCounter")
                                               : QStringLiteral("drop trigger if exists tr_NoCounter on UserDefinedFieldSetup"));
    }
}

TEST_F(TemplatePersonTest, TheCommandNeedsTheRightToAddPersonsAndAGroupOrFolder)
{
    QStringList shown;
    // The picker stands in for the dialog and notes which node was selected when it was asked for,
    // so a refused command leaves no entry.
    pfs::SetPersonTemplatePicker([&](QWidget*) { shown << tree->SelectedItem().Key(); });
    for (const char* key : {"ROOT", "SEARCH", "PG1", "PF11"}) {
        select(key);
        pfs::AddPersonFromPersonTemplateToNode(nullptr, *tree);
    }
    EXPECT_EQ(shown, QStringList({"PG1", "PF11"}));

    // Viewing and saving are granted but adding is not, so the refusal rests on that one right.
    host::operators::Rights rights;
    rights.canView = true;
    rights.canSave = true;
    host::operators::setRights(hostDb(), options.settings.operatorId, 16, rights);
    // PF11 is still selected from the loop, a node that was accepted a moment ago.
    pfs::AddPersonFromPersonTemplateToNode(nullptr, *tree);
    EXPECT_EQ(shown.size(), 2);
    // The boxes were not cleared after the loop, so this single text also shows that ROOT and
    // SEARCH were refused silently.
    EXPECT_EQ(boxes.texts(), QStringList{text(1355)});
    EXPECT_EQ(boxes.messages()[0].title, "Pelmark Electronics");
    // The picker refers to a local of this test and must not stay set after it ends.
    pfs::SetPersonTemplatePicker({});
}

} // namespace
