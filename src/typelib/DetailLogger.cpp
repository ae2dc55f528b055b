/*
 * Builds the change entries of one object as plain texts and keeps them in the logger's cache
 * until they go to the host. Value comparisons, function changes and zone changes each work out a
 * text and end in LogAction, which stamps it with the object's type, id, name and reason as they
 * stand at that moment, so those are set before the first entry. The logging switch is read from
 * the database once per logger. The cache leaves through the destructor or, for several loggers at
 * once, through ReleaseTogether; both write the trace before the matching host call and swallow
 * failures of either.
 */
#include "typelib/DetailLogger.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/NameLookups.h"
#include "core/Reports.h"

#include <QRegularExpression>

namespace {

QString decimal(qint64 n) { return QString::number(n); }

// Blanks only, as the values are compared.
QString trimBlanks(const QString& text)
{
    // The kept text is the half-open range from begin to end: "  A " gives begin 2 and end 3, so
    // "A". For a text of blanks only, begin runs up to end and the result is empty. Tabs and line
    // breaks are kept and so count as a difference.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

// For fields that must have a value: a NULL raises error 94, whereas fieldText below lets it pass
// as empty text.
QString textOf(const QVariant& value)
{
    if (value.isNull()) throw platform::ComError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Tessivar"));
    return value.toString();
}

// A NULL field of a listed row contributes empty text.
QString fieldText(const adodb::Recordset& rs, const char* name) { return rs.Fields(QLatin1String(name)).toString(); }

// Functions whose controller entries carry no zone: their zone changes and zone actions are not logged.
bool hasNoZone(int functionIndex) { return (functionIndex >= 1 && functionIndex <= 3) || (functionIndex >= 20 && functionIndex <= 27); }

// Reads a stored setting as a switch: "0" and "0.0" are off, "1", "-1" and " 2 " are on. NULL
// raises error 94 through textOf, and empty or non-numeric text raises 13 rather than counting as
// off.
bool isNotZero(const QVariant& value)
{
    const QString text = textOf(value).trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok) throw platform::ComError(13, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
    return number != 0.0;
}

} // namespace

namespace typelib {

QString MaskKeypadCodes(const QString& actionTaken)
{
    // The pattern is anchored at both ends and its dot also matches line breaks, so values that
    // hold quotes or several lines are still covered whole. "PIN changed from '1234' to '5678'"
    // becomes "PIN Changed".
    static const QRegularExpression keypadChange(
        QStringLiteral("^\\s*(PIN|KPCode|KeypadCode|Keypad Code)\\s+changed from '.*' to '.*'\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = keypadChange.match(actionTaken);
    if (!match.hasMatch()) return actionTaken;
    // The label keeps the letter case it was given, as the match ignores case; blanks around the
    // text are dropped.
    return match.captured(1) + QStringLiteral(" Changed");
}

DetailLogger::DetailLogger() = default;

// Nothing is sent when the cache was cleared or already handed over by ReleaseTogether. An
// exception leaving a destructor would end the process, which is why flush guards both the trace
// write and the host call.
DetailLogger::~DetailLogger() { flush(); }

namespace {

// Both ways of release use this one format, for example "g_NTConnectionDetailLogEvent(PIN Changed,
// Credential, 42, Main card, Edited)" for action, object type, id, object name and reason.
QString traceLineOf(const DetailLoggerItem& item)
{
    return QStringLiteral("g_NTConnectionDetailLogEvent(") + item.ActionTaken() + QStringLiteral(", ") + item.ObjectName() +
           QStringLiteral(", ") + decimal(item.ObjectID()) + QStringLiteral(", ") + item.ObjectValue() + QStringLiteral(", ") +
           item.Reason() + QLatin1Char(')');
}

void sendOne(const DetailLoggerItem& item)
{
    // The guard is around a single entry, so one that the host refuses does not hold back those
    // after it.
    core::IgnoreErrors([&] {
        core::Host().DetailLogEvent(item.ActionTaken(), item.ObjectName(), item.ObjectID(), item.ObjectValue(), item.Reason());
    });
}

} // namespace

void DetailLogger::flush()
{
    for (const DetailLoggerItem& item : cache_) {
        // Guarded apart from the host call, so a trace that cannot be written does not cost the
        // host its entry.
        core::IgnoreErrors([&] { mPublic::WriteTraceLog(traceLineOf(item)); });
        sendOne(item);
    }
    // Failed entries go too; they are not tried again.
    cache_.clear();
}

void ReleaseTogether(const std::vector<DetailLogger*>& loggers)
{
    // Collects in the order of the loggers and, within each, in recording order: loggers with 2
    // and 3 entries give one run of 5.
    QVector<DetailLoggerItem> items;
    for (DetailLogger* logger : loggers) {
        if (!logger) continue;
        items += logger->Cache();
        // Emptied before anything is sent, so the logger's own destructor finds nothing to repeat.
        // A logger listed twice adds its entries only once for the same reason.
        logger->ClearCache();
    }
    // Without entries neither the trace nor the host is touched.
    if (items.isEmpty()) return;
    QStringList lines;
    QVector<hostapi::DetailLogEntry> entries;
    lines.reserve(items.size());
    entries.reserve(items.size());
    for (const DetailLoggerItem& item : items) {
        lines << traceLineOf(item);
        entries.append({item.ActionTaken(), item.ObjectName(), item.ObjectID(), item.ObjectValue(), item.Reason()});
    }
    core::IgnoreErrors([&] { mPublic::WriteTraceLines(lines); });
    // Every entry is still tried on its own when the host could not take them together.
    bool together = false;
    core::IgnoreErrors([&] {
        core::Host().DetailLogEvents(entries);
        // Reached only when the host call returned without an error; otherwise the flag stays
        // false and the single calls below take over.
        together = true;
    });
    // Only the host calls are made one by one here, as the trace lines were already attempted
    // above.
    if (!together)
        for (const DetailLoggerItem& item : items) sendOne(item);
}

void DetailLogger::LogUDFValue(int16_t udfFieldNo, const QString& udfCaption, const QString& oldValue,
                               const QString& newValue, const QString& alternateMessageToLog)
{
    // Field 3 with caption Dept is named "UDF(3) 'Dept'", and LogValue does the comparison and
    // adds the rest of the text.
    LogValue(QStringLiteral("UDF(") + decimal(udfFieldNo) + QStringLiteral(") '") + udfCaption + QLatin1Char('\''), oldValue,
             newValue, alternateMessageToLog);
}

void DetailLogger::LogValue(const QString& valueName, const QString& oldValue, const QString& newValue,
                            const QString& alternateMessageToLog)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.Log"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!IsLogginOn()) return;
        step(2);
        // Only the comparison ignores outer blanks: "A " against "A" records nothing, but a
        // recorded change shows both values as they were given. Letter case counts as a change.
        if (trimBlanks(oldValue) == trimBlanks(newValue)) return;
        step(3);
        QString text;
        // The message of this call wins over the logger's standing one, and either replaces both
        // values: "Photo" with "was replaced" gives "Photo was replaced". Only without a message
        // do the old and new values enter the text.
        if (!alternateMessageToLog.isEmpty())
            text = valueName + QLatin1Char(' ') + alternateMessageToLog;
        else if (!alternateLogValueMsg_.isEmpty())
            text = valueName + QLatin1Char(' ') + alternateLogValueMsg_;
        else
            text = valueName + QStringLiteral(" changed from '") + oldValue + QStringLiteral("' to '") + newValue +
                   QLatin1Char('\'');
        step(4);
        // MaskKeypadCodes recognises a keypad code by the exact words " changed from '" and "' to
        // '" built above, so a change of that wording must be made in its pattern as well, or
        // codes would reach the log.
        LogAction(text);
    });
}

// The one place that adds to the cache. It does not ask IsLogginOn, so a direct caller that wants
// the switch respected asks first.
void DetailLogger::LogAction(const QString& actionTaken)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.LogAction"));
    frame.run([&](core::Step& step) {
        step(1);
        // An entry needs the object's id; a caller that has not given one yet records nothing.
        if (!objectId_) throw platform::ComError(13, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
        DetailLoggerItem item;
        // Masking happens before the entry is stored, so the cache, the trace and the host all get
        // the masked text.
        item.setActionTaken(MaskKeypadCodes(actionTaken));
        item.setObjectName(objectType_);
        item.setObjectID(objectId_->toInt());
        item.setObjectValue(objectName_);
        item.setReason(reason_);
        step(2);
        // The entry holds its own copies; a later change of name or reason affects only entries
        // recorded after it.
        cache_.append(item);
    });
}

void DetailLogger::setObjectType(const QVariant& objectType) { objectType_ = objectType.toString(); }

// Any number counts as given, 0 included; LogAction only refuses an id that was never set.
void DetailLogger::setObjectID(int32_t objectId) { objectId_ = decimal(objectId); }

void DetailLogger::setObjectName(const QVariant& objectName)
{
    objectName_ = objectName.toString();
    mPublic::WriteTraceLog(QStringLiteral("Property Let ObjectName = ") + objectName_);
}

// Stays in force for every later LogValue call without a message of its own, until an empty text
// switches it off.
void DetailLogger::setAlternateLogValueMsg(const QString& message) { alternateLogValueMsg_ = message; }

void DetailLogger::setReason(const QVariant& reason) { reason_ = reason.toString(); }

bool DetailLogger::IsLogginOn()
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.IsLogginOn(Get)"));
    return frame.run(loggingOn_, [&](core::Step& step) {
        step(1);
        // A change of the setting during the logger's life is not seen, so one save is logged
        // either as a whole or not at all.
        if (loggingStateRead_) return loggingOn_;
        step(2);
        // Read once per logger, also when the read fails: a failed read leaves logging off.
        loggingStateRead_ = true;
        step(3);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Value from MiscProperties where lower(Name) = lower(?)"),
            {QStringLiteral("EnableDetailedLogging")});
        // A missing row means off, and the test for it must come first, since there is then no
        // field to read. If the value is NULL or not a number, the assignment is never reached and
        // the flag keeps its initial false.
        loggingOn_ = !rs.EOF_() && isNotZero(rs.Fields(QStringLiteral("Value")));
        step(4);
        rs.Close();
        return loggingOn_;
    });
}

