#include "person/UdfValueCodec.h"

#include "core/Dates.h"
#include "core/HostAccess.h"

#include <QLocale>
#include <QRegularExpression>

namespace UdfValueCodec {

namespace {

// The order of day, month and year in the workstation's short date form, as the letters d, M and y.
QString localOrder()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    QString order;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        const QChar letter = c == QLatin1Char('L') ? QLatin1Char('M') : c;
        if ((letter == QLatin1Char('d') || letter == QLatin1Char('M') || letter == QLatin1Char('y')) && !order.contains(letter))
            order += letter;
    }
    return order.size() == 3 ? order : QStringLiteral("Mdy");
}

// The day, when the stored form can hold it (a year of 1 to 9999); a pattern's reading also takes
// signed years, which would be accepted once and refused from then on.
QDate storable(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999 ? date : QDate();
}

} // namespace

bool IsNumber(const QString& value)
{
    const QString text = value.trimmed();
    int i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    const QString localSeparator = QLocale().decimalPoint();
    bool digit = false;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
        } else if (!separator && (c == QLatin1Char('.') || QString(c) == localSeparator)) {
            separator = true;
        } else {
            return false;
        }
    }
    return digit;
}

QDate ReadStoredDate(const QString& value)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto m = form.match(value.trimmed());
    if (!m.hasMatch()) return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool IsStoredDate(const QString& value) { return ReadStoredDate(value).isValid(); }

QString StoredDateText(const QDate& date)
{
    if (!date.isValid()) return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate ReadDateInPattern(const QString& value, const QString& pattern)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || pattern.trimmed().isEmpty()) return {};
    // The host writes its pattern in either case; m is always the month there.
    QString format = pattern.trimmed().toLower();
    format.replace(QLatin1Char('m'), QLatin1Char('M'));
    // One letter reads one or two digits, so 5/1/2024 and 05/01/2024 are the same day.
    static const QRegularExpression twoMonth(QStringLiteral("(?<!M)MM(?!M)"));
    static const QRegularExpression twoDay(QStringLiteral("(?<!d)dd(?!d)"));
    format.replace(twoMonth, QStringLiteral("M"));
    format.replace(twoDay, QStringLiteral("d"));
    return storable(core::dateOf(text, format));
}

QDate ReadHostDate(const QString& value) { return ReadDateInPattern(value, core::Host().GetDateFormat()); }

QString LocalDatePattern()
{
    const QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // A lone d or M becomes two digits; names of days and months stay. A two-digit year becomes four,
        // so that no date moves to another century when it is read back.
        if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M')) && run == 1)
            out += QString(2, c);
        else if (!quoted && c == QLatin1Char('y') && run <= 2)
            out += QStringLiteral("yyyy");
        else
            out += pattern.mid(i, run);
        i += run;
    }
    return out;
}

QDate ReadLocalDate(const QString& value)
{
    const QDate stored = ReadStoredDate(value);
    if (stored.isValid()) return stored;
    const QString text = value.trimmed();
    // The form the panel shows, names of months included where the workstation writes them.
    const QDate shown = storable(QLocale().toDate(text, LocalDatePattern()));
    if (shown.isValid()) return shown;
    // Typed: three numbers with one separator between them, the same one twice (the workstation's own or
    // any of the usual ones), in the workstation's order of day, month and year.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4})([./\\- ])(\\d{1,4})\\2(\\d{1,4})$"));
    QString numbers = text;
    const QString localSeparator = core::LocaleDateSeparator();
    if (localSeparator.size() == 1 && !QStringLiteral("./- ").contains(localSeparator))
        numbers.replace(localSeparator, QStringLiteral("/"));
    const auto m = form.match(numbers);
    if (!m.hasMatch()) return {};
    const QString order = localOrder();
    const QString parts[3] = {m.captured(1), m.captured(3), m.captured(4)};
    int day = 0, month = 0, year = -1;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        const QChar role = order[i];
        if (role == QLatin1Char('y')) {
            if (part.size() != 2 && part.size() != 4) return {};
            year = part.toInt();
            if (part.size() == 2) year = core::YearOfTwoDigits(year);
        } else {
            if (part.size() > 2) return {};
            (role == QLatin1Char('d') ? day : month) = part.toInt();
        }
    }
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

QString LocalDateText(const QDate& date)
{
    if (!date.isValid()) return {};
    return QLocale().toString(date, LocalDatePattern());
}

} // namespace UdfValueCodec
