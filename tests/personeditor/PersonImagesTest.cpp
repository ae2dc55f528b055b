// The photo and the signature: what a stored person and the blank record show, the capture and the
// routing of its result, the JPEG 2000 conversion, two panels capturing at once, and the photo's export
// commands.
#include "PersonImagesFixture.h"

#include "core/Reports.h"
#include "platform/mail/Mail.h"

#include <QBuffer>
#include <QMenu>
#include <QTest>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace personeditor_test;

namespace {

// near() allows a difference below 24 per channel, so the three colours are kept far apart in at
// least one channel: stored photo and capture differ by 192 in red, stored photo and stored
// signature by 112 in green. A new colour must keep such a distance, or a box showing the wrong
// picture would pass.
const QColor kStoredPhoto(0x20, 0x40, 0xd0);
const QColor kStoredSignature(0x20, 0xb0, 0x40);
const QColor kCaptured(0xe0, 0x30, 0x30);

// Gives the fixture's person a photo row and a signature row of their own, so that a test can tell
// them from the shared rows 1 and 2, which the blank record uses.
class PhotoTest : public PersonImagesTest {
protected:
    void SetUp() override
    {
        PersonImagesTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the inserts below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        photoId = storeImage(jpeg(kStoredPhoto));
        signatureId = storeImage(jpeg(kStoredSignature));
        setPersonImages(person, photoId, signatureId);
    }
    QString work() { return panel().WorkingFolder(); }
    int32_t photoId = 0, signatureId = 0;
};

TEST_F(PhotoTest, AStoredPersonShowsPhotoAndSignatureAndTheBlankRecordTheSharedPictures)
{
    // The checks on the blank record depend on a person being loaded first: they show that the
    // stored photo's ids and file name are replaced and do not linger.
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // shownColour gives an invalid colour for an empty box and near() refuses one as its first
    // argument, so this also proves that a picture is shown at all.
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kStoredPhoto));
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[1]), kStoredSignature));
    EXPECT_EQ(panel().State().DisplayedPhotoFile, work() + QStringLiteral("/UserImage.tmp"));
    EXPECT_EQ(panel().State().PhotoImageId, photoId);
    EXPECT_TRUE(boxes.messages().isEmpty());
    // The working files lie in the panel's own folder below the photo folder.
    EXPECT_TRUE(work().startsWith(photos + QLatin1Char('/')));
    EXPECT_TRUE(QFile::exists(work() + QStringLiteral("/SignatureImage.tmp")));

    panel().AddNewPerson(1, 0);
    // 1 and 2 are the UserImages rows of the shared photo and the shared signature, the same ids a
    // person without pictures of their own refers to.
    EXPECT_EQ(panel().State().PhotoImageId, 1);
    EXPECT_EQ(panel().State().SignatureImageId, 2);
    // The shared rows are JPEG files the type test knows, and they show.
    EXPECT_EQ(mPublic::GetImageFileType(work() + QStringLiteral("/userImage")), QStringLiteral("JPG"));
    EXPECT_EQ(mPublic::GetImageFileType(work() + QStringLiteral("/signature.jpg")), QStringLiteral("JPG"));
    EXPECT_TRUE(panel().ltxCapture[0]->HasImage());
    EXPECT_TRUE(panel().ltxCapture[1]->HasImage());
    // No stored photo is on view: the export commands have nothing to act on.
    EXPECT_EQ(panel().State().DisplayedPhotoFile, QString());
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(PhotoTest, ACaptureOnAnUnsavedRecordIsRefusedWith1364)
{
    panel().AddNewPerson(1, 0);
    panel().ltxCapture_DblClick(0);
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, text(1364));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Pelmark Electronics"));
    // The refusal comes before the capture window: the preview object was never asked to show, and
    // the record is not marked changed.
    EXPECT_EQ(preview().showCount(), 0);
    EXPECT_FALSE(panel().HasRecordChanged());
}

