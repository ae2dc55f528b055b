/*
 * Creates credentials from a template through a stored procedure, then corrects the dates and
 * activation flags that the new row took over from the template. There are two ways to the same
 * stored result. AutoAddCredentialFromIDF2Template works on the new row in the database for each
 * credential, while TemplateCopier reads the template once, computes in memory and writes at most
 * one update per credential. The copier falls back to the first way when it could not read the
 * template inside an open transaction. In both, a failure while a correction is written is
 * reported, and the new id is still returned.
 */
#include "credentialops/CredentialFromTemplate.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "hostapi/OutsideObjects.h"

namespace mPublic {

namespace {
// Goes to the stored procedure as the new row's owner and, in TemplateCopier::Add, into the
// activation rules. The two uses must agree, because applyActivation takes the owner from the
// stored row instead.
constexpr int32_t kUnassignedOwner = -1;

// The new row holds the template's activation flag; the credential's own dates decide it, as they do
// for a credential saved in the editor, so one that starts next week is not stored as active.
void applyActivation(int32_t credentialId)
{
    adodb::Connection& db = core::DB();
    adodb::Recordset rs = db.Execute(QStringLiteral("select HostUserId, HostExpirationUsed, HostExpirationDate,"
                                                    " HostExpirationFunction, HostExpirationTaskCompleted, HostActivationDate,"
                                                    " fDeactivated, HostIsActivated from UserCredentials where CredentialId = ?"),
                                     {credentialId});
    if (rs.EOF_()) return;
    // A null column becomes an invalid QDateTime, which stands for "no date" in the call below.
    auto date = [&](const char* column) {
        const QVariant v = rs.Fields(QString::fromLatin1(column));
        return v.isNull() ? QDateTime() : v.toDateTime();
    };
    auto on = [&](const char* column) { return rs.Fields(QString::fromLatin1(column)).toInt() != 0; };
    int32_t owner = rs.Fields(QStringLiteral("HostUserId")).toInt();
    bool used = on("HostExpirationUsed");
    QDateTime expiration = date("HostExpirationDate");
    int16_t function = int16_t(rs.Fields(QStringLiteral("HostExpirationFunction")).toInt());
    bool taskCompleted = on("HostExpirationTaskCompleted");
    QDateTime activation = date("HostActivationDate");
    bool deactivated = on("fDeactivated");
    bool activated = on("HostIsActivated");
    rs.Close();
    // The call works on these local variables and changes them in place. Only the three flags are
    // written back below; whatever it leaves in the owner, the dates or the function is dropped.
    core::CredentialSupportObject()->ApplyActivationAndExpiration(owner, used, expiration, function, taskCompleted,
                                                                  activation, deactivated, activated);
    db.Execute(QStringLiteral("update UserCredentials set HostIsActivated = ?, HostExpirationTaskCompleted = ?,"
                              " fDeactivated = ? where CredentialId = ?"),
               {activated ? 1 : 0, taskCompleted ? 1 : 0, deactivated ? 1 : 0, credentialId});
}

// The stored procedure's new credential: its id, 0 when there is no such template.
int32_t createFromTemplate(int32_t TemplateId, const QString& VorkaCode, const QString& CardData, const QString& CardRef,
                           core::Step& step)
{
    // Steps 1 to 3 belong to this function and its callers go on with 4, so a reported step number
    // points to one place in the whole sequence.
    step(1);
    core::DB();   // no shared connection: reported like any other error
    adodb::Command command;
    command.ActiveConnection = core::g_DBConnection;
    command.CommandText = QStringLiteral("qrv_CreateUserCredentialFromTemplate");
    step(2);
    command.CreateParameter(QStringLiteral("FromId"), adodb::adInteger, adodb::adParamInput, 0, TemplateId);
    // The output parameter: it starts at 0 and is read back by name after Execute, so its name
    // here and in the return statement must stay the same.
    command.CreateParameter(QStringLiteral("NewId"), adodb::adInteger, adodb::adParamOutput, 0, 0);
    command.CreateParameter(QStringLiteral("HostUserId"), adodb::adInteger, adodb::adParamInput, 0, kUnassignedOwner);
    command.CreateParameter(QStringLiteral("KPCode"), adodb::adVarChar, adodb::adParamInput, 50, QString());
    command.CreateParameter(QStringLiteral("VorkaCode"), adodb::adVarChar, adodb::adParamInput, 50, VorkaCode);
    command.CreateParameter(QStringLiteral("CardData"), adodb::adVarChar, adodb::adParamInput, 50, CardData);
    command.CreateParameter(QStringLiteral("CardRef"), adodb::adVarChar, adodb::adParamInput, 50, CardRef);
    command.Execute();
    step(3);
    return command[QStringLiteral("NewId")].Value.toInt();
}

} // namespace

// Once the row exists, two corrections follow, each working on the database. An id of 0 skips both
// and is returned as it is; -1 comes only from the outer frame, when an error reached it.
int32_t AutoAddCredentialFromIDF2Template(int32_t TemplateId, const QString& VorkaCode, const QString& CardData,
                                          const QString& CardRef)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.AutoAddCredentialFromIDF2Template"));
    return frame.run(int32_t(-1), [&](core::Step& step) -> int32_t {
        const int32_t newId = createFromTemplate(TemplateId, VorkaCode, CardData, CardRef, step);
        step(4);
        // Reports its own failures; the credential exists by now, so its id is still the answer.
        if (newId > 0) ApplyRelativeDatesToCredentialInDB(newId);
        step(5);
        // Has to come after the relative dates: applyActivation reads the row again and judges it
        // by the dates stored there. In the other order the flags would follow the template's
        // dates.
        if (newId > 0) {
            // A frame of its own keeps an error in here from reaching the outer one, which would
            // answer -1 for a credential that exists.
            core::ErrorFrame activation(QStringLiteral("mPublic.AutoAddCredentialFromIDF2Template"));
            activation.run([&](core::Step& activationStep) {
                activationStep(5);
                applyActivation(newId);
            });
        }
        step(6);
        return newId;
    });
}

