#pragma once
// The person image store: every image of a person (photo, signature, additional images) is the bytes of
// its file, unchanged (BMP, JPEG or JPEG 2000), in one UserImages row; images travel between those rows
// and files in the photo folder. Rows 1 and 2 hold the pictures shown for "no photo" and "no signature"
// and are shared by every record without its own; every other row belongs to exactly one reference and
// is overwritten in place when that image changes. Identity certificates live in UserCertificates, one
// row per person and certificate type.
#include <QString>
#include <cstdint>

namespace mUserImageSupport {

inline constexpr int32_t NoPhotoImageId = 1;
inline constexpr int32_t NoSignatureImageId = 2;

// True for the two shared rows, which nothing here overwrites.
inline bool IsSharedImageId(int32_t imageId) { return imageId == NoPhotoImageId || imageId == NoSignatureImageId; }

// A new, empty UserImages row (through qrv_CreateNewUserImageRecord); 0 after a reported error.
int32_t InsertUserImageRecord();
// Writes the image of the row into the file; False when the row is missing or holds no image (a file
// already at the path is then left as it was) or after a reported error.
bool FetchUserImage(int32_t ImageId, const QString& FilePath);
// Stores the file as the image of the row and answers the row's id. An id without a row (0 among them)
// and the shared rows 1 and 2 get a new row, whose id also comes back through ImageId. A file that cannot
// be opened stores nothing and answers 0 (traced, not reported); 0 also after a reported error.
int32_t UpdateUserImage(int32_t& ImageId, const QString& FilePath);
// Gives a person just made from a template copies of the template's images, so that a later change of
// either never reaches the other. A reference whose image cannot be copied goes to the shared row (an
// additional-image link is removed) after a box, and the other copies go on.
void UpdateUserImagesWithCopies(int32_t HostUserId, const QString& PhotoFolder);

} // namespace mUserImageSupport

namespace mPublic {

// "BMP", "JPG" or "JP2" by the file's first bytes; "" for a file under 400 bytes, a missing file or
// any other content.
QString GetImageFileType(const QString& FilePath);
// The last part of the path, split at "\" and at "/"; "" when the path ends in a separator. An empty
// path is reported and gives "".
QString GetFilenameFromPath(const QString& Path);
// The English text of an imaging error code; "" for a code the table does not name.
QString GetImageErrorText(int16_t Code);
// Stores the file as the person's certificate of that type, adding the row when it is missing.
void SaveCertificate(const QString& FilePath, const QString& CertificateType, int32_t HostUserId);

} // namespace mPublic
