// The Preferences dialog: the print-control defaults, the quick-find size and the name-parsing field,
// read when it opens, written on OK, untouched by Cancel.
#include "PreferencesFixture.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QTest>

using namespace preferences_test;

namespace {

// Sets the preferences dialog's controls as a user would and compares them with the stored
// preferences, the print defaults in credential row 1 and the relative-time shortcuts. The form is
// a single instance that reads its settings when prefs() first creates it, so a test has to store
// its values before that call. Between rounds the form is unloaded and deferred deletions are run,
// so that the next round starts with a new one.
class PreferencesDialog : public PreferencesTest {
protected:
    frmPreferences& prefs() { return frmPreferences::instance(); }
    // Sends the event straight to the box, so the check on leaving runs at once without the window
    // being shown or having focus.
    void leave(QWidget* box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
    // An update only: without credential row 1 it changes nothing, so a test that has deleted the
    // row must insert it again first.
    void setPrintDefaults(int enable, int maximum, int confirmation)
    {
        hostDb().Execute("update UserCredentials set PrintControlEnable = ?, PrintControlMax = ?, PrintControlConfirmation = ?"
                         " where CredentialId = 1",
                         {enable, maximum, confirmation});
    }
    QStringList nameParseEntries()
    {
        QStringList texts;
        for (int i = 0; i < prefs().cmbautoNameParseUDF->count(); ++i) texts << prefs().cmbautoNameParseUDF->itemText(i);
        return texts;
    }
};

} // namespace

TEST_F(PreferencesDialog, OpensWithTheStoredSettings)
{
    // Type -1 keeps a field in the name-parsing list. Field 5 gets type 7 and drops out, and field
    // 20 joins although it is above the standard 14, so the list has 13 + 1 = 14 entries.
    setFieldType(3, -1, "Badge name");
    setFieldType(5, 7, "Hire date");
    setFieldType(20, -1, "Alias");
    struct Case {
        const char* what;
        QVariant querySize;              // null: no row
        std::optional<std::array<int, 3>> print;   // nothing: no credential row 1
        QVariant nameParse;              // null: no row
        const char* size;
        bool enable, confirm;
        const char* maximum;
        int selectedField;               // 0: none selected
    };
    // Stored values that cannot be used fall back silently. Missing rows give size 10, maximum 0
    // and both boxes unchecked, and a size of "x" reads as 0. Fields 5 and 42 are not in the list,
    // so nothing is selected.
    const Case cases[] = {
        {"all stored", QVariant("25"), std::array<int, 3>{1, 250, 1}, QVariant("3"), "25", true, true, "250", 3},
        {"field above 14", QVariant("7"), std::array<int, 3>{0, 0, 1}, QVariant("20"), "7", false, true, "0", 20},
        {"no rows", QVariant(), std::nullopt, QVariant(), "10", false, false, "0", 0},
        {"field no longer text", QVariant("12"), std::array<int, 3>{1, 0, 0}, QVariant("5"), "12", true, false, "0", 0},
        {"field gone", QVariant("x"), std::array<int, 3>{0, 9999, 0}, QVariant("42"), "0", false, false, "9999", 0},
        {"name parsing off", QVariant("50"), std::array<int, 3>{0, 1, 0}, QVariant("0"), "50", false, false, "1", 0},
    };
    for (const Case& c : cases) {
        setPreference("QuickFindQuerySize", c.querySize);
        setPreference("AutoUDFNameParse", c.nameParse);
        // Deleted in every round, so that the insert below never meets an existing row and the
        // case without one really has none.
        hostDb().Execute("delete from UserCredentials where CredentialId = 1");
        if (c.print) {
            hostDb().Execute("insert into UserCredentials (CredentialId, HostUserId, IsTemplate, IDF, HostDescription)"
                             " values (1, 0, 1, 2, 'Default Credential Template')");
            setPrintDefaults((*c.print)[0], (*c.print)[1], (*c.print)[2]);
        }
        frmPreferences& p = prefs();
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Preferences")) << c.what;
        EXPECT_EQ(p.txtQuickFindQuerySize->text(), QString::fromLatin1(c.size)) << c.what;
        EXPECT_EQ(p.chkEnablePrintControl->isChecked(), c.enable) << c.what;
        EXPECT_EQ(p.chkDisplayPrintConfirmation->isChecked(), c.confirm) << c.what;
        EXPECT_EQ(p.txtPrintMax->text(), QString::fromLatin1(c.maximum)) << c.what;
        // Field numbers start at 1, so 0 can stand for "nothing selected" in the comparison.
        EXPECT_EQ(p.cmbautoNameParseUDF->currentIndex() < 0 ? 0 : p.cmbautoNameParseUDF->currentData().toInt(), c.selectedField)
            << c.what;
        // The same in every round, because the list depends on the field types and not on the
        // stored preferences.
        EXPECT_EQ(nameParseEntries(),
                  (QStringList{"UDF 1 - User Defined Field 1", "UDF 2 - User Defined Field 2", "UDF 3 - Badge name",
                               "UDF 4 - User Defined Field 4", "UDF 6 - User Defined Field 6", "UDF 7 - User Defined Field 7",
                               "UDF 8 - User Defined Field 8", "UDF 9 - User Defined Field 9", "UDF 10 - User Defined Field 10",
                               "UDF 11 - User Defined Field 11", "UDF 12 - User Defined Field 12",
                               "UDF 13 - User Defined Field 13", "UDF 14 - User Defined Field 14", "UDF 20 - Alias"}))
            << c.what;
        frmPreferences::Unload();
        processDeferredDeletes();
    }
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(PreferencesDialog, OkWritesEveryGroup)
{
    setFieldType(3, -1, "Badge name");
    setFieldType(5, 7, "Hire date");
    struct Case {
        const char* what;
        QVariant storedNameParse;   // before the opening; null: no row
        bool rowOne;
        const char* size;
        bool enable, confirm;
        const char* maximum;
        int chooseField;            // 0: leave the list as it opened
        const char* expectedNameParse;
        int expectedMax;
    };
    // An empty maximum is stored as 0. Size 3 and maximum 10000 are outside the advertised ranges
    // and still go in as entered. Field 5 cannot be selected when the form opens, so OK replaces
    // it with 0, whereas a valid 3 that is left alone stays 3.
    const Case cases[] = {
        {"a field chosen", QVariant("0"), true, "30", true, false, "120", 3, "3", 120},
        {"no name-parsing row", QVariant(), true, "5", false, true, "0", 0, "0", 0},
        {"field no longer text", QVariant("5"), true, "50", true, true, "", 0, "0", 0},
        {"out of range stored as entered", QVariant("3"), true, "3", false, false, "10000", 0, "3", 10000},
        {"no credential row 1", QVariant("3"), false, "12", true, true, "77", 0, "3", 0},
    };
    for (const Case& c : cases) {
        setPreference("AutoUDFNameParse", c.storedNameParse);
        hostDb().Execute("delete from UserCredentials where CredentialId = 1");
        if (c.rowOne)
            hostDb().Execute("insert into UserCredentials (CredentialId, HostUserId, IsTemplate, IDF, HostDescription)"
                             " values (1, 0, 1, 2, 'Default Credential Template')");
        frmPreferences& p = prefs();
        p.txtQuickFindQuerySize->setText(QString::fromLatin1(c.size));
        p.chkEnablePrintControl->setChecked(c.enable);
        p.chkDisplayPrintConfirmation->setChecked(c.confirm);
        p.txtPrintMax->setText(QString::fromLatin1(c.maximum));
        // Skipped for 0, so those cases show what OK writes from the selection the form made
        // itself.
        if (c.chooseField) mPublic::SelectComboItemByData(*p.cmbautoNameParseUDF, c.chooseField);
        p.OKButton->click();
        processDeferredDeletes();
        EXPECT_FALSE(frmPreferences::isLoaded()) << c.what;
        EXPECT_EQ(preference("QuickFindQuerySize").toString(), QString::fromLatin1(c.size)) << c.what;
        EXPECT_EQ(preference("AutoUDFNameParse").toString(), QString::fromLatin1(c.expectedNameParse)) << c.what;
        if (c.rowOne) {
            EXPECT_EQ(printDefaults(), (PrintDefaults{c.enable ? 1 : 0, c.expectedMax, c.confirm ? 1 : 0})) << c.what;
        } else {
            // OK updates the print defaults but does not create the credential row, unlike the
            // preference rows, which it adds when they are missing.
            EXPECT_TRUE(hostDb().Execute("select 1 from UserCredentials where CredentialId = 1").EOF_()) << c.what;
        }
    }
    // Looks at reported errors only, so a range warning would not make this test fail.
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(PreferencesDialog, AMissingQuickFindRowIsCreatedByOk)
{
    // With no row the form opens showing 10, and OK stores that shown default.
    setPreference("QuickFindQuerySize", QVariant());
    prefs().OKButton->click();
    EXPECT_EQ(preference("QuickFindQuerySize").toString(), QStringLiteral("10"));
}

TEST_F(PreferencesDialog, CancelEscapeAndCloseBoxWriteNothing)
{
    setFieldType(3, -1, "Badge name");
    // Gives the dialog one shortcut to delete; the deletion must remain pending until OK.
    addShortcut(1, 2, "1", "Tomorrow");
    setPrintDefaults(1, 40, 1);
    setPreference("QuickFindQuerySize", QVariant("20"));
    setPreference("AutoUDFNameParse", QVariant());
    // Three ways to leave without OK, each run on a new form after the same edits.
    const std::function<void(frmPreferences&)> endings[] = {
        [](frmPreferences& p) { p.CancelButton->click(); },
        [](frmPreferences& p) { QTest::keyClick(p.txtPrintMax, Qt::Key_Escape); },
        [](frmPreferences& p) { p.close(); },
    };
    for (const auto& end : endings) {
        frmPreferences& p = prefs();
        p.show();
        p.txtQuickFindQuerySize->setText("45");
        p.chkEnablePrintControl->setChecked(false);
        p.txtPrintMax->setText("9");
        mPublic::SelectComboItemByData(*p.cmbautoNameParseUDF, 3);
        // List items count from 1, so this is the shortcut added above.
        p.lvwRelativeTimes->setSelectedItem(p.lvwRelativeTimes->ListItems().Item(1));
        p.cmdRelativeTimeDelete->click();
        end(p);
        processDeferredDeletes();
        EXPECT_FALSE(frmPreferences::isLoaded());
        EXPECT_EQ(preference("QuickFindQuerySize").toString(), QStringLiteral("20"));
        // Still invalid means the missing row was not even created with a default.
        EXPECT_FALSE(preference("AutoUDFNameParse").isValid());
        EXPECT_EQ(printDefaults(), (PrintDefaults{1, 40, 1}));
        // The deletion took effect in the dialog only, which also leaves the shortcut available
        // for the next round.
        EXPECT_EQ(storedShortcuts().size(), 1);
    }
}

TEST_F(PreferencesDialog, RangeWarningsOnLeavingABoxStayWarnings)
{
    struct Case {
        const char* size;
        const char* maximum;
        bool sizeWarned, maximumWarned;
    };
    // The bounds 5, 50 and 9999 pass, while 3, 51 and 10000 do not. An empty size is out of range
    // but an empty maximum is not, a twelve-digit maximum is warned about like any other, and
    // "00012" passes as 12.
    const Case cases[] = {
        {"3", "0", true, false},   {"", "9999", true, false}, {"5", "10000", false, true},
        {"50", "123456789012", false, true}, {"51", "", true, false}, {"10", "00012", false, false},
    };
    for (const Case& c : cases) {
        // Drops the warnings of the previous round, so the texts compared below belong to this
        // case alone.
        boxes.clear();
        frmPreferences& p = prefs();
        p.txtQuickFindQuerySize->setText(QString::fromLatin1(c.size));
        p.txtPrintMax->setText(QString::fromLatin1(c.maximum));
        // The size box is left first, which fixes the order in which the expected texts are
        // collected.
        leave(p.txtQuickFindQuerySize);
        leave(p.txtPrintMax);
        QStringList expected;
        if (c.sizeWarned) expected << "Quick Find Query Size must be between 5 and 50.";
        if (c.maximumWarned) expected << "Maximum print value must be between 0 (unlimited) and 9999.";
        EXPECT_EQ(boxes.texts(), expected) << c.size << " " << c.maximum;
        for (const auto& m : boxes.messages()) {
            EXPECT_EQ(m.title, QStringLiteral("Range Error"));
            EXPECT_EQ(ui::iconOf(m.style), int(ui::vbExclamation));
        }
        // Nothing is changed by a warning.
        EXPECT_EQ(p.txtQuickFindQuerySize->text(), QString::fromLatin1(c.size));
        EXPECT_EQ(p.txtPrintMax->text(), QString::fromLatin1(c.maximum));
        frmPreferences::Unload();
        processDeferredDeletes();
    }
}

TEST_F(PreferencesDialog, OkRefusesAPrintMaximumTheColumnCannotHold)
{
    setPrintDefaults(0, 5, 0);
    frmPreferences& p = prefs();
    p.show();
    p.txtQuickFindQuerySize->setText("15");
    // The first value is one above the largest signed 16-bit number; the second does not even fit
    // 64 bits, so the check must also cope with a failed conversion.
    for (const char* tooLarge : {"32768", "99999999999999999999"}) {
        boxes.clear();
        p.txtPrintMax->setText(QString::fromLatin1(tooLarge));
        p.OKButton->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Maximum print value must be between 0 (unlimited) and 9999."}) << tooLarge;
        EXPECT_TRUE(frmPreferences::isLoaded());
        EXPECT_TRUE(p.isVisible());
        // The dialog holds 15, yet 10 is still stored: the maximum is checked before anything is
        // written, so a refusal leaves no half-saved settings.
        EXPECT_EQ(preference("QuickFindQuerySize").toString(), QStringLiteral("10"));
        EXPECT_EQ(printDefaults().maximum, 5);
    }
    boxes.clear();
    // The largest value the column holds passes without a message although the text names 9999. OK
    // enforces only the column's limit, and the narrower range is a warning on leaving the box.
    p.txtPrintMax->setText("32767");
    p.OKButton->click();
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_EQ(printDefaults().maximum, 32767);
    EXPECT_EQ(preference("QuickFindQuerySize").toString(), QStringLiteral("15"));
}

TEST_F(PreferencesDialog, NumberBoxesDropEveryTypedCharacterButDigits)
{
    frmPreferences& p = prefs();
    p.show();
    p.txtPrintMax->clear();
    QTest::keyClicks(p.txtPrintMax, QStringLiteral("1x2.3 -4"));
    EXPECT_EQ(p.txtPrintMax->text(), QStringLiteral("1234"));
    // Backspace is dropped together with the other non-digits, while Delete still works: at
    // position 0 it turns 1234 into 234.
    QTest::keyClick(p.txtPrintMax, Qt::Key_Backspace);
    EXPECT_EQ(p.txtPrintMax->text(), QStringLiteral("1234"));
    p.txtPrintMax->setCursorPosition(0);
    QTest::keyClick(p.txtPrintMax, Qt::Key_Delete);
    EXPECT_EQ(p.txtPrintMax->text(), QStringLiteral("234"));
    p.txtQuickFindQuerySize->clear();
    // The letters are dropped and the third digit no longer fits, so the digits 4, 5 and 7 leave
    // 45.
    QTest::keyClicks(p.txtQuickFindQuerySize, QStringLiteral("a4b57"));
    EXPECT_EQ(p.txtQuickFindQuerySize->text(), QStringLiteral("45"));
    p.cmdHelp->click();
    EXPECT_EQ(host->helpContexts(), QVector<int32_t>{229});
}

TEST_F(PreferencesDialog, InDesignModeTheButtonsSelectThemselvesInsteadOfActing)
{
    host->settings().enableCustomize = true;
    addShortcut(1, 2, "1", "Tomorrow");
    frmPreferences& p = prefs();
    p.show();
    p.lvwRelativeTimes->setSelectedItem(p.lvwRelativeTimes->ListItems().Item(1));
    // Entered before design mode begins, so that the OK at the end can show the value survived it.
    p.txtQuickFindQuerySize->setText("33");
    p.Customization->Localizer->BeginDesign();
    ASSERT_TRUE(p.Customization->DesignMode);
    for (QPushButton* b : {p.cmdRelativeTimeDelete, p.cmdRelativeTimeAdd, p.cmdUpDown[1], p.cmdHelp, p.OKButton, p.CancelButton}) {
        // Real mouse events are needed here: calling click() on a button would trigger it without
        // sending any.
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(p.Customization->Localizer->SelectedControl(), b) << b->objectName().toStdString();
    }
    // None of the six clicks acted: OK and Cancel left the form loaded, Delete kept the shortcut,
    // Help opened nothing and Add showed no dialog.
    EXPECT_TRUE(frmPreferences::isLoaded());
    EXPECT_EQ(p.lvwRelativeTimes->ListItems().Count(), 1);
    EXPECT_TRUE(host->helpContexts().isEmpty());
    EXPECT_EQ(boxes.records().size(), 0);
    p.Customization->Localizer->EndDesign();
    // Once design mode has ended, the same click on the same button stores the settings again.
    QTest::mouseClick(p.OKButton, Qt::LeftButton);
    EXPECT_EQ(preference("QuickFindQuerySize").toString(), QStringLiteral("33"));
}
