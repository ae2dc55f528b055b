/*
 * Sets up two summary grids and keeps their rows in step with a credential's functions. Row 0 is
 * the heading, and the last column, given no width, holds the function's key, by which its rows
 * are found again. An Init function has to run first, since AddFunctionSummaryToGrid adds
 * tab-separated rows that must match the columns: three for the access grid, four for the control
 * grid. Rows are taken out through removeRow, which keeps the heading fixed when the last data row
 * goes.
 */
#include "lifecycle/mV25Support.h"

#include "core/ErrorFrame.h"
#include "core/Reports.h"
#include "hostapi/CredentialFunction.h"
#include "platform/controls/FlexGrid.h"

#include <cmath>

namespace mV25Support {

namespace {

const QString kKeyHeading = QStringLiteral("InternalFunctionKey");

// The grid keeps its last data row unless its heading is unfixed first: the heading alone, fixed.
void headerOnly(controls::FlexGrid& grid)
{
    // The row count goes 1, 2, 1: the second row exists only while the heading is being fixed.
    grid.setRows(1);
    grid.setRows(2);
    grid.setFixedRows(1);
    grid.setRows(1);
}

// Removes one data row, the last one of the grid included.
void removeRow(controls::FlexGrid& grid, int row)
{
    // Two rows are the heading and a single data row. The heading is unfixed for the removal, then
    // fixed again with the help of a temporary second row.
    if (grid.Rows() == 2) {
        grid.setFixedRows(0);
        grid.RemoveItem(row);
        grid.setRows(2);
        grid.setFixedRows(1);
        grid.setRows(1);
    } else {
        grid.RemoveItem(row);
    }
}

void setHeadings(controls::FlexGrid& grid, const QStringList& headings)
{
    grid.setCols(int(headings.size()));
    for (int c = 0; c < headings.size(); ++c) {
        grid.setTextMatrix(0, c, headings[c]);
        grid.setColAlignment(c, controls::flexAlignLeftCenter);
    }
}

} // namespace

void InitAccessSummaryGridHeader(controls::FlexGrid& grid)
{
    core::ErrorFrame frame(QStringLiteral("mV25Support.InitAccessSummaryGridHeader"));
    frame.run([&](core::Step& step) {
        step(1);
        setHeadings(grid, {QStringLiteral("Function"), QStringLiteral("Group Name"), kKeyHeading});
        step(2);
        // The name column takes what is left: a grid 6000 wide gives 6000 - 2500 - 75 = 3425,
        // while one 2000 wide would give -575 and gets 0.
        grid.setColWidth(0, 2500);
        // A grid narrower than the first column leaves the name column without width rather than failing.
        grid.setColWidth(1, std::max(0, int(std::lround(double(grid.Width()) - grid.ColWidth(0) - 75))));
        grid.setColWidth(2, 0);
        step(3);
        headerOnly(grid);
    });
}

void InitControlSummaryGridHeader(controls::FlexGrid& grid)
{
    core::ErrorFrame frame(QStringLiteral("mV25Support.InitControlSummaryGridHeader"));
    frame.run([&](core::Step& step) {
        step(1);
        setHeadings(grid, {mPublic::GetResourceString(2089), mPublic::GetResourceString(2090),
                           mPublic::GetResourceString(2091), kKeyHeading});
        step(2);
        grid.setColWidth(0, 2500);
        grid.setColWidth(1, 2500);
        grid.setColWidth(2, 2500);
        grid.setColWidth(3, 0);
        step(3);
        // A function with several controllers fills several rows; merging equal neighbours in the
        // first column shows its name once.
        grid.setMergeCells(controls::flexMergeFree);
        grid.setMergeCol(0, true);
        step(4);
        headerOnly(grid);
    });
}

void AddFunctionSummaryToGrid(const hostapi::CredentialFunction& function, controls::FlexGrid& grid)
{
    core::ErrorFrame frame(QStringLiteral("mV25Support.AddFunctionSummaryToGrid"));
    frame.run([&](core::Step& step) {
        step(1);
        const QChar tab(QLatin1Char('\t'));
        if (function.GroupId > 0 || function.FunctionIndex == 32) {
            step(2);
            grid.AddItem(function.FunctionName + tab + function.GroupName + tab + function.Key);
            return;
        }
        step(3);
        if (function.Controllers().isEmpty()) {
            // The empty fields hold the places of zone and controller, so that the key still lands
            // in column 3, where removal looks for it.
            grid.AddItem(function.FunctionName + tab + tab + tab + function.Key);
            return;
        }
        step(4);
        for (const auto& entry : function.Controllers())
            grid.AddItem(function.FunctionName + tab + entry->ZoneName + tab + entry->ControllerName + tab + function.Key);
    });
}

// Removes every row with the key, since a function has one row per controller. KeyColumn must fit
// the grid: 2 for the access summary, 3 for the control summary. The heading row is not examined.
void RemoveSummaryFunctionFromGrid(controls::FlexGrid& grid, int16_t KeyColumn, const QString& Key)
{
    core::ErrorFrame frame(QStringLiteral("mV25Support.RemoveSummaryFunctionFromGrid"));
    frame.run([&](core::Step& step) {
        step(1);
        // Bottom-up, so that the rows still to visit keep their indexes.
        const int rows = grid.Rows();
        for (int row = rows - 1; row >= 1; --row) {
            step(2);
            if (grid.TextMatrix(row, KeyColumn) == Key) removeRow(grid, row);
        }
    });
}

void RemoveAllFunctionsFromGrid(controls::FlexGrid& grid)
{
    core::ErrorFrame frame(QStringLiteral("mV25Support.RemoveAllFunctionsFromGrid"));
    frame.run([&](core::Step& step) {
        step(1);
        if (grid.Rows() == 1) {
            grid.setFixedRows(0);
            headerOnly(grid);
            return;
        }
        step(2);
        // With four rows, rows 3 and 2 are removed plainly; row 1 then meets a count of two and
        // takes the branch that restores the fixed heading.
        for (int row = grid.Rows() - 1; row >= 1; --row) removeRow(grid, row);
    });
}

} // namespace mV25Support
