// The credential editor's two function summaries: their headings and widths, the rows of each kind of
// function, and removing a function's rows or all of them down to the one heading row.
#include "TestFunctions.h"
#include "core/AppState.h"
#include "lifecycle/mV25Support.h"
#include "platform/controls/FlexGrid.h"
#include "platform/window/Window.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include <QTableWidget>
#include <gtest/gtest.h>

using namespace functiondefinition_test;
using controls::FlexGrid;

namespace {

class SummaryGrids : public HostFixture {
protected:
    SummaryGrids() { options.demoData = false; }
    void SetUp() override
    {
        HostFixture::SetUp();
        core::ResetAppStateForTests();
        connectComponent();
        for (FlexGrid* g : {&access, &control}) g->resize(platform::window::twipsToPixelsX(7455), platform::window::twipsToPixelsY(2000));
        mV25Support::InitAccessSummaryGridHeader(access);
        mV25Support::InitControlSummaryGridHeader(control);
    }
    void TearDown() override
    {
        core::ResetAppStateForTests();
        HostFixture::TearDown();
    }
    static QList<QStringList> rows(const FlexGrid& grid)
    {
        QList<QStringList> out;
        for (int r = 0; r < grid.Rows(); ++r) {
            QStringList row;
            for (int c = 0; c < grid.Cols(); ++c) row << grid.TextMatrix(r, c);
            out << row;
        }
        return out;
    }
    // The cells drawn in column 0 below the headings, by the rows each covers.
    static QList<int> drawn(const FlexGrid& grid)
    {
        QList<int> out;
        const QTableWidget* t = grid.table();
        for (int r = 0; r < t->rowCount(); r += t->rowSpan(r, 0)) out << t->rowSpan(r, 0);
        return out;
    }

    FlexGrid access, control;
    const QStringList accessHeadings{"Function", "Group Name", "InternalFunctionKey"};
    const QStringList controlHeadings{"Function", "Zone", "Controller", "InternalFunctionKey"};
};

} // namespace

