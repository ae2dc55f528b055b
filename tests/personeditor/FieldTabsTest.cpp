// The field tabs: one grid per tab with a row per field, the editor a click on a value opens by the
// field's type, the write-back into the field's row on every way of leaving the cell, the heading sort,
// the tab rights, template marks and a list value that has left its list.
#include "PersonEditorFixture.h"

#include "host/Operators.h"
#include "person/UdfValues.h"
#include "platform/window/Window.h"
#include "support/FlexGridInput.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace personeditor_test;
using controls::FlexGrid;
using testsupport::clickCell;

namespace {

class FieldTabsTest : public PersonEditorTest {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        if (HasFatalFailure()) return;
        // Fields of our own above 14: tab 1 one of each editor, tab 2 unique and automatic ones, tab 3 none.
        hostDb().Execute(QStringLiteral("delete from UserDefinedFields where FieldNo > 14"));
        hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > 14"));
        struct Field { int no, type, tab, color; const char* caption; const char* list; } fields[] = {
            {15, -1, 1, 0x0000FF, " Locker ", ""},
            {16, 2, 1, 0, "Colour", "Red\r\nGreen\r\nBlue"},
            {17, 4, 1, 0, "Shift", "Day\r\nnight\r\nEvening"},
            {18, 7, 1, 0, "Induction", ""},
            {19, 1, 1, 0, "Old kind", ""},
            {20, 3, 1, 0, "Site", "north\r\nEast\r\nwest"},
            {21, 6, 1, 0, "Level", "b\r\nA\r\nc"},
            {22, 8, 1, 0, "Size", ""},
            {23, 11, 2, 0, "Badge No", ""},
            {24, 12, 2, 0, "Permit", ""},
            {25, 42, 2, 0, "Unknown kind", ""},
        };
        for (const auto& f : fields)
            hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab,"
                                            " ListDefaults, AutoSequentialValue) values (?, ?, ?, 0, ?, ?, ?, 700)"),
                             {f.no, QString::fromUtf8(f.caption), f.type, f.color, f.tab, QString::fromUtf8(f.list)});
        mary = addPerson(QStringLiteral("Smith"), QStringLiteral("Mary"));
        john = addPerson(QStringLiteral("Brown"), QStringLiteral("John"));
        setValues(mary, {{15, "100"}, {16, "Green"}, {17, "night"}, {18, "2024-02-29"}, {19, "old"}, {20, "East"},
                         {21, "A"}, {22, "9"}, {23, "77"}, {24, "P-1"}});
        setValues(john, {{15, "7"}, {16, "Purple"}, {18, "not a date"}});
        panel_ = makePanel();
        container->show();
    }
    void setValues(int32_t person, const QMap<int, QString>& values)
    {
        for (int field = 15; field <= 25; ++field)
            hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, ?)"),
                             {person, field, values.value(field)});
    }
    FlexGrid& grid(int t) { return *panel().grdUDF[t]; }
    void showTab(int t) { panel().tabsPerson->setSelectedItem(panel().tabsPerson->Tabs().Item(QStringLiteral("k%1").arg(t))); }
    QStringList column(int t, int col)
    {
        QStringList out;
        for (int r = 1; r < grid(t).Rows(); ++r) out << grid(t).TextMatrix(r, col);
        return out;
    }
    int rowOf(int t, int field) { return frmPerson::rowOfField(grid(t), field); }
    QString value(int t, int field) { return grid(t).TextMatrix(rowOf(t, field), 3); }
    // Clicks the value cell of a field, as the operator does.
    void clickValue(int t, int field) { ASSERT_TRUE(clickCell(grid(t), rowOf(t, field), 3)) << field; }
    // The editor shown over a cell, "" when none is.
    QString openEditor()
    {
        if (panel().txtUDFOverlay->isVisible()) return QStringLiteral("text");
        if (panel().cmbDropdownOverlay->isVisible()) return QStringLiteral("drop-down");
        if (panel().cmbDropDownListOverlay->isVisible()) return QStringLiteral("list");
        return {};
    }
    void revokeTabRight(int t)
    {
        host::operators::revokePermission(hostDb(), options.settings.operatorId, hostapi::HostPermission::GeneralTabUDFs + t);
    }

    int32_t mary = 0, john = 0;
};

