/*
 * Converts between widgets and numeric handles, between twips and pixels, and records which widget
 * owns a top-level window. The handle functions share one process-wide table, filled by handleOf
 * and emptied as widgets are destroyed. The conversions read the primary screen's logical
 * resolution at each call, so results change with it. The design font is built once and then
 * handed out as copies.
 */
#include "platform/window/Window.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace platform::window {

namespace {
// Two maps kept in step: handleOf adds to both, and the destroyed signal removes from both.
// byWidget keys are compared as addresses and never dereferenced.
struct Handles {
    QHash<const QWidget*, int32_t> byWidget;
    QHash<int32_t, QPointer<QWidget>> byHandle;
    int32_t next = 0x10010;
};
Handles& handles()
{
    static Handles h;
    return h;
}

double logicalDpiX()
{
    if (auto* s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInchX();
    return 96.0;
}
double logicalDpiY()
{
    if (auto* s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInchY();
    return 96.0;
}
// Liberation Sans at this size is as wide as the font the places were drawn for: at 96 dots per inch
// "Enter or present credential" takes 118 of the 129 pixels its label has.
constexpr double kDesignFontPoints = 7.5;
} // namespace

int32_t handleOf(const QWidget* widget)
{
    if (!widget) return 0;
    auto& h = handles();
    auto it = h.byWidget.find(widget);
    // An entry counts only while its QPointer is still set, so an address left from a dead widget
    // gets a new handle.
    if (it != h.byWidget.end() && h.byHandle.value(it.value())) return it.value();
    const int32_t id = h.next;
    h.next += 4;
    h.byWidget.insert(widget, id);
    h.byHandle.insert(id, const_cast<QWidget*>(widget));
    // The widget is already being destroyed when this runs, so its pointer serves only as a key.
    // take returns the handle while removing the first entry.
    QObject::connect(widget, &QObject::destroyed, [widget]() {
        auto& hh = handles();
        hh.byHandle.remove(hh.byWidget.take(widget));
    });
    return id;
}

QWidget* widgetOf(int32_t handle) { return handle ? handles().byHandle.value(handle).data() : nullptr; }

// At 96 dots per inch a pixel is 15 twips, so 100 twips become 7 pixels, and those convert back to
// 105. Round trips can therefore drift.
int twipsToPixelsX(int twips) { return qRound(twips * logicalDpiX() / 1440.0); }
int twipsToPixelsY(int twips) { return qRound(twips * logicalDpiY() / 1440.0); }
int pixelsToTwipsX(int pixels) { return qRound(pixels * 1440.0 / logicalDpiX()); }
int pixelsToTwipsY(int pixels) { return qRound(pixels * 1440.0 / logicalDpiY()); }

void placeTwips(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}

QRect geometryTwips(const QWidget* widget)
{
    const QRect g = widget->geometry();
    return QRect(pixelsToTwipsX(g.x()), pixelsToTwipsY(g.y()), pixelsToTwipsX(g.width()), pixelsToTwipsY(g.height()));
}
double twipsPerPixelX() { return 1440.0 / logicalDpiX(); }
double twipsPerPixelY() { return 1440.0 / logicalDpiY(); }

QFont designFont()
{
    // Built on the first call, so the missing-font warning appears at most once.
    static const QFont font = [] {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(kDesignFontPoints);
        const QFontInfo info(f);
        if (info.family().compare(f.family(), Qt::CaseInsensitive) != 0)
            qWarning("The design font \"%s\" is not installed; the windows use \"%s\", and some captions may not fit.",
                     qPrintable(f.family()), qPrintable(info.family()));
        return f;
    }();
    return font;
}

void useDesignFont(QWidget* window)
{
    if (window) window->setFont(designFont());
}

void setOwner(QWidget* window, QWidget* owner)
{
    if (!window) return;
    const bool wasVisible = window->isVisible();
    window->setProperty("tessivarOwner", QVariant::fromValue(static_cast<QObject*>(owner)));
    // A transient parent keeps the window above its owner without making it a child widget.
    window->setAttribute(Qt::WA_NativeWindow, false);
    // windowHandle is null until the native window exists, so callers run winId first; otherwise
    // only the property records the owner.
    if (QWindow* w = window->windowHandle()) {
        w->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
    }
    if (wasVisible && !window->isVisible()) window->show();
}

QWidget* ownerOf(const QWidget* window)
{
    if (!window) return nullptr;
    return qobject_cast<QWidget*>(window->property("tessivarOwner").value<QObject*>());
}

} // namespace platform::window
