// The setup window's definitions grid: its rows from the database and the cell editors floated over
// it, one open at a time, each written back into its cell when it closes.
#include "setup/frmUDFSetup.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "person/UdfValues.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "setup/UdfTypes.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

namespace {

using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

// Sizes the two tables below it, so a new column needs a width and a heading in each and a case in
// EditCell if it can be edited.
constexpr int kColumns = 7;
// Counts the heading row too, so it leaves fourteen rows for definitions.
constexpr int kFirstRows = 15;
const int kColumnWidths[kColumns] = {500, 2000, 450, 1000, 1800, 1800, 1600};
const int32_t kColumnHeadings[kColumns] = {525, 526, 2672, 2673, 527, 528, 2674};
// This text does double duty: it is what column 5 shows for a list type, and EditCell compares the
// cell with it to decide whether the list editor may open.
constexpr int32_t kListItemsText = 531;
constexpr int32_t kNoListText = 530;

// Red is in the lowest byte, then green, then blue: 255 gives pure red and 65280 (0xFF00) pure
// green.
QColor colorOf(int32_t value) { return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff); }

// The pictures of the required column, beside the executable so they are found wherever the program
// is started from.
const QPixmap& requiredPicture(bool required)
{
    // The pictures are loaded on the first call and then shared by the rows. Loading them as
    // globals would run before the QApplication exists, which a QPixmap needs.
    static const QPixmap checked(core::ComponentFolder() + QStringLiteral("/Graphics/checked.bmp"));
    static const QPixmap unchecked(core::ComponentFolder() + QStringLiteral("/Graphics/unchecked.bmp"));
    return required ? checked : unchecked;
}

// The list editor shows line breaks as such; the working copy and the table keep CR LF.
QString toStored(const QString& edited) { return QString(edited).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
QString toEdited(const QString& stored)
{
    // The pairs must go first. If a lone CR were replaced before them, "A\r\nB" would become
    // "A\n\nB" and gain an empty line.
    return QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

bool frmUDFSetup::InitGrid()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.InitGrid"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const int16_t n = mPublic::GetNumberOfUDFs();
        // The working arrays are sized before any row is read, because LoadGridRows rejects a
        // field number that lies outside m_RowInfo.
        RedimGridData(n);
        step(2);
        InitColorCombo(*cmbColor);
        InitTabCombo(*cmbTab);
        InitFieldTypeCombo(*cmbFieldType);
        step(3);
        grdTable->setCols(kColumns);
        // One row is added for the heading: with a General tab limit of 14, 20 definitions give 21
        // rows, while 10 still give the fixed 15.
        grdTable->setRows(n > setup::GeneralTabUDFCount ? n + 1 : kFirstRows);
        step(4);
        for (int c = 0; c < kColumns; ++c) {
            grdTable->setColAlignment(c, controls::flexAlignLeftCenter);
            grdTable->setColWidth(c, kColumnWidths[c]);
            setCell(0, c, mPublic::GetResourceString(kColumnHeadings[c]));
        }
        // Bold applies to the current cell, so each heading cell has to be visited through
        // formatCell.
        for (int c = 0; c < kColumns; ++c) formatCell(0, c, [&] { grdTable->setCellFontBold(true); });
        step(5);
        return LoadGridRows(1);
    });
}

