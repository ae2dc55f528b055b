/*
 * Looks up, draws and formats the values of user-defined fields. The functions that query the
 * database run inside an ErrorFrame whose first argument is what the caller gets when the body
 * throws, so a failure arrives as an ordinary result: empty text, 0, false or LookupFailed.
 * InitUDFValue finds the field's type and passes automatic fields on to the two number generators.
 * The random generator and IsUniqueUDF share one test, noOtherHolder, which throws on failure so
 * that each of them can treat errors in its own way.
 */
#include "person/UdfValues.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "person/UdfValueCodec.h"
#include "setup/UdfTypes.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

namespace {

// Kept inside a function so that it is constructed on first use, whatever order the program's
// statics start in. While it is empty, drawUniform takes the system generator.
std::function<double()>& randomDraw()
{
    static std::function<double()> draw;
    return draw;
}

// The result must stay below 1, because GetUDFAutoUniqueNumber scales it without a clamp: a draw
// of exactly 1.0 would give 1073741824, one above MaxAutoUniqueNumber.
double drawUniform()
{
    if (randomDraw()) return randomDraw()();
    return QRandomGenerator::system()->generateDouble();
}

// The uniqueness test itself; a failure reaches the caller, which reports it.
bool noOtherHolder(int32_t hostUserId, int16_t fieldNo, const QString& value)
{
    adodb::Command cmd;
    cmd.ActiveConnection = core::g_DBConnection;
    cmd.CommandText = QStringLiteral("qrv_TSFetchMatchingUDFFieldValues");
    cmd.CreateParameter(QStringLiteral("HostUserId"), adodb::adInteger, adodb::adParamInput, 0, hostUserId);
    cmd.CreateParameter(QStringLiteral("FieldNo"), adodb::adInteger, adodb::adParamInput, 0, int32_t(fieldNo));
    cmd.CreateParameter(QStringLiteral("Value"), adodb::adVarWChar, adodb::adParamInput, setup::MaxUDFValueLength, value);
    adodb::Recordset rs = cmd.Execute();
    // The procedure's rows are the other holders, so an empty result means the value is free.
    // Their contents are not read.
    const bool unique = rs.EOF_();
    rs.Close();
    return unique;
}

// The statement must name its result column "count", since the value is fetched by that name.
int16_t countOf(const QString& sql, const QVariantList& params)
{
    adodb::Recordset rs = core::DB().Execute(sql, params);
    const int16_t n = rs.EOF_() ? int16_t(0) : static_cast<int16_t>(rs.Fields(QStringLiteral("count")).toInt());
    rs.Close();
    return n;
}

} // namespace

namespace core {
void SetUdfRandomForTests(std::function<double()> draw) { randomDraw() = std::move(draw); }
}

namespace mPublic {

// With Generate, a sequential field uses up a number at once, whether or not the record is saved
// later. A generator that fails returns 0, which comes back here as the text "0" and not as an
// empty value.
QString InitUDFValue(int16_t FieldNo, bool Generate, bool ShowUniqueMarkers)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.InitUDFValue"));
    return frame.run(QString(), [&](core::Step& step) -> QString {
        step(1);
        adodb::Recordset rs =
            core::DB().Execute(QStringLiteral("select Type from UserDefinedFieldSetup where FieldNo = ?"), {int32_t(FieldNo)});
        // A field number without a definition has no type to go by and gets empty text.
        if (rs.EOF_()) return QString();
        const int type = rs.Fields(QStringLiteral("Type")).toInt();
        rs.Close();
        step(2);
        switch (type) {
        case setup::UDFT_AutoUniqueNumber:
            // The record has no id yet, so UnsavedPersonId makes every stored person count in the
            // uniqueness test.
            return Generate ? QString::number(GetUDFAutoUniqueNumber(UnsavedPersonId, FieldNo)) : UdfTemplateMarker::AutoUnique;
        case setup::UDFT_AutoSequentialNumber:
            return Generate ? QString::number(GetUDFAutoSequentialNumber(FieldNo)) : UdfTemplateMarker::AutoSequential;
        case setup::UDFT_UniqueText:
            return ShowUniqueMarkers ? UdfTemplateMarker::UniqueText : QString();
        case setup::UDFT_UniqueNumber:
            return ShowUniqueMarkers ? UdfTemplateMarker::UniqueNumber : QString();
        default:
            return QString();
        }
    });
}

int32_t GetUDFAutoUniqueNumber(int32_t HostUserId, int16_t FieldNo)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetUDFAutoUniqueNumber"));
    return frame.run(int32_t(0), [&](core::Step& step) -> int32_t {
        // A database that keeps failing ends the draw: three failed tests in a row raise the last failure,
        // which the frame reports once.
        constexpr int kFailuresInARow = 3;
        // Counts failures in a row only. A test that completes but finds the number taken sets it
        // back to 0 and the loop draws again.
        int failures = 0;
        for (;;) {
            step(2);
            const double r = drawUniform();
            // Maps [0, 1) onto 1 to 1073741823: a draw of 0 gives 1, 0.5 gives floor(536870911.5)
            // + 1 = 536870912, and the largest draw below 1 gives 1073741823.
            const int32_t n = 1 + static_cast<int32_t>(std::floor(r * MaxAutoUniqueNumber));
            step(3);
            try {
                if (noOtherHolder(HostUserId, FieldNo, QString::number(n))) return n;
                failures = 0;
            } catch (...) {
                if (++failures >= kFailuresInARow) throw;
            }
        }
    });
}

