#pragma once
// The stand-ins of the host's support objects for credentials and credential functions.
#include "hostapi/OutsideObjects.h"

#include <QSet>

namespace host {

// Checks of the credential editor over UserCredentials. Keypad codes are compared in their stored form.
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

private:
    adodb::Connection& db();
    adodb::ConnectionPtr connection_;
    hostapi::NTConnectionPtr host_;
};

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
