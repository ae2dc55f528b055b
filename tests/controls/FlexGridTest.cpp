// The flex grid as the person editor's field tabs use it: cells, the current cell and LeaveCell before
// it moves, clicks on cells and headings, sorting rows with their numbers and formatting, sizes in
// twips and the cell rectangles an editor is floated over, scrolling.
#include "Support.h"
#include "platform/controls/FlexGrid.h"
#include "platform/window/Window.h"
#include "support/FlexGridInput.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;
using controls::test::errorOf;
using testsupport::clickCell;

namespace {

class FlexGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(platform::window::twipsToPixelsX(7000), platform::window::twipsToPixelsY(3000));
        grid.setCols(4);
        grid.setColWidth(0, 0);
        grid.setColWidth(1, 800);
        grid.setColWidth(2, 3000);
        grid.setColWidth(3, 2500);
        const QStringList headings{"", "UDF", "Caption", "Value"};
        for (int c = 0; c < 4; ++c) grid.setTextMatrix(0, c, headings[c]);
    }
    // Rows of {number, caption, value}, each carrying `data + number` as its row data.
    void fill(const std::vector<std::array<QString, 3>>& rows)
    {
        grid.setRows(static_cast<int>(rows.size()) + 1);
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            for (int c = 0; c < 3; ++c) grid.setTextMatrix(r, c + 1, rows[i][static_cast<size_t>(c)]);
            grid.setRowData(r, 100 + rows[i][0].toInt());
        }
    }
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r) out << grid.TextMatrix(r, col);
        return out;
    }
    void sortBy(int col, FlexSort how)
    {
        grid.setRow(1);
        grid.setCol(col);                       // moving the current cell collapses the selection: set it last
        grid.setRowSel(grid.Rows() - 1);
        grid.setSort(how);
    }
    // What the operator sees in a column, top to bottom, headings first.
    QStringList shown(int col) const
    {
        QStringList out{grid.table()->model()->headerData(col, Qt::Horizontal).toString()};
        for (int r = 0; r < grid.table()->rowCount(); ++r) out << grid.table()->model()->index(r, col).data().toString();
        return out;
    }
    FlexGrid grid;
};

TEST_F(FlexGridTest, RowsKeepTheirTextsWhenTheGridGrowsAndIndexesOutsideRaise)
{
    fill({{"15", "Badge colour", "Red"}, {"16", "Locker", "12"}});
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 2), "Caption");
    grid.setRows(5);
    EXPECT_EQ(column(3), (QStringList{"Red", "12", "", ""}));   // kept rows keep their texts, new rows are empty
    EXPECT_EQ(grid.RowData(4), 0);
    grid.setRows(2);
    grid.setRows(3);
    EXPECT_EQ(column(3), (QStringList{"Red", ""}));             // a row dropped and added again comes back empty
    EXPECT_EQ(shown(2), (QStringList{"Caption", "Badge colour", ""}));

    grid.setRows(1);                                            // a tab without fields: the headings alone
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(shown(1), (QStringList{"UDF"}));

    struct Case { const char* what; std::function<void()> f; int32_t error; } cases[] = {
        {"text beyond the last row", [&] { grid.TextMatrix(1, 0); }, err::SubscriptOutOfRange},
        {"text beyond the last column", [&] { grid.setTextMatrix(0, 4, "x"); }, err::SubscriptOutOfRange},
        {"row data of a negative row", [&] { grid.RowData(-1); }, err::SubscriptOutOfRange},
        {"current row outside", [&] { grid.setRow(1); }, err::InvalidRowValue},
        {"current column outside", [&] { grid.setCol(4); }, err::InvalidColValue},
        {"no rows at all", [&] { grid.setRows(0); }, err::InvalidPropertyValue},
        {"a negative width", [&] { grid.setColWidth(1, -2); }, err::InvalidPropertyValue},
        {"an unknown sort", [&] { grid.setSort(static_cast<FlexSort>(7)); }, err::InvalidPropertyValue},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.f), c.error) << c.what;
}

