#pragma once
// The stand-in badge print engine on Qt PrintSupport. Each badge is drawn on a card-sized page from one
// fixed layout: the badge template's name as its heading, the holder's name and photo, the description,
// card stamp, VORKA code, activation and expiry dates and issue number. Print asks for the printer (a PDF
// file is one choice); preview shows the pages, and a badge printed from the preview window is reported
// like one printed directly. A credential whose badge template names no canvas is neither drawn nor
// reported.
#include "hostapi/PrintEngine.h"

#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;
class QPrinter;

namespace host {

// What one badge shows.
struct BadgeFace {
    int32_t credentialId = 0;
    QString canvasName;
    QString holderName;
    QImage photo;          // null: no photo
    QString description, cardStamp, vorkaCode, activation, expiry;
    int32_t issueNumber = 0;
};

// The badge page: a card of 54 x 85.6 mm, upright, without margins.
QPageLayout BadgePageLayout();
// Draws one badge on a card-sized page rectangle.
void PaintBadge(QPainter& painter, const QRectF& page, const BadgeFace& badge);
// Draws the badges, one page each, on a printer that has begun no page yet.
void PaintBadges(QPrinter& printer, const QVector<BadgeFace>& badges);

class StandInPrintEngine : public hostapi::cPrint {
public:
    void setNTConnection(hostapi::NTConnectionPtr host) override { host_ = std::move(host); }
    void setDBConnection(adodb::ConnectionPtr connection) override { connection_ = std::move(connection); }
    void setParent(hostapi::PrintEngineParent* parent) override { parent_ = parent; }

    void PrintBadges(QVector<int32_t>& Ids, int16_t Preview) override;
    void PrintSingleBadge(int32_t& CredentialId, int32_t& HostUserId, int16_t Preview, QString& ActiveDate,
                          QString& ExpireDate, bool& HostExpireUsed, QString& Description, int32_t& IssueNumber,
                          int32_t& BadgeTemplateId, QString& CardStamp, QString& CardData, QString& VorkaCode,
                          int16_t& IssueControlCount, int16_t& PrintControlCount) override;

private:
    adodb::Connection& db();
    QString canvasName(int32_t canvasId, bool& found);
    void holderOf(int32_t hostUserId, BadgeFace& face);
    // Prints or previews the badges and answers the ids that reached paper ("" when none did).
    QString run(const QVector<BadgeFace>& badges, bool preview);
    void report(const QString& ids);

    hostapi::NTConnectionPtr host_;
    adodb::ConnectionPtr connection_;
    hostapi::PrintEngineParent* parent_ = nullptr;
};

} // namespace host
