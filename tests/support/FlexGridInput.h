#pragma once
// The operator's mouse on a flex grid: a left click on a cell as drawn, headings included.
#include "platform/controls/FlexGrid.h"

#include <QTest>

namespace testsupport {

// Clicks the cell where it is drawn; False (and nothing clicked) when the cell is not shown.
inline bool clickCell(controls::FlexGrid& grid, int row, int col)
{
    QPoint at;
    QWidget* target = grid.mouseTargetOf(row, col, &at);
    if (!target) return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    return true;
}

} // namespace testsupport
