#pragma once
// Outside objects of the host product that the component creates by class, and the registry of their
// factories. The host registers a factory per class at start-up (as class registration does); creating a
// class with no factory raises error 429.
#include "hostapi/NTConnection.h"
#include "platform/adodb/Adodb.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <typeindex>

namespace hostapi {

// CommonAXO.Aubrin: created for one use and released right after.
class Aubrin {
public:
    virtual ~Aubrin() = default;
    // Turns the registry value's text into the application-role password.
    virtual QString DecryptApplicationRole(const QString& value) = 0;
    // Set before IsCurrentOperatorAdminitratorsMember.
    virtual void setADODB(adodb::ConnectionPtr connection) = 0;
    virtual bool IsCurrentOperatorAdminitratorsMember() = 0;
};

// One app-wide instance, created on first use; the credential editor's checks.
class CredentialSupport {
public:
    virtual ~CredentialSupport() = default;
    virtual void setDBConnection(adodb::ConnectionPtr connection) = 0;
    virtual void setNTConnection(NTConnectionPtr host) = 0;
    virtual int16_t CountVorkaCodeUsers(int32_t credentialId, int16_t idf, const QString& vorkaCode) = 0;
    virtual bool CheckBeforeSave(int32_t credentialId, int16_t idf, const QString& vorkaCode, const QString& pin,
                                 int16_t pinLength, int16_t duressDigit, int32_t operatorId) = 0;
    virtual int16_t ConfirmDuplicatePIN(int32_t messageId, int32_t reserved, bool ask, int32_t operatorId) = 0;
    virtual bool IsGeneratedPINInUse(int32_t credentialId, int16_t duressDigit, const QString& code,
                                     const QString& reserved) = 0;
    virtual bool FindPINUser(int32_t credentialId, int16_t duressDigit, const QString& pin, const QString& reserved,
                             int32_t reserved2, int32_t& holderId) = 0;
    virtual void CredentialStored(int32_t credentialId, const QString& storedKeypadCode, const QString& vorkaCode,
                                  uint8_t duressDigit, uint8_t idf) = 0;
    // Decides activation and expiration by the host's clock; on return the task flag, fDeactivated,
    // HostIsActivated (and for action 3 the owner) hold the new state.
    virtual void ApplyActivationAndExpiration(int32_t& hostUserId, bool& hostExpirationUsed, QDateTime& hostExpirationDate,
                                              int16_t& hostExpirationFunction, bool& hostExpirationTaskCompleted,
                                              QDateTime& hostActivationDate, bool& fDeactivated, bool& hostIsActivated) = 0;
    // 0 accepts the VORKA code of a credential whose card data come from fields; otherwise errorText says why.
    virtual int16_t CheckDependentVorkaCode(int16_t idf, const QString& vorkaCode, const QString& pin, int16_t kpCodeLength,
                                            int16_t duressDigit, QString& errorText, int32_t credentialId) = 0;
};

// One app-wide instance: function names and kinds.
class FunctionSupport {
public:
    virtual ~FunctionSupport() = default;
    virtual void Initialize(adodb::ConnectionPtr connection, NTConnectionPtr host) = 0;
    virtual QString GetFunctionName(int16_t functionNumber) = 0;
    virtual bool IsDoorGroupFunction(int16_t functionNumber) = 0;
};

// ---- Class factories ----
namespace detail {
using AnyFactory = std::function<std::shared_ptr<void>()>;
void registerFactory(std::type_index type, AnyFactory factory);
AnyFactory findFactory(std::type_index type);
[[noreturn]] void raiseCannotCreate(const char* className);
}

template <class T>
void RegisterClass(std::function<std::shared_ptr<T>()> factory)
{
    detail::registerFactory(std::type_index(typeid(T)), [factory]() { return std::static_pointer_cast<void>(factory()); });
}

// Creates an outside object by class, as CreateObject does; error 429 when the class is not registered.
template <class T>
std::shared_ptr<T> CreateObject()
{
    auto f = detail::findFactory(std::type_index(typeid(T)));
    if (!f) detail::raiseCannotCreate(typeid(T).name());
    return std::static_pointer_cast<T>(f());
}

} // namespace hostapi
