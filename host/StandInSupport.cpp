/*
 * Answers the credential editor's questions by querying UserCredentials over a connection handed
 * in from outside, and finds display names for credential functions and indexed commands. Both
 * support objects keep their own connection and host pointer; a look-up that reaches the database
 * without a connection throws, while code that needs a text from the host tests for a missing host
 * first. The two VORKA code checks share one count, and the two keypad look-ups share one
 * conversion to the stored form. Activation and expiration use no database: they depend on the
 * arguments and the replaceable clock alone.
 */
#include "host/StandInSupport.h"

#include "host/StandInCredentialFunction.h"
#include "host/StandInKeypadCodes.h"

#include "platform/ui/Ui.h"

namespace host {

namespace {
// Never returns, so callers can use the connection right after their null test without an else
// branch.
[[noreturn]] void notConnected(const char* who)
{
    throw platform::ComError(platform::errnum::AutomationException, QStringLiteral("DBConnection is not set."),
                             QLatin1String(who));
}

// The host's own texts, customisable as every message is.
constexpr int32_t kVorkaCodeInUse = 90301;

// Returned by reference, so the setter replaces the very object that SupportClockNow calls. Being
// local to the function, it is built at first use and doesn't depend on the start-up order of
// other statics.
std::function<QDateTime()>& supportClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QString storedForm(const QString& typed) { return StandInKeypadCodeConverter().ToStored(typed); }
} // namespace

// The test comes first because calling an empty std::function throws.
QDateTime SupportClockNow() { return supportClock() ? supportClock()() : QDateTime::currentDateTime(); }
void SetSupportClockForTests(std::function<QDateTime()> clock) { supportClock() = std::move(clock); }

void StandInCredentialSupport::setDBConnection(adodb::ConnectionPtr connection)
{
    connection_ = std::move(connection);
    // Passes the member on, as the parameter has been moved from by now.
    SetOutsideObjectConnection(connection_);
}

adodb::Connection& StandInCredentialSupport::db()
{
    if (!connection_) notConnected("CredentialSupport");
    return *connection_;
}

// The credential's own row is left out, so saving it again with an unchanged code counts nothing.
// With a code held by credentials 5 and 9 and by template 12, asking for 5 gives 1.
int16_t StandInCredentialSupport::CountVorkaCodeUsers(int32_t credentialId, int16_t, const QString& vorkaCode)
{
    const QString code = vorkaCode.trimmed();
    // Returns before db() is called, so an empty code needs no connection.
    if (code.isEmpty()) return 0;
    // "+IsTemplate" keeps the template flag out of index choice: the code's own index finds its few rows,
    // where the flag's index would walk every credential.
    // Read by value through a kept statement (a batch asks once per card).
    const QVector<QVariantList> n = db().ExecuteRows(QStringLiteral("select count(*) from UserCredentials where VorkaCode = ?"
                                                                    " and CredentialId <> ? and +IsTemplate = 0"),
                                                     {code, credentialId});
    // Limited before the cast: 40000 users give 32767, where a bare conversion to 16 bits would
    // wrap to a negative number.
    return int16_t(qMin(n.isEmpty() ? 0 : n[0].value(0).toInt(), 32767));
}

bool StandInCredentialSupport::CheckBeforeSave(int32_t credentialId, int16_t idf, const QString& vorkaCode, const QString&,
                                               int16_t, int16_t, int32_t)
{
    if (idf < 2) return false;   // no card: nothing to compare
    if (CountVorkaCodeUsers(credentialId, idf, vorkaCode) == 0) return false;
    QString text;
    if (host_) text = host_->GRS(kVorkaCodeInUse, vorkaCode.trimmed(), {}, {}, {}, {}, {}, {}, {}, {});
    // Used when there is no host or its text is empty, so the user always sees a reason for the
    // refusal.
    if (text.isEmpty()) text = QStringLiteral("The VORKA code %1 is already used by another credential.").arg(vorkaCode.trimmed());
    ui::MsgBox(text, ui::vbExclamation, QStringLiteral("Pelmark Electronics"));
    return true;
}

// The result is inverted against a plain yes: 0 for Yes, 1 for No, and 1 without a question when
// ask is false.
int16_t StandInCredentialSupport::ConfirmDuplicatePIN(int32_t messageId, int32_t, bool ask, int32_t)
{
    if (!ask) return 1;
    const QString text = host_ ? host_->GRS(messageId, {}, {}, {}, {}, {}, {}, {}, {}, {}) : QString();
    return ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion, QStringLiteral("Pelmark Electronics")) == ui::vbYes ? 0 : 1;
}

bool StandInCredentialSupport::IsGeneratedPINInUse(int32_t credentialId, int16_t, const QString& code, const QString&)
{
    if (code.trimmed().isEmpty()) return false;
    auto rs = db().Execute(QStringLiteral("select count(*) from UserCredentials where KPCode = ? and CredentialId <> ?"
                                          " and IsTemplate = 0"),
                           {storedForm(code), credentialId});
    return !rs.EOF_() && rs.Fields(0).toInt() > 0;
}

