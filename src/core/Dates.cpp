/*
 * Works out dates from relative rules (today at a time, or now plus days, weeks, months or years),
 * formats and parses date text, and applies the rules to pickers and credential rows. Rules pass
 * through DateFromRule, or for pickers straight through nowPlus, and both take the time from
 * core::Now, so one replaced clock governs them all. The shortcut lookups read a shared in-memory
 * table that a load must have filled first. Helpers throw ComError, and the public procedures with
 * an ErrorFrame turn that into a report plus a fallback result.
 */
#include "core/Dates.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/Reports.h"
#include "platform/controls/ListView.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <limits>

namespace {

using platform::ComError;
namespace errnum = platform::errnum;

// Held in a function-local static so that it is constructed on first use, whichever static
// initialiser or reset hook gets there first. An empty function means the system clock.
std::function<QDateTime()>& programClock()
{
    static std::function<QDateTime()> fn;
    return fn;
}

QVector<mPublic::RelativeTimeShortcut>& shortcutTable()
{
    static QVector<mPublic::RelativeTimeShortcut> table;
    return table;
}

// Initialising this constant is what registers the hook; its value is not read. A reset empties
// the shortcut table and drops a replaced clock, so neither carries over.
const bool registered = [] {
    core::AddResetHook([] {
        shortcutTable().clear();
        programClock() = nullptr;
    });
    return true;
}();

// Being noreturn lets timeOfDay and the other value-returning helpers end in this call without a
// return statement.
[[noreturn]] void typeMismatch(const QString& what)
{
    throw ComError(errnum::TypeMismatch, QStringLiteral("Type mismatch: ") + what, QStringLiteral("Tessivar"));
}

// Throws instead of handing out a null pointer. Callers fetch it inside a frame body, so a missing
// host becomes a report with the current step number.
hostapi::NTConnection& hostObject()
{
    if (!core::g_NTConnection)
        throw ComError(91, QStringLiteral("Object variable or With block variable not set"), QStringLiteral("Tessivar"));
    return *core::g_NTConnection;
}

adodb::Connection& sharedConnection()
{
    if (!core::g_DBConnection)
        throw ComError(91, QStringLiteral("Object variable or With block variable not set"), QStringLiteral("Tessivar"));
    return *core::g_DBConnection;
}

// Hands the date back so the check can sit inside an expression, as in requireDate(date).date().
QDateTime requireDate(const QDateTime& date)
{
    if (!date.isValid()) typeMismatch(QStringLiteral("not a date"));
    return date;
}

// The original's clock has whole seconds.
QDateTime wholeSeconds(const QDateTime& dt)
{
    // Rebuilding the time from hour, minute and second sets the milliseconds to 0: 14:05:42.731
    // becomes 14:05:42.
    const QTime t = dt.time();
    return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
}

// A whole number of units; "3", " 3", "+3" and "-3" read, anything else is refused.
int wholeNumber(const QString& text)
{
    bool ok = false;
    // Empty text, "2.5" and numbers beyond the int range all leave ok false, so they end in the
    // type mismatch too.
    const int n = text.trimmed().toInt(&ok);
    if (!ok) typeMismatch(QStringLiteral("\"") + text + QStringLiteral("\" is not a whole number"));
    return n;
}

// A time of day written "HH:mm": the hour in characters 1 and 2, one separator, the minute in 4 and 5.
// A one-digit hour ("7:30") is read as well.
QTime timeOfDay(const QString& text)
{
    // The separator may be any single non-digit, so "18:30" and "18.30" both match, while "1830"
    // and "7:5" do not. "25:00" matches the pattern but gives an invalid QTime, so it falls
    // through to the error below.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})[^\\d](\\d{2})\\s*$"));
    const auto m = pattern.match(text);
    if (m.hasMatch()) {
        const QTime t(m.captured(1).toInt(), m.captured(2).toInt());
        if (t.isValid()) return t;
    }
    typeMismatch(QStringLiteral("\"") + text + QStringLiteral("\" is not a time of day"));
}

// Qt answers date arithmetic that leaves its range with an invalid value; this turns that into an
// error before such a date can reach a picker or a row.
QDateTime checkedRange(const QDateTime& dt)
{
    if (!dt.isValid())
        throw ComError(errnum::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Tessivar"));
    return dt;
}

QDateTime nowPlus(int16_t interval, int n)
{
    const QDateTime now = wholeSeconds(core::Now());
    switch (interval) {
    case mPublic::RelativeTimeInterval::RTI_Days: return checkedRange(now.addDays(n));
    // Widened before multiplying: 400,000,000 weeks are 2,800,000,000 days, more than an int
    // holds.
    case mPublic::RelativeTimeInterval::RTI_Weeks: return checkedRange(now.addDays(qint64(n) * 7));
    case mPublic::RelativeTimeInterval::RTI_Months: return checkedRange(now.addMonths(n));
    case mPublic::RelativeTimeInterval::RTI_Years: return checkedRange(now.addYears(n));
    // Both callers deal with the time-of-day rule themselves and pass on only intervals that
    // isRule accepts, so the four cases above cover what arrives here.
    default: return now;
    }
}

// Relies on the interval constants being contiguous, 1 to 5. A new kind needs this upper bound
// moved, a case in nowPlus and a resource string for intervalName.
bool isRule(int16_t interval)
{
    return interval >= mPublic::RelativeTimeInterval::RTI_TimeOfDay && interval <= mPublic::RelativeTimeInterval::RTI_Years;
}

// The base date at the precision the host's date format shows: without time fields the time of day
// is dropped, without seconds the seconds.
QDateTime atFormatPrecision(const QDateTime& base, const QString& hostFormat)
{
    if (!base.isValid()) return base;
    static const QRegularExpression hours(QStringLiteral("[hH]"));
    // An "m" counts as minutes only when it follows an hour field with no letter in between. In
    // "dd/MM/yyyy HH:mm" the second pair matches; the month in "dd/MM/yyyy" does not.
    static const QRegularExpression minutes(QStringLiteral("[nN]|[hH]+[^a-zA-Z]*[mM]"));
    static const QRegularExpression seconds(QStringLiteral("[sS]"));
    const QTime t = base.time();
    // With base time 14:35:20, "dd/MM/yyyy" gives 00:00:00 and "dd/MM/yyyy HH:mm" gives 14:35:00.
    if (!hostFormat.contains(hours)) return QDateTime(base.date(), QTime(0, 0));
    const int m = hostFormat.contains(minutes) ? t.minute() : 0;
    const int s = hostFormat.contains(seconds) ? t.second() : 0;
    return QDateTime(base.date(), QTime(t.hour(), m, s));
}

// The 24-hour setting is on when it reads as the number 1. A missing setting, or one that is not a
// number, is the 12-hour clock.
bool is24HourSetting(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return false;
    if (value.typeId() == QMetaType::Bool) return false;   // the original's True is -1
    // Text is parsed as a number, so "1", " 1 " and "1.0" count as on, while "True" and empty text
    // do not parse and count as off.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const double n = value.toString().trimmed().toDouble(&ok);
        return ok && n == 1.0;
    }
    bool ok = false;
    const double n = value.toDouble(&ok);
    return ok && n == 1.0;
}

// Null gives an invalid QDateTime, and so does text that none of the attempts can read. A pure
// date gets midnight as its time.
QDateTime readDate(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    const QString text = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Puts the ISO "T" in place of the blank, so "2024-03-05 14:30:00" is read as
    // "2024-03-05T14:30:00". QVariant's own conversion is the last resort.
    if (!dt.isValid()) dt = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (!dt.isValid()) dt = v.toDateTime();
    return dt;
}

// An invalid date becomes a null that still carries the date-time type, so the bound parameter
// keeps its type.
QVariant dateValue(const QDateTime& dt)
{
    return dt.isValid() ? QVariant(dt) : QVariant(QMetaType(QMetaType::QDateTime));
}

int16_t smallInt(const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok) typeMismatch(v.toString());
    // Checked before the cast, which would otherwise wrap silently: 40000 would become -25536.
    // Callers sort out nulls beforehand.
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max())
        throw ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
    return static_cast<int16_t>(n);
}

