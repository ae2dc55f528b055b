#pragma once
// The stand-in capture window: the operator picks an image file (BMP, JPEG or JPEG 2000) and uses it,
// or chooses no photo (no signature); the chosen image is copied unchanged under FileName in PhotoPath
// and announced through ImagePreviewReady before Show returns. Cancel announces nothing. Deliver
// announces a result after Show, as a capture device that finishes later does.
#include "hostapi/ImagePreview.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace host {

// The window Show runs (objectName "dlgImageCapture"). Tests answer it through the box script.
class ImageCaptureDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { None, UseFile, NoImage };
    ImageCaptureDialog(bool signature, QWidget* owner);
    // What the operator chose; the path of the picked file.
    Choice choice = None;
    QString filePath() const;
    void setFilePath(const QString& path);
    // The two choices, as their buttons make them.
    void chooseFile(const QString& path);
    void chooseNoImage();

    QPointer<QLineEdit> txtFile;
    QPointer<QLabel> lblPreview, lblStatus;
    QPointer<QPushButton> cmdBrowse, cmdUse, cmdNone, cmdCancel;

private:
    void showPreview();
};

class StandInImagePreview : public hostapi::ImagePreview {
    Q_OBJECT
public:
    void setPhotoPath(const QString& path) override { photoPath_ = path; }
    void setFileName(const QString& name) override { fileName_ = name; }
    void Size(int16_t& width, int16_t& height) override { width_ = width; height_ = height; }
    void Show(hostapi::NTConnectionPtr& host, adodb::ConnectionPtr& connection, PersonEditorParent*& parent,
              int32_t& signature) override;

    // Copies the image file under FileName in PhotoPath and announces it; False (nothing announced)
    // when the file is not an image the capture takes.
    bool Deliver(const QString& sourceFile);
    // Announces "<nosignature>" after a signature's Show, else "<nophoto>".
    void DeliverNoImage();

    QString photoPath() const { return photoPath_; }
    QString fileName() const { return fileName_; }
    int16_t width() const { return width_; }
    int16_t height() const { return height_; }
    bool lastWasSignature() const { return signature_; }
    int showCount() const { return shows_; }

private:
    QString photoPath_, fileName_;
    int16_t width_ = 0, height_ = 0;
    bool signature_ = false;
    int shows_ = 0;
};

} // namespace host
