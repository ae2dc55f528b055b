/*
 * Presents a Qt table as a grid whose row 0 is the table's header, so grid row r is table row r -
 * 1 while columns are the same in both. The grid holds the current cell, selection, row values,
 * sizes in twips and merge flags. The table turns mouse and key events into calls on the grid,
 * which update that state, and showCurrent writes it back to the table. Changes to the shape or
 * order of the rows end with applyMerges and showCurrent. The vectors of row values and heights
 * include an entry for row 0.
 */
#include "platform/controls/FlexGrid.h"

#include "platform/window/Window.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace controls {

namespace {
const QString kSource = QStringLiteral("FlexGrid");
constexpr int kDefaultColTwips = 960;

// A cell reads as a number when the operator's locale or the C locale reads it whole as a finite number.
bool readsAsNumber(const QString& text, double* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    // The operator's locale wins: where the point groups thousands, "1.234" reads as 1234, and the
    // C locale is not asked.
    double v = QLocale().toDouble(t, &ok);
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    // Texts such as "nan" can parse as well; a NaN compares false with everything and would break
    // the ordering that setSort relies on. On failure *value stays untouched.
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}
} // namespace

using platform::window::pixelsToTwipsX;
using platform::window::pixelsToTwipsY;
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

namespace detail {

// A cell: its alignment follows its column's, so changing a column's alignment reaches every cell.
class FlexItem : public QTableWidgetItem {
public:
    FlexItem(const FlexGrid* grid, int col) : grid_(grid), col_(col) {}
    QVariant data(int role) const override
    {
        // Worked out at each request from the current text, so in a general column a cell moves to
        // the right as soon as its text reads as a number.
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(int(grid_->qtAlignment(col_, text())));
        return QTableWidgetItem::data(role);
    }
    // The copy keeps the grid pointer and the column, so it aligns as the original does.
    QTableWidgetItem* clone() const override { return new FlexItem(*this); }

private:
    const FlexGrid* grid_;
    int col_;   // items move only between rows, never between columns
};

// The Qt table: it leaves the current cell, the selection and every mouse and key reaction to the grid.
class FlexTable : public QTableWidget {
public:
    explicit FlexTable(FlexGrid* grid) : QTableWidget(grid), grid_(grid)
    {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::NoSelection);   // the grid selects by code
        setAutoScroll(false);                               // moving the current cell never scrolls by itself
        setWordWrap(false);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Without this the style's minimum would override small row heights; the header gets the
        // same for narrow columns.
        verticalHeader()->setMinimumSectionSize(0);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setMinimumSectionSize(0);
        horizontalHeader()->setStretchLastSection(false);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setSectionsClickable(false);
        // Tracking delivers moves with no button held, so the grid's mouse row and column follow
        // the pointer at all times.
        viewport()->setMouseTracking(true);
        horizontalHeader()->viewport()->setMouseTracking(true);
        // Mouse events of a header arrive at its viewport, so the filter has to sit there and not
        // on the header itself.
        horizontalHeader()->viewport()->installEventFilter(this);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, grid, &FlexGrid::Scroll);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, grid, &FlexGrid::Scroll);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The position is updated first because pressed() is given the tracked row and column. The
        // base class is not called, so Qt changes neither selection nor current cell.
        track(e->position().toPoint());
        if (e->button() == Qt::LeftButton) grid_->pressed(grid_->mouseRow_, grid_->mouseCol_);
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override { track(e->position().toPoint()); e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        track(e->position().toPoint());
        if (e->button() == Qt::LeftButton) grid_->released();
        e->accept();
    }
    // The release that follows finds pressed_ already false, so a double click raises Click once.
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }   // the first press did the work

    void keyPressEvent(QKeyEvent* e) override
    {
        int row = grid_->row_, col = grid_->col_;
        const int lastRow = grid_->Rows() - 1;
        // A page is counted in heights of the first row: a viewport of 200 pixels with rows of 20
        // moves 10 rows. The inner max prevents a division by zero, the outer one a page of no
        // rows.
        const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)));
        // Walks over hidden columns and falls back to the current one when none is left. With
        // column 1 of three hidden, Right from 0 tries 1 and lands on 2.
        auto visibleCol = [&](int from, int step) {
            for (int c = from; c >= 0 && c < columnCount(); c += step)
                if (!isColumnHidden(c)) return c;
            return col;
        };
        switch (e->key()) {
        case Qt::Key_Up: row = std::max(1, row - 1); break;
        case Qt::Key_Down: row = std::min(lastRow, row + 1); break;
        case Qt::Key_PageUp: row = std::max(1, row - page); break;
        case Qt::Key_PageDown: row = std::min(lastRow, row + page); break;
        case Qt::Key_Left: col = visibleCol(col - 1, -1); break;
        case Qt::Key_Right: col = visibleCol(col + 1, 1); break;
        case Qt::Key_Home: col = visibleCol(0, 1); break;
        case Qt::Key_End: col = visibleCol(columnCount() - 1, -1); break;
        default: QWidget::keyPressEvent(e); return;   // no type-ahead: the grid has no search
        }
        e->accept();
        // With nothing but the heading row there is no cell to move to; the key still counts as
        // handled.
        if (lastRow < 1) return;
        // Code can put the current cell on row 0, so the row is raised to 1 here also for keys
        // that change just the column.
        grid_->moveCurrent(std::max(1, row), col);
        // Automatic scrolling is off, so a key move brings its cell into view itself. The position
        // is read again from the grid because a LeaveCell receiver may have changed it.
        if (QTableWidgetItem* it = item(grid_->row_ - 1, grid_->col_)) scrollToItem(it);
    }

    // The heading row is the table's header: its clicks count as clicks on row 0, and it neither
    // sorts nor resizes by itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != horizontalHeader()->viewport()) return QTableWidget::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            // Beyond the last column the index is -1, and the position is then tracked as -1, -1,
            // outside the cells.
            const int col = horizontalHeader()->logicalIndexAt(m->position().toPoint());
            grid_->trackMouse(col < 0 ? -1 : 0, col);
            // A move event carries no button here, so it only updates the tracked position.
            if (m->button() == Qt::LeftButton) {
                if (event->type() == QEvent::MouseButtonPress) grid_->pressed(grid_->mouseRow_, grid_->mouseCol_);
                else if (event->type() == QEvent::MouseButtonRelease) grid_->released();
            }
            // Returning true keeps these events from the header; other types go through to it.
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Qt answers -1 beyond the last row or column. Otherwise table row 0 becomes grid row 1, as
    // row 0 is the heading.
    void track(const QPoint& at)
    {
        const int r = rowAt(at.y()), c = columnAt(at.x());
        if (r < 0 || c < 0) grid_->trackMouse(-1, -1);
        else grid_->trackMouse(r + 1, c);
    }
    FlexGrid* grid_;
};

} // namespace detail

