/*
 * Filters key presses through an event filter that calls the handler before the box sees the
 * character. Only a result of 0 matters: any other value lets the original event through
 * unchanged.
 */
#include "setup/KeyPressRouting.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace setup {

namespace {

class KeyPressRouter : public QObject {
public:
    KeyPressRouter(QWidget* box, std::function<void(int16_t&)> handler) : QObject(box), handler_(std::move(handler))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Backspace arrives as character 8 and does reach the handler.
        if (typed.size() != 1) return false;
        const char16_t c = typed.at(0).unicode();
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == 27 || c == 127) return false;
        int16_t key = static_cast<int16_t>(c);
        handler_(key);
        return key == 0;
    }

private:
    std::function<void(int16_t&)> handler_;
};

} // namespace

void RouteKeyPress(QWidget* box, std::function<void(int16_t& KeyAscii)> handler)
{
    // The box is the router's parent and deletes it.
    new KeyPressRouter(box, std::move(handler));
}

} // namespace setup
