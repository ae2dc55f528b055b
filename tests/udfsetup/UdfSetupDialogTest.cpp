// The setup window: the grid's rows and cell editors, the number of fields, OK with its steps and its
// save, and the lock released on every way out.
#include "UdfSetupDialogFixture.h"

#include "platform/window/Window.h"

#include <QApplication>
#include <QScrollBar>

namespace {

// Drives the setup window as a user would: open() takes the lock and loads the grid, click() opens
// a cell's editor, and the next click, a scroll or OK closes that editor and writes its value back
// to the grid. The grid, RowInfo and ListTexts hold the pending state, while the field() helper
// reads what is stored. Captions, types and the other columns reach the database only when OK is
// clicked or SaveToDatabase is called, but a new number of fields is applied at once and survives
// Cancel. Rows must be prepared before open(), which reads them once.
class UdfSetupDialogTest : public UdfSetupDialogFixture {};

TEST_F(UdfSetupDialogTest, RowsShowTheStoredDefinitions)
{
    // Colour 255 has only its lowest byte set, which is the red part in this number format.
    exec(QStringLiteral("update UserDefinedFieldSetup set caption = '  Badge  ', Type = 2, Required = 1, color = 255,"
                        " ListDefaults = 'a\r\nb' where FieldNo = 3"));
    // Neither this colour nor this type has an entry in the pickers, and tab 4 is not allowed for
    // a field up to 14.
    exec(QStringLiteral("update UserDefinedFieldSetup set Type = 1, color = 1193046, Tab = 4 where FieldNo = 5"));
    exec(QStringLiteral("update UserDefinedFieldSetup set Type = 7, Tab = 0 where FieldNo = 15"));
    exec(QStringLiteral("update UserDefinedFieldSetup set Tab = 2 where FieldNo = 16"));
    ASSERT_TRUE(open());
    // One heading row and 16 fields, so grid row n is field n.
    EXPECT_EQ(grid().Rows(), 17);
    EXPECT_EQ(grid().Cols(), 7);
    EXPECT_EQ(dialog().txtNumberUDFs->text(), QStringLiteral("16"));
    EXPECT_EQ((QStringList{cell(3, 0), cell(3, 1), cell(3, 3), cell(3, 4), cell(3, 5), cell(3, 6)}),
              (QStringList{"3", "Badge", "Red", "Drop Down List", "Edit list...", "General"}));
    EXPECT_TRUE(dialog().RowInfo()[3].Required);
    // The cell shows only "Edit list..."; the items themselves are held apart, with their line
    // breaks as stored.
    EXPECT_EQ(dialog().ListTexts()[3], QStringLiteral("a\r\nb"));
    // Values without a picker entry are shown as Black and Text, and the field's tab as General.
    // This is only how they are displayed: the stored numbers are kept until something is picked.
    EXPECT_EQ((QStringList{cell(5, 3), cell(5, 4), cell(5, 5), cell(5, 6)}), (QStringList{"Black", "Text", "(none)", "General"}));
    EXPECT_EQ(cell(15, 6), QStringLiteral("General"));   // a field above 14 stored on the General tab
    EXPECT_EQ(cell(16, 6), QStringLiteral("TAB 2"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Caption"));
    // The cell properties read below belong to the current cell, so row and column have to be set
    // first.
    grid().setRow(3);
    grid().setCol(3);
    EXPECT_EQ(grid().CellForeColor(), QColor(255, 0, 0));
    grid().setCol(2);
    // Whether a field is required is drawn as a picture, so column 2 has no text to compare.
    EXPECT_FALSE(grid().CellPicture().isNull());
    grid().setRow(0);
    EXPECT_TRUE(grid().CellFontBold());
}

TEST_F(UdfSetupDialogTest, EachCellOpensItsEditorAndLeavingWritesItBack)
{
    exec(QStringLiteral("update UserDefinedFieldSetup set ListDefaults = 'old items' where FieldNo = 4"));
    exec(QStringLiteral("update UserDefinedFieldSetup set Type = 0, ListDefaults = 'x' where FieldNo = 6"));
    ASSERT_TRUE(open());

    click(2, 1);
    ASSERT_TRUE(dialog().txtCaption->isVisible());
    EXPECT_EQ(dialog().txtCaption->text(), QStringLiteral("User Defined Field 2"));
    dialog().txtCaption->setText(QStringLiteral("Locker"));
    click(2, 2);                                   // the next click closes the caption box and toggles
    EXPECT_FALSE(dialog().txtCaption->isVisible());
    EXPECT_EQ(cell(2, 1), QStringLiteral("Locker"));
    EXPECT_TRUE(dialog().RowInfo()[2].Required);
    click(2, 2);
    EXPECT_FALSE(dialog().RowInfo()[2].Required);

    click(2, 3);
    ASSERT_TRUE(dialog().cmbColor->isVisible());
    EXPECT_EQ(dialog().cmbColor->currentText(), QStringLiteral("Black"));
    dialog().cmbColor->setCurrentIndex(dialog().cmbColor->findText(QStringLiteral("Green")));
    // An editor lies over its cell and would stay behind when the grid moves, so scrolling has to
    // close it, with its choice written back.
    dialog().grdTable_Scroll();                   // scrolling closes the editor
    EXPECT_FALSE(dialog().cmbColor->isVisible());
    EXPECT_EQ(cell(2, 3), QStringLiteral("Green"));
    EXPECT_EQ(dialog().RowInfo()[2].Color, 0x008000);

    // Opening the type picker on a non-list row empties its stored items.
    click(4, 4);
    ASSERT_TRUE(dialog().cmbFieldType->isVisible());
    EXPECT_EQ(dialog().ListTexts()[4], QString());
    dialog().cmbFieldType->setCurrentIndex(dialog().cmbFieldType->findText(QStringLiteral("Drop Down")));
    // Picking a type changes the list cell and the row's type at once. The type cell itself gets
    // its text only when the picker is left, which the next click does.
    EXPECT_EQ(cell(4, 5), QStringLiteral("Edit list..."));
    EXPECT_EQ(dialog().RowInfo()[4].Type, 0);
    click(4, 5);                                   // the list editor, four cells tall
    EXPECT_FALSE(dialog().cmbFieldType->isVisible());
    EXPECT_EQ(cell(4, 4), QStringLiteral("Drop Down"));
    ASSERT_TRUE(dialog().txtListDefaults->isVisible());
    // The grid gives its cell height in twips, so it is converted to pixels before the comparison.
    EXPECT_EQ(dialog().txtListDefaults->height(), 4 * platform::window::twipsToPixelsY(grid().CellHeight()));
    dialog().txtListDefaults->setPlainText(QStringLiteral("one\ntwo"));
    // The handler takes the key by reference and sets it to 0 to have it dropped, so a variable is
    // needed and is checked after the call.
    int16_t enter = 13;
    dialog().txtListDefaults_KeyPress(enter);     // Enter closes the editor and is swallowed
    EXPECT_EQ(enter, 0);
    EXPECT_FALSE(dialog().txtListDefaults->isVisible());
    // The editor parts its lines with a line feed alone; they are held with a carriage return and
    // line feed, as in the database.
    EXPECT_EQ(dialog().ListTexts()[4], QStringLiteral("one\r\ntwo"));

    // A row of a non-list kind opens no list editor; its type picker keeps a list kind's items.
    click(5, 5);
    EXPECT_FALSE(dialog().txtListDefaults->isVisible());
    click(6, 4);
    // Field 6 is a list kind, so opening its type picker leaves the items alone, unlike row 4
    // above.
    EXPECT_EQ(dialog().ListTexts()[6], QStringLiteral("x"));

    click(15, 6);
    ASSERT_TRUE(dialog().cmbTab->isVisible());
    EXPECT_EQ(dialog().cmbTab->currentText(), QStringLiteral("TAB 1"));
    // The picker starts with TAB 1 at index 0, so index 2 is TAB 3.
    dialog().cmbTab->setCurrentIndex(2);
    // The open tab picker is closed and written back before the new cell is looked at, so row 15
    // gets TAB 3 although this click is refused.
    click(14, 6);                                  // rows 1 to 14 stay on the General tab
    EXPECT_EQ(cell(15, 6), QStringLiteral("TAB 3"));
    EXPECT_FALSE(dialog().cmbTab->isVisible());
    EXPECT_EQ(messageTexts(), QStringList{"UDFs 1 - 14 must appear on the General tab"});
    EXPECT_EQ(boxes.messages()[0].style, int(ui::vbInformation));

    click(0, 1);                                   // a heading opens nothing
    click(3, 0);                                   // nor the number column
    // Neither of the two clicks may leave an editor open, whichever kind it is.
    for (QWidget* editor : dialog().cellEditors()) EXPECT_FALSE(editor->isVisible());
}

TEST_F(UdfSetupDialogTest, AListLineOverTheLimitIsRefusedWhenTypedAndWarnedWhenPasted)
{
    exec(QStringLiteral("update UserDefinedFieldSetup set Type = 0 where FieldNo = 7"));
    ASSERT_TRUE(open());
    click(7, 5);
    ASSERT_TRUE(dialog().txtListDefaults->isVisible());
    dialog().txtListDefaults->setPlainText(QString(50, QLatin1Char('a')));
    // Setting the text leaves the cursor at the start. The key handler judges the line the cursor
    // is in, so it has to be moved to the end.
    dialog().txtListDefaults->moveCursor(QTextCursor::End);
    int16_t key = 'b';
    dialog().txtListDefaults_KeyPress(key);
    EXPECT_EQ(key, 0);                             // the 51st character
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].style, int(ui::vbExclamation));
    int16_t lineBreak = 10, backspace = 8;
    // A line break and a backspace do not lengthen the line, so they pass even when it is full.
    dialog().txtListDefaults_KeyPress(lineBreak);
    dialog().txtListDefaults_KeyPress(backspace);
    EXPECT_EQ(lineBreak, 10);
    EXPECT_EQ(backspace, 8);
    // The second line's 49 characters and its line feed make 50.
    dialog().txtListDefaults->setPlainText(QString(50, QLatin1Char('a')) + QLatin1Char('\n') + QString(48, QLatin1Char('c')));
    dialog().txtListDefaults->moveCursor(QTextCursor::End);
    key = 'c';
    dialog().txtListDefaults_KeyPress(key);
    // The second line has 48 characters and its line feed, 49 in all; one more makes 50 and is let
    // through.
    EXPECT_EQ(key, int16_t('c'));
    key = 'c';
    dialog().txtListDefaults->setPlainText(QString(50, QLatin1Char('a')) + QLatin1Char('\n') + QString(49, QLatin1Char('c')));
    dialog().txtListDefaults->moveCursor(QTextCursor::End);
    dialog().txtListDefaults_KeyPress(key);
    // With 49 characters and the line feed the line is at 50, so the next key is refused. Typed
    // lines after the first thus end one character earlier.
    EXPECT_EQ(key, 0);

    // A pasted line of 60 is kept, warned about when the editor closes, and cut to 50 when saved.
    boxes.clear();
    // Setting the text passes by the key handler, just as pasting does.
    dialog().txtListDefaults->setPlainText(QString(60, QLatin1Char('p')));
    // False reports the line that is too long, yet the text has been written back: callers that
    // must stop have to look at the result.
    EXPECT_FALSE(dialog().LeaveCellEdit());
    EXPECT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(dialog().ListTexts()[7], QString(60, QLatin1Char('p')));
    ASSERT_TRUE(dialog().SaveToDatabase());
    EXPECT_EQ(field(7, "ListDefaults"), QString(50, QLatin1Char('p')));
}

TEST_F(UdfSetupDialogTest, TheNumberOfFieldsChangesAtOnceWithinItsRange)
{
    ASSERT_TRUE(open());
    // The cases run in order on one window, each starting from what the one before left: 20 is
    // reached from 16, and 18 is first turned down and then accepted. An answer of 0 means that no
    // question is expected.
    struct Case { const char* typed; int answer; int fieldsAfter; int rowsAfter; bool rangeMessage; bool warning; } cases[] = {
        {"", 0, 16, 17, true, false},
        {"5", 0, 16, 17, true, false},
        {"13", 0, 16, 17, true, false},
        {"16", 0, 16, 17, false, false},               // the stored number: nothing, no message
        {"20", 0, 20, 21, false, false},
        {"18", ui::vbCancel, 20, 21, false, true},
        {"18", ui::vbOK, 18, 19, false, true},
        {"1000", 0, 100, 101, false, false},           // the box takes three digits
        {"14", ui::vbOK, 14, 15, false, true},
    };
    for (const auto& c : cases) {
        boxes.clear();
        // An answer is queued only where a question is expected, so none is left over for a later
        // case.
        if (c.answer) boxes.answer(c.answer);
        dialog().txtNumberUDFs->setText(QString::fromUtf8(c.typed));
        dialog().cmdUDFApply_Click();
        EXPECT_EQ(fieldCount(), c.fieldsAfter) << c.typed;
        // The grid has to follow at once, with the heading row on top of the fields.
        EXPECT_EQ(grid().Rows(), c.rowsAfter) << c.typed;
        const auto shown = boxes.messages();
        EXPECT_EQ(shown.size(), (c.rangeMessage || c.warning) ? 1 : 0) << c.typed;
        if (c.rangeMessage && !shown.isEmpty()) {
            EXPECT_EQ(shown[0].text, QStringLiteral("The number of UDFs must be between 14 and 999"));
            EXPECT_EQ(shown[0].title, QStringLiteral("Range Error"));
        }
        if (c.warning && !shown.isEmpty()) {
            // Both branches give the number typed: after OK the field count equals it, and after
            // Cancel it is taken from the text. For "18" the warning names 18 either way.
            EXPECT_EQ(shown[0].text, host->GRS(3497, QString::number(fieldCount() == c.fieldsAfter && c.answer == ui::vbOK
                                                                          ? c.fieldsAfter : QString::fromUtf8(c.typed).toInt()),
                                               QStringLiteral("\r\n"), {}, {}, {}, {}, {}, {}, {}));
            EXPECT_EQ(shown[0].style, int(ui::vbOKCancel | ui::vbExclamation));
        }
    }
    // Fields added are loaded from the database; every person has a value row for them.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserDefinedFields where UserID = 301")).toInt(), 14);
    // Leaving with Cancel keeps the change.
    dialog().CancelButton_Click();
    EXPECT_EQ(fieldCount(), 14);
    EXPECT_FALSE(setupLockHeld());
}

TEST_F(UdfSetupDialogTest, OkSavesEveryColumnAndRefreshesThenCloses)
{
    exec(QStringLiteral("update UserDefinedFieldSetup set color = 1193046, Type = 1 where FieldNo = 9"));
    exec(QStringLiteral("update UserDefinedFieldSetup set Type = 3, ListDefaults = 'b\r\na' where FieldNo = 10"));
    ASSERT_TRUE(open());
    // Column 1 is the caption, 2 the required mark, 4 the type and 6 the tab. Each click also
    // closes the editor opened by the one before.
    click(15, 1);
    dialog().txtCaption->setText(QStringLiteral("  Locker  "));
    click(15, 2);
    click(15, 4);
    dialog().cmbFieldType->setCurrentIndex(dialog().cmbFieldType->findText(QStringLiteral("Numeric")));
    click(15, 6);
    dialog().cmbTab->setCurrentIndex(dialog().cmbTab->findText(QStringLiteral("TAB 4")));
    // The tab picker is still open at this point, so OK has to close it and take over TAB 4 before
    // it saves.
    dialog().OKButton_Click();

    EXPECT_FALSE(frmUDFSetup::isLoaded());
    EXPECT_FALSE(setupLockHeld());
    // The caption has lost its outer blanks, one click turned Required from 0 to 1, Numeric is
    // stored as 8 and TAB 4 as 4. The colour was never opened and stays 0.
    EXPECT_EQ((QStringList{field(15, "caption"), field(15, "Required"), field(15, "Type"), field(15, "Tab"), field(15, "color")}),
              (QStringList{"Locker", "1", "8", "4", "0"}));
    // A colour and a type no picker entry carries, never picked, stay as stored; so do list items.
    EXPECT_EQ(field(9, "color"), QStringLiteral("1193046"));
    EXPECT_EQ(field(9, "Type"), QStringLiteral("1"));
    EXPECT_EQ(field(10, "ListDefaults"), QStringLiteral("b\r\na"));
    EXPECT_EQ(field(3, "ListDefaults"), QString());
    EXPECT_EQ(field(3, "Tab"), QStringLiteral("0"));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(UdfSetupDialogTest, OkStopsAtTheFirstStepThatFails)
{
    exec(QStringLiteral("update UserDefinedFieldSetup set Type = 0 where FieldNo = 8"));
    // This text is harmless while field 15 holds text; it comes into conflict once the type is
    // changed to Numeric further down.
    setValue(301, 15, QStringLiteral("not a number"));
    ASSERT_TRUE(open());

    // 1: the open list editor holds a line that is too long.
    click(8, 5);
    // One character over the limit of 50 is enough to make OK stop while closing the editor,
    // before anything is stored.
    dialog().txtListDefaults->setPlainText(QString(51, QLatin1Char('z')));
    dialog().OKButton_Click();
    EXPECT_TRUE(frmUDFSetup::isLoaded());
    EXPECT_EQ(field(8, "ListDefaults"), QString());

    // 2: a blank caption.
    boxes.clear();
    click(2, 1);
    dialog().txtCaption->setText(QStringLiteral("   "));
    dialog().OKButton_Click();
    EXPECT_EQ(messageTexts(), QStringList{"One or more captions are blank. All captions must have a value."});
    EXPECT_TRUE(frmUDFSetup::isLoaded());
    // The blank caption has to be replaced, or the steps after it would never be reached.
    click(2, 1);
    dialog().txtCaption->setText(QStringLiteral("Two"));

    // 3: the number out of range.
    boxes.clear();
    dialog().txtNumberUDFs->setText(QStringLiteral("9"));
    dialog().OKButton_Click();
    EXPECT_EQ(messageTexts(), QStringList{"The number of UDFs must be between 14 and 999"});
    // "Two" is in the grid only: OK stopped at the number, before the save.
    EXPECT_EQ(field(2, "caption"), QStringLiteral("User Defined Field 2"));

    // 4 and 5: Cancel at the removal warning goes on; a stored value that conflicts with a new type
    // stops the save once its list is closed, and the setup stays open.
    boxes.clear();
    // 15 is below the 16 fields there are, so OK asks before it removes field 16. Cancel keeps the
    // field but does not end OK.
    dialog().txtNumberUDFs->setText(QStringLiteral("15"));
    boxes.answer(ui::vbCancel);
    click(15, 4);
    dialog().cmbFieldType->setCurrentIndex(dialog().cmbFieldType->findText(QStringLiteral("Numeric")));
    int shownChecks = 0;
    boxes.onModal = [&](QDialog* d) {
        ++shownChecks;
        EXPECT_EQ(d->objectName(), QStringLiteral("frmExistingUDFValidation"));
        // The check is left without clearing, so its list still has a row when OK looks at the
        // count.
        return 0;
    };
    dialog().OKButton_Click();
    EXPECT_EQ(shownChecks, 1);
    EXPECT_EQ(fieldCount(), 16);
    EXPECT_TRUE(frmUDFSetup::isLoaded());
    // OK unloads the check itself, as closing that window only hides it. The next OK therefore
    // starts with a new list.
    EXPECT_FALSE(frmExistingUDFValidation::isLoaded());
    EXPECT_EQ(field(15, "Type"), QStringLiteral("-1"));

    // Cleared in the check: the save goes on.
    boxes.onModal = [&](QDialog* d) {
        boxes.answer(ui::vbYes);
        // Clear empties person 301's value and fills the list again. It is now empty, and that is
        // what lets OK go on to the save.
        static_cast<frmExistingUDFValidation*>(d)->cmdClear_Click();
        return 0;
    };
    // Back to the present number of fields, so no removal warning comes up and the only answer
    // needed is the one for Clear.
    dialog().txtNumberUDFs->setText(QStringLiteral("16"));
    dialog().OKButton_Click();
    EXPECT_FALSE(frmUDFSetup::isLoaded());
    EXPECT_EQ(field(15, "Type"), QStringLiteral("8"));
    EXPECT_EQ(field(2, "caption"), QStringLiteral("Two"));
    EXPECT_EQ(valueOf(301, 15), QVariant(QString()));
}

// The host, except that its date pattern cannot be read.
class NoDatePatternHost : public host::StandInHost {
public:
    using host::StandInHost::StandInHost;
    // Every other call goes to the ordinary host, so the date check is the part that meets the
    // error.
    QString GetDateFormat() override
    {
        throw platform::ComError(platform::errnum::AutomationException, QStringLiteral("no pattern"), QStringLiteral("host"));
    }
};

TEST_F(UdfSetupDialogTest, AnErrorInTheCheckOfStoredValuesStopsTheSave)
{
    setValue(301, 16, QStringLiteral("3/4/2024"));
    ASSERT_TRUE(open());
    click(16, 4);
    dialog().cmbFieldType->setCurrentIndex(dialog().cmbFieldType->findText(QStringLiteral("Date")));
    // The host is swapped after the window has loaded, so opening is not affected. It uses the
    // same connection string and settings and works on the same database.
    core::g_NTConnection = std::make_shared<NoDatePatternHost>(connectionString(), options.settings);
    dialog().OKButton_Click();
    // The list is empty after an error, just as when all values conform. OK has to go by the False
    // returned, or it would save a Date type over unchecked values.
    EXPECT_TRUE(frmUDFSetup::isLoaded());
    EXPECT_EQ(field(16, "Type"), QStringLiteral("-1"));
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{"frmExistingUDFValidation.LoadNonConformingData"});
    // The fixture's own host has to be back before TearDown runs. The checks above do not leave
    // the test when they fail, so this line is reached.
    core::g_NTConnection = host;
}

TEST_F(UdfSetupDialogTest, ASaveThatFailsHalfWayLeavesTheDatabaseAsItWas)
{
    ASSERT_TRUE(open());
    // Two kinds of change are pending, a new placeholder and a new caption, so that both can be
    // seen to be undone.
    dialog().txtPlaceHolderCaption->setText(QStringLiteral("Visitor pass"));
    dialog().cmdAddPlaceHolder_Click();
    click(3, 1);
    dialog().txtCaption->setText(QStringLiteral("Changed"));
    dialog().LeaveCellEdit();
    if (engine() == adodb::Engine::SQLite) {
        // Field 16 is the last row, so the update of field 3 has already been made when the
        // trigger refuses.
        exec(QStringLiteral("create trigger refuse_16 before update on UserDefinedFieldSetup when old.FieldNo = 16"
                            " begin select raise(abort, 'refused'); end"));
    } else {
        exec(QStringLiteral("create function refuse_16() returns trigger as $$ begin"
                            " if old.FieldNo = 16 then raise exception 'refused'; end if; return new; end $$ language plpgsql"));
        exec(QStringLiteral("create trigger refuse_16 before update on UserDefinedFieldSetup for each row execute function refuse_16()"));
    }
    dialog().OKButton_Click();
    EXPECT_TRUE(frmUDFSetup::isLoaded());
    // The window is still open for another try, so it must keep its lock.
    EXPECT_TRUE(setupLockHeld());
    EXPECT_EQ(field(3, "caption"), QStringLiteral("User Defined Field 3"));
    // The placeholder belongs to the same transaction as the field rows and is undone with them.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ImagePlaceHolders")).toInt(), 0);
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{"frmUDFSetup.SaveToDatabase"});
}