QString intervalName(int16_t interval)
{
    if (!isRule(interval)) return QStringLiteral("unknown");
    // Intervals 1 to 5 map to resource strings 1778 to 1782.
    return core::TrimSpaces(mPublic::GetResourceString(1777 + interval));
}

// ApplyIntervalAndOffsetToDate with its report; nothing when the rule could not be applied.
std::optional<QDateTime> applyRule(const QDateTime& base, int16_t interval, const QString& offsetOrTime)
{
    // The assignment to result is the last action in the body, so an exception leaves the optional
    // empty. That lets callers tell a failed rule from a computed date and choose their own
    // fallback.
    core::ErrorFrame frame(QStringLiteral("mPublic.ApplyIntervalAndOffsetToDate"));
    std::optional<QDateTime> result;
    frame.run([&](core::Step& step) {
        step(1);
        // Fetched for every rule, though only the no-rule case uses it; without a host object even
        // "now plus 3 days" is reported as an error.
        const QString hostFormat = hostObject().GetDateFormat();
        step(2);
        result = core::DateFromRule(base, interval, offsetOrTime, hostFormat);
    });
    return result;
}

} // namespace

namespace core {

QDateTime Now() { return programClock() ? programClock()() : QDateTime::currentDateTime(); }
void SetClockForTests(std::function<QDateTime()> fn) { programClock() = std::move(fn); }

QDateTime ZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// Takes the first character of the short format that is neither a letter nor inside quotes:
// "dd.MM.yyyy" gives ".". Just one character is returned, so "d. M. yyyy" also gives "." without
// the blank. The slash is used when the format has no such character.
QString LocaleDateSeparator()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) { quoted = !quoted; continue; }
        if (!quoted && !c.isLetter()) return QString(c);
    }
    return QStringLiteral("/");
}

