/*
 * Moves person images between database rows and files; beside that it stores certificates,
 * recognizes image types and gives texts for imaging errors. Copying an image fetches its row into
 * a file and stores that file again under id 0, which makes the storing side create a new row.
 * Copying a template's images does this for the photo, the signature and the additional images
 * that are not shared, all through one transfer file, and then points the person's references at
 * the new rows. File failures travel as ComError, whose number lets the image store treat an
 * unopenable file as no image.
 */
#include "person/mUserImageSupport.h"

#include "core/HostAccess.h"
#include "core/mPublic.h"
#include "platform/ui/Ui.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVector>
#include <array>

namespace {

// The byte stream's own error numbers, as callers tell a missing file from other failures by them.
constexpr int32_t StreamOpenFileError = 3002;
constexpr int32_t StreamWriteFileError = 3004;

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::ComError(StreamOpenFileError, QStringLiteral("File could not be opened."), QStringLiteral("ADODB.Stream"));
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got, so only the file's error state tells a broken read from a
    // complete one. It raises the same number as a failed open, and UpdateUserImage therefore
    // handles both alike.
    if (file.error() != QFileDevice::NoError)
        throw platform::ComError(StreamOpenFileError, QStringLiteral("File could not be opened."), QStringLiteral("ADODB.Stream"));
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);   // a missing file is no error
    QFile file(path);
    // The flush belongs to the test: bytes still in the buffer could otherwise fail to reach the
    // disk, on a full one for example, without the caller hearing of it. By now the old file is
    // gone, so a failure here does not bring it back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw platform::ComError(StreamWriteFileError, QStringLiteral("Write to file failed."), QStringLiteral("ADODB.Stream"));
}

// A copy of one image in a new row of its own, through the transfer file; 0 when it could not be made.
int32_t copyImage(int32_t fromImageId, const QString& transferFile)
{
    // This check must stay ahead of the store. A failed fetch can leave the previous image's bytes
    // in the transfer file, and storing them would give this reference somebody else's picture.
    if (!mUserImageSupport::FetchUserImage(fromImageId, transferFile)) return 0;
    // Id 0 matches no row, so UpdateUserImage creates one and stores the file there; the source
    // row's id is never handed to it.
    int32_t copyId = 0;
    return mUserImageSupport::UpdateUserImage(copyId, transferFile);
}

} // namespace

namespace mUserImageSupport {

int32_t InsertUserImageRecord()
{
    core::ErrorFrame frame(QStringLiteral("mUserImageSupport.InsertUserImageRecord"));
    // The first argument of run is the answer after a reported error; 0 is what UpdateUserImage
    // tests for before it goes on.
    return frame.run(int32_t(0), [&](core::Step& step) {
        step(1);
        adodb::Command command;
        command.ActiveConnection = core::g_DBConnection;
        command.CommandText = QStringLiteral("qrv_CreateNewUserImageRecord");
        command.CreateParameter(QStringLiteral("UserImageId"), adodb::adInteger, adodb::adParamOutput, 0, 0);
        step(2);
        command.Execute();
        // The procedure hands the new id back in its output parameter, which has a value only once
        // the command has been executed.
        return command[QStringLiteral("UserImageId")].Value.toInt();
    });
}

bool FetchUserImage(int32_t ImageId, const QString& FilePath)
{
    core::ErrorFrame frame(QStringLiteral("mUserImageSupport.FetchUserImage"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(QStringLiteral("select * from userImages where UserImageId = ?"), {ImageId});
        step(2);
        if (rs.EOF_()) return false;
        // The value is taken while the recordset is still open on its row; the file is written
        // after the close.
        const QVariant image = rs.Fields(QStringLiteral("Image"));
        rs.Close();
        if (image.isNull()) return false;
        step(3);
        // Reached only when there is an image, so neither a missing row nor a null one touches a
        // file already at the path.
        writeWholeFile(FilePath, image.toByteArray());
        return true;
    });
}

int32_t UpdateUserImage(int32_t& ImageId, const QString& FilePath)
{
    core::ErrorFrame frame(QStringLiteral("mUserImageSupport.UpdateUserImage"));
    return frame.run(int32_t(0), [&](core::Step& step) -> int32_t {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("UpdateUserImage: filename=") + FilePath);
        QByteArray bytes;
        try {
            // The file is read before any row is looked for or created, so a missing file leaves
            // no empty row behind.
            bytes = readWholeFile(FilePath);
        } catch (const platform::ComError& error) {
            // Only the open error means "no image"; every other number goes on to the error frame.
            if (error.Number() != StreamOpenFileError) throw;
            mPublic::WriteTraceLog(QStringLiteral("Error loading image file ") + FilePath +
                                   QStringLiteral(". Assuming there is no image to be loaded."));
            return 0;
        }
        // At first the loop tries the given row; when there is none to write, it creates one and
        // goes round again to fill it. With id 2 the update is skipped, a row is created, say 57,
        // and the second pass stores the bytes in 57 and answers 57.
        for (;;) {
            step(2);
            // The shared pictures of "no photo" and "no signature" are never overwritten: such a
            // reference gets a row of its own, as an id without a row does.
            if (!IsSharedImageId(ImageId)) {
                // The count of changed rows doubles as the test for existence: 0 means that the id
                // has no row, and no separate select is needed.
                const int changed = core::DB().ExecuteNonQuery(
                    QStringLiteral("update UserImages set Image = ? where UserImageId = ?"), {bytes, ImageId});
                step(3);
                if (changed > 0) return ImageId;
            }
            step(4);
            const int32_t newId = InsertUserImageRecord();
            if (newId <= 0) return 0;   // the creation has reported its own error
            // The caller's id changes only here, after a row was really created; when creation
            // fails it keeps its old value.
            ImageId = newId;
        }
    });
}