TEST_F(FieldTabsTest, EachTabShowsItsFieldsByNumberWithTheirShownValues)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    EXPECT_EQ(column(1, 1), (QStringList{"15", "16", "17", "18", "19", "20", "21", "22"}));
    EXPECT_EQ(column(1, 2).first(), "Locker");                               // the caption trimmed
    EXPECT_EQ(column(1, 3), (QStringList{"100", "Green", "night", "02/29/2024", "old", "East", "A", "9"}));
    EXPECT_EQ(grid(1).RowData(rowOf(1, 16)), 2);                             // the field's type with its row
    grid(1).setRow(rowOf(1, 15));
    grid(1).setCol(2);
    EXPECT_EQ(grid(1).CellForeColor(), QColor(Qt::red));                     // the caption in the field's colour
    EXPECT_EQ(grid(1).TextMatrix(0, 3), "Value");
    EXPECT_EQ(grid(1).ColWidth(0), 0);
    EXPECT_EQ(grid(1).ColWidth(1), 800);
    EXPECT_EQ(grid(1).ColWidth(2), 3000);
    EXPECT_EQ(grid(3).Rows(), 1);                                            // a tab without fields: headings only
    EXPECT_EQ(panel().GetUDFValue(23), "77");
    EXPECT_EQ(panel().GetUDFValue(26), "");
    EXPECT_EQ(panel().InitialUDFGridValue(1, 18), "02/29/2024");

    ASSERT_TRUE(panel().LoadPerson(john, false));
    EXPECT_EQ(value(1, 18), "not a date");                                   // a stored date that is no date
    EXPECT_EQ(value(1, 17), "");                                             // nothing of Mary's is left
    showTab(3);
    ASSERT_TRUE(clickCell(grid(3), 0, 1));
    EXPECT_FALSE(panel().HasRecordChanged());                                // clicks on an empty tab do nothing
}

TEST_F(FieldTabsTest, AClickOnAValueOpensTheEditorOfItsTypeWithTheItemsInTheirOrder)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    showTab(1);
    struct Case { int field; const char* editor; QStringList items; const char* shown; } cases[] = {
        {15, "text", {}, "100"},
        {22, "text", {}, "9"},
        {18, "text", {}, "02/29/2024"},
        {16, "list", {"Red", "Green", "Blue"}, "Green"},
        {17, "drop-down", {"night", "Evening", "Day"}, "night"},   // descending, without regard to case
        {20, "drop-down", {"East", "north", "west"}, "East"},      // ascending
        {21, "list", {"c", "b", "A"}, "A"},
        {19, "", {}, ""},                                          // a kind without an editor
    };
    for (const auto& c : cases) {
        clickValue(1, c.field);
        EXPECT_EQ(openEditor(), c.editor) << c.field;
        EXPECT_EQ(grid(1).TextMatrix(rowOf(1, c.field), 0), "X") << c.field;
        if (openEditor() == "text") {
            EXPECT_EQ(panel().txtUDFOverlay->text(), c.shown);
            EXPECT_EQ(panel().txtUDFOverlay->parentWidget(), panel().picContainer[1].data());
        } else if (!c.items.isEmpty()) {
            auto& combo = openEditor() == "list" ? *panel().cmbDropDownListOverlay : *panel().cmbDropdownOverlay;
            EXPECT_EQ(itemsOf(combo), c.items) << c.field;
            EXPECT_EQ(combo.Text(), c.shown) << c.field;
        }
    }
    EXPECT_TRUE(panel().HasRecordChanged());   // the click marks the record, typing does not have to

    // The editor stands over the cell, in the grid's container.
    clickValue(1, 15);
    const QRect cell = panel().txtUDFOverlay->geometry();
    grid(1).setRow(rowOf(1, 15));
    grid(1).setCol(3);
    EXPECT_NEAR(platform::window::pixelsToTwipsX(cell.x()), grid(1).Left() + grid(1).CellLeft(), 20);
    EXPECT_NEAR(platform::window::pixelsToTwipsY(cell.y()), grid(1).Top() + grid(1).CellTop() - 24, 20);

    // Tab 2: for a person the unique and automatic fields take the text editor; an unknown kind none.
    showTab(2);
    clickValue(2, 23);
    EXPECT_EQ(openEditor(), "text");
    clickValue(2, 25);
    EXPECT_EQ(openEditor(), "");
    EXPECT_EQ(grid(2).TextMatrix(rowOf(2, 25), 0), "X");
}

