// The image box and its failure codes, JPEG 2000 through OpenJPEG, the viewer's JPEG output, and the
// stand-in capture window.
#include "host/StandInImagePreview.h"
#include "platform/imaging/Imaging.h"
#include "platform/ui/Ui.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Red follows x, green follows y and blue stays at 128, so swapped axes or channels change the
// pixels. The division is whole-number: in a 40 wide image the last column gets 39 * 255 / 40 =
// 248, not 255.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 128));
    return image;
}

class ImagingTest : public ::testing::Test {
protected:
    // Answers the full path, so a call can stand directly in a table of cases. The file object
    // closes on return, which puts the bytes on disk before the caller opens the path; a second
    // write under the same name replaces the first.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    // Holds the onModal handler that the capture test sets to answer each modal dialog in place of
    // a person.
    ui::BoxScript boxes;
};

TEST_F(ImagingTest, TheBoxLoadsBmpJpegAndJpeg2000AndNamesEachFailureByItsCode)
{
    const QImage image = gradient(40, 30);
    QByteArray bmp;
    {
        // The buffer writes straight into the byte array; the inner block closes it before the
        // bytes are used.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // A path that exists but is no file, which tells CannotOpen apart from FileNotFound.
    QDir().mkpath(dir.filePath(QStringLiteral("folder")));
    struct Case { QString path; int16_t code; };
    // The files are written while this table is built, so they are all in place before the first
    // load. The cut JPEG keeps two bytes, its start marker with nothing after it.
    const Case cases[] = {
        {write(QStringLiteral("a.bmp"), bmp), imaging::code::Success},
        {write(QStringLiteral("a.jpg"), imaging::EncodeJpeg(image)), imaging::code::Success},
        {write(QStringLiteral("a.jp2"), imaging::EncodeJpeg2000(image)), imaging::code::Success},
        {write(QStringLiteral("a.j2k"), imaging::EncodeJpeg2000(image, true)), imaging::code::Success},
        {dir.filePath(QStringLiteral("missing.jpg")), imaging::code::FileNotFound},
        {dir.filePath(QStringLiteral("folder")), imaging::code::CannotOpen},
        // The box takes what the person editor's type test knows, no more.
        {write(QStringLiteral("a.png"), png), imaging::code::InvalidFormat},
        {write(QStringLiteral("cut.jpg"), imaging::EncodeJpeg(image).left(2)), imaging::code::InvalidFormat},
        {write(QStringLiteral("empty.jpg"), {}), imaging::code::InvalidFormat},
    };
    imaging::ImageBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A good picture is loaded before each case. HasImage answering false after a failed load
        // therefore shows that the failure dropped the earlier picture, not that the box was empty
        // to begin with.
        box.Load(dir.filePath(QStringLiteral("a.bmp")));
        EXPECT_EQ(box.Load(c.path, 24, 0, 1), c.code);
        EXPECT_EQ(box.HasImage(), c.code == imaging::code::Success);
        if (box.HasImage()) {
            // The sides differ, so a picture with width and height exchanged would not pass.
            EXPECT_EQ(box.image().size(), QSize(40, 30));
        }
    }
    box.ClearImage();
    EXPECT_FALSE(box.HasImage());
}

