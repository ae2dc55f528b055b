#pragma once
// Small helpers of the control tests.
#include "support/ComponentHelpers.h"

#include <QString>

#include <functional>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace controls::test {

using testsupport::errorOf;

} // namespace controls::test
