// The person editor's ten field tabs: one grid per tab with a row per field (mark, number, caption,
// value), the heading sort, and the three shared editors floated over a value cell and written back
// into the row of the field they were opened for.
#include "person/frmPerson.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "folders/FieldChoice.h"
#include "person/PanelLayout.h"
#include "person/UdfValues.h"
#include "platform/controls/FlexGrid.h"
#include "platform/window/Window.h"
#include "setup/UdfTypes.h"

#include <QStyle>

using controls::FlexGrid;

namespace {

// Columns of a field tab's grid.
constexpr int kMarkCol = frmPerson::UDFGridMarkCol, kFieldCol = frmPerson::UDFGridFieldCol,
              kCaptionCol = frmPerson::UDFGridCaptionCol, kValueCol = frmPerson::UDFGridValueCol;
// Widths in twips; the mark column starts at zero and the value column takes the remainder.
constexpr int kFieldColTwips = 800, kCaptionColTwips = 3000;
// The mark is kept as cell text, so testing a row means comparing its mark cell with kMarked. A
// row never marked may hold an empty text instead of the blank, so compare with kMarked, not with
// kUnmarked.
const QString kMarked = frmPerson::UDFGridMarked;
const QString kUnmarked = QStringLiteral(" ");

// The right to edit the fields of tab t (1 to 10) follows the General tab's right.
int32_t tabRight(int t) { return hostapi::HostPermission::GeneralTabUDFs + t; }

// The other three widths must be set first. A grid 9000 wide with columns of 0, 800 and 3000
// leaves 5200; one only 3500 wide gives 0 instead of a negative width.
int valueColumnWidth(const FlexGrid& grid)
{
    return std::max(0, grid.Width() - grid.ColWidth(kMarkCol) - grid.ColWidth(kFieldCol) - grid.ColWidth(kCaptionCol));
}

// Empties number, caption, value and the type in the row data, but leaves the heading row and the
// mark column as they are. With its number gone, a row can no longer be found by rowOfField.
void clearFields(FlexGrid& grid)
{
    for (int r = 1; r < grid.Rows(); ++r) {
        for (int c = kFieldCol; c <= kValueCol; ++c) grid.setTextMatrix(r, c, QString());
        grid.setRowData(r, 0);
    }
}


} // namespace

// ---- Windows ----

void frmPerson::buildGrids()
{
    // Grids are numbered from 1 like their tabs, which leaves 0 free to mean no grid in
    // gridIndexOf. The containers must exist by now, since each becomes the parent of its grid.
    for (int t = 1; t <= UDFTabCount; ++t) {
        auto* grid = new FlexGrid(picContainer[t]);
        grid->setObjectName(QStringLiteral("grdUDF%1").arg(t));
        grid->setCols(4);
        connect(grid, &FlexGrid::Click, this, [this, t] { grdUDF_Click(t); });
        connect(grid, &FlexGrid::LeaveCell, this, [this, t] { grdUDF_LeaveCell(t); });
        connect(grid, &FlexGrid::Scroll, this, [this, t] { grdUDF_Scroll(t); });
        grdUDF[t] = grid;
    }
    // The shared cell editors; each moves into the container of the grid it serves.
    txtUDFOverlay = new controls::TextBox(this);
    txtUDFOverlay->setObjectName(QStringLiteral("txtUDFOverlay"));
    txtUDFOverlay->setMaxLength(setup::MaxUDFValueLength);
    connect(txtUDFOverlay, &controls::TextBox::KeyPress, this, [this](int* key) { txtUDFOverlay_KeyPress(*key); });
    cmbDropdownOverlay = new controls::ComboBox(controls::vbComboDropdown, this);
    cmbDropdownOverlay->setObjectName(QStringLiteral("cmbDropdownOverlay"));
    cmbDropDownListOverlay = new controls::ComboBox(controls::vbComboDropdownList, this);
    cmbDropDownListOverlay->setObjectName(QStringLiteral("cmbDropDownListOverlay"));
    // One editor of each kind serves all the grids, so its text has to be written back before it
    // is opened on another cell.
    for (QWidget* editor : {static_cast<QWidget*>(txtUDFOverlay), static_cast<QWidget*>(cmbDropdownOverlay),
                            static_cast<QWidget*>(cmbDropDownListOverlay)}) {
        editor->hide();
        // The drop-downs are shown over a cell without taking the focus from the grid.
        if (editor != txtUDFOverlay) editor->setFocusPolicy(Qt::ClickFocus);
    }
}

