/*
 * Stands in for the real host by implementing its interface in memory. Message requests, error
 * logs and audit events are stored in public lists that a test reads after running the component.
 * The remaining calls do nothing or give a fixed answer, and two public flags let a test make
 * message lookup fail or refuse a permission. Nothing empties the lists, so they grow for the life
 * of one host object and keep the order of the calls.
 */
#pragma once
// A host object that records what the component asks of it, for tests that need no database.
#include "hostapi/NTConnection.h"

#include <QStringList>
#include <QVector>

namespace testing_support {

class RecordingSecurity : public hostapi::Security {
public:
    void setComponentType(int16_t type) override { type_ = type; }
    int16_t ComponentType() const override { return type_; }
    bool CanView() override { return true; }
    bool CanSave() override { return true; }
    bool CanAddNew() override { return true; }
    bool CanDelete() override { return true; }
    hostapi::SubPermission SubPermissions(const QString&) override { return {true}; }
private:
    int16_t type_ = 0;
};

class RecordingCommandSets : public hostapi::CommandSets {
public:
    void Add(const QString&, int32_t) override {}
};
class RecordingEntry : public hostapi::ControllerEntry {
public:
    hostapi::CommandSets& commandSets() override { return sets_; }
private:
    RecordingCommandSets sets_;
};
class RecordingControllers : public hostapi::Controllers {
public:
    // Returns the same entry for every id, and Count() stays 0 however often this is called. The
    // reference points into this object, so it is valid only while the host that owns it lives.
    hostapi::ControllerEntry& Add(int32_t) override { return entry_; }
    int32_t Count() const override { return 0; }
private:
    RecordingEntry entry_;
};

class RecordingHost : public hostapi::NTConnection {
public:
    struct Event { QString action, objectType; int32_t objectId; QString objectName; int32_t code; };
    struct GrsCall { int32_t id; QStringList substitutions; };

    QVector<Event> events;
    QVector<GrsCall> grsCalls;
    QStringList loggedErrors;   // procedure names given to LogError
    // Makes GRS throw, but only after the call has been recorded.
    bool failGRS = false;
    // Read by PermissionGranted alone. Clearing it changes neither the answers of
    // RecordingSecurity nor PermissionsGranted.
    bool grantAll = true;

    QString GRS(int32_t id, const QString& s1, const QString& s2, const QString& s3, const QString& s4, const QString& s5,
                const QString& s6, const QString& s7, const QString& s8, const QString& s9) override
    {
        // Recorded before the possible throw, so a failed request still counts. The list always
        // holds nine strings, because arguments the caller left empty are stored too.
        grsCalls.append({id, {s1, s2, s3, s4, s5, s6, s7, s8, s9}});
        if (failGRS) throw platform::ComError(platform::errnum::AutomationException, QStringLiteral("GRS failed"));
        return QStringLiteral("Message %1").arg(id);
    }
    void LogError(int32_t, const platform::ComError&, const QString& procedureName, const QString&, int32_t) override
    {
        // Only the procedure name is kept; a test cannot read the error's number or text from
        // here.
        loggedErrors << procedureName;
    }
    void LogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                  int32_t eventCode) override
    {
        events.append({action, objectType, objectId, objectName, eventCode});
    }
    void DetailLogEvent(const QString&, const QString&, int32_t, const QString&, const QString&) override {}
    bool PermissionGranted(int32_t, int32_t) override { return grantAll; }
    // Empties the caller's list and reports 0 even when grantAll is true, so code that asks for a
    // whole set of permissions gets none from this host.
    int32_t PermissionsGranted(int32_t, QVector<int32_t>& ids) override { ids.clear(); return 0; }
    hostapi::Security& security() override { return security_; }
    // The two output strings are left as the caller passed them.
    bool ComponentIsLocked(int16_t, int32_t, QString&, QString&) override { return false; }
    bool LockComponent(int16_t, int32_t, const QString&) override { return false; }
    bool ReleaseComponent(int16_t, int32_t) override { return false; }
    void ReleaseCodeRegion(int16_t, const QString&) override {}
    void ShowHelp(int32_t) override {}
    void SendSyncData(const QString&, int32_t, const QVariant&, const QVariant&) override {}
    void BeginTran() override {}
    void EndTran() override {}
    hostapi::Controllers& controllers() override { return controllers_; }
    void RefreshSchedule() override {}
    void DownloadMarkedCredentials() override {}
    QString GetDateFormat() override { return QStringLiteral("M/d/yyyy"); }
    QVariant ReadDBReg(const QString&, const QString&, const QString&) override { return {}; }
    QString ComputerName() const override { return QStringLiteral("WS-ONE"); }
    int32_t UserID() const override { return 1; }
    int32_t OperatorId() const override { return 1; }
    QVariant WorkstationId() const override { return 1; }
    QString ServerName() const override { return QStringLiteral("SERVER"); }
    bool EnableCustomize() const override { return false; }

private:
    RecordingSecurity security_;
    RecordingControllers controllers_;
};

} // namespace testing_support
