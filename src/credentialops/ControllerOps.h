#pragma once
// Credential changes carried to the door controllers: one command set per controller that holds the
// credential, queued in one host batch; the option flags of the context menu; deleting a credential with
// its controller rows; and what the database says about a credential's activation and expiration.
#include <QString>
#include <cstdint>

namespace mPublic {

// The command texts handed to the host, exactly as the controllers' queue takes them.
namespace ControllerCommand {
inline const QString AddCredential = QStringLiteral("ADD_CREDENTIAL");
inline const QString UpdateCredential = QStringLiteral("UPDATE_CREDENTIAL");
inline const QString ReplaceCredential = QStringLiteral("REPLACE_CREDENTIAL");
inline const QString DeleteCredential = QStringLiteral("DELETE_CREDENTIAL");
inline const QString ForgivePassback = QStringLiteral("FORGIVE_PASSBACK_FOR_CREDENTIAL");
inline const QString ForgiveDisabledByCodeTamper = QStringLiteral("FORGIVE_DISABLED_BY_CODE_TAMPER");
inline const QString ResetCredentialCount = QStringLiteral("RESET_CREDENTIAL_COUNT");
} // namespace ControllerCommand

// The option keywords of SetCredentialOption (compared without regard to case).
namespace CredentialOption {
inline const QString Tag = QStringLiteral("TAG");
inline const QString Alert = QStringLiteral("ALERT");
inline const QString DisabledByCodeTamper = QStringLiteral("DISABLEDBYCODETAMPER");
inline const QString DisableByHost = QStringLiteral("DISABLEBYHOST");
} // namespace CredentialOption

// The credential's audit events as other workstations receive them.
namespace CredentialEventCode {
inline constexpr int32_t OptionChanged = 1039, ForgavePassback = 1111, ForgaveCodeTamper = 1112, CountReset = 1113;
}

// "REPLACE_CREDENTIAL" to every controller of the credential.
void DownloadCredentialToAllControllers(int32_t CredentialId);
// "FORGIVE_PASSBACK_FOR_CREDENTIAL", event 1111.
void ForgivePassbackForCredential(int32_t CredentialId);
// "FORGIVE_DISABLED_BY_CODE_TAMPER", event 1112.
void ForgiveDisableByCodeTamperForCredential(int32_t CredentialId);
// "RESET_CREDENTIAL_COUNT", event 1113; the stored count stays as it is.
void ResetCredentialCount(int32_t CredentialId);

// Writes one option column under the credential's lock, queues "UPDATE_CREDENTIAL" and logs event 1039.
// False when the lock was refused, "DISABLEBYHOST" met a credential not activated or expired, or an
// error was reported.
bool SetCredentialOption(int32_t CredentialId, const QString& Option, bool Value);

// Deletes a credential's controller rows and, unless KeepRow, its row, in one database transaction; once
// that has committed (inside a caller's transaction: once the caller's has), "DELETE_CREDENTIAL" goes to
// the controller of each controller row of an activated credential. A template has no controller rows
// and touches no host batch. True when the delete committed; after a failure nothing is deleted and
// nothing is queued. The caller holds the credential's lock.
bool DeleteCredential2(int32_t CredentialId, bool IsTemplate, bool KeepRow);
// Deletes the credential's controller rows on one controller; errors reach the caller's frame.
void DeletePanelCredential(int32_t CredentialId, int32_t ControllerId);

// Activated: HostIsActivated. Expired: the expiration action has run (HostExpirationUsed and
// HostExpirationTaskCompleted). Without a row: not activated and expired.
void GetActivationExpiredStatusFromDB(int32_t CredentialId, bool& Activated, bool& Expired);
bool IsCredentialActivated(int32_t CredentialId);
// Expired here means the expiration is used and its moment has come (to the second); ExpirationFunction
// receives the action, and is left alone when there is no row.
bool IsCredentialExpired(int32_t CredentialId, int16_t& ExpirationFunction);

} // namespace mPublic
