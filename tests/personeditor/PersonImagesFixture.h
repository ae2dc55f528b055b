#pragma once
// The photo, signature and additional-image tests: a panel with a photo folder of the test's own, the
// stand-in capture object the panel made, pictures drawn by the tests (JPEG and BMP through Qt, JPEG
// 2000 through OpenJPEG) and image rows of the test's own.
#include "PersonEditorFixture.h"

#include "core/Reports.h"
#include "host/StandInImagePreview.h"
#include "hostapi/ImagePreview.h"
#include "person/mUserImageSupport.h"
#include "platform/imaging/Imaging.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace personeditor_test {

// Pictures drawn by the tests (JPEG and BMP through Qt, JPEG 2000 through OpenJPEG) and what an image
// box shows.
struct TestPictures {
    static QImage solid(QColor colour, int width = 64, int height = 48)
    {
        // The colour with a little noise, so that even a lossless JPEG 2000 file of it passes 400 bytes.
        QImage image(width, height, QImage::Format_RGB32);
        uint32_t seed = 12345;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int d = int((seed >> 16) % 9) - 4;
                image.setPixelColor(x, y, QColor(std::clamp(colour.red() + d, 0, 255), std::clamp(colour.green() + d, 0, 255),
                                                 std::clamp(colour.blue() + d, 0, 255)));
            }
        return image;
    }
    static QByteArray jpeg(QColor colour) { return imaging::EncodeJpeg(solid(colour)); }
    static QByteArray jp2(QColor colour) { return imaging::EncodeJpeg2000(solid(colour)); }
    static QByteArray bmp(QColor colour)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        solid(colour).save(&buffer, "BMP");
        return bytes;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The colour in the middle of what a box shows; invalid when it shows nothing.
    static QColor shownColour(const imaging::ImageBox& box)
    {
        if (!box.HasImage()) return {};
        return box.image().pixelColor(box.image().width() / 2, box.image().height() / 2);
    }
    static bool near(QColor a, QColor b)
    {
        return a.isValid() && std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
               std::abs(a.blue() - b.blue()) < 24;
    }
};

class PersonImagesTest : public PersonEditorTest, protected TestPictures {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        if (HasFatalFailure()) return;
        photos = dir->filePath(QStringLiteral("Photos"));
        QDir().mkpath(photos);
        panel_ = makePanel();
        panel().setPhotoFolder(photos);
        person = addPerson(QStringLiteral("Smith"), QStringLiteral("Mary"));
    }

    // A file of the test's own (outside the photo folder), as an operator picks one.
    QString sourceFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    int32_t storeImage(const QByteArray& bytes)
    {
        return hostDb().ExecuteScalar(QStringLiteral("insert into UserImages (Image) values (?) returning UserImageId"), {bytes}).toInt();
    }
    QByteArray storedImage(int32_t id)
    {
        return hostDb().ExecuteScalar(QStringLiteral("select Image from UserImages where UserImageId = ?"), {id}).toByteArray();
    }
    void setPersonImages(int32_t id, int32_t photoId, int32_t signatureId)
    {
        hostDb().Execute(QStringLiteral("update Users set PhotoID = ?, SignatureId = ? where HostUserId = ?"), {photoId, signatureId, id});
    }
    host::StandInImagePreview& preview(frmPerson& p)
    {
        auto* stand = dynamic_cast<host::StandInImagePreview*>(p.Preview());
        EXPECT_NE(stand, nullptr);
        return *stand;
    }
    host::StandInImagePreview& preview() { return preview(panel()); }
    // The capture window answers by picking the file (an empty path: Cancel).
    void pickInCaptureWindow(const QString& path)
    {
        boxes.onModal = [path](QDialog* d) {
            auto* dialog = qobject_cast<host::ImageCaptureDialog*>(d);
            if (!dialog || path.isEmpty()) return int(QDialog::Rejected);
            dialog->chooseFile(path);
            return dialog->result();
        };
    }
    void chooseNoImageInCaptureWindow()
    {
        boxes.onModal = [](QDialog* d) {
            auto* dialog = qobject_cast<host::ImageCaptureDialog*>(d);
            if (!dialog) return int(QDialog::Rejected);
            dialog->chooseNoImage();
            return dialog->result();
        };
    }
    QStringList traceLines()
    {
        return QString::fromUtf8(readFile(core::TraceFilePath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool traced(const QString& text)
    {
        for (const QString& line : traceLines())
            if (line.endsWith(QStringLiteral(": ") + text)) return true;
        return false;
    }

    QString photos;
    int32_t person = 0;
};

} // namespace personeditor_test