// Has no frame of its own: errors from parsing the offset travel to the caller. Rules 1 to 5 count
// from the current time and ignore baseDate, which matters only for other intervals; for those the
// offset is not even parsed.
QDateTime DateFromRule(const QDateTime& baseDate, int16_t interval, const QString& offsetOrTime, const QString& hostDateFormat)
{
    // The seconds are 0 here, whereas ApplyDateHelperToPicker keeps the current ones.
    if (interval == mPublic::RelativeTimeInterval::RTI_TimeOfDay)
        return QDateTime(Now().date(), timeOfDay(offsetOrTime));
    if (isRule(interval)) return nowPlus(interval, wholeNumber(offsetOrTime));
    return atFormatPrecision(baseDate, hostDateFormat);
}

// "dd/MM/yyyy hh:nn AM/PM" and "dd/MM/yyyy hh:mm tt" both become "dd/MM/yyyy hh:mm AP"; the AP
// marker is what makes Qt treat hh as a 12-hour field. A 24-hour pattern passes through unchanged.
QString ToQtDateTimeFormat(const QString& pattern)
{
    QString f = pattern;
    f.replace(QStringLiteral("AM/PM"), QStringLiteral("AP"));
    f.replace(QStringLiteral("tt"), QStringLiteral("AP"));
    f.replace(QStringLiteral("nn"), QStringLiteral("mm"));
    return f;
}

namespace {

// Whether the Qt format writes its year with two digits (a run "yy" outside quoted text).
bool twoDigitYear(const QString& format)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            ++i;
            continue;
        }
        // Measures the whole run of equal letters, so "yyyy" is one run of four and is not
        // mistaken for two digits.
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (!quoted && c == QLatin1Char('y') && run == 2) return true;
        i += run;
    }
    return false;
}

// Qt reads a two-digit year as 1900 to 1999.
QDate inCentury(const QDate& read)
{
    // A year read as 1924 gives 24, then 2024, so 100 years are added; 1975 gives 1975 and moves
    // by 0. Other centuries are left alone.
    if (!read.isValid() || read.year() < 1900 || read.year() > 1999) return read;
    return read.addYears(YearOfTwoDigits(read.year() - 1900) - read.year());
}

} // namespace

int YearOfTwoDigits(int twoDigitYear) { return twoDigitYear < 50 ? 2000 + twoDigitYear : 1900 + twoDigitYear; }

QDate dateOf(const QString& text, const QString& qtFormat)
{
    const QDate read = QDate::fromString(text.trimmed(), qtFormat);
    // The shift depends on the format, not on the year read: with "yyyy" a typed 1924 really means
    // 1924 and must stay.
    return twoDigitYear(qtFormat) ? inCentury(read) : read;
}

QDateTime dateTimeOf(const QString& text, const QString& qtFormat)
{
    const QDateTime read = QDateTime::fromString(text.trimmed(), qtFormat);
    if (!read.isValid() || !twoDigitYear(qtFormat)) return read;
    // Only the date part moves to the other century; the time of day is carried over as read.
    return QDateTime(inCentury(read.date()), read.time());
}

QDate dateOf(const QString& text)
{
    // One locale object serves both the reading and the year-width test, so the two agree on the
    // format.
    const QLocale locale;
    const QDate read = locale.toDate(text.trimmed(), QLocale::ShortFormat);
    return twoDigitYear(locale.dateFormat(QLocale::ShortFormat)) ? inCentury(read) : read;
}

} // namespace core

