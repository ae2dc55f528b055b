/*
 * Brings a person's credentials up to date with the user-defined fields they draw on. Each pass
 * reads its rows whole, compares the field's present value with the stored one, and for a
 * difference logs, writes and queues the host's work until commit. The expiration pass runs first
 * and a reported failure in it stops the card data pass. Card data go from the joined field values
 * through code generation and a check before anything is written. Errors are caught by a frame in
 * each function, so callers learn of them through held reports or a false result, not an
 * exception.
 */
#include "person/UdfDependentCredentials.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "credentialops/ControllerOps.h"
#include "hostapi/CardFormats.h"
#include "hostapi/KeypadCodeConverter.h"
#include "person/UdfValues.h"
#include "platform/ui/Ui.h"
#include "typelib/DetailLogger.h"

#include <QLocale>

namespace mPublic {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int32_t kVorkaCodeInUse = 1336, kCardDataBoxTitle = 1338, kCardFormatRefused = 1339, kCardDataLength = 1340;
const QString kReason = QStringLiteral("UDF dependent credential change");

// Null counts as false and any other non-zero number as true, so -1 and 1 read alike.
bool isTrue(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

// A warning for the operator, shown once the transaction open on the shared connection has ended (at
// once when none is open).
void warn(const QString& text, const QString& title)
{
    // The texts are captured by value because the box may open long after the calling function has
    // returned.
    core::DB().AfterTransaction([text, title] { ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, title); });
}

// A date with its time of day as the workstation writes it; the time is left out at midnight.
QString generalDateText(const QDateTime& value)
{
    // A credential without a stored date is therefore logged with an empty old value.
    if (!value.isValid()) return QString();
    const QLocale locale;
    if (value.time() == QTime(0, 0)) return locale.toString(value.date(), QLocale::ShortFormat);
    return locale.toString(value, QLocale::ShortFormat);
}

// The format's code of the card data into VorkaCode, trailing blanks cut; the library's status.
int16_t generateCode(int16_t CardFormat, const QString& CardData, QString& VorkaCode)
{
    // The library writes into a buffer of 16 blanks. When it refuses the data, VorkaCode is left
    // holding those blanks, so a caller must look at the status before using it.
    VorkaCode = QString(16, QLatin1Char(' '));
    QByteArray buffer = VorkaCode.toLatin1();
    const int16_t status = hostapi::CreateObject<hostapi::Lumet32>()->lmt_GenerateVorkaCode(CardFormat, buffer,
                                                                                           CardData.toLatin1());
    if (status != 0) return status;
    // A code of 10 characters comes back followed by 6 blanks or nulls, which are cut here; blanks
    // at the front stay.
    QString code = QString::fromLatin1(buffer);
    while (!code.isEmpty() && (code.back() == QLatin1Char(' ') || code.back() == QChar(0))) code.chop(1);
    VorkaCode = code;
    return status;
}

// The rows of the person's credentials a step works on (one credential, or all of them).
QVector<QVariantList> credentialRows(const QString& columns, const QString& where, int32_t HostUserId, int32_t CredentialId)
{
    // Both arguments go into the SQL as they stand, so they must be fixed text and never input. A
    // filter has to end in "and ", as "IsTemplate = 0 and " does; an empty one leaves the person
    // as the sole condition. The ids are bound as parameters.
    QString sql = QStringLiteral("select %1 from UserCredentials where %2HostUserId = ?").arg(columns, where);
    QVariantList params{HostUserId};
    if (CredentialId != 0) {
        sql += QStringLiteral(" and CredentialId = ?");
        params << CredentialId;
    }
    sql += QStringLiteral(" order by CredentialId");
    adodb::Recordset rs = core::DB().Execute(sql, params);
    // Read whole before anything is written, so that the updates never meet an open read.
    QVector<QVariantList> rows = rs.ReadAll();
    rs.Close();
    return rows;
}

} // namespace