// ---- Layout ----

void frmPerson::InitUDFGrids()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.InitUDFGrids"));
    frame.run([&](core::Step& step) {
        step(1);
        // sizeUDFGrid works out the value column from the widths the grid has at that moment;
        // InitUDFGrid sets the fixed widths and then works it out again.
        for (int t = 1; t <= UDFTabCount; ++t) {
            sizeUDFGrid(t);
            InitUDFGrid(*grdUDF[t]);
        }
        step(2);
        // Leaves the containers hidden, so a tab's page has to be shown by whoever selects it.
        for (auto& c : picContainer) c->hide();
    });
}

// A grid fills its container above the footer; the value column takes what the other columns leave.
void frmPerson::sizeUDFGrid(int t)
{
    FlexGrid& grid = *grdUDF[t];
    // Leaves 100 twips free above the footer: a container 6000 high with a footer of 600 gets a
    // grid 5300 high.
    grid.Move(0, 0, picContainer[t]->Width(), picContainer[t]->Height() - picCommonFooter->Height() - 100);
    grid.setColWidth(kValueCol, valueColumnWidth(grid));
}

void frmPerson::InitUDFGrid(FlexGrid& grid)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.InitUDFGrid"));
    frame.run([&](core::Step& step) {
        step(1);
        if (grid.Cols() != 4) grid.setCols(4);
        for (int c = kMarkCol; c <= kValueCol; ++c) {
            // The bold setting applies to the current cell, so each heading has to be made current
            // first. This moves the grid's current cell.
            grid.setRow(0);
            grid.setCol(c);
            grid.setCellFontBold(true);
            grid.setColAlignment(c, controls::flexAlignLeftCenter);
        }
        step(2);
        // The column has no width here, yet its cells hold the marks that EditCell writes.
        grid.setColWidth(kMarkCol, 0);
        grid.setColWidth(kFieldCol, kFieldColTwips);
        grid.setColWidth(kCaptionCol, kCaptionColTwips);
        // Comes last of the four, because it subtracts the widths set just above.
        grid.setColWidth(kValueCol, valueColumnWidth(grid));
        step(3);
        const QStringList headings{QString(), QStringLiteral("UDF"), QStringLiteral("Caption"), QStringLiteral("Value")};
        for (int c = kMarkCol; c <= kValueCol; ++c) grid.setTextMatrix(0, c, headings[c]);
        grid.setVisible(true);
    });
}

// ---- Filling ----

