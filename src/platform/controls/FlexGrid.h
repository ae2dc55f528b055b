#pragma once
// The flex grid as the person editor's field tabs use it: a table of text cells whose row 0 is the
// fixed heading row (it never scrolls and is never sorted), with a current cell and a selection range,
// a number per row that moves with the row when the rows are sorted, column widths and alignment,
// bold and colour per cell, and the cell rectangles a window needs to float an editor over a cell.
//
// Rows and columns are 0-based (row 0 the headings). Sizes and positions are twips: the widths and
// heights set are kept as set, positions are measured from the grid's top left corner and follow the
// scroll position. The grid edits nothing itself; a window floats its own editors over it.
//
// Events, as the windows rely on them:
// - LeaveCell is raised before the current cell moves, whether a click, a key or code (Row, Col) moves
//   it, and only when it moves;
// - a left click on a data cell moves the current cell there on the press; the release raises Click.
//   A click on the heading row or on empty space raises Click without moving the current cell;
//   MouseRow and MouseCol tell where the mouse was (-1 on empty space);
// - Scroll is raised whenever the visible part moves (scroll bars, wheel, keys), never by a click.
//
// The summary grids also build their rows from tab-separated texts (AddItem), remove rows (RemoveItem,
// which refuses the last row that is not fixed) and merge neighbouring equal cells of chosen columns
// into one (MergeCells free with MergeCol). Row 0 is always drawn as the heading row; FixedRows 0 only
// lets RemoveItem take the last data row.
#include "platform/controls/Control.h"

#include <QColor>
#include <QPixmap>
#include <cstdint>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

namespace controls {

namespace detail { class FlexTable; class FlexItem; }

enum FlexAlignment {
    flexAlignLeftTop = 0, flexAlignLeftCenter = 1, flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3, flexAlignCenterCenter = 4, flexAlignCenterBottom = 5,
    flexAlignRightTop = 6, flexAlignRightCenter = 7, flexAlignRightBottom = 8,
    flexAlignGeneral = 9,   // the default: numbers right, other text left, centred vertically
};

enum FlexMergeCells {
    flexMergeNever = 0,
    // Neighbouring data cells of a merging column (MergeCol) with the same, non-empty text are drawn as
    // one cell; the heading row never merges with the data.
    flexMergeFree = 1,
};

enum FlexSort {
    flexSortNone = 0,
    // The selected rows ordered by the selected columns, left to right: empty cells first, then cells
    // that read as numbers by value, then the other cells as text without regard to letter case;
    // rows that compare equal keep their order. Descending is the exact reverse of that order.
    flexSortGenericAscending = 1,
    flexSortGenericDescending = 2,
};

class FlexGrid : public Control {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Row count including the heading row: at least 1 (a value below raises 380). Rows added are empty;
    // rows kept keep their contents. A current cell or selection beyond the new end moves to the last row.
    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);                 // at least 1 (else 380); same rules as Rows
    // 1 (the default) or 0; other values raise 380.
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);

    // Inserts a data row at `index` (1 to Rows; -1 at the end) whose cells, from column 0, take the
    // fields of `item` separated by tab characters; fields beyond the last column are dropped. An index
    // outside raises 381.
    void AddItem(const QString& item, int index = -1);
    // Removes data row `index` (1 to Rows - 1, else 381). The last row that is not fixed cannot be
    // removed: with FixedRows 1 and one data row that raises 30015.
    void RemoveItem(int index);

    FlexMergeCells MergeCells() const { return mergeCells_; }
    void setMergeCells(FlexMergeCells how);   // a value outside the enumeration raises 380
    bool MergeCol(int col) const;
    void setMergeCol(int col, bool merge);

    // The current cell. Any cell may be made current by code, headings included (to format them);
    // outside the grid raises 30009 / 30010. Setting either collapses the selection to the current cell.
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);
    // The other corner of the selection range; setting it does not move the current cell.
    int RowSel() const;
    void setRowSel(int row);
    int ColSel() const;
    void setColSel(int col);

    // Cell texts; an index outside the grid raises 381.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    QString Text() const;                   // of the current cell
    void setText(const QString& text);

    // The number a row carries (0 until set); it moves with its row when the rows are sorted.
    int32_t RowData(int row) const;
    void setRowData(int row, int32_t value);

    // Column width in twips: 0 hides the column, -1 gives the default width; other negatives raise 380.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    FlexAlignment ColAlignment(int col) const;
    void setColAlignment(int col, FlexAlignment alignment);   // a value outside the enumeration raises 380
    // Row height in twips (row 0 the heading row); -1 gives the default height, other negatives raise 380.
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);

    // Formatting of the current cell; it stays with the cell's row when the rows are sorted.
    bool CellFontBold() const;
    void setCellFontBold(bool bold);
    QColor CellForeColor() const;           // the colour the text is drawn in
    void setCellForeColor(const QColor& color);   // an invalid colour returns to the grid's text colour
    // The picture drawn in the current cell, before its text; a null picture removes it.
    QPixmap CellPicture() const;
    void setCellPicture(const QPixmap& picture);

    // The current cell's rectangle in twips, relative to the grid's top left corner.
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;

    // Where the mouse was last seen over the grid: a cell's row and column, -1 over empty space.
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // Sorts rows Row..RowSel (the heading row never moves) by columns Col..ColSel; a write-only property.
    void setSort(FlexSort how);

    // The Qt table inside (row r of the grid is table row r - 1; the headings are its header), for tests.
    QTableWidget* table() const;
    // Where a cell is drawn, in the coordinates of the widget that receives the mouse over it (the
    // table's viewport, or its header's viewport for row 0); null when the cell is not shown. For tests.
    QWidget* mouseTargetOf(int row, int col, QPoint* centre) const;

signals:
    void Click();
    void LeaveCell();
    void Scroll();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class detail::FlexTable;
    QTableWidgetItem* cell(int row, int col) const;
    QTableWidgetItem* makeItem(int col) const;
    void checkCell(int row, int col) const;
    // Moves the current cell, raising LeaveCell first when it changes, and collapses the selection.
    void moveCurrent(int row, int col);
    void showCurrent();
    void trackMouse(int row, int col);
    void pressed(int row, int col);
    void released();
    void applyColWidth(int col);
    void applyRowHeight(int row);
    int defaultRowHeight() const;
    int xOfCol(int col) const;              // pixels from the grid's left edge
    int yOfRow(int row) const;
    Qt::Alignment qtAlignment(int col, const QString& text) const;
    // Draws the neighbouring equal cells of the merging columns as one (spans of the Qt table).
    void applyMerges();

    detail::FlexTable* table_;
    int row_ = 1, col_ = 0, rowSel_ = 1, colSel_ = 0;
    int mouseRow_ = -1, mouseCol_ = -1;
    bool pressed_ = false;
    std::vector<int32_t> rowData_;          // by grid row, row 0 included
    std::vector<int> rowHeights_;           // twips, -1 default
    std::vector<int> colWidths_;            // twips, -1 default
    std::vector<FlexAlignment> alignments_;
    std::vector<bool> mergeCols_;
    int fixedRows_ = 1;
    FlexMergeCells mergeCells_ = flexMergeNever;
    friend class detail::FlexItem;
};

} // namespace controls
