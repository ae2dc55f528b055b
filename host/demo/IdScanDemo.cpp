/*
 * Writes a small set of sample scans: pictures drawn in code, a placeholder certificate and two
 * JSON descriptions that refer to them by bare file name. The pictures go first, then the
 * certificate, then the descriptions, and the first failure skips all later writes but leaves the
 * files already written. A file name changed in one place must be changed in the other, as nothing
 * here checks that they match.
 */
#include "host/demo/IdScanDemo.h"

#include "platform/imaging/Imaging.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

namespace host {

namespace {

// A head-and-shoulders drawing in the photo box's proportions.
QImage faceImage(QColor background, QColor clothes)
{
    QImage image(240, 300, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(clothes);
    // The ellipse reaches from y 210 to 390 but the image ends at 300, so just its upper half
    // shows, as shoulders.
    p.drawEllipse(QRect(30, 210, 180, 180));
    p.setBrush(QColor(236, 200, 170));
    p.drawEllipse(QRect(70, 60, 100, 130));
    p.setBrush(QColor(60, 40, 30));
    // Qt counts angles in sixteenths of a degree: 180 * 16 is half a turn, which fills the upper
    // half of the rectangle as hair over the head drawn before it.
    p.drawChord(QRect(66, 50, 108, 90), 0, 180 * 16);
    return image;
}

// Joins eight curves into one stroke. The seed only shifts heights, so the same seed gives the
// same picture: for the second curve (i = 1), seed 1 puts the first control point at y 30 and the
// end at 50, seed 2 at 10 and 55.
QImage signatureImage(int seed)
{
    QImage image(360, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 30, 120), 3));
    QPainterPath path(QPointF(15, 60));
    for (int i = 0; i < 8; ++i)
        path.cubicTo(QPointF(30 + i * 40, 10 + (i + seed) % 3 * 10), QPointF(45 + i * 40, 80),
                     QPointF(55 + i * 40, 45 + (i * seed) % 4 * 5));
    p.drawPath(path);
    return image;
}

// Empty bytes count as failure and are tested before the file is opened, so an encoder that
// returned nothing does not truncate an existing file. Comparing the sizes also catches a partial
// write.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeJson(const QString& path, const QJsonObject& o)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(o).toJson()) > 0;
}

QJsonArray fields(std::initializer_list<std::pair<int, const char*>> items)
{
    QJsonArray a;
    for (const auto& [id, value] : items) a.append(QJsonObject{{"id", id}, {"value", QString::fromUtf8(value)}});
    return a;
}

} // namespace

bool WriteDemoScans(const QString& folder)
{
    const QDir dir(folder);
    // Creates missing parent folders too, and also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) return false;
    bool ok = faceImage(QColor(200, 215, 235), QColor(40, 70, 130)).save(dir.filePath(QStringLiteral("anna-face.jpg")), "JPEG", 90)
              && signatureImage(1).save(dir.filePath(QStringLiteral("anna-signature.jpg")), "JPEG", 90)
              // The licence reader delivers its face as JPEG 2000, which the editor converts when it shows it.
              && writeBytes(dir.filePath(QStringLiteral("robert-face.jp2")),
                            imaging::EncodeJpeg2000(faceImage(QColor(225, 225, 210), QColor(110, 40, 40))))
              && signatureImage(2).save(dir.filePath(QStringLiteral("robert-signature.jpg")), "JPEG", 90);
    QFile certificate(dir.filePath(QStringLiteral("anna.cer")));
    // After an earlier failure the && keeps the certificate from being opened, and the close()
    // below then does nothing.
    ok = ok && certificate.open(QIODevice::WriteOnly | QIODevice::Truncate)
         && certificate.write(QByteArrayLiteral("Demo identity certificate of Anna Jones\n")) > 0;
    certificate.close();
    // A passport: the names, a document number in field 1 and the badge colour on the first field tab.
    ok = ok && writeJson(dir.filePath(QStringLiteral("Passport - Anna Jones.json")),
                         QJsonObject{{"fields", fields({{1, "Jones"}, {2, "Anna"}, {3, "Maria"}, {4, "Ms."}, {6, "P-4471902"}, {20, "Green"}})},
                                     {"faceImage", "anna-face.jpg"},
                                     {"signatureImage", "anna-signature.jpg"},
                                     {"certificate", "anna.cer"},
                                     {"certificateType", "X509"}});
    // A driving licence without a certificate.
    ok = ok && writeJson(dir.filePath(QStringLiteral("Driving licence - Robert King.json")),
                         QJsonObject{{"fields", fields({{1, "King"}, {2, "Robert"}, {3, "James"}, {5, "Jr."}, {6, "DL-88231"}})},
                                     {"faceImage", "robert-face.jp2"},
                                     {"signatureImage", "robert-signature.jpg"}});
    return ok;
}

} // namespace host
