/*
 * Builds a status bar from a row of labels in a horizontal layout and hands out shared handles to
 * the records behind them. The record vector and the layout keep the same order, with one stretch
 * item after the last panel. Setters that affect text or size change the record and then rerun
 * apply(), which carries it over to the label. A single event filter serves both the clicks on the
 * labels and the resizes of the parent. Removing a panel or destroying the bar clears the pointers
 * in the record, so a handle still held elsewhere raises an error instead of reaching a deleted
 * label.
 */
#include "platform/controls/StatusBar.h"

#include "platform/window/Window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace controls {

namespace {
const QString kSource = QStringLiteral("StatusBar");
constexpr int kDefaultPanelTwips = 1440;
} // namespace

namespace detail {
struct PanelData {
    StatusBar* owner = nullptr;   // null once removed
    // A child widget of the bar; Remove() deletes it and sets this to null.
    QLabel* label = nullptr;
    QString key;
    QString text;
    int widthTwips = kDefaultPanelTwips;
    int minWidthTwips = 0;
    PanelAutoSize autoSize = sbrNoAutoSize;
    Alignment alignment = Alignment::Left;
    PanelStyle style = sbrText;
    QVariant tag;
};
} // namespace detail

using detail::PanelData;
using platform::window::pixelsToTwipsX;
using platform::window::twipsToPixelsX;

struct StatusBar::Impl : public QObject {
    StatusBar* q;
    QHBoxLayout* layout = nullptr;
    std::vector<std::shared_ptr<PanelData>> panels;
    ControlAlign align = vbAlignNone;

    explicit Impl(StatusBar* owner) : q(owner) {}

    // Gives a 0-based position, or -1. An empty key matches nothing, so several panels can go
    // without a key.
    int find(const QString& key) const
    {
        if (key.isEmpty()) return -1;
        for (size_t i = 0; i < panels.size(); ++i)
            if (panels[i]->key == key) return static_cast<int>(i);
        return -1;
    }

    // Carries the whole record over to the label, whichever property changed. It can run
    // repeatedly: each auto-size mode resets the width limits and the stretch that another mode
    // may have left behind.
    void apply(PanelData& p)
    {
        QLabel* l = p.label;
        l->setText(p.style == sbrText ? p.text : QString());
        const Qt::Alignment h = p.alignment == Alignment::Right ? Qt::AlignRight
                                : p.alignment == Alignment::Center ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
        l->setAlignment(h | Qt::AlignVCenter);
        const int minPx = twipsToPixelsX(p.minWidthTwips);
        // -1 if the label is not in the layout; the stretch is then left alone.
        const int index = layout->indexOf(l);
        switch (p.autoSize) {
        case sbrNoAutoSize:
            l->setMinimumWidth(0);
            // The larger of the two widths wins: at 15 twips per pixel, a width of 1440 and a
            // minimum of 600 give max(40, 96) = 96 pixels.
            l->setFixedWidth(std::max(minPx, twipsToPixelsX(p.widthTwips)));
            if (index >= 0) layout->setStretch(index, 0);
            break;
        case sbrSpring:
            l->setMinimumWidth(minPx);
            // Lifts the maximum that setFixedWidth() set in the no-auto-size mode; otherwise the
            // panel could not grow past its old width.
            l->setMaximumWidth(QWIDGETSIZE_MAX);
            // Springs all have stretch 1 and the other panels 0, so springs divide the free width
            // among themselves.
            if (index >= 0) layout->setStretch(index, 1);
            break;
        case sbrContents:
            l->setMaximumWidth(QWIDGETSIZE_MAX);
            // The text was set above, so the size hint already measures the new text.
            l->setMinimumWidth(std::max(minPx, l->sizeHint().width()));
            if (index >= 0) layout->setStretch(index, 0);
            break;
        }
    }