void UpdateUDFDependentCredentials(typelib::DetailLogger& Logger, int32_t HostUserId, bool Force, int32_t CredentialId)
{
    // The reason is set once for both passes and stays on the caller's logger afterwards.
    Logger.setReason(kReason);
    // Both run inside the caller's transaction: after a reported failure the card data are not tried.
    core::HeldReports failed;
    UpdateDependentCredentialsUDFExpirationDate(Logger, HostUserId, Force, CredentialId);
    if (failed.any()) return;
    UpdateDependentCredentialsUDFCardData(Logger, HostUserId, Force, CredentialId);
}

void UpdateDependentCredentialsUDFExpirationDate(typelib::DetailLogger& Logger, int32_t HostUserId, bool Force,
                                                 int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.UpdateDependentCredentialsUDFExpirationDate"));
    frame.run([&](core::Step& step) {
        step(1);
        // Rows are read by position, so these names must keep the order of the select list below:
        // Udf is 1 because HostExpirationUDF is the second column.
        enum { Id, Udf, Expiration, Used, Function, Task, Activation, Deactivated, Activated };
        const QVector<QVariantList> rows = credentialRows(
            QStringLiteral("CredentialId, HostExpirationUDF, HostExpirationDate, HostExpirationUsed, HostExpirationFunction,"
                           " HostExpirationTaskCompleted, HostActivationDate, fDeactivated, HostIsActivated"),
            QStringLiteral("IsTemplate = 0 and "), HostUserId, CredentialId);
        step(2);
        for (const QVariantList& row : rows) {
            const int16_t field = int16_t(row[Udf].toInt());
            // A null field number reads as 0, so it is skipped here like a credential that names
            // no date field.
            if (field <= 0) continue;
            step(3);
            const UdfDate fetched = FetchUDFDate(HostUserId, field);
            // A look-up that failed has been reported; the credential keeps its own date, and the others
            // are not tried, so that one cause is told once.
            if (fetched.kind == UdfDate::LookupFailed) return;
            const QDateTime current = row[Expiration].isNull() ? QDateTime() : row[Expiration].toDateTime();
            // A credential without a stored date differs from every date.
            const bool differs = !current.isValid() || current != fetched.value;
            // With a stored date equal to the field's, the credential is skipped; under Force it
            // goes on, is logged with the same old and new date, and is written and announced
            // again.
            if (!Force && !differs) continue;
            step(4);
            Logger.LogValue(QStringLiteral("CredentialExpirationDate"), generalDateText(current),
                            generalDateText(fetched.value), QString());
            const int32_t credentialId = row[Id].toInt();
            // The call below works on these copies, and the update takes the completed, activated
            // and deactivated flags from them afterwards. The date written is the fetched one, not
            // the copy in expiration.
            int32_t owner = HostUserId;
            bool used = isTrue(row[Used]);
            QDateTime expiration = fetched.value;
            int16_t function = int16_t(row[Function].toInt());
            bool taskCompleted = isTrue(row[Task]);
            QDateTime activation = row[Activation].isNull() ? QDateTime() : row[Activation].toDateTime();
            bool deactivated = isTrue(row[Deactivated]);
            bool activated = isTrue(row[Activated]);
            step(5);
            core::CredentialSupportObject()->ApplyActivationAndExpiration(owner, used, expiration, function, taskCompleted,
                                                                          activation, deactivated, activated);
            step(6);
            // The activation date, the function and the used flag serve as input to the
            // calculation and are not stored again.
            core::DB().Execute(QStringLiteral("update UserCredentials set HostExpirationDate = ?,"
                                              " HostExpirationTaskCompleted = ?, HostIsActivated = ?, fDeactivated = ?"
                                              " where CredentialId = ?"),
                               {fetched.value, taskCompleted ? 1 : 0, activated ? 1 : 0, deactivated ? 1 : 0, credentialId});
            step(7);
            // The controllers hear of an active credential, and the scheduler of every new date (also one
            // that ends the credential, whose old expiration work must go), once the write has committed.
            core::DB().AfterCommit([credentialId, activated] {
                if (activated) DownloadCredentialToAllControllers(credentialId);
                // The callback can run after the outer frame has ended, so it needs a frame of its
                // own to report a failure.
                core::ErrorFrame refresh(QStringLiteral("mPublic.UpdateDependentCredentialsUDFExpirationDate"));
                refresh.run([&](core::Step& refreshStep) {
                    refreshStep(7);
                    WriteTraceLog(QStringLiteral("Notifying scheduler to update because UDF expiration date was changed."));
                    core::Host().RefreshSchedule();
                });
            });
        }
    });
}