void DetailLogger::LogFunctionChange(const QString& changeString, int32_t credentialFunctionId, int32_t controllerId)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.LogFunctionChange"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!IsLogginOn()) return;
        step(2);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select UserCredentialFunctions.Function as FunctionIndex, HostZone, MasterDoorGroupID,"
                           " FunctionCategory from UserCredentialFunctions"
                           " inner join HostUserFunctions on UserCredentialFunctions.Function = HostUserFunctions.FunctionIndex"
                           " where UserCredentialFunctions.CredentialFunctionId = ?"),
            {credentialFunctionId});
        // The inner join also drops a function that has no row in HostUserFunctions; such a change
        // is not recorded.
        if (rs.EOF_()) return;
        step(3);
        const int functionIndex = rs.Fields(QStringLiteral("FunctionIndex")).toInt();
        const int32_t hostZone = rs.Fields(QStringLiteral("HostZone")).toInt();
        const int32_t masterDoorGroupId = rs.Fields(QStringLiteral("MasterDoorGroupID")).toInt();
        const QVariant categoryField = rs.Fields(QStringLiteral("FunctionCategory"));
        // NULL becomes -2, which matches no case below, so it is not mistaken for category 0.
        const int category = categoryField.isNull() ? -2 : categoryField.toInt();
        // The fields were copied out first because the lookups below run after the recordset is
        // closed.
        rs.Close();

        // A master door group above 0 takes precedence; otherwise HostZone is read as a door group
        // id. A NULL master group converts to 0 and so falls to the door group.
        auto groupName = [&]() {
            return masterDoorGroupId > 0
                ? mPublic::GetObjectNameFromTable(QStringLiteral("MasterDoorGroups"), QStringLiteral("MasterDoorGroupName"),
                                                  QStringLiteral("MasterDoorGroupId"), masterDoorGroupId)
                : mPublic::GetObjectNameFromTable(QStringLiteral("DoorGroups"), QStringLiteral("DoorGroupName"),
                                                  QStringLiteral("DoorGroupId"), hostZone);
        };
        // With separator ": ", function Unlock, category Doors, group Lobby and change "added" the
        // entry reads "Function Unlock: Doors 'Lobby' was added".
        auto namedEntry = [&](const QString& separator) {
            QString categoryName, functionName;
            mPublic::GetFunctionNameAndCategory(static_cast<int16_t>(functionIndex), categoryName, functionName);
            LogAction(QStringLiteral("Function ") + functionName + separator + categoryName + QStringLiteral(" '") +
                      groupName() + QStringLiteral("' was ") + changeString);
        };

        step(4);
        // The category decides what the stored zone means. Categories 0 and 3, and most of 4, name
        // a door group in one entry; 1 and 2 and three functions of category 4 get one entry per
        // controller row; -1 is recorded only for function 32, where HostZone is a function group
        // id.
        switch (category) {
        case -1:
            if (functionIndex == 32)
                LogAction(QStringLiteral("Function Execute Function Group: '") +
                          mPublic::GetObjectNameFromTable(QStringLiteral("FunctionGroups"), QStringLiteral("FunctionGroupName"),
                                                          QStringLiteral("FunctionGroupID"), hostZone) +
                          QStringLiteral("' was ") + changeString);
            break;
        case 0:
            namedEntry(QStringLiteral(": "));
            break;
        case 1:
        case 2:
            LogControllerZonePairs(changeString, functionIndex, credentialFunctionId, controllerId);
            break;
        case 3:
            namedEntry(QStringLiteral(" "));
            break;
        case 4:
            if (functionIndex == 41 || functionIndex == 28 || functionIndex == 29)
                LogControllerZonePairs(changeString, functionIndex, credentialFunctionId, controllerId);
            else
                namedEntry(QStringLiteral(" "));
            break;
        default:
            break;
        }
    });
}

