#pragma once
// The detail change log: field-by-field entries about one object, kept while the logger lives and handed
// to the host, one call per entry in recording order, when the logger is released. A caller creates one
// logger per save, sets the object's type, id, name and the reason, records entries while it compares
// old and new values, and releases the logger when the save is over; ClearCache first abandons them.
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <optional>
#include <vector>

namespace typelib {

// One cached entry. ObjectName holds the logger's object type and ObjectValue the object's name, as
// the host call of the flush passes them.
class DetailLoggerItem {
public:
    static constexpr const char* ClassId = "{93916C9B-52EF-4BF0-9D38-2B59ABC64BEB}";
    static constexpr const char* InterfaceId = "{E5EC2FA8-54DD-4D01-BCC7-4455F9299C7F}";

    QString ActionTaken() const { return actionTaken_; }
    void setActionTaken(const QString& v) { actionTaken_ = v; }
    QString ObjectName() const { return objectName_; }
    void setObjectName(const QString& v) { objectName_ = v; }
    int32_t ObjectID() const { return objectId_; }
    void setObjectID(int32_t v) { objectId_ = v; }
    QString ObjectValue() const { return objectValue_; }
    void setObjectValue(const QString& v) { objectValue_ = v; }
    QString Reason() const { return reason_; }
    void setReason(const QString& v) { reason_ = v; }

private:
    QString actionTaken_;
    QString objectName_;
    int32_t objectId_ = 0;
    QString objectValue_;
    QString reason_;
};

class DetailLogger {
public:
    static constexpr const char* ClassId = "{607A6FF4-F98F-4CC6-B011-EC45546843A0}";
    static constexpr const char* InterfaceId = "{69D0D3C7-7441-4CDA-8F51-6B1B0A5BAE8A}";

    DetailLogger();
    // The release: every cached entry goes to the host, once.
    ~DetailLogger();
    DetailLogger(const DetailLogger&) = delete;
    DetailLogger& operator=(const DetailLogger&) = delete;

    // Members in interface order.
    void LogUDFValue(int16_t udfFieldNo, const QString& udfCaption, const QString& oldValue, const QString& newValue,
                     const QString& alternateMessageToLog = {});
    void LogValue(const QString& valueName, const QString& oldValue, const QString& newValue,
                  const QString& alternateMessageToLog = {});
    void LogAction(const QString& actionTaken);
    void setObjectType(const QVariant& objectType);
    void setObjectID(int32_t objectId);
    void setObjectName(const QVariant& objectName);
    void setAlternateLogValueMsg(const QString& message);
    void setReason(const QVariant& reason);
    bool IsLogginOn();
    void LogFunctionChange(const QString& changeString, int32_t credentialFunctionId, int32_t controllerId);
    void LogControllerZonePairs(const QString& actionString, int32_t functionIndex, int32_t credentialFunctionId,
                                int32_t controllerId);
    void LogZoneChange(int16_t functionIndex, int32_t controllerId, int16_t oldZone, int32_t oldDeadman, int16_t newZone,
                       int32_t newDeadman);
    void LogZoneAction(const QString& action, int16_t functionIndex, int32_t controllerId, int16_t zone,
                       int32_t deadmanTime);
    QString GetFQZoneName(int16_t functionIndex, int32_t controllerId, int16_t zone, int32_t deadmanTime);
    void ClearCache();
    // Abandons the entries cached after the first count, as of a part of a save that was undone.
    void ClearCacheFrom(int count);

    // The entries cached so far (for the caller's own checks and for tests).
    const QVector<DetailLoggerItem>& Cache() const { return cache_; }

private:
    QString GetFQCZName(int32_t controllerId, int16_t zone);
    QString GetFQDeadmanZoneName(int32_t controllerId, int16_t zone, int32_t deadmanTime);
    QString GetFQIndexedCmdName(int32_t controllerId, int16_t zone);
    QString GetFQThreatLevelName(int32_t controllerId, int16_t zone);
    QString GetIndexedCmdStr(int16_t zone);
    void flush();

    QString objectType_;
    QString objectName_;
    std::optional<QString> objectId_;     // the id as its decimal text; unset until given
    QString reason_;
    bool loggingOn_ = false;
    QString alternateLogValueMsg_;
    QVector<DetailLoggerItem> cache_;
    bool loggingStateRead_ = false;
};

// Releases several loggers at once, as their own releases would send their entries (a trace line each,
// in order, then the host), but in one write of the trace and one host call, so that a run of many saves
// costs one write of the log. The loggers keep nothing to send afterwards.
void ReleaseTogether(const std::vector<DetailLogger*>& loggers);

// Keypad codes never stand in the change log: an entry of a keypad code's value change (its label
// "PIN", "KPCode", "KeypadCode" or "Keypad Code" followed by " changed from '…' to '…'") is kept as the
// label followed by " Changed". Other texts come back unchanged.
QString MaskKeypadCodes(const QString& actionTaken);

} // namespace typelib