// Unlike the expiration pass, this one has no template filter, so marked templates are recomputed
// too.
void UpdateDependentCredentialsUDFCardData(typelib::DetailLogger& Logger, int32_t HostUserId, bool, int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.UpdateDependentCredentialsUDFCardData"));
    // A look-up that fails has been reported: its empty answer is no card data to warn about.
    core::HeldReports failed;
    frame.run([&](core::Step& step) {
        step(1);
        // Must follow the column order of the select below, as in the expiration pass.
        enum { Id, CardData, Idf, CardType, KPCode, KPCodeLength, Duress };
        const QVector<QVariantList> rows = credentialRows(
            QStringLiteral("CredentialId, HostCardData, IDF, HostCardType, KPCode, KPCodeLength, DuressDigit"), QString(),
            HostUserId, CredentialId);
        step(2);
        for (const QVariantList& row : rows) {
            const QString old = row[CardData].toString();
            // Null card data read as empty text, which lacks the mark, so such a credential is
            // passed over.
            if (!old.startsWith(UdfCardDataMark)) continue;
            const int32_t credentialId = row[Id].toInt();
            step(3);
            const QString values = FetchConcatenatedCredentialUDFValuesByUser(HostUserId, credentialId);
            // Must come before the length test: a failed look-up would otherwise look like values
            // that are too short. It ends the whole pass, whereas a wrong length skips one
            // credential.
            if (failed.any()) return;
            // The length is counted without the mark. Values "1234" and "5678" join to 8
            // characters and pass; "1234" and "567" make 7 and are refused.
            if (values.size() < MinUdfCardDataLength || values.size() > MaxUdfCardDataLength) {
                // This credential keeps its card data; the person's other credentials are still looked at.
                warn(QStringLiteral("UDF generated ") + GetResourceString(kCardDataLength) + QStringLiteral(".") + kCrLf +
                         QStringLiteral("Dependent Credential ID (") + QString::number(credentialId) +
                         QStringLiteral(") not downloaded."),
                     GetResourceString(kCardDataBoxTitle));
                continue;
            }
            const QString updated = UdfCardDataMark + values;
            // Both sides carry the mark, so values 12345678 are compared as <UDF>12345678. When
            // equal, no code is generated and nothing is downloaded.
            if (updated == old) continue;
            step(4);
            QString code;
            // The generator gets the bare values; the mark belongs to the stored form alone.
            if (!GenerateVorkaCodeEx(credentialId, values, int16_t(row[Idf].toInt()), int16_t(row[CardType].toInt()), code,
                                     row[KPCode].toString(), int16_t(row[KPCodeLength].toInt()),
                                     int16_t(row[Duress].toInt()))) {
                // False has two causes. A reported error ends the pass, while a refusal, already
                // announced by a warning, costs this credential only.
                if (failed.any()) return;
                continue;
            }
            step(5);
            // Logged once the code has been accepted, so a refused credential leaves no change
            // entry. The action names the change without giving the code.
            Logger.LogValue(QStringLiteral("CardData"), old, updated, QString());
            Logger.LogAction(QStringLiteral("VORKA value changed"));
            step(6);
            // Card data and code go in one statement, so a stored code cannot part from the data
            // it was made of.
            core::DB().Execute(QStringLiteral("update UserCredentials set HostCardData = ?, VorkaCode = ? where CredentialId = ?"),
                               {updated, code, credentialId});
            step(7);
            // Sent whether or not the credential is active, unlike the expiration pass, which
            // checks that first.
            core::DB().AfterCommit([credentialId] { DownloadCredentialToAllControllers(credentialId); });
        }
    });
}

