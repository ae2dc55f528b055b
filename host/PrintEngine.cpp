/*
 * Draws badges on card-sized pages and sends them to a printer or a preview window. PrintBadges
 * reads the credentials from the database, while PrintSingleBadge takes its values from the
 * caller; both fill BadgeFace records and hand them to run, which shows the dialog and paints
 * through PaintBadges. The answer of run, a comma-separated list of credential ids, goes to the
 * parent by report. The connection has to be set before a badge is looked up, as db throws without
 * it; without a parent the dialog has no owner and the result is not reported.
 */
#include "host/PrintEngine.h"

#include "hostapi/OutsideObjects.h"
#include "platform/ComError.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace host {

namespace {
constexpr double kCardWidthMm = 54.0, kCardHeightMm = 85.6;

// Gives the day without the time, so 2024-03-01 08:30 becomes 2024-03-01. A NULL gives an empty
// text, and a value that does not convert to a date is shown as it stands.
QString dateText(const QVariant& value)
{
    if (value.isNull()) return {};
    const QDateTime when = value.toDateTime();
    return when.isValid() ? when.date().toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
}
} // namespace

QPageLayout BadgePageLayout()
{
    // ExactMatch keeps the card size from being swapped for a standard paper size that is merely
    // close to it.
    const QPageSize card(QSizeF(kCardWidthMm, kCardHeightMm), QPageSize::Millimeter, QStringLiteral("Badge"),
                         QPageSize::ExactMatch);
    return QPageLayout(card, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PaintBadge(QPainter& painter, const QRectF& page, const BadgeFace& b)
{
    // Pixels per millimetre, so the layout below is written in card millimetres whatever the
    // resolution. A page 2551 pixels wide gives about 47.2, and the 4.2 mm heading font becomes
    // 198 pixels.
    const double mm = page.width() / kCardWidthMm;
    auto box = [&](double x, double y, double w, double h) { return QRectF(page.left() + x * mm, page.top() + y * mm, w * mm, h * mm); };
    auto font = [&](double sizeMm, bool bold) {
        QFont f(QStringLiteral("Sans Serif"));
        f.setPixelSize(qMax(1, int(sizeMm * mm)));
        f.setBold(bold);
        return f;
    };
    painter.save();
    painter.fillRect(page, Qt::white);
    // Heading: the badge template's name.
    painter.fillRect(box(0, 0, kCardWidthMm, 11), QColor(20, 60, 120));
    painter.setPen(Qt::white);
    painter.setFont(font(4.2, true));
    painter.drawText(box(2, 0, kCardWidthMm - 4, 11), Qt::AlignCenter | Qt::TextSingleLine, b.canvasName);
    // Photo, or an empty frame.
    const QRectF photoBox = box(13, 14, 28, 35);
    if (!b.photo.isNull()) {
        // The photo is fitted into the frame without distortion and then centred: a square one
        // becomes 28 x 28 mm, with 3.5 mm left free above and below in the 35 mm height.
        const QImage scaled = b.photo.scaled(photoBox.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPointF(photoBox.center().x() - scaled.width() / 2.0, photoBox.center().y() - scaled.height() / 2.0),
                          scaled);
    }
    painter.setPen(QPen(QColor(120, 120, 120), 0.3 * mm));
    painter.drawRect(photoBox);
    // The holder and the credential.
    painter.setPen(Qt::black);
    painter.setFont(font(4.0, true));
    painter.drawText(box(2, 51, kCardWidthMm - 4, 7), Qt::AlignCenter | Qt::TextSingleLine, b.holderName);
    painter.setFont(font(3.2, false));
    painter.drawText(box(2, 58, kCardWidthMm - 4, 5), Qt::AlignCenter | Qt::TextSingleLine, b.description);
    painter.setFont(font(2.6, false));
    const QString lines[] = {
        QStringLiteral("Card: %1").arg(b.cardStamp),
        QStringLiteral("VORKA: %1").arg(b.vorkaCode),
        QStringLiteral("Valid: %1 - %2").arg(b.activation, b.expiry.isEmpty() ? QStringLiteral("no expiry") : b.expiry),
        QStringLiteral("Issue: %1").arg(b.issueNumber),
    };
    // The rows start at 65, 69.6, 74.2 and 78.8 mm; the last ends at 82.8 of 85.6 mm, which leaves
    // no room for a fifth.
    double y = 65;
    for (const QString& line : lines) {
        painter.drawText(box(4, y, kCardWidthMm - 8, 4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += 4.6;
    }
    painter.restore();
}

void PaintBadges(QPrinter& printer, const QVector<BadgeFace>& badges)
{
    printer.setFullPage(true);
    // Set again here because the operator may have changed the page in the dialog, and before
    // begin so that it applies to the first page.
    printer.setPageLayout(BadgePageLayout());
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    for (int i = 0; i < badges.size(); ++i) {
        // begin has already opened the first page, so a new one is asked for from the second badge
        // on; three badges make three pages.
        if (i > 0) printer.newPage();
        PaintBadge(painter, page, badges[i]);
    }
    painter.end();
}

adodb::Connection& StandInPrintEngine::db()
{
    if (!connection_)
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"), QStringLiteral("Inkora"));
    return *connection_;
}

QString StandInPrintEngine::canvasName(int32_t canvasId, bool& found)
{
    // found tells a missing canvas from one whose DisplayName is empty; the latter is still
    // printed, with a blank heading.
    auto rs = db().Execute(QStringLiteral("select DisplayName from DRW_Canvases where CanvasId = ?"), {canvasId});
    found = !rs.EOF_();
    return found ? rs.Fields(0).toString() : QString();
}

void StandInPrintEngine::holderOf(int32_t hostUserId, BadgeFace& face)
{
    // The left join keeps a person without a stored image in the result. Image is then NULL, reads
    // as an empty byte array and leaves the photo null, which PaintBadge shows as an empty frame.
    auto rs = db().Execute(QStringLiteral("select u.FirstName, u.LastName, i.Image from Users u"
                                          " left join UserImages i on i.UserImageId = u.PhotoID where u.HostUserId = ?"),
                           {hostUserId});
    if (rs.EOF_()) return;
    face.holderName = (rs.Fields(0).toString() + QLatin1Char(' ') + rs.Fields(1).toString()).trimmed();
    const QByteArray image = rs.Fields(2).toByteArray();
    if (!image.isEmpty()) face.photo = QImage::fromData(image);
}

void StandInPrintEngine::PrintBadges(QVector<int32_t>& Ids, int16_t Preview)
{
    QVector<BadgeFace> badges;
    // Badges keep the order of Ids, and an id given twice makes two pages.
    for (int32_t id : Ids) {
        auto rs = db().Execute(
            QStringLiteral("select c.HostUserId, c.HostDescription, c.HostCardStamp, c.VorkaCode, c.HostActivationDate,"
                           " c.HostExpirationDate, c.HostExpirationUsed, c.HostIssueNumber, d.DisplayName"
                           " from UserCredentials c join DRW_Canvases d on d.CanvasId = c.HostBadgeTemplate"
                           " where c.CredentialId = ?"),
            {id});
        if (rs.EOF_()) continue;   // no such credential, or its badge template names no canvas
        BadgeFace face;
        face.credentialId = id;
        face.canvasName = rs.Fields(QStringLiteral("DisplayName")).toString();
        face.description = rs.Fields(QStringLiteral("HostDescription")).toString();
        face.cardStamp = rs.Fields(QStringLiteral("HostCardStamp")).toString();
        face.vorkaCode = rs.Fields(QStringLiteral("VorkaCode")).toString();
        face.activation = dateText(rs.Fields(QStringLiteral("HostActivationDate")));
        // Without the flag the stored date is ignored and expiry stays empty, which PaintBadge
        // prints as "no expiry".
        if (rs.Fields(QStringLiteral("HostExpirationUsed")).toInt() != 0)
            face.expiry = dateText(rs.Fields(QStringLiteral("HostExpirationDate")));
        face.issueNumber = rs.Fields(QStringLiteral("HostIssueNumber")).toInt();
        // The owner is read while the row is still open; Close then ends this query before
        // holderOf runs its own on the same connection.
        const int32_t holder = rs.Fields(QStringLiteral("HostUserId")).toInt();
        rs.Close();
        holderOf(holder, face);
        badges.append(face);
    }
    report(run(badges, Preview != 0));
}

// The credential's data come from the arguments and not from UserCredentials, so values that
// differ from the stored row are what gets drawn. The dates appear exactly as the caller wrote
// them.
void StandInPrintEngine::PrintSingleBadge(int32_t& CredentialId, int32_t& HostUserId, int16_t Preview,
                                          QString& ActiveDate, QString& ExpireDate, bool& HostExpireUsed,
                                          QString& Description, int32_t& IssueNumber, int32_t& BadgeTemplateId,
                                          QString& CardStamp, QString& CardData, QString& VorkaCode,
                                          int16_t& IssueControlCount, int16_t& PrintControlCount)
{
    QVector<BadgeFace> badges;
    bool found = false;
    BadgeFace face;
    face.canvasName = canvasName(BadgeTemplateId, found);
    if (found) {
        face.credentialId = CredentialId;
        face.description = Description;
        face.cardStamp = CardStamp;
        face.vorkaCode = VorkaCode;
        face.activation = ActiveDate;
        face.expiry = HostExpireUsed ? ExpireDate : QString();
        face.issueNumber = IssueNumber;
        holderOf(HostUserId, face);
        badges.append(face);
    }
    // An unknown canvas leaves the list empty; a parent that is set still gets its call, with an
    // empty text.
    report(run(badges, Preview != 0));
}

QString StandInPrintEngine::run(const QVector<BadgeFace>& badges, bool preview)
{
    if (badges.isEmpty()) return {};
    QWidget* owner = parent_ ? parent_->ownerWindow() : nullptr;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(BadgePageLayout());
    printer.setDocName(QStringLiteral("Badges"));
    bool printed = false;
    if (preview) {
        QPrintPreviewDialog dialog(&printer, owner);
        dialog.setObjectName(QStringLiteral("BadgePreview"));
        // The preview can ask for the pages more than once, so the slot paints the whole set each
        // time. It can hold badges by reference because the dialog ends within this block, before
        // the list does.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&badges](QPrinter* target) { PaintBadges(*target, badges); });
        // The preview window accepts only once the operator has printed from it.
        printed = ui::ShowModal(&dialog) == QDialog::Accepted;
    } else {
        QPrintDialog dialog(&printer, owner);
        dialog.setObjectName(QStringLiteral("BadgePrint"));
        if (ui::ShowModal(&dialog) == QDialog::Accepted) {
            PaintBadges(printer, badges);
            printed = true;
        }
    }
    if (!printed) return {};
    QStringList ids;
    // Ids 7 and 9 give "7,9".
    for (const BadgeFace& b : badges) ids << QString::number(b.credentialId);
    return ids.join(QLatin1Char(','));
}

void StandInPrintEngine::report(const QString& ids)
{
    if (parent_) parent_->InkoraCallback(ids);
}

namespace {
// The host's classes are known from the start, as class registration makes them.
const bool registered = [] {
    hostapi::RegisterClass<hostapi::cPrint>([] { return std::make_shared<StandInPrintEngine>(); });
    return true;
}();
} // namespace

} // namespace host