// holderId is written only when the result is true; otherwise the caller's value stays. With
// several holders the lowest id wins: 14 and 8 give 8.
bool StandInCredentialSupport::FindPINUser(int32_t credentialId, int16_t, const QString& pin, const QString&, int32_t,
                                           int32_t& holderId)
{
    if (pin.trimmed().isEmpty()) return false;
    // The holder is the credential that holds the code, not its owner.
    auto rs = db().Execute(QStringLiteral("select CredentialId from UserCredentials where KPCode = ? and CredentialId <> ?"
                                          " and IsTemplate = 0 order by CredentialId"),
                           {storedForm(pin), credentialId});
    if (rs.EOF_()) return false;
    holderId = rs.Fields(0).toInt();
    return true;
}

void StandInCredentialSupport::CredentialStored(int32_t, const QString&, const QString&, uint8_t, uint8_t)
{
    // The host keeps no copy of its own: the row in UserCredentials is the record.
}

void StandInCredentialSupport::ApplyActivationAndExpiration(int32_t& hostUserId, bool& hostExpirationUsed,
                                                            QDateTime& hostExpirationDate, int16_t& hostExpirationFunction,
                                                            bool& hostExpirationTaskCompleted, QDateTime& hostActivationDate,
                                                            bool& fDeactivated, bool& hostIsActivated)
{
    // Read once, so that both comparisons below judge the same moment.
    const QDateTime now = SupportClockNow();
    const bool activationReached = !hostActivationDate.isValid() || now >= hostActivationDate;
    // The moment itself counts as expired: an expiration at 08:00 takes effect at 08:00:00.
    const bool expired = hostExpirationUsed && hostExpirationDate.isValid() && now >= hostExpirationDate;
    // Set before the switch, because action 1 must be able to override it. An expired credential
    // with action 1 ends up not activated even though its activation date has passed.
    hostIsActivated = activationReached;
    hostExpirationTaskCompleted = expired;
    if (!expired) return;
    switch (hostExpirationFunction) {
    case 0:   // disable
        fDeactivated = true;
        break;
    case 1:   // delete from the controllers
        hostIsActivated = false;
        break;
    case 3:   // disable and unassign
        fDeactivated = true;
        hostUserId = -1;
        break;
    default:  // 2, move to a door group: the scheduler's work
        break;
    }
}

// Unlike CheckBeforeSave it shows no message box and doesn't test idf: the caller gets the text in
// errorText, which is left empty when the result is 0.
int16_t StandInCredentialSupport::CheckDependentVorkaCode(int16_t idf, const QString& vorkaCode, const QString&, int16_t,
                                                          int16_t, QString& errorText, int32_t credentialId)
{
    errorText.clear();
    if (CountVorkaCodeUsers(credentialId, idf, vorkaCode) == 0) return 0;
    if (host_) errorText = host_->GRS(kVorkaCodeInUse, vorkaCode.trimmed(), {}, {}, {}, {}, {}, {}, {}, {});
    if (errorText.isEmpty())
        errorText = QStringLiteral("The VORKA code %1 is already used by another credential.").arg(vorkaCode.trimmed());
    return 1;
}

void StandInFunctionSupport::Initialize(adodb::ConnectionPtr connection, hostapi::NTConnectionPtr host)
{
    connection_ = std::move(connection);
    host_ = std::move(host);
}

QString StandInFunctionSupport::GetFunctionName(int16_t functionNumber)
{
    if (!connection_) notConnected("FunctionSupport");
    auto rs = connection_->Execute(QStringLiteral("select r.Value, r.DefaultValue from HostUserFunctions f"
                                                  " inner join ResourceStrings r on r.ResourceID = f.Resourceid"
                                                  " where f.FunctionIndex = ?"),
                                   {functionNumber});
    // The inner join gives no row when either the function or its text is missing, so an unknown
    // function 99 is named "Function 99".
    if (rs.EOF_()) return QStringLiteral("Function %1").arg(functionNumber);
    const QString custom = rs.Fields(0).toString();
    // The site's own text counts only while the host allows customising and the text isn't empty;
    // otherwise the default is returned.
    if (host_ && host_->EnableCustomize() && !custom.isEmpty()) return custom;
    return rs.Fields(1).toString();
}

// The texts are numbered consecutively: command 1 reads 1737 and command 12 reads 1748. The range
// isn't checked here, so callers must keep to 1 to 12 or another text may be fetched.
QString IndexedCommandName(hostapi::NTConnection* host, int number)
{
    constexpr int32_t kFirstIndexedCommandText = 1737;   // the names of indexed commands 1 to 12
    QString name = host ? host->GRS(kFirstIndexedCommandText + number - 1, QString::number(number), {}, {}, {}, {}, {}, {}, {}, {})
                        : QString();
    if (name.isEmpty()) name = QStringLiteral("Indexed Command %1").arg(number);
    return name;
}

bool StandInFunctionSupport::IsDoorGroupFunction(int16_t n) { return (n >= 1 && n <= 3) || (n >= 20 && n <= 27); }

} // namespace host
