#pragma once
// What a user-defined field value means as a number or a date. One rule for every place that tests or
// converts a stored or typed value (the person editor's checks and its save, the check of stored values
// after a change of field types), so that a value one of them accepts is never refused or cleared by
// another:
//
// - A number is, after blanks around it, an optional sign and digits with at most one decimal
//   separator (a point, or the workstation's own decimal separator), holding at least one digit:
//   "12", "-3", "+0.5", "7.", ".25". No exponent, group separators, currency signs or spaces inside.
// - A date is stored as yyyy-mm-dd (four-digit year, two-digit month and day) and must be a real
//   calendar day; blanks around it are ignored.
// - A date stored in another form (by an older version, or typed into a field of another type before
//   it became a date field) is read with the host's date pattern (NTConnection.GetDateFormat), never
//   with the workstation's locale, so day and month are never swapped; day and month may have one or
//   two digits there.
// - A date the person editor shows is written in the workstation's short date form with two-digit day
//   and month and a four-digit year; what the operator types there is read in the workstation's order
//   of day, month and year (day and month of one or two digits, a year of two or four) or in the
//   stored form. The editor stores every date of a date field in the stored form, so the check of
//   stored values accepts all it writes.
#include <QDate>
#include <QString>

namespace UdfValueCodec {

bool IsNumber(const QString& value);

// The day of a value in the stored form; an invalid date when the value is not in that form.
QDate ReadStoredDate(const QString& value);
bool IsStoredDate(const QString& value);
// The stored form of a day.
QString StoredDateText(const QDate& date);

// The day of a value written in a date pattern of the host's kind ("M/d/yyyy", "dd.mm.yyyy": letters
// in any case, m and M both the month); an invalid date when it does not read so.
QDate ReadDateInPattern(const QString& value, const QString& pattern);
// The same with the host's own pattern; raises the host call's error.
QDate ReadHostDate(const QString& value);

// The day a value typed or shown in the person editor means: the stored form, the shown form, or three
// numbers in the workstation's order; an invalid date when it reads as none. A typed two-digit year lies
// in 1930 to 2029.
QDate ReadLocalDate(const QString& value);
// The workstation's short date pattern with day and month of two digits and the year of four.
QString LocalDatePattern();
// The day as the person editor shows it, so that it reads back as the same day.
QString LocalDateText(const QDate& date);

} // namespace UdfValueCodec
