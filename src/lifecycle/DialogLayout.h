#pragma once
// Placing the controls of the lifecycle dialogs in twips, and centring a dialog.
#include "platform/window/Window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lifecycle {

inline void place(QWidget* w, int left, int top, int width, int height)
{
    using platform::window::twipsToPixelsX;
    using platform::window::twipsToPixelsY;
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}

// Centres the window over `over` when given and shown, else on its screen.
inline void centre(QWidget* w, const QWidget* over = nullptr)
{
    QRect area;
    if (over && over->isVisible()) area = over->frameGeometry();
    else if (QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (area.isNull()) return;
    QRect frame = w->frameGeometry();
    frame.moveCenter(area.center());
    w->move(frame.topLeft());
}

} // namespace lifecycle
