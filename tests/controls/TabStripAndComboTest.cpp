// The tab strip's keyed tabs and its BeforeClick, and the text box and combo box key and text rules.
#include "Support.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/TabStrip.h"

#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;
using controls::test::errorOf;

namespace {

// Drives the tab strip, combo box and text box by calls and by simulated mouse and key input, then
// checks the state and signals that follow. keysOf() walks the tabs from 1 to Count(), so one
// comparison covers both which tabs exist and their order. Handlers answer through a pointer: a
// true *cancel in BeforeClick keeps the old tab, and a zero *key in KeyPress swallows the
// character. Counters run on through a test, so its steps depend on their order.
QStringList keysOf(const TabStrip& strip)
{
    QStringList keys;
    for (int i = 1; i <= strip.Tabs().Count(); ++i) keys << strip.Tabs().Item(i).Key();
    return keys;
}

} // namespace

TEST(TabStripTest, TabsAreKeyedAddedAtAPositionAndRemoved)
{
    TabStrip strip;
    EXPECT_TRUE(strip.SelectedItem().isNull());
    strip.Tabs().Add(0, "k0", "General");
    strip.Tabs().Add(0, "k2", "Groups");
    // Position 0 appends, while 2 puts the tab in second place and pushes k2 to third.
    const Tab inserted = strip.Tabs().Add(2, "k1", "TAB 1");
    EXPECT_EQ(keysOf(strip), QStringList({"k0", "k1", "k2"}));
    EXPECT_EQ(inserted.Index(), 2);
    EXPECT_EQ(strip.SelectedItem().Key(), "k0") << "the first tab is selected";
    EXPECT_EQ(strip.Tabs().Item("k2").Caption(), "Groups");
    strip.Tabs().Item("k2").setCaption("Memberships");
    // QTabBar counts from 0, so the third tab is 2 here.
    EXPECT_EQ(strip.bar()->tabText(2), "Memberships");

    EXPECT_EQ(errorOf([&] { strip.Tabs().Add(0, "k1", "again"); }), err::KeyNotUnique);
    EXPECT_EQ(errorOf([&] { strip.Tabs().Add(9, "k9", "far"); }), err::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { strip.Tabs().Item("nope"); }), err::ElementNotFound);
    EXPECT_EQ(errorOf([&] { strip.Tabs().Item(4); }), err::IndexOutOfBounds);

    strip.Tabs().Remove("k1");
    EXPECT_EQ(keysOf(strip), QStringList({"k0", "k2"}));
    EXPECT_EQ(errorOf([&] { (void)inserted.Caption(); }), err::ControlDeleted);
    // Removal closes the gap: k2 moves from index 3 to 2.
    EXPECT_EQ(strip.Tabs().Item("k2").Index(), 2);
    strip.Tabs().Clear();
    EXPECT_EQ(strip.Tabs().Count(), 0);
}

TEST(TabStripTest, BeforeClickMayRefuseTheChangeAndClickFollowsEveryChange)
{
    TabStrip strip;
    strip.resize(400, 200);
    for (const char* key : {"a", "b", "c"}) strip.Tabs().Add(0, key, QString::fromLatin1(key).toUpper());
    bool refuse = false;
    int before = 0, clicks = 0;
    // Connected after the tabs are added, so the automatic selection of the first tab isn't
    // counted.
    QObject::connect(&strip, &TabStrip::BeforeClick, [&](bool* cancel) { ++before; *cancel = refuse; });
    QObject::connect(&strip, &TabStrip::Click, [&] { ++clicks; });

    strip.setSelectedItem(strip.Tabs().Item("b"));
    EXPECT_EQ(strip.SelectedItem().Key(), "b");
    EXPECT_EQ(before, 1);
    EXPECT_EQ(clicks, 1);
    strip.setSelectedItem(strip.Tabs().Item("b"));
    EXPECT_EQ(before, 1) << "the selected tab again: Click only";
    EXPECT_EQ(clicks, 2);

    refuse = true;
    // tabRect(2) belongs to tab c. The refused click raises before to 2 but leaves clicks at 2.
    QTest::mouseClick(strip.bar(), Qt::LeftButton, {}, strip.bar()->tabRect(2).center());
    EXPECT_EQ(strip.SelectedItem().Key(), "b");
    EXPECT_EQ(before, 2);
    EXPECT_EQ(clicks, 2);
    refuse = false;
    QTest::mouseClick(strip.bar(), Qt::LeftButton, {}, strip.bar()->tabRect(2).center());
    EXPECT_EQ(strip.SelectedItem().Key(), "c");
    EXPECT_EQ(clicks, 3);
}