    // A bottom-aligned bar keeps to its parent's bottom edge, full width.
    void follow()
    {
        QWidget* parent = q->parentWidget();
        if (align != vbAlignBottom || !parent) return;
        const int h = q->sizeHint().height();
        // A parent 300 pixels high and a bar 22 high put the top of the bar at 278.
        q->setGeometry(0, parent->height() - h, parent->width(), h);
    }

    // Watches the panel labels, and also the parent while the bar is bottom-aligned. It returns
    // false so that the watched widgets still get their events.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == q->parentWidget() && event->type() == QEvent::Resize) follow();
        // The mouse button is not looked at, so a press of any of them raises PanelClick.
        if (event->type() == QEvent::MouseButtonPress) {
            for (auto& p : panels)
                if (p->label == watched) emit q->PanelClick(StatusPanel(p));
        }
        return false;
    }
};

StatusBar::StatusBar(QWidget* parent) : Control(parent), d(std::make_unique<Impl>(this))
{
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(2, 2, 2, 2);
    d->layout->setSpacing(2);
    // This expanding spacer stays last and takes up the spare width when no panel is a spring,
    // which keeps the panels at the left.
    d->layout->addStretch(0);
}

StatusBar::~StatusBar()
{
    if (parentWidget()) parentWidget()->removeEventFilter(d.get());
    // Handles share ownership of the records and may outlive the bar; with both pointers null,
    // live() raises ControlDeleted for them.
    for (auto& p : d->panels) {
        p->owner = nullptr;
        p->label = nullptr;
    }
}

ControlAlign StatusBar::Align() const { return d->align; }

// Following works through a filter on the parent the bar has at the time of this call. Any value
// other than vbAlignBottom is just stored: the filter goes and the geometry stays as it was.
void StatusBar::setAlign(ControlAlign align)
{
    QWidget* parent = parentWidget();
    if (parent) parent->removeEventFilter(d.get());
    d->align = align;
    if (align == vbAlignBottom && parent) {
        parent->installEventFilter(d.get());
        d->follow();
    }
}

// ---------------------------------------------------------------- StatusPanel

PanelData& StatusPanel::live() const
{
    // A default-constructed handle has no record at all, which is a different error from a panel
    // that once existed.
    if (!d_) throwError(err::ObjectNotSet, kSource);
    if (!d_->owner || !d_->label) throwError(err::ControlDeleted, kSource);
    return *d_;
}

// Searches for the record by address on each call, so the result shifts when panels before it are
// added or removed.
int StatusPanel::Index() const
{
    const PanelData& p = live();
    const auto& all = p.owner->d->panels;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &p) return static_cast<int>(i) + 1;
    return 0;
}

QString StatusPanel::Key() const { return live().key; }
QString StatusPanel::Text() const { return live().text; }
void StatusPanel::setText(const QString& text)
{
    PanelData& p = live();
    p.text = text;
    p.owner->d->apply(p);
}
QString StatusPanel::ToolTipText() const { return live().label->toolTip(); }
void StatusPanel::setToolTipText(const QString& text) { live().label->setToolTip(text); }

int StatusPanel::Width() const
{
    const PanelData& p = live();
    // The label's laid-out width counts only for an auto-sized panel that is on screen; otherwise
    // the stored width is the answer.
    if (p.autoSize == sbrNoAutoSize || !p.label->isVisible()) return p.widthTwips;
    return pixelsToTwipsX(p.label->width());
}

// A spring or contents panel keeps the value in its record, but apply() uses it only once
// auto-size is off.
void StatusPanel::setWidth(int twips)
{
    PanelData& p = live();
    if (twips < 0) throwError(err::InvalidPropertyValue, kSource);
    p.widthTwips = twips;
    p.owner->d->apply(p);
}

int StatusPanel::MinWidth() const { return live().minWidthTwips; }
void StatusPanel::setMinWidth(int twips)
{
    PanelData& p = live();
    if (twips < 0) throwError(err::InvalidPropertyValue, kSource);
    p.minWidthTwips = twips;
    p.owner->d->apply(p);
}

