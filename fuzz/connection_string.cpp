// A connection string of any text: its keys come out lower-case, trimmed and without the separators,
// and what it yields, written again with every value quoted, reads back as the same keys and values.
#include "platform/adodb/Adodb.h"
#include "support/FuzzSupport.h"

#include <QStringList>
#include <algorithm>

namespace {

QString quoted(const QString& value)
{
    QString braced = value;
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(std::string(reinterpret_cast<const char*>(data), size));
    const adodb::ConnectionString cs = adodb::ConnectionString::parse(text);

    QStringList parts;
    for (auto it = cs.values.cbegin(); it != cs.values.cend(); ++it) {
        const QString& key = it.key();
        fuzz::check(!key.isEmpty() && key == key.trimmed() && key == key.toLower(), "a key is lower-case and trimmed", key);
        fuzz::check(!key.contains(QLatin1Char(';')) && !key.contains(QLatin1Char('=')), "a key holds no separator", key);
        // Letter case of ASCII: other case maps (ß, ı) need not come back to the same key.
        const bool ascii = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            fuzz::check(cs.value(key.toUpper()) == it.value(), "keys are read without regard to case", key);
        parts << key + QLatin1Char('=') + quoted(it.value());
    }
    const adodb::ConnectionString again = adodb::ConnectionString::parse(parts.join(QLatin1Char(';')));
    fuzz::check(again.values == cs.values, "the keys and values read back as they were written", text);
    fuzz::check(again.engine() == cs.engine(), "the engine reads back", text);
    return 0;
}
