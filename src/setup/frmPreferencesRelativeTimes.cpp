// The shortcut list of the Preferences dialog: edited in memory, written whole on OK.
#include "setup/frmPreferences.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "platform/controls/ListView.h"
#include "setup/frmAddEditRelativeTime.h"

#include <QPushButton>
#include <optional>

namespace {

// Offset, display and interval code of a row, after its text (the interval name).
constexpr int OffsetColumn = 1, DisplayColumn = 2, CodeColumn = 3;

// Holds copies of the four texts, so a row can be overwritten while its former content is still
// needed.
struct ShortcutRow {
    QString intervalName, offset, display, code;
};

// The values are filled in by position, so their order has to match the members of ShortcutRow.
ShortcutRow readRow(const controls::ListItem& item)
{
    return {item.Text(), item.SubItems(OffsetColumn), item.SubItems(DisplayColumn), item.SubItems(CodeColumn)};
}

// Writes all four values together, so the visible interval name and the hidden code cannot drift
// apart.
void writeRow(controls::ListItem& item, const ShortcutRow& row)
{
    item.setText(row.intervalName);
    item.setSubItems(OffsetColumn, row.offset);
    item.setSubItems(DisplayColumn, row.display);
    item.setSubItems(CodeColumn, row.code);
}

// The dialog's result as a row; nothing when the dialog was cancelled.
std::optional<ShortcutRow> takeResult(const frmAddEditRelativeTime& dialog)
{
    // An interval of zero or less means there is no result. The fields belong to the dialog, so
    // callers read them before unloading it.
    if (dialog.m_Interval <= 0) return std::nullopt;
    return ShortcutRow{dialog.m_IntervalName, dialog.m_OffsetORTime, dialog.m_Display, QString::number(dialog.m_Interval)};
}

} // namespace

// Follows the row count alone: 0 rows leave only Add, 1 to 49 enable all three, 50 or more disable
// Add. Call it after each change of the count; a missing selection is handled in the click
// handlers.
void frmPreferences::UpdateRelativeTimeButtons()
{
    const int rows = lvwRelativeTimes->ListItems().Count();
    cmdRelativeTimeEdit->setEnabled(rows > 0);
    cmdRelativeTimeDelete->setEnabled(rows > 0);
    cmdRelativeTimeAdd->setEnabled(rows < MaxListedShortcuts);
}

// The buttons are set from lvwRelativeTimes, the list LoadPreferences passes in, and only after it
// is filled.
void frmPreferences::LoadRelativeTimes(controls::ListView& list)
{
    mPublic::LoadRelativeTimeShortCutsList(list);
    UpdateRelativeTimeButtons();
}

void frmPreferences::cmdRelativeTimeAdd_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.cmdRelativeTimeAdd_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // Repeats the limit behind the disabled button, so a direct call cannot exceed it either.
        if (lvwRelativeTimes->ListItems().Count() >= MaxListedShortcuts) return;
        frmAddEditRelativeTime& dialog = frmAddEditRelativeTime::instance();
        dialog.AddShortcut(this);
        step(2);
        // A cancelled dialog adds no row, but the steps below still unload it.
        if (const auto row = takeResult(dialog)) {
            controls::ListItem item = lvwRelativeTimes->ListItems().Add();
            writeRow(item, *row);
        }
        step(3);
        frmAddEditRelativeTime::Unload();
        UpdateRelativeTimeButtons();
    });
}

void frmPreferences::cmdRelativeTimeEdit_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.cmdRelativeTimeEdit_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::ListItem item = lvwRelativeTimes->SelectedItem();
        if (!item) return;
        const ShortcutRow row = readRow(item);
        frmAddEditRelativeTime& dialog = frmAddEditRelativeTime::instance();
        // The hidden code goes back from text to a number, "3" to 3, so the dialog starts from the
        // values of the row.
        dialog.EditShortcut(this, static_cast<int16_t>(core::LeadingNumber(row.code)), row.offset, row.display);
        step(2);
        // Written into the same item, so the shortcut keeps its place; the count is unchanged and
        // the buttons need no update.
        if (const auto edited = takeResult(dialog)) writeRow(item, *edited);
        step(3);
        frmAddEditRelativeTime::Unload();
    });
}