FlexGrid::FlexGrid(QWidget* parent) : Control(parent), table_(new detail::FlexTable(this))
{
    setFocusProxy(table_);
    setCols(2);
    setRows(2);
    // The loop in setRows starts after the rows that already exist, so it skips the heading. Its
    // height is applied here, once rowHeights_ has an entry for it.
    applyRowHeight(0);
}

FlexGrid::~FlexGrid() = default;

QTableWidget* FlexGrid::table() const { return table_; }

void FlexGrid::resizeEvent(QResizeEvent* event)
{
    Control::resizeEvent(event);
    // The table fills the whole grid, so positions computed within the table also hold relative to
    // the grid.
    table_->setGeometry(rect());
}

// ---- shape ----

int FlexGrid::Rows() const { return table_->rowCount() + 1; }
int FlexGrid::Cols() const { return table_->columnCount(); }

void FlexGrid::setRows(int rows)
{
    // The heading row counts, so 1 is the smallest number and leaves the table without rows.
    if (rows < 1) throwError(err::InvalidPropertyValue, kSource);
    const int before = Rows();
    // The second test lets a first call fill the row vectors even when the count already fits.
    if (rows == before && !rowData_.empty()) return;
    table_->setRowCount(rows - 1);
    rowData_.resize(static_cast<size_t>(rows), 0);
    rowHeights_.resize(static_cast<size_t>(rows), -1);
    // Going from 2 to 5 rows handles r = 2, 3, 4, which are table rows 1 to 3; when shrinking the
    // loop does not run. Every cell must get an item, since the code that reads cells does not
    // test for null.
    for (int r = before; r < rows; ++r) {
        for (int c = 0; c < Cols(); ++c) table_->setItem(r - 1, c, makeItem(c));
        applyRowHeight(r);
    }
    // When the grid shrinks, the current cell and the selection end are pulled back to the last
    // row without a LeaveCell.
    row_ = std::min(row_, rows - 1);
    rowSel_ = std::min(rowSel_, rows - 1);
    applyMerges();
    showCurrent();
}

