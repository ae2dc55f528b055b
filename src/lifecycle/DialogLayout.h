#pragma once
// Placing the controls of the lifecycle dialogs in twips, centring a dialog, and unloading a shared one.
#include "platform/window/Window.h"

#include <QGuiApplication>
#include <QPointer>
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

// Unloads a shared window: the instance is forgotten at once, `formUnload` runs, and the window goes once
// the code on the stack (possibly its own handler) has left.
template <class W>
void unloadShared(QPointer<W>& instance, void (W::*formUnload)())
{
    W* w = instance.data();
    if (!w) return;
    instance = nullptr;
    (w->*formUnload)();
    w->hide();
    w->deleteLater();
}

// The window flags of the lifecycle dialogs: fixed border, a close box, no minimize or maximize box.
inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                                      Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace lifecycle
