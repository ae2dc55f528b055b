// The shortcut list of the Preferences dialog: filled from the table, edited in memory with the
// shortcut dialog, moved and deleted, and written whole on OK.
#include "PreferencesFixture.h"

using namespace preferences_test;

namespace {

// Changes made through these helpers stay in the list control until OK, so a test reads listRows()
// for the pending state and storedShortcuts() for the saved one.
class ShortcutList : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        scriptDialogs();
    }
    // The first call loads the dialog and fills the list from the table; shortcuts inserted after
    // that do not appear. Once an ended dialog has been deleted, the next call loads a new one.
    frmPreferences& prefs() { return frmPreferences::instance(); }
    controls::ListView& list() { return *prefs().lvwRelativeTimes; }
    void select(int row) { list().setSelectedItem(list().ListItems().Item(row)); }
    // Rows count from 1, so 0 stands for no selection.
    int selectedRow() { auto item = list().SelectedItem(); return item ? item.Index() : 0; }
    QStringList displays()
    {
        QStringList texts;
        for (const auto& row : listRows(list())) texts << row[2];
        return texts;
    }
    // Edit and Delete depend on whether the list has rows, Add on whether it still has room.
    void expectButtons(bool editAndDelete, bool add = true)
    {
        EXPECT_EQ(prefs().cmdRelativeTimeEdit->isEnabled(), editAndDelete);
        EXPECT_EQ(prefs().cmdRelativeTimeDelete->isEnabled(), editAndDelete);
        EXPECT_EQ(prefs().cmdRelativeTimeAdd->isEnabled(), add);
    }
    // Adds a shortcut through the dialog as the operator does.
    void addThroughDialog(int interval, const QString& offset, const QString& display)
    {
        // The callback refers to the arguments of this call and is valid just until the click
        // below returns. A test that opens the shortcut dialog in another way afterwards has to
        // set onShortcut first.
        onShortcut = [&](frmAddEditRelativeTime& d) {
            d.cmbInterval->setCurrentIndex(d.cmbInterval->findData(interval));
            if (interval == 1) d.dtpTime->setTime(QTime::fromString(offset, "HH:mm"));
            else d.txtOffset->setText(offset);
            // The display comes last, because a change of interval, time or offset generates it
            // anew and would replace the given text.
            d.txtDisplay->setText(display);
            d.OKButton->click();
        };
        // A click on a disabled button does nothing, so this adds no row when the list is full.
        prefs().cmdRelativeTimeAdd->click();
    }
};

} // namespace

TEST_F(ShortcutList, OpensWithTheStoredShortcutsInIndexOrder)
{
    // Inserted as 2, 1, 3, so the order of insertion cannot pass for the order by index.
    addShortcut(2, 2, "7", "In a week");
    addShortcut(1, 1, "18:00", "Tonight");
    // Code 9 is none of the five intervals: the row is still listed, named "unknown", and keeps
    // its 9 in the last column.
    addShortcut(3, 9, "5", "Odd code");
    EXPECT_EQ(listRows(list()), (QVector<QStringList>{{"Time of day", "18:00", "Tonight", "1"},
                                                      {"Days", "7", "In a week", "2"},
                                                      {"unknown", "5", "Odd code", "9"}}));
    EXPECT_EQ(list().ColumnHeaders().Count(), 4);
    // The fourth column carries the interval code at zero width: hidden from the operator but
    // there for editing and saving.
    EXPECT_EQ(list().ColumnHeaders().Item(4).Width(), 0);
    // No row has been selected yet; having rows is enough to enable Edit and Delete.
    expectButtons(true);
}

// The handlers are called directly, as a click on a disabled button would never reach them; each
// must cope with an empty list by itself.
TEST_F(ShortcutList, AnEmptyTableOpensAnEmptyListWithEditAndDeleteOff)
{
    EXPECT_EQ(list().ListItems().Count(), 0);
    expectButtons(false);
    prefs().cmdRelativeTimeEdit_Click();
    prefs().cmdRelativeTimeDelete_Click();
    prefs().MoveUp();
    prefs().MoveDown();
    EXPECT_EQ(list().ListItems().Count(), 0);
    EXPECT_TRUE(boxes.messages().isEmpty());
}

