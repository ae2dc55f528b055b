#pragma once
// Date patterns and the fixed date texts, and the relative-time shortcuts: named rules (today at
// 18:00, three months from now …) that fill a credential's activation or expiration date.
// Dates are QDateTime values in the logic; text is made only where it is shown or stored as text.
#include "platform/adodb/Adodb.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QDateTimeEdit;
namespace controls { class ListView; }

namespace mPublic {

// The rule of a shortcut (TSCredentialRelativetimes.Interval).
namespace RelativeTimeInterval {
inline constexpr int16_t RTI_TimeOfDay = 1;   // today at the time of day "HH:mm" in OffsetOrTime
inline constexpr int16_t RTI_Days = 2;        // now plus OffsetOrTime days
inline constexpr int16_t RTI_Weeks = 3;
inline constexpr int16_t RTI_Months = 4;      // calendar months: the 31st ends on the last day of a shorter month
inline constexpr int16_t RTI_Years = 5;
}
inline constexpr int MaxRelativeTimeShortcuts = 50;

struct RelativeTimeShortcut {
    int16_t Interval = 0;
    QString IntervalName;
    QString OffsetOrTime;
    QString Display;
};

// The app-wide table, slot i at index i - 1; rebuilt by every load, read by the lookups.
QVector<RelativeTimeShortcut>& RelativeTimeShortcuts();

// The pattern of a date with its time of day: the host's date format with every "m" read as month,
// then " HH:mm" on a 24-hour computer, else " hh:nn AM/PM" (VBPattern) or " hh:mm tt" (picker style).
QString GetDateFormat(bool VBPattern);
// Month, day and year as 2, 2 and 4 digits joined by the computer's date separator.
QString USDate(const QDateTime& date);
// The computer's short date with every part written with at least two digits.
QString MyFormatDateLocaleAware(const QDateTime& date);
// Year, "-", two-digit month, "-", two-digit day.
QString LocalDateToUniversalDateString(const QDateTime& date);

void LoadRelativeTimeShortCuts();
// Reloads the table and lists it: entry text Display, item data the slot number. A failure reaches the caller.
void LoadRelativeTimeShortCutsCombo(QComboBox& combo);
// Reloads the table and lists it: IntervalName, then OffsetOrTime, Display and Interval as sub-items.
void LoadRelativeTimeShortCutsList(controls::ListView& list);

// The fields of a slot; a slot outside the table gives -1 and three empty texts.
void GetRelativeTimeShortcutInfo(int16_t slot, int16_t& Interval, QString& IntervalName, QString& OffsetOrTime,
                                 QString& Display);
// Display of the first slot with this rule; empty when none or the interval is not 1 to 5.
QString GetRelativeTimeShortcutDisplayInfo(int16_t Interval, const QString& OffsetOrTime);
// The first slot with this rule, or -1.
int16_t GetRelativeTimeShortcutIndex(int16_t Interval, const QString& OffsetOrTime);

// Sets the picker's value by the slot's rule; an empty or unknown slot leaves it alone.
void ApplyDateHelperToPicker(int16_t slot, QDateTimeEdit& picker);
// The date a rule gives; for an unknown rule the base date at the precision of the host's date format.
// After an error the zero date (30 December 1899) is answered, as callers of the original expect.
QDateTime ApplyIntervalAndOffsetToDate(const QDateTime& baseDate, int16_t Interval, const QString& OffsetOrTime);
// A credential's activation and expiration dates with their relative rules, as stored.
struct CredentialDates {
    QDateTime activation, expiration;       // invalid when null
    int16_t activationInterval = 0, expirationInterval = 0;   // above 0: the date follows its rule
    QString activationOffset, expirationOffset;
};
// From a row holding the date and rule columns of UserCredentials.
CredentialDates ReadCredentialDates(const adodb::Recordset& rs);
// Works out each date that has a rule from its rule; a rule that cannot be applied is reported and
// leaves its date. False when neither date has a rule, so nothing changed.
bool ApplyRelativeDateRules(CredentialDates& dates);
// A date as a date column binds it (an invalid date binds NULL).
QVariant CredentialDateForField(const QDateTime& date);
// Recomputes the relative activation and expiration dates of one credential row.
void ApplyRelativeDatesToCredentialInDB(int32_t CredentialId);

} // namespace mPublic

namespace core {

// The computer's date separator (of the default locale's short date).
QString LocaleDateSeparator();

// The program's clock; tests fix it.
QDateTime Now();
void SetClockForTests(std::function<QDateTime()> clock);   // an empty function restores the real clock

// The zero date of the original's date type.
QDateTime ZeroDate();

// A date as a rule gives it, or nothing when the rule cannot be applied (the offset is not a number,
// the time of day cannot be read); raises the error that the callers report.
QDateTime DateFromRule(const QDateTime& baseDate, int16_t interval, const QString& offsetOrTime,
                       const QString& hostDateFormat);

// Turns a pattern of GetDateFormat (either style) into a Qt display format for QDateTimeEdit.
QString ToQtDateTimeFormat(const QString& pattern);

// Dates read back from text. A year written with two digits is 2000 to 2049 for 00 to 49 and 1950 to
// 1999 for 50 to 99, whatever the pattern; Qt alone would put every two-digit year in the 1900s.
int YearOfTwoDigits(int twoDigitYear);
// The text in a Qt date or date-time format; invalid when it does not match.
QDate dateOf(const QString& text, const QString& qtFormat);
QDateTime dateTimeOf(const QString& text, const QString& qtFormat);
// The text as this computer's short date.
QDate dateOf(const QString& text);

} // namespace core
