// The shared form and list utilities.
#include "CoreDialogsFixture.h"

#include "core/FormUtils.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace coredialogs_test;
using platform::window::pixelsToTwipsX;
using platform::window::pixelsToTwipsY;
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

namespace {

// Exercises the functions of mPublic on real Qt widgets and on plain values, mostly through tables
// of cases that a loop walks. The helpers fill a combo from pairs of text and number and read both
// back as lists, so one comparison checks content and order together. Functions that change a
// widget are judged by the state the widget is left in, the others by their return value. Message
// boxes are recorded in the fixture's `boxes`, which lets a test tell a silent result from a
// reported one.
class FormUtils : public CoreDialogsTest {};

// Qt selects index 0 by itself when the first item enters an empty combo, so tests that depend on
// the starting selection set it after this call.
void fill(QComboBox& combo, std::initializer_list<std::pair<const char*, int>> entries)
{
    combo.clear();
    for (const auto& [text, data] : entries) combo.addItem(QString::fromUtf8(text), data);
}

QStringList texts(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
    return out;
}
// Reads the item data as numbers in display order. toInt() also gives 0 for an entry without data.
QList<int> data(const QComboBox& combo)
{
    QList<int> out;
    for (int i = 0; i < combo.count(); ++i) out << combo.itemData(i).toInt();
    return out;
}

} // namespace