// Records one entry for each PanelCredentials row of the credential function, so it must run while
// those rows exist: before they are deleted, or after they are inserted.
void DetailLogger::LogControllerZonePairs(const QString& actionString, int32_t functionIndex, int32_t credentialFunctionId,
                                          int32_t controllerId)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.LogControllerZonePairs"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!IsLogginOn()) return;
        step(2);
        QString sql;
        // Each query selects the columns its branch of the loop below reads, so the two choices by
        // function index must be changed together.
        if (functionIndex == 28)
            // Only the entries whose zone exists on their controller are named.
            sql = QStringLiteral("select ControllerControlZones.Name as CZName, Controllers.Address, PanelCredentials.DeadmanTime"
                                 " from PanelCredentials"
                                 " inner join ControllerControlZones on PanelCredentials.Zone = ControllerControlZones.ControlZoneIndex"
                                 " and ControllerControlZones.ControllerID = PanelCredentials.ControllerID"
                                 " inner join Controllers on ControllerControlZones.ControllerID = Controllers.Controller_Id");
        else if (functionIndex == 29 || functionIndex == 41)
            sql = QStringLiteral("select Controllers.Address, PanelCredentials.Zone from PanelCredentials"
                                 " inner join Controllers on PanelCredentials.ControllerID = Controllers.Controller_Id");
        else
            sql = QStringLiteral("select Controllers.Controller_Id, Controllers.Address, PanelCredentials.Zone from PanelCredentials"
                                 " inner join Controllers on PanelCredentials.ControllerID = Controllers.Controller_Id");
        sql += QStringLiteral(" where PanelCredentials.CredentialFunctionId = ?");
        QVariantList parameters{credentialFunctionId};
        // An id of 0 or less means all controllers. The parameter is appended in the same step as
        // its placeholder, which keeps the two in the same order.
        if (controllerId > 0) {
            sql += QStringLiteral(" and PanelCredentials.ControllerID = ?");
            parameters << controllerId;
        }
        sql += QStringLiteral(" order by PanelCredentials.ControllerID");
        adodb::Recordset rs = core::DB().Execute(sql, parameters);
        step(3);
        while (!rs.EOF_()) {
            // With address "Panel 4" and action "added", function 28 and a time of 30 give
            // "DeadmanTime (30) Panel 4 added", while an ordinary function on zone 5 named Lobby
            // gives "Panel 4 CZ (5) Lobby added".
            QString text;
            if (functionIndex == 28)
                text = QStringLiteral("DeadmanTime (") + fieldText(rs, "DeadmanTime") + QStringLiteral(") ") +
                       fieldText(rs, "Address") + QLatin1Char(' ') + actionString;
            else if (functionIndex == 29)
                text = QStringLiteral("IndexedCommand (") + fieldText(rs, "Zone") + QStringLiteral(") ") +
                       fieldText(rs, "Address") + QLatin1Char(' ') + actionString;
            else if (functionIndex == 41)
                text = QStringLiteral("ThreatLevel (") + fieldText(rs, "Zone") + QStringLiteral(") ") +
                       fieldText(rs, "Address") + QLatin1Char(' ') + actionString;
            else
                text = fieldText(rs, "Address") + QStringLiteral(" CZ (") + fieldText(rs, "Zone") + QStringLiteral(") ") +
                       mPublic::GetCZName(rs.Fields(QStringLiteral("Controller_Id")).toInt(),
                                          static_cast<int16_t>(rs.Fields(QStringLiteral("Zone")).toInt())) +
                       QLatin1Char(' ') + actionString;
            LogAction(text);
            rs.MoveNext();
        }
        step(4);
        rs.Close();
    });
}