// Fills the grid from field number first upward and leaves lower rows alone. The field number is
// at once the grid row and the index into m_RowInfo and m_ListText, which is why row 0 is left for
// the heading.
bool frmUDFSetup::LoadGridRows(int16_t first)
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.LoadGridRows"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select FieldNo, caption, Type, Required, color, Tab, ListDefaults from UserDefinedFieldSetup"
                           " where FieldNo >= ? order by FieldNo"),
            {int(first)});
        // The rows are copied and the recordset closed before the loop, so an out-of-range field
        // number thrown below leaves no recordset open.
        const QVector<QVariantList> rows = rs.ReadAll();
        rs.Close();
        step(2);
        for (const QVariantList& row : rows) {
            const int r = row[0].toInt();
            // With 21 entries in m_RowInfo the valid field numbers are 1 to 20; entry 0 matches
            // the heading row and holds no definition.
            if (r < 1 || r >= m_RowInfo.size())
                throw platform::ComError(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                                         QStringLiteral("Tessivar"));
            UdfSetupRowInfo& info = m_RowInfo[r];
            const int16_t type = int16_t(row[2].toInt());
            info.Type = type;
            info.Required = row[3].toInt() != 0;
            info.Color = row[4].toInt();
            setCell(r, 0, QString::number(r));
            setCell(r, 1, core::TrimSpaces(row[1].toString()));
            setCellRequiredPicture(r, info.Required);
            setCell(r, 3, GetColorString(info.Color));
            setCellColor(r, 3, info.Color);
            setCell(r, 4, GetFieldTypeString(type));
            // The first rows show the General tab's caption whatever their Tab column holds; the
            // stored tab number counts from the row after them.
            setCell(r, 6, r <= setup::GeneralTabUDFCount ? m_GeneralTabCaption : TabNumberToTabCaption(int16_t(row[5].toInt())));
            // A null or empty list leaves the working copy for this row as it stands.
            if (!row[6].isNull() && !row[6].toString().isEmpty()) m_ListText[r] = row[6].toString();
            setCell(r, 5, mPublic::GetResourceString(setup::IsListFieldType(type) ? kListItemsText : kNoListText));
        }
        return true;
    });
}

void frmUDFSetup::setCell(int row, int col, const QString& text) { grdTable->setTextMatrix(row, col, text); }

// The grid's format setters act on its current cell, so this moves there, runs format and moves
// back. The OnExit restores the old position even when format throws.
void frmUDFSetup::formatCell(int row, int col, const std::function<void()>& format)
{
    const int keepRow = grdTable->Row(), keepCol = grdTable->Col();
    // While the flag is up, grdTable_LeaveCell ignores the moves made here, which would otherwise
    // close an open editor. The former value is kept so that a nested call does not lower the flag
    // too early; it is restored last, after the move back.
    const bool moving = std::exchange(m_MovingCell, true);
    core::OnExit back([&] {
        grdTable->setRow(keepRow);
        grdTable->setCol(keepCol);
        m_MovingCell = moving;
    });
    grdTable->setRow(row);
    grdTable->setCol(col);
    format();
}

void frmUDFSetup::setCellColor(int row, int col, int32_t color)
{
    formatCell(row, col, [&] { grdTable->setCellForeColor(colorOf(color)); });
}

void frmUDFSetup::setCellRequiredPicture(int row, bool required)
{
    formatCell(row, 2, [&] { grdTable->setCellPicture(requiredPicture(required)); });
}

// ---- Events of the grid ----

void frmUDFSetup::grdTable_Click()
{
    // The old editor must close first: LeaveCellEdit writes to the cell in m_EditRow, which
    // EditCell then overwrites with the clicked one.
    LeaveCellEdit();
    EditCell();
}

void frmUDFSetup::grdTable_LeaveCell()
{
    if (!m_MovingCell) LeaveCellEdit();
}

// An editor is placed once, at the position its cell had on opening, and would not follow the cell
// as the grid scrolls.
void frmUDFSetup::grdTable_Scroll() { LeaveCellEdit(); }

// Starts the edit that belongs to the clicked column. Columns without a case, such as the number
// in column 0, only become current.
void frmUDFSetup::EditCell()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.EditCell"));
    frame.run([&](core::Step& step) {
        step(1);
        const int row = grdTable->MouseRow(), col = grdTable->MouseCol();
        // Row 0 is the heading, and a negative index names no cell.
        if (row < 1 || col < 0) return;
        // The clicked cell must be current before an editor opens, because overlay measures the
        // current cell.
        if (grdTable->Row() != row) grdTable->setRow(row);
        if (grdTable->Col() != col) grdTable->setCol(col);
        m_EditRow = row;
        m_EditCol = col;
        step(2);
        switch (col) {
        case 1: OverlayCaption(); break;
        case 2: ToggleRequiredField(); break;
        case 3: OverlayFieldColorCombo(); break;
        case 4: OverlayFieldTypeCombo(); break;
        case 5:
            // The cell's text follows the chosen type through cmbFieldType_Click, so a type just
            // changed to a list can be given items before anything is saved.
            if (grdTable->TextMatrix(row, col) == mPublic::GetResourceString(kListItemsText)) OverlayFieldDefaultList();
            break;
        case 6:
            if (row <= setup::GeneralTabUDFCount)
                ui::MsgBox(QStringLiteral("UDFs 1 - 14 must appear on the General tab"), ui::vbInformation, ui::applicationTitle());
            else
                OverlayFieldTabCombo(false);
            break;
        default: break;
        }
    });
}

