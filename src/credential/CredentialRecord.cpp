#include "credential/CredentialRecord.h"

#include "core/AppState.h"
#include "platform/ComError.h"

#include <cmath>
#include <limits>

namespace credential {

namespace {

CredentialPair& loaded()
{
    static CredentialPair pair;
    return pair;
}
CredentialPair& edited()
{
    static CredentialPair pair;
    return pair;
}
const bool registered = [] {
    core::AddResetHook([] {
        loaded() = CredentialPair();
        edited() = CredentialPair();
    });
    return true;
}();

[[noreturn]] void raise(int number, const char* text)
{
    throw platform::ComError(number, QString::fromLatin1(text), QStringLiteral("Tessivar"));
}

// A whole number from a column: Null and what is not a number are errors, fractions round as the
// database's integer conversion does.
double number(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) raise(94, "Invalid use of Null");
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) raise(13, "Type mismatch");
    return std::nearbyint(d);
}

template <class T>
T inRange(const QVariant& v)
{
    const double d = number(v);
    if (d < double(std::numeric_limits<T>::min()) || d > double(std::numeric_limits<T>::max())) raise(6, "Overflow");
    return static_cast<T>(d);
}

} // namespace

QString FitText(const QString& text, int width)
{
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

CredentialPair& LoadedCredential() { return loaded(); }
CredentialPair& EditedCredential() { return edited(); }

uint8_t ToByte(const QVariant& v) { return inRange<uint8_t>(v); }
int16_t ToInteger(const QVariant& v) { return inRange<int16_t>(v); }
int32_t ToLong(const QVariant& v) { return inRange<int32_t>(v); }
bool ToBoolean(const QVariant& v) { return number(v) != 0; }
int32_t ToFlag(const QVariant& v) { return std::abs(inRange<int32_t>(v)); }

QString ToText(const QVariant& v)
{
    // Older writers left text columns Null where they had nothing: that is the empty text, not a damaged row.
    if (v.isNull() || !v.isValid()) return QStringLiteral("");
    return v.toString();
}

} // namespace credential
