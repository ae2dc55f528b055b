// The save of a credential's functions: the rows written, kept, changed and removed, the command sets
// the host's batch carries and the audit event of a save that sends none, and a save that fails.
#include "CredentialFunctionsFixture.h"

#include "core/DbTransaction.h"
#include "platform/controls/DatePicker.h"
#include "support/ComponentHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <functional>

namespace credentialfunctions_test {
namespace {

// The command set names as they appear in the second member of Sent, between the controller and
// the credential id.
const QString ADD = QStringLiteral("ADD_CREDENTIAL");
const QString UPDATE = QStringLiteral("UPDATE_CREDENTIAL");
const QString REPLACE = QStringLiteral("REPLACE_CREDENTIAL");
const QString DEL = QStringLiteral("DELETE_CREDENTIAL");

class FunctionStoreTest : public CredentialFunctionsTest {};

// An Unlock Zone function on controllers 1 and 2, saved after the edit of each case: what the
// controllers are told.
TEST_F(FunctionStoreTest, CommandSetsFollowWhatTheSaveDoesToEachController)
{
    struct Case {
        const char* what;
        bool activated;
        std::function<void(FunctionStoreTest&, frmCredential&)> edit;
        // A function instead of a fixed list, because the credential's id is part of each expected
        // command set and is known only after the loop has created the credential.
        std::function<QVector<Sent>(int32_t)> expected;
        bool storedEvent;   // event 1152: the save sent nothing
    };
    auto tag = [](FunctionStoreTest&, frmCredential& f) { f.chkTagAlert[0]->setChecked(true); };
    const Case cases[] = {
        {"another field edited", true, tag, [](int32_t c) { return QVector<Sent>{{1, UPDATE, c}, {2, UPDATE, c}}; }, false},
        {"the count edited", true, [](FunctionStoreTest&, frmCredential& f) { f.txtCount->setText(QStringLiteral("5")); },
         [](int32_t c) { return QVector<Sent>{{1, REPLACE, c}, {2, REPLACE, c}}; }, false},
        {"nothing edited", true, [](FunctionStoreTest&, frmCredential&) {}, [](int32_t) { return QVector<Sent>{}; }, true},
        {"controller 2 swapped for 3", true,
         [tag](FunctionStoreTest& t, frmCredential& f) {
             // The tag edit is what gives the remaining controller 1 its UPDATE; the swap itself
             // accounts for the ADD to 3 and the DELETE to 2.
             tag(t, f);
             auto fn = t.function(1);
             // Positions count from 0 and the entries were stored for controllers 1 and 2 in that
             // order, so this drops controller 2.
             fn->Controllers().removeAt(1);
             fn->Controllers().append(entry(3, 4));
         },
         [](int32_t c) { return QVector<Sent>{{1, UPDATE, c}, {3, ADD, c}, {2, DEL, c}}; }, false},
        {"the function deleted", true, [](FunctionStoreTest& t, frmCredential&) { t.function(1)->Delete(); },
         [](int32_t c) { return QVector<Sent>{{1, DEL, c}, {2, DEL, c}}; }, false},
        {"stops being activated, a function added", true,
         [](FunctionStoreTest& t, frmCredential& f) {
             // With this date the credential no longer counts as activated, so both controllers
             // that held it are told to delete it, and controller 3 of the function added below is
             // told nothing.
             f.DTPicker1[1]->setDateTime(QDateTime(QDate(2027, 9, 1), QTime(8, 0)));
             auto added = hostapi::CreateObject<hostapi::CredentialFunction>();
             // The one stored function holds key 0, so the next free key is 1.
             added->Key = QStringLiteral("1");
             added->FunctionIndex = 31;
             added->Controllers().append(entry(3, 1));
             t.s().m_CredentialFunctions->Add(added, added->Key);
         },
         [](int32_t c) { return QVector<Sent>{{1, DEL, c}, {2, DEL, c}}; }, false},
        {"never activated, controller 2 dropped", false,
         [tag](FunctionStoreTest& t, frmCredential& f) {
             // While the credential is not activated, this edit sends no UPDATE to controller 1.
             // The dropped controller 2 is still sent a DELETE.
             tag(t, f);
             t.function(1)->Controllers().removeAt(1);
         },
         [](int32_t c) { return QVector<Sent>{{2, DEL, c}}; }, false},
        {"no card and no keypad code", true, [](FunctionStoreTest&, frmCredential& f) { f.cmbIDF->setCurrentIndex(0); },
         [](int32_t c) { return QVector<Sent>{{1, DEL, c}, {2, DEL, c}}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t id = credential(c.activated, QString::fromUtf8(c.what).left(40));
        addFunction(id, 30, -1, -1, {{1, 1}, {2, 2}});
        edit(id);
        c.edit(*this, *editor());
        // Both counts are taken after the edit and right before the save, so the comparisons below
        // see what this one OK adds and nothing from earlier cases.
        const int batches = batchCount();
        const int stored = events(1152).size();
        ASSERT_TRUE(ok()) << boxes.texts().join('\n').toStdString();
        // One batch is submitted in each case, even for "nothing edited", where it carries no
        // command set and the audit event is written instead.
        EXPECT_EQ(batchCount(), batches + 1);
        // The order counts too: controllers that keep or gain the credential come before those
        // that lose it, as in UPDATE to 1, ADD to 3, DELETE to 2.
        EXPECT_EQ(sentSince(batches), c.expected(id));
        const auto storedEvents = events(1152);
        EXPECT_EQ(storedEvents.size(), stored + (c.storedEvent ? 1 : 0));
        // The size check above does not stop the test when it fails, so last() must be guarded
        // against an empty list.
        if (c.storedEvent && !storedEvents.isEmpty()) {
            EXPECT_EQ(storedEvents.last().objectType, QStringLiteral("Credentials"));
            EXPECT_EQ(storedEvents.last().objectId, id);
            // The object is named by id and credential name: with id 7 the case "nothing edited"
            // gives "7: nothing edited". The name is cut to 40 characters just as it was when the
            // credential was created.
            EXPECT_EQ(storedEvents.last().objectName, QString::number(id) + QStringLiteral(": ") + QString::fromUtf8(c.what).left(40));
            EXPECT_EQ(storedEvents.last().action, host->GRS(661, {}, {}, {}, {}, {}, {}, {}, {}, {}));
        }
    }
}

TEST_F(FunctionStoreTest, NoCardOrCodeRemovesEveryFunctionAndWithoutRowsSubmitsNoBatch)
{
    const int32_t id = credential();
    const int32_t a = addFunction(id, 30, -1, -1, {{1, 1}});
    // This function has a group and no controller entries, so the DELETE expected for controller 1
    // comes from the first function alone.
    const int32_t b = addFunction(id, 1, 2);
    edit(id);
    editor()->cmbIDF->setCurrentIndex(0);
    int batches = batchCount();
    ASSERT_TRUE(ok());
    EXPECT_TRUE(functionRows(id).isEmpty());
    EXPECT_TRUE(panelRows(a).isEmpty());
    EXPECT_TRUE(panelRows(b).isEmpty());
    EXPECT_EQ(sentSince(batches), (QVector<Sent>{{1, DEL, id}}));
    // The event stands for a save that sends nothing; here a DELETE went out, so there must be
    // none.
    EXPECT_TRUE(events(1152).isEmpty());

    // The first save removed all function rows, so this second one has no functions to work on,
    // neither before nor after the edit.
    edit(id);
    editor()->chkTagAlert[0]->setChecked(true);
    batches = batchCount();
    ASSERT_TRUE(ok());
    // Unlike a credential that has functions but no changes, which still submits an empty batch,
    // one without function rows submits no batch at all.
    EXPECT_EQ(batchCount(), batches);
}

TEST_F(FunctionStoreTest, NewCredentialGetsRowsOfItsOwnAndItsTemplatesStayUntouched)
{
    const int32_t templateId = credentialTemplate();
    const int32_t control = addFunction(templateId, 30, -1, -1, {{1, 1}, {2, 2}});
    const int32_t access = addFunction(templateId, 20, 2);
    // Read before the save, so that any change to the template's rows, ids included, shows up in
    // the comparison afterwards.
    const auto templateRows = functionRows(templateId);
    addFromTemplate(templateId);
    const int batches = batchCount();
    ASSERT_TRUE(ok()) << boxes.texts().join('\n').toStdString();
    // The editor reports a successful save to its parent window; the last answer carries the id
    // given to the new credential.
    const int32_t newId = parentWindow.answers.last().id;
    ASSERT_NE(newId, templateId);
    EXPECT_EQ(functionRows(templateId), templateRows);
    EXPECT_EQ(panelRows(control), (QVector<QVector<int>>{{1, 1, 0, 0}, {2, 2, 0, 0}}));
    const auto rows = functionRows(newId);
    ASSERT_EQ(rows.size(), 2);
    // A save that reused the template's row ids would move or overwrite the template's own
    // functions.
    EXPECT_NE(rows[0].id, control);
    EXPECT_NE(rows[1].id, access);
    EXPECT_EQ(rows[0].function, 30);
    // The members are row id, function number, host zone and master door group. The group 2 of the
    // template stays in the host zone, and -1 marks that there is no master door group.
    EXPECT_EQ((FunctionRow{rows[1].id, 20, 2, -1}), rows[1]);
    // Each controller row lists controller, zone and deadman time first; the time is 0 for a
    // function that has none.
    EXPECT_EQ(panelRows(rows[0].id), (QVector<QVector<int>>{{1, 1, 0, 0}, {2, 2, 0, 0}}));
    EXPECT_EQ(sentSince(batches), (QVector<Sent>{{1, ADD, newId}, {2, ADD, newId}}));
    EXPECT_TRUE(events(1152).isEmpty());
}

TEST_F(FunctionStoreTest, TemplateRowsAreWrittenButNoCommandSetOrEventFollows)
{
    const int32_t templateId = credentialTemplate();
    const int32_t f = addFunction(templateId, 30, -1, -1, {{1, 1}, {2, 2}});
    editTemplate(templateId);
    editor()->chkTagAlert[0]->setChecked(true);
    // Removes controller 1, so that with the entry appended next the function ends up on
    // controllers 2 and 3.
    function(1)->Controllers().removeAt(0);
    function(1)->Controllers().append(entry(3, 2));
    const int batches = batchCount();
    ASSERT_TRUE(ok());
    EXPECT_EQ(panelRows(f), (QVector<QVector<int>>{{2, 2, 0, 0}, {3, 2, 0, 0}}));
    // The same swap on an activated credential would give an ADD, an UPDATE and a DELETE.
    EXPECT_TRUE(sentSince(batches).isEmpty());
    EXPECT_TRUE(events(1152).isEmpty());
}

TEST_F(FunctionStoreTest, RowsKeepTheirIdsAndFollowTheFunctions)
{
    const int32_t id = credential();
    const int32_t control = addFunction(id, 30, -1, -1, {{1, 1}});
    const int32_t deadman = addFunction(id, 28, -1, -1, {{2, 3, 40}});
    edit(id);
    // The function number changed in the dialog: the row stays, with the new number.
    function(1)->FunctionIndex = 31;
    // The controller entry is changed in place as well: its zone must reach the stored row even
    // though the function number changed in the same save.
    function(1)->Controllers().first()->Zone = 192;
    // The largest 16-bit value; in the signed column it is kept as 65535 - 65536 = -1.
    function(2)->Controllers().first()->DeadmanTime = 65535;
    // Added and deleted again before the save: never written.
    auto dropped = hostapi::CreateObject<hostapi::CredentialFunction>();
    // The deleted function keeps its key 2 in the collection, which is why the next one below is
    // given 3.
    dropped->Key = QStringLiteral("2");
    dropped->FunctionIndex = 1;
    dropped->GroupId = 3;
    s().m_CredentialFunctions->Add(dropped, dropped->Key);
    dropped->Delete();
    // A new deadman function: times above 32767 are kept in the signed column.
    auto added = hostapi::CreateObject<hostapi::CredentialFunction>();
    added->Key = QStringLiteral("3");
    added->FunctionIndex = 28;
    added->Controllers().append(entry(1, 2, 32768));
    added->Controllers().append(entry(3, 1, 65535));
    s().m_CredentialFunctions->Add(added, added->Key);
    ASSERT_TRUE(ok());
    const auto rows = functionRows(id);
    // Two stored functions and one new one; a fourth row would mean that the dropped function had
    // been written.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (FunctionRow{control, 31, -1, -1}));
    EXPECT_EQ(rows[1], (FunctionRow{deadman, 28, -1, -1}));
    EXPECT_EQ(rows[2].function, 28);
    EXPECT_EQ(panelRows(control), (QVector<QVector<int>>{{1, 192, 0, 0}}));
    EXPECT_EQ(panelRows(deadman), (QVector<QVector<int>>{{2, 3, -1, 0}}));
    // Times from 32768 up are stored less 65536: 32768 becomes -32768 and 65535 becomes -1.
    // Smaller times, such as 40, fit the column unchanged.
    EXPECT_EQ(panelRows(rows[2].id), (QVector<QVector<int>>{{1, 2, -32768, 0}, {3, 1, -1, 0}}));

    // Read back as the editor loads them, the times are whole again.
    edit(id);
    ASSERT_EQ(s().m_CredentialFunctions->Count(), 3);
    // Loading has to undo the shift, -32768 + 65536 = 32768. Without that a later save or the
    // dialog would work with a negative time.
    EXPECT_EQ(function(3)->Controllers()[0]->DeadmanTime, 32768);
    EXPECT_EQ(function(3)->Controllers()[1]->DeadmanTime, 65535);
}

// Where a function's group is kept, for a new row and for the same function's row when it is saved
// again (one rule for both, so the function reads back as it was stored).
TEST_F(FunctionStoreTest, GroupColumnsFollowOneRuleForNewAndStoredRows)
{
    struct Case {
        const char* what;
        int16_t index;
        int32_t groupId, hostZone;
        bool master;
        FunctionRow expected;   // id left 0
    };
    // The function number and the master mark decide the columns. A door group's GroupId goes to
    // the host zone. A master door group's GroupId goes to the master column and leaves -1 in the
    // host zone. Function 32 stores its HostZone and ignores both GroupId and the mark, so 32 with
    // GroupId 1, HostZone 2 and the mark set is stored as 2 and -1.
    const Case cases[] = {
        {"door group", 20, 2, 0, false, {0, 20, 2, -1}},
        {"master door group", 1, 1, 0, true, {0, 1, -1, 1}},
        {"function group", 32, 0, 2, false, {0, 32, 2, -1}},
        {"function group still marked master", 32, 1, 2, true, {0, 32, 2, -1}},
        {"control function", 30, 0, 0, false, {0, 30, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t id = credential(true, QString::fromUtf8(c.what));
        edit(id);
        auto f = hostapi::CreateObject<hostapi::CredentialFunction>();
        f->Key = QStringLiteral("0");
        f->FunctionIndex = c.index;
        f->GroupId = c.groupId;
        f->HostZone = c.hostZone;
        f->IsMasterDoorGroup = c.master;
        s().m_CredentialFunctions->Add(f, f->Key);
        ASSERT_TRUE(ok());
        auto rows = functionRows(id);
        ASSERT_EQ(rows.size(), 1);
        const int32_t functionId = rows[0].id;
        // The expected row has no id, so it is rebuilt with the one the database assigned; this
        // keeps the comparison on whole rows.
        EXPECT_EQ(rows[0], (FunctionRow{functionId, c.expected.function, c.expected.hostZone, c.expected.masterDoorGroup}));

        // Saved again through a stored function that carries the same definition.
        edit(id);
        auto g = function(1);
        g->FunctionIndex = c.index;
        g->GroupId = c.groupId;
        g->HostZone = c.hostZone;
        g->IsMasterDoorGroup = c.master;
        // Edits a field of the credential too, so the second save has a change besides the
        // function.
        editor()->chkTagAlert[1]->setChecked(true);
        ASSERT_TRUE(ok());
        rows = functionRows(id);
        ASSERT_EQ(rows.size(), 1);
        // The same functionId as after the first save: the row was updated in place, not deleted
        // and inserted again.
        EXPECT_EQ(rows[0], (FunctionRow{functionId, c.expected.function, c.expected.hostZone, c.expected.masterDoorGroup}));
    }
}

// A store that fails midway leaves the rows as they were, tells the controllers nothing, reports the
// error once the transaction is over and keeps the editor open with the functions as before the OK.
TEST_F(FunctionStoreTest, FailureMidwayRollsBackAndKeepsTheEditorAsItWas)
{
    const int32_t templateId = credentialTemplate();
    addFunction(templateId, 30, -1, -1, {{1, 1}});
    addFunction(templateId, 31, -1, -1, {{2, 1}});
    addFromTemplate(templateId);
    ASSERT_EQ(s().m_CredentialFunctions->Count(), 2);
    // Until the save succeeds, the functions of a new credential still carry the row ids of the
    // template they were loaded from.
    const int32_t firstId = function(1)->CredentialFunctionId;
    const int32_t secondId = function(2)->CredentialFunctionId;
    // The first function is valid and the second fails, so there is work to roll back when the
    // error comes. Its other entry on controller 2 is the one loaded from the template.
    function(2)->Controllers().append(entry(2, 3));   // twice on one controller: refused by the database
    // Counts over the whole tables, since the id of a credential that was rolled back is not known
    // and could not be searched for.
    const int credentialRows = hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentials")).toInt();
    const int functionRowCount = hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentialFunctions")).toInt();
    const int batches = batchCount();
    const int answers = parentWindow.answers.size();
    // Emptied so that the check of the reported procedures sees the error of this OK and nothing
    // earlier.
    boxes.clear();
    editor()->CmdOK->click();
    EXPECT_TRUE(frmCredential::isLoaded());
    EXPECT_EQ(parentWindow.answers.size(), answers);
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentials")).toInt(), credentialRows);
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentialFunctions")).toInt(), functionRowCount);
    EXPECT_EQ(batchCount(), batches);
    EXPECT_TRUE(events(1037).isEmpty());
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("frmCredential.AddCredentialFunctionRecord")});
    // Ids taken over from the rolled-back rows would point to rows that do not exist, so the
    // functions must show the template's ids again.
    EXPECT_EQ(function(1)->CredentialFunctionId, firstId);
    EXPECT_EQ(function(2)->CredentialFunctionId, secondId);
    EXPECT_EQ(function(1)->CredentialId, templateId);
    // Still marked as new, so that the next OK inserts the credential instead of updating one that
    // was never stored.
    EXPECT_TRUE(s().AddNew);

    // Corrected, the same OK stores it.
    function(2)->Controllers().removeLast();
    ASSERT_TRUE(ok());
    const int32_t newId = parentWindow.answers.last().id;
    EXPECT_EQ(functionRows(newId).size(), 2);
    // The count dates from before the failed OK, so this also shows that the two attempts together
    // sent each controller one ADD.
    EXPECT_EQ(sentSince(batches), (QVector<Sent>{{1, ADD, newId}, {2, ADD, newId}}));
}

} // namespace
} // namespace credentialfunctions_test