TEST_F(FormUtils, ComboSelectionByItemData)
{
    struct Case { int32_t value; int before; bool orNone; int expected; } cases[] = {
        {20, 0, false, 1},    // found: the first entry with the value
        {30, 1, false, 2},    // the first of two entries with 30
        {99, 1, false, 1},    // none: the selection stays
        {99, -1, false, -1},
        {-1, 0, false, 3},    // -1 is an ordinary value here
        {-1, 0, true, -1},    // … and clears the selection with OrNone when an entry carries it
        {20, 0, true, 1},
        {99, 2, true, 2},
    };
    for (const auto& c : cases) {
        QComboBox combo;
        // The value 30 sits at indexes 2 and 4, so an expected 2 proves that the search stops at
        // the first match. The entry "none" at index 3 carries -1 itself.
        fill(combo, {{"ten", 10}, {"twenty", 20}, {"thirty", 30}, {"none", -1}, {"thirty again", 30}});
        combo.setCurrentIndex(c.before);
        if (c.orNone) mPublic::SelectComboItemByDataOrNone(combo, c.value);
        else mPublic::SelectComboItemByData(combo, c.value);
        EXPECT_EQ(combo.currentIndex(), c.expected) << "value " << c.value << " orNone " << c.orNone;
    }

    // OrNone with -1 but no entry carrying it leaves the selection alone.
    QComboBox combo;
    fill(combo, {{"ten", 10}, {"twenty", 20}});
    // Starting at 1 tells an untouched selection from both a cleared one (-1) and a jump to the
    // first entry (0).
    combo.setCurrentIndex(1);
    mPublic::SelectComboItemByDataOrNone(combo, -1);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(FormUtils, SelectionByTextIsExactAndClearsFirst)
{
    QComboBox combo;
    // "Lost" and "lost" differ only in case. A search that ignored case would stop at index 0
    // instead of reaching 2.
    fill(combo, {{"Lost", 1}, {"Stolen", 2}, {"lost", 3}});
    int changes = 0;
    // Connected after the fill, so the counter sees only changes made by the calls under test.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changes; });

    mPublic::SetComboToString(combo, QStringLiteral("lost"));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_GT(changes, 0);   // callers rely on the combo's change event
    // Index 2 is selected at this point. A text without a match drops that selection, unlike the
    // search by item data, which keeps it.
    mPublic::SetComboToString(combo, QStringLiteral("LOST"));
    EXPECT_EQ(combo.currentIndex(), -1);
    mPublic::SelectListItemByText(combo, QStringLiteral("Stolen"));
    EXPECT_EQ(combo.currentIndex(), 1);

    QListWidget list;
    list.addItems({QStringLiteral("Damaged"), QStringLiteral("Lost"), QStringLiteral("Lost")});
    list.setCurrentRow(0);
    mPublic::SelectListItemByText(list, QStringLiteral("Lost"));
    // Rows 1 and 2 have the same text and the first one wins. Qt keeps the current row and the
    // selection separately, so both are checked.
    EXPECT_EQ(list.currentRow(), 1);
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.row(list.selectedItems().first()), 1);
    mPublic::SelectListItemByText(list, QString());
    EXPECT_TRUE(list.selectedItems().isEmpty());

    // The number is matched against item data, not the index: 2 belongs to "Stolen" at index 1,
    // while index 2 holds "lost". A number no entry carries gives an empty text and no message
    // box.
    EXPECT_EQ(mPublic::GetComboString(combo, 2), QStringLiteral("Stolen"));
    EXPECT_EQ(mPublic::GetComboString(combo, 7), QString());
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(FormUtils, FillComboFromArrayNumbersEntriesAndSelectsNothing)
{
    QComboBox combo;
    fill(combo, {{"old", 5}});
    combo.setCurrentIndex(0);
    // The count of 2 limits the fill, so "c" is left out. The old entry is replaced, and the item
    // data counts from 0.
    mPublic::FillComboFromArray(combo, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2);
    EXPECT_EQ(texts(combo), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(data(combo), (QList<int>{0, 1}));
    EXPECT_EQ(combo.currentIndex(), -1);

    // More entries than texts is the caller's error, raised to its error frame.
    EXPECT_THROW(mPublic::FillComboFromArray(combo, {QStringLiteral("a")}, 2), platform::ComError);
}

TEST_F(FormUtils, SortComboKeepsItemDataWithTheirTexts)
{
    // An ordering by character code would put "Banana" before "apple", so these expectations need
    // a comparison that ignores case. An empty order sorts ascending.
    struct Case { const char* order; QStringList expected; QList<int> expectedData; } cases[] = {
        {"ASC", {"apple", "Banana", "cherry"}, {3, 1, 2}},
        {"dsc", {"cherry", "Banana", "apple"}, {2, 1, 3}},   // any letter case means descending
        {"", {"apple", "Banana", "cherry"}, {3, 1, 2}},
    };
    for (const auto& c : cases) {
        QComboBox combo, sorted;
        fill(combo, {{"Banana", 1}, {"cherry", 2}, {"apple", 3}});
        mPublic::SortCombo(combo, QString::fromLatin1(c.order), sorted);
        EXPECT_EQ(texts(combo), c.expected) << c.order;
        EXPECT_EQ(data(combo), c.expectedData) << c.order;
        EXPECT_EQ(combo.currentIndex(), -1);
    }
    // With nothing to sort, the second combo keeps the entry it already had.
    QComboBox empty, sorted;
    sorted.addItem(QStringLiteral("left alone"));
    mPublic::SortCombo(empty, QStringLiteral("ASC"), sorted);
    EXPECT_EQ(sorted.count(), 1);
}

TEST_F(FormUtils, FindListItemIndexByTagCountsPastSixteenBits)
{
    controls::ListView list;
    list.ColumnHeaders().Add(0, QStringLiteral("Name"), QStringLiteral("Name"));
    EXPECT_EQ(mPublic::FindListItemIndexByTag(list, 5), -1);

    {
        controls::UpdatesLocked locked(list);
        // Row i carries the tag i * 10 as text, so the expected index is the tag divided by 10,
        // counted from 1.
        for (int i = 1; i <= 40000; ++i) list.ListItems().Add(0, QString(), QStringLiteral("row %1").arg(i)).setTag(QString::number(i * 10));
    }
    EXPECT_EQ(mPublic::FindListItemIndexByTag(list, 10), 1);
    EXPECT_EQ(mPublic::FindListItemIndexByTag(list, 400000), 40000);   // beyond row 32767
    // Row 15 has the tag "150", so a match on the beginning of the tag would answer 15 here
    // instead of -1.
    EXPECT_EQ(mPublic::FindListItemIndexByTag(list, 15), -1);
}

TEST_F(FormUtils, KeyFiltersAndSelectionStates)
{
    struct Key { int16_t in; int16_t out; } keys[] = {{'0', '0'}, {'9', '9'}, {8, 8}, {'a', 0}, {'-', 0}, {' ', 0}, {13, 0}};
    for (const auto& k : keys) {
        // The filter changes its argument in place, setting a refused key to 0. The copy keeps the
        // original value for the failure message.
        int16_t key = k.in;
        mPublic::DigitsOnlyKeyFilter(key);
        EXPECT_EQ(key, k.out) << k.in;
    }
    // No match gives 1, all gives 2 and some gives 3. For 0 of 0 both "none" and "all" would fit,
    // and the answer is 1, so zero has to be tested before equality.
    struct Tri { int32_t with, selected; int16_t expected; } tri[] = {{0, 0, 1}, {0, 5, 1}, {5, 5, 2}, {2, 5, 3}, {40000, 40000, 2}};
    for (const auto& t : tri) EXPECT_EQ(mPublic::GetSelectionTriState(t.with, t.selected), t.expected) << t.with << "/" << t.selected;
}

TEST_F(FormUtils, TextForSqlLiteralsAndFileNames)
{
    // Quoting doubles apostrophes and leaves the rest alone. The file name variant drops the
    // slashes, ?, >, <, |, *, the double quote and the tab, but keeps the apostrophe, colon and
    // dot.
    struct Case { const char* in; const char* quoted; const char* file; } cases[] = {
        {"O'Neil's", "O''Neil''s", "O'Neil's"},
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"a/b\\c?d>e<f|g*h\"i\tj:k.l", "a/b\\c?d>e<f|g*h\"i\tj:k.l", "abcdefghij:k.l"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mPublic::QuoteSQLText(QString::fromUtf8(c.in)), QString::fromUtf8(c.quoted)) << c.in;
        EXPECT_EQ(mPublic::StripFileNameChars(QString::fromUtf8(c.in)), QString::fromUtf8(c.file)) << c.in;
    }
    const QString longText = QString(40000, QLatin1Char('\''));
    EXPECT_EQ(mPublic::QuoteSQLText(longText).size(), 80000);
}

TEST_F(FormUtils, SixteenBitConversions)
{
    // Values from 32768 to 98303 come out reduced by 65536: 65535 becomes -1 and 98303 becomes
    // 32767. One step beyond either end of the accepted range, at 98304 and -32769, the result is
    // 0 with a report.
    struct Case { int32_t in; int16_t out; bool reported; } cases[] = {
        {65535, -1, false}, {32767, 32767, false}, {32768, -32768, false}, {0, 0, false},
        {-32768, -32768, false}, {98303, 32767, false}, {98304, 0, true}, {-32769, 0, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a report from an earlier value cannot count for this one.
        boxes.clear();
        EXPECT_EQ(mPublic::LongToUInt(c.in), c.out) << c.in;
        EXPECT_EQ(reportedProcedures(boxes), c.reported ? QStringList{QStringLiteral("mPublic.LongToUInt")} : QStringList()) << c.in;
    }
    // The way back adds 65536 to negative values only: -32768 becomes 32768, while 32767 stays.
    EXPECT_EQ(mPublic::IntToUnsigned(-1), 65535);
    EXPECT_EQ(mPublic::IntToUnsigned(-32768), 32768);
    EXPECT_EQ(mPublic::IntToUnsigned(32767), 32767);
}

TEST_F(FormUtils, LayoutListFormPlacesListAndButtons)
{
    QWidget form;
    form.resize(twipsToPixelsX(6000), twipsToPixelsY(4500));
    QWidget list(&form);
    QPushButton help(&form), ok(&form), cancel(&form);
    help.resize(twipsToPixelsX(1000), twipsToPixelsY(375));
    ok.resize(twipsToPixelsX(1000), twipsToPixelsY(375));
    // Cancel is wider than OK, so a layout that used one width for both buttons would miss the
    // expected positions.
    cancel.resize(twipsToPixelsX(1200), twipsToPixelsY(375));
    mPublic::LayoutListForm(form, list, help, ok, cancel);

    const int tol = 30;   // twips lost to pixel rounding
    EXPECT_NEAR(pixelsToTwipsX(list.x()), 75, tol);
    EXPECT_NEAR(pixelsToTwipsY(list.y()), 90, tol);
    EXPECT_NEAR(pixelsToTwipsX(list.width()), 6000 - 150, tol);
    EXPECT_NEAR(pixelsToTwipsY(list.height()), 4500 - 750, tol);
    // The top of the list, its height of 4500 - 750 and a gap of 187 put the buttons at 4027
    // twips.
    const int buttonTop = 90 + 3750 + 187;
    for (QWidget* b : {static_cast<QWidget*>(&help), static_cast<QWidget*>(&ok), static_cast<QWidget*>(&cancel)})
        EXPECT_NEAR(pixelsToTwipsY(b->y()), buttonTop, tol);
    EXPECT_NEAR(pixelsToTwipsX(help.x()), 75, tol);
    // Both widgets share the same parent, so their right edges compare directly in pixels, without
    // the rounding tolerance.
    EXPECT_EQ(cancel.geometry().right(), list.geometry().right());
    // OK stands left of Cancel by its own width of 1000 and a gap of 200. With the list ending at
    // 5925, Cancel starts near 4725 and OK near 3525.
    EXPECT_NEAR(pixelsToTwipsX(ok.x()), pixelsToTwipsX(cancel.x()) - 1000 - 200, tol);
}

TEST_F(FormUtils, SetFormActiveStateDisablesOnlyTheParentsContent)
{
    QWidget form;
    auto* name = new QLineEdit(&form);
    auto* apply = new QPushButton(&form);
    auto* alreadyOff = new QPushButton(&form);
    // Disabled before the call, so re-enabling must restore only what the call itself switched
    // off.
    alreadyOff->setEnabled(false);
    // A child window that Qt keeps as a child of the window, as a modeless dialog opened over it.
    auto* child = new QDialog(&form);
    auto* childButton = new QPushButton(child);

    mPublic::SetFormActiveState(form, QStringLiteral("ACTIVE"));
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    // The dialog is a child of the form in Qt's tree, so this shows that the disabling does not
    // reach everything below the form.
    EXPECT_TRUE(child->isEnabled());
    EXPECT_TRUE(childButton->isEnabled());   // the child stays usable

    mPublic::SetFormActiveState(form, QStringLiteral("INACTIVE"));
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(alreadyOff->isEnabled());   // what the window had disabled itself stays so

    // Only "ACTIVE" exactly disables.
    mPublic::SetFormActiveState(form, QStringLiteral("active"));
    EXPECT_TRUE(name->isEnabled());
}
