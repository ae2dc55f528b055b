// A user-defined field's value of any text, as the person editor's checks read it, on a month-first
// (en_US) and two day-first workstations (en_GB, and de_DE with its decimal comma): a value that reads
// as a date converts to yyyy-mm-dd and back to the same day, and the form the editor shows it in reads
// back as that day too; the same for a value in the host's date pattern; a value that passes as a number
// has the form of one.
#include "person/UdfValueCodec.h"
#include "support/FuzzSupport.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

void checkDate(const QDate& date, const QString& what)
{
    const QString stored = UdfValueCodec::StoredDateText(date);
    fuzz::check(UdfValueCodec::ReadStoredDate(stored) == date, "a date converts to yyyy-mm-dd and back", what + QStringLiteral(" stored [%1]").arg(stored));
    const QString shown = UdfValueCodec::LocalDateText(date);
    fuzz::check(UdfValueCodec::ReadLocalDate(shown) == date, "the shown form reads back as the same day", what + QStringLiteral(" shown [%1]").arg(shown));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    static const char* const locales[] = {"en_US", "en_GB", "de_DE"};
    const char* locale = locales[input.choice(3)];
    fuzz::setLocale(locale);
    const QString value = input.restText();
    const QString what = QStringLiteral("%1 [%2]").arg(QLatin1String(locale), value);

    const QDate typed = UdfValueCodec::ReadLocalDate(value);
    if (typed.isValid()) checkDate(typed, what);
    const QDate stored = UdfValueCodec::ReadStoredDate(value);
    if (stored.isValid()) {
        fuzz::check(typed == stored, "a value in the stored form is that day wherever it is read", what);
        checkDate(stored, what);
    }
    // The host's patterns: month first and day first, written either way.
    for (const auto& [pattern, writing] : {std::pair{"M/d/yyyy", "M/d/yyyy"}, std::pair{"dd.mm.yyyy", "dd.MM.yyyy"}}) {
        const QDate date = UdfValueCodec::ReadDateInPattern(value, QLatin1String(pattern));
        if (!date.isValid()) continue;
        const QString written = QLocale::c().toString(date, QLatin1String(writing));
        fuzz::check(UdfValueCodec::ReadDateInPattern(written, QLatin1String(pattern)) == date, "a host date reads back as the same day",
                    what + QStringLiteral(" %1 [%2]").arg(QLatin1String(pattern), written));
        checkDate(date, what);
    }

    const QString separator = QRegularExpression::escape(QLocale().decimalPoint());
    const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.|%1)?[0-9]*|(\\.|%1)[0-9]+)$").arg(separator));
    fuzz::check(UdfValueCodec::IsNumber(value) == number.match(value.trimmed()).hasMatch(), "a number has the form of one", what);
    return 0;
}