void DetailLogger::LogZoneChange(int16_t functionIndex, int32_t controllerId, int16_t oldZone, int32_t oldDeadman,
                                 int16_t newZone, int32_t newDeadman)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.LogZoneChange"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!IsLogginOn() || hasNoZone(functionIndex)) return;
        step(2);
        // Function 28 is compared by its deadman times, the others by their zone numbers or the
        // names made from them. LogValue drops equal pairs, so callers need not compare first.
        switch (functionIndex) {
        case 28:
            LogValue(QStringLiteral("DeadmanTime"), decimal(oldDeadman), decimal(newDeadman));
            break;
        case 29:
            LogValue(QStringLiteral("IndexedCommand"), GetIndexedCmdStr(oldZone), GetIndexedCmdStr(newZone));
            break;
        case 41:
            LogValue(QStringLiteral("ThreatLevel"), decimal(oldZone), decimal(newZone));
            break;
        default:
            // The full name holds the controller's address and the zone number, so a move between
            // two zones of the same name still shows as a change.
            LogValue(QStringLiteral("ControlZone"), GetFQCZName(controllerId, oldZone), GetFQCZName(controllerId, newZone));
            break;
        }
    });
}

void DetailLogger::LogZoneAction(const QString& action, int16_t functionIndex, int32_t controllerId, int16_t zone,
                                 int32_t deadmanTime)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.LogZoneAction"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!IsLogginOn()) return;
        step(2);
        const QString functionText = mPublic::GetFunctionNameAndCategoryString(functionIndex);
        if (hasNoZone(functionIndex)) return;
        step(3);
        // Gives, after the function's own text, for example "(Panel 4 CZ5) 'Lobby' added".
        LogAction(functionText + QLatin1Char(' ') + GetFQZoneName(functionIndex, controllerId, zone, deadmanTime) +
                  QLatin1Char(' ') + action);
    });
}

