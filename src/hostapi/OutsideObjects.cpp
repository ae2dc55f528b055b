/*
 * Keeps one process-wide map from class type to factory, which the header's templates fill and
 * query.
 */
#include "hostapi/OutsideObjects.h"

#include <unordered_map>

namespace hostapi::detail {

static std::unordered_map<std::type_index, AnyFactory>& factories()
{
    // Built on the first call, so even static initialisers elsewhere can register.
    static std::unordered_map<std::type_index, AnyFactory> map;
    return map;
}

// Registering a type again replaces its earlier factory.
void registerFactory(std::type_index type, AnyFactory factory) { factories()[type] = std::move(factory); }

AnyFactory findFactory(std::type_index type)
{
    // A miss adds no entry, as operator[] would; the empty factory returned makes CreateObject
    // raise.
    auto it = factories().find(type);
    return it == factories().end() ? AnyFactory{} : it->second;
}

void raiseCannotCreate(const char* className)
{
    throw platform::ComError(platform::errnum::CannotCreateObject, QStringLiteral("ActiveX component can't create object"),
                             QString::fromLatin1(className));
}

} // namespace hostapi::detail