TEST_F(PhotoTest, ACaptureMarksTheRecordChangedEvenWhenCancelledButNotInAReadOnlyPanel)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // An empty path makes the scripted window answer Rejected, which stands for Cancel.
    pickInCaptureWindow(QString());
    panel().ltxCapture_DblClick(1);
    EXPECT_EQ(preview().showCount(), 1);
    // Index 1 is the signature's box, index 0 the photo's. The index decides the file name the
    // capture object is given, and the size it is given is that of the box.
    EXPECT_TRUE(preview().lastWasSignature());
    EXPECT_EQ(preview().fileName(), QStringLiteral("signature.jpg"));
    EXPECT_EQ(preview().photoPath(), work());
    EXPECT_EQ(preview().width(), panel().ltxCapture[1]->Width());
    EXPECT_EQ(preview().height(), panel().ltxCapture[1]->Height());
    // Opening the window is enough to mark the record, although no file was picked and
    // NewSignatureFile stays empty.
    EXPECT_TRUE(panel().HasRecordChanged());
    EXPECT_EQ(panel().State().NewSignatureFile, QString());

    // Loading again gives a clean record. Without it the change mark from the cancelled capture
    // would still be set and the last check of this test could not hold.
    ASSERT_TRUE(panel().LoadPerson(person, false));
    panel().setReadOnly(true);
    pickInCaptureWindow(sourceFile(QStringLiteral("new.jpg"), jpeg(kCaptured)));
    // The viewer's double-click takes the photo's route, as a double-click on box 0 does.
    panel().ImageViewerCPX_DblClick();
    // The result is shown, the record stays clean.
    EXPECT_FALSE(preview().lastWasSignature());
    EXPECT_EQ(panel().State().NewPhotoFile, QStringLiteral("photo.jpg"));
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kCaptured));
    EXPECT_FALSE(panel().HasRecordChanged());
}

// What each result name does to the state and which box loads it, delivered while the capture window is
// open and after it has closed.
TEST_F(PhotoTest, CaptureResultsAreRoutedByTheirNames)
{
    // One result name with the state expected after it. -1 in an id column means that the row the
    // person was loaded with must still be there.
    struct Case {
        const char* name;
        int32_t photoId;        // -1: the person's own
        int32_t signatureId;
        const char* newPhoto;
        const char* newSignature;
        int loadedBox;          // -1: none
    };
    // The two names in angle brackets put the shared row back, 1 for the photo and 2 for the
    // signature. The $tempAFI name changes no id, file name or box. SIGx.jpg shows that beginning
    // with SIG does not make a result a signature: it goes to the photo.
    const Case cases[] = {
        {"<nophoto>", 1, -1, "", "", -1},
        {"<nosignature>", -1, 2, "", "", -1},
        {"$tempAFI-3.jpg", -1, -1, "", "", -1},
        {"signature.jpg", -1, -1, "", "signature.jpg", 1},
        {"SIGx.jpg", -1, -1, "SIGx.jpg", "", 0},
        {"photo.jpg", -1, -1, "photo.jpg", "", 0},
    };
    const QString picked = sourceFile(QStringLiteral("picked.jpg"), jpeg(kCaptured));
    for (const bool later : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QString::fromLatin1(c.name), later ? "later" : "inside Show").toStdString());
            // Loading the person again for each case wipes the ids, file names and pictures the
            // case before left behind.
            ASSERT_TRUE(panel().LoadPerson(person, false));
            boxes.clear();
            const QString name = QString::fromLatin1(c.name);
            // A name in angle brackets has no file behind it, so the signal is emitted directly.
            // The others go through Deliver with the picked file under the case's name. A failing
            // ASSERT in here leaves just the lambda; the checks below still run.
            auto deliver = [&] {
                host::StandInImagePreview& p = preview();
                if (name.startsWith(QLatin1Char('<'))) {
                    emit p.ImagePreviewReady(name);
                } else {
                    p.setFileName(name);
                    ASSERT_TRUE(p.Deliver(picked));
                }
            };
            if (later) {
                // The window is cancelled and closed first, then the result arrives, so the panel
                // must still be listening to its capture object after Show has returned.
                pickInCaptureWindow(QString());
                panel().ltxCapture_DblClick(0);
                deliver();
            } else {
                // The result is delivered while the window is open, and the window then answers
                // Rejected. What the checks find therefore comes from the signal and not from the
                // dialog's answer.
                boxes.onModal = [&](QDialog*) {
                    deliver();
                    return int(QDialog::Rejected);
                };
                panel().ltxCapture_DblClick(0);
            }
            const auto& s = panel().State();
            // For "<nophoto>" the table holds 1 and -1: PhotoImageId must be 1 while
            // SignatureImageId must equal signatureId, the row stored in SetUp.
            EXPECT_EQ(s.PhotoImageId, c.photoId < 0 ? photoId : c.photoId);
            EXPECT_EQ(s.SignatureImageId, c.signatureId < 0 ? signatureId : c.signatureId);
            EXPECT_EQ(s.NewPhotoFile, QString::fromLatin1(c.newPhoto));
            EXPECT_EQ(s.NewSignatureFile, QString::fromLatin1(c.newSignature));
            // Comparing the two truth values checks both directions: the expected box shows the
            // captured colour and the other does not. With loadedBox -1 neither box may show it.
            EXPECT_EQ(near(shownColour(*panel().ltxCapture[0]), kCaptured), c.loadedBox == 0);
            EXPECT_EQ(near(shownColour(*panel().ltxCapture[1]), kCaptured), c.loadedBox == 1);
            // The export menu keeps the photo loaded with the person.
            EXPECT_EQ(s.DisplayedPhotoFile, work() + QStringLiteral("/UserImage.tmp"));
            EXPECT_TRUE(s.IsDirty);
            EXPECT_TRUE(boxes.messages().isEmpty());
        }
    }
}