// The result alone cannot tell a failure from fields without values, so a caller that must know
// holds the reports, as the card data pass does.
QString FetchConcatenatedCredentialUDFValuesByUser(int32_t HostUserId, int32_t CredentialId)
{
    QString joined;
    core::ErrorFrame frame(QStringLiteral("mPublic.FetchConcatenatedCredentialUDFValuesByUser"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_TSFetchConcatenatedCredentialUDFValuesByUser"),
                                                          {HostUserId, CredentialId});
        // Closes the recordset on the way out, also when reading a row throws.
        core::OnExit close([&] { rs.Close(); });
        step(2);
        for (; !rs.EOF_(); rs.MoveNext()) joined += rs.Fields(QStringLiteral("value")).toString();
    });
    return joined;
}

bool GenerateVorkaCode(int32_t CredentialId, const QString& CardData, int16_t IDF, int16_t CardFormat, QString& VorkaCode)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GenerateVorkaCode"));
    // The first argument is the answer when the body fails with an error, so an exception counts
    // as a refusal.
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const int16_t status = generateCode(CardFormat, CardData, VorkaCode);
        step(2);
        if (status != 0) {
            warn(GetResourceString(kCardFormatRefused), GetResourceString(kCardDataBoxTitle));
            return false;
        }
        step(3);
        // Runs on the trimmed code. The credential's own id goes along so that a code it already
        // holds is not taken for a clash.
        const int16_t holders = core::CredentialSupportObject()->CountVorkaCodeUsers(CredentialId, IDF, VorkaCode);
        step(4);
        // VorkaCode already holds the generated code at this point, so a caller must go by the
        // result and not by whether the text is filled.
        if (holders > 0) {
            warn(GetResourceString(kVorkaCodeInUse), GetResourceString(kCardDataBoxTitle));
            return false;
        }
        step(5);
        return true;
    });
}

bool GenerateVorkaCodeEx(int32_t CredentialId, const QString& CardData, int16_t IDF, int16_t CardFormat,
                         QString& VorkaCode, const QString& KPCode, int16_t KPCodeLength, int16_t DuressDigit)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GenerateVorkaCodeEx"));
    return frame.run(false, [&](core::Step& step) {
        const QString title = QStringLiteral("Card Data Error");
        const QString id = QString::number(CredentialId);
        step(1);
        // The check further down takes the keypad code in converted form, so the stored one is
        // trimmed and converted first; a failure here ends the call before a code is generated.
        const QString pin = hostapi::CreateObject<hostapi::KeypadCodeConverter>()->FromStored(KPCode.trimmed());
        step(2);
        const int16_t status = generateCode(CardFormat, CardData, VorkaCode);
        step(3);
        if (status != 0) {
            // The warning names the credential because one pass may refuse several, and the boxes
            // appear only after the transaction has ended.
            warn(QStringLiteral("UDF data generated invalid VORKA data for Credential ID (") + id + QStringLiteral(")") +
                     kCrLf + QStringLiteral("Credential not downloaded."),
                 title);
            return false;
        }
        step(4);
        QString errorText;
        // Judges the new code together with the keypad code, its length and the duress digit. Any
        // result other than 0 is a refusal, and errorText supplies the middle line of the warning.
        const int16_t result = core::CredentialSupportObject()->CheckDependentVorkaCode(IDF, VorkaCode, pin, KPCodeLength,
                                                                                       DuressDigit, errorText, CredentialId);
        step(5);
        if (result != 0) {
            warn(QStringLiteral("UDF generated VORKA Code for dependent Credential ID (") + id + QStringLiteral("):") + kCrLf +
                     errorText + kCrLf + QStringLiteral("Credential not downloaded."),
                 title);
            return false;
        }
        step(6);
        return true;
    });
}

} // namespace mPublic