bool frmPerson::LoadUDFGrid(int32_t HostUserId, FlexGrid& grid, bool NewRecord)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadUDFGrid"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const int t = gridIndexOf(grid);
        const int count = mPublic::GetNumberOfUDFsForTab(static_cast<int16_t>(t));
        // The extra row is the heading, so the fields fill rows 1 to count.
        grid.setRows(count + 1);
        // A row the procedure does not fill shows nothing of the record shown before.
        clearFields(grid);
        step(2);
        // A new record has no values to fetch, so its rows come straight from the field
        // definitions of the tab.
        adodb::Recordset rs = NewRecord
            ? core::DB().Execute(QStringLiteral("select FieldNo, caption, color, Type, '' as Value from UserDefinedFieldSetup"
                                                " where Tab = ? order by FieldNo"), {t})
            : core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchUDFByUserAndTabNumber"), {HostUserId, t});
        step(3);
        const bool markers = s_.IsGroupEditMode || s_.IsTemplateMode;
        for (int i = 1; !rs.EOF_(); ++i, rs.MoveNext()) {
            const int16_t fieldNo = static_cast<int16_t>(rs.Fields(QStringLiteral("FieldNo")).toInt());
            const int32_t type = rs.Fields(QStringLiteral("Type")).toInt();
            grid.setTextMatrix(i, kFieldCol, QString::number(fieldNo));
            grid.setTextMatrix(i, kCaptionCol, core::TrimSpaces(rs.Fields(QStringLiteral("caption")).toString()));
            // The colour calls act on the current cell, so row and column are set before each of
            // them.
            grid.setRow(i);
            grid.setCol(kCaptionCol);
            grid.setCellForeColor(mPublic::UdfCaptionColor(rs.Fields(QStringLiteral("color")).toInt()));
            QString value;
            if (NewRecord) {
                // The empty Value column of the query is not used; the starting value comes from
                // InitUDFValue, whose second argument is false in group edit and template mode.
                value = mPublic::InitUDFValue(fieldNo, !markers, false);
            } else {
                const QString stored = rs.Fields(QStringLiteral("Value")).toString();
                value = mPublic::ShownUdfValue(type, stored);
                // Looks at the stored text, not at the display form, to notice a date field
                // holding something else.
                keepUndatedText(fieldNo, type, stored);
            }
            grid.setTextMatrix(i, kValueCol, value);
            // EditCell reads the type from here to choose the editor, without asking the database
            // again.
            grid.setRowData(i, type);
            // The grey goes with whichever field fills the row, so a re-sorted grid never keeps it on another.
            grid.setCol(kValueCol);
            grid.setCellForeColor(markers && setup::IsUniqueOrAutomaticFieldType(type)
                                      ? palette().color(QPalette::Disabled, QPalette::Text)
                                      : QColor());
        }
        return true;
    });
}

// Records what a grid shows as the starting state of its tab. Values are filed by field number and
// not by row, so a later sort does not disturb them: field 27 on tab 2 goes to [2][27].
void frmPerson::CacheInitialUDFGridValues(int16_t tab, FlexGrid& grid)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.CacheInitialUDFGridValues"));
    frame.run([&](core::Step& step) {
        step(1);
        const int count = mPublic::GetNumberOfUDFs();
        // The extra element lets tab and field numbers serve directly as indexes. The lists only
        // grow, so caching one tab keeps the values of the others.
        if (m_InitialUDFGridValues.size() < UDFTabCount + 1) m_InitialUDFGridValues.resize(UDFTabCount + 1);
        for (auto& values : m_InitialUDFGridValues)
            if (values.size() < count + 1) values.resize(count + 1);
        step(2);
        for (int r = 1; r < grid.Rows(); ++r) {
            bool ok = false;
            const int fieldNo = grid.TextMatrix(r, kFieldCol).toInt(&ok);
            // A number cell that is blank, not numeric or above the total count would index
            // outside the list, so it raises a type mismatch instead.
            if (!ok || fieldNo < 0 || fieldNo > count)
                throw platform::ComError(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
            m_InitialUDFGridValues[tab][fieldNo] = grid.TextMatrix(r, kValueCol);
        }
    });
}

// Gives an empty string for numbers outside the cache, which includes every call made before the
// first caching.
QString frmPerson::InitialUDFGridValue(int tab, int fieldNo) const
{
    if (tab < 0 || tab >= m_InitialUDFGridValues.size()) return {};
    const auto& values = m_InitialUDFGridValues[tab];
    return fieldNo >= 0 && fieldNo < values.size() ? values[fieldNo] : QString();
}

void frmPerson::clearUDFGrids()
{
    for (int t = 1; t <= UDFTabCount; ++t) clearFields(*grdUDF[t]);
}

// Compares addresses, so only the form's own grids are found; 0 means none of them.
int frmPerson::gridIndexOf(const FlexGrid& grid) const
{
    for (int t = 1; t <= UDFTabCount; ++t)
        if (grdUDF[t] == &grid) return t;
    return 0;
}

// Compares the whole cell text, so 7 does not match 17. Returning 0 for not found is unambiguous,
// because row 0 is the heading.
int frmPerson::rowOfField(const FlexGrid& grid, int fieldNo)
{
    const QString number = QString::number(fieldNo);
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, kFieldCol) == number) return r;
    return 0;
}