TEST_F(PhotoTest, AResultThatCannotBeLoadedIsToldByItsName)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // A cancelled capture leaves no picked file behind, so the photo.jpg written next is entirely
    // the test's own.
    pickInCaptureWindow(QString());
    panel().ltxCapture_DblClick(0);
    QFile bad(work() + QStringLiteral("/photo.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write(QByteArray(500, 'x'));
    // The bytes must be on disk before the panel reads the file; QFile buffers its writes until it
    // is flushed or closed.
    bad.close();
    // The handler is called directly, as if the capture object had announced the file, because
    // Deliver would put a picture of its own there.
    panel().m_Preview_ImagePreviewReady(QStringLiteral("photo.jpg"));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Error Loading photo.jpg. Error: Invalid file format"));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Image Load Error"));
    // The failed load also empties the box: the stored photo shown before does not stay on view.
    EXPECT_FALSE(panel().ltxCapture[0]->HasImage());
}

TEST_F(PhotoTest, AJpeg2000PhotoIsConvertedAndShownAndAJpeg2000SignatureIsPassedOnUnconverted)
{
    const int32_t jp2Photo = storeImage(jp2(kStoredPhoto));
    // A bare codestream: the other form the type test knows.
    const int32_t jp2Signature = storeImage(imaging::EncodeJpeg2000(solid(kStoredSignature), true));
    setPersonImages(person, jp2Photo, jp2Signature);
    ASSERT_TRUE(panel().LoadPerson(person, false));
    const QString photo = work() + QStringLiteral("/UserImage.tmp");
    EXPECT_EQ(mPublic::GetImageFileType(photo), QStringLiteral("JPG"));
    // Neither of these side files may be left next to the converted photo, which keeps its .tmp
    // name.
    EXPECT_FALSE(QFile::exists(photo + QStringLiteral(".jp2")));
    EXPECT_FALSE(QFile::exists(photo + QStringLiteral(".jpg")));
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kStoredPhoto));
    // The signature's file is still JPEG 2000 and its box shows it all the same, so the box can
    // load that format without a conversion.
    EXPECT_EQ(mPublic::GetImageFileType(work() + QStringLiteral("/SignatureImage.tmp")), QStringLiteral("JP2"));
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[1]), kStoredSignature));
    // The stored rows stay as they were.
    EXPECT_EQ(storedImage(jp2Photo), jp2(kStoredPhoto));

    // Captured: a JPEG 2000 photo is converted in the folder, a signature is not.
    pickInCaptureWindow(sourceFile(QStringLiteral("picked.jp2"), jp2(kCaptured)));
    panel().ltxCapture_DblClick(0);
    // The type is read from the content, not the name: after conversion photo.jpg really is a
    // JPEG, while signature.jpg below keeps its name with JPEG 2000 data in it.
    EXPECT_EQ(mPublic::GetImageFileType(work() + QStringLiteral("/photo.jpg")), QStringLiteral("JPG"));
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kCaptured));
    panel().ltxCapture_DblClick(1);
    EXPECT_EQ(mPublic::GetImageFileType(work() + QStringLiteral("/signature.jpg")), QStringLiteral("JP2"));
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[1]), kCaptured));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(PhotoTest, AStoredPhotoOfUnknownTypeOrUnder400BytesShowsNothingAndNoBox)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid(kCaptured, 200, 200).save(&buffer, "PNG");
    }
    // Makes sure that the PNG is refused for its type. Were it shorter than 400 bytes, the size
    // rule alone would explain the empty box.
    ASSERT_GE(png.size(), 400);
    // The opposite case: the start of a real JPEG, one byte below the limit, so its length is the
    // reason for refusal.
    QByteArray short399 = jpeg(kCaptured).left(399);
    const QByteArray cases[] = {png, short399};
    for (const QByteArray& bytes : cases) {
        setPersonImages(person, storeImage(bytes), signatureId);
        boxes.clear();
        ASSERT_TRUE(panel().LoadPerson(person, false));
        EXPECT_FALSE(panel().ltxCapture[0]->HasImage());
        EXPECT_EQ(panel().State().DisplayedPhotoFile, QString());
        EXPECT_TRUE(near(shownColour(*panel().ltxCapture[1]), kStoredSignature));
        EXPECT_TRUE(boxes.messages().isEmpty());
    }
    // 400 bytes that begin as a JPEG pass the type test; the box then fails to load them.
    QByteArray fake = QByteArray::fromHex("ffd8ff") + QByteArray(397, '\0');
    // The fake is 3 + 397 = 400 bytes long, which shows that the limit itself is let through. The
    // type test looks no further than the beginning, so the failure surfaces in the box, with a
    // message that holds the full path.
    setPersonImages(person, storeImage(fake), signatureId);
    boxes.clear();
    ASSERT_TRUE(panel().LoadPerson(person, false));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, text(3387) + QLatin1Char(' ') + work() + QStringLiteral("/UserImage.tmp. Error: Invalid file format"));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Image Load Error"));
    // A row without an image: message 3388, and the signature still loads.
    setPersonImages(person, storeImage(QByteArray()), signatureId);
    // The row just stored is found through the person's PhotoID, since its id was not kept, and
    // its image is set to NULL.
    hostDb().Execute(QStringLiteral("update UserImages set Image = NULL where UserImageId = (select PhotoID from Users where HostUserId = ?)"), {person});
    boxes.clear();
    ASSERT_TRUE(panel().LoadPerson(person, false));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, text(3388));
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[1]), kStoredSignature));
}

