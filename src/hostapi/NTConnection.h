#pragma once
// The host connection object: every member the component calls in the host product, in call order.
// A failing member raises platform::ComError (AutomationException unless it has its own number).
#include "platform/ComError.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>

namespace hostapi {

// Numbers used with the host.
namespace HostComponentType {
inline constexpr int16_t Person = 16, Credential = 17, CredentialTemplate = 24, PersonTemplate = 52,
                         BadgePrinting = 89, EnrollmentFeatures = 92, UserDefinedFieldSetup = 101,
                         PersonFilter = 102;
}
namespace HostObjectListType {
inline constexpr int32_t BadgeTemplates = 1, CredentialTemplates = 4, DoorGroups = 5, PersonGroups = 11,
                         Controllers = 19, PersonTemplates = 29, MasterDoorGroups = 31;
}
namespace HostPermission {
inline constexpr int32_t PrintBadge = 11, ShowKeypadCodes = 13, ReportManager = 20, OpenComponent = 27,
                         ForgivePassback = 28, OverrideCodeTamper = 29, ResetLimitCount = 30, ForceDownload = 31,
                         AssignCredential = 32, PreviewBadge = 33, UserDefinedFields = 36, BatchEnroll = 37,
                         DeviceConfiguration = 75, FindCredentialByPIN = 76, BadgeDesigner = 77,
                         AddPersonGroup = 81, AddPersonFolder = 82, Preferences = 88, LinkToTemplate = 89,
                         GeneralTabUDFs = 90;
}
namespace TreeSyncAction {
inline constexpr int32_t MoveNode = 1, DeleteNode = 2, AddNode = 3, RenameNode = 4;
}

// Security.SubPermissions(Key)
struct SubPermission {
    bool CanView = false;
};

// The security object: write ComponentType, then read the rights for that type and the current operator.
class Security {
public:
    virtual ~Security() = default;
    virtual void setComponentType(int16_t type) = 0;
    virtual int16_t ComponentType() const = 0;
    virtual bool CanView() = 0;
    virtual bool CanSave() = 0;
    virtual bool CanAddNew() = 0;
    virtual bool CanDelete() = 0;
    virtual SubPermission SubPermissions(const QString& key) = 0;
};

// Controllers.Add(ControllerId) answers the open batch's entry; CommandSets.Add(Command, CredentialId) queues.
class CommandSets {
public:
    virtual ~CommandSets() = default;
    virtual void Add(const QString& command, int32_t credentialId) = 0;
};
class ControllerEntry {
public:
    virtual ~ControllerEntry() = default;
    virtual CommandSets& commandSets() = 0;
};
class Controllers {
public:
    virtual ~Controllers() = default;
    virtual ControllerEntry& Add(int32_t controllerId) = 0;
    virtual int32_t Count() const = 0;
};

// One entry of the detail change log, as DetailLogEvent takes it.
struct DetailLogEntry {
    QString actionTaken, objectType;
    int32_t objectId = 0;
    QString objectName, reason;
};

class NTConnection {
public:
    virtual ~NTConnection() = default;

    // A message text by number with nine substitutions.
    virtual QString GRS(int32_t id, const QString& s1, const QString& s2, const QString& s3, const QString& s4,
                        const QString& s5, const QString& s6, const QString& s7, const QString& s8,
                        const QString& s9) = 0;
    virtual void LogError(int32_t contextId, const platform::ComError& error, const QString& procedureName,
                          const QString& step, int32_t reserved) = 0;
    virtual void LogEvent(const QString& action, const QString& objectType, int32_t objectId,
                          const QString& objectName, int32_t eventCode) = 0;
    virtual void DetailLogEvent(const QString& actionTaken, const QString& objectType, int32_t objectId,
                                const QString& objectName, const QString& reason) = 0;
    // Several entries in their order, as one write where the host can (a caller that releases many
    // loggers at once): every entry is stored, or the call fails. By default one DetailLogEvent each.
    virtual void DetailLogEvents(const QVector<DetailLogEntry>& entries)
    {
        for (const DetailLogEntry& e : entries) DetailLogEvent(e.actionTaken, e.objectType, e.objectId, e.objectName, e.reason);
    }

    virtual bool PermissionGranted(int32_t category, int32_t permission) = 0;
    // Fills ids with the objects of the type the operator may use and answers their count.
    virtual int32_t PermissionsGranted(int32_t listType, QVector<int32_t>& ids) = 0;
    virtual Security& security() = 0;

    // Record locks. ComponentIsLocked answers True when anyone holds the lock (this computer included)
    // and then gives the holder's names. LockComponent answers False when the lock was taken.
    // ReleaseComponent answers True when the caller should show message 195.
    virtual bool ComponentIsLocked(int16_t type, int32_t rowId, QString& userName, QString& computerName) = 0;
    virtual bool LockComponent(int16_t type, int32_t rowId, const QString& codeRegion = {}) = 0;
    virtual bool ReleaseComponent(int16_t type, int32_t rowId) = 0;
    virtual void ReleaseCodeRegion(int16_t type, const QString& codeRegion) = 0;

    virtual void ShowHelp(int32_t helpContext) = 0;
    virtual void SendSyncData(const QString& component, int32_t action, const QVariant& data,
                              const QVariant& workstationId) = 0;

    // One batch of controller command sets; not a database transaction.
    virtual void BeginTran() = 0;
    virtual void EndTran() = 0;
    virtual Controllers& controllers() = 0;
    virtual void RefreshSchedule() = 0;
    virtual void DownloadMarkedCredentials() = 0;

    virtual QString GetDateFormat() = 0;
    virtual QVariant ReadDBReg(const QString& computerName, const QString& section, const QString& name) = 0;

    // Properties.
    virtual QString ComputerName() const = 0;
    virtual int32_t UserID() const = 0;
    virtual int32_t OperatorId() const = 0;
    virtual QVariant WorkstationId() const = 0;
    virtual QString ServerName() const = 0;
    virtual bool EnableCustomize() const = 0;
};

using NTConnectionPtr = std::shared_ptr<NTConnection>;

} // namespace hostapi