// Searches all tabs, since a field number alone does not tell its tab. Callers take a row above 0
// as found.
frmPerson::GridCell frmPerson::findGridRow(int fieldNo) const
{
    for (int t = 1; t <= UDFTabCount; ++t) {
        const int r = rowOfField(*grdUDF[t], fieldNo);
        if (r > 0) return {t, r};
    }
    return {};
}

QString frmPerson::GridUDFValue(int fieldNo) const
{
    const GridCell cell = findGridRow(fieldNo);
    return cell.row > 0 ? grdUDF[cell.tab]->TextMatrix(cell.row, kValueCol) : QString();
}

// Writes the cell only: the mark, the changed state and an open editor stay as they are. An editor
// still open on this field overwrites the value when it closes, so close it first.
bool frmPerson::setGridUDFValue(int fieldNo, const QString& value)
{
    const GridCell cell = findGridRow(fieldNo);
    if (cell.row <= 0) return false;
    grdUDF[cell.tab]->setTextMatrix(cell.row, kValueCol, value);
    return true;
}

// ---- Clicks ----

void frmPerson::grdUDF_Click(int index)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.grdUDF_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        FlexGrid& grid = *grdUDF[index];
        // With nothing but the heading there is no row to sort or edit.
        if (grid.Rows() < 2) return;
        step(2);
        const int col = grid.MouseCol();
        if (grid.MouseRow() == 0 && col >= kFieldCol && col <= kValueCol) {
            QString& order = m_UDFGridSortOrder[index][col];
            // Each column of each grid remembers its own order. The first click finds no "ASC" and
            // sorts ascending, the second sorts descending, the third ascending again.
            const bool ascending = order != QLatin1String("ASC");
            // The selection from row 1 to the last row limits the sort to the fields and keeps the
            // heading in place.
            grid.setRow(1);
            grid.setCol(col);
            grid.setRowSel(grid.Rows() - 1);
            grid.setSort(ascending ? controls::flexSortGenericAscending : controls::flexSortGenericDescending);
            order = ascending ? QStringLiteral("ASC") : QStringLiteral("DSC");
        }
        step(3);
        // The open editor is written back before EditCell can load it with another cell's text.
        // The sort may already have moved its row, which is why LeaveCellEdit looks the row up by
        // field number.
        LeaveCellEdit(index);
        step(4);
        EditCell(index);
    });
}

// Acts on the cell under the mouse: a click on a mark may toggle it, a click on a value marks the
// row and opens the editor for the field's type.
void frmPerson::EditCell(int GridIndex)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.EditCell"));
    frame.run([&](core::Step& step) {
        step(1);
        FlexGrid& grid = *grdUDF[GridIndex];
        if (grid.Rows() < 2) return;
        step(2);
        // A template is not held to the tab's right; otherwise, without that right, nothing in the
        // grid changes.
        if (!s_.IsTemplateMode && !core::Host().PermissionGranted(10, tabRight(GridIndex))) return;
        step(3);
        RecordChanged(true);
        step(4);
        const int row = grid.MouseRow(), col = grid.MouseCol();
        if (row < 0 || col < 0) return;   // empty space below the rows
        // placeOverlay and the overlay methods work on the current cell, so it must be the clicked
        // one before they run.
        grid.setRow(row);
        grid.setCol(col);
        if (row == 0) return;
        const int32_t type = grid.RowData(row);
        step(5);
        // Here a unique or automatic field cannot be filled in: a click on its value clears its
        // mark and opens no editor, and a click on its mark does nothing.
        if (s_.IsGroupEditMode || s_.IsTemplateMode) {
            if (col == kValueCol && setup::IsUniqueOrAutomaticFieldType(type)) {
                grid.setTextMatrix(row, kMarkCol, kUnmarked);
                return;
            }
            if (col == kMarkCol && !setup::IsUniqueOrAutomaticFieldType(type))
                grid.setTextMatrix(row, kMarkCol, grid.TextMatrix(row, kMarkCol) == kMarked ? kUnmarked : kMarked);
        }
        step(6);
        if (col != kValueCol) return;
        // Opening a value marks its row in normal editing as well, even if the text is then left
        // unchanged.
        grid.setTextMatrix(row, kMarkCol, kMarked);
        const int fieldNo = grid.TextMatrix(row, kFieldCol).toInt();
        using namespace setup;
        switch (type) {
        case UDFT_Text: case UDFT_Date: case UDFT_Numeric:
        case UDFT_UniqueNumber: case UDFT_AutoUniqueNumber: case UDFT_AutoSequentialNumber: case UDFT_UniqueText:
            OverlayUDFTextControl(*txtUDFOverlay, GridIndex);
            break;
        case UDFT_DropDown: case UDFT_DropDownSortedAsc: case UDFT_DropDownSortedDesc:
        case UDFT_DropDownList: case UDFT_DropDownListSortedAsc: case UDFT_DropDownListSortedDesc: {
            const bool isList = setup::IsPickOnlyFieldType(type);
            controls::ComboBox& combo = isList ? *cmbDropDownListOverlay : *cmbDropdownOverlay;
            // The list is filled and sorted before OverlayUDFComboControl puts the value in,
            // because that step may add an entry of its own to a pick-only list.
            LoadUDFOverlayCombo(combo, fieldNo);
            if (type == UDFT_DropDownSortedAsc || type == UDFT_DropDownListSortedAsc)
                mPublic::SortCombo(combo, QStringLiteral("ASC"), *cmbHiddenSortedCombo);
            else if (type == UDFT_DropDownSortedDesc || type == UDFT_DropDownListSortedDesc)
                mPublic::SortCombo(combo, QStringLiteral("DSC"), *cmbHiddenSortedCombo);
            OverlayUDFComboControl(combo, GridIndex, isList);
            break;
        }
        default:
            break;   // a field without an editor of its own keeps its mark only
        }
    });
}