// Cell positions are in twips relative to the grid, so they are converted and added to the grid's
// own position; the editor must therefore share the grid's parent. At 96 dpi a cell 300 twips high
// is 20 pixels, and a heightInCells of 4 makes the editor 80.
void frmUDFSetup::overlay(QWidget* editor, int heightInCells)
{
    const QPoint at = grdTable->pos() + QPoint(twipsToPixelsX(grdTable->CellLeft()), twipsToPixelsY(grdTable->CellTop()));
    editor->setGeometry(at.x(), at.y(), twipsToPixelsX(grdTable->CellWidth()),
                        twipsToPixelsY(grdTable->CellHeight()) * heightInCells);
    editor->show();
    editor->raise();
    editor->setFocus();
}

void frmUDFSetup::OverlayCaption()
{
    txtCaption->setText(grdTable->TextMatrix(m_EditRow, 1));
    m_OpenEditor = Editor::Caption;
    overlay(txtCaption);
    txtCaption->selectAll();
}

// This column has no editor: the click changes m_RowInfo at once and m_OpenEditor stays None, so
// LeaveCellEdit has nothing to write back.
void frmUDFSetup::ToggleRequiredField()
{
    UdfSetupRowInfo& info = m_RowInfo[m_EditRow];
    info.Required = !info.Required;
    setCellRequiredPicture(m_EditRow, info.Required);
}

void frmUDFSetup::OverlayFieldColorCombo()
{
    mPublic::SetComboToString(*cmbColor, grdTable->TextMatrix(m_EditRow, 3));
    m_OpenEditor = Editor::Color;
    overlay(cmbColor);
}

void frmUDFSetup::OverlayFieldTypeCombo()
{
    // Set before the selection, unlike in the other overlays, because cmbFieldType_Click does
    // nothing unless the type editor is the open one.
    m_OpenEditor = Editor::Type;
    // Setting the selection counts as choosing the type.
    mPublic::SetComboToString(*cmbFieldType, grdTable->TextMatrix(m_EditRow, 4));
    overlay(cmbFieldType);
}

void frmUDFSetup::OverlayFieldDefaultList()
{
    // A row with no stored items yields an empty string, so the editor opens blank.
    txtListDefaults->setPlainText(toEdited(m_ListText.value(m_EditRow)));
    m_OpenEditor = Editor::List;
    overlay(txtListDefaults, 4);
}

void frmUDFSetup::OverlayFieldTabCombo(bool)
{
    mPublic::SetComboToString(*cmbTab, grdTable->TextMatrix(m_EditRow, 6));
    m_OpenEditor = Editor::Tab;
    overlay(cmbTab);
}

// Takes over the type while the combo is still open; LeaveCellEdit later writes just its text into
// column 4.
void frmUDFSetup::cmbFieldType_Click()
{
    // Selection changes made while the type editor is not open must not touch the row edited last.
    if (m_OpenEditor != Editor::Type || m_EditRow < 1 || m_EditRow >= m_RowInfo.size()) return;
    const int index = cmbFieldType->currentIndex();
    if (index < 0) return;
    const int16_t code = int16_t(cmbFieldType->itemData(index).toInt());
    m_RowInfo[m_EditRow].Type = code;
    if (setup::IsListFieldType(code)) {
        setCell(m_EditRow, 5, mPublic::GetResourceString(kListItemsText));
    } else {
        setCell(m_EditRow, 5, mPublic::GetResourceString(kNoListText));
        // The items go as soon as a type without a list is chosen, so switching back to a list
        // type starts with an empty list.
        m_ListText[m_EditRow].clear();
    }
}