void UpdateUserImagesWithCopies(int32_t HostUserId, const QString& PhotoFolder)
{
    core::ErrorFrame frame(QStringLiteral("mUserImageSupport.UpdateUserImagesWithCopies"));
    frame.run([&](core::Step& step) {
        // All copies of this call pass through this one file, one after the other, each
        // overwriting the last.
        const QString transferFile = PhotoFolder + QStringLiteral("/$tmpImage");
        step(1);
        adodb::Recordset user = core::DB().Execute(
            QStringLiteral("select PhotoId, SignatureId from Users where HostUserId = ?"), {HostUserId});
        int32_t photoId = user.Fields(QStringLiteral("PhotoID")).toInt();
        int32_t signatureId = user.Fields(QStringLiteral("SignatureId")).toInt();
        user.Close();

        // A reference that cannot get its own copy falls back to the shared picture rather than keep
        // pointing at the template's row, whose later changes would otherwise reach this person.
        const auto ownCopy = [&](int32_t imageId, int32_t sharedId, int32_t failureMessage) {
            // An id at or below the shared one stays as it is, without a copy: 0 or 1 for the
            // photo, 0 to 2 for the signature. A photo id of 57 is copied, and the id of the copy
            // comes back, or 1 if the copy fails.
            if (imageId <= sharedId) return imageId;
            const int32_t copyId = copyImage(imageId, transferFile);
            if (copyId != 0) return copyId;
            // The caller may hold the person's transaction open: the box follows its commit.
            const QString text = mPublic::GetResourceString(failureMessage);
            // The text is captured by value because the box may be shown after this function has
            // returned and its locals are gone.
            core::DB().AfterCommit([text] { ui::MsgBox(text, ui::vbInformation, QStringLiteral("Image Load Error")); });
            return sharedId;
        };
        step(2);
        photoId = ownCopy(photoId, NoPhotoImageId, 3388);
        step(3);
        signatureId = ownCopy(signatureId, NoSignatureImageId, 3390);
        step(4);
        // Both references are written together, after both copies have been tried, so the row goes
        // straight from the template's ids to the final ones.
        core::DB().Execute(QStringLiteral("update Users set PhotoID = ?, SignatureId = ? where HostUserId = ?"),
                           {photoId, signatureId, HostUserId});

        step(5);
        struct Link {
            int32_t placeHolderId;
            int32_t imageId;
        };
        // The links are collected and the recordset closed first, because the loop below updates
        // and deletes rows of the very table it reads.
        QVector<Link> links;
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select ImagePlaceHolderId, UserImageId from UsersToAdditionalImages where UserID = ?"),
            {HostUserId});
        for (; !rs.EOF_(); rs.MoveNext())
            links.append({rs.Fields(0).toInt(), rs.Fields(1).toInt()});
        rs.Close();
        for (const Link& link : links) {
            step(6);
            // A link without an image, or to a shared picture, shares nothing with the template.
            if (link.imageId <= 0 || IsSharedImageId(link.imageId)) continue;
            // Each link gets its own copy, even when two placeholders show the same image, since a
            // row may belong to one reference only.
            const int32_t copyId = copyImage(link.imageId, transferFile);
            step(7);
            if (copyId != 0) {
                // The old image id in the condition limits the change to the link that was read; a
                // link that meanwhile points elsewhere is left alone.
                core::DB().Execute(QStringLiteral("update UsersToAdditionalImages set UserImageID = ?"
                                                  " where UserID = ? and ImagePlaceHolderId = ? and UserImageID = ?"),
                                   {copyId, HostUserId, link.placeHolderId, link.imageId});
            } else {
                // No shared picture stands in for an additional image, so the link is removed
                // instead of being redirected. Leaving it would keep the person tied to the
                // template's row.
                const QString text = QStringLiteral("Error loading image: Image Id=") + QString::number(link.imageId);
                core::DB().AfterCommit([text] { ui::MsgBox(text, ui::vbOKOnly, ui::applicationTitle()); });
                core::DB().Execute(QStringLiteral("delete from UsersToAdditionalImages"
                                                  " where UserID = ? and ImagePlaceHolderId = ? and UserImageID = ?"),
                                   {HostUserId, link.placeHolderId, link.imageId});
            }
        }
    });
}

} // namespace mUserImageSupport

