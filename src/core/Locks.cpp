/*
 * Takes and releases record locks held at the host, both for a component type given by the caller
 * and, with fixed type numbers, for credentials and persons. LockCredential and LockPerson first
 * check that the row exists in the database, then pass LockComponent a prefix for its refusal
 * message. No lock state is kept here: who holds a record is asked of the host on each call.
 */
#include "core/Locks.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "platform/ui/Ui.h"

namespace {

constexpr int16_t kPersonLock = 16;
constexpr int16_t kCredentialLock = 17;

QString decimal(int32_t n) { return QString::number(n); }

} // namespace

namespace mPublic {

// The holder is asked for first because the refusal message needs the user and computer names that
// ComponentIsLocked fills in.
bool LockComponent(int32_t componentType, int32_t rowId, bool showMessage, const QString& messagePrefix)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LockComponent"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto& host = core::Host();
        QString userName, computerName;
        const bool locked = host.ComponentIsLocked(static_cast<int16_t>(componentType), rowId, userName, computerName);
        if (!locked) {
            // The record can be taken by someone else between the check and this call, so the
            // host's answer decides the result. A refusal at this point returns false without a
            // message.
            step(2);
            // The host answers False when it took the lock.
            return !host.LockComponent(static_cast<int16_t>(componentType), rowId);
        }
        step(3);
        if (showMessage) {
            // The prefix and the user name are joined into one argument, so a prefix has to end
            // with its own blank, as in "Person (ID=5) is currently in-use by ".
            const QString text = messagePrefix.isEmpty()
                ? GetResourceString(193, userName, computerName)
                : GetResourceString(194, messagePrefix + userName, computerName);
            ui::MsgBox(text, ui::vbInformation, core::ProductBoxTitle);
        }
        return false;
    });
}

// Ends silently when nobody holds the record or another computer does, so callers need not check
// the holder first.
void UnlockComponent(int32_t componentType, int32_t rowId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.UnlockComponent"));
    frame.run([&](core::Step& step) {
        step(1);
        auto& host = core::Host();
        QString userName, computerName;
        if (!host.ComponentIsLocked(static_cast<int16_t>(componentType), rowId, userName, computerName)) return;
        step(2);
        // Another workstation's lock is never released from here.
        if (computerName != GetLocalComputerName()) return;
        step(3);
        if (host.ReleaseComponent(static_cast<int16_t>(componentType), rowId))
            ui::MsgBox(GetResourceString(195), ui::vbInformation, core::ProductBoxTitle);
    });
}

// The template flag changes only the wording of the messages; the row check and the lock type are
// the same for both kinds.
bool LockCredential(int32_t credentialId, bool isTemplate)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LockCredential"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const QString kind = isTemplate ? QStringLiteral("Credential Template") : QStringLiteral("Credential");
        step(2);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select CredentialId from UserCredentials where CredentialId = ?"), {credentialId});
        const bool exists = !rs.EOF_();
        // Closed before the message box, so no recordset stays open while the operator reads it.
        rs.Close();
        if (!exists) {
            ui::MsgBox(GetResourceString(196, kind, decimal(credentialId)), ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        step(3);
        return LockComponent(kCredentialLock, credentialId, true,
                             kind + QStringLiteral(" (ID=") + decimal(credentialId) +
                                 QStringLiteral(") is currently in-use by "));
    });
}

bool LockPerson(int32_t hostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LockPerson"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Recordset rs =
            core::DB().Execute(QStringLiteral("select HostUserId from Users where HostUserId = ?"), {hostUserId});
        const bool exists = !rs.EOF_();
        rs.Close();
        if (!exists) {
            ui::MsgBox(QStringLiteral("LockPerson: ID=") + decimal(hostUserId) + QLatin1Char(' ') + GetResourceString(197),
                       ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        step(2);
        // Locks belong to the computer, so a second window on this workstation may open the same person.
        QString userName, computerName;
        // LockComponent refuses a record that is already held, even from this computer, so that
        // case has to be answered before calling it. No second lock is taken and no count is kept.
        if (core::Host().ComponentIsLocked(kPersonLock, hostUserId, userName, computerName) &&
            computerName == GetLocalComputerName())
            return true;
        step(3);
        // Reached when the record is free or held by another computer; LockComponent asks the host
        // again and shows the message for the latter.
        return LockComponent(kPersonLock, hostUserId, true,
                             QStringLiteral("Person (ID=") + decimal(hostUserId) + QStringLiteral(") is currently in-use by "));
    });
}

void UnlockCredential(int32_t credentialId) { UnlockComponent(kCredentialLock, credentialId); }

void UnlockPerson(int32_t hostUserId) { UnlockComponent(kPersonLock, hostUserId); }

} // namespace mPublic
