/*
 * Wraps a plain widget as a container that reports its size in twips, keeps its background colour
 * in the palette and emits Resize after the base class has handled a size change.
 */
#include "platform/controls/PictureBox.h"

#include "platform/window/Window.h"

#include <QPalette>

namespace controls {

PictureBox::PictureBox(QWidget* parent) : Control(parent) { setAutoFillBackground(true); }

int PictureBox::ScaleWidth() const { return platform::window::pixelsToTwipsX(width()); }
int PictureBox::ScaleHeight() const { return platform::window::pixelsToTwipsY(height()); }

QColor PictureBox::BackColor() const { return palette().color(QPalette::Window); }

void PictureBox::setBackColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

// repaint() paints at once instead of queuing an update.
void PictureBox::Refresh() { repaint(); }

void PictureBox::resizeEvent(QResizeEvent* event)
{
    Control::resizeEvent(event);
    emit Resize();
}

} // namespace controls
