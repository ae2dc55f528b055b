#include "credentialops/CredentialAssignment.h"

#include "core/ErrorFrame.h"
#include "core/Guards.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/NameLookups.h"
#include "core/Preferences.h"
#include "mainview/CredentialList.h"
#include "person/UdfDependentCredentials.h"
#include "platform/ui/Ui.h"
#include "typelib/DetailLogger.h"

namespace mPublic {

namespace {

constexpr int16_t kPersonLock = 16;

// Whether this computer holds the person's lock already (then the assignment leaves it to its holder).
bool heldHere(int32_t hostUserId)
{
    QString userName, computerName;
    return core::Host().ComponentIsLocked(kPersonLock, hostUserId, userName, computerName) &&
           computerName == GetLocalComputerName();
}

} // namespace

bool AssignCredentialToPerson(int32_t CredentialId, int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.AssignCredentialToPerson"));
    bool locked = false;
    bool keepLock = false;
    // Released on every exit once the lock was taken, after an error too.
    core::OnExit unlock([&] {
        if (locked && !keepLock) UnlockPerson(HostUserId);
    });
    // Declared after the unlock so that its entries reach the host after the person is released.
    typelib::DetailLogger logger;
    return frame.run(false, [&](core::Step& step) {
        step(1);
        logger.setObjectName(GetObjectNameFromTable(QStringLiteral("UserCredentials"), QStringLiteral("HostDescription"),
                                                    QStringLiteral("CredentialId"), CredentialId));
        logger.setObjectType(QStringLiteral("Credential"));
        logger.setObjectID(CredentialId);
        step(2);
        if (HostUserId != GuestOwnerId) {
            keepLock = heldHere(HostUserId);
            if (!LockPerson(HostUserId)) return false;
            locked = true;
        }
        step(3);
        auto& db = core::DB();
        auto rs = db.Execute(QStringLiteral("select HostUserId from UserCredentials where CredentialId = ?"), {CredentialId});
        if (rs.EOF_()) return false;
        const int32_t owner = rs.Fields(0).toInt();
        rs.Close();
        step(4);
        // Only an unassigned credential changes hands: another workstation may have given it meanwhile.
        const int changed = owner == UnassignedOwnerId
            ? db.ExecuteNonQuery(QStringLiteral("update UserCredentials set HostUserId = ? where CredentialId = ? and HostUserId = ?"),
                                 {HostUserId, CredentialId, UnassignedOwnerId})
            : 0;
        if (changed == 0) {
            ui::MsgBox(QStringLiteral("This credential is already assigned. Selected credential must be unassigned."),
                       ui::vbExclamation, QStringLiteral("Error Assigning Credential"));
            return false;
        }
        step(5);
        // The new owner's fields may give the credential its card data or expiration.
        UpdateUDFDependentCredentials(logger, HostUserId, true, CredentialId);
        step(6);
        core::Host().LogEvent(QStringLiteral("Assign"), QStringLiteral("Credential"), CredentialId,
                              QString::number(HostUserId), CredentialAssignedEvent);
        return true;
    });
}

} // namespace mPublic