// Follows one list through a whole session. The rows have different intervals, offsets and
// displays, so a value left behind by a move or an edit shows up in the comparison.
TEST_F(ShortcutList, AddEditMoveAndDeleteKeepEachRowTogether)
{
    addShortcut(1, 2, "1", "Tomorrow");
    addShortcut(2, 3, "2", "Two weeks");
    addShortcut(3, 4, "6", "Half a year");

    // Add: appended at the end; a time of day right after a day shortcut is accepted.
    addThroughDialog(2, "3", "Three days");
    addThroughDialog(1, "07:15", "Early");
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_EQ(displays(), (QStringList{"Tomorrow", "Two weeks", "Half a year", "Three days", "Early"}));
    EXPECT_EQ(rowTexts(list().ListItems().Item(5)), (QStringList{"Time of day", "07:15", "Early", "1"}));
    // The list unloads the shortcut dialog after use, so the next opening cannot inherit its
    // texts.
    EXPECT_FALSE(frmAddEditRelativeTime::isLoaded());

    // Cancel in the dialog changes nothing, also right after an accepted add.
    onShortcut = [](frmAddEditRelativeTime& d) { d.CancelButton->click(); };
    // The row count would become 6 if the result of the accepted add before it were taken a second
    // time.
    prefs().cmdRelativeTimeAdd->click();
    EXPECT_EQ(list().ListItems().Count(), 5);

    // Edit: the row keeps its place; the dialog opens with the row's shortcut.
    select(2);
    onShortcut = [](frmAddEditRelativeTime& d) {
        EXPECT_EQ(d.cmbInterval->currentData().toInt(), 3);
        EXPECT_EQ(d.txtOffset->text(), QStringLiteral("2"));
        EXPECT_EQ(d.txtDisplay->text(), QStringLiteral("Two weeks"));
        // The new interval first resets the offset to 1; entering 4 then generates "4 Years",
        // which replaces "Two weeks".
        d.cmbInterval->setCurrentIndex(d.cmbInterval->findData(5));
        d.txtOffset->setText("4");
        d.OKButton->click();
    };
    prefs().cmdRelativeTimeEdit->click();
    EXPECT_EQ(rowTexts(list().ListItems().Item(2)), (QStringList{"Years", "4", "4 Years", "5"}));
    // The typed text is given up with Cancel, so all four values of the row must stay.
    onShortcut = [](frmAddEditRelativeTime& d) { d.txtDisplay->setText("changed"); d.CancelButton->click(); };
    prefs().cmdRelativeTimeEdit->click();
    EXPECT_EQ(rowTexts(list().ListItems().Item(2)), (QStringList{"Years", "4", "4 Years", "5"}));

    // Moves: the first up and the last down change nothing; a move carries all four values and the
    // selection along.
    select(1);
    prefs().MoveUp();
    select(5);
    prefs().MoveDown();
    EXPECT_EQ(displays(), (QStringList{"Tomorrow", "4 Years", "Half a year", "Three days", "Early"}));
    // Button 1 moves down and button 0 up. "Tomorrow" goes from row 1 to 2 to 3, the selection
    // with it, so the second click needs no new select(). Then "Early" goes from row 5 to 4.
    select(1);
    prefs().cmdUpDown[1]->click();
    EXPECT_EQ(selectedRow(), 2);
    // The row that took the old place must not stay selected, or two rows would look chosen.
    EXPECT_FALSE(list().ListItems().Item(1).Selected());
    prefs().cmdUpDown[1]->click();
    EXPECT_EQ(selectedRow(), 3);
    select(5);
    prefs().cmdUpDown[0]->click();
    EXPECT_EQ(selectedRow(), 4);
    EXPECT_EQ(listRows(list()), (QVector<QStringList>{{"Years", "4", "4 Years", "5"},
                                                      {"Months", "6", "Half a year", "4"},
                                                      {"Days", "1", "Tomorrow", "2"},
                                                      {"Time of day", "07:15", "Early", "1"},
                                                      {"Days", "3", "Three days", "2"}}));

    // OK writes the list in its order, numbered from 1, each shortcut with its own code.
    prefs().OKButton->click();
    // The numbers come from the positions and not from the old indexes: "Tomorrow" was stored as 1
    // and is now 3.
    EXPECT_EQ(storedShortcuts(), (QVector<StoredShortcut>{{1, 5, "4", "4 Years"},
                                                          {2, 4, "6", "Half a year"},
                                                          {3, 2, "1", "Tomorrow"},
                                                          {4, 1, "07:15", "Early"},
                                                          {5, 2, "3", "Three days"}}));
    // The closed dialog is deleted through the event loop, so that has to run before isLoaded()
    // can be false.
    processDeferredDeletes();
    EXPECT_FALSE(frmPreferences::isLoaded());
    // The next opening shows them in that order.
    EXPECT_EQ(displays(), (QStringList{"4 Years", "Half a year", "Tomorrow", "Early", "Three days"}));
}

