// The check of stored values after a change of field types: what is listed, rewritten or left, Clear,
// the clipboard and the ways the window closes.
#include "UdfSetupFixture.h"

#include "platform/controls/ListView.h"
#include "setup/frmExistingUDFValidation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

namespace {

// Stores values straight into the table, names the numeric and the date fields through
// SetValidationFields, runs LoadNonConformingData and then compares the list, the table and the
// recorded message boxes. The order matters: the field lists and the host's settings must be in
// place before the load, and an answer for a message box must be queued before the handler that
// asks. check() gives the one shared window, so its list lives on between calls inside a test, and
// TearDown unloads it so that the next test starts without rows. Persons 201 to 203 are ordinary
// ones, 299 is a template, whose values the check passes over.
class ExistingUdfValidationTest : public UdfSetupFixture {
protected:
    void SetUp() override
    {
        UdfSetupFixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be asked for
        // here before rows are written to a database that may not be there.
        if (HasFatalFailure()) return;
        defineFields(17);
        for (int id : {201, 202, 203}) addPerson(id);
        addPerson(299, true);
    }
    void TearDown() override
    {
        // The window goes first and its deferred deletion is run, so that no widget outlives what
        // the base fixture takes down.
        frmExistingUDFValidation::Unload();
        testsupport::processDeferredDeletes();
        UdfSetupFixture::TearDown();
    }
    frmExistingUDFValidation& check() { return frmExistingUDFValidation::instance(); }
    // The listed rows, one text per row with its four cells joined by "|".
    QStringList listed()
    {
        QStringList rows;
        const auto& items = check().ListView1->ListItems();
        // List items count from 1. The first cell is the row's own text and the other three are
        // sub-items 1 to 3, which gives "15|201|Non-numeric|'12abc'".
        for (int i = 1; i <= items.Count(); ++i) {
            const auto row = items.Item(i);
            rows << QStringList{row.Text(), row.SubItems(1), row.SubItems(2), row.SubItems(3)}.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST_F(ExistingUdfValidationTest, ValuesAreListedRewrittenOrLeftByTheirFieldsNewClass)
{
    // Field 15 is now numeric, 16 a date, 17 stays text.
    struct Case { int person; int field; QVariant value; const char* listedAs; QVariant after; } cases[] = {
        {201, 15, QStringLiteral("12abc"), "Non-numeric", QStringLiteral("12abc")},
        {202, 15, QStringLiteral(" 42 "), nullptr, QStringLiteral(" 42 ")},
        {203, 15, QStringLiteral("-0.5"), nullptr, QStringLiteral("-0.5")},
        {201, 16, QStringLiteral("2024-03-04"), nullptr, QStringLiteral("2024-03-04")},
        {202, 16, QStringLiteral("3/4/2024"), nullptr, QStringLiteral("2024-03-04")},   // the host's pattern: rewritten
        {203, 16, QStringLiteral("2/30/2024"), "Non-Date", QStringLiteral("2/30/2024")},
        {201, 17, QStringLiteral("anything"), nullptr, QStringLiteral("anything")},
        {299, 15, QStringLiteral("<Auto-unique>"), nullptr, QStringLiteral("<Auto-unique>")},   // a template
        {299, 16, QStringLiteral("3/4/2024"), nullptr, QStringLiteral("3/4/2024")},             // never rewritten
    };
    for (const auto& c : cases) setValue(c.person, c.field, c.value);
    addPerson(204);
    setValue(204, 15, QVariant());            // empty values are never listed
    // Blanks alone count as empty too, so person 204 adds no row for the date field either.
    setValue(204, 16, QStringLiteral("   "));

    check().SetValidationFields(QStringLiteral("15"), QStringLiteral("16"));
    // True says that the check ran to its end, not that every value conforms: two rows are listed
    // here all the same.
    EXPECT_TRUE(check().LoadNonConformingData());

    // Field 15 comes before field 16. '2/30/2024' fits the host's pattern in form, but February
    // has no 30th day, so it is listed and not rewritten.
    EXPECT_EQ(listed(), (QStringList{"15|201|Non-numeric|'12abc'", "16|203|Non-Date|'2/30/2024'"}));
    EXPECT_EQ(check().GetListCount(), 2);
    // Loading may itself write: '3/4/2024' of person 202 becomes '2024-03-04', read month first,
    // while the same text stays as it is in template 299.
    for (const auto& c : cases) EXPECT_EQ(valueOf(c.person, c.field), c.after) << c.person << "/" << c.field;
    const auto& columns = check().ListView1->ColumnHeaders();
    EXPECT_EQ(columns.Item(1).Text(), QStringLiteral("Field No"));
    EXPECT_EQ(columns.Item(4).Text(), QStringLiteral("Value"));
    EXPECT_EQ(columns.Item(4).Width(), 3500);
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(ExistingUdfValidationTest, StoredDatesAreReadWithTheHostsPatternNotTheWorkstations)
{
    // With the day first, '04.03.2024' is the 4th of March and is stored as '2024-03-04'.
    // '3/4/2024' no longer fits the pattern, so it is listed and keeps its text.
    host->settings().dateFormat = QStringLiteral("dd.mm.yyyy");
    setValue(201, 16, QStringLiteral("04.03.2024"));
    setValue(202, 16, QStringLiteral("3/4/2024"));
    check().SetValidationFields(QString(), QStringLiteral("16"));
    EXPECT_TRUE(check().LoadNonConformingData());
    EXPECT_EQ(valueOf(201, 16), QVariant(QStringLiteral("2024-03-04")));
    EXPECT_EQ(listed(), QStringList{"16|202|Non-Date|'3/4/2024'"});
}

TEST_F(ExistingUdfValidationTest, EmptyListsTestNothing)
{
    setValue(201, 15, QStringLiteral("abc"));
    check().SetValidationFields(QString(), QString());
    // 'abc' would be listed if field 15 were named as numeric. With no field named nothing is
    // tested, and that still counts as a successful check.
    EXPECT_TRUE(check().LoadNonConformingData());
    EXPECT_EQ(check().GetListCount(), 0);
}

TEST_F(ExistingUdfValidationTest, AFieldListThatIsNotNumbersIsReportedAndTheCheckFails)
{
    setValue(201, 15, QStringLiteral("abc"));
    // Put into a query as it stands, this text would add a condition that holds for every row. The
    // check has to refuse the whole list, not pick the 15 out of it.
    check().SetValidationFields(QStringLiteral("15) or (1=1"), QString());
    // The error does not reach the caller as an exception: it is reported under the check's own
    // procedure name, the list stays empty and False is the sign to stop.
    EXPECT_FALSE(check().LoadNonConformingData());
    EXPECT_EQ(check().GetListCount(), 0);
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{"frmExistingUDFValidation.LoadNonConformingData"});
}

TEST_F(ExistingUdfValidationTest, ClearEmptiesTheListedValuesThatStillHoldWhatWasListed)
{
    setValue(201, 15, QStringLiteral("12abc"));
    setValue(202, 15, QStringLiteral("x"));
    setValue(203, 16, QStringLiteral("soon"));
    setValue(299, 15, QStringLiteral("template text"));
    check().SetValidationFields(QStringLiteral("15"), QStringLiteral("16"));
    ASSERT_TRUE(check().LoadNonConformingData());
    ASSERT_EQ(check().GetListCount(), 3);

    // Another workstation corrects one value and stores a new bad one after the list was filled.
    exec(QStringLiteral("update UserDefinedFields set Value = 'still bad' where UserID = 202 and FieldNo = 15"));
    exec(QStringLiteral("update UserDefinedFields set Value = 'new bad' where UserID = 203 and FieldNo = 15"));

    // The question is asked inside the click handler, so the answer has to be waiting before the
    // call.
    boxes.answer(ui::vbYes);
    check().cmdClear_Click();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Are you sure you want to remove all non-conforming data?"));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Remove non-conforming data"));
    EXPECT_EQ(boxes.messages()[0].style, int(ui::vbYesNo));

    // A cleared value becomes an empty text; the row itself stays.
    EXPECT_EQ(valueOf(201, 15), QVariant(QString()));
    EXPECT_EQ(valueOf(203, 16), QVariant(QString()));
    // The list holds 'x' for this person, the table now holds 'still bad'. As the two differ, the
    // value is not touched.
    EXPECT_EQ(valueOf(202, 15), QVariant(QStringLiteral("still bad")));
    // This value was stored after the list was filled, so Clear must not empty it although it does
    // not conform.
    EXPECT_EQ(valueOf(203, 15), QVariant(QStringLiteral("new bad")));
    EXPECT_EQ(valueOf(299, 15), QVariant(QStringLiteral("template text")));
    // The list is filled again: what the other workstation stored is there to be seen.
    EXPECT_EQ(listed(), (QStringList{"15|202|Non-numeric|'still bad'", "15|203|Non-numeric|'new bad'"}));
}

TEST_F(ExistingUdfValidationTest, ClearAnsweredNoChangesNothing)
{
    setValue(201, 15, QStringLiteral("12abc"));
    check().SetValidationFields(QStringLiteral("15"), QString());
    ASSERT_TRUE(check().LoadNonConformingData());
    boxes.answer(ui::vbNo);
    check().cmdClear_Click();
    EXPECT_EQ(valueOf(201, 15), QVariant(QStringLiteral("12abc")));
    // The row stays listed, so the same question can be asked again.
    EXPECT_EQ(check().GetListCount(), 1);
}

TEST_F(ExistingUdfValidationTest, ClearThatFailsLeavesEveryValueAndTheList)
{
    setValue(201, 15, QStringLiteral("12abc"));
    setValue(202, 15, QStringLiteral("x"));
    check().SetValidationFields(QStringLiteral("15"), QString());
    ASSERT_TRUE(check().LoadNonConformingData());
    // The second update is refused by the database.
    if (engine() == adodb::Engine::SQLite)
        exec(QStringLiteral("create trigger refuse_202 before update on UserDefinedFields when old.UserID = 202"
                            " begin select raise(abort, 'refused'); end"));
    else {
        // The trigger has to call a function here, so the test on the person sits in the
        // function's body; SQLite takes it in the trigger itself.
        exec(QStringLiteral("create function refuse_202() returns trigger as $$ begin"
                            " if old.UserID = 202 then raise exception 'refused'; end if; return new; end $$ language plpgsql"));
        exec(QStringLiteral("create trigger refuse_202 before update on UserDefinedFields for each row execute function refuse_202()"));
    }
    boxes.answer(ui::vbYes);
    check().cmdClear_Click();
    // Person 201's update had already gone through when that of 202 was refused. The old value
    // shows that all updates stand or fall together.
    EXPECT_EQ(valueOf(201, 15), QVariant(QStringLiteral("12abc")));
    EXPECT_EQ(valueOf(202, 15), QVariant(QStringLiteral("x")));
    EXPECT_EQ(check().GetListCount(), 2);
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{"frmExistingUDFValidation.cmdClear_Click"});
}

TEST_F(ExistingUdfValidationTest, TheClipboardHoldsTheHeaderTheRuleAndOneLinePerRow)
{
    setValue(201, 15, QStringLiteral("x"));
    setValue(202, 16, QStringLiteral("never"));
    check().SetValidationFields(QStringLiteral("15"), QStringLiteral("16"));
    ASSERT_TRUE(check().LoadNonConformingData());
    check().cmdCopyToClipboard_Click();
    // Tabs part the cells and every line, the last one included, ends with a carriage return and
    // line feed. The blanks after some headings belong to the expected text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("UDF\tPID  \tReason   \tValue\r\n===\t=====\t=========\t=====\r\n"
                             "15\t201\tNon-numeric\t'x'\r\n16\t202\tNon-Date\t'never'\r\n"));
}

TEST_F(ExistingUdfValidationTest, EveryWayOfClosingKeepsTheList)
{
    setValue(201, 15, QStringLiteral("x"));
    check().SetValidationFields(QStringLiteral("15"), QString());
    ASSERT_TRUE(check().LoadNonConformingData());
    QWidget owner;
    const std::function<void(frmExistingUDFValidation&)> ways[] = {
        [](frmExistingUDFValidation& w) { w.cmdClose->click(); },
        [](frmExistingUDFValidation& w) { w.reject(); },
        [](frmExistingUDFValidation& w) { w.close(); },
    };
    for (const auto& way : ways) {
        // The hook runs in place of the modal loop, so each way of closing is carried out while
        // ShowModal is still on the stack.
        boxes.onModal = [&](QDialog* dialog) {
            way(*static_cast<frmExistingUDFValidation*>(dialog));
            return dialog->result();
        };
        check().ShowModal(&owner);
        // Closing only hides the window: the caller can still ask for the number of rows left, and
        // must unload the window itself.
        EXPECT_TRUE(frmExistingUDFValidation::isLoaded());
        EXPECT_EQ(check().GetListCount(), 1);
    }
}

} // namespace