TEST_F(FieldTabsTest, AnEditIsWrittenIntoItsFieldsRowOnEveryWayOfLeavingTheCell)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    showTab(1);
    struct Case { const char* trigger; std::function<void()> leave; } cases[] = {
        {"a click on another cell", [&] { ASSERT_TRUE(clickCell(grid(1), 1, 2)); }},
        {"a key that moves the cell", [&] { QTest::keyClick(grid(1).table(), Qt::Key_Down); }},
        {"a scroll", [&] { grid(1).table()->verticalScrollBar()->setValue(1); }},
        {"Enter", [&] { QTest::keyClick(panel().txtUDFOverlay, Qt::Key_Return); }},
        {"a change of tab", [&] { showTab(0); }},
        {"LeaveAllCellEdits", [&] { EXPECT_TRUE(panel().LeaveAllCellEdits()); }},
        {"a heading sort", [&] { ASSERT_TRUE(clickCell(grid(1), 0, 3)); }},
    };
    grid(1).setRowHeight(1, grid(1).Height());   // rows to scroll
    QCoreApplication::processEvents();             // the table lays out its scroll range
    int n = 0;
    for (const auto& c : cases) {
        showTab(1);
        grid(1).table()->verticalScrollBar()->setValue(0);
        clickValue(1, 15);
        ASSERT_EQ(openEditor(), "text") << c.trigger;
        const QString typed = QStringLiteral("  Locker %1  ").arg(++n);
        panel().txtUDFOverlay->setText(typed);
        c.leave();
        EXPECT_EQ(panel().GetUDFValue(15), typed.trimmed()) << c.trigger;
        EXPECT_FALSE(panel().txtUDFOverlay->isVisible()) << c.trigger;
        EXPECT_EQ(value(1, 22), "9") << c.trigger << ": no other field took the text";
    }

    // A list editor left open while a heading sort moves its row still writes into its own field.
    grid(1).setRowHeight(1, -1);
    clickValue(1, 16);
    panel().cmbDropDownListOverlay->setCurrentIndex(2);
    ASSERT_TRUE(clickCell(grid(1), 0, 2));   // sorts by caption: Colour moves up
    EXPECT_EQ(panel().GetUDFValue(16), "Blue");
    EXPECT_EQ(openEditor(), "");
}

TEST_F(FieldTabsTest, HeadingClicksSortAscendingThenDescendingPerGridAndColumnAcrossPersons)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    showTab(1);
    ASSERT_TRUE(clickCell(grid(1), 0, 3));   // values: numbers as numbers, text without regard to case
    EXPECT_EQ(column(1, 3), (QStringList{"9", "100", "02/29/2024", "A", "East", "Green", "night", "old"}));
    ASSERT_TRUE(clickCell(grid(1), 0, 3));
    EXPECT_EQ(column(1, 3).first(), "old");
    ASSERT_TRUE(clickCell(grid(1), 0, 2));   // another column starts ascending
    EXPECT_EQ(column(1, 2).first(), "Colour");
    const QStringList byCaption = column(1, 1);
    grid(1).setColWidth(0, 250);             // the mark column, as group edit shows it
    ASSERT_TRUE(clickCell(grid(1), 0, 0));   // sorts nothing
    EXPECT_EQ(column(1, 1), byCaption);
    EXPECT_TRUE(panel().HasRecordChanged());
    EXPECT_EQ(panel().GetUDFValue(22), "9");   // every field is still found by its number
    EXPECT_EQ(panel().GetUDFValue(16), "Green");

    // The order goes on with the next person: value column last descending, so now ascending.
    ASSERT_TRUE(panel().LoadPerson(john, false));
    showTab(1);
    EXPECT_EQ(column(1, 1), (QStringList{"15", "16", "17", "18", "19", "20", "21", "22"}));
    ASSERT_TRUE(clickCell(grid(1), 0, 3));
    EXPECT_EQ(column(1, 3), (QStringList{"", "", "", "", "", "7", "not a date", "Purple"}));
    ASSERT_TRUE(clickCell(grid(1), 0, 1));   // the number column was never sorted: ascending
    EXPECT_EQ(column(1, 1).first(), "15");
    ASSERT_TRUE(clickCell(grid(1), 0, 1));
    EXPECT_EQ(column(1, 1).first(), "22");
}