namespace mPublic {

// A reference to the live table: a later load or reset changes what its holder sees.
QVector<RelativeTimeShortcut>& RelativeTimeShortcuts() { return shortcutTable(); }

QString GetDateFormat(bool VBPattern)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetDateFormat"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        auto& host = hostObject();
        const bool hours24 = is24HourSetting(host.ReadDBReg(host.ComputerName(), QStringLiteral("Client"), QStringLiteral("24HourTimeFormat")));
        step(2);
        // Lowercased first so that one replacement catches every month letter: "DD/mm/YYYY"
        // becomes "dd/MM/yyyy". The time part must be appended after this, or its minutes would
        // turn into months.
        QString pattern = host.GetDateFormat().toLower();
        pattern.replace(QLatin1Char('m'), QLatin1Char('M'));
        step(3);
        if (hours24) return pattern + QStringLiteral(" HH:mm");
        return pattern + (VBPattern ? QStringLiteral(" hh:nn AM/PM") : QStringLiteral(" hh:mm tt"));
    });
}

// The order is fixed and only the separator follows the computer: 5 March 2024 gives "03.05.2024"
// where the separator is a full stop. An invalid date is reported and gives an empty string.
QString USDate(const QDateTime& date)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.USDate"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        const QDate d = requireDate(date).date();
        const QString sep = core::LocaleDateSeparator();
        return QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) + sep +
               QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) + sep +
               QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    });
}

QString MyFormatDateLocaleAware(const QDateTime& date)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.MyFormatDateLocaleAware"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        const QString text = QLocale().toString(requireDate(date).date(), QLocale::ShortFormat);
        step(2);
        QString sep;
        for (const QChar c : text)
            if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-')) { sep = c; break; }
        // When none of the usual separators occurs, the last character is tried instead; the split
        // below must still yield three parts.
        if (sep.isEmpty() && !text.isEmpty()) sep = text.right(1);
        step(3);
        const QStringList parts = text.split(sep);
        // An empty separator is refused as well, since splitting on it would cut the text into
        // single characters.
        if (sep.isEmpty() || parts.size() < 3)
            throw ComError(errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), QStringLiteral("Tessivar"));
        QStringList out;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const int n = parts[i].trimmed().toInt(&ok);
            // Two is a minimum width: "5.3.2024" becomes "05.03.2024" with its year intact. Blanks
            // around a number disappear through the trim, and a part that is not a number, such as
            // a month name, stays as written.
            out << (ok ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : parts[i]);
        }
        return out.join(sep);
    });
}

QString LocalDateToUniversalDateString(const QDateTime& date)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LocalDateToUniversalDateString"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        const QDate d = requireDate(date).date();
        // Uses neither the locale nor its separator, so 5 March 2024 is "2024-03-05" on every
        // computer.
        return QStringLiteral("%1-%2-%3")
            .arg(d.year())
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'));
    });
}

void LoadRelativeTimeShortCuts()
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadRelativeTimeShortCuts"));
    frame.run([&](core::Step& step) {
        step(1);
        auto& table = shortcutTable();
        // Starts with all 50 slots blank so each row can go straight to the place its Index names,
        // before the number of rows is known.
        table = QVector<RelativeTimeShortcut>(MaxRelativeTimeShortcuts);
        step(2);
        // The loop reads fields by position, so this column order (0 Index, 1 Interval, 2
        // OffsetOrTime, 3 Display) must stay in step with it.
        adodb::Recordset rs = sharedConnection().Execute(QStringLiteral(
            "select \"Index\", Interval, OffsetOrTime, Display from TSCredentialRelativetimes order by \"Index\""));
        step(3);
        int count = 0;
        while (!rs.EOF_()) {
            // A null in any of the four columns ends the load with error 94; conversions further
            // down can therefore assume a value.
            for (int i = 0; i < 4; ++i)
                if (rs.Fields(i).isNull()) throw ComError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Tessivar"));
            const int16_t slot = smallInt(rs.Fields(0));
            // Must come before the table access: slots 1 to 50 map to indexes 0 to 49, and
            // anything else would index outside the vector.
            if (slot < 1 || slot > MaxRelativeTimeShortcuts)
                throw ComError(errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), QStringLiteral("Tessivar"));
            RelativeTimeShortcut& s = table[slot - 1];
            s.Display = rs.Fields(3).toString();
            s.Interval = smallInt(rs.Fields(1));
            s.OffsetOrTime = rs.Fields(2).toString();
            s.IntervalName = intervalName(s.Interval);
            ++count;
            rs.MoveNext();
        }
        step(4);
        rs.Close();
        // Cuts off the blank tail: rows in slots 1, 2 and 3 leave a table of three. This fits
        // slots numbered from 1 without gaps.
        table.resize(qMin(count, MaxRelativeTimeShortcuts));
    });
}