void FlexGrid::setCols(int cols)
{
    if (cols < 1) throwError(err::InvalidPropertyValue, kSource);
    const int before = table_->columnCount();
    if (cols == before) return;
    table_->setColumnCount(cols);
    // The column vectors must grow before the loop, because applyColWidth reads colWidths_ for
    // each new column.
    colWidths_.resize(static_cast<size_t>(cols), -1);
    alignments_.resize(static_cast<size_t>(cols), flexAlignGeneral);
    mergeCols_.resize(static_cast<size_t>(cols), false);
    for (int c = before; c < cols; ++c) {
        table_->setHorizontalHeaderItem(c, makeItem(c));
        for (int r = 1; r < Rows(); ++r) table_->setItem(r - 1, c, makeItem(c));
        applyColWidth(c);
    }
    col_ = std::min(col_, cols - 1);
    colSel_ = std::min(colSel_, cols - 1);
    applyMerges();
    showCurrent();
}

void FlexGrid::setFixedRows(int rows)
{
    // The heading is drawn as a header for 0 and 1 alike; the number matters to RemoveItem, which
    // counts how many rows must stay.
    if (rows < 0 || rows > 1) throwError(err::InvalidPropertyValue, kSource);
    fixedRows_ = rows;
}

void FlexGrid::AddItem(const QString& item, int index)
{
    if (index == -1) index = Rows();
    // Row 0 is the heading and cannot be inserted before; an index equal to Rows() appends.
    if (index < 1 || index > Rows()) throwError(err::SubscriptOutOfRange, kSource);
    table_->insertRow(index - 1);
    // The vectors count the heading and the table does not: index 3 goes to position 3 here and to
    // table row 2 above.
    rowData_.insert(rowData_.begin() + index, 0);
    rowHeights_.insert(rowHeights_.begin() + index, -1);
    const QStringList fields = item.split(QLatin1Char('\t'));
    for (int c = 0; c < Cols(); ++c) {
        QTableWidgetItem* it = makeItem(c);
        // Surplus fields are dropped and missing ones leave empty cells: "a", tab, "b" in three
        // columns fills columns 0 and 1.
        if (c < fields.size()) it->setText(fields[c]);
        table_->setItem(index - 1, c, it);
    }
    applyRowHeight(index);
    // The current cell stays with its content: on row 4, an insert at 3 makes it row 5. The
    // selection end follows in the same way.
    if (row_ >= index && row_ > 0) ++row_;
    if (rowSel_ >= index && rowSel_ > 0) ++rowSel_;
    applyMerges();
    showCurrent();
}

void FlexGrid::RemoveItem(int index)
{
    if (index < 1 || index >= Rows()) throwError(err::SubscriptOutOfRange, kSource);
    // With one fixed row and two rows in all, 2 - 1 = 1 and the removal is refused. With no fixed
    // row the same removal is allowed and leaves just the heading.
    if (Rows() - fixedRows_ <= 1) throwError(err::CannotRemoveLastNonFixedRow, kSource);
    table_->removeRow(index - 1);
    rowData_.erase(rowData_.begin() + index);
    rowHeights_.erase(rowHeights_.begin() + index);
    // Rows below the removed one move up by one. On the removed row itself the position stays and
    // now names the next row, or the new last one: removing row 4 of 5 while on it leads to row 3.
    auto follow = [&](int& r) {
        if (r > index) --r;
        r = std::min(r, Rows() - 1);
    };
    follow(row_);
    follow(rowSel_);
    applyMerges();
    showCurrent();
}