// ---- The editors ----

void frmPerson::LoadUDFOverlayCombo(controls::ComboBox& combo, int16_t FieldNo)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadUDFOverlayCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        // The list is read at each opening, so a changed definition takes effect at the next click
        // on the cell.
        auto rs = core::DB().Execute(QStringLiteral("select ListDefaults from UserDefinedFieldSetup where FieldNo = ?"), {FieldNo});
        step(2);
        if (!rs.EOF_()) mPublic::InitFieldComboFromDefaultList(combo, rs.Fields(0).toString());
    });
}

// Places an editor over the current cell of grid t, in the grid's tab container.
void frmPerson::placeOverlay(QWidget& editor, int GridIndex)
{
    FlexGrid& grid = *grdUDF[GridIndex];
    const int left = grid.Left() + grid.CellLeft();
    // Cell positions count from the grid, but the editor sits in the container, so the grid's own
    // offset is added. The editor starts 24 twips above the cell.
    const int top = grid.Top() + grid.CellTop() - 24;
    int width = grid.CellWidth();
    // When the rows are higher together than the grid, a vertical scroll bar takes room, and the
    // editor must not cover it. With 20 rows of 300, 6000 exceeds a height of 5300; a bar of 17
    // pixels at 15 twips each then takes 255 + 50 = 305 off the width. Row 1 stands for all rows,
    // so there must be at least one.
    if (grid.RowHeight(1) * grid.Rows() > grid.Height())
        width -= platform::window::pixelsToTwipsX(grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent)) + 50;
    // Qt hides a widget when its parent changes, so callers must call show() after placing it.
    if (editor.parentWidget() != picContainer[GridIndex]) editor.setParent(picContainer[GridIndex]);
    person_layout::place(editor, left, top, width, platform::window::pixelsToTwipsY(editor.sizeHint().height()));
}

void frmPerson::OverlayUDFTextControl(controls::TextBox& text, int GridIndex)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.OverlayUDFTextControl"));
    frame.run([&](core::Step& step) {
        step(1);
        FlexGrid& grid = *grdUDF[GridIndex];
        placeOverlay(text, GridIndex);
        step(2);
        text.setText(grid.Text());
        text.show();
        text.raise();
        text.setFocus();
        // Stores the field number and not the row, since a sort can move the row while the editor
        // is open.
        openedFor(text) = {GridIndex, grid.TextMatrix(grid.Row(), kFieldCol).toInt()};
    });
}

