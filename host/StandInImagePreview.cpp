/*
 * Lets the operator pick an image file in place of a camera or signature pad and announces the
 * result by the ImagePreviewReady signal. Show runs the dialog, then passes its choice to Deliver,
 * which copies the file to the photo folder, or to DeliverNoImage, which sends a marker text
 * instead of a file name. The photo path and file name must be set before a file is delivered. The
 * dialog and Deliver both accept a file only if the imaging reader can decode it.
 */
#include "host/StandInImagePreview.h"

#include "hostapi/OutsideObjects.h"
#include "platform/imaging/Imaging.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

namespace {

// The capture takes what the person editor can show.
bool isCaptureImage(const QString& path)
{
    // The file is decoded in full and the image thrown away, so the content decides and not the
    // suffix.
    QImage image;
    return imaging::ReadImageFile(path, image) == imaging::code::Success;
}

const bool registered = [] {
    hostapi::RegisterClass<hostapi::ImagePreview>([] { return std::make_shared<StandInImagePreview>(); });
    return true;
}();

} // namespace

// The signature flag changes only the title and the caption of the button for no image; both modes
// take the same files.
ImageCaptureDialog::ImageCaptureDialog(bool signature, QWidget* owner) : QDialog(owner)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("dlgImageCapture"));
    setWindowTitle(signature ? QStringLiteral("Capture Signature") : QStringLiteral("Capture Image"));
    auto* layout = new QVBoxLayout(this);
    lblPreview = new QLabel(this);
    lblPreview->setMinimumSize(240, 240);
    lblPreview->setAlignment(Qt::AlignCenter);
    lblPreview->setFrameShape(QFrame::Box);
    layout->addWidget(lblPreview);
    auto* fileRow = new QHBoxLayout;
    txtFile = new QLineEdit(this);
    txtFile->setPlaceholderText(QStringLiteral("Image file (BMP, JPEG or JPEG 2000)"));
    cmdBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    fileRow->addWidget(txtFile);
    fileRow->addWidget(cmdBrowse);
    layout->addLayout(fileRow);
    lblStatus = new QLabel(this);
    layout->addWidget(lblStatus);
    auto* buttons = new QHBoxLayout;
    cmdUse = new QPushButton(QStringLiteral("&Use Image"), this);
    cmdNone = new QPushButton(signature ? QStringLiteral("&No Signature") : QStringLiteral("&No Photo"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(cmdUse);
    buttons->addWidget(cmdNone);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // The path box starts empty; from here on showPreview switches the button with each change of
    // the text.
    cmdUse->setEnabled(false);
    // Enter in the path box takes the path typed there; no button of the window presses itself on Enter.
    for (QPushButton* b : {cmdBrowse.data(), cmdUse.data(), cmdNone.data(), cmdCancel.data()}) b->setAutoDefault(false);
    connect(txtFile, &QLineEdit::returnPressed, this, [this] { chooseFile(filePath()); });

    // Typing, browsing and setFilePath all end in a text change, so this one connection keeps
    // preview, status and button in step with the path.
    connect(txtFile, &QLineEdit::textChanged, this, [this] { showPreview(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Pick Image"), QDir::homePath(),
                                                          QStringLiteral("Images (*.bmp *.jpg *.jpeg *.jp2 *.j2k *.j2c);;All files (*)"));
        if (!path.isEmpty()) setFilePath(path);
    });
    connect(cmdUse, &QPushButton::clicked, this, [this] { chooseFile(filePath()); });
    connect(cmdNone, &QPushButton::clicked, this, [this] { chooseNoImage(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString ImageCaptureDialog::filePath() const { return txtFile->text().trimmed(); }
void ImageCaptureDialog::setFilePath(const QString& path) { txtFile->setText(path); }

// The path goes into the box first, because Show reads it back through filePath() after the window
// has closed. A file that cannot be decoded leaves the window open and choice unchanged.
void ImageCaptureDialog::chooseFile(const QString& path)
{
    setFilePath(path);
    if (!isCaptureImage(path)) return;
    choice = UseFile;
    accept();
}

void ImageCaptureDialog::chooseNoImage()
{
    choice = NoImage;
    accept();
}

// Reads the file again on every change. An empty box clears the status, while a path that does not
// decode gets a message; in both cases the old picture goes and the Use button is off.
void ImageCaptureDialog::showPreview()
{
    QImage image;
    const int16_t code = imaging::ReadImageFile(filePath(), image);
    cmdUse->setEnabled(code == imaging::code::Success);
    if (code != imaging::code::Success) {
        lblPreview->clear();
        lblStatus->setText(filePath().isEmpty() ? QString() : QStringLiteral("Not an image this window takes."));
        return;
    }
    lblStatus->setText(QStringLiteral("%1 × %2").arg(image.width()).arg(image.height()));
    // The picture is fitted into the label with its proportions kept: 1000 × 500 in a label of 240
    // × 240 becomes 240 × 120.
    lblPreview->setPixmap(QPixmap::fromImage(image.scaled(lblPreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The signature flag is stored before the window runs, since DeliverNoImage picks its marker by
// it, also when called after Show has returned. A cancelled window returns without a signal.
void StandInImagePreview::Show(hostapi::NTConnectionPtr&, adodb::ConnectionPtr&, PersonEditorParent*&, int32_t& signature)
{
    ++shows_;
    signature_ = signature != 0;
    ImageCaptureDialog dialog(signature_, QApplication::activeWindow());
    if (ui::ShowModal(&dialog) != QDialog::Accepted) return;
    if (dialog.choice == ImageCaptureDialog::UseFile)
        Deliver(dialog.filePath());
    else if (dialog.choice == ImageCaptureDialog::NoImage)
        DeliverNoImage();
}

// The signal is sent last, once the file stands under its final name, so a receiver can open it at
// once.
bool StandInImagePreview::Deliver(const QString& sourceFile)
{
    if (!isCaptureImage(sourceFile)) return false;
    const QString target = QDir(photoPath_).filePath(fileName_);
    // When the source already is the target, the copy is skipped: removing the target first would
    // delete the very file to be delivered.
    if (QFileInfo(sourceFile).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        // QFile::copy refuses an existing target, so the previous capture is removed beforehand.
        QFile::remove(target);
        if (!QFile::copy(sourceFile, target)) return false;
    }
    emit ImagePreviewReady(fileName_);
    return true;
}

// Before the first Show the flag is false, which gives the photo marker.
void StandInImagePreview::DeliverNoImage()
{
    emit ImagePreviewReady(signature_ ? QStringLiteral("<nosignature>") : QStringLiteral("<nophoto>"));
}

} // namespace host