TEST_F(FieldTabsTest, WithoutTheTabsRightAClickOpensNothingAndLeavesTheRecordClean)
{
    revokeTabRight(1);
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    showTab(1);
    clickValue(1, 15);
    ASSERT_TRUE(clickCell(grid(1), 0, 1));
    EXPECT_EQ(openEditor(), "");
    EXPECT_FALSE(panel().HasRecordChanged());
    EXPECT_EQ(column(1, 1).first(), "15");   // a heading click still sorts: ascending is the order shown
    EXPECT_EQ(grid(1).TextMatrix(rowOf(1, 15), 0), "");
    showTab(2);
    clickValue(2, 24);                       // the other tabs keep their rights
    EXPECT_EQ(openEditor(), "text");

    // A template asks no right; its unique and automatic values are grey, never edited, never marked.
    hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1, TemplateName = 'Crew' where HostUserId = ?"), {mary});
    ASSERT_TRUE(panel().LoadPerson(mary, false));   // now in template mode
    ASSERT_TRUE(panel().LoadPerson(mary, false));   // loaded as a template from the start
    ASSERT_TRUE(panel().State().IsTemplateMode);
    showTab(2);
    grid(2).setRow(rowOf(2, 23));
    grid(2).setCol(3);
    EXPECT_EQ(grid(2).CellForeColor(), panel().palette().color(QPalette::Disabled, QPalette::Text));
    grid(2).setTextMatrix(rowOf(2, 23), 0, "X");
    clickValue(2, 23);
    EXPECT_EQ(openEditor(), "");
    EXPECT_EQ(grid(2).TextMatrix(rowOf(2, 23), 0), " ");
    showTab(1);
    grid(1).setColWidth(0, 250);             // the mark column, as group edit shows it
    clickValue(1, 15);
    EXPECT_EQ(openEditor(), "text");         // no right asked
    ASSERT_TRUE(clickCell(grid(1), rowOf(1, 19), 0));
    EXPECT_EQ(grid(1).TextMatrix(rowOf(1, 19), 0), "X");
    ASSERT_TRUE(clickCell(grid(1), rowOf(1, 19), 0));
    EXPECT_EQ(grid(1).TextMatrix(rowOf(1, 19), 0), " ");
}

TEST_F(FieldTabsTest, AListValueThatLeftItsListIsOfferedAndKept)
{
    ASSERT_TRUE(panel().LoadPerson(john, false));
    showTab(1);
    clickValue(1, 16);
    ASSERT_EQ(openEditor(), "list");
    EXPECT_EQ(itemsOf(*panel().cmbDropDownListOverlay), (QStringList{"Red", "Green", "Blue", "Purple"}));
    EXPECT_EQ(panel().cmbDropDownListOverlay->Text(), "Purple");
    ASSERT_TRUE(clickCell(grid(1), rowOf(1, 15), 3));
    EXPECT_EQ(value(1, 16), "Purple");
    // The next record offers only the defined items again.
    clickValue(1, 16);
    EXPECT_EQ(itemsOf(*panel().cmbDropDownListOverlay).size(), 4);
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    showTab(1);
    clickValue(1, 16);
    EXPECT_EQ(itemsOf(*panel().cmbDropDownListOverlay), (QStringList{"Red", "Green", "Blue"}));

    // The editable drop-down takes a text longer than a stored value may be; the cell keeps it all.
    clickValue(1, 17);
    const QString longText(60, QLatin1Char('n'));
    panel().cmbDropdownOverlay->setText(longText);
    EXPECT_TRUE(panel().LeaveAllCellEdits());
    EXPECT_EQ(value(1, 17), longText);
}

TEST_F(FieldTabsTest, ABlankRecordShowsDrawnNumbersAndEmptyUniqueFields)
{
    panel().AddNewPerson(1, 0);
    EXPECT_EQ(value(2, 23), "701");          // the next number of the counter
    EXPECT_EQ(value(2, 24), "");
    EXPECT_EQ(value(1, 15), "");
    EXPECT_EQ(panel().InitialUDFGridValue(2, 23), "701");
    EXPECT_FALSE(panel().HasRecordChanged());
}

} // namespace
