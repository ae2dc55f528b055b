/*
 * Lets a test watch and steer the locking calls that the component makes to its host. A test wraps
 * the fixture's host in this object and installs it as the global connection, so calls reach the
 * wrapper first and then the inner host. Only taking and releasing a lock do more than pass
 * through: each adds to its counter and may answer from an optional field. The test sets those
 * fields before the call and reads the counters after it.
 */
#pragma once
// A host object that passes every call on to a real one, counts the lock calls and can answer the lock
// members itself, for the cases in which the host's answers matter (a refused lock, a release that
// asks for message 195).
#include "hostapi/NTConnection.h"

#include <optional>

// A virtual member added to the interface needs an override here that passes it on, or calls to it
// would not reach the inner host.
class ForwardingHost : public hostapi::NTConnection {
public:
    // The inner host must not be null: the members use it without checking.
    explicit ForwardingHost(hostapi::NTConnectionPtr inner) : inner_(std::move(inner)) {}

    // Holds the host's raw answer, in which false means the lock was taken and true that it was
    // refused. mPublic::LockComponent returns the opposite.
    std::optional<bool> lockAnswer;      // LockComponent answers this instead of taking the lock
    // True is the answer that makes the unlocking code show message 195.
    std::optional<bool> releaseAnswer;   // ReleaseComponent answers this instead of releasing
    int lockCalls = 0;
    int releaseCalls = 0;

    QString GRS(int32_t id, const QString& s1, const QString& s2, const QString& s3, const QString& s4, const QString& s5,
                const QString& s6, const QString& s7, const QString& s8, const QString& s9) override
    {
        return inner_->GRS(id, s1, s2, s3, s4, s5, s6, s7, s8, s9);
    }
    void LogError(int32_t contextId, const platform::ComError& error, const QString& procedureName, const QString& step,
                  int32_t reserved) override
    {
        inner_->LogError(contextId, error, procedureName, step, reserved);
    }
    void LogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                  int32_t eventCode) override
    {
        inner_->LogEvent(action, objectType, objectId, objectName, eventCode);
    }
    void DetailLogEvent(const QString& actionTaken, const QString& objectType, int32_t objectId, const QString& objectName,
                        const QString& reason) override
    {
        inner_->DetailLogEvent(actionTaken, objectType, objectId, objectName, reason);
    }
    bool PermissionGranted(int32_t category, int32_t permission) override { return inner_->PermissionGranted(category, permission); }
    int32_t PermissionsGranted(int32_t listType, QVector<int32_t>& ids) override { return inner_->PermissionsGranted(listType, ids); }
    hostapi::Security& security() override { return inner_->security(); }
    // Not counted and not replaceable, so who holds a record is always decided by the inner host;
    // both names are filled in by it.
    bool ComponentIsLocked(int16_t type, int32_t rowId, QString& userName, QString& computerName) override
    {
        return inner_->ComponentIsLocked(type, rowId, userName, computerName);
    }
    bool LockComponent(int16_t type, int32_t rowId, const QString& codeRegion = {}) override
    {
        // Counted before the answer is chosen, so a prepared answer still shows that the host was
        // asked.
        ++lockCalls;
        // The condition asks whether an answer is set, not whether it is true: a prepared false is
        // returned as well. The inner host is then not called, so no lock row appears.
        return lockAnswer ? *lockAnswer : inner_->LockComponent(type, rowId, codeRegion);
    }
    bool ReleaseComponent(int16_t type, int32_t rowId) override
    {
        ++releaseCalls;
        // With a prepared answer the lock stays in the table, as nothing asks the inner host to
        // remove it.
        return releaseAnswer ? *releaseAnswer : inner_->ReleaseComponent(type, rowId);
    }
    void ReleaseCodeRegion(int16_t type, const QString& codeRegion) override { inner_->ReleaseCodeRegion(type, codeRegion); }
    void ShowHelp(int32_t helpContext) override { inner_->ShowHelp(helpContext); }
    void SendSyncData(const QString& component, int32_t action, const QVariant& data, const QVariant& workstationId) override
    {
        inner_->SendSyncData(component, action, data, workstationId);
    }
    void BeginTran() override { inner_->BeginTran(); }
    void EndTran() override { inner_->EndTran(); }
    hostapi::Controllers& controllers() override { return inner_->controllers(); }
    void RefreshSchedule() override { inner_->RefreshSchedule(); }
    void DownloadMarkedCredentials() override { inner_->DownloadMarkedCredentials(); }
    QString GetDateFormat() override { return inner_->GetDateFormat(); }
    QVariant ReadDBReg(const QString& computerName, const QString& section, const QString& name) override
    {
        return inner_->ReadDBReg(computerName, section, name);
    }
    QString ComputerName() const override { return inner_->ComputerName(); }
    int32_t UserID() const override { return inner_->UserID(); }
    int32_t OperatorId() const override { return inner_->OperatorId(); }
    QVariant WorkstationId() const override { return inner_->WorkstationId(); }
    QString ServerName() const override { return inner_->ServerName(); }
    bool EnableCustomize() const override { return inner_->EnableCustomize(); }

private:
    hostapi::NTConnectionPtr inner_;
};
