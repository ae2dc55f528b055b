/*
 * Keeps the process-wide state of a drag between controls, one driver and one pointer to the
 * dragged data, and converts positions between widget pixels and twips. The pointer is stored as
 * given and not freed here.
 */
#include "platform/controls/OleDrag.h"

#include "platform/window/Window.h"

#include <QWidget>

#include <cmath>

namespace controls {

namespace {
DragDriver& driverSlot()
{
    static DragDriver driver;
    return driver;
}
} // namespace

void setDragDriver(DragDriver driver) { driverSlot() = std::move(driver); }

} // namespace controls

namespace controls::detail {

namespace {
DataObject* g_drag = nullptr;
}

const DragDriver& dragDriver() { return driverSlot(); }

DataObject* currentDrag() { return g_drag; }
void setCurrentDrag(DataObject* data) { g_drag = data; }

QPointF twipsIn(const QWidget* from, const QWidget* to, const QPointF& pixels)
{
    const QPointF p = from == to ? pixels : to->mapFromGlobal(from->mapToGlobal(pixels));
    return QPointF(p.x() * platform::window::twipsPerPixelX(), p.y() * platform::window::twipsPerPixelY());
}

QPoint pixelsIn(const QWidget* from, const QWidget* to, double xTwips, double yTwips)
{
    // Rounds down for negative positions too: at 15 twips per pixel, -1 twip gives pixel -1, where
    // a bare cast would give 0.
    const QPoint p(static_cast<int>(std::floor(xTwips / platform::window::twipsPerPixelX())),
                   static_cast<int>(std::floor(yTwips / platform::window::twipsPerPixelY())));
    return from == to ? p : to->mapFromGlobal(from->mapToGlobal(p));
}

} // namespace controls::detail
