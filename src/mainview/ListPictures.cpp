/*
 * Draws the lists' small pictures in code instead of loading image files. Both 16-pixel pictures
 * start from a transparent square and are painted back to front, so a later shape covers an
 * earlier one.
 */
#include "mainview/ListPictures.h"

#include <QPainter>

namespace mainview {

QPixmap blankPicture(int size)
{
    QPixmap picture(size, size);
    // A new QPixmap has undefined contents, so without this fill stray pixels could show around
    // the shapes.
    picture.fill(Qt::transparent);
    return picture;
}

QPixmap personPicture()
{
    QPixmap picture = blankPicture(16);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(245, 205, 165));
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.setBrush(QColor(60, 110, 200));
    p.drawRoundedRect(QRectF(2.5, 8, 11, 7), 3, 3);
    return picture;
}

QPixmap cardPicture(const QColor& colour, bool questionMark)
{
    QPixmap picture = blankPicture(16);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    // The stripe goes over the card's body, and the question mark comes last.
    p.fillRect(QRectF(2, 5.5, 12, 2), QColor(60, 60, 60));
    if (questionMark) {
        QFont font = p.font();
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(8, 7, 7, 6), Qt::AlignCenter, QStringLiteral("?"));
    }
    return picture;
}

} // namespace mainview