void FlexGrid::setMergeCells(FlexMergeCells how)
{
    if (how != flexMergeNever && how != flexMergeFree) throwError(err::InvalidPropertyValue, kSource);
    mergeCells_ = how;
    applyMerges();
}

bool FlexGrid::MergeCol(int col) const
{
    // Row 0 always exists, so this checks the column alone.
    checkCell(0, col);
    return mergeCols_[static_cast<size_t>(col)];
}

void FlexGrid::setMergeCol(int col, bool merge)
{
    checkCell(0, col);
    mergeCols_[static_cast<size_t>(col)] = merge;
    applyMerges();
}

void FlexGrid::applyMerges()
{
    // Spans are rebuilt from nothing on each call, since any change of text or row order may join
    // or split a run.
    table_->clearSpans();
    if (mergeCells_ == flexMergeNever) return;
    const int rows = table_->rowCount();
    for (int c = 0; c < Cols(); ++c) {
        if (!mergeCols_[static_cast<size_t>(c)]) continue;
        int first = 0;
        while (first < rows) {
            // Runs of equal text become one span: A, A, B gives a span of two rows and a single
            // cell. Empty cells never join, and the heading is left out because the loop covers
            // table rows only.
            const QString text = table_->item(first, c)->text();
            int last = first;
            while (last + 1 < rows && !text.isEmpty() && table_->item(last + 1, c)->text() == text) ++last;
            if (last > first) table_->setSpan(first, c, last - first + 1, 1);
            first = last + 1;
        }
    }
}

QTableWidgetItem* FlexGrid::makeItem(int col) const { return new detail::FlexItem(this, col); }

void FlexGrid::checkCell(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) throwError(err::SubscriptOutOfRange, kSource);
}

QTableWidgetItem* FlexGrid::cell(int row, int col) const
{
    checkCell(row, col);
    // Heading cells are items too, so text, font, colour and picture calls work on row 0 without a
    // case of their own.
    return row == 0 ? table_->horizontalHeaderItem(col) : table_->item(row - 1, col);
}

// ---- current cell and selection ----

int FlexGrid::Row() const { return row_; }
int FlexGrid::Col() const { return col_; }
int FlexGrid::RowSel() const { return rowSel_; }
int FlexGrid::ColSel() const { return colSel_; }

void FlexGrid::setRow(int row)
{
    if (row < 0 || row >= Rows()) throwError(err::InvalidRowValue, kSource);
    // Going through moveCurrent also collapses the selection to the one cell and raises LeaveCell
    // if the position changes.
    moveCurrent(row, col_);
}

void FlexGrid::setCol(int col)
{
    if (col < 0 || col >= Cols()) throwError(err::InvalidColValue, kSource);
    moveCurrent(row_, col);
}

void FlexGrid::setRowSel(int row)
{
    if (row < 0 || row >= Rows()) throwError(err::InvalidRowValue, kSource);
    // Only the far end of the selection moves; the current cell stays as its anchor and no
    // LeaveCell is raised.
    rowSel_ = row;
    showCurrent();
}

void FlexGrid::setColSel(int col)
{
    if (col < 0 || col >= Cols()) throwError(err::InvalidColValue, kSource);
    colSel_ = col;
    showCurrent();
}

void FlexGrid::moveCurrent(int row, int col)
{
    if (row != row_ || col != col_) {
        // Raised while row_ and col_ still name the old cell, so a receiver can read or store its
        // text. If it cuts the grid to 5 rows, a target row of 9 becomes 4 below.
        emit LeaveCell();
        // The handler may have reshaped the grid.
        row = std::min(row, Rows() - 1);
        col = std::min(col, Cols() - 1);
    }
    // Runs even when the position is unchanged, so choosing the current cell again still collapses
    // a wider selection.
    row_ = rowSel_ = row;
    col_ = colSel_ = col;
    showCurrent();
}

