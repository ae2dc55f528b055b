/*
 * Stacks two auto-repeating arrow buttons and turns their clicks into UpClick and DownClick, so a
 * held arrow, a single click and a call of clickUp or clickDown all reach listeners the same way.
 */
#include "platform/controls/UpDown.h"

#include <QResizeEvent>
#include <QToolButton>

namespace controls {

UpDown::UpDown(QWidget* parent) : Control(parent)
{
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("up"));
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("down"));
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    connect(up_, &QToolButton::clicked, this, [this] { emit UpClick(); });
    connect(down_, &QToolButton::clicked, this, [this] { emit DownClick(); });
}

void UpDown::clickUp()
{
    if (isEnabled()) up_->click();
}

void UpDown::clickDown()
{
    if (isEnabled()) down_->click();
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    Control::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: at a height of 21 the upper one gets 10 and this one
    // 11.
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace controls