TEST_F(PhotoTest, TwoPanelsCapturingAtOnceKeepTheirOwnFiles)
{
    const int32_t other = addPerson(QStringLiteral("Brown"), QStringLiteral("John"));
    std::unique_ptr<frmPerson> second = makePanel();
    second->setPhotoFolder(photos);
    ASSERT_TRUE(panel().LoadPerson(person, false));
    ASSERT_TRUE(second->LoadPerson(other, false));
    const QColor green(0x30, 0xd0, 0x30);
    // Both windows are cancelled, so both panels have a capture object open to late results but no
    // file yet.
    pickInCaptureWindow(QString());
    panel().ltxCapture_DblClick(0);
    second->ltxCapture_DblClick(0);
    // Each capture object writes where its own panel told it; the results arrive crossed.
    preview(*second).Deliver(sourceFile(QStringLiteral("green.jpg"), jpeg(green)));
    preview().Deliver(sourceFile(QStringLiteral("red.jpg"), jpeg(kCaptured)));
    EXPECT_NE(panel().WorkingFolder(), second->WorkingFolder());
    EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kCaptured));
    EXPECT_TRUE(near(shownColour(*second->ltxCapture[0]), green));
    // Comparing bytes works because solid() starts its noise from a fixed seed: the same colour
    // gives the same picture, and so the same JPEG, each time it is drawn.
    EXPECT_EQ(readFile(panel().WorkingFolder() + QStringLiteral("/photo.jpg")), jpeg(kCaptured));
    EXPECT_EQ(readFile(second->WorkingFolder() + QStringLiteral("/photo.jpg")), jpeg(green));
    // Apply stores each panel's own capture on its own person.
    ASSERT_TRUE(second->SavePerson(false));
    ASSERT_TRUE(panel().SavePerson(false));
    // Goes from the person to the PhotoID now in the database and on to that row's bytes, so it
    // sees what was saved and not what the panel remembers.
    const auto photoOf = [&](int32_t id) {
        return storedImage(hostDb().ExecuteScalar(QStringLiteral("select PhotoID from Users where HostUserId = ?"), {id}).toInt());
    };
    EXPECT_EQ(photoOf(person), jpeg(kCaptured));
    EXPECT_EQ(photoOf(other), jpeg(green));
    // Each panel's own folder goes with it.
    const QString secondFolder = second->WorkingFolder();
    second->Form_Unload();
    EXPECT_FALSE(QFileInfo::exists(secondFolder));
    EXPECT_EQ(second->Preview(), nullptr);
}

