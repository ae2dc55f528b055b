// The expiration-date dialog: its presets, the cover over the picker, and the three forms of its answer.
#include "CredentialDialogsFixture.h"

#include "platform/window/Window.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace credentialdialogs_test;
using Expiration = RecordingEditor::Expiration;

namespace {

// Differs from the fixed clock in both day and time, so a picker that a shortcut has moved can be
// told from one left alone.
const QDateTime Preset(QDate(2027, 4, 1), QTime(17, 45));

// Adds three shortcuts to the fresh database but no date fields; a test that needs those calls
// dateFields() before showing the dialog.
class ExpirationDate : public CredentialDialogsTest {
protected:
    void SetUp() override
    {
        CredentialDialogsTest::SetUp();
        addShortcut(1, 2, "7", "In a week");
        addShortcut(2, 1, "18:00", "Tonight");
        // Same interval and offset as slot 1. A template holding 2 and "7" matches both, and the
        // tests expect the first, slot 1, to be selected.
        addShortcut(3, 2, "7", "Also a week");
    }
    void dateFields()
    {
        // The dialog lists fields of type 7 as date fields. 16 comes first and is the one selected
        // when the editor names no listed field.
        setFieldType(16, 7, "Hire date");
        setFieldType(18, 7, "Contract end");
    }
    // Fetched anew on each call, because OK, Cancel and Unload end the current instance and a kept
    // reference would dangle.
    frmSetExpirationDate& dialog() { return frmSetExpirationDate::instance(); }
    void show(int16_t udf, bool isTemplate, int16_t interval, const QString& offset, const QDateTime& date = Preset)
    {
        dialog().ShowForm(&editor, date, udf, isTemplate, interval, offset);
    }
    // Picks by the slot stored as item data, not by position. An unknown slot gives index -1,
    // which clears the selection.
    void chooseShortcut(int slot) { dialog().cmbDateHelper->setCurrentIndex(dialog().cmbDateHelper->findData(slot)); }
    // 0 can stand for "nothing selected" because the slots and field numbers used here start at 1.
    int selectedData(QComboBox* combo) { return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt(); }
    // Asks for the cover's own hidden flag, which does not depend on whether the dialog around it
    // is on screen.
    bool covered() { return !dialog().txtDateOverlay->isHidden(); }
};

} // namespace