void LoadRelativeTimeShortCutsCombo(QComboBox& combo)
{
    LoadRelativeTimeShortCuts();
    // Keeps clearing and refilling from firing selection-change handlers.
    const QSignalBlocker quiet(combo);
    combo.clear();
    const auto& table = shortcutTable();
    for (int i = 0; i < table.size(); ++i) combo.addItem(table[i].Display, i + 1);
    // Qt selects the first entry added to an empty combo, so the selection is removed afterwards.
    combo.setCurrentIndex(-1);
}

void LoadRelativeTimeShortCutsList(controls::ListView& list)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadRelativeTimeShortCutsList"));
    frame.run([&](core::Step& step) {
        step(1);
        // Runs in a nested frame: an error inside it is reported under its own procedure name and
        // step.
        LoadRelativeTimeShortCuts();
        step(2);
        list.ListItems().Clear();
        step(3);
        // A local copy, so the loop does not depend on the shared table while the control is being
        // filled.
        const auto table = shortcutTable();
        for (const auto& s : table) {
            controls::ListItem item = list.ListItems().Add(0, QString(), s.IntervalName);
            item.setSubItems(1, s.OffsetOrTime);
            item.setSubItems(2, s.Display);
            item.setSubItems(3, QString::number(s.Interval));
        }
    });
}

void GetRelativeTimeShortcutInfo(int16_t slot, int16_t& Interval, QString& IntervalName, QString& OffsetOrTime, QString& Display)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetRelativeTimeShortcutInfo"));
    frame.run([&](core::Step& step) {
        step(1);
        const auto& table = shortcutTable();
        // Also covers a table that has not been loaded, whose size is 0. The answer of -1 is not a
        // rule, which is how ApplyDateHelperToPicker recognises an empty slot.
        if (slot < 1 || slot > table.size()) {
            Interval = -1;
            IntervalName.clear();
            OffsetOrTime.clear();
            Display.clear();
            return;
        }
        step(2);
        const RelativeTimeShortcut& s = table[slot - 1];
        Interval = s.Interval;
        IntervalName = s.IntervalName;
        OffsetOrTime = s.OffsetOrTime;
        Display = s.Display;
    });
}

QString GetRelativeTimeShortcutDisplayInfo(int16_t Interval, const QString& OffsetOrTime)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetRelativeTimeShortcutDisplayInfo"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        if (!isRule(Interval)) return QString();
        step(2);
        for (const auto& s : shortcutTable())
            if (s.Interval == Interval && s.OffsetOrTime == OffsetOrTime) return s.Display;
        return QString();
    });
}

int16_t GetRelativeTimeShortcutIndex(int16_t Interval, const QString& OffsetOrTime)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetRelativeTimeShortcutIndex"));
    // The return type is spelled out because the returns mix a plain int -1 with an int16_t, which
    // lambda deduction would reject.
    return frame.run(int16_t(-1), [&](core::Step& step) -> int16_t {
        step(1);
        if (!isRule(Interval)) return -1;
        step(2);
        const auto& table = shortcutTable();
        for (int i = 0; i < table.size(); ++i)
            if (table[i].Interval == Interval && table[i].OffsetOrTime == OffsetOrTime) return static_cast<int16_t>(i + 1);
        return -1;
    });
}

// The picker is set only after the offset has been read and the date computed, so an unreadable
// offset is reported and leaves the picker's value as it was.
void ApplyDateHelperToPicker(int16_t slot, QDateTimeEdit& picker)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.ApplyDateHelperToPicker"));
    frame.run([&](core::Step& step) {
        step(1);
        int16_t interval = -1;
        QString name, offset, display;
        GetRelativeTimeShortcutInfo(slot, interval, name, offset, display);
        step(2);
        if (interval == RelativeTimeInterval::RTI_TimeOfDay) {
            // Now, with the hour and minute of the rule (the seconds of now stay, as the picker keeps them).
            const QTime at = timeOfDay(offset);
            const QDateTime now = wholeSeconds(core::Now());
            // With rule "18:30" at 14:05:42 the picker shows 18:30:42 today.
            picker.setDateTime(QDateTime(now.date(), QTime(at.hour(), at.minute(), now.time().second())));
        } else if (isRule(interval)) {
            picker.setDateTime(nowPlus(interval, wholeNumber(offset)));
        }
    });
}