TEST_F(PhotoTest, AStartRemovesTheWorkingFoldersThatThisComputersEndedProcessesLeft)
{
    // The child supplies the id of a process that has ended. It leaves with _exit, so that the
    // copied test process runs no exit handlers and flushes no buffers a second time. It must also
    // be waited for, because an ended child keeps its process id until then.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);   // a workstation of this computer that was killed
    const QString shared = dir->filePath(QStringLiteral("SharedPhotos"));
    // The parent of the test process is certainly running and is not the test itself, so its
    // folder must stay for being alive, not for being the panel's own.
    const qint64 live = ::getppid();
    // The names are built from computer, process id and a number. In the last one,
    // "$panel-WS-ONE-" is followed by "ONE-" instead of an id, so a match on the prefix alone
    // would delete a folder of another computer.
    struct Left {
        QString name;
        bool stays;
    } left[] = {
        {QStringLiteral("$panel-WS-ONE-%1-1").arg(child), false},
        {QStringLiteral("$panel-WS-ONE-%1-2").arg(live), true},   // a live process of this computer
        {QStringLiteral("$panel-WS-TWO-%1-1").arg(child), true},  // another computer's, on the shared folder
        {QStringLiteral("$panel-WS-ONE-ONE-%1-1").arg(child), true},   // a computer named "WS-ONE-ONE"
    };
    // The folders get a file inside, so removal has to cope with folders that are not empty. They
    // must exist before the new panel is given the shared photo folder.
    for (const Left& l : left) {
        QDir().mkpath(QDir(shared).filePath(l.name));
        QFile file(QDir(shared).filePath(l.name + QStringLiteral("/UserImage.tmp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg(kCaptured));
    }
    std::unique_ptr<frmPerson> second = makePanel();
    second->setPhotoFolder(shared);
    const QString own = second->WorkingFolder();
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QStringLiteral("$panel-WS-ONE-%1-").arg(QCoreApplication::applicationPid())))
        << own.toStdString();
    for (const Left& l : left) EXPECT_EQ(QFileInfo::exists(QDir(shared).filePath(l.name)), l.stays) << l.name.toStdString();
}

// ---- Export ----

TEST_F(PhotoTest, SavePictureAsWritesAJpegUnderTheChosenNameWithItsExtension)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    const QString out = dir->filePath(QStringLiteral("out"));
    QDir().mkpath(dir->filePath(QStringLiteral("jpgfiles")));
    struct Case { QString chosen, written; };
    // An ending .jpg or .jpeg is kept whatever its case; otherwise .jpg is added. d.jpg.bak has
    // .jpg in the middle, which does not count, and the folder jpgfiles checks that the folder's
    // name is not mistaken for an extension.
    const Case cases[] = {
        {out + QStringLiteral("/a"), out + QStringLiteral("/a.jpg")},
        {out + QStringLiteral("/b.JPG"), out + QStringLiteral("/b.JPG")},
        {out + QStringLiteral("/c.jpeg"), out + QStringLiteral("/c.jpeg")},
        {out + QStringLiteral("/d.jpg.bak"), out + QStringLiteral("/d.jpg.bak.jpg")},
        {dir->filePath(QStringLiteral("jpgfiles/e")), dir->filePath(QStringLiteral("jpgfiles/e.jpg"))},
    };
    QDir().mkpath(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        boxes.clear();
        boxes.answerSaveFile({true, false, c.chosen, {}});
        panel().mnuSaveImage_Click();
        // A JPEG photo is copied byte for byte.
        EXPECT_EQ(readFile(c.written), jpeg(kStoredPhoto));
        ASSERT_EQ(boxes.messages().size(), 1);
        EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Image saved"));
    }
    // The first record of the last round is the save dialog, so it came before the "Image saved"
    // message.
    ASSERT_EQ(boxes.records()[0].kind, ui::BoxRecord::SaveFile);

    // Another type is converted.
    setPersonImages(person, storeImage(bmp(kStoredPhoto)), signatureId);
    ASSERT_TRUE(panel().LoadPerson(person, false));
    boxes.answerSaveFile({true, false, out + QStringLiteral("/bmp"), {}});
    panel().mnuSaveImage_Click();
    const QByteArray written = readFile(out + QStringLiteral("/bmp.jpg"));
    // A BMP cannot be copied under a .jpg name: the result must begin as a JPEG. Its colour is
    // compared with a tolerance, since the conversion is lossy.
    EXPECT_TRUE(written.startsWith(QByteArray::fromHex("ffd8ff")));
    EXPECT_TRUE(near(imaging::DecodeImage(written).pixelColor(10, 10), kStoredPhoto));
}