// The table shows the current cell and the selection range; the heading row is never highlighted.
void FlexGrid::showCurrent()
{
    table_->clearSelection();
    // NoUpdate sets the current cell without touching the selection, which is set separately
    // below. Row 0 has no table row, so the table gets no current cell then.
    if (row_ >= 1) table_->setCurrentCell(row_ - 1, col_, QItemSelectionModel::NoUpdate);
    else table_->setCurrentIndex(QModelIndex());
    // The range leaves out the heading: from row 0 to row 3 it covers grid rows 1 to 3, table rows
    // 0 to 2. With both ends on row 0, bottom is 0 and nothing is selected.
    const int top = std::max(1, std::min(row_, rowSel_)), bottom = std::max(row_, rowSel_);
    if (bottom >= 1)
        table_->setRangeSelected(QTableWidgetSelectionRange(top - 1, std::min(col_, colSel_), bottom - 1,
                                                            std::max(col_, colSel_)), true);
}

// ---- cells ----

QString FlexGrid::TextMatrix(int row, int col) const { return cell(row, col)->text(); }
void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    QTableWidgetItem* it = cell(row, col);
    if (it->text() == text) return;
    it->setText(text);
    // Only a body cell in a merging column can change a span, so other writes skip the rebuild.
    if (row > 0 && mergeCells_ != flexMergeNever && mergeCols_[static_cast<size_t>(col)]) applyMerges();
}
QString FlexGrid::Text() const { return TextMatrix(row_, col_); }
void FlexGrid::setText(const QString& text) { setTextMatrix(row_, col_, text); }

int32_t FlexGrid::RowData(int row) const
{
    if (row < 0 || row >= Rows()) throwError(err::SubscriptOutOfRange, kSource);
    return rowData_[static_cast<size_t>(row)];
}

void FlexGrid::setRowData(int row, int32_t value)
{
    if (row < 0 || row >= Rows()) throwError(err::SubscriptOutOfRange, kSource);
    rowData_[static_cast<size_t>(row)] = value;
}

bool FlexGrid::CellFontBold() const { return cell(row_, col_)->font().bold(); }

void FlexGrid::setCellFontBold(bool bold)
{
    QTableWidgetItem* it = cell(row_, col_);
    // A cell without a font of its own starts from the table's, so that changing the weight keeps
    // family and size.
    QFont f = it->data(Qt::FontRole).isValid() ? it->font() : table_->font();
    f.setBold(bold);
    it->setFont(f);
}

QColor FlexGrid::CellForeColor() const
{
    const QVariant v = cell(row_, col_)->data(Qt::ForegroundRole);
    if (v.isValid()) return v.value<QBrush>().color();
    return table_->palette().color(row_ == 0 ? QPalette::ButtonText : QPalette::Text);
}

void FlexGrid::setCellForeColor(const QColor& color)
{
    QTableWidgetItem* it = cell(row_, col_);
    // An invalid colour removes the cell's own one, and CellForeColor then answers from the
    // palette again.
    if (color.isValid()) it->setForeground(color);
    else it->setData(Qt::ForegroundRole, QVariant());
}

QPixmap FlexGrid::CellPicture() const { return cell(row_, col_)->data(Qt::DecorationRole).value<QPixmap>(); }

void FlexGrid::setCellPicture(const QPixmap& picture)
{
    QTableWidgetItem* it = cell(row_, col_);
    if (picture.isNull()) it->setData(Qt::DecorationRole, QVariant());
    else it->setData(Qt::DecorationRole, picture);
}

// ---- sizes ----

int FlexGrid::ColWidth(int col) const
{
    checkCell(0, col);
    const int w = colWidths_[static_cast<size_t>(col)];
    // A stored -1 means the default width, while 0 is a real width that hides the column.
    return w < 0 ? kDefaultColTwips : w;
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCell(0, col);
    if (twips < -1) throwError(err::InvalidPropertyValue, kSource);
    colWidths_[static_cast<size_t>(col)] = twips;
    applyColWidth(col);
}