QDateTime ApplyIntervalAndOffsetToDate(const QDateTime& baseDate, int16_t Interval, const QString& OffsetOrTime)
{
    // An empty optional means the error has already been reported; only then does the zero date
    // stand in.
    return applyRule(baseDate, Interval, OffsetOrTime).value_or(core::ZeroDate());
}

// Has no frame, so a bad value raises its error in the caller's frame.
CredentialDates ReadCredentialDates(const adodb::Recordset& rs)
{
    auto interval = [&](const QString& column) {
        const QVariant v = rs.Fields(column);
        // A null interval reads as 0, which means no rule, and never reaches smallInt.
        return v.isNull() ? int16_t(0) : smallInt(v);
    };
    CredentialDates d;
    d.activation = readDate(rs.Fields(QStringLiteral("HostActivationDate")));
    d.expiration = readDate(rs.Fields(QStringLiteral("HostExpirationDate")));
    d.activationInterval = interval(QStringLiteral("HostActivationInterval"));
    d.activationOffset = rs.Fields(QStringLiteral("HostActivationOffset")).toString();
    d.expirationInterval = interval(QStringLiteral("HostExpirationInterval"));
    d.expirationOffset = rs.Fields(QStringLiteral("HostExpirationOffset")).toString();
    return d;
}

bool ApplyRelativeDateRules(CredentialDates& d)
{
    if (d.activationInterval <= 0 && d.expirationInterval <= 0) return false;
    // A rule that cannot be applied is reported and leaves the stored date as it was, rather than
    // writing the zero date into the credential.
    if (d.activationInterval > 0) d.activation = applyRule(d.activation, d.activationInterval, d.activationOffset).value_or(d.activation);
    // The two rules are worked out separately, so a failed activation rule does not stop this one.
    // An interval above 5 is no error: the stored date comes back cut to the host format's
    // precision.
    if (d.expirationInterval > 0) d.expiration = applyRule(d.expiration, d.expirationInterval, d.expirationOffset).value_or(d.expiration);
    return true;
}

QVariant CredentialDateForField(const QDateTime& date) { return dateValue(date); }

void ApplyRelativeDatesToCredentialInDB(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.ApplyRelativeDatesToCredentialInDB"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Connection& conn = sharedConnection();
        // The row stays locked from the read to the write, as a pessimistic cursor holds it.
        conn.BeginTrans();
        // Declared before the guard, which refers to it while being destroyed. Until the flag is
        // cleared, every way out (an error, a missing row, no rule) rolls back. On an error the
        // rollback happens during unwinding, before this procedure's frame reports it.
        bool open = true;
        core::OnExit rollback([&] { if (open) conn.RollbackTrans(); });
        QString sql = QStringLiteral(
            "select HostActivationDate, HostExpirationDate, HostExpirationUsed, HostActivationInterval, "
            "HostActivationOffset, HostExpirationInterval, HostExpirationOffset from UserCredentials where CredentialId = ?");
        // PostgreSQL takes the row lock through this clause; other engines get the statement
        // without it.
        if (conn.engine() == adodb::Engine::PostgreSQL) sql += QStringLiteral(" for update");
        adodb::Recordset rs = conn.Execute(sql, {CredentialId});
        step(2);
        if (rs.EOF_()) {
            rs.Close();
            return;
        }
        CredentialDates dates = ReadCredentialDates(rs);
        // The values are already copied into dates, so the recordset can close before the update
        // uses the same connection.
        rs.Close();
        // Without a rule the dates stay as they are: nothing to write (a batch of cards saves a
        // statement per credential).
        step(3);
        if (!ApplyRelativeDateRules(dates)) return;
        step(5);
        // Parameters bind by position: activation, expiration, then the id for the where clause.
        conn.Execute(QStringLiteral("update UserCredentials set HostActivationDate = ?, HostExpirationDate = ? where CredentialId = ?"),
                     {dateValue(dates.activation), dateValue(dates.expiration), CredentialId});
        conn.CommitTrans();
        // Cleared only after the commit has returned, so a commit that throws still meets the
        // rollback.
        open = false;
    });
}

} // namespace mPublic