// Hides the open editor and writes its value into the cell it was opened on. The result is false
// for a list with a line over the limit, yet even then the text is kept and the editor closed.
bool frmUDFSetup::LeaveCellEdit()
{
    core::ErrorFrame frame(QStringLiteral("frmUDFSetup.LeaveCellEdit"));
    return frame.run(true, [&](core::Step& step) {
        step(1);
        // Cleared before any other work, so a second call arriving meanwhile, for example while
        // the message box is up, finds no editor open and writes nothing.
        const Editor open = std::exchange(m_OpenEditor, Editor::None);
        bool result = true;
        const int row = m_EditRow;
        switch (open) {
        case Editor::None: break;
        case Editor::Caption:
            txtCaption->hide();
            setCell(row, 1, txtCaption->text());
            break;
        case Editor::List: {
            txtListDefaults->hide();
            // The widget separates lines with a single line feed, and each becomes CR LF:
            // "Red\nBlue" grows from 8 to 9 characters.
            const QString text = toStored(txtListDefaults->toPlainText());
            m_ListText[row] = text;
            // Kept as typed; lines over the limit are cut when saved.
            if (GetLongestLineLength(text) > setup::MaxUDFValueLength) {
                listLineTooLong();
                result = false;
            }
            break;
        }
        case Editor::Type:
            cmbFieldType->hide();
            // The type code is already in m_RowInfo, put there by cmbFieldType_Click. Without a
            // selection the cell keeps its old text.
            if (cmbFieldType->currentIndex() >= 0) setCell(row, 4, cmbFieldType->currentText());
            break;
        case Editor::Color:
            cmbColor->hide();
            if (cmbColor->currentIndex() >= 0) {
                const int32_t color = cmbColor->currentData().toInt();
                setCell(row, 3, cmbColor->currentText());
                setCellColor(row, 3, color);
                m_RowInfo[row].Color = color;
            }
            break;
        case Editor::Tab:
            cmbTab->hide();
            if (cmbTab->currentIndex() >= 0) setCell(row, 6, cmbTab->currentText());
            break;
        }
        return result;
    });
}

void frmUDFSetup::listLineTooLong()
{
    QApplication::beep();
    ui::MsgBox(mPublic::GetResourceString(1671) + QStringLiteral("\r\n\r\n") + mPublic::GetResourceString(1700), ui::vbExclamation,
               ui::applicationTitle());
}

// KeyAscii is both input and answer: set to 0, it tells eventFilter to swallow the key. Plain
// Enter (13) closes the editor, while 10 stands for a line break.
void frmUDFSetup::txtListDefaults_KeyPress(int16_t& KeyAscii)
{
    if (KeyAscii == 13) {
        LeaveCellEdit();
        KeyAscii = 0;
        return;
    }
    // These pass unmeasured. LeaveCellEdit measures the whole text again, which also covers lines
    // joined by a backspace and text that was pasted.
    if (KeyAscii == 10 || KeyAscii == 8 || KeyAscii == 0) return;
    // The text as it would be with the key typed over the selection.
    QTextCursor cursor = txtListDefaults->textCursor();
    QString text = txtListDefaults->toPlainText();
    const int from = cursor.selectionStart(), to = cursor.selectionEnd();
    // With "bc" selected in "abcd", typing X is tested as "aXd"; with no selection the character
    // is simply inserted at the cursor.
    text.replace(from, to - from, QChar(KeyAscii));
    if (GetLongestLineLength(toStored(text)) > setup::MaxUDFValueLength) {
        listLineTooLong();
        KeyAscii = 0;
    }
}

// Turns key presses into the character codes the KeyPress handlers expect. Returning true swallows
// the key; false lets the widget handle it as usual.
bool frmUDFSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == txtListDefaults) {
        int16_t ascii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            ascii = (key->modifiers() & Qt::ControlModifier) ? 10 : 13;
        else if (key->key() == Qt::Key_Backspace)
            ascii = 8;
        else if (!key->text().isEmpty() && key->text()[0].isPrint())
            ascii = int16_t(key->text()[0].unicode());
        else
            return QDialog::eventFilter(watched, event);
        txtListDefaults_KeyPress(ascii);
        if (ascii == 0) return true;
        if (ascii == 10) {
            // The break is inserted here and the event swallowed, so the widget does not act on
            // Ctrl+Enter as well.
            txtListDefaults->textCursor().insertText(QStringLiteral("\n"));
            return true;
        }
        return false;
    }
    // Keys without a printable character, such as Backspace and the arrows, skip the handler and
    // stay usable in the number box.
    if (watched == txtNumberUDFs && !key->text().isEmpty() && key->text()[0].isPrint()) {
        int16_t ascii = int16_t(key->text()[0].unicode());
        txtNumberUDFs_KeyPress(ascii);
        return ascii == 0;
    }
    return QDialog::eventFilter(watched, event);
}
