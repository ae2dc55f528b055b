// The person image store: rows created through the host's procedure, images fetched to and stored from
// files, the two shared rows never overwritten, the file type by its first bytes, the imaging error
// texts, certificates, and the copies a person made from a template gets.
#include "PersonStoreFixture.h"

#include "person/mUserImageSupport.h"
#include "support/ComponentHelpers.h"

#include <QSet>

namespace {

using mUserImageSupport::FetchUserImage;
using mUserImageSupport::InsertUserImageRecord;
using mUserImageSupport::UpdateUserImage;

// Calls the person image procedures against the host database and files in a folder made for each
// test, then compares stored rows, file bytes, trace lines and message boxes with what was put in.
// The helpers insert images and persons by plain SQL, so the starting state does not depend on the
// procedures being tested. Image rows 1 and 2 are the shared ones that addPerson assigns by
// default, which is why an id above 2 is taken as a row of one's own. A derived fixture adds the
// links to additional images and follows whole persons through the copying that starts from a
// template.
class ImageStoreTest : public PersonStoreFixture {
protected:
    // GoogleTest runs the constructor before SetUp, so the option is already in place when the
    // base fixture sets itself up.
    ImageStoreTest() { options.demoData = false; }
    // Header plus padding: 4 bytes and 596 times 'j' here, 2 bytes and 498 times 'b' below. Size
    // and fill both differ, so a row holding the wrong picture cannot compare equal.
    const QByteArray jpeg = imageBytes(QByteArray::fromHex("FFD8FFE0"), 600, 'j');
    const QByteArray bmp = imageBytes(QByteArray("BM"), 500, 'b');
};

TEST_F(ImageStoreTest, NewRowsComeFromTheProcedureEmpty)
{
    const int32_t first = InsertUserImageRecord();
    const int32_t second = InsertUserImageRecord();
    EXPECT_GT(first, 2);
    EXPECT_GT(second, first);
    // A count of 2 needs both ids to exist and both images to be NULL; a row holding a zero-length
    // image would not be counted.
    EXPECT_EQ(count(QStringLiteral("select count(*) from UserImages where UserImageId in (?, ?) and Image is null"),
                    {first, second}),
              2);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ImageStoreTest, FetchWritesTheBytesOrLeavesAnOldFileAlone)
{
    const int32_t stored = addImage(jpeg);
    const int32_t empty = addImage(QVariant());
    // The old content is a marker: if a failed fetch truncated or deleted the file, reading it
    // back would no longer give these bytes.
    const QString path = writeFile(QStringLiteral("UserImage.tmp"), "old file");

    // No row has this id, and the next fetch finds a row whose image is NULL. Both answer false
    // and leave the file as it was, so a caller must go by the result and not by the file being
    // there.
    EXPECT_FALSE(FetchUserImage(99999, path));
    EXPECT_EQ(readFile(path), QByteArray("old file"));
    EXPECT_FALSE(FetchUserImage(empty, path));
    EXPECT_EQ(readFile(path), QByteArray("old file"));

    EXPECT_TRUE(FetchUserImage(stored, path));
    EXPECT_EQ(readFile(path), jpeg);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ImageStoreTest, UpdateOverwritesAnOwnRowAndGivesOtherIdsANewOne)
{
    const QString file = writeFile(QStringLiteral("photo.jpg"), jpeg);
    const int32_t own = addImage(bmp);

    // UpdateUserImage changes the id passed to it, so a copy goes in and own stays available for
    // the comparison.
    int32_t id = own;
    EXPECT_EQ(UpdateUserImage(id, file), own);
    EXPECT_EQ(id, own);
    EXPECT_EQ(imageOf(own), jpeg);

    const QByteArray sharedPhoto = imageOf(1);
    const QByteArray sharedSignature = imageOf(2);
    // No image yet, the two shared rows, and an id without a row: each must lead to an insert,
    // never to an update of the id given.
    for (const int32_t start : {0, 1, 2, 77777}) {
        SCOPED_TRACE(start);
        // Taken again in each round, because every round leaves one more row behind.
        const int rowsBefore = count(QStringLiteral("select count(*) from UserImages"));
        id = start;
        const int32_t result = UpdateUserImage(id, file);
        EXPECT_GT(result, 2);
        EXPECT_NE(result, own);
        // The new id comes back both as the result and through the argument, and the two must
        // agree.
        EXPECT_EQ(id, result);
        EXPECT_EQ(imageOf(result), jpeg);
        EXPECT_EQ(count(QStringLiteral("select count(*) from UserImages")), rowsBefore + 1);
    }
    // Compared with the bytes read before the loop, since starts 1 and 2 are the ones that could
    // have overwritten these rows.
    EXPECT_EQ(imageOf(1), sharedPhoto);
    EXPECT_EQ(imageOf(2), sharedSignature);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ImageStoreTest, UpdateOfAFileThatCannotBeOpenedStoresNothing)
{
    const int rowsBefore = count(QStringLiteral("select count(*) from UserImages"));
    // Only the path is built and no file is written, so opening it must fail.
    const QString missing = QDir(photoDir.path()).filePath(QStringLiteral("gone.jpg"));
    int32_t id = 0;
    EXPECT_EQ(UpdateUserImage(id, missing), 0);
    // With 0 as both result and id, the caller keeps "no image", and the unchanged row count shows
    // that no empty row stays behind.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UserImages")), rowsBefore);
    EXPECT_TRUE(traceText().contains(QStringLiteral("UpdateUserImage: filename=") + missing));
    // A file that cannot be opened counts as having no image: it is noted in the trace, and no
    // message box appears.
    EXPECT_TRUE(traceText().contains(QStringLiteral("Error loading image file ") + missing +
                                     QStringLiteral(". Assuming there is no image to be loaded.")));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ImageStoreTest, FileTypeByTheFirstBytes)
{
    // The last of these 23 bytes matters too: the otherbrand.jp2 case replaces it with an x and
    // must come out as unknown, so comparing only the beginning would not be enough.
    const QByteArray jp2Box = QByteArray::fromHex("0000000C6A5020200D0A870A00000014667479706A7032");
    // Neighbouring cases differ in one thing. The same header is unknown at 399 bytes and JPG at
    // 400, and the two .j2k files differ only in the fifth byte, which also shows that the
    // extension does not decide. An unsupported format such as the .png gives an empty type.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* type;
    } cases[] = {
        {"small.jpg", imageBytes(QByteArray::fromHex("FFD8FF"), 399), ""},
        {"enough.jpg", imageBytes(QByteArray::fromHex("FFD8FF"), 400), "JPG"},
        {"picture.bmp", imageBytes(QByteArray("BM"), 400), "BMP"},
        {"stream.j2k", imageBytes(QByteArray::fromHex("FF4FFF5100"), 400), "JP2"},
        {"notstream.j2k", imageBytes(QByteArray::fromHex("FF4FFF5101"), 400), ""},
        {"boxed.jp2", imageBytes(jp2Box, 400), "JP2"},
        {"otherbrand.jp2", imageBytes(jp2Box.left(jp2Box.size() - 1) + "x", 400), ""},
        {"picture.png", imageBytes(QByteArray::fromHex("89504E470D0A1A0A"), 400), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(mPublic::GetImageFileType(path), QString::fromLatin1(c.type));
        // The result line is traced for unknown types as well, with nothing between the brackets.
        EXPECT_TRUE(traceText().contains(QStringLiteral("GetImageFileType: ") + path + QStringLiteral(" is of type [") +
                                         QString::fromLatin1(c.type) + QStringLiteral("] (blank for unknown)")));
    }
    // The file that is too small gets this line in addition to the result line checked in the
    // loop.
    EXPECT_TRUE(traceText().contains(QStringLiteral("GetImageFileType: Image File: ") +
                                     QDir(photoDir.path()).filePath(QStringLiteral("small.jpg")) +
                                     QStringLiteral(" is too small")));

    const QString missing = QDir(photoDir.path()).filePath(QStringLiteral("missing.jpg"));
    EXPECT_EQ(mPublic::GetImageFileType(missing), QString());
    const QString trace = traceText();
    const int notFound = trace.indexOf(QStringLiteral("GetImageFileType: File ") + missing + QStringLiteral(" not found."));
    // indexOf answers -1 for absent text. Requiring 0 or more here also makes the next comparison
    // fail if the result line is missing, besides proving that it comes after the "not found"
    // line.
    EXPECT_GE(notFound, 0);
    EXPECT_GT(trace.indexOf(QStringLiteral("GetImageFileType: ") + missing + QStringLiteral(" is of type []")), notFound);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ImageStoreTest, FileNameIsTheLastPartAtEitherSeparator)
{
    // Whichever separator comes last decides, even in a path that mixes both. A path without one
    // is returned whole, and a path ending in one gives an empty name.
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Photos\\UserImage.tmp", "UserImage.tmp"},
        {"/var/photos/photo.jpg", "photo.jpg"},
        {"/var/photos\\mixed\\sig.jpg", "sig.jpg"},
        {"plain.jpg", "plain.jpg"},
        {"C:\\Photos\\", ""},
        {"/var/photos/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mPublic::GetFilenameFromPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
    // Has to stand before the null path below, which does report an error.
    EXPECT_TRUE(boxes.texts().isEmpty());

    // A null string also answers empty, but unlike a path ending in a separator it is reported as
    // an error.
    EXPECT_EQ(mPublic::GetFilenameFromPath(QString()), QString());
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.GetFilenameFromPath")});
}

TEST_F(ImageStoreTest, ImagingErrorTextsAtRangeBoundsAndGaps)
{
    // Codes sit on both sides of each range edge. For example, 20030, 20045 and 20062 share one
    // text while 20029 and 20063 have their own, and 20020, 20066 and 20069 fall in gaps that
    // answer an empty text. The texts are compared letter for letter, so their spelling here has
    // to stay the same as in the procedure.
    struct Case {
        int16_t code;
        const char* text;
    } cases[] = {
        {0, ""},
        {19999, ""},
        {20000, "General failure"},
        {20001, "Not enough memory available"},
        {20002, "Invalid bitmap handle"},
        {20003, "Not enough memory available"},
        {20013, "Invalid parmameter passed"},
        {20020, ""},
        {20029, "Escape key pressed"},
        {20030, "Internal Error - Call LEAD"},
        {20045, "Internal Error - Call LEAD"},
        {20062, "Internal Error - Call LEAD"},
        {20063, "Fixed palette data not found"},
        {20064, "Fixed palette data not found"},
        {20065, "Stamp not found"},
        {20066, ""},
        {20069, ""},
        {20073, "Premature EOF at scanline"},
        {20074, "Premature end-of-line code"},
        {20077, "Premature end-of-line code"},
        {20078, "Bad version number"},
        {20084, "Twain DS or DSM reported error, app shouldn't"},
        {20090, "Twain operation was cancelled"},
        {20091, ""},
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mPublic::GetImageErrorText(c.code), QString::fromLatin1(c.text)) << c.code;
}

TEST_F(ImageStoreTest, ACertificateStoredTwiceKeepsOneRowWithTheSecondFile)
{
    const int32_t person = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The apostrophe would end an SQL literal early if the type were pasted into the statement, so
    // this name also covers how the value is passed.
    const QString type = QStringLiteral("Driver's licence");
    mPublic::SaveCertificate(writeFile(QStringLiteral("first.cer"), "first certificate"), type, person);
    mPublic::SaveCertificate(writeFile(QStringLiteral("second.cer"), "second certificate"), type, person);
    mPublic::SaveCertificate(writeFile(QStringLiteral("passport.cer"), "passport"), QStringLiteral("Passport"), person);

    // Three saves leave two rows: person and type together identify a certificate, so the second
    // licence replaced the first and the passport was added.
    EXPECT_EQ(count(QStringLiteral("select count(*) from UserCertificates where HostUserID = ?"), {person}), 2);
    EXPECT_EQ(scalar(QStringLiteral("select Certificate from UserCertificates where HostUserID = ? and CertificateType = ?"),
                     {person, type})
                  .toByteArray(),
              QByteArray("second certificate"));
    EXPECT_TRUE(traceText().contains(QStringLiteral("SaveCertificate: type = ") + type + QStringLiteral(" filename=")));
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Unlike a missing image file, a missing certificate file is reported as an error, and the
    // certificate stored before must survive it.
    mPublic::SaveCertificate(QDir(photoDir.path()).filePath(QStringLiteral("gone.cer")), type, person);
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.SaveCertificate")});
    EXPECT_EQ(scalar(QStringLiteral("select Certificate from UserCertificates where HostUserID = ? and CertificateType = ?"),
                     {person, type})
                  .toByteArray(),
              QByteArray("second certificate"));
}

class TemplateCopiesTest : public ImageStoreTest {
protected:
    // A null imageId makes a link that exists but points to no image, which is a different case
    // from having no link at all.
    int32_t addLink(int32_t person, int32_t placeHolder, const QVariant& imageId)
    {
        exec(QStringLiteral("insert into UsersToAdditionalImages (UserID, ImagePlaceHolderId, UserImageID, Description)"
                            " values (?, ?, ?, '')"),
             {person, placeHolder, imageId});
        return placeHolder;
    }
    // An invalid QVariant also answers true to isNull, so a test that a link is gone has to ask
    // isValid.
    QVariant linkOf(int32_t person, int32_t placeHolder)
    {
        return scalar(QStringLiteral("select UserImageID from UsersToAdditionalImages where UserID = ? and ImagePlaceHolderId = ?"),
                      {person, placeHolder});
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text itself; pass
    // fixed names only.
    QVariant columnOf(const char* column, int32_t person)
    {
        return scalar(QStringLiteral("select %1 from Users where HostUserId = ?").arg(QLatin1String(column)), {person});
    }
};

TEST_F(TemplateCopiesTest, APersonMadeFromATemplateGetsCopiesOfItsOwn)
{
    const int32_t photo = addImage(jpeg);
    const int32_t signature = addImage(bmp);
    const int32_t extra = addImage(QByteArray("extra image bytes"));
    // The person as the template copy left it: every reference still the template's.
    const int32_t person = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"), photo, signature);
    addLink(person, 1, extra);
    addLink(person, 2, 1);             // a shared picture: nothing to copy
    addLink(person, 3, QVariant());    // no image

    mUserImageSupport::UpdateUserImagesWithCopies(person, photoDir.path());

    const int32_t newPhoto = columnOf("PhotoID", person).toInt();
    const int32_t newSignature = columnOf("SignatureId", person).toInt();
    const int32_t newExtra = linkOf(person, 1).toInt();
    // A set drops duplicates, so a size of 6 proves that all ids differ: no copy shares a row with
    // another copy or with the template.
    EXPECT_EQ(QSet<int32_t>({newPhoto, newSignature, newExtra, photo, signature, extra}).size(), 6);
    EXPECT_EQ(imageOf(newPhoto), jpeg);
    EXPECT_EQ(imageOf(newSignature), bmp);
    EXPECT_EQ(imageOf(newExtra), QByteArray("extra image bytes"));
    EXPECT_EQ(imageOf(photo), jpeg);   // the template's rows are untouched
    // The link to shared row 1 keeps its id, and the one below keeps its NULL; neither is replaced
    // by a new row.
    EXPECT_EQ(linkOf(person, 2).toInt(), 1);
    EXPECT_TRUE(linkOf(person, 3).isNull());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(TemplateCopiesTest, APersonWithTheSharedPicturesOnlyChangesNothing)
{
    // Without ids, addPerson assigns photo 1 and signature 2, the shared pictures.
    const int32_t person = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const int rowsBefore = count(QStringLiteral("select count(*) from UserImages"));
    mUserImageSupport::UpdateUserImagesWithCopies(person, photoDir.path());
    EXPECT_EQ(columnOf("PhotoID", person).toInt(), 1);
    EXPECT_EQ(columnOf("SignatureId", person).toInt(), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from UserImages")), rowsBefore);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(TemplateCopiesTest, AnImageThatCannotBeFetchedFallsBackAndTheOtherCopiesGoOn)
{
    // The row exists but has no bytes, so fetching it fails just as it does for the missing row
    // 88888 linked below.
    const int32_t emptyPhoto = addImage(QVariant());
    const int32_t signature = addImage(bmp);
    const int32_t extra = addImage(QByteArray("extra image bytes"));
    const int32_t person = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"), emptyPhoto, signature);
    addLink(person, 1, 88888);   // a row that is gone
    addLink(person, 2, extra);

    mUserImageSupport::UpdateUserImagesWithCopies(person, photoDir.path());

    // The photo that could not be copied is the shared "no photo" picture now, not the template's row.
    EXPECT_EQ(columnOf("PhotoID", person).toInt(), 1);
    const int32_t newSignature = columnOf("SignatureId", person).toInt();
    EXPECT_NE(newSignature, signature);
    EXPECT_EQ(imageOf(newSignature), bmp);
    // A photo has a shared picture to fall back on; an additional image has none, so its link row
    // is deleted.
    EXPECT_FALSE(linkOf(person, 1).isValid());   // the link without a copy is removed
    const int32_t newExtra = linkOf(person, 2).toInt();
    EXPECT_NE(newExtra, extra);
    EXPECT_EQ(imageOf(newExtra), QByteArray("extra image bytes"));

    const auto shown = boxes.messages();
    // ASSERT stops the test here, because the lines below index both entries. The order shows that
    // the photo is handled before the links.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, mPublic::GetResourceString(3388));
    EXPECT_EQ(shown[0].title, QStringLiteral("Image Load Error"));
    EXPECT_EQ(ui::iconOf(shown[0].style), int(ui::vbInformation));
    EXPECT_EQ(shown[1].text, QStringLiteral("Error loading image: Image Id=88888"));
}

} // namespace