// The counter holds the last number handed out: 41 becomes 42 and 42 is returned. A counter that
// is still null counts as 0, so the first number is 1.
int32_t GetUDFAutoSequentialNumber(int16_t FieldNo)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetUDFAutoSequentialNumber"));
    return frame.run(int32_t(0), [&](core::Step& step) -> int32_t {
        step(1);
        // Read and advanced in one statement: two workstations drawing at once get two numbers.
        const QVariant next = core::DB().ExecuteScalar(
            QStringLiteral("update UserDefinedFieldSetup set AutoSequentialValue = coalesce(AutoSequentialValue, 0) + 1"
                           " where FieldNo = ? returning AutoSequentialValue"),
            {int32_t(FieldNo)});
        step(2);
        // Null means that no definition row matched and nothing was counted up.
        return next.isNull() ? 0 : next.toInt();
    });
}

bool IsUniqueUDF(int32_t HostUserId, int16_t FieldNo, const QString& Value)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsUniqueUDF"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        return noOtherHolder(HostUserId, FieldNo, Value);
    });
}

QString GetUDFCaption(int16_t FieldNo)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetUDFCaption"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        adodb::Recordset rs =
            core::DB().Execute(QStringLiteral("select Caption from UserDefinedFieldSetup where FieldNo = ?"), {int32_t(FieldNo)});
        return rs.EOF_() ? QString() : rs.Fields(QStringLiteral("Caption")).toString();
    });
}

QDateTime NoUdfDate() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); }

UdfDate FetchUDFDate(int32_t HostUserId, int16_t FieldNo)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.FetchUDFDate"));
    return frame.run(UdfDate{UdfDate::LookupFailed, QDateTime()}, [&](core::Step& step) {
        step(1);
        // The answer for a missing row, an empty value and text that is no stored date alike. A
        // failed query gets the frame's LookupFailed instead, so callers can tell the two apart.
        UdfDate result{UdfDate::NoDate, NoUdfDate()};
        step(2);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select Value from UserDefinedFields where UserID = ? and FieldNo = ?"), {HostUserId, int32_t(FieldNo)});
        if (rs.EOF_()) return result;
        const QString value = rs.Fields(QStringLiteral("Value")).toString().trimmed();
        rs.Close();
        step(3);
        // Only yyyy-mm-dd is read here. A value left in another form counts as no date rather than
        // being interpreted by a date pattern.
        const QDate date = UdfValueCodec::ReadStoredDate(value);
        if (!date.isValid()) return result;
        // The last minute keeps the whole day inside the period: 2024-05-31 becomes 2024-05-31
        // 23:59:00.
        return UdfDate{UdfDate::Date, QDateTime(date, QTime(23, 59, 0))};
    });
}

// The order comes from the list, not from the rows. With "7,3" and rows 3 = "B" and 7 = "A" the
// result is "AB"; an entry listed twice is added twice.
QString FetchConcatenatedUDFValues(int32_t CredentialId, const QString& FieldList)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.FetchConcatenatedUDFValues"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        if (FieldList.isEmpty()) return QString();
        step(2);
        const QStringList entries = FieldList.split(QLatin1Char(','));
        adodb::Recordset rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_TSFetchConcatenatedCredentialUDFValues"),
                                                          {CredentialId, FieldList});
        const QVector<QVariantList> rows = rs.ReadAll();
        // A column that is not found stays at -1, for which row.value gives a null variant.
        // Without a FieldNo column every row is therefore skipped and the result is empty.
        int fieldColumn = -1, valueColumn = -1;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            if (rs.FieldName(i).compare(QStringLiteral("FieldNo"), Qt::CaseInsensitive) == 0) fieldColumn = i;
            if (rs.FieldName(i).compare(QStringLiteral("value"), Qt::CaseInsensitive) == 0) valueColumn = i;
        }
        step(3);
        QString joined;
        for (const QString& entry : entries) {
            for (const QVariantList& row : rows) {
                // Entries are compared as text with the plain decimal number, so "07" or " 7" does
                // not match field 7.
                if (row.value(fieldColumn).isNull() || QString::number(row.value(fieldColumn).toInt()) != entry) continue;
                joined += row.value(valueColumn).toString();
                break;
            }
        }
        return joined;
    });
}

QString ShownUdfValue(int type, const QString& stored)
{
    if (type != setup::UDFT_Date) return stored;
    const QDate date = UdfValueCodec::ReadStoredDate(stored);
    // Any other text stays on view as stored: a field whose type became a date keeps what it held, and
    // the operator sees it rather than an empty box that the next save would write back.
    return date.isValid() ? UdfValueCodec::LocalDateText(date) : stored;
}

// The low byte is red, the next green, the third blue, and the top byte is ignored: 0x00204080
// gives red 0x80, green 0x40, blue 0x20.
QColor UdfCaptionColor(int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

int16_t GetNumberOfUDFs()
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetNumberOfUDFs"));
    return frame.run(int16_t(0), [&](core::Step& step) {
        step(1);
        return countOf(QStringLiteral("select count(FieldNo) as count from UserDefinedFieldSetup"), {});
    });
}

int16_t GetNumberOfUDFsForTab(int16_t Tab)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetNumberOfUDFsForTab"));
    return frame.run(int16_t(0), [&](core::Step& step) {
        step(1);
        return countOf(QStringLiteral("select count(FieldNo) as count from UserDefinedFieldSetup where Tab = ?"),
                       {int32_t(Tab)});
    });
}

} // namespace mPublic
