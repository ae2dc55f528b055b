#pragma once
// Small helpers of the control tests.
#include "platform/ComError.h"

#include <QString>

#include <functional>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace controls::test {

// The error number a call raises, 0 when it raises none.
inline int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const platform::ComError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace controls::test
