/*
 * Puts a list of keyed entries beside a QTabBar and hands out tab handles that hold an id instead
 * of a position. Entries and bar tabs share one order, so a position found in the list is valid in
 * the bar, and both must be changed together. Mouse presses, arrow keys and setSelectedItem() all
 * end in select(), the one place that emits BeforeClick and Click. Adding or removing tabs
 * therefore raises neither, even when the bar moves its current tab.
 */
#include "platform/controls/TabStrip.h"

#include "platform/window/Window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QVector>

namespace controls {

struct TabStrip::Impl {
    QTabBar* bar = nullptr;
    struct Entry {
        // Stays with the tab while its position changes, and is not given out again after removal.
        quint64 id;
        QString key;
    };
    QVector<Entry> entries;   // in tab order, beside the bar's own tabs
    // Starts at 1, so the id 0 of a default-constructed Tab matches no entry.
    quint64 nextId = 1;
    bool quiet = false;       // the program changes the bar: no events

    int positionOf(quint64 id) const
    {
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].id == id) return i;
        return -1;
    }
    // An empty key matches nothing, which lets several tabs go without one.
    int positionOf(const QString& key) const
    {
        if (key.isEmpty()) return -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].key == key) return i;
        return -1;
    }
};

// ---- Tab ----

int Tab::position() const
{
    if (!strip_) throwError(err::ObjectNotSet, QStringLiteral("TabStrip"));
    const int p = strip_->d->positionOf(id_);
    if (p < 0) throwError(err::ControlDeleted, QStringLiteral("TabStrip"));
    return p;
}

QString Tab::Key() const { return strip_->d->entries[position()].key; }
QString Tab::Caption() const
{
    // Runs first, so that a null or removed tab raises its error before strip_ is used.
    const int p = position();
    return strip_->d->bar->tabText(p);
}
void Tab::setCaption(const QString& caption)
{
    const int p = position();
    strip_->d->bar->setTabText(p, caption);
}
int Tab::Index() const { return position() + 1; }
bool Tab::Selected() const { return strip_->d->bar->currentIndex() == position(); }

// ---- Tabs ----

Tab TabsCollection::Add(int index, const QString& key, const QString& caption)
{
    auto& d = *owner_->d;
    if (index < 0 || index > d.entries.size() + 1) throwError(err::IndexOutOfBounds, QStringLiteral("TabStrip"));
    if (d.positionOf(key) >= 0) throwError(err::KeyNotUnique, QStringLiteral("TabStrip"));
    // With two tabs, index 1 gives position 0, while 0 and 3 both give 2, the end.
    const int position = index == 0 ? d.entries.size() : index - 1;
    const quint64 id = d.nextId++;
    d.entries.insert(position, {id, key});
    // Read before the insert, since afterwards the count is at least 1.
    const bool wasEmpty = d.bar->count() == 0;
    {
        const bool quiet = d.quiet;
        d.quiet = true;
        d.bar->insertTab(position, caption);
        // The first tab of an empty strip becomes the selected one, without an event.
        if (wasEmpty) d.bar->setCurrentIndex(0);
        d.quiet = quiet;
    }
    return Tab(owner_, id);
}

Tab TabsCollection::Item(const QString& key) const
{
    const int p = owner_->d->positionOf(key);
    if (p < 0) throwError(err::ElementNotFound, QStringLiteral("TabStrip"));
    return Tab(owner_, owner_->d->entries[p].id);
}

Tab TabsCollection::Item(int index) const
{
    if (index < 1 || index > owner_->d->entries.size()) throwError(err::IndexOutOfBounds, QStringLiteral("TabStrip"));
    return Tab(owner_, owner_->d->entries[index - 1].id);
}

// The lookup that does not raise: an unknown or empty key gives a null Tab, on which Exists()
// relies.
Tab TabsCollection::Find(const QString& key) const
{
    const int p = owner_->d->positionOf(key);
    return p < 0 ? Tab() : Tab(owner_, owner_->d->entries[p].id);
}

int TabsCollection::Count() const { return owner_->d->entries.size(); }

void TabsCollection::Remove(const QString& key) { Remove(Item(key).Index()); }

