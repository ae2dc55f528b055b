#pragma once
// The app-wide host object and shared connection as the shared procedures reach them. A procedure that
// runs before the start-up has handed them over meets an unexpected error (91), which its own error
// frame reports like any other.
#include "core/AppState.h"
#include "platform/ComError.h"

#include <QString>

namespace core {

// Operator boxes of the shared procedures carry the product's name as their title.
inline const QString ProductBoxTitle = QStringLiteral("Pelmark Electronics");

inline hostapi::NTConnection& Host()
{
    if (!g_NTConnection)
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                 QStringLiteral("Tessivar"));
    return *g_NTConnection;
}

inline adodb::Connection& DB()
{
    if (!g_DBConnection)
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                 QStringLiteral("Tessivar"));
    return *g_DBConnection;
}

} // namespace core