void frmPreferences::cmdRelativeTimeDelete_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.cmdRelativeTimeDelete_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::ListItem item = lvwRelativeTimes->SelectedItem();
        if (!item) return;
        // Removes the row from the list only; the table keeps it until OK, so Cancel brings it
        // back at the next opening.
        lvwRelativeTimes->ListItems().Remove(item);
        UpdateRelativeTimeButtons();
    });
}

// Both positions count from 1 and have to exist; MoveUp and MoveDown check that first. The items
// stay where they are and only their contents change places.
void frmPreferences::SwapRelativeTimeRows(int from, int to)
{
    auto& items = lvwRelativeTimes->ListItems();
    controls::ListItem a = items.Item(from);
    controls::ListItem b = items.Item(to);
    // Copied before the first write, which would otherwise destroy the content meant for the other
    // row.
    const ShortcutRow rowA = readRow(a);
    writeRow(a, readRow(b));
    writeRow(b, rowA);
    a.setSelected(false);
    // The selection follows the moved shortcut, so pressing the arrow again carries the same one
    // further.
    lvwRelativeTimes->setSelectedItem(b);
}

void frmPreferences::MoveUp()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.MoveUp"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::ListItem item = lvwRelativeTimes->SelectedItem();
        // Row 1 is the top and stays; row 3 would trade places with row 2.
        if (!item || item.Index() <= 1) return;
        SwapRelativeTimeRows(item.Index(), item.Index() - 1);
    });
}

void frmPreferences::MoveDown()
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.MoveDown"));
    frame.run([&](core::Step& step) {
        step(1);
        controls::ListItem item = lvwRelativeTimes->SelectedItem();
        // With five rows, row 5 stays and row 4 trades places with row 5.
        if (!item || item.Index() >= lvwRelativeTimes->ListItems().Count()) return;
        SwapRelativeTimeRows(item.Index(), item.Index() + 1);
    });
}

// The table is replaced in one transaction, so that a failed write leaves the shortcuts stored before,
// and two workstations writing at once leave the one list or the other, never a mixture.
void frmPreferences::SaveRelativeTimes(controls::ListView& list)
{
    core::ErrorFrame frame(QStringLiteral("frmPreferences.SaveRelativeTimes"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Connection& db = core::DB();
        db.BeginTrans();
        bool open = true;
        // Undoes the transaction on each way out, an exception included, for as long as open is
        // true.
        core::OnExit rollback([&] { if (open) db.RollbackTrans(); });
        // In PostgreSQL this mode makes a second saver wait for the commit while plain reads go
        // on. Without it, two savers could each delete the old rows and then both insert their
        // lists.
        if (db.engine() == adodb::Engine::PostgreSQL)
            db.Execute(QStringLiteral("lock table TSCredentialRelativetimes in exclusive mode"));
        db.Execute(QStringLiteral("delete from TSCredentialRelativetimes"));
        step(2);
        const auto& items = list.ListItems();
        for (int i = 1; i <= items.Count(); ++i) {
            const ShortcutRow row = readRow(items.Item(i));
            // The position becomes the stored index, which is how the order set with the arrows is
            // kept: a third row with code "2" is written as 3, 2, offset, display. The interval
            // name is not stored. Index is quoted because some SQL dialects reserve the word.
            db.Execute(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display)"
                                      " values (?, ?, ?, ?)"),
                       {i, static_cast<int>(core::LeadingNumber(row.code)), row.offset, row.display});
        }
        step(3);
        db.CommitTrans();
        // Reached only when the commit succeeded; if it throws, open is still true and the
        // rollback runs.
        open = false;
    });
}