TEST_F(SummaryGrids, TheHeadingsAloneWithTheirWidthsAndAlignment)
{
    EXPECT_EQ(rows(access), QList<QStringList>{accessHeadings});
    EXPECT_EQ(rows(control), QList<QStringList>{controlHeadings});   // host messages 2089 to 2091
    EXPECT_EQ(access.FixedRows(), 1);
    EXPECT_EQ(control.FixedRows(), 1);
    EXPECT_EQ(access.ColWidth(0), 2500);
    EXPECT_EQ(access.ColWidth(1), 4880);   // the grid's width less the first column and 75
    EXPECT_EQ(access.ColWidth(2), 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(control.ColWidth(c), 2500);
    EXPECT_EQ(control.ColWidth(3), 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(control.ColAlignment(c), controls::flexAlignLeftCenter);
    EXPECT_EQ(access.ColAlignment(1), controls::flexAlignLeftCenter);
    EXPECT_EQ(control.MergeCells(), controls::flexMergeFree);
    EXPECT_TRUE(control.MergeCol(0));
    EXPECT_FALSE(control.MergeCol(1));
    EXPECT_FALSE(access.MergeCol(0));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(SummaryGrids, EachKindOfFunctionGivesItsRowsInEitherGrid)
{
    struct Case {
        const char* what;
        std::shared_ptr<TestFunction> function;
        QList<QStringList> rows;
    } cases[] = {
        {"a door group", makeFunction("4", 1, "Access", 2, "Office Doors"), {{"Access", "Office Doors", "4"}}},
        {"function 32 without a group id", makeFunction("5", 32, "Execute Function Group", 0, "Lockdown"),
         {{"Execute Function Group", "Lockdown", "5"}}},
        {"controller entries", makeFunction("6", 30, "Unlock Zone", 0, {}, {{1, "Main", 1, "Front"}, {2, "Store", 3, "Bay"}, {3, "Wing", 192, "All"}}),
         {{"Unlock Zone", "Front", "Main", "6"}, {"Unlock Zone", "Bay", "Store", "6"}, {"Unlock Zone", "All", "Wing", "6"}}},
        {"no controller entries", makeFunction("7", 31, "Lock Zone"), {{"Lock Zone", "", "", "7"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (FlexGrid* grid : {&access, &control}) {
            mV25Support::RemoveAllFunctionsFromGrid(*grid);
            mV25Support::AddFunctionSummaryToGrid(*c.function, *grid);
            const QList<QStringList> got = rows(*grid).mid(1);
            ASSERT_EQ(got.size(), c.rows.size());
            // A row of the other layout keeps the fields the grid has columns for.
            for (int i = 0; i < got.size(); ++i) {
                QStringList expected = c.rows[i];
                while (expected.size() < grid->Cols()) expected << QString();
                EXPECT_EQ(got[i], expected.mid(0, grid->Cols()));
            }
        }
    }
    // In the control summary the rows of one function show its name once.
    EXPECT_EQ(drawn(control), (QList<int>{1}));
    mV25Support::RemoveAllFunctionsFromGrid(control);
    mV25Support::AddFunctionSummaryToGrid(*cases[2].function, control);
    EXPECT_EQ(drawn(control), (QList<int>{3}));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(SummaryGrids, RemovalTakesExactlyTheKeysRowsBottomUpAndKeepsTheHeading)
{
    auto one = makeFunction("1", 30, "Unlock Zone", 0, {}, {{1, "Main", 1, "Front"}, {2, "Store", 2, "Rear"}});
    auto ten = makeFunction("10", 30, "Unlock Zone", 0, {}, {{3, "Wing", 1, "Front"}});   // equal name, another function
    auto two = makeFunction("2", 31, "Lock Zone", 0, {}, {{1, "Main", 4, "Bay"}});
    for (const auto& f : {one, ten, two}) mV25Support::AddFunctionSummaryToGrid(*f, control);
    EXPECT_EQ(drawn(control), (QList<int>{3, 1}));   // neighbouring equal names merge, whatever their function

    mV25Support::RemoveSummaryFunctionFromGrid(control, 3, QStringLiteral("9"));   // no row holds it
    EXPECT_EQ(control.Rows(), 5);
    mV25Support::RemoveSummaryFunctionFromGrid(control, 3, QStringLiteral("1"));   // not the rows of 10
    EXPECT_EQ(rows(control).mid(1), (QList<QStringList>{{"Unlock Zone", "Front", "Wing", "10"}, {"Lock Zone", "Bay", "Main", "2"}}));
    mV25Support::RemoveSummaryFunctionFromGrid(control, 3, QStringLiteral("2"));
    mV25Support::RemoveSummaryFunctionFromGrid(control, 3, QStringLiteral("10"));  // the only data row
    EXPECT_EQ(rows(control), QList<QStringList>{controlHeadings});
    EXPECT_EQ(control.FixedRows(), 1);

    // Emptying a grid of one row, and of several, leaves its heading alone and fixed.
    mV25Support::RemoveAllFunctionsFromGrid(control);
    EXPECT_EQ(rows(control), QList<QStringList>{controlHeadings});
    for (const auto& f : {one, two}) mV25Support::AddFunctionSummaryToGrid(*f, access);
    mV25Support::AddFunctionSummaryToGrid(*makeFunction("3", 1, "Access", 1, "All Doors"), access);
    EXPECT_EQ(access.Rows(), 5);
    mV25Support::RemoveAllFunctionsFromGrid(access);
    EXPECT_EQ(rows(access), QList<QStringList>{accessHeadings});
    EXPECT_EQ(access.FixedRows(), 1);
    // Two grids with their headings only: the editor's Edit and Delete stay off (more than two rows).
    EXPECT_EQ(access.Rows() + control.Rows(), 2);
    EXPECT_TRUE(boxes.messages().isEmpty());
}
