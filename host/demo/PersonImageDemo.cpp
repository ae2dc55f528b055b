// The demo persons' pictures: photos (one of them a JPEG 2000 file) and signatures for the first
// persons, and images of the ID card placeholders for a few of them. All are drawn in code.
#include "host/DemoImages.h"
#include "host/Registrars.h"
#include "platform/imaging/Imaging.h"

#include <QVector>

namespace host {
namespace {

int32_t newImage(adodb::Connection& c, const QByteArray& bytes)
{
    return c.ExecuteScalar(QStringLiteral("insert into UserImages (Image) values (?) returning UserImageId"), {bytes}).toInt();
}

void fillPersonImages(adodb::Connection& c, const DemoOptions&)
{
    QVector<std::pair<int32_t, QString>> persons;
    adodb::Recordset rs = c.Execute(QStringLiteral("select HostUserId, FirstName, LastName from Users where IsPersonTemplate = 0"
                                                   " order by HostUserId limit 6"));
    for (; !rs.EOF_(); rs.MoveNext())
        persons.append({rs.Fields(0).toInt(), rs.Fields(1).toString() + QLatin1Char(' ') + rs.Fields(2).toString()});
    rs.Close();
    const QColor grounds[] = {QColor(0xc8, 0xdc, 0xf0), QColor(0xf0, 0xdc, 0xc8), QColor(0xd4, 0xec, 0xd4),
                              QColor(0xec, 0xd4, 0xec), QColor(0xe8, 0xe8, 0xc0), QColor(0xd0, 0xe0, 0xe0)};
    const QColor figures[] = {QColor(0x30, 0x50, 0x80), QColor(0x80, 0x50, 0x30), QColor(0x30, 0x70, 0x30),
                              QColor(0x70, 0x30, 0x70), QColor(0x70, 0x70, 0x20), QColor(0x20, 0x60, 0x60)};
    for (int i = 0; i < persons.size(); ++i) {
        const QImage photo = SilhouetteImage(180, 220, grounds[i], figures[i]);
        // The second person's photo is a JPEG 2000 file, shown after its conversion.
        const QByteArray photoBytes = i == 1 ? imaging::EncodeJpeg2000(photo) : imaging::EncodeJpeg(photo);
        const int32_t photoId = newImage(c, photoBytes);
        // The last one keeps the shared no-signature picture.
        const int32_t signatureId = i == persons.size() - 1 ? 2 : newImage(c, imaging::EncodeJpeg(SignatureImage(300, 70, persons[i].second)));
        c.Execute(QStringLiteral("update Users set PhotoID = ?, SignatureId = ? where HostUserId = ?"),
                  {photoId, signatureId, persons[i].first});
    }
    // ID cards of the first two persons.
    adodb::Recordset holders = c.Execute(QStringLiteral("select ImagePlaceHolderId, caption from ImagePlaceHolders order by ImagePlaceHolderId"));
    QVector<std::pair<int32_t, QString>> placeholders;
    for (; !holders.EOF_(); holders.MoveNext()) placeholders.append({holders.Fields(0).toInt(), holders.Fields(1).toString()});
    holders.Close();
    for (int i = 0; i < std::min<int>(2, int(persons.size())); ++i) {
        for (int h = 0; h < placeholders.size() && h < 2 - i; ++h) {
            const int32_t imageId = newImage(c, imaging::EncodeJpeg(CardImage(320, 200, placeholders[h].second + QStringLiteral("\n") + persons[i].second,
                                                                               h == 0 ? QColor(0x40, 0x80, 0xc0) : QColor(0xc0, 0x80, 0x40))));
            c.Execute(QStringLiteral("insert into UsersToAdditionalImages (UserID, ImagePlaceHolderId, UserImageID, Description) values (?, ?, ?, ?)"),
                      {persons[i].first, placeholders[h].first, imageId, QStringLiteral("%1 of %2").arg(placeholders[h].second, persons[i].second)});
        }
    }
}

// After the persons (10).
const DemoFiller personImages{12, fillPersonImages};

} // namespace
} // namespace host
