#pragma once
// The error object of the component: number, description and source, as raised by the database layer,
// the host object and the component's own procedures.
#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace platform {

class ComError : public std::exception {
public:
    ComError(int32_t number, QString description, QString source = {})
        : number_(number), description_(std::move(description)), source_(std::move(source)),
          what_(description_.toStdString()) {}

    int32_t Number() const noexcept { return number_; }
    const QString& Description() const noexcept { return description_; }
    const QString& Source() const noexcept { return source_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int32_t number_;
    QString description_;
    QString source_;
    std::string what_;
};

// Error numbers the component tests for.
namespace errnum {
inline constexpr int32_t ConnectionFailure = -2147467259;   // cannot connect, or the connection was lost
inline constexpr int32_t ObjectClosed = 3709;               // work on a closed connection
inline constexpr int32_t DatabaseError = -2147217900;       // the database refused a statement
inline constexpr int32_t AutomationException = -2147352567; // a host or outside object failed
inline constexpr int32_t CannotCreateObject = 429;          // an outside class is not registered
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t NoCurrentRecord = 3021;            // a field read or a move at BOF or EOF
inline constexpr int32_t ItemNotFound = 3265;               // a field or parameter name that does not exist
inline constexpr int32_t ObjectOpen = 3705;                 // opening a connection that is already open
inline constexpr int32_t NoTransaction = -2147168242;       // commit or rollback without a transaction
} // namespace errnum

} // namespace platform
