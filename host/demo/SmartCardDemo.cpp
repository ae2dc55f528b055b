// The demo site uses fingerprints: biometrics are switched on, the first credential of a person holds a
// stored left index finger, and the demo workstation has a reader with a card and a finger on it.
#include "host/demo/SmartCardDemo.h"

#include "host/Registrars.h"
#include "host/StandInSmartCard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace host {

// Draws a fingerprint picture from a size and a seed, with no random input, and puts it to use
// twice. The database filler switches biometrics on, then stores one drawing for a single
// credential, both as PNG bytes and as a template derived from it. The folder writer saves another
// drawing beside a JSON card and reports whether the reader's folder can be used.
QImage FingerprintImage(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(245, 240, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 60, 60), 2));
    // For seeds from 0 up the centre shifts by -2 to 2 pixels: seed 3 gives +1, seed 1 gives -1.
    const QPointF centre(width / 2.0 + seed % 5 - 2, height * 0.45);
    for (int r = 6; r < width; r += 7) {
        const QRectF ring(centre.x() - r * 0.8, centre.y() - r, r * 1.6, r * 2.0);
        // Qt counts arc angles in sixteenths of a degree, hence the factor 16. Seed 3 starts at 41
        // degrees and spans 285, which leaves a gap in each ridge.
        p.drawArc(ring, (20 + seed * 7) * 16, (300 - seed * 5) * 16);
    }
    return image;
}

namespace {

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void fillBiometrics(adodb::Connection& c, const DemoOptions&)
{
    c.Execute(QStringLiteral("update Registry set Value = '1' where Application = 'Korvex' and Property = 'EnableBiometrics'"));
    // Templates and credentials without a person are passed over; the lowest id left is taken, so
    // the choice is repeatable.
    auto rs = c.Execute(QStringLiteral(
        "select uc.CredentialId, u.FirstName, u.LastName from UserCredentials uc join Users u on u.HostUserId = uc.HostUserId"
        " where uc.IsTemplate = 0 and uc.HostUserId > 0 order by uc.CredentialId limit 1"));
    // Without such a credential no finger is stored, but the setting above stays switched on.
    if (rs.EOF_()) return;
    const QImage finger = FingerprintImage(180, 220, 3);
    const QDateTime issued(QDate(2026, 1, 5), QTime(9, 0));
    c.Execute(QStringLiteral("insert into Biometric_Credentials (CredentialID, FirstName, LastName, Guid, PanelID, PIN, SiteID,"
                             " CSN, IssueDate, ExpirationDate, LeftFingerIndex, RightFingerIndex, LeftFinger, TemplateData1)"
                             " values (?, ?, ?, ?, '12', '482913', '7', '3051200415', ?, ?, 4, 0, ?, ?)"),
              {rs.Fields(0), rs.Fields(1), rs.Fields(2), QStringLiteral("{6F1C2A44-0B7E-4C43-9D55-3A1E2F0B9C11}"), issued,
               issued.addYears(2), pngOf(finger), FingerTemplateOf(finger)});
}

// After the demo's credentials (140).
const DemoFiller biometrics{170, fillBiometrics};

} // namespace

bool WriteDemoSmartCardReaders(const QString& folder)
{
    const QDir dir(folder);
    const QString reader = dir.filePath(QStringLiteral("Desk Reader 1"));
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // later runs pass.
    if (!QDir().mkpath(reader)) return false;
    const QString card = QDir(reader).filePath(QStringLiteral("card.json"));
    bool ok = true;
    // A card and a finger the operator has not replaced since the last run stay as they are.
    if (!QFile::exists(card)) {
        const QJsonObject o{{"serial", "3051207788"},
                            {"firstName", "Robert"},
                            {"lastName", "King"},
                            {"guid", "{A3E1D5F0-9B2C-4E77-8C1A-55D0E6B2F471}"},
                            {"panelId", "12"},
                            {"siteId", "7"},
                            {"pin", "730418"},
                            {"issueDate", "2026-11-02T08:00:00"},
                            {"expirationDate", "2028-11-02T08:00:00"}};
        QFile f(card);
        ok = f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0;
    }
    const QString finger = QDir(reader).filePath(QStringLiteral("finger.png"));
    // Card and finger are checked separately, so deleting one brings back just that one. A card
    // that failed to write skips the finger and makes the result false.
    if (ok && !QFile::exists(finger)) ok = FingerprintImage(200, 250, 1).save(finger, "PNG");
    return ok;
}

} // namespace host
