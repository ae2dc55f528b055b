#pragma once
// The stand-in host product's connection object: everything the component asks of the host, kept in
// the host's tables of the same database, over the host's own connection.
#include "host/HostSettings.h"
#include "hostapi/NTConnection.h"
#include "platform/adodb/Adodb.h"

#include <QDateTime>
#include <QTimer>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace host {

class StandInHost : public hostapi::NTConnection {
public:
    // Opens the host's own connection with the connection string (its Uid/Pwd on PostgreSQL) and records
    // this workstation. The first host of the process becomes the current one.
    StandInHost(const QString& connectionString, HostSettings settings);
    ~StandInHost() override;
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    // The host that the outside objects (Aubrin) ask about the operator logged on.
    static StandInHost* current();
    void makeCurrent();

    HostSettings& settings() { return settings_; }
    const HostSettings& settings() const { return settings_; }
    adodb::Connection& connection() { return *connection_; }
    QString connectionString() const { return connectionString_; }
    // Opens the host's connection again when the server has ended its session (a server restart, an
    // administrator ending the workstation's sessions) and no transaction of it is open; false when
    // the session is still gone.
    bool ReopenIfLost();

    // ---- NTConnection ----
    QString GRS(int32_t id, const QString& s1, const QString& s2, const QString& s3, const QString& s4, const QString& s5,
                const QString& s6, const QString& s7, const QString& s8, const QString& s9) override;
    void LogError(int32_t contextId, const platform::ComError& error, const QString& procedureName, const QString& step,
                  int32_t reserved) override;
    void LogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                  int32_t eventCode) override;
    void DetailLogEvent(const QString& actionTaken, const QString& objectType, int32_t objectId,
                        const QString& objectName, const QString& reason) override;
    void DetailLogEvents(const QVector<hostapi::DetailLogEntry>& entries) override;
    bool PermissionGranted(int32_t category, int32_t permission) override;
    int32_t PermissionsGranted(int32_t listType, QVector<int32_t>& ids) override;
    hostapi::Security& security() override;
    bool ComponentIsLocked(int16_t type, int32_t rowId, QString& userName, QString& computerName) override;
    bool LockComponent(int16_t type, int32_t rowId, const QString& codeRegion = {}) override;
    bool ReleaseComponent(int16_t type, int32_t rowId) override;
    void ReleaseCodeRegion(int16_t type, const QString& codeRegion) override;
    void ShowHelp(int32_t helpContext) override;
    void SendSyncData(const QString& component, int32_t action, const QVariant& data, const QVariant& workstationId) override;
    void BeginTran() override;
    void EndTran() override;
    hostapi::Controllers& controllers() override;
    void RefreshSchedule() override;
    void DownloadMarkedCredentials() override;
    QString GetDateFormat() override;
    QVariant ReadDBReg(const QString& computerName, const QString& section, const QString& name) override;
    QString ComputerName() const override { return settings_.computerName; }
    int32_t UserID() const override { return settings_.userId; }
    int32_t OperatorId() const override { return settings_.operatorId; }
    QVariant WorkstationId() const override { return settings_.workstationId; }
    QString ServerName() const override { return settings_.serverName; }
    bool EnableCustomize() const override { return settings_.enableCustomize; }

    // The operator's name as the locks show it.
    QString OperatorName();
    // Frees the locks this host holds, and those of this computer whose holding process is gone or that
    // name no process (at log-on and log-off of the workstation). Another live process of the same
    // computer name keeps its own.
    void ReleaseAllLocks();
    // The holding process this host's locks name: "<machine>/<process id>".
    const QString& lockHolderProcess() const { return holderProcess_; }
    // What shows this host's database session alive in its locks: on PostgreSQL "<backend pid>/<start>",
    // empty on SQLite (a lease shows it there).
    const QString& lockHolderSession() const { return holderSession_; }
    // Moves the lease of this host's locks on (a timer does it while the event loop runs). A lock whose
    // lease has run out is taken over by the next workstation that asks for it.
    void RenewLockLeases();
    static constexpr int kLockLeaseSeconds = 120;
    static constexpr int kLockLeaseRenewSeconds = 30;

    // ---- The host's records, read back from its tables (oldest first) ----
    struct AuditEvent {
        QString action, objectType;
        int32_t objectId = 0;
        QString objectName;
        int32_t eventCode = 0;
        int32_t operatorId = 0, workstationId = 0;
    };
    using DetailEntry = hostapi::DetailLogEntry;
    struct ErrorEntry {
        int32_t contextId = 0, number = 0;
        QString description, source, procedureName, step;
    };
    struct Lock {
        int16_t componentId = 0;
        int32_t rowId = 0;
        QString operatorName, workStationName, codeRegion;
        QString holderProcess, holderSession;
    };
    struct CommandSet {
        int32_t controllerId = 0;
        QString command;
        int32_t credentialId = 0;
    };
    struct Batch {
        int32_t batchId = 0;
        int32_t workstationId = 0;
        int32_t controllerCount = 0;
        QVector<CommandSet> commands;
    };
    struct SyncMessage {
        QString component;
        int32_t action = 0;
        QString data, sender;
    };
    struct SoftwareEvent {
        int32_t eventNumber = 0;
        QString text;
        int32_t workstationId = 0;
    };
    struct Request {
        QString request;
        int32_t argument = 0;
    };
    QVector<AuditEvent> auditEvents();
    QVector<DetailEntry> detailLog();
    QVector<ErrorEntry> errorLog();
    QVector<Lock> locks();
    QVector<Batch> batches();
    QVector<SyncMessage> syncData();
    QVector<SoftwareEvent> softwareEvents();
    QVector<Request> requests();        // "ShowHelp", "RefreshSchedule", "DownloadMarkedCredentials"
    QVector<int32_t> helpContexts();    // the ShowHelp requests only
    bool batchOpen() const { return batchDepth_ > 0; }
    // Told of every batch of command sets once it is submitted (the host's window lists them).
    std::function<void(const Batch&)> onBatchSubmitted;
    // Told of every help request with its topic, after it is recorded (the host's window logs them).
    std::function<void(int32_t helpContext)> onHelpRequested;

    // The text of a software event: values 0 event number, 1 time, 2 operator id, 3 computer name,
    // 4 workstation id, 5 object type, 6 action, 7 object id, 8 object name (commas inside the texts
    // before value 8 become blanks, so that the values keep their places).
    QString SoftwareEventText(int32_t eventCode, const QString& action, const QString& objectType, int32_t objectId,
                              const QString& objectName, const QDateTime& at) const;

private:
    class HostSecurity;
    class BatchControllers;
    friend class HostSecurity;
    friend class BatchControllers;

    struct PendingCommand {
        int32_t controllerId;
        QString command;
        int32_t credentialId;
    };
    void storeBatch(const QVector<PendingCommand>& commands, int32_t controllerCount);
    void recordRequest(const QString& request, int32_t argument);
    // Locks.
    void stampSession();
    bool holdsLock(const QString& computer, const QString& process) const;
    bool lockHolderGone(const QString& process, const QString& session, const QVariant& leaseUntil);
    QDateTime leaseEnd() const;

    QString connectionString_;
    HostSettings settings_;
    adodb::ConnectionPtr connection_;
    std::unique_ptr<HostSecurity> security_;
    std::unique_ptr<BatchControllers> controllers_;
    int batchDepth_ = 0;
    QString holderProcess_, holderSession_;
    std::unique_ptr<QTimer> leaseTimer_;
};

} // namespace host