TEST_F(ExpirationDate, PresetsFollowTheExpirationTheEditorHolds)
{
    struct Case {
        const char* what;
        bool fields;
        // The field the expiration follows, 0 for none.
        int16_t udf;
        bool isTemplate;
        // Goes with offset: -1 and an empty offset mean no shortcut.
        int16_t interval;
        const char* offset;
        // What the dialog shows.
        bool onDate, udfOptionEnabled;
        int shortcut;   // the selected shortcut's slot, 0 for none
        bool cover, pickerEnabled, shortcutsEnabled, fieldsEnabled;
        int field;      // the selected field, 0 for none
        bool warning;
    };
    // A shortcut is matched only for a template: 2 and "7" select slot 1 there and nothing for a
    // credential. The offset must match exactly, so the trailing blank in "18:00 " is enough to
    // lose slot 2. A field number wins over a shortcut, as with 18 beside 2 and "7". Field 3 is
    // not in the list, so the option stays on the field side with the first entry, 16, selected.
    const Case cases[] = {
        {"credential with a date", true, 0, false, -1, "", true, true, 0, false, true, true, false, 16, false},
        {"template with a shortcut", true, 0, true, 2, "7", true, true, 1, true, true, true, false, 16, false},
        {"template, time of day", true, 0, true, 1, "18:00", true, true, 2, true, true, true, false, 16, false},
        {"template, no such shortcut", true, 0, true, 2, "9", true, true, 0, false, true, true, false, 16, false},
        {"template, offset case counts", true, 0, true, 1, "18:00 ", true, true, 0, false, true, true, false, 16, false},
        {"credential with an interval", true, 0, false, 2, "7", true, true, 0, false, true, true, false, 16, false},
        {"follows a date field", true, 18, false, -1, "", false, true, 0, true, false, false, true, 18, false},
        {"template follows a date field", true, 18, true, 2, "7", false, true, 0, true, false, false, true, 18, false},
        {"follows a field no longer a date", true, 3, false, -1, "", false, true, 0, true, false, false, true, 16, false},
        {"no date field, follows one", false, 5, false, -1, "", false, false, 0, true, false, false, true, 0, true},
        {"no date field", false, 0, true, 2, "7", true, false, 1, true, true, true, false, 0, true},
    };
    for (const Case& c : cases) {
        // Each case starts without date fields and adds them only if it asks for them.
        hostDb().Execute("delete from UserDefinedFieldSetup where Type = 7");
        if (c.fields) dateFields();
        show(c.udf, c.isTemplate, c.interval, QString::fromLatin1(c.offset));
        frmSetExpirationDate& d = dialog();
        EXPECT_TRUE(d.isVisible()) << c.what;
        EXPECT_EQ(d.Option1[0]->isChecked(), c.onDate) << c.what;
        EXPECT_EQ(d.Option1[1]->isChecked(), !c.onDate) << c.what;
        EXPECT_EQ(d.Option1[1]->isEnabled(), c.udfOptionEnabled) << c.what;
        EXPECT_EQ(selectedData(d.cmbDateHelper), c.shortcut) << c.what;
        EXPECT_EQ(covered(), c.cover) << c.what;
        EXPECT_EQ(d.DTPicker1->isEnabled(), c.pickerEnabled) << c.what;
        // The picker holds the editor's date even while it is covered or disabled.
        EXPECT_EQ(d.DTPicker1->dateTime(), Preset) << c.what;
        EXPECT_EQ(d.cmbDateHelper->isEnabled(), c.shortcutsEnabled) << c.what;
        EXPECT_EQ(d.cmbUDF->isEnabled(), c.fieldsEnabled) << c.what;
        EXPECT_EQ(selectedData(d.cmbUDF), c.field) << c.what;
        EXPECT_EQ(!d.lblWarning->isHidden(), c.warning) << c.what;
        // An open dialog keeps the lists it has read, so it must go before the next case changes
        // the fields.
        frmSetExpirationDate::Unload();
        processDeferredDeletes();
    }
    // Missing date fields show only the warning label here; the message box waits until OK is
    // pressed.
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_TRUE(editor.expirations.isEmpty());
}

TEST_F(ExpirationDate, TheCoverLeavesThePickersButtonFree)
{
    // No date fields exist in this test, yet following field 18 still puts the cover up.
    show(18, false, -1, "");
    frmSetExpirationDate& d = dialog();
    const QRect picker = d.DTPicker1->geometry();
    const QRect cover = d.txtDateOverlay->geometry();
    EXPECT_EQ(cover.topLeft(), picker.topLeft());
    EXPECT_EQ(cover.height(), picker.height());
    // A twip is 1/1440 inch, so at 96 dpi 235 twips are about 15.7 pixels; the tolerance of 1
    // takes up the rounding.
    EXPECT_NEAR(cover.width(), picker.width() - platform::window::twipsToPixelsX(235), 1);
    EXPECT_FALSE(d.txtDateOverlay->isEnabled());
    EXPECT_TRUE(d.txtDateOverlay->text().isEmpty());
    EXPECT_EQ(d.DTPicker1->displayFormat(), QStringLiteral("M/d/yyyy hh:mm AP"));
    EXPECT_EQ(platform::window::ownerOf(&d), editor.hwnd());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Set Expiration Date"));
    EXPECT_FALSE(d.isModal());
}

