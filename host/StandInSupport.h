#pragma once
// The stand-ins of the host's support objects for credentials and credential functions.
#include "hostapi/OutsideObjects.h"

#include <QDateTime>
#include <QSet>
#include <functional>

namespace host {

// The clock of the host's support objects; tests fix it (an empty function restores the real clock).
QDateTime SupportClockNow();
void SetSupportClockForTests(std::function<QDateTime()> clock);

// Checks of the credential editor over UserCredentials. Keypad codes are given as typed and compared in
// their stored form, so the look-ups use the index on KPCode.
class StandInCredentialSupport : public hostapi::CredentialSupport {
public:
    // The connection also serves the host's other outside objects (the function objects).
    void setDBConnection(adodb::ConnectionPtr connection) override;
    void setNTConnection(hostapi::NTConnectionPtr host) override { host_ = std::move(host); }
    // Other credentials (not templates) that hold the same VORKA code; an empty code counts none.
    int16_t CountVorkaCodeUsers(int32_t credentialId, int16_t idf, const QString& vorkaCode) override;
    // Refuses (True) a credential with a card whose VORKA code another credential holds, and says so.
    bool CheckBeforeSave(int32_t credentialId, int16_t idf, const QString& vorkaCode, const QString& pin,
                         int16_t pinLength, int16_t duressDigit, int32_t operatorId) override;
    // Asks whether a keypad code that another credential holds may be kept: 0 when it may.
    int16_t ConfirmDuplicatePIN(int32_t messageId, int32_t reserved, bool ask, int32_t operatorId) override;
    bool IsGeneratedPINInUse(int32_t credentialId, int16_t duressDigit, const QString& code, const QString& reserved) override;
    bool FindPINUser(int32_t credentialId, int16_t duressDigit, const QString& pin, const QString& reserved,
                     int32_t reserved2, int32_t& holderId) override;
    void CredentialStored(int32_t credentialId, const QString& storedKeypadCode, const QString& vorkaCode,
                          uint8_t duressDigit, uint8_t idf) override;
    // Activated once the activation moment (none: at once) is reached; expired once the expiration is used
    // and its moment reached, which completes the task. Only action 1 (delete from the controllers) clears
    // HostIsActivated, as "not activated" means "not on the controllers"; actions 0 and 3 set fDeactivated,
    // 3 also makes the credential unassigned (-1), 2 (move to a door group) is the host's scheduler's.
    void ApplyActivationAndExpiration(int32_t& hostUserId, bool& hostExpirationUsed, QDateTime& hostExpirationDate,
                                      int16_t& hostExpirationFunction, bool& hostExpirationTaskCompleted,
                                      QDateTime& hostActivationDate, bool& fDeactivated, bool& hostIsActivated) override;
    // Refuses (1, with the host's text) a code that another credential holds.
    int16_t CheckDependentVorkaCode(int16_t idf, const QString& vorkaCode, const QString& pin, int16_t kpCodeLength,
                                    int16_t duressDigit, QString& errorText, int32_t credentialId) override;

private:
    adodb::Connection& db();
    adodb::ConnectionPtr connection_;
    hostapi::NTConnectionPtr host_;
};

// The functions whose zone byte names an indexed command (1 to 12) or a threat level, not a zone.
inline constexpr int16_t kIndexedCommandFunction = 29;
inline constexpr int16_t kThreatLevelFunction = 41;

// The name the site gives indexed command 1 to 12: the host's text, else "Indexed Command n".
QString IndexedCommandName(hostapi::NTConnection* host, int number);

// Names and kinds of the credential functions, from HostUserFunctions and ResourceStrings.
class StandInFunctionSupport : public hostapi::FunctionSupport {
public:
    void Initialize(adodb::ConnectionPtr connection, hostapi::NTConnectionPtr host) override;
    QString GetFunctionName(int16_t functionNumber) override;
    // The functions that apply to a door group or master door group: 1 to 3 and 20 to 27.
    bool IsDoorGroupFunction(int16_t functionNumber) override;

private:
    adodb::ConnectionPtr connection_;
    hostapi::NTConnectionPtr host_;
};

} // namespace host
