#pragma once
// The host's credential function objects: CredentialFunction (one function of a credential) and
// FunctionControllerEntry (one controller entry of a function). New objects start empty; a property
// reads back what was last written or loaded; Load and Save need no further setup.
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

namespace hostapi {

class FunctionControllerEntry {
public:
    virtual ~FunctionControllerEntry() = default;
    int32_t ControllerID = 0;
    QString ControllerName;
    uint8_t Zone = 0;
    QString ZoneName;
    int32_t DeadmanTime = 0;   // seconds, 0 to 65535
};
using FunctionControllerEntryPtr = std::shared_ptr<FunctionControllerEntry>;

class CredentialFunction {
public:
    virtual ~CredentialFunction() = default;

    int32_t CredentialFunctionId = 0;   // its UserCredentialFunctions row; 0 until stored
    QString Key;                        // its key in the editor's function collection
    int32_t CredentialId = 0;
    int16_t FunctionIndex = 0;          // 28 carries a deadman time, 32 applies to HostZone
    QString FunctionName;
    int32_t GroupId = 0;                // door group or master door group; 0 or less for controller functions
    bool IsMasterDoorGroup = false;
    int32_t HostZone = 0;               // the function group of function 32
    QString GroupName;

    // The controller entries; callers append to it.
    QVector<FunctionControllerEntryPtr>& Controllers() { return controllers_; }
    const QVector<FunctionControllerEntryPtr>& Controllers() const { return controllers_; }

    // Stores a function that has no row yet, with its controller entries, as one change; afterwards
    // CredentialFunctionId holds the new row's id. A stored function is left alone (False).
    virtual bool Save() = 0;
    // Fills every property and the controller entries from the stored function with that id.
    virtual void Load(int32_t credentialFunctionId, const QString& key, bool withControllers) = 0;

    bool IsDeleted() const { return deleted_; }
    // Marks the function only: the editor deletes its row itself when it saves.
    void Delete() { deleted_ = true; }

protected:
    QVector<FunctionControllerEntryPtr> controllers_;
    bool deleted_ = false;
};
using CredentialFunctionPtr = std::shared_ptr<CredentialFunction>;

} // namespace hostapi
