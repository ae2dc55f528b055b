/*
 * Looks for captions in a shown window that are cut off, out of reach or covered, and answers a
 * line of text for each fault. check gathers the visible child widgets and clips each to its
 * ancestors, then takes the caption controls one by one: textFault measures the room for the text,
 * placeFault climbs the parents, and drawnAbove decides which of two overlapping widgets is on
 * top. Positions are compared in the coordinates of the checked window. Sizes come from the
 * current geometry, fonts and style, so the window must be shown and laid out before the call.
 */
#include "layout/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace layoutcheck {

namespace {

// The window must be the widget itself or one of its ancestors, as mapTo requires. A label at
// (10,5) in a panel at (20,30) of the window comes out at (30,35).
QRect rectIn(const QWidget* widget, const QWidget* window)
{
    if (widget == window) return widget->rect();
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// A widget without a parent answers false, since the cast of a null pointer is null.
bool isScrollViewport(const QWidget* widget)
{
    auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// The class name stands in for a missing object name, so every step of a path can be read.
QString name(const QWidget* widget)
{
    const QString n = widget->objectName();
    return n.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : n;
}

// The rectangle a frame's caption takes, in the frame's coordinates.
QRect groupBoxCaption(const QGroupBox* box)
{
    // The option is filled by hand because QGroupBox keeps its own initStyleOption protected.
    // Title, alignment and flags have to match the box, or the style would place the caption
    // somewhere else.
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // The check mark belongs to the caption, so both rectangles are joined.
    if (box->isCheckable())
        label |= box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, box);
    return label;
}

// The part of the widget that shows its caption, in its own coordinates.
QRect captionArea(const QWidget* widget)
{
    // A frame counts by its caption alone; its body is there to hold other controls, and something
    // over an empty part of it hides no text.
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) return groupBoxCaption(box);
    return widget->rect();
}

QRect captionRectIn(const QWidget* widget, const QWidget* window)
{
    return captionArea(widget).translated(rectIn(widget, window).topLeft());
}

// Answers an empty string when the text fits, and otherwise only the first shortfall found, width
// before height.
QString textFault(const QWidget* widget)
{
    const auto tooNarrow = [](int needed, int has) {
        return QStringLiteral("text needs %1 px of width, has %2").arg(needed).arg(has);
    };
    const auto tooLow = [](int needed, int has) {
        return QStringLiteral("text needs %1 px of height, has %2").arg(needed).arg(has);
    };
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
        if (label->wordWrap()) {
            // A wrapping label breaks its lines to suit its width, so only the height that this
            // width calls for can fall short.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height()) return QStringLiteral("wrapped ") + tooLow(needed, label->height());
            return {};
        }
        const QSize needed = label->sizeHint();
        if (needed.width() > label->width()) return tooNarrow(needed.width(), label->width());
        if (needed.height() > label->height()) return tooLow(needed.height(), label->height());
        return {};
    }
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) {
        if (box->title().isEmpty()) return {};
        const QRect caption = groupBoxCaption(box);
        // QRect::right() is the last pixel inside, hence the + 1 in the message: a caption from 8
        // that is 100 wide has right() 107 and needs a frame of 108.
        if (!box->rect().contains(caption))
            return QStringLiteral("caption %1 px wide runs out of the frame's %2").arg(caption.right() + 1).arg(box->width());
        return {};
    }
    auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button || button->text().isEmpty()) return {};
    // Each kind has its own contents rectangle, which leaves out the indicator or the bevel. Other
    // buttons, tool buttons for instance, are not measured.
    QStyle::SubElement contents;
    if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton*>(button)) contents = QStyle::SE_PushButtonContents;
    else return {};
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    // Styles may set room aside for the default button's frame, so these flags can change the
    // contents rectangle.
    if (auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
    }
    const QRect room = button->style()->subElementRect(contents, &opt, button);
    // With TextShowMnemonic the ampersand of "&No Photo" takes no width, as on the screen.
    QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    // The icon stands beside the text with a gap of 4: a 16 px icon adds 20.
    if (!button->icon().isNull()) needed.rwidth() += button->iconSize().width() + 4;
    if (needed.width() > room.width()) return tooNarrow(needed.width(), room.width());
    if (needed.height() > room.height()) return tooLow(needed.height(), room.height());
    return {};
}

// The nearest window the caption sticks out of, or a scroll area that cannot scroll to it.
QString placeFault(const QWidget* widget, const QWidget* window)
{
    // Starts as the caption and may be swapped for a viewport on the way up, so each ancestor is
    // tested against what has to show in it.
    QRect r = captionRectIn(widget, window);
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        const QRect room = rectIn(up, window);
        if (isScrollViewport(up)) {
            // Inside a scroll area the contents are reachable as far as its scroll bars go.
            auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            if (auto* scroll = qobject_cast<const QScrollArea*>(area); scroll && scroll->widget()) {
                const QWidget* contents = scroll->widget();
                // Contents 600 high in a viewport of 400 need a scroll bar that goes to 200; with
                // a maximum of 150 the last 50 px stay out of reach.
                if (contents->height() - up->height() > scroll->verticalScrollBar()->maximum() ||
                    contents->width() - up->width() > scroll->horizontalScrollBar()->maximum())
                    return QStringLiteral("cannot be scrolled to in %1").arg(pathOf(area));
            }
            // The caption can be scrolled into the viewport, so from here up it is the viewport
            // that must fit. Keeping the caption would report everything that is merely scrolled
            // away.
            r = room;
        } else if (!room.contains(r)) {
            return QStringLiteral("lies outside %1 (%2,%3 %4x%5 of %6,%7 %8x%9)")
                .arg(pathOf(up))
                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height());
        }
        if (up == window) break;
    }
    return {};
}