TEST_F(ShortcutList, DeletingToEmptyDisablesEditAndDeleteAndOkEmptiesTheTable)
{
    addShortcut(1, 2, "1", "Tomorrow");
    addShortcut(2, 2, "2", "In two days");
    prefs().cmdRelativeTimeDelete_Click();   // nothing selected: nothing happens
    EXPECT_EQ(list().ListItems().Count(), 2);
    select(1);
    prefs().cmdRelativeTimeDelete->click();
    EXPECT_EQ(displays(), QStringList{"In two days"});
    EXPECT_TRUE(boxes.messages().isEmpty());
    // One row is left, so both buttons stay on; they go off with the last one.
    expectButtons(true);
    select(1);
    prefs().cmdRelativeTimeDelete->click();
    expectButtons(false);
    prefs().OKButton->click();
    // Saving an empty list must still remove the two rows stored before.
    EXPECT_TRUE(storedShortcuts().isEmpty());
}

// The limit is 50 rows. The list starts one below it, so a single add reaches it and a single
// delete leaves it again.
TEST_F(ShortcutList, AddIsOffWhileTheListHoldsAsManyAsTheSharedTable)
{
    // Stored directly before the dialog loads, which spares 49 trips through the shortcut dialog.
    for (int i = 1; i <= 49; ++i) addShortcut(i, 2, QString::number(i), QStringLiteral("%1 days").arg(i));
    expectButtons(true, true);
    addThroughDialog(3, "1", "A week");
    EXPECT_EQ(list().ListItems().Count(), 50);
    expectButtons(true, false);
    // The handler checks the limit itself, so calling it past the disabled button adds nothing
    // either.
    prefs().cmdRelativeTimeAdd_Click();
    EXPECT_EQ(list().ListItems().Count(), 50);
    select(50);
    prefs().cmdRelativeTimeDelete->click();
    expectButtons(true, true);
}

TEST_F(ShortcutList, TextsAreStoredAsTypedAndCancelWritesNothing)
{
    addShortcut(1, 2, "1", "Old one");
    addShortcut(2, 2, "2", "Old two");
    addThroughDialog(2, "14", "Fortnight's end");
    addThroughDialog(3, "1", "'; delete from TSPreferences; --");
    // These are the two old rows, since the adds above have changed just the list in memory.
    const QVector<StoredShortcut> before = storedShortcuts();

    // Cancel after adding, editing, deleting and moving leaves the table as it was.
    select(1);
    prefs().MoveDown();
    // After the move the rows are "Old two", "Old one" and the two new ones, so row 3 is
    // "Fortnight's end".
    select(3);
    prefs().cmdRelativeTimeDelete->click();
    prefs().CancelButton->click();
    EXPECT_EQ(storedShortcuts(), before);
    // Deletes the cancelled dialog, so that the adds below start from a list freshly read from the
    // table.
    processDeferredDeletes();

    // OK keeps apostrophes and what a text would do inside a statement.
    addThroughDialog(2, "14", "Fortnight's end");
    addThroughDialog(3, "1", "'; delete from TSPreferences; --");
    prefs().OKButton->click();
    EXPECT_EQ(storedShortcuts(), (QVector<StoredShortcut>{{1, 2, "1", "Old one"},
                                                          {2, 2, "2", "Old two"},
                                                          {3, 2, "14", "Fortnight's end"},
                                                          {4, 3, "1", "'; delete from TSPreferences; --"}}));
    // An invalid value would mean that the row is gone, as it would be if the stored text had run
    // as a statement.
    EXPECT_TRUE(preference("QuickFindQuerySize").isValid());
    processDeferredDeletes();
    EXPECT_EQ(displays(), (QStringList{"Old one", "Old two", "Fortnight's end", "'; delete from TSPreferences; --"}));
}

// Saving replaces the stored rows as a whole, so a failure on the way must bring back the old ones
// and not leave a part of the new list.
TEST_F(ShortcutList, AnInsertThatFailsLeavesTheShortcutsStoredBefore)
{
    // A table that refuses one display text, so that the third insert fails.
    hostDb().Execute("drop table TSCredentialRelativetimes");
    hostDb().Execute("create table TSCredentialRelativetimes (\"Index\" INTEGER, Interval INTEGER, OffsetOrTime VARCHAR(50),"
                     " Display VARCHAR(100) CHECK (Display <> 'refused'))");
    addShortcut(1, 2, "1", "Tomorrow");
    addShortcut(2, 3, "1", "Next week");
    const QVector<StoredShortcut> before = storedShortcuts();
    // The list now holds four rows with the refused one last, so the inserts before it succeed and
    // have to be undone as well.
    addThroughDialog(2, "5", "Five days");
    addThroughDialog(2, "6", "refused");
    // Belongs to another group of settings, which is how the end of the test can tell that saving
    // went on after the failure.
    prefs().chkEnablePrintControl->setChecked(true);
    prefs().OKButton->click();

    EXPECT_EQ(storedShortcuts(), before);
    // The failure is reported once, under the name of the procedure that writes the shortcuts.
    EXPECT_EQ(reportedProcedures(boxes), QStringList{"frmPreferences.SaveRelativeTimes"});
    // The groups after it are still written.
    EXPECT_EQ(printDefaults().enable, 1);
}
