#pragma once
// Error reports, the trace log, host messages, the delayed audit event and the reconnect.
#include "platform/ComError.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace mPublic {

// Writes the report to the trace log, tries the reconnect for a lost or closed connection and shows
// the critical box unless the component is shutting down.
void DisplayError(const platform::ComError& error, const QString& reportName, const QString& step);

// Appends one entry to the trace log (the first entry of a process starts a new file).
void WriteTraceLog(const QString& text);
// Appends several entries at once, in order and all with the same time, in one write of the file.
void WriteTraceLines(const QStringList& lines);

// While one exists, the entries asked for are gathered, each with the time it was asked at, and written
// together in the order they came when the outermost one ends: a run that traces entries by the
// thousand (a batch of cards) opens the file once per batch instead of once per entry.
class HeldTraceLines {
public:
    HeldTraceLines();
    ~HeldTraceLines();
    HeldTraceLines(const HeldTraceLines&) = delete;
    HeldTraceLines& operator=(const HeldTraceLines&) = delete;
};

// A host message by number with nine substitutions (empty where unused); "" when the host fails.
QString GetResourceString(int32_t id, const QString& s1 = {}, const QString& s2 = {}, const QString& s3 = {},
                          const QString& s4 = {}, const QString& s5 = {}, const QString& s6 = {},
                          const QString& s7 = {}, const QString& s8 = {}, const QString& s9 = {});

// Hands one audit event to the host about 100 ms later; a second call before then replaces it.
void DelayedLogEvent(const QString& action, const QString& objectType, int32_t objectId,
                     const QString& objectName, int32_t eventCode);

// Closes and reopens the shared connection with its own connection string and activates the
// application role again; the connection object stays the same.
bool ReconnectDB();

} // namespace mPublic

namespace core {
// While one exists, a lost connection that could not be made again is reported once: the reports of the
// later steps of the same operation (each of which meets the same closed connection) go to the trace
// log only. For a load of many steps, which would otherwise show two boxes for each.
class OneConnectionLossReport {
public:
    OneConnectionLossReport();
    ~OneConnectionLossReport();
    OneConnectionLossReport(const OneConnectionLossReport&) = delete;
    OneConnectionLossReport& operator=(const OneConnectionLossReport&) = delete;
};

// Where the trace file is written: the folder of the component's executable unless a setting names
// another (environment TESSIVAR_TRACE_DIR, or SetTraceFolder).
QString TraceFilePath();
void SetTraceFolder(const QString& folder);
// The next entry starts a new file and a failure to write shows its box again (tests only).
void ResetTraceForTests();
}