TEST_F(UdfSetupDialogTest, TheLockIsReleasedOnEveryWayOut)
{
    const std::function<void(frmUDFSetup&)> ways[] = {
        [](frmUDFSetup& w) { w.OKButton_Click(); },
        [](frmUDFSetup& w) { w.CancelButton_Click(); },
        [](frmUDFSetup& w) { w.reject(); },            // Esc
        [](frmUDFSetup& w) { w.close(); },             // the close box
    };
    int way = 0;
    for (const auto& leave : ways) {
        // The caller takes the lock and the window releases it, so it has to be taken again for
        // each way out.
        ASSERT_TRUE(mPublic::LockComponent(101, 0, true, QString()));
        boxes.onModal = [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("User Defined Setup"));
            // The lock must be held for as long as the window is shown, not only while it loads.
            EXPECT_TRUE(setupLockHeld());
            leave(*static_cast<frmUDFSetup*>(d));
            return 0;
        };
        frmUDFSetup::ShowSetup(parent->hwnd());
        // The closed window is deleted later, so the deletion is run here to let the next round
        // begin with a new one.
        testsupport::processDeferredDeletes();
        EXPECT_FALSE(frmUDFSetup::isLoaded()) << way;
        EXPECT_FALSE(setupLockHeld()) << way;
        ++way;
    }
    // An opening that fails is reported and closes the window at once, the lock released.
    exec(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab, ListDefaults,"
                        " AutoSequentialValue) values (40, 'stray', -1, 0, 0, 1, '', 0)"));
    // The row stored above has number 40 while the others end at 16. The gap breaks the rule that
    // grid row n is field n, and loading the rows fails.
    ASSERT_TRUE(mPublic::LockComponent(101, 0, true, QString()));
    int shown = 0;
    // Counts the call and returns 0; the count staying at 0 proves that the window was never
    // shown.
    boxes.onModal = [&](QDialog*) { return ++shown, 0; };
    frmUDFSetup::ShowSetup(parent->hwnd());
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(setupLockHeld());
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{"frmUDFSetup.LoadGridRows"});
}

TEST_F(UdfSetupDialogTest, HelpFollowsTheTabShown)
{
    ASSERT_TRUE(open());
    dialog().Command1_Click();
    dialog().SSTab1->setCurrentIndex(1);
    dialog().Command1_Click();
    // The first tab asks for help context 48 and the second for 215, in the order of the clicks.
    EXPECT_EQ(host->helpContexts(), (QVector<int32_t>{48, 215}));
}

TEST_F(UdfSetupDialogTest, TheNumberBoxTakesDigitsAndBackspaceOnly)
{
    ASSERT_TRUE(open());
    for (int16_t key : {int16_t('0'), int16_t('9'), int16_t(8)}) {
        // The handler may overwrite its argument, so it gets a copy and the original is left for
        // the comparison.
        int16_t k = key;
        dialog().txtNumberUDFs_KeyPress(k);
        EXPECT_EQ(k, key);
    }
    for (int16_t key : {int16_t('a'), int16_t('-'), int16_t(' ')}) {
        int16_t k = key;
        dialog().txtNumberUDFs_KeyPress(k);
        // A refused key is set to 0. The minus sign is among them, so a negative number cannot be
        // typed.
        EXPECT_EQ(k, 0);
    }
}

} // namespace
