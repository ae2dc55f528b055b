/*
 * Helpers that windows call on their own widgets: picking combo box and list entries, filling and
 * sorting combo boxes, laying out a list window, filtering keys, and converting text and 16-bit
 * numbers. Searches by item data share one numeric lookup and combo box searches by text share one
 * exact lookup, so both settle on the first match. Results land in the widgets or arguments passed
 * in. The one thing remembered between calls is the list of disabled controls, which
 * SetFormActiveState keeps as a property on the window itself.
 */
#include "core/FormUtils.h"

#include "core/ErrorFrame.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>
#include <algorithm>

namespace {

using platform::window::pixelsToTwipsX;
using platform::window::pixelsToTwipsY;
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

// Data that does not convert to an integer counts as 0, so a search for 0 also matches an entry
// that was added without data.
int32_t itemData(const QComboBox& combo, int i)
{
    const QVariant v = combo.itemData(i);
    bool ok = false;
    const int32_t n = v.toInt(&ok);
    return ok ? n : 0;
}

int findByData(const QComboBox& combo, int32_t value)
{
    const int count = combo.count();
    for (int i = 0; i < count; ++i)
        if (itemData(combo, i) == value) return i;
    return -1;
}

int findByText(const QComboBox& combo, const QString& text)
{
    const int count = combo.count();
    for (int i = 0; i < count; ++i)
        if (combo.itemText(i) == text) return i;
    return -1;
}

// Geometry in twips, relative to the parent.
struct Twips {
    int left, top, width, height;
};
Twips twipsOf(const QWidget& w)
{
    return {pixelsToTwipsX(w.x()), pixelsToTwipsY(w.y()), pixelsToTwipsX(w.width()), pixelsToTwipsY(w.height())};
}
// Takes twips and clamps a negative width or height to 0, which a window smaller than its margins
// would otherwise produce. Left and top are not clamped.
void place(QWidget& w, int left, int top, int width, int height)
{
    w.setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(std::max(0, width)), twipsToPixelsY(std::max(0, height)));
}

// The controls a window disabled for its child, so that only those are enabled again.
const char* const kDisabledForChild = "tessivarDisabledForChild";
using WidgetList = QList<QPointer<QWidget>>;

} // namespace

// Lets the list travel inside a QVariant, which the property in SetFormActiveState needs. The
// macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(WidgetList)

namespace core {
// Two indexes close in from both ends: two blanks, "ab" and one blank give begin 2 and end 4, so
// two characters are kept. The bounds checks stop the loops on text made of blanks alone, which
// yields empty text.
QString TrimSpaces(const QString& text)
{
    int begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}
} // namespace core

namespace mPublic {

void SelectComboItemByData(QComboBox& combo, int32_t value)
{
    const int i = findByData(combo, value);
    if (i >= 0) combo.setCurrentIndex(i);
}

void SelectComboItemByDataOrNone(QComboBox& combo, int32_t value)
{
    const int i = findByData(combo, value);
    if (i < 0) return;
    combo.setCurrentIndex(value == -1 ? -1 : i);
}

void SelectListItemByText(QComboBox& list, const QString& text)
{
    // Signals are not blocked here, so a slot on the index change can run twice: once for -1 and
    // once for the match.
    list.setCurrentIndex(-1);
    const int i = findByText(list, text);
    if (i >= 0) list.setCurrentIndex(i);
}

void SelectListItemByText(QListWidget& list, const QString& text)
{
    list.clearSelection();
    // Clearing the selection does not move the current row, so that is reset separately.
    list.setCurrentRow(-1);
    const int count = list.count();
    for (int i = 0; i < count; ++i) {
        if (list.item(i)->text() == text) {
            list.setCurrentRow(i);
            // Depending on the selection mode, making a row current need not select it, so the
            // selection is set explicitly.
            list.item(i)->setSelected(true);
            return;
        }
    }
}

void SetComboToString(QComboBox& combo, const QString& text)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SetComboToString"));
    frame.run([&](core::Step& step) {
        step(1);
        SelectListItemByText(combo, text);
    });
}

QString GetComboString(QComboBox& combo, int32_t value)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetComboString"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        const int i = findByData(combo, value);
        return i >= 0 ? combo.itemText(i) : QString();
    });
}

int32_t FindListItemIndexByTag(controls::ListView& list, int32_t id)
{
    const controls::ListItem row = list.ListItems().FindByTag(QVariant(id));
    return row ? row.Index() : -1;
}

// The answer goes back through the reference. 48 to 57 are the characters 0 to 9 and 8 is
// Backspace, so other control codes such as Enter (13) are cancelled too.
void DigitsOnlyKeyFilter(int16_t& KeyAscii)
{
    if ((KeyAscii >= 48 && KeyAscii <= 57) || KeyAscii == 8) return;
    QApplication::beep();
    KeyAscii = 0;
}

// The count is checked before the combo box is touched, so one that is too large throws with the
// old entries still in place. A count of 0 or less just empties the box.
void FillComboFromArray(QComboBox& combo, const QStringList& texts, int32_t count)
{
    if (count > texts.size())
        throw platform::ComError(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), QStringLiteral("Tessivar"));
    const QSignalBlocker quiet(combo);
    combo.clear();
    for (int32_t i = 0; i < count; ++i) combo.addItem(texts[i], i);
    // The first entry added to an empty combo box can become current by itself, so the selection
    // is cleared after the loop, still with signals blocked.
    combo.setCurrentIndex(-1);
}