// The widget and its ancestors up to the window, the window first.
QList<const QWidget*> chainOf(const QWidget* widget, const QWidget* window)
{
    QList<const QWidget*> chain;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        chain.prepend(w);
        if (w == window) break;
    }
    return chain;
}

// Whether `other` is drawn above `widget` (neither inside the other): at the level where their windows
// part, the later child of the common parent is on top. Answers that child of `other`'s side.
const QWidget* drawnAbove(const QList<const QWidget*>& mine, const QList<const QWidget*>& theirs)
{
    // Counts the ancestors both chains share. For window/panel/a and window/panel/b it stops at 2,
    // and the common parent is mine[1]. Zero means no common root, and the end of a chain means
    // one widget contains the other; neither has an answer.
    int level = 0;
    while (level < mine.size() && level < theirs.size() && mine[level] == theirs[level]) ++level;
    if (level == 0 || level >= mine.size() || level >= theirs.size()) return nullptr;
    // Qt draws siblings in the order of the parent's child list, and raise() and lower() move them
    // in it, so the later index is on top.
    const QObjectList& siblings = mine[level - 1]->children();
    return siblings.indexOf(const_cast<QWidget*>(theirs[level])) > siblings.indexOf(const_cast<QWidget*>(mine[level]))
               ? theirs[level]
               : nullptr;
}

} // namespace

// textFault answers "fits" for a kind it does not know, so a kind added here needs a branch there
// too.
bool isCaptionControl(const QWidget* widget)
{
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QGroupBox*>(widget)) return true;
    return qobject_cast<const QPushButton*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
           qobject_cast<const QRadioButton*>(widget);
}

QRect visibleRect(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect r = rectIn(widget, window);
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        // Viewports clip like any other ancestor, at the present scroll position; a widget
        // scrolled out of sight ends with an empty rectangle.
        r &= rectIn(up, window);
        if (up == window) break;
    }
    return r;
}

QString pathOf(const QWidget* widget)
{
    QStringList names;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        names.prepend(name(w));
        // Stops at the first window, so the path of a dialog's control begins with the dialog and
        // not with its owner.
        if (w->isWindow()) break;
    }
    return names.join(QLatin1Char('/'));
}

QStringList check(QWidget* window, const QString& windowName)
{
    QStringList faults;
    const auto fault = [&](const QWidget* w, const QString& reason) {
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
        else if (auto* box = qobject_cast<const QGroupBox*>(w)) text = box->title();
        // All four texts go in with one arg call, so a "%1" inside a caption is not taken for a
        // placeholder.
        faults << QStringLiteral("%1: %2 \"%3\": %4").arg(windowName, pathOf(w), text, reason);
    };

    QList<const QWidget*> shown;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Child dialogs are windows of their own and are left out, as is anything hidden or
        // without area.
        if (w->isWindow() || !w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        shown << w;
    }
    // Worked out once, because the loop below compares each caption with all the shown widgets.
    QHash<const QWidget*, QRect> visible;
    for (const QWidget* w : shown) visible.insert(w, visibleRect(w));

    for (const QWidget* w : shown) {
        if (!isCaptionControl(w)) continue;
        if (auto* label = qobject_cast<const QLabel*>(w); label && label->text().isEmpty() && label->pixmap().isNull()) continue;
        // Text and place are judged separately, so one control can yield both faults.
        if (const QString reason = textFault(w); !reason.isEmpty()) fault(w, reason);
        if (const QString reason = placeFault(w, window); !reason.isEmpty()) fault(w, reason);

        const QRect mine = captionRectIn(w, window) & visible.value(w);
        // Nothing of the caption is in sight now, so nothing can cover it.
        if (mine.isEmpty()) continue;
        const QList<const QWidget*> myChain = chainOf(w, window);
        // Holds the covering widgets already named for this caption. A panel with ten children
        // over it is reported once, as the panel, because drawnAbove answers the child at the
        // level where the chains part.
        QSet<const QWidget*> reported;
        for (const QWidget* other : shown) {
            // A parent lies behind its child and a child is part of its parent; neither counts as
            // covering.
            if (other == w || w->isAncestorOf(other) || other->isAncestorOf(w)) continue;
            if (!visible.value(other).intersects(mine)) continue;
            const QWidget* above = drawnAbove(myChain, chainOf(other, window));
            if (!above || reported.contains(above)) continue;
            reported.insert(above);
            fault(w, QStringLiteral("covered by %1").arg(pathOf(above)));
        }
    }
    return faults;
}

} // namespace layoutcheck