void FlexGrid::applyColWidth(int col)
{
    const int twips = ColWidth(col);
    table_->setColumnHidden(col, twips == 0);
    // A small positive width can round to 0 pixels; the minimum of 1 keeps such a column visible,
    // as only 0 should hide it.
    if (twips > 0) table_->setColumnWidth(col, std::max(1, twipsToPixelsX(twips)));
}

// Font height plus 6 pixels: a font 16 pixels high gives 22, converted to twips. It is worked out
// at each call and not stored.
int FlexGrid::defaultRowHeight() const { return pixelsToTwipsY(table_->fontMetrics().height() + 6); }

int FlexGrid::RowHeight(int row) const
{
    if (row < 0 || row >= Rows()) throwError(err::SubscriptOutOfRange, kSource);
    const int h = rowHeights_[static_cast<size_t>(row)];
    return h < 0 ? defaultRowHeight() : h;
}

void FlexGrid::setRowHeight(int row, int twips)
{
    if (row < 0 || row >= Rows()) throwError(err::SubscriptOutOfRange, kSource);
    if (twips < -1) throwError(err::InvalidPropertyValue, kSource);
    rowHeights_[static_cast<size_t>(row)] = twips;
    applyRowHeight(row);
}

void FlexGrid::applyRowHeight(int row)
{
    const int px = std::max(0, twipsToPixelsY(RowHeight(row)));
    // The heading's height belongs to the header widget, the other heights to the table's rows.
    if (row == 0) table_->horizontalHeader()->setFixedHeight(px);
    else table_->setRowHeight(row - 1, px);
}

FlexAlignment FlexGrid::ColAlignment(int col) const
{
    checkCell(0, col);
    return alignments_[static_cast<size_t>(col)];
}

void FlexGrid::setColAlignment(int col, FlexAlignment alignment)
{
    checkCell(0, col);
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral) throwError(err::InvalidPropertyValue, kSource);
    alignments_[static_cast<size_t>(col)] = alignment;
    // Items work out their alignment when asked, so a repaint of cells and heading is enough.
    table_->viewport()->update();
    table_->horizontalHeader()->viewport()->update();
}