TEST_F(ImagingTest, Jpeg2000RoundTripsLosslesslyInBothFormsAndTheViewerWritesJpeg)
{
    // Both sides are odd, so the halving steps of the wavelet transform leave a remainder that has
    // to survive the round trip.
    const QImage image = gradient(33, 17);
    // False asks for the JP2 file form, true for the bare codestream.
    for (const bool codestream : {false, true}) {
        const QByteArray bytes = imaging::EncodeJpeg2000(image, codestream);
        ASSERT_TRUE(imaging::IsJpeg2000(bytes));
        const QImage back = imaging::DecodeJpeg2000(bytes);
        ASSERT_EQ(back.size(), image.size());
        // QImage equality also compares the pixel format, so the decoded picture is brought to the
        // format of the gradient first. Equality of every pixel is what proves the coding
        // lossless.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    }
    // Forty bytes cover the 12-byte signature box, the 20-byte file type box and 8 bytes more, so
    // the type can be recognised but there is no picture data; decoding must answer a null image.
    EXPECT_TRUE(imaging::DecodeJpeg2000(imaging::EncodeJpeg2000(image).left(40)).isNull());
    // The JP2 file begins with the signature box and a "jp2 " file type box, as the type test reads it.
    EXPECT_TRUE(imaging::EncodeJpeg2000(image).startsWith(
        QByteArray::fromHex("0000000c6a5020200d0a870a00000014667479706a7032")));

    imaging::ImageViewer viewer;
    const QString source = write(QStringLiteral("p.jp2"), imaging::EncodeJpeg2000(image));
    viewer.setFileName(source);
    // The target is given without an extension; the file is then looked for as out.jpg.
    viewer.Save(dir.filePath(QStringLiteral("out")), QStringLiteral("JPG"));
    QFile out(dir.filePath(QStringLiteral("out.jpg")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The source was JPEG 2000, so a JPEG start here shows the picture was encoded anew and not
    // copied.
    EXPECT_TRUE(out.readAll().startsWith(QByteArray::fromHex("ffd8ff")));
    // An empty name is accepted here and the error comes from Save; a missing file, below, already
    // fails when the name is set.
    viewer.setFileName(QString());
    EXPECT_THROW(viewer.Save(dir.filePath(QStringLiteral("none")), QStringLiteral("JPG")), platform::ComError);
    EXPECT_THROW(viewer.setFileName(dir.filePath(QStringLiteral("missing"))), platform::ComError);
}

TEST_F(ImagingTest, TheCaptureWindowCopiesThePickedImageUnderItsNameOrAnnouncesNoImage)
{
    host::StandInImagePreview preview;
    QStringList results;
    QObject::connect(&preview, &hostapi::ImagePreview::ImagePreviewReady, [&](const QString& name) { results << name; });
    const QString folder = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    preview.setPhotoPath(folder);
    preview.setFileName(QStringLiteral("photo.jpg"));
    const QByteArray jp2 = imaging::EncodeJpeg2000(gradient(40, 40));
    const QString picked = write(QStringLiteral("picked.jp2"), jp2);
    // Five hundred bytes of text, so the refusal rests on the content and not on an empty file.
    const QString notAnImage = write(QStringLiteral("notes.txt"), QByteArray(500, 'x'));

    hostapi::NTConnectionPtr hostObject;
    adodb::ConnectionPtr connection;
    PersonEditorParent* parent = nullptr;
    // The last argument of Show picks the kind: 0 gives the photo captions and names, -1 the
    // signature ones.
    int32_t photo = 0, signature = -1;
    QStringList captions;
    // Runs while Show waits for its dialog, and the number it returns is taken as the dialog's
    // result. The checks inside must therefore come before the return.
    boxes.onModal = [&](QDialog* d) {
        auto* dialog = qobject_cast<host::ImageCaptureDialog*>(d);
        captions << dialog->cmdNone->text();
        dialog->setFilePath(notAnImage);
        EXPECT_FALSE(dialog->cmdUse->isEnabled());
        dialog->chooseFile(notAnImage);   // refused: the window stays open
        EXPECT_EQ(dialog->choice, host::ImageCaptureDialog::None);
        // Enter in the path box takes the path typed there.
        dialog->txtFile->clear();
        QTest::keyClicks(dialog->txtFile, picked);
        QTest::keyClick(dialog->txtFile, Qt::Key_Return);
        EXPECT_EQ(dialog->choice, host::ImageCaptureDialog::UseFile);
        return dialog->result();
    };
    preview.Show(hostObject, connection, parent, photo);
    ASSERT_EQ(results, QStringList{QStringLiteral("photo.jpg")});
    QFile copy(folder + QStringLiteral("/photo.jpg"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The JPEG 2000 bytes arrive under the name photo.jpg exactly as picked: the copy neither
    // converts them nor goes by the extension.
    EXPECT_EQ(copy.readAll(), jp2);   // unchanged

    boxes.onModal = [&](QDialog* d) {
        auto* dialog = qobject_cast<host::ImageCaptureDialog*>(d);
        captions << dialog->cmdNone->text();
        dialog->chooseNoImage();
        return dialog->result();
    };
    preview.Show(hostObject, connection, parent, signature);
    preview.Show(hostObject, connection, parent, photo);
    // Both lists have grown since the first Show, so the first entry of each comes from the picked
    // file and the other two from here.
    EXPECT_EQ(results, (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("<nosignature>"), QStringLiteral("<nophoto>")}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&No Photo"), QStringLiteral("&No Signature"), QStringLiteral("&No Photo")}));

    // Cancel announces nothing.
    boxes.onModal = [](QDialog*) { return int(QDialog::Rejected); };
    preview.Show(hostObject, connection, parent, photo);
    EXPECT_EQ(results.size(), 3);
}

} // namespace