TEST_F(ExpirationDate, OkAnswersInOneOfThreeForms)
{
    dateFields();
    // The expected answer reads: text, field number, field caption, interval, offset. A date fills
    // only the text, a field adds its number and caption, and a shortcut adds its interval and
    // offset.
    struct Case {
        const char* what;
        int16_t udf;
        bool isTemplate;
        int16_t interval;
        const char* offset;
        // Runs between the showing and the click on OK; an empty one accepts the presets.
        std::function<void(frmSetExpirationDate&)> act;
        Expiration expected;
    };
    // A template keeps a shortcut relative: slot 2 answers "Tonight" with 1 and "18:00". A
    // credential gets it worked out against the clock: slot 1 gives 3/15/2027 08:30 plus seven
    // days, 3/22/2027 08:30 AM, and slot 2 gives 6 PM on the same day. With 4 and "6" no shortcut
    // matches, so the template answers with the picker's date.
    const Case cases[] = {
        {"a fixed date", 0, false, -1, "", [](auto&) {}, {"4/1/2027 05:45 PM", 0, "", 0, ""}},
        {"a template's shortcut kept", 0, true, 2, "7", [](auto&) {}, {"In a week", 0, "", 2, "7"}},
        {"a template's shortcut chosen", 0, true, -1, "",
         [](auto& d) { d.cmbDateHelper->setCurrentIndex(d.cmbDateHelper->findData(2)); }, {"Tonight", 0, "", 1, "18:00"}},
        {"a template's shortcut dropped by a new date", 0, true, 2, "7",
         [](auto& d) { d.DTPicker1->setDateTime(QDateTime(QDate(2028, 1, 2), QTime(9, 5))); },
         {"1/2/2028 09:05 AM", 0, "", 0, ""}},
        {"a template without its shortcut", 0, true, 4, "6", [](auto&) {}, {"4/1/2027 05:45 PM", 0, "", 0, ""}},
        {"a credential's shortcut moves the picker", 0, false, -1, "",
         [](auto& d) { d.cmbDateHelper->setCurrentIndex(d.cmbDateHelper->findData(1)); }, {"3/22/2027 08:30 AM", 0, "", 0, ""}},
        {"a credential's time of day", 0, false, -1, "",
         [](auto& d) { d.cmbDateHelper->setCurrentIndex(d.cmbDateHelper->findData(2)); }, {"3/15/2027 06:00 PM", 0, "", 0, ""}},
        {"a date field kept", 16, false, -1, "", [](auto&) {}, {"4/1/2027 05:45 PM", 16, "Hire date", 0, ""}},
        {"a date field chosen", 0, true, 2, "7",
         [](auto& d) {
             // Going over to the field side also drops the template's shortcut: 2 and "7" are
             // missing from the answer.
             d.Option1[1]->click();
             // 18 rather than 16, which is preselected and would not show that the choice counted.
             d.cmbUDF->setCurrentIndex(d.cmbUDF->findData(18));
         },
         {"4/1/2027 05:45 PM", 18, "Contract end", 0, ""}},
        {"back to a date", 18, false, -1, "", [](auto& d) { d.Option1[0]->click(); }, {"4/1/2027 05:45 PM", 0, "", 0, ""}},
    };
    for (const Case& c : cases) {
        // The editor gathers answers across cases, so the count of one below needs an empty list.
        editor.expirations.clear();
        show(c.udf, c.isTemplate, c.interval, QString::fromLatin1(c.offset));
        c.act(dialog());
        dialog().OKButton->click();
        // Stops the test here on failure, since the next line reads element 0.
        ASSERT_EQ(editor.expirations.size(), 1) << c.what;
        EXPECT_EQ(editor.expirations[0], c.expected) << c.what;
        EXPECT_FALSE(frmSetExpirationDate::isLoaded()) << c.what;
        processDeferredDeletes();
    }
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(ExpirationDate, ChoosingAShortcutCoversOrMovesThePicker)
{
    // For a template the shortcut stays relative, so the picker is covered and keeps its date.
    show(0, true, -1, "");
    chooseShortcut(1);
    EXPECT_TRUE(covered());
    EXPECT_EQ(dialog().DTPicker1->dateTime(), Preset);
    // A new date replaces the shortcut: the cover goes and the selection is cleared.
    dialog().DTPicker1->setDateTime(Preset.addDays(1));
    EXPECT_FALSE(covered());
    EXPECT_EQ(selectedData(dialog().cmbDateHelper), 0);
    frmSetExpirationDate::Unload();
    processDeferredDeletes();

    // For a credential the shortcut moves the picker instead. That move must not count as a new
    // date typed by the user, or slot 2 would lose its selection.
    show(0, false, -1, "");
    chooseShortcut(2);
    EXPECT_FALSE(covered());
    EXPECT_EQ(dialog().DTPicker1->dateTime(), QDateTime(QDate(2027, 3, 15), QTime(18, 0)));
    EXPECT_EQ(selectedData(dialog().cmbDateHelper), 2);
}

TEST_F(ExpirationDate, WithoutDateFieldsTheFieldOptionIsRefused)
{
    // Field 5 is not in the empty list, so the dialog opens on the field side with nothing to
    // select.
    show(5, false, -1, "");
    dialog().OKButton->click();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("No DATE UDFs in list"));
    EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), int(ui::vbExclamation));
    EXPECT_EQ(boxes.messages()[0].title, ui::applicationTitle());
    EXPECT_TRUE(editor.expirations.isEmpty());
    // A refused OK leaves the dialog open, so the user can still switch to a date.
    EXPECT_TRUE(frmSetExpirationDate::isLoaded());
    EXPECT_TRUE(dialog().isVisible());
    // The date side needs no field: the cover lifts and the same button now answers with the
    // preset.
    dialog().Option1[0]->click();
    EXPECT_FALSE(covered());
    dialog().OKButton->click();
    EXPECT_EQ(editor.expirations, (QVector<Expiration>{{"4/1/2027 05:45 PM", 0, "", 0, ""}}));
}