namespace mPublic {

QString GetImageFileType(const QString& FilePath)
{
    // Declared outside the frame so that the closing trace can show it: the returns below leave
    // only the lambda, and a file that is missing or too small is still traced with a blank type.
    QString result;
    core::ErrorFrame frame(QStringLiteral("mPublic.GetImageFileType"));
    frame.run([&](core::Step& step) {
        step(1);
        WriteTraceLog(QStringLiteral("GetImageFileType: Filename=[") + FilePath + QStringLiteral("]"));
        step(2);
        QFile file(FilePath);
        if (!QFileInfo(FilePath).isFile() || !file.open(QIODevice::ReadOnly)) {
            WriteTraceLog(QStringLiteral("GetImageFileType: File ") + FilePath + QStringLiteral(" not found."));
            return;
        }
        // A file of exactly 400 bytes is still examined; 399 is too small.
        if (file.size() < 400) {
            WriteTraceLog(QStringLiteral("GetImageFileType: Image File: ") + FilePath + QStringLiteral(" is too small"));
            return;
        }
        step(3);
        // The beginning is enough, as 51 bytes cover the longest signature in the table. A new
        // signature longer than that would never match unless this number grows too.
        const QByteArray head = file.read(51);
        struct Signature {
            QByteArray bytes;
            const char* type;
        };
        // Built from hex because some signatures contain zero bytes, at which a plain C string
        // would end; QByteArray keeps the full length for the comparison.
        static const std::array<Signature, 4> signatures{{
            {QByteArray::fromHex("424D"), "BMP"},
            {QByteArray::fromHex("FFD8FF"), "JPG"},
            {QByteArray::fromHex("FF4FFF5100"), "JP2"},   // a JPEG 2000 codestream
            // the JP2 signature box, then a file type box of 20 bytes with the brand "jp2"
            {QByteArray::fromHex("0000000C6A5020200D0A870A00000014667479706A7032"), "JP2"},
        }};
        // No signature is the beginning of another, so their order does not affect the result. An
        // entry that breaks this has to stand before the shorter one.
        for (const Signature& s : signatures) {
            if (head.startsWith(s.bytes)) {
                result = QString::fromLatin1(s.type);
                break;
            }
        }
    });
    WriteTraceLog(QStringLiteral("GetImageFileType: ") + FilePath + QStringLiteral(" is of type [") + result +
                  QStringLiteral("] (blank for unknown)"));
    return result;
}

QString GetFilenameFromPath(const QString& Path)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetFilenameFromPath"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        // Raised on purpose, so that the frame reports an empty path; split alone would quietly
        // give one empty part.
        if (Path.isEmpty())
            throw platform::ComError(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                                     QStringLiteral("Tessivar"));
        // After C++ and regex escaping this matches one backslash or one slash, so mixed paths
        // work: "C:\photos/a.jpg" gives "a.jpg", and a name without a separator comes back whole.
        static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
        return Path.split(separators).constLast();
    });
}