TEST_F(PhotoTest, AFailedSaveIsToldAndACancelOrNoPhotoDoesNothing)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // Nothing creates the folder "missing", so the file cannot be written there.
    const QString nowhere = dir->filePath(QStringLiteral("missing/photo.jpg"));
    boxes.answerSaveFile({true, false, nowhere, {}});
    panel().mnuSaveImage_Click();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("The picture could not be saved as ") + nowhere + QStringLiteral("."));
    EXPECT_FALSE(QFile::exists(nowhere));

    boxes.clear();
    panel().mnuSaveImage_Click();   // the script cancels
    EXPECT_TRUE(boxes.messages().isEmpty());

    // The blank record shows no stored photo: no dialog at all.
    panel().AddNewPerson(1, 0);
    boxes.clear();
    panel().mnuSaveImage_Click();
    // records() also holds dialogs, not just messages, so an empty list proves that no save dialog
    // was opened.
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(PhotoTest, EmailHandsACopyWithAJpgNameToTheMailProgramAndAFailureIsOnlyTraced)
{
    QStringList handed;
    bool succeed = true;
    // Stands in for the mail program: it notes the path and answers as the test wishes.
    mail::setHandOff([&](const QString& path) {
        handed << path;
        return succeed;
    });
    // Takes the hand-off out again however the test ends, also when an ASSERT returns early. The
    // function refers to this test's local variables and must not outlive them. Being declared
    // after them, this object is destroyed first.
    struct Restore { ~Restore() { mail::setHandOff({}); } } restore;

    ASSERT_TRUE(panel().LoadPerson(person, false));
    panel().EmailCurrentImage();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0], work() + QStringLiteral("/UserImage.jpg"));
    EXPECT_EQ(readFile(handed[0]), jpeg(kStoredPhoto));

    // A failed hand-over still gets as far as the mail program, hence the second path, but the
    // operator sees no box; the trace file alone tells of it.
    succeed = false;
    panel().EmailCurrentImage();
    EXPECT_EQ(handed.size(), 2);
    EXPECT_TRUE(traced(QStringLiteral("Missing required dependencies for automatically emailing images")));
    EXPECT_TRUE(boxes.records().isEmpty());

    // A photo stored as BMP goes out as a JPEG, chosen from the photo's menu.
    succeed = true;
    setPersonImages(person, storeImage(bmp(kStoredPhoto)), signatureId);
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // The widgets have to be visible for the simulated clicks and the popup menu to work.
    container->show();
    QTest::mouseClick(panel().ltxCapture[0], Qt::RightButton);
    QMenu& menu = *panel().mnuExportImages;
    ASSERT_TRUE(menu.isVisible());
    // The click goes to the middle of the e-mail entry's rectangle within the menu, which tests
    // the menu's wiring as well as the command.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(panel().mnuEmailImage).center());
    ASSERT_EQ(handed.size(), 3);
    EXPECT_EQ(handed[2], work() + QStringLiteral("/UserImage.jpg"));
    const QByteArray sent = readFile(handed[2]);
    EXPECT_EQ(mPublic::GetImageFileType(handed[2]), QStringLiteral("JPG"));
    EXPECT_TRUE(near(imaging::DecodeImage(sent).pixelColor(10, 10), kStoredPhoto));

    // No stored photo on view: nothing is handed over.
    panel().AddNewPerson(1, 0);
    panel().EmailCurrentImage();
    EXPECT_EQ(handed.size(), 3);
    EXPECT_TRUE(traced(QStringLiteral("Missing image to email")));
}

} // namespace