// Errors are swallowed because a copier that read nothing still works: m_Known stays false and Add
// takes the slower way. The copier must be made after the transaction has begun and be used only
// within it.
TemplateCopier::TemplateCopier(int32_t TemplateId) : m_TemplateId(TemplateId)
{
    core::IgnoreErrors([&] {
        adodb::Connection& db = core::DB();
        if (db.TransactionDepth() == 0) return;   // outside a transaction nothing holds the template still
        // The IsTemplate condition means that the id of an ordinary credential finds no row here,
        // which leaves m_Known false.
        QString sql = QStringLiteral("select HostDescription, HostExpirationUsed, HostExpirationFunction,"
                                     " HostExpirationTaskCompleted, fDeactivated, HostIsActivated, HostActivationDate,"
                                     " HostExpirationDate, HostActivationInterval, HostActivationOffset, HostExpirationInterval,"
                                     " HostExpirationOffset from UserCredentials where CredentialId = ? and IsTemplate = 1");
        // SQLite's open transaction already keeps every other writer out.
        if (db.engine() == adodb::Engine::PostgreSQL) sql += QStringLiteral(" for share");
        adodb::Recordset rs = db.Execute(sql, {TemplateId});
        if (rs.EOF_()) return;
        auto on = [&](const char* column) { return rs.Fields(QString::fromLatin1(column)).toInt() != 0; };
        const QVariant name = rs.Fields(QStringLiteral("HostDescription"));
        if (!name.isNull()) m_Name = name.toString();
        m_Settings.expirationUsed = on("HostExpirationUsed");
        m_Settings.expirationFunction = int16_t(rs.Fields(QStringLiteral("HostExpirationFunction")).toInt());
        m_Settings.taskCompleted = on("HostExpirationTaskCompleted");
        m_Settings.deactivated = on("fDeactivated");
        m_Settings.activated = on("HostIsActivated");
        // The date, interval and offset columns of the select are there for this call; the lines
        // above do not use them.
        m_Dates = ReadCredentialDates(rs);
        rs.Close();
        // Set last, so that an error in any line above leaves it false and Add never computes from
        // half-read settings.
        m_Known = true;
    });
}

// Gives the same result as the fallback without reading the new row back: the procedure copies the
// template's values, and those are already in m_Settings and m_Dates.
int32_t TemplateCopier::Add(const QString& VorkaCode, const QString& CardData, const QString& CardRef)
{
    if (!m_Known) return AutoAddCredentialFromIDF2Template(m_TemplateId, VorkaCode, CardData, CardRef);
    core::ErrorFrame frame(QStringLiteral("mPublic.AutoAddCredentialFromIDF2Template"));
    return frame.run(int32_t(-1), [&](core::Step& step) -> int32_t {
        const int32_t newId = createFromTemplate(m_TemplateId, VorkaCode, CardData, CardRef, step);
        if (newId <= 0) return newId;
        step(4);
        // The new row holds the template's dates and flags: worked out here, and written only where they
        // come out different, in one statement.
        CredentialDates dates = m_Dates;
        // Works on a copy, since m_Dates must keep the template's own dates for the next
        // credential of the batch.
        const bool datesChanged = ApplyRelativeDateRules(dates);
        step(5);
        int32_t owner = kUnassignedOwner;
        // Local copies again, because the call below changes its arguments. The originals in
        // m_Settings are needed for the comparison after it and for the next Add.
        bool used = m_Settings.expirationUsed;
        QDateTime expiration = dates.expiration;
        int16_t function = m_Settings.expirationFunction;
        bool taskCompleted = m_Settings.taskCompleted;
        QDateTime activation = dates.activation;
        bool deactivated = m_Settings.deactivated;
        bool activated = m_Settings.activated;
        core::CredentialSupportObject()->ApplyActivationAndExpiration(owner, used, expiration, function, taskCompleted,
                                                                      activation, deactivated, activated);
        // The row already holds the template's values, so equal results need no write. If the
        // template is stored as activated and the rules answer not activated, the second test
        // fails and the update runs, even with unchanged dates.
        if (!datesChanged && activated == m_Settings.activated && taskCompleted == m_Settings.taskCompleted &&
            deactivated == m_Settings.deactivated)
            return newId;
        // Reports its own failure; the credential exists by now, so its id is still the answer.
        core::ErrorFrame update(QStringLiteral("mPublic.AutoAddCredentialFromIDF2Template"));
        update.run([&](core::Step& updateStep) {
            updateStep(5);
            // The dates come from the relative rules, not from the expiration and activation
            // variables handed to the activation call, just as applyActivation stores none of that
            // call's dates.
            core::DB().Execute(QStringLiteral("update UserCredentials set HostActivationDate = ?, HostExpirationDate = ?,"
                                              " HostIsActivated = ?, HostExpirationTaskCompleted = ?, fDeactivated = ?"
                                              " where CredentialId = ?"),
                               {CredentialDateForField(dates.activation), CredentialDateForField(dates.expiration),
                                activated ? 1 : 0, taskCompleted ? 1 : 0, deactivated ? 1 : 0, newId});
        });
        step(6);
        return newId;
    });
}

} // namespace mPublic