QString DetailLogger::GetFQZoneName(int16_t functionIndex, int32_t controllerId, int16_t zone, int32_t deadmanTime)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.GetFQZoneName"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        // The zone number means something different for 28, 29 and 41, and the deadman time is
        // used for 28 alone.
        switch (functionIndex) {
        case 28: return GetFQDeadmanZoneName(controllerId, zone, deadmanTime);
        case 29: return GetFQIndexedCmdName(controllerId, zone);
        case 41: return GetFQThreatLevelName(controllerId, zone);
        default: return GetFQCZName(controllerId, zone);
        }
    });
}

void DetailLogger::ClearCache() { cache_.clear(); }

void DetailLogger::ClearCacheFrom(int count)
{
    // To undo part of a save, note the cache size before it, say 3; with 5 entries afterwards,
    // passing 3 drops the last two. The upper bound matters because resize would otherwise grow
    // the cache with blank entries.
    if (count >= 0 && count < cache_.size()) cache_.resize(count);
}

QString DetailLogger::GetFQCZName(int32_t controllerId, int16_t zone)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.GetFQCZName"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        adodb::Recordset rs =
            core::DB().Execute(QStringLiteral("select Address from Controllers where Controller_Id = ?"), {controllerId});
        QString address;
        // An unknown controller leaves the address empty and the name is still built, while a NULL
        // address raises error 94.
        if (!rs.EOF_()) address = textOf(rs.Fields(QStringLiteral("Address")));
        rs.Close();
        step(2);
        // Address "Panel 4" and zone 5 named Lobby give "(Panel 4 CZ5) 'Lobby'".
        return QLatin1Char('(') + address + QStringLiteral(" CZ") + decimal(zone) + QStringLiteral(") '") +
               mPublic::GetCZName(controllerId, zone) + QLatin1Char('\'');
    });
}