namespace {

// ---- Stored by Apply ----

TEST_F(PhotoTest, ApplyStoresACapturedPhotoInANewRowForImage1AndInPlaceForAnOwnRow)
{
    // The person still has the shared pictures.
    setPersonImages(person, 1, 2);
    // Kept to prove later that Apply did not write the capture into the shared row, which would
    // change the picture of everyone who refers to it.
    const QByteArray shared1 = storedImage(1);
    ASSERT_TRUE(panel().LoadPerson(person, false));
    pickInCaptureWindow(sourceFile(QStringLiteral("picked.jpg"), jpeg(kCaptured)));
    panel().ltxCapture_DblClick(0);
    panel().ltxCapture_DblClick(1);
    ASSERT_TRUE(panel().SavePerson(false));
    const int32_t ownPhoto = hostDb().ExecuteScalar(QStringLiteral("select PhotoID from Users where HostUserId = ?"), {person}).toInt();
    const int32_t ownSignature = hostDb().ExecuteScalar(QStringLiteral("select SignatureId from Users where HostUserId = ?"), {person}).toInt();
    // An id above 2 is neither of the shared rows. Photo and signature also get a row each,
    // although the same file was picked for both.
    EXPECT_GT(ownPhoto, 2);
    EXPECT_GT(ownSignature, 2);
    EXPECT_NE(ownPhoto, ownSignature);
    EXPECT_EQ(storedImage(ownPhoto), jpeg(kCaptured));
    EXPECT_EQ(storedImage(1), shared1);

    // Loaded again and replaced: the same row.
    ASSERT_TRUE(panel().LoadPerson(person, false));
    const QColor green(0x30, 0xd0, 0x30);
    pickInCaptureWindow(sourceFile(QStringLiteral("green.jpg"), jpeg(green)));
    panel().ltxCapture_DblClick(0);
    ASSERT_TRUE(panel().SavePerson(false));
    // The person now has a row of their own, so its content is replaced and the id stays, unlike
    // the first save, which had to leave row 1 alone.
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select PhotoID from Users where HostUserId = ?"), {person}).toInt(), ownPhoto);
    EXPECT_EQ(storedImage(ownPhoto), jpeg(green));

    // No photo chosen: the shared picture again, nothing stored.
    ASSERT_TRUE(panel().LoadPerson(person, false));
    chooseNoImageInCaptureWindow();
    panel().ltxCapture_DblClick(0);
    ASSERT_TRUE(panel().SavePerson(false));
    // PhotoID goes back to 1, while the person's former row remains in the table with the green
    // picture.
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select PhotoID from Users where HostUserId = ?"), {person}).toInt(), 1);
    EXPECT_EQ(storedImage(ownPhoto), jpeg(green));
}

} // namespace
