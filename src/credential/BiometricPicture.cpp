/*
 * Shows a stored image in a picture box and turns mouse presses into a Click signal. PaintPicture
 * and Cls only replace the image and ask for a repaint; paintEvent does the drawing.
 */
#include "credential/BiometricPicture.h"

#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace credential {

void SetPickerQuietly(QDateTimeEdit* picker, const QDateTime& value)
{
    const QSignalBlocker quiet(picker);
    picker->setDateTime(value);
}

BiometricPicture::BiometricPicture(QWidget* parent) : controls::PictureBox(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void BiometricPicture::PaintPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void BiometricPicture::Cls()
{
    picture_ = QImage();
    update();
}

void BiometricPicture::paintEvent(QPaintEvent* event)
{
    controls::PictureBox::paintEvent(event);
    QPainter painter(this);
    if (!picture_.isNull()) painter.drawImage(rect(), picture_);
    painter.setPen(palette().color(QPalette::Mid));
    // The outline reaches one pixel beyond the given size, so a box 100 wide is outlined with 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BiometricPicture::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    controls::PictureBox::mousePressEvent(event);
}

void BiometricPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // Press and release must both be the left button, and the release inside the box.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    controls::PictureBox::mouseReleaseEvent(event);
    if (click) emit Click();
}

} // namespace credential