TEST_F(FlexGridTest, LeaveCellComesBeforeTheCurrentCellMovesAndOnlyWhenItMoves)
{
    fill({{"15", "A", "a"}, {"16", "B", "b"}, {"17", "C", "c"}});
    grid.show();
    QStringList log;
    QObject::connect(&grid, &FlexGrid::LeaveCell, [&] { log << QString("leave %1,%2").arg(grid.Row()).arg(grid.Col()); });
    QObject::connect(&grid, &FlexGrid::Click, [&] {
        log << QString("click %1,%2 at %3,%4").arg(grid.Row()).arg(grid.Col()).arg(grid.MouseRow()).arg(grid.MouseCol());
    });
    QObject::connect(&grid, &FlexGrid::Scroll, [&] { log << "scroll"; });

    grid.setRow(1);
    grid.setCol(3);                             // by code: it leaves 1,0
    grid.setCol(3);                             // no move, no event
    ASSERT_TRUE(clickCell(grid, 2, 3));         // a click leaves 1,3 on the press, then clicks on 2,3
    ASSERT_TRUE(clickCell(grid, 2, 3));         // the same cell again: a click only
    ASSERT_TRUE(clickCell(grid, 0, 2));         // a heading: a click, the current cell stays
    QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {},
                      QPoint(5, grid.table()->viewport()->height() - 3));   // below the last row
    QTest::mouseClick(grid.table()->viewport(), Qt::RightButton, {}, QPoint(5, 5));   // not a click
    QTest::keyClick(grid.table(), Qt::Key_Down);   // keys move the current cell too
    QTest::keyClick(grid.table(), Qt::Key_Down);   // the last row: it stays
    QTest::keyClick(grid.table(), Qt::Key_A);      // no search by typing
    EXPECT_EQ(log, (QStringList{"leave 1,0", "leave 1,3", "click 2,3 at 2,3", "click 2,3 at 2,3", "click 2,3 at 0,2",
                                "click 2,3 at -1,-1", "leave 2,3"}));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Text(), "c");

    grid.setRow(0);                             // code may make a heading current to format it
    grid.setCol(2);
    grid.setCellFontBold(true);
    EXPECT_TRUE(grid.table()->horizontalHeaderItem(2)->font().bold());
    EXPECT_FALSE(grid.table()->item(0, 2)->font().bold());
}

TEST_F(FlexGridTest, GenericSortComparesNumbersAsNumbersAndTextWithoutCaseAndMovesWholeRows)
{
    fill({{"9", "locker", "B"}, {"10", "Badge", "a"}, {"2", "", "C"}, {"21", "apple", "10"}, {"3", "Zone", "9"}});
    grid.setRow(2);                             // the row holding field 10: its caption bold and red
    grid.setCol(2);
    grid.setCellFontBold(true);
    grid.setCellForeColor(Qt::red);
    grid.setCol(3);
    grid.setCellForeColor(Qt::gray);

    sortBy(1, flexSortGenericAscending);
    EXPECT_EQ(column(1), (QStringList{"2", "3", "9", "10", "21"}));   // as numbers, not as text
    EXPECT_EQ(column(2), (QStringList{"", "Zone", "locker", "Badge", "apple"}));
    std::vector<int32_t> data;
    for (int r = 1; r < grid.Rows(); ++r) data.push_back(grid.RowData(r));
    EXPECT_EQ(data, (std::vector<int32_t>{102, 103, 109, 110, 121}));  // the row numbers moved with their rows
    grid.setRow(4);
    grid.setCol(2);
    EXPECT_TRUE(grid.CellFontBold());                                  // and so did the formatting
    EXPECT_EQ(grid.CellForeColor(), QColor(Qt::red));
    grid.setCol(3);
    EXPECT_EQ(grid.CellForeColor(), QColor(Qt::gray));
    grid.setRow(1);
    EXPECT_FALSE(grid.CellFontBold());
    EXPECT_EQ(grid.CellForeColor(), grid.table()->palette().color(QPalette::Text));

    sortBy(2, flexSortGenericAscending);                               // empty first, then text without case
    EXPECT_EQ(column(2), (QStringList{"", "apple", "Badge", "locker", "Zone"}));
    sortBy(2, flexSortGenericDescending);
    EXPECT_EQ(column(2), (QStringList{"Zone", "locker", "Badge", "apple", ""}));
    sortBy(3, flexSortGenericAscending);                               // numbers before text
    EXPECT_EQ(column(3), (QStringList{"9", "10", "a", "B", "C"}));
    EXPECT_EQ(grid.TextMatrix(0, 3), "Value");                         // the headings never move
    EXPECT_EQ(shown(1), (QStringList{"UDF", "3", "21", "10", "9", "2"}));

    // Only the selected rows move, and rows that compare equal keep their order.
    fill({{"5", "x", "b"}, {"4", "y", "B"}, {"3", "z", "a"}, {"1", "w", "A"}});
    grid.setRow(2);
    grid.setCol(3);
    grid.setRowSel(4);
    grid.setSort(flexSortGenericAscending);
    EXPECT_EQ(column(1), (QStringList{"5", "3", "1", "4"}));
    grid.setRow(4);                                                    // Row may be below RowSel
    grid.setRowSel(1);
    grid.setSort(flexSortGenericDescending);
    EXPECT_EQ(column(1), (QStringList{"5", "4", "3", "1"}));
}