TEST_F(ExpirationDate, CancelEscapeAndTheCloseBoxAnswerNothing)
{
    // Escape is sent to a child control, so it has to find its way up to the dialog.
    const std::function<void(frmSetExpirationDate&)> endings[] = {
        [](auto& d) { d.CancelButton->click(); },
        [](auto& d) { QTest::keyClick(d.cmbUDF, Qt::Key_Escape); },
        [](auto& d) { d.close(); },
    };
    for (const auto& end : endings) {
        // OK would have answered "In a week" from this state, so an empty list shows that the
        // ending held the answer back.
        show(0, true, 2, "7");
        end(dialog());
        EXPECT_FALSE(frmSetExpirationDate::isLoaded());
        processDeferredDeletes();
    }
    EXPECT_TRUE(editor.expirations.isEmpty());
}

TEST_F(ExpirationDate, AShowingOfTheOpenDialogKeepsItsListsAndTheEditorsWindowTakesItAlong)
{
    dateFields();
    show(0, false, -1, "");
    // Both rows arrive while the dialog is open. The second showing still counts 3 shortcuts and 2
    // fields; only a new instance sees 4 and 3.
    addShortcut(4, 3, "1", "Next week");
    setFieldType(19, 7, "Visa end");
    show(16, true, 2, "7");
    EXPECT_EQ(dialog().cmbDateHelper->count(), 3);
    EXPECT_EQ(dialog().cmbUDF->count(), 2);
    EXPECT_EQ(selectedData(dialog().cmbUDF), 16);
    dialog().cmdHelp->click();
    EXPECT_EQ(host->helpContexts(), QVector<int32_t>{248});
    frmSetExpirationDate::Unload();
    processDeferredDeletes();

    // A new showing reads them again.
    show(0, false, -1, "");
    EXPECT_EQ(dialog().cmbDateHelper->count(), 4);
    EXPECT_EQ(dialog().cmbUDF->count(), 3);

    // The editor's window goes: the dialog goes with it and answers nobody.
    editor.destroyWindow();
    processDeferredDeletes();
    EXPECT_FALSE(frmSetExpirationDate::isLoaded());
    EXPECT_TRUE(editor.expirations.isEmpty());
}

TEST_F(ExpirationDate, InDesignModeOkSelectsItselfAndAnswersNothing)
{
    // Switched on before the dialog is created.
    host->settings().enableCustomize = true;
    show(0, false, -1, "");
    frmSetExpirationDate& d = dialog();
    d.Customization->Localizer->BeginDesign();
    // Sends real mouse events, which design mode can catch; click() would trigger the button
    // directly.
    QTest::mouseClick(d.OKButton, Qt::LeftButton);
    EXPECT_EQ(d.Customization->Localizer->SelectedControl(), d.OKButton);
    EXPECT_TRUE(editor.expirations.isEmpty());
    d.Customization->Localizer->EndDesign();
    // The same click answers once design mode has ended, so the button was only held back.
    QTest::mouseClick(d.OKButton, Qt::LeftButton);
    EXPECT_EQ(editor.expirations.size(), 1);
}
