// Databases made before the shared no-photo and no-signature rows were JPEG files held PNG pictures,
// which the person editor's type test does not know: they get the JPEG pictures.
#include "host/DemoImages.h"
#include "host/Registrars.h"

namespace host {
namespace {

void replacePngSharedRows(adodb::Connection& c)
{
    const QByteArray pngSignature = QByteArray::fromHex("89504e470d0a1a0a");
    const struct { int id; QByteArray bytes; } rows[] = {{1, NoPhotoImageBytes()}, {2, NoSignatureImageBytes()}};
    for (const auto& row : rows) {
        adodb::Recordset rs = c.Execute(QStringLiteral("select Image from UserImages where UserImageId = ?"), {row.id});
        const bool png = !rs.EOF_() && rs.Fields(0).toByteArray().startsWith(pngSignature);
        rs.Close();
        if (png) c.Execute(QStringLiteral("update UserImages set Image = ? where UserImageId = ?"), {row.bytes, row.id});
    }
}

const Migration sharedImages{410, QStringLiteral("JPEG pictures in the shared image rows"), replacePngSharedRows};

} // namespace
} // namespace host
