#include "person/UdfValueCodec.h"

#include "core/HostAccess.h"

#include <QLocale>
#include <QRegularExpression>

namespace UdfValueCodec {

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
    const QDate date = QDate::fromString(text, format);
    return date.isValid() ? date : QDate();
}

QDate ReadHostDate(const QString& value) { return ReadDateInPattern(value, core::Host().GetDateFormat()); }

} // namespace UdfValueCodec