TEST_F(FlexGridTest, ACellsPictureStaysWithItsRowAndANullPictureRemovesIt)
{
    fill({{"2", "b", ""}, {"1", "a", ""}});
    QPixmap tick(8, 8);
    tick.fill(Qt::black);
    grid.setRow(1);
    grid.setCol(3);
    grid.setCellPicture(tick);
    EXPECT_FALSE(grid.CellPicture().isNull());
    sortBy(1, flexSortGenericAscending);
    grid.setRow(1);
    grid.setCol(3);
    EXPECT_TRUE(grid.CellPicture().isNull());
    grid.setRow(2);
    EXPECT_EQ(grid.CellPicture().size(), QSize(8, 8));
    EXPECT_EQ(grid.CellPicture().toImage().pixelColor(3, 3), QColor(Qt::black));
    grid.setCellPicture(QPixmap());
    EXPECT_TRUE(grid.CellPicture().isNull());
}

TEST_F(FlexGridTest, SizesStayInTwipsAndCellRectanglesFollowTheScrollPosition)
{
    std::vector<std::array<QString, 3>> rows;
    for (int i = 15; i < 45; ++i) rows.push_back({QString::number(i), "Field", "v"});
    fill(rows);
    grid.show();
    EXPECT_EQ(grid.ColWidth(1), 800);                    // as set, not rounded through pixels
    EXPECT_EQ(grid.ColWidth(0), 0);
    EXPECT_TRUE(grid.table()->isColumnHidden(0));
    grid.setColWidth(3, -1);
    EXPECT_EQ(grid.ColWidth(3), 960);                    // the default width
    grid.setRowHeight(5, 600);
    EXPECT_EQ(grid.RowHeight(5), 600);
    EXPECT_GT(grid.RowHeight(1), 0);

    const double pixel = platform::window::twipsPerPixelX() + 1;
    grid.setRow(3);
    grid.setCol(1);
    const int left1 = grid.CellLeft(), top3 = grid.CellTop();
    grid.setCol(2);
    EXPECT_NEAR(grid.CellLeft() - left1, 800, pixel);    // the hidden mark column takes no room
    EXPECT_EQ(grid.CellWidth(), 3000);
    grid.setRow(4);
    EXPECT_NEAR(grid.CellTop() - top3, grid.RowHeight(3), pixel);
    EXPECT_EQ(grid.CellHeight(), grid.RowHeight(4));
    grid.setRow(0);
    EXPECT_LT(grid.CellTop(), top3 - 2 * grid.RowHeight(1));   // the heading row is at the top

    // The rectangle is where the table draws the cell.
    grid.setRow(4);
    const QRect drawn = grid.table()->visualItemRect(grid.table()->item(3, 2));
    const QPoint inGrid = grid.table()->viewport()->mapTo(&grid, drawn.topLeft());
    EXPECT_NEAR(grid.CellLeft(), platform::window::pixelsToTwipsX(inGrid.x()), pixel);
    EXPECT_NEAR(grid.CellTop(), platform::window::pixelsToTwipsY(inGrid.y()), pixel);

    int scrolls = 0;
    QObject::connect(&grid, &FlexGrid::Scroll, [&] { ++scrolls; });
    ASSERT_TRUE(clickCell(grid, 2, 3));
    EXPECT_EQ(scrolls, 0);                               // a click never scrolls
    const int before = grid.CellTop();
    grid.table()->verticalScrollBar()->setValue(2);
    EXPECT_EQ(scrolls, 1);
    EXPECT_LT(grid.CellTop(), before);                   // the cell moved up with the rows
    EXPECT_FALSE(clickCell(grid, 1, 3));                 // scrolled out of view
}

