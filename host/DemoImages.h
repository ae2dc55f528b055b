#pragma once
// Pictures made in code for the shared no-photo and no-signature rows and for the demo persons: nothing
// is read from image files.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace host {

// A grey head-and-shoulders outline on a light ground, in the given colours.
QImage SilhouetteImage(int width, int height, QColor ground = QColor(0xd8, 0xd8, 0xd8), QColor figure = QColor(0xa0, 0xa0, 0xa0));
// A handwritten-looking stroke with the text beside it, on white.
QImage SignatureImage(int width, int height, const QString& text = {});
// A card-like picture with a caption, for additional images.
QImage CardImage(int width, int height, const QString& caption, QColor colour);

// The bytes of the shared rows 1 (no photo) and 2 (no signature): JPEG files.
QByteArray NoPhotoImageBytes();
QByteArray NoSignatureImageBytes();

} // namespace host
