/*
 * Reads and writes settings kept in the database: preferences and global properties, found by name
 * without regard to case, and an enrolment-station port, found by this computer's name. The port
 * functions both ask for the computer name at each call, so a changed override takes effect at
 * once. The database reads and SavePreference run inside an ErrorFrame with a fallback answer,
 * while SaveEnrollmentStationPortAddress has no frame and lets its errors reach the caller.
 * Preference values and ports are stored loosely and go through LeadingNumber when read.
 */
#include "core/Preferences.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"

#include <QSysInfo>
#include <cmath>

namespace {

// A static inside the function is built on first use, so the setter and the reset hook work
// whatever the order in which other files' statics are initialised.
QString& computerNameOverride()
{
    static QString name;
    return name;
}

// Each test starts on the machine's own name again.
const bool computerNameResets = (core::AddResetHook([] { computerNameOverride().clear(); }), true);

// A database NULL where a value is expected is an unexpected error of the reader.
QString textOf(const QVariant& value)
{
    // The throw leaves the reader's lambda, so a NULL gives the answer for an error and not an
    // empty text or 0.
    if (value.isNull()) throw platform::ComError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Tessivar"));
    return value.toString();
}

QString numberText(double value)
{
    // Below 9.0e15 a double holds whole numbers exactly and the cast to qint64 cannot overflow.
    // This branch also avoids exponents: 1e15 becomes "1000000000000000", where the 15-digit
    // format below would give "1e+15".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

} // namespace

namespace core {

void SetLocalComputerName(const QString& name) { computerNameOverride() = name; }

// Moves i over the longest prefix that forms a number and converts only that part: " -1.5e3z"
// gives -1500.
double LeadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) { ++i; ++digits; }
    if (i < n && text[i] == QLatin1Char('.')) {
        int j = i + 1;
        int fraction = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) { ++j; ++fraction; }
        // The point is taken only with a digit on either side: "5." and ".5" are numbers, a lone
        // "." leaves digits at 0 and reads as 0.
        if (fraction > 0 || digits > 0) { i = j; digits += fraction; }
    }
    if (digits == 0) return 0.0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) ++j;
        int exponent = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) { ++j; ++exponent; }
        // An exponent mark without digits is left out, so "12em" reads 12.
        if (exponent > 0) i = j;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    // A number too large for a double, such as "1e999", fails the conversion and also reads as 0.
    return ok ? value : 0.0;
}

} // namespace core

namespace mPublic {

QString LoadPreference(const QString& name, const QString& defaultValue)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.LoadPreference"));
    QString result = defaultValue;
    return frame.run(result, [&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Value from TSPreferences where lower(Name) = lower(?)"), {name});
        step(2);
        // Only a missing row keeps the default; a stored "abc" answers "0".
        if (!rs.EOF_()) result = numberText(core::LeadingNumber(textOf(rs.Fields(QStringLiteral("Value")))));
        rs.Close();
        return result;
    });
}

bool SavePreference(const QString& name, const QString& value)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SavePreference"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto& db = core::DB();
        // The update comes first and its row count decides on the insert, so saving an existing
        // name in other capitals changes that row and adds no second one.
        int changed = db.ExecuteNonQuery(
            QStringLiteral("update TSPreferences set Value = ? where lower(Name) = lower(?)"), {value, name});
        if (changed == 0) {
            // A preference that was never stored gets its row now, so that the operator's choice is kept.
            step(2);
            changed = db.ExecuteNonQuery(QStringLiteral("insert into TSPreferences (Name, Value) values (?, ?)"),
                                         {name, value});
        }
        return changed > 0;
    });
}

QString GetGLobalProperty(const QString& name)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetGLobalProperty"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Name, Value from MiscProperties where lower(Name) = lower(?)"), {name});
        step(2);
        QString result;
        if (!rs.EOF_()) result = textOf(rs.Fields(QStringLiteral("Value")));
        rs.Close();
        return result;
    });
}

QString GetLocalComputerName()
{
    // The override wins over the environment, and both are used exactly as given, without the
    // capitals applied to the machine's name.
    if (!computerNameOverride().isEmpty()) return computerNameOverride();
    const QString fromEnvironment = qEnvironmentVariable("TESSIVAR_COMPUTER_NAME");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    // Computer names are compared exactly, and a workstation's name is written in capitals, as the
    // host product records it.
    const QString machine = QSysInfo::machineHostName().toUpper();
    return machine.isEmpty() ? QStringLiteral("WORKSTATION") : machine;
}

int16_t GetEnrollmentStationPortAddress()
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetEnrollmentStationPortAddress"));
    return frame.run(int16_t(0), [&](core::Step& step) -> int16_t {
        step(1);
        adodb::Recordset rs =
            core::DB().ExecuteProcedure(QStringLiteral("sp_FetchWorkStationByName"), {GetLocalComputerName()});
        step(2);
        if (rs.EOF_()) return 0;
        // Halves round to the even neighbour in the default rounding mode: "2.5" gives 2, "3.5"
        // gives 4.
        const double port = std::nearbyint(core::LeadingNumber(textOf(rs.Fields(QStringLiteral("EnrollmentStationPort")))));
        rs.Close();
        // Checked before the cast, because converting a double outside the range of int16_t is
        // undefined.
        if (port < -32768.0 || port > 32767.0)
            throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
        return static_cast<int16_t>(port);
    });
}

void SaveEnrollmentStationPortAddress(int16_t port)
{
    adodb::Command command;
    command.ActiveConnection = core::g_DBConnection;
    if (!command.ActiveConnection)
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                 QStringLiteral("Tessivar"));
    command.CommandText = QStringLiteral("sp_UpdateEnrollmentStationPortAddress");
    command.CreateParameter(QStringLiteral("ComputerName"), adodb::adVarWChar, adodb::adParamInput, 256,
                            GetLocalComputerName());
    command.CreateParameter(QStringLiteral("Port"), adodb::adSmallInt, adodb::adParamInput, 0, static_cast<int>(port));
    command.Execute();
}

} // namespace mPublic