// Entries go from the combo box into a vector, sorted into the helper, and from there back into
// the combo box. With b, A, c the helper ends as A, b, c, and "DSC" refills the combo box as c, b,
// A.
void SortCombo(QComboBox& combo, const QString& order, QComboBox& sortedCombo)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SortCombo"));
    frame.run([&](core::Step& step) {
        step(1);
        // An empty combo box ends the work here, before the helper is cleared, so the helper keeps
        // whatever it held.
        if (combo.count() == 0) return;
        step(2);
        struct Entry { QString text; QVariant data; };
        QVector<Entry> entries;
        entries.reserve(combo.count());
        for (int i = 0; i < combo.count(); ++i) entries.append({combo.itemText(i), combo.itemData(i)});
        // A sorted list box orders its entries by text without regard to letter case.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            // Texts that differ only in case compare as equal and keep their original order in the
            // helper; a descending refill reads them in reverse.
            return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
        });
        {
            const QSignalBlocker quiet(sortedCombo);
            sortedCombo.clear();
            for (const auto& e : entries) sortedCombo.addItem(e.text, e.data);
            sortedCombo.setCurrentIndex(-1);
        }
        step(3);
        const bool descending = order.compare(QStringLiteral("DSC"), Qt::CaseInsensitive) == 0;
        const QSignalBlocker quiet(combo);
        combo.clear();
        const int n = sortedCombo.count();
        for (int k = 0; k < n; ++k) {
            const int i = descending ? n - 1 - k : k;
            combo.addItem(sortedCombo.itemText(i), sortedCombo.itemData(i));
        }
        combo.setCurrentIndex(-1);
    });
}

// Zero is tested first, so 0 of 0 gives 1 and not 2. Of five selected rows, 0 gives 1, 5 gives 2
// and 2 gives 3.
int16_t GetSelectionTriState(int32_t countWithProperty, int32_t countSelected)
{
    if (countWithProperty == 0) return 1;
    if (countWithProperty == countSelected) return 2;
    return 3;
}

void SortListOnColumnClick(controls::ListView& list, const controls::ColumnHeader& column)
{
    const int key = column.SubItemIndex();
    if (!list.Sorted()) {
        // The key is set before sorting is switched on, so sorting never starts on the previous
        // key.
        list.setSortKey(key);
        list.setSorted(true);
    } else if (list.SortKey() == key) {
        list.setSortOrder(list.SortOrder() == controls::lvwAscending ? controls::lvwDescending : controls::lvwAscending);
    } else {
        list.setSortKey(key);
    }
}

// For a form of 6000 by 4000 twips and buttons of 1000 by 400, the list is 5850 by 3200 and the
// buttons start at 3490, with Cancel at 4925 and OK at 3725.
void LayoutListForm(QWidget& form, QWidget& list, QWidget& helpButton, QWidget& okButton, QWidget& cancelButton)
{
    const int innerWidth = pixelsToTwipsX(form.width());
    const int innerHeight = pixelsToTwipsY(form.height());
    const Twips help = twipsOf(helpButton), ok = twipsOf(okButton), cancel = twipsOf(cancelButton);

    const int listLeft = 75, listTop = 90;
    const int listWidth = innerWidth - 2 * listLeft;
    // Two Help heights are held back for the list's top offset, a gap of half a button, the button
    // row and the margin below it.
    const int listHeight = innerHeight - 2 * help.height;
    place(list, listLeft, listTop, listWidth, listHeight);

    const int buttonTop = listTop + listHeight + help.height / 2;
    place(helpButton, listLeft, buttonTop, help.width, help.height);
    const int cancelLeft = listLeft + listWidth - cancel.width;
    place(cancelButton, cancelLeft, buttonTop, cancel.width, cancel.height);
    place(okButton, cancelLeft - ok.width - ok.width / 5, buttonTop, ok.width, ok.height);
}

void SetFormActiveState(QWidget& form, const QString& state)
{
    // A window without the property yields an empty list. A repeated "ACTIVE" adds to the stored
    // list, so controls disabled by the first call are still remembered.
    WidgetList disabled = form.property(kDisabledForChild).value<WidgetList>();
    if (state == QStringLiteral("ACTIVE")) {
        // The window's own controls only: a child window (a Qt child of the window) stays enabled.
        const auto children = form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child->isWindow() || !child->isEnabled()) continue;
            child->setEnabled(false);
            disabled.append(child);
        }
    } else {
        // A QPointer becomes null when its widget is destroyed, so controls deleted in the
        // meantime are passed over.
        for (const auto& child : disabled)
            if (child) child->setEnabled(true);
        disabled.clear();
    }
    // The list read above is a copy, so changes count only once it is stored back.
    form.setProperty(kDisabledForChild, QVariant::fromValue(disabled));
}

QString QuoteSQLText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString StripFileNameChars(const QString& text)
{
    static const QString refused = QStringLiteral("/\\?><|*\"\t");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!refused.contains(c)) out.append(c);
    return out;
}

// Widening comes before the addition, so -1 gives 65535 and -32768 gives 32768 without overflow.
int32_t IntToUnsigned(int16_t value) { return value < 0 ? int32_t(value) + 65536 : int32_t(value); }

int16_t LongToUInt(int32_t value)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LongToUInt"));
    return frame.run(int16_t(0), [&](core::Step& step) -> int16_t {
        step(1);
        // Values above 32767 map to the negative half: 40000 becomes -25536 and 65535 becomes -1.
        const int64_t v = value > 32767 ? int64_t(value) - 65536 : int64_t(value);
        if (v < -32768 || v > 32767) throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
        return static_cast<int16_t>(v);
    });
}

} // namespace mPublic