void TabsCollection::Remove(int index)
{
    auto& d = *owner_->d;
    if (index < 1 || index > d.entries.size()) throwError(err::IndexOutOfBounds, QStringLiteral("TabStrip"));
    const bool quiet = d.quiet;
    d.quiet = true;
    // Once the id has left the list, position() raises ControlDeleted for handles to this tab.
    d.entries.remove(index - 1);
    d.bar->removeTab(index - 1);
    d.quiet = quiet;
}

// Takes the last tab each time, so the positions of the others do not shift.
void TabsCollection::Clear()
{
    while (Count() > 0) Remove(Count());
}

// ---- TabStrip ----

TabStrip::TabStrip(QWidget* parent) : Control(parent), d(std::make_unique<Impl>())
{
    d->bar = new QTabBar(this);
    d->bar->setObjectName(QStringLiteral("tabBar"));
    // The bar draws no base line of its own because paintEvent() draws the frame that meets the
    // tabs.
    d->bar->setDrawBase(false);
    d->bar->setExpanding(false);
    // Every change of the selection goes through select(), so that BeforeClick can refuse it.
    d->bar->setFocusPolicy(Qt::NoFocus);
    // Lets eventFilter() see mouse presses before the bar acts on them.
    d->bar->installEventFilter(this);
    d->bar->move(0, 0);
    // The strip itself is the tab stop; its arrow keys change the selection through the same path.
    setFocusPolicy(Qt::TabFocus);
}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
TabStrip::~TabStrip() = default;

QTabBar* TabStrip::bar() const { return d->bar; }

Tab TabStrip::SelectedItem() const
{
    // -1 when the bar has no tabs, which leads to the null Tab.
    const int p = d->bar->currentIndex();
    if (p < 0 || p >= d->entries.size()) return Tab();
    return Tab(this, d->entries[p].id);
}

void TabStrip::setSelectedItem(const Tab& tab)
{
    // Refuses a null handle as well as a tab of another strip; a removed tab of this strip raises
    // ControlDeleted in position().
    if (tab.strip_ != this) throwError(err::InvalidPropertyValue, QStringLiteral("TabStrip"));
    select(tab.position());
}

int TabStrip::TabRowHeight() const { return platform::window::pixelsToTwipsY(d->bar->sizeHint().height()); }

void TabStrip::select(int position)
{
    // Ignoring positions out of range is what stops the arrow keys at either end and makes them
    // harmless on an empty strip.
    if (position < 0 || position >= d->entries.size()) return;
    // A BeforeClick handler may delete the strip; this pointer then turns null, and the check
    // after the signal returns before d is touched.
    QPointer<TabStrip> alive(this);
    if (position != d->bar->currentIndex()) {
        bool cancel = false;
        emit BeforeClick(&cancel);
        if (!alive || cancel) return;
        d->quiet = true;
        d->bar->setCurrentIndex(position);
        d->quiet = false;
    }
    // Comes last, so no member is used after the handlers have run.
    emit Click();
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->bar && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // -1 when the press is beside the tabs.
            const int position = d->bar->tabAt(e->position().toPoint());
            if (position >= 0) select(position);
        }
        // Swallows presses of every button, so the bar cannot change its current tab by itself and
        // bypass BeforeClick.
        return true;
    }
    return Control::eventFilter(watched, event);
}

// With four tabs and the last selected, Right asks for position 4, which select() ignores; the key
// still counts as handled. Other keys go to the base class.
void TabStrip::keyPressEvent(QKeyEvent* event)
{
    const int current = d->bar->currentIndex(), last = int(d->entries.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left: select(current - 1); break;
    case Qt::Key_Right: select(current + 1); break;
    case Qt::Key_Home: select(0); break;
    case Qt::Key_End: select(last); break;
    default: Control::keyPressEvent(event); return;
    }
    event->accept();
}

void TabStrip::resizeEvent(QResizeEvent* event)
{
    Control::resizeEvent(event);
    // No layout manages the bar, so its width has to be set on each resize.
    d->bar->resize(width(), d->bar->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent*)
{
    // The frame of the client area below the tabs.
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int top = d->bar->sizeHint().height();
    // Starts one pixel up, inside the tab row, and ends at the bottom edge: a row of 24 in a
    // height of 200 gives y 23 and height 177.
    frame.rect = QRect(0, top - 1, width(), height() - top + 1);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

} // namespace controls
