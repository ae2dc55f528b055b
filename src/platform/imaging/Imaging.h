#pragma once
// Image files as the person editor uses them: an image box that loads BMP, JPEG and JPEG 2000 files and
// reports a failed load by the imaging error codes (20007 read error, 20009 invalid format, 20010 file
// not found, 20014 cannot open), JPEG 2000 decoded and encoded with OpenJPEG, and a viewer that writes
// an opened image as JPEG.
#include "platform/controls/Control.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

namespace imaging {

// The load method's failure codes.
namespace code {
inline constexpr int16_t Success = 0;
inline constexpr int16_t ReadError = 20007;
inline constexpr int16_t InvalidFormat = 20009;
inline constexpr int16_t FileNotFound = 20010;
inline constexpr int16_t CannotOpen = 20014;
}

// True when the bytes begin as a JPEG 2000 codestream or a JP2 file.
bool IsJpeg2000(const QByteArray& bytes);
// The decoded image of a JPEG 2000 codestream or JP2 file; a null image when it cannot be decoded.
QImage DecodeJpeg2000(const QByteArray& bytes);
// The image as a lossless JPEG 2000 file: a JP2 file (signature and file type boxes first) or, with
// codestream set, a bare codestream. Empty when it cannot be encoded.
QByteArray EncodeJpeg2000(const QImage& image, bool codestream = false);
// The image of the file's bytes: BMP and JPEG through Qt's readers, JPEG 2000 through OpenJPEG. Any
// other content gives a null image.
QImage DecodeImage(const QByteArray& bytes);
// The image as JPEG bytes.
QByteArray EncodeJpeg(const QImage& image, int quality = 90);
// Reads a file as the image box does: the code of the load, and the image on success.
int16_t ReadImageFile(const QString& path, QImage& image);

// The imaging control of the photo, signature and additional-image boxes.
class ImageBox : public controls::Control {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    // Loads the file at 24 bits per pixel (page 0, one page): 0 or a failure code; a failed load leaves
    // the box empty.
    int16_t Load(const QString& path, int16_t bitsPerPixel = 24, int16_t page = 0, int16_t pages = 1);
    void ClearImage();
    bool HasImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }
    // The repaint switch: off, the box keeps what it shows until it is switched on again.
    bool AutoRepaint() const { return autoRepaint_; }
    void setAutoRepaint(bool on);

signals:
    void DblClick();
    // Button and shift as the controls report them; x and y in twips.
    void MouseDown(int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage image_;
    bool autoRepaint_ = true;
};

// The hidden viewer that turns an image file into a JPEG file.
class ImageViewer {
public:
    // Opens the file; "" lets go of it. A file that cannot be read raises error 481.
    void setFileName(const QString& path);
    QString FileName() const { return file_; }
    // Writes the opened image as JPEG to path + ".jpg". Raises an error when nothing is open or the
    // file cannot be written.
    void Save(const QString& path, const QString& format);
private:
    QString file_;
    QImage image_;
};

} // namespace imaging
