#pragma once
// The host's message texts: "%1" to "%9" in a text stand for the nine values given with its number.
#include <QString>

namespace host {

// Every "%n" (n from 1 to 9) replaced by values[n - 1] in one pass, so that a value is never
// substituted again; a "%" before anything else stays as it is.
QString SubstituteMessageValues(const QString& text, const QString (&values)[9]);

} // namespace host
