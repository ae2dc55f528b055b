#pragma once
// The badge print engine of the host product (Inkora.cPrint). It is created anew for every run that has
// printable badges, given the host object, the shared connection and its Parent, and makes one print
// call. It reports once, from inside that call, through Parent.InkoraCallback with the ids it printed
// (decimal, separated by commas, "" for none); the call returns only after that report has been handled.
#include "hostapi/NTConnection.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QVector>
#include <cstdint>

class QWidget;

namespace hostapi {

// What the engine calls back on.
class PrintEngineParent {
public:
    virtual ~PrintEngineParent() = default;
    virtual void InkoraCallback(const QString& sIDs) = 0;
    // The window that owns the engine's printer and preview dialogs (may be null).
    virtual QWidget* ownerWindow() = 0;
};

class cPrint {
public:
    static constexpr const char* ProgId = "Inkora.cPrint";
    virtual ~cPrint() = default;

    // Set in this order before the print call.
    virtual void setNTConnection(NTConnectionPtr host) = 0;
    virtual void setDBConnection(adodb::ConnectionPtr connection) = 0;
    virtual void setParent(PrintEngineParent* parent) = 0;

    // The stored credentials of the list, in its order; Preview 1 previews, 0 prints.
    virtual void PrintBadges(QVector<int32_t>& Ids, int16_t Preview) = 0;
    // One badge from the values given (an open editor's unsaved values), not from the stored row.
    virtual void PrintSingleBadge(int32_t& CredentialId, int32_t& HostUserId, int16_t Preview, QString& ActiveDate,
                                  QString& ExpireDate, bool& HostExpireUsed, QString& Description,
                                  int32_t& IssueNumber, int32_t& BadgeTemplateId, QString& CardStamp,
                                  QString& CardData, QString& VorkaCode, int16_t& IssueControlCount,
                                  int16_t& PrintControlCount) = 0;
};

} // namespace hostapi