Qt::Alignment FlexGrid::qtAlignment(int col, const QString& text) const
{
    const FlexAlignment a = col >= 0 && col < static_cast<int>(alignments_.size()) ? alignments_[static_cast<size_t>(col)]
                                                                                    : flexAlignGeneral;
    if (a == flexAlignGeneral) {
        double ignored;
        return (readsAsNumber(text, &ignored) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // The value holds two digits in base 3, horizontal first: 5 gives 5 / 3 = 1, centred, and 5 %
    // 3 = 2, bottom.
    return horizontal[a / 3] | vertical[a % 3];
}

// ---- cell rectangles ----

int FlexGrid::xOfCol(int col) const
{
    int x = 0;
    for (int c = 0; c < col; ++c)
        if (!table_->isColumnHidden(c)) x += table_->columnWidth(c);
    // With a frame of 1, two visible columns of 64 before it and a scroll offset of 20, column 2
    // starts at 1 + 128 - 20 = 109. A column scrolled out to the left can give a negative value.
    return table_->frameWidth() + x - table_->horizontalHeader()->offset();
}

int FlexGrid::yOfRow(int row) const
{
    const int top = table_->frameWidth();
    if (row == 0) return top;
    // The heading does not scroll, so the offset applies to body rows alone. With a frame of 1 and
    // all heights 22, unscrolled row 3 starts at 1 + 22 + 44 = 67.
    return top + twipsToPixelsY(RowHeight(0)) + table_->verticalHeader()->sectionPosition(row - 1)
           - table_->verticalHeader()->offset();
}

int FlexGrid::CellLeft() const { return pixelsToTwipsX(xOfCol(col_)); }
int FlexGrid::CellTop() const { return pixelsToTwipsY(yOfRow(row_)); }
int FlexGrid::CellWidth() const { return ColWidth(col_); }
int FlexGrid::CellHeight() const { return RowHeight(row_); }

// Answers the widget that receives mouse events for a cell and the cell's centre in that widget's
// coordinates. For a hidden column or a body cell out of view it answers null and leaves *centre
// unset.
QWidget* FlexGrid::mouseTargetOf(int row, int col, QPoint* centre) const
{
    checkCell(row, col);
    if (table_->isColumnHidden(col)) return nullptr;
    if (row == 0) {
        QHeaderView* h = table_->horizontalHeader();
        *centre = QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        return h->viewport();
    }
    const QRect r = table_->visualItemRect(table_->item(row - 1, col));
    if (!r.intersects(table_->viewport()->rect())) return nullptr;
    *centre = r.center();
    return table_->viewport();
}

// ---- mouse ----

void FlexGrid::trackMouse(int row, int col)
{
    mouseRow_ = row;
    mouseCol_ = col;
}

void FlexGrid::pressed(int row, int col)
{
    // Set for a press on the heading or outside the cells as well, so its release still raises
    // Click; only a press on a body cell moves the current cell.
    pressed_ = true;
    if (row >= 1 && col >= 0) moveCurrent(row, col);
}

void FlexGrid::released()
{
    if (!pressed_) return;
    // Cleared before the signal, so a receiver that runs its own event loop does not find the old
    // press still open.
    pressed_ = false;
    emit Click();
}

// ---- sorting ----

void FlexGrid::setSort(FlexSort how)
{
    if (how == flexSortNone) return;
    if (how != flexSortGenericAscending && how != flexSortGenericDescending) throwError(err::InvalidPropertyValue, kSource);
    // Sorts the selected rows, never the heading, and by the selected columns from left to right.
    // Fewer than two rows need no work.
    const int top = std::max(1, std::min(row_, rowSel_)), bottom = std::max(row_, rowSel_);
    if (bottom <= top) return;
    const int firstKey = std::min(col_, colSel_), lastKey = std::max(col_, colSel_);

    struct Key { int kind; double number; QString text; };   // kind: 0 empty, 1 number, 2 text
    struct Line { std::vector<QTableWidgetItem*> items; int32_t data; std::vector<Key> keys; };
    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(bottom - top + 1));
    for (int r = top; r <= bottom; ++r) {
        Line line;
        line.data = rowData_[static_cast<size_t>(r)];
        // takeItem hands the item over to this code until setItem below gives it back. Moving
        // whole items carries font, colour and picture along with the text.
        for (int c = 0; c < Cols(); ++c) line.items.push_back(table_->takeItem(r - 1, c));
        for (int c = firstKey; c <= lastKey; ++c) {
            const QString t = line.items[static_cast<size_t>(c)]->text();
            // Starts as text; the number is filled in only if the whole text reads as one.
            Key k{2, 0.0, t};
            if (t.isEmpty()) k.kind = 0;
            else if (readsAsNumber(t, &k.number)) k.kind = 1;
            line.keys.push_back(std::move(k));
        }
        lines.push_back(std::move(line));
    }
    auto compare = [](const Line& a, const Line& b) {
        for (size_t i = 0; i < a.keys.size(); ++i) {
            const Key &x = a.keys[i], &y = b.keys[i];
            // Different kinds never compare by content: ascending order puts empty cells first,
            // then numbers, then texts, so 9 comes before 10 and both before "abc".
            if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
            if (x.kind == 1 && x.number != y.number) return x.number < y.number ? -1 : 1;
            if (x.kind == 2) {
                // Texts that differ only in case count as equal here, and the next key column
                // decides.
                const int c = QString::compare(x.text, y.text, Qt::CaseInsensitive);
                if (c != 0) return c;
            }
        }
        return 0;
    };
    // Descending uses its own test instead of reversing the result, so rows with equal keys keep
    // their earlier order in both directions.
    if (how == flexSortGenericAscending)
        std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) { return compare(a, b) < 0; });
    else
        std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) { return compare(a, b) > 0; });
    for (int r = top; r <= bottom; ++r) {
        Line& line = lines[static_cast<size_t>(r - top)];
        // The row value travels with its row, while row heights stay at their positions.
        rowData_[static_cast<size_t>(r)] = line.data;
        for (int c = 0; c < Cols(); ++c) table_->setItem(r - 1, c, line.items[static_cast<size_t>(c)]);
    }
    applyMerges();
    showCurrent();
}

} // namespace controls