void frmPerson::OverlayUDFComboControl(controls::ComboBox& combo, int GridIndex, bool IsList)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.OverlayUDFComboControl"));
    frame.run([&](core::Step& step) {
        step(1);
        FlexGrid& grid = *grdUDF[GridIndex];
        placeOverlay(combo, GridIndex);
        step(2);
        const QString value = grid.Text();
        if (IsList) {
            // A value that has left the list stays on offer, chosen, so that leaving the cell keeps it.
            mPublic::SelectOrOfferListItem(combo, value);
        } else {
            combo.setText(value);
        }
        // Unlike the text editor, the combo is not given the focus here.
        combo.show();
        combo.raise();
        openedFor(combo) = {GridIndex, grid.TextMatrix(grid.Row(), kFieldCol).toInt()};
    });
}

// Returns a reference, so callers can both set and reset the target. Any widget other than the
// first two gets the slot of the pick-only list.
frmPerson::CellEditorTarget& frmPerson::openedFor(const QWidget& editor)
{
    if (&editor == txtUDFOverlay) return m_OverlayTargets[0];
    if (&editor == cmbDropdownOverlay) return m_OverlayTargets[1];
    return m_OverlayTargets[2];
}

// Writes the open editors of one grid back into their rows and hides them. With none open it
// changes nothing, so the click, leave-cell and scroll handlers can all call it freely.
bool frmPerson::LeaveCellEdit(int GridIndex)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LeaveCellEdit"));
    frame.run([&](core::Step& step) {
        step(1);
        if (GridIndex < 1 || GridIndex > UDFTabCount) return;
        step(2);
        FlexGrid& grid = *grdUDF[GridIndex];
        const std::array<std::pair<QWidget*, QString (*)(QWidget*)>, 3> editors{{
            {txtUDFOverlay, [](QWidget* w) { return static_cast<controls::TextBox*>(w)->text(); }},
            {cmbDropdownOverlay, [](QWidget* w) { return static_cast<controls::ComboBox*>(w)->Text(); }},
            {cmbDropDownListOverlay, [](QWidget* w) { return static_cast<controls::ComboBox*>(w)->Text(); }},
        }};
        for (const auto& [editor, textOf] : editors) {
            CellEditorTarget& target = openedFor(*editor);
            // The editors are shared, so one that is open on another grid is left alone.
            if (editor->isHidden() || target.grid != GridIndex) continue;
            // The editor is hidden and its target reset before the write, so a nested call caused
            // by hiding it finds nothing left to do. The text can still be read from a hidden
            // control.
            editor->hide();
            const CellEditorTarget was = std::exchange(target, CellEditorTarget{});
            // The row of the field the editor was opened for, wherever a sort has moved it since.
            const int row = rowOfField(grid, was.fieldNo);
            // If the field has no row in this grid any more, the text is dropped. Otherwise outer
            // spaces are removed.
            if (row > 0) grid.setTextMatrix(row, kValueCol, core::TrimSpaces(textOf(editor)));
        }
    });
    return true;
}

bool frmPerson::LeaveAllCellEdits()
{
    bool all = true;
    // The call stands to the left of &&, so the remaining grids are still handled after one
    // returns false. Values read from the grids are complete only after this has run.
    for (int t = 1; t <= UDFTabCount; ++t) all = LeaveCellEdit(t) && all;
    return all;
}

void frmPerson::grdUDF_LeaveCell(int index) { LeaveCellEdit(index); }
// The editor is a separate widget beside the grid and would stay put while its cell scrolls away,
// so scrolling closes it.
void frmPerson::grdUDF_Scroll(int index) { LeaveCellEdit(index); }

void frmPerson::txtUDFOverlay_KeyPress(int& KeyAscii)
{
    // 13 is the Enter key; setting it to 0 keeps the text box from handling it as well.
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    // The grid number comes from the editor's target, because the shared text box belongs to no
    // grid. It is passed by value, so the reset inside LeaveCellEdit does not affect it.
    LeaveCellEdit(openedFor(*txtUDFOverlay).grid);
}
