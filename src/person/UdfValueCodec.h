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
// - A date typed or stored in another form is read with the host's date pattern (NTConnection.GetDateFormat),
//   never with the workstation's locale, so day and month are never swapped; day and month may have one
//   or two digits there.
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

} // namespace UdfValueCodec