QString DetailLogger::GetFQDeadmanZoneName(int32_t controllerId, int16_t zone, int32_t deadmanTime)
{
    // The time follows the closing quote without a blank, as in "(Panel 4 CZ5) 'Lobby'(30)".
    return GetFQCZName(controllerId, zone) + QLatin1Char('(') + decimal(deadmanTime) + QLatin1Char(')');
}

QString DetailLogger::GetFQIndexedCmdName(int32_t controllerId, int16_t zone)
{
    return mPublic::GetObjectNameFromTable(QStringLiteral("Controllers"), QStringLiteral("Address"),
                                           QStringLiteral("Controller_Id"), controllerId) +
           QStringLiteral(" '") + GetIndexedCmdStr(zone) + QLatin1Char('\'');
}

QString DetailLogger::GetFQThreatLevelName(int32_t controllerId, int16_t zone)
{
    // Here the zone number is looked up as a ThreatID and shown by name, whereas LogZoneChange
    // records threat levels as bare numbers.
    return mPublic::GetObjectNameFromTable(QStringLiteral("Controllers"), QStringLiteral("Address"),
                                           QStringLiteral("Controller_Id"), controllerId) +
           QStringLiteral(" '") +
           mPublic::GetObjectNameFromTable(QStringLiteral("ThreatLevels"), QStringLiteral("Name"), QStringLiteral("ThreatID"),
                                           zone) +
           QLatin1Char('\'');
}

QString DetailLogger::GetIndexedCmdStr(int16_t zone)
{
    core::ErrorFrame frame(QStringLiteral("DetailLogger.GetIndexedCmdStr"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        // Commands 1 to 12 map to the resource strings 1737 to 1748. Any other number gives empty
        // text, so a change from 0 to 5 reads as from '' to the name of command 5.
        if (zone >= 1 && zone <= 12) return mPublic::GetResourceString(1736 + zone);
        return QString();
    });
}

} // namespace typelib