PanelAutoSize StatusPanel::AutoSize() const { return live().autoSize; }
void StatusPanel::setAutoSize(PanelAutoSize mode)
{
    PanelData& p = live();
    p.autoSize = mode;
    p.owner->d->apply(p);
}

Alignment StatusPanel::TextAlignment() const { return live().alignment; }
void StatusPanel::setTextAlignment(Alignment alignment)
{
    PanelData& p = live();
    p.alignment = alignment;
    p.owner->d->apply(p);
}

PanelStyle StatusPanel::Style() const { return live().style; }
// isHidden() looks at the label's own state, whereas isVisible() would also need the bar and its
// window to be shown.
bool StatusPanel::Visible() const { return !live().label->isHidden(); }
void StatusPanel::setVisible(bool visible) { live().label->setVisible(visible); }
QVariant StatusPanel::Tag() const { return live().tag; }
void StatusPanel::setTag(const QVariant& tag) { live().tag = tag; }

// ---------------------------------------------------------------- Panels

StatusPanel PanelsCollection::Add(int index, const QString& key, const QString& text, PanelStyle style)
{
    auto* d = owner_->d.get();
    const int count = static_cast<int>(d->panels.size());
    // Both checks come before anything is created, so a refused call leaves the bar unchanged.
    if (index < 0 || index > count + 1) throwError(err::IndexOutOfBounds, kSource);
    if (d->find(key) >= 0) throwError(err::KeyNotUnique, kSource);
    auto p = std::make_shared<PanelData>();
    p->owner = owner_;
    p->key = key;
    p->text = text;
    p->style = style;
    p->label = new QLabel(owner_);
    p->label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    p->label->installEventFilter(d);
    // With three panels, index 2 gives offset 1, while 0 and 4 both give 3, the end.
    const int at = index == 0 ? count : index - 1;
    // The same offset serves layout and vector, which keeps them in step; as it is at most the
    // panel count, the stretch item stays last.
    d->layout->insertWidget(at, p->label);
    d->panels.insert(d->panels.begin() + at, p);
    // Has to follow insertWidget(), since apply() looks the label up in the layout to set its
    // stretch.
    d->apply(*p);
    return StatusPanel(p);
}

StatusPanel PanelsCollection::Item(int index) const
{
    const auto& all = owner_->d->panels;
    if (index < 1 || index > static_cast<int>(all.size())) throwError(err::IndexOutOfBounds, kSource);
    return StatusPanel(all[static_cast<size_t>(index - 1)]);
}

// An empty key is never found, so it raises ElementNotFound too.
StatusPanel PanelsCollection::Item(const QString& key) const
{
    const int i = owner_->d->find(key);
    if (i < 0) throwError(err::ElementNotFound, kSource);
    return StatusPanel(owner_->d->panels[static_cast<size_t>(i)]);
}

bool PanelsCollection::Exists(const QString& key) const { return owner_->d->find(key) >= 0; }
int PanelsCollection::Count() const { return static_cast<int>(owner_->d->panels.size()); }

void PanelsCollection::Remove(int index)
{
    auto* d = owner_->d.get();
    if (index < 1 || index > static_cast<int>(d->panels.size())) throwError(err::IndexOutOfBounds, kSource);
    // This copy keeps the record alive after the erase, so its pointers can still be cleared
    // below.
    auto p = d->panels[static_cast<size_t>(index - 1)];
    d->panels.erase(d->panels.begin() + (index - 1));
    // Deleting the label also takes it out of the layout.
    delete p->label;
    p->label = nullptr;
    p->owner = nullptr;
}

// Item() raises ElementNotFound for an unknown key before anything is removed.
void PanelsCollection::Remove(const QString& key) { Remove(Item(key).Index()); }

// Goes from the last panel to the first, so no remaining panel has to move.
void PanelsCollection::Clear()
{
    while (Count() > 0) Remove(Count());
}

} // namespace controls