TEST_F(FlexGridTest, ColumnsAlignAsSetOrByContent)
{
    fill({{"15", "Locker", "12"}, {"16", "Badge", "Red"}});
    auto alignment = [&](int row, int col) {
        return Qt::Alignment(grid.table()->item(row - 1, col)->data(Qt::TextAlignmentRole).toInt());
    };
    EXPECT_EQ(alignment(1, 3), Qt::AlignRight | Qt::AlignVCenter);   // general: a number to the right
    EXPECT_EQ(alignment(2, 3), Qt::AlignLeft | Qt::AlignVCenter);
    grid.setColAlignment(3, flexAlignLeftCenter);
    EXPECT_EQ(alignment(1, 3), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(Qt::Alignment(grid.table()->model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt()),
              Qt::AlignLeft | Qt::AlignVCenter);
    grid.setColAlignment(2, flexAlignRightBottom);
    EXPECT_EQ(alignment(1, 2), Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(grid.ColAlignment(2), flexAlignRightBottom);
    EXPECT_EQ(errorOf([&] { grid.setColAlignment(2, static_cast<FlexAlignment>(10)); }), err::InvalidPropertyValue);
}

TEST_F(FlexGridTest, RowsComeFromTabSeparatedTextAndTheLastNonFixedRowStays)
{
    grid.setRows(1);
    grid.AddItem(QStringLiteral("a\t15\tBadge"));
    grid.AddItem(QStringLiteral("b\t16\tLocker\tBlue\tdropped"));
    grid.AddItem(QStringLiteral("c"), 1);                 // inserted above the others
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(column(0), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(column(2), (QStringList{"", "Badge", "Locker"}));
    EXPECT_EQ(column(3), (QStringList{"", "", "Blue"}));   // fields beyond the last column are dropped
    grid.setRowData(3, 7);
    grid.RemoveItem(1);
    EXPECT_EQ(column(0), (QStringList{"a", "b"}));
    EXPECT_EQ(grid.RowData(2), 7);                        // row data moves with its row
    grid.RemoveItem(2);
    EXPECT_EQ(errorOf([&] { grid.RemoveItem(1); }), err::CannotRemoveLastNonFixedRow);
    grid.setFixedRows(0);                                 // unfixed, the heading lets the last data row go
    grid.RemoveItem(1);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(shown(2), (QStringList{"Caption"}));
    grid.setFixedRows(1);

    struct Case { const char* what; std::function<void()> f; int32_t error; } cases[] = {
        {"removing the heading row", [&] { grid.RemoveItem(0); }, err::SubscriptOutOfRange},
        {"removing beyond the last row", [&] { grid.RemoveItem(1); }, err::SubscriptOutOfRange},
        {"adding beyond the end", [&] { grid.AddItem(QStringLiteral("x"), 2); }, err::SubscriptOutOfRange},
        {"two fixed rows", [&] { grid.setFixedRows(2); }, err::InvalidPropertyValue},
        {"an unknown merge", [&] { grid.setMergeCells(static_cast<FlexMergeCells>(5)); }, err::InvalidPropertyValue},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.f), c.error) << c.what;
}

TEST_F(FlexGridTest, FreeMergingJoinsEqualNeighboursOfTheMergingColumnsOnly)
{
    grid.setRows(1);
    for (const char* row : {"Unlock\tA", "Unlock\tA", "Unlock\tB", "Lock\tB", "\tC", "\tC", "Unlock\tC"})
        grid.AddItem(QString::fromLatin1(row));
    // The cells drawn in a column, top to bottom, by the number of rows each covers.
    auto drawn = [&](int col) {
        QList<int> out;
        for (int r = 0; r < grid.table()->rowCount(); r += grid.table()->rowSpan(r, col)) out << grid.table()->rowSpan(r, col);
        return out;
    };
    const QList<int> none{1, 1, 1, 1, 1, 1, 1};
    grid.setMergeCol(0, true);
    EXPECT_EQ(drawn(0), none);                            // merging is off until MergeCells says free
    grid.setMergeCells(flexMergeFree);
    EXPECT_EQ(drawn(0), (QList<int>{3, 1, 1, 1, 1}));     // empty cells never merge
    EXPECT_EQ(drawn(1), none);                            // a column that does not merge
    grid.setTextMatrix(3, 0, QStringLiteral("Lock"));
    EXPECT_EQ(drawn(0), (QList<int>{2, 2, 1, 1, 1}));
    grid.RemoveItem(1);
    EXPECT_EQ(drawn(0), (QList<int>{1, 2, 1, 1, 1}));
    grid.setMergeCells(flexMergeNever);
    EXPECT_EQ(drawn(0), (QList<int>{1, 1, 1, 1, 1, 1}));
}

} // namespace
