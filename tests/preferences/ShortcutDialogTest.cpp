// The dialog that adds or edits one relative-time shortcut: its start state, the display it generates,
// its one refusal and its result variables.
#include "PreferencesFixture.h"

#include <QTest>

using namespace preferences_test;

namespace {

// A copy of the four result fields, which stays valid after the dialog is unloaded.
struct Result {
    int interval;
    QString name, offset, display;
};

Result resultOf(const frmAddEditRelativeTime& d) { return {d.m_Interval, d.m_IntervalName, d.m_OffsetORTime, d.m_Display}; }

class ShortcutDialog : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        scriptDialogs();
    }
    // After an Unload the next call gives a dialog in its start state; without one, the same
    // loaded dialog is used again.
    frmAddEditRelativeTime& dialog() { return frmAddEditRelativeTime::instance(); }
    // Selects by code, not by position: code 2 (Days) is row 1 of the box. A code that is not in
    // the box gives -1 and so clears the selection.
    static void chooseInterval(frmAddEditRelativeTime& d, int code)
    {
        d.cmbInterval->setCurrentIndex(d.cmbInterval->findData(code));
    }
};

} // namespace

TEST_F(ShortcutDialog, StartStateOffersTheFiveIntervalsAndTheTimeOfDay)
{
    // The expectations sit inside the callback, so without this flag the test would pass even if
    // the dialog were never shown.
    bool seen = false;
    onShortcut = [&](frmAddEditRelativeTime& d) {
        seen = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Relative Time Shortcut"));
        QStringList names;
        QList<int> codes;
        for (int i = 0; i < d.cmbInterval->count(); ++i) {
            names << d.cmbInterval->itemText(i);
            codes << d.cmbInterval->itemData(i).toInt();
        }
        EXPECT_EQ(names, (QStringList{"Time of day", "Days", "Weeks", "Months", "Years"}));
        EXPECT_EQ(codes, (QList<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(d.cmbInterval->currentIndex(), 0);
        // isHidden() reads the control's own state; isVisible() would be false for both controls
        // as long as the dialog itself is not on screen.
        EXPECT_FALSE(d.dtpTime->isHidden());
        EXPECT_TRUE(d.txtOffset->isHidden());
        // Time picker and offset box share one place, so exactly one of them may be showing at a
        // time.
        EXPECT_EQ(d.txtOffset->geometry(), d.dtpTime->geometry());
        EXPECT_EQ(d.txtDisplay->text(), QStringLiteral("Time of day(08:30)"));
        d.OKButton->click();
    };
    // The callback runs inside this call, so the dialog is already finished when it returns.
    dialog().AddShortcut(parent->hwnd());
    ASSERT_TRUE(seen);
    // OK hides the dialog but keeps it loaded, which is why its results can still be read here.
    const Result r = resultOf(dialog());
    EXPECT_EQ(r.interval, 1);
    EXPECT_EQ(r.name, QStringLiteral("Time of day"));
    EXPECT_EQ(r.offset, QStringLiteral("08:30"));
    EXPECT_EQ(r.display, QStringLiteral("Time of day(08:30)"));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(ShortcutDialog, DisplayFollowsIntervalTimeAndOffset)
{
    // Each case starts from the start state, makes its changes in order and presses OK.
    struct Case {
        const char* what;
        std::function<void(frmAddEditRelativeTime&)> act;
        Result expected;
    };
    // Choosing an interval resets the offset to 1, so days with 9 followed by months gives "1
    // Months". The offset is returned as entered but trimmed for the display: " 3 " stays " 3 " in
    // the result and reads "3 Weeks". A typed display lasts until the next change of time or
    // offset, so the order of the steps within a case matters.
    const Case cases[] = {
        {"days", [](auto& d) { chooseInterval(d, 2); }, {2, "Days", "1", "1 Days"}},
        {"days, offset 7", [](auto& d) { chooseInterval(d, 2); d.txtOffset->setText("7"); }, {2, "Days", "7", "7 Days"}},
        {"weeks, blanks around the offset", [](auto& d) { chooseInterval(d, 3); d.txtOffset->setText(" 3 "); },
         {3, "Weeks", " 3 ", "3 Weeks"}},
        {"months, back from days", [](auto& d) { chooseInterval(d, 2); d.txtOffset->setText("9"); chooseInterval(d, 4); },
         {4, "Months", "1", "1 Months"}},
        {"years", [](auto& d) { chooseInterval(d, 5); d.txtOffset->setText("2"); }, {5, "Years", "2", "2 Years"}},
        {"time changed", [](auto& d) { d.dtpTime->setTime(QTime(17, 5)); }, {1, "Time of day", "17:05", "Time of day(17:05)"}},
        {"time of day after days", [](auto& d) { chooseInterval(d, 2); chooseInterval(d, 1); },
         {1, "Time of day", "08:30", "Time of day(08:30)"}},
        {"display typed by hand", [](auto& d) { chooseInterval(d, 2); d.txtOffset->setText("30"); d.txtDisplay->setText("A month"); },
         {2, "Days", "30", "A month"}},
        {"hand display replaced by an offset change",
         [](auto& d) { chooseInterval(d, 2); d.txtDisplay->setText("A month"); d.txtOffset->setText("31"); },
         {2, "Days", "31", "31 Days"}},
        {"hand display replaced by a time change",
         [](auto& d) { d.txtDisplay->setText("Morning"); d.dtpTime->setTime(QTime(6, 0)); },
         {1, "Time of day", "06:00", "Time of day(06:00)"}},
    };
    for (const Case& c : cases) {
        // Captures the current case by reference, which holds because the callback is used up
        // within the same pass of the loop.
        onShortcut = [&](frmAddEditRelativeTime& d) {
            c.act(d);
            d.OKButton->click();
        };
        dialog().AddShortcut(parent->hwnd());
        const Result r = resultOf(dialog());
        EXPECT_EQ(r.interval, c.expected.interval) << c.what;
        EXPECT_EQ(r.name, c.expected.name) << c.what;
        EXPECT_EQ(r.offset, c.expected.offset) << c.what;
        EXPECT_EQ(r.display, c.expected.display) << c.what;
        // Without the unload, the next case would start from the interval and texts this one left
        // behind.
        frmAddEditRelativeTime::Unload();
    }
    EXPECT_TRUE(boxes.messages().isEmpty());
}

// A refused OK shows one message, keeps the dialog open and leaves -1 as the interval; an accepted
// one closes it without a message.
TEST_F(ShortcutDialog, RefusesAMissingOffsetDisplayOrInterval)
{
    struct Case {
        const char* what;
        std::function<void(frmAddEditRelativeTime&)> act;
        bool refused;
    };
    // Both accepted cases end on time of day, which is why the checks below expect interval 1 for
    // them. An empty display is refused, but a single blank passes, so the display is not trimmed
    // before the test.
    const Case cases[] = {
        {"days without an offset", [](auto& d) { chooseInterval(d, 2); d.txtOffset->clear(); }, true},
        {"years without an offset", [](auto& d) { chooseInterval(d, 5); d.txtOffset->clear(); }, true},
        {"an empty display", [](auto& d) { chooseInterval(d, 3); d.txtDisplay->clear(); }, true},
        {"time of day with an empty display", [](auto& d) { d.txtDisplay->clear(); }, true},
        {"no interval", [](auto& d) { d.cmbInterval->setCurrentIndex(-1); }, true},
        // The hidden offset box of a time of day counts for nothing.
        {"time of day after an emptied offset", [](auto& d) { chooseInterval(d, 2); d.txtOffset->clear(); chooseInterval(d, 1); },
         false},
        {"a blank display is a display", [](auto& d) { d.txtDisplay->setText(" "); }, false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        bool stayedOpen = false;
        Result afterOk{};
        onShortcut = [&](frmAddEditRelativeTime& d) {
            // The dialog has to be really visible here, or isVisible() after OK would be false
            // whether or not OK was refused.
            d.show();
            c.act(d);
            d.OKButton->click();
            // Visibility and results are taken before Cancel, which would close the dialog and
            // reset the results itself.
            stayedOpen = d.isVisible();
            afterOk = resultOf(d);
            // Ends a refused showing in the way an operator would, so that AddShortcut returns
            // from a closed dialog.
            if (stayedOpen) d.CancelButton->click();
        };
        dialog().AddShortcut(parent->hwnd());
        const auto messages = boxes.messages();
        if (c.refused) {
            // Stops the test if the count is wrong, since messages[0] is read next.
            ASSERT_EQ(messages.size(), 1) << c.what;
            EXPECT_EQ(messages[0].text, mPublic::GetResourceString(3255)) << c.what;
            EXPECT_EQ(ui::iconOf(messages[0].style), int(ui::vbExclamation)) << c.what;
            EXPECT_EQ(messages[0].title, ui::applicationTitle()) << c.what;
            EXPECT_TRUE(stayedOpen) << c.what;
            EXPECT_EQ(afterOk.interval, -1) << c.what;
        } else {
            EXPECT_TRUE(messages.isEmpty()) << c.what;
            EXPECT_FALSE(stayedOpen) << c.what;
            EXPECT_EQ(afterOk.interval, 1) << c.what;
        }
        // Checked again after the dialog has ended: the refused case has gone through Cancel by
        // now and must still say -1.
        EXPECT_EQ(dialog().m_Interval, c.refused ? -1 : 1) << c.what;
        frmAddEditRelativeTime::Unload();
    }
}

// Callers tell a cancelled showing from an accepted one by m_Interval alone, so an old value left
// there would be taken for a new shortcut.
TEST_F(ShortcutDialog, CancelEscapeAndCloseBoxLeaveNoResultNotEvenAnEarlierOne)
{
    // The last two endings press no button, so the result must already be cleared when the showing
    // starts or ends, not just in the Cancel handler.
    const std::function<void(frmAddEditRelativeTime&)> endings[] = {
        [](auto& d) { d.CancelButton->click(); },
        [](auto& d) { QTest::keyClick(d.txtDisplay, Qt::Key_Escape); },
        [](auto& d) { d.close(); },
        [](auto& d) { d.hide(); },   // ended from outside, without any of its buttons
    };
    for (const auto& end : endings) {
        // An accepted showing first, on the same loaded dialog.
        onShortcut = [](frmAddEditRelativeTime& d) { chooseInterval(d, 2); d.OKButton->click(); };
        dialog().AddShortcut(parent->hwnd());
        // Makes sure there is a result to lose; otherwise the -1 below would prove nothing.
        ASSERT_EQ(dialog().m_Interval, 2);
        onShortcut = [&](frmAddEditRelativeTime& d) {
            d.show();
            // A changed interval must not leak out either: neither the earlier 2 nor this 4 may
            // remain.
            chooseInterval(d, 4);
            end(d);
            EXPECT_FALSE(d.isVisible());
        };
        dialog().AddShortcut(parent->hwnd());
        EXPECT_EQ(dialog().m_Interval, -1);
        // A null and an empty QString compare equal, so either one satisfies this.
        EXPECT_EQ(dialog().m_OffsetORTime, QString());
        EXPECT_EQ(dialog().m_Display, QString());
        // An edit that is cancelled gives no result either.
        onShortcut = [&](frmAddEditRelativeTime& d) { d.show(); end(d); };
        // EditShortcut is given a complete, valid shortcut, and even that may not show up as a
        // result.
        dialog().EditShortcut(parent->hwnd(), 2, "7", "A week");
        EXPECT_EQ(dialog().m_Interval, -1);
        frmAddEditRelativeTime::Unload();
    }
}

// Editing fills the controls from the arguments and returns the untouched parts unchanged.
TEST_F(ShortcutDialog, EditOpensWithTheStoredShortcut)
{
    struct Case {
        int interval;
        const char* offset;
        const char* display;
        bool timePicker;
    };
    // "Next week (typed)" is not what the dialog would generate for 7 days, which is "7 Days". It
    // shows that filling in the interval and offset while opening does not overwrite the stored
    // display.
    const Case cases[] = {{1, "18:45", "Evening", true}, {2, "7", "Next week (typed)", false}, {5, "10", "10 Years", false}};
    for (const Case& c : cases) {
        onShortcut = [&](frmAddEditRelativeTime& d) {
            EXPECT_EQ(d.cmbInterval->currentData().toInt(), c.interval);
            EXPECT_EQ(d.dtpTime->isHidden(), !c.timePicker);
            EXPECT_EQ(d.txtOffset->isHidden(), c.timePicker);
            // The stored offset is a time text for code 1 and a number text for the others, so it
            // is compared with a different control.
            if (c.timePicker) EXPECT_EQ(d.dtpTime->time(), QTime::fromString(c.offset, "HH:mm"));
            else EXPECT_EQ(d.txtOffset->text(), QString::fromLatin1(c.offset));
            EXPECT_EQ(d.txtDisplay->text(), QString::fromLatin1(c.display));
            // Just the display is changed, so 18:45 must come back as "18:45" after its way
            // through the time picker.
            d.txtDisplay->setText(QStringLiteral("Renamed"));
            d.OKButton->click();
        };
        dialog().EditShortcut(parent->hwnd(), c.interval, c.offset, c.display);
        const Result r = resultOf(dialog());
        EXPECT_EQ(r.interval, c.interval);
        EXPECT_EQ(r.offset, QString::fromLatin1(c.offset));
        EXPECT_EQ(r.display, QStringLiteral("Renamed"));
        frmAddEditRelativeTime::Unload();
    }
}

// Real key events are needed here: a text set by the program is not filtered, as " 3 " in the
// display test shows, while typed keys are.
TEST_F(ShortcutDialog, OffsetTakesDigitsOnlyAndHelpOpensItsPage)
{
    onShortcut = [&](frmAddEditRelativeTime& d) {
        d.show();
        chooseInterval(d, 2);
        d.txtOffset->clear();
        // The letter, the minus and the blank are dropped one by one and the digits around them
        // stay: "1a-2 3" becomes "123".
        QTest::keyClicks(d.txtOffset, QStringLiteral("1a-2 3"));
        EXPECT_EQ(d.txtOffset->text(), QStringLiteral("123"));
        // Backspace is no digit but must pass the filter, and the display follows the shortened
        // text.
        QTest::keyClick(d.txtOffset, Qt::Key_Backspace);
        EXPECT_EQ(d.txtOffset->text(), QStringLiteral("12"));
        EXPECT_EQ(d.txtDisplay->text(), QStringLiteral("12 Days"));
        // Help neither closes the dialog nor changes its values, so the OK after it still returns
        // 12.
        d.cmdHelp->click();
        d.OKButton->click();
    };
    dialog().AddShortcut(parent->hwnd());
    EXPECT_EQ(dialog().m_OffsetORTime, QStringLiteral("12"));
    // Comparing the whole list also shows that help was opened once and not again by OK.
    EXPECT_EQ(host->helpContexts(), QVector<int32_t>{253});
}