TEST(TabStripTest, TheStripIsATabStopWhoseArrowKeysSelectThroughBeforeClick)
{
    TabStrip strip;
    for (const char* key : {"k0", "k1", "k2"}) strip.Tabs().Add(0, QString::fromLatin1(key), QString::fromLatin1(key));
    QStringList events;
    bool refuse = false;
    // Both handlers log the selected key: BeforeClick still sees the old tab, Click already the
    // new one.
    QObject::connect(&strip, &TabStrip::BeforeClick, [&](bool* cancel) {
        events << "before " + strip.SelectedItem().Key();
        *cancel = refuse;
    });
    QObject::connect(&strip, &TabStrip::Click, [&] { events << "click " + strip.SelectedItem().Key(); });
    EXPECT_TRUE(strip.focusPolicy() & Qt::TabFocus);
    QTest::keyClick(&strip, Qt::Key_Right);
    QTest::keyClick(&strip, Qt::Key_End);
    QTest::keyClick(&strip, Qt::Key_Right);   // past the last tab: nothing
    refuse = true;
    // Home would lead to k0, but the handler refuses, so only "before k2" is logged and no click
    // follows.
    QTest::keyClick(&strip, Qt::Key_Home);
    EXPECT_EQ(events, (QStringList{"before k0", "click k1", "before k1", "click k2", "before k2"}));
    EXPECT_EQ(strip.SelectedItem().Key(), "k2");
}

TEST(ComboBoxTest, KeysReachKeyPressFirstAndPickOnlyListsShowOnlyTheirEntries)
{
    ComboBox editable(vbComboDropdown), pick(vbComboDropdownList);
    for (ComboBox* c : {&editable, &pick}) c->addItems({"One", "Two"});
    QObject::connect(&editable, &ComboBox::KeyPress, [](int* key) { if (*key == 'x') *key = 0; });
    // Clears selection and text, so the typed characters start from an empty field.
    editable.setCurrentIndex(-1);
    editable.setEditText(QString());
    QTest::keyClicks(&editable, "axbx");
    EXPECT_EQ(editable.Text(), "ab");
    editable.setText("free text");
    EXPECT_EQ(editable.Text(), "free text");

    int clicks = 0;
    QObject::connect(&pick, &ComboBox::Click, [&] { ++clicks; });
    // Setting the text of a pick-only list selects the matching entry and raises Click, even from
    // code.
    pick.setText("Two");
    EXPECT_EQ(pick.Text(), "Two");
    EXPECT_EQ(clicks, 1);
    // Without an exact match the selection is dropped, not left on the earlier entry.
    pick.setText("two");
    EXPECT_EQ(pick.ListIndex(), -1) << "entries compare with case";
    EXPECT_EQ(pick.Text(), "");

    TextBox box;
    int changes = 0;
    QObject::connect(&box, &TextBox::Change, [&] { ++changes; });
    QObject::connect(&box, &TextBox::KeyPress, [](int* key) { if (*key == ',') *key = 0; });
    QTest::keyClicks(&box, "a,b");
    EXPECT_EQ(box.text(), "ab");
    // Change comes once for a and once for b; the comma is swallowed before it reaches the text.
    EXPECT_EQ(changes, 2);
}
