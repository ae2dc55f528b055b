/*
 * Paints the placeholder and demo pictures with QPainter and encodes two of them as JPEG bytes.
 * Most positions are fractions of the given width and height, so the drawings scale with the
 * picture. Each function fills the whole image before painting, because a new QImage starts with
 * undefined pixels.
 */
#include "host/DemoImages.h"

#include "platform/imaging/Imaging.h"

#include <QPainter>
#include <QPainterPath>

namespace host {

QImage SilhouetteImage(int width, int height, QColor ground, QColor figure)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(figure);
    p.drawEllipse(QRectF(width * 0.3, height * 0.15, width * 0.4, height * 0.35));
    // The shoulders are an ellipse reaching from 0.55 to 1.25 of the height; the image edge cuts
    // it off, leaving only the upper curve.
    p.drawEllipse(QRectF(width * 0.12, height * 0.55, width * 0.76, height * 0.7));
    return image;
}

QImage SignatureImage(int width, int height, const QString& text)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the height but stays at least 1.5 wide: a height of 60 gives 2.4.
    p.setPen(QPen(QColor(0x20, 0x30, 0x80), std::max(1.5, height / 25.0)));
    QPainterPath path;
    path.moveTo(width * 0.05, height * 0.7);
    path.cubicTo(width * 0.15, height * 0.1, width * 0.25, height * 0.95, width * 0.35, height * 0.45);
    // Continues from the end point of the first curve and stops at 0.6 of the width, where the
    // text begins.
    path.cubicTo(width * 0.45, height * 0.05, width * 0.5, height * 0.9, width * 0.6, height * 0.55);
    p.drawPath(path);
    if (!text.isEmpty()) {
        QFont font = p.font();
        font.setItalic(true);
        // At least 8 pixels, since a font's pixel size must be above zero and very low pictures
        // would round down to it.
        font.setPixelSize(std::max(8, height / 3));
        p.setFont(font);
        p.drawText(QRectF(width * 0.6, 0, width * 0.4, height), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    return image;
}

QImage CardImage(int width, int height, const QString& caption, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(150), 2));
    p.setBrush(colour.lighter(160));
    p.drawRoundedRect(QRectF(4, 4, width - 8, height - 8), 10, 10);
    p.setBrush(colour);
    // Painted after the card, so this band covers the rounded corners at the top.
    p.drawRect(QRectF(4, 4, width - 8, height * 0.25));
    QFont font = p.font();
    font.setPixelSize(std::max(8, height / 8));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, height * 0.4, width, height * 0.4), Qt::AlignCenter, caption);
    return image;
}

QByteArray NoPhotoImageBytes() { return imaging::EncodeJpeg(SilhouetteImage(120, 150)); }
QByteArray NoSignatureImageBytes() { return imaging::EncodeJpeg(SignatureImage(240, 60)); }

} // namespace host