QString GetImageErrorText(int16_t Code)
{
    // Both ends of a row's range are included, and a single code has from equal to to. The ranges
    // do not overlap, so at most one row fits a code.
    struct Row {
        int16_t from, to;
        const char* text;
    };
    // The imaging library's own texts, as its users have always read them.
    static const Row rows[] = {
        {20000, 20000, "General failure"},
        {20001, 20001, "Not enough memory available"},
        {20002, 20002, "Invalid bitmap handle"},
        {20003, 20003, "Not enough memory available"},
        {20004, 20004, "Error seeking to position"},
        {20005, 20005, "Error writing file"},
        {20006, 20006, "File not present - abort"},
        {20007, 20007, "Error reading file"},
        {20008, 20008, "Invalid filename specified"},
        {20009, 20009, "Invalid file format"},
        {20010, 20010, "File not found"},
        {20011, 20011, "Invalid width/height"},
        {20012, 20012, "Image format recognized, but sub-type not supported"},
        {20013, 20013, "Invalid parmameter passed"},
        {20014, 20014, "Not able to open file"},
        {20015, 20015, "Unknown compression format"},
        {20016, 20016, "Not available for file format requested"},
        {20017, 20017, "VGA card only supports 256 colors (8 bit)"},
        {20018, 20018, "Printer error"},
        {20019, 20019, "Data CRC check error"},
        {20021, 20021, "Invalid QFactor specified"},
        {20022, 20022, "TARGA not installed"},
        {20023, 20023, "Invalid compression format"},
        {20024, 20024, "X origin specified invalid"},
        {20025, 20025, "Y origin specified invalid"},
        {20026, 20026, "Invalid video mode"},
        {20027, 20027, "Invalid bits/pixel"},
        {20028, 20028, "Invalid window size"},
        {20029, 20029, "Escape key pressed"},
        {20030, 20062, "Internal Error - Call LEAD"},
        {20063, 20064, "Fixed palette data not found"},
        {20065, 20065, "Stamp not found"},
        {20070, 20070, "Invalid group 3 code"},
        {20071, 20071, "Group3 code end of file"},
        {20072, 20072, "Group3 code end of code"},
        {20073, 20073, "Premature EOF at scanline"},
        {20074, 20077, "Premature end-of-line code"},
        {20078, 20078, "Bad version number"},
        {20079, 20079, "Twain source manager not found"},
        {20080, 20080, "Twain failure due to unknown causes"},
        {20081, 20081, "Twain not enough memory to perform operation"},
        {20082, 20082, "Twain no Data Source"},
        {20083, 20083, "Twain DS is connected to max possible apps"},
        {20084, 20084, "Twain DS or DSM reported error, app shouldn't"},
        {20085, 20085, "Twain unknown capability"},
        {20086, 20086, "Twain unrecognized MSG DG DAT combination"},
        {20087, 20087, "Twain data parameter out of range"},
        {20088, 20088, "Twain DG DAT MSG out of expected sequence"},
        {20089, 20089, "Twain unknown destination App/Src in DSM_Entry"},
        {20090, 20090, "Twain operation was cancelled"},
    };
    // 20045 falls within 20030 to 20062 and gets that row's text; 20020 lies in a gap between rows
    // and ends at the empty string below.
    for (const Row& row : rows)
        if (Code >= row.from && Code <= row.to) return QString::fromLatin1(row.text);
    return QString();
}

void SaveCertificate(const QString& FilePath, const QString& CertificateType, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SaveCertificate"));
    frame.run([&](core::Step& step) {
        step(1);
        WriteTraceLog(QStringLiteral("SaveCertificate: type = ") + CertificateType + QStringLiteral(" filename=") + FilePath);
        // Read before the database is touched, so an unreadable file adds no certificate row.
        // Unlike in UpdateUserImage, the open error is not caught here and goes to the frame.
        const QByteArray bytes = readWholeFile(FilePath);
        step(2);
        adodb::Connection& db = core::DB();
        adodb::Recordset rs = db.Execute(
            QStringLiteral("select HostUserID from UserCertificates where HostUserID = ? and CertificateType = ?"),
            {HostUserId, CertificateType});
        const bool found = !rs.EOF_();
        rs.Close();
        step(3);
        // The new row holds only its two keys; the update below fills in the certificate, and so
        // serves new and existing rows alike.
        if (!found)
            db.Execute(QStringLiteral("insert into UserCertificates (HostUserID, CertificateType) values (?, ?)"),
                       {HostUserId, CertificateType});
        step(4);
        // The type appears twice among the parameters, first as the value to set and last as the
        // key, so their order must follow the question marks.
        db.Execute(QStringLiteral("update UserCertificates set Certificate = ?, CertificateType = ?"
                                  " where HostUserID = ? and CertificateType = ?"),
                   {bytes, CertificateType, HostUserId, CertificateType});
    });
}

} // namespace mPublic
