/*
 * Changes stored credentials, answers questions about their state, and tells the controllers that
 * hold them by queueing commands in a host batch. The operations that only send a command share
 * one path: find the holding controllers, queue the command for each, log an event if there is
 * one, end the batch. Setting an option writes the row under a lock before it queues, because the
 * command carries only the credential's id. Deleting turns this round: it reads the controllers
 * first, deletes in a transaction and queues once that is committed. The status queries read the
 * database each time and keep nothing.
 */
#include "credentialops/ControllerOps.h"

#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/Guards.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"

#include <QDateTime>
#include <QVector>

namespace mPublic {

namespace {

// HeldLock gets this number together with the credential's id, so it has to name the same lock
// that LockCredential takes.
constexpr int16_t kCredentialLock = 17;
const QString kCredential = QStringLiteral("Credential");

// Null counts as false and any nonzero number as true, so a flag stored as 1 or as -1 reads the
// same.
bool isTrue(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

QString descriptionOf(int32_t credentialId)
{
    auto rs = core::DB().Execute(QStringLiteral("select HostDescription from UserCredentials where CredentialId = ?"),
                                 {credentialId});
    // A missing row gives an empty description; for credential 12 the event text is then "12: ".
    return rs.EOF_() ? QString() : rs.Fields(0).toString();
}

// One command to every controller that holds the credential, in the order the database gives them.
void queueToHoldingControllers(core::HostBatch& batch, int32_t credentialId, const QString& command)
{
    // The batch is only filled here; ending it is left to the caller. A credential that no
    // controller holds adds nothing.
    auto rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchControllerInfoForCredential"), {credentialId});
    // Closes the recordset also when adding a command throws halfway through the rows.
    core::OnExit close([&] { rs.Close(); });
    for (; !rs.EOF_(); rs.MoveNext())
        batch.controllers().Add(rs.Fields(QStringLiteral("ControllerID")).toInt()).commandSets().Add(command, credentialId);
}

// The fan-out of the queueing operations: the batch, the commands, the operation's own event inside the
// batch, and the batch ended on every exit.
template <class Event>
void fanOut(const QString& reportName, int32_t credentialId, const QString& command, Event&& logEvent)
{
    core::ErrorFrame frame(reportName);
    frame.run([&](core::Step& step) {
        step(1);
        core::HostBatch batch;
        step(2);
        queueToHoldingControllers(batch, credentialId, command);
        step(5);
        // Runs after the commands are queued, so a failure while queueing leaves no event that
        // claims the operation was done.
        logEvent();
        step(6);
        batch.end();
    });
}

// A missing row reads as not activated. There is no error frame here, so a database error goes to
// the frame of the calling function.
bool readActivated(int32_t credentialId)
{
    auto rs = core::DB().Execute(QStringLiteral("select HostIsActivated from UserCredentials where CredentialId = ?"),
                                 {credentialId});
    return !rs.EOF_() && isTrue(rs.Fields(0));
}

} // namespace

void DownloadCredentialToAllControllers(int32_t CredentialId)
{
    // The empty callback means that this operation logs no event of its own.
    fanOut(QStringLiteral("mPublic.DownloadCredentialToAllControllers"), CredentialId, ControllerCommand::ReplaceCredential,
           [] {});
}

void ForgivePassbackForCredential(int32_t CredentialId)
{
    // The callback may capture by reference, since fanOut calls it before it returns. The
    // description is read only at that point, after the commands are queued.
    fanOut(QStringLiteral("mPublic.ForgivePassbackForCredential"), CredentialId, ControllerCommand::ForgivePassback, [&] {
        core::Host().LogEvent(QStringLiteral("Forgave"), kCredential, CredentialId,
                              QString::number(CredentialId) + QStringLiteral(": ") + descriptionOf(CredentialId),
                              CredentialEventCode::ForgavePassback);
    });
}

// Sends the command and logs it but writes no column; the stored DisabledByCodeTamper flag is
// changed through SetCredentialOption.
void ForgiveDisableByCodeTamperForCredential(int32_t CredentialId)
{
    fanOut(QStringLiteral("mPublic.ForgiveDisableByCodeTamperForCredential"), CredentialId,
           ControllerCommand::ForgiveDisabledByCodeTamper, [&] {
               core::Host().LogEvent(QStringLiteral("Forgave"), kCredential, CredentialId,
                                     QString::number(CredentialId) + QStringLiteral(": ") + descriptionOf(CredentialId),
                                     CredentialEventCode::ForgaveCodeTamper);
           });
}

void ResetCredentialCount(int32_t CredentialId)
{
    // The event text here is the id alone, without the description the two forgive operations add.
    fanOut(QStringLiteral("mPublic.ResetCredentialCount"), CredentialId, ControllerCommand::ResetCredentialCount, [&] {
        core::Host().LogEvent(QStringLiteral("Reset"), kCredential, CredentialId, QString::number(CredentialId),
                              CredentialEventCode::CountReset);
    });
}

// Sets one flag of a credential, chosen by keyword. False means that the lock was refused or that
// the host-disable option does not apply; an unknown keyword throws instead.
bool SetCredentialOption(int32_t CredentialId, const QString& Option, bool Value)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.SetCredentialOption"));
    return frame.run(false, [&](core::Step& step) {
        step(2);
        if (!LockCredential(CredentialId, false)) return false;   // the lock procedure has said why
        // Created only once the lock is held, and needed from here on because the code below can
        // leave early by a return or an exception.
        core::HeldLock lock(kCredentialLock, CredentialId);
        step(3);
        // Makes the keyword match regardless of the caller's upper or lower case; the
        // CredentialOption constants must therefore be upper case themselves.
        const QString keyword = Option.toUpper();
        QString column;
        if (keyword == CredentialOption::Tag) {
            column = QStringLiteral("fTagUser");
        } else if (keyword == CredentialOption::Alert) {
            column = QStringLiteral("fAlertUser");
        } else if (keyword == CredentialOption::DisabledByCodeTamper) {
            column = QStringLiteral("DisabledByCodeTamper");
        } else if (keyword == CredentialOption::DisableByHost) {
            column = QStringLiteral("fDeactivated");
            // These starting values are the refusing pair, the same one
            // GetActivationExpiredStatusFromDB leaves when it finds no row.
            bool activated = false, expired = true;
            GetActivationExpiredStatusFromDB(CredentialId, activated, expired);
            // Applies to setting and to clearing the flag, as Value is not looked at. With
            // HostIsActivated 1 and both expiration flags 1, expired is true and nothing is
            // written.
            if (!activated || expired) return false;
        } else {
            throw platform::ComError(platform::errnum::InvalidProcedureCall,
                                     QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Tessivar"));
        }
        step(4);
        // The column comes from the fixed list above; the values are bound.
        QString description;
        {
            auto rs = core::DB().Execute(QStringLiteral("select HostDescription from UserCredentials where CredentialId = ?"),
                                         {CredentialId});
            if (!rs.EOF_()) {
                description = rs.Fields(0).toString();
                // The recordset is closed before the update runs on the same table; the
                // description has already been copied for the event below.
                rs.Close();
                core::DB().Execute(QStringLiteral("update UserCredentials set %1 = ? where CredentialId = ?").arg(column),
                                   {Value ? 1 : 0, CredentialId});
            }
        }
        step(5);
        {
            // Comes after the update because UpdateCredential carries only the id, not the new
            // value. The block ends the batch before the event is logged, whereas fanOut logs
            // inside its batch.
            core::HostBatch batch;
            queueToHoldingControllers(batch, CredentialId, ControllerCommand::UpdateCredential);
            batch.end();
        }
        step(6);
        core::Host().LogEvent(GetResourceString(661), kCredential, CredentialId,
                              QString::number(CredentialId) + QStringLiteral(": ") + description,
                              CredentialEventCode::OptionChanged);
        step(7);
        // Released only now, so the lock covers the row, the commands and the event together.
        lock.release();
        return true;
    });
}

// KeepRow leaves the credential's own row and still removes its controller rows. For a template,
// no controllers are looked up and no commands are queued.
bool DeleteCredential2(int32_t CredentialId, bool IsTemplate, bool KeepRow)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.DeleteCredential2"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // What the commands need is read before anything is deleted, so the rows are gone only together.
        QVector<int32_t> controllers;
        bool activated = false;
        if (!IsTemplate) {
            auto rs = core::DB().ExecuteProcedure(QStringLiteral("sp_FetchPanelCredentials"), {CredentialId});
            // The ids are copied into a list because the rows they come from are deleted below,
            // while the commands still need them after the commit.
            for (; !rs.EOF_(); rs.MoveNext()) controllers.append(rs.Fields(QStringLiteral("ControllerID")).toInt());
            rs.Close();
            // Has to be read before sp_DeleteCredential: once the row is gone, readActivated
            // returns false and the controllers would not be told.
            activated = readActivated(CredentialId);
        }
        step(2);
        adodb::Connection& db = core::DB();
        db.BeginTrans();
        bool open = true;
        // Undoes the transaction when anything before the commit throws; the flag turns the guard
        // off once the work is done.
        core::OnExit rollback([&] {
            if (open) db.RollbackTrans();
        });
        // Runs while the list is still full, so the controller rows go for an inactive credential
        // too; only its commands are dropped further down.
        for (int32_t controller : controllers) DeletePanelCredential(CredentialId, controller);
        // Credentials linked to a template that goes keep their present settings as their own: a link
        // to a missing template would refuse their next load.
        if (IsTemplate && !KeepRow)
            db.Execute(QStringLiteral("update UserCredentials set IsLinked = 0, LinkedTemplateId = 0"
                                      " where LinkedTemplateId = ? and IsTemplate = 0"),
                       {CredentialId});
        if (!KeepRow) db.ExecuteProcedure(QStringLiteral("sp_DeleteCredential"), {CredentialId});
        step(3);
        if (!IsTemplate) {
            // After the commit (the caller's, when one is open): a rolled-back delete tells the
            // controllers nothing. Only an activated credential is on the controllers.
            if (!activated) controllers.clear();
            // Id and list are captured by value, because inside a caller's transaction this runs
            // after the function has returned. For the same reason it has an error frame of its
            // own.
            db.AfterCommit([CredentialId, controllers] {
                core::ErrorFrame queueFrame(QStringLiteral("mPublic.DeleteCredential2"));
                queueFrame.run([&](core::Step& queueStep) {
                    queueStep(3);
                    core::HostBatch batch;
                    for (int32_t controller : controllers)
                        batch.controllers().Add(controller).commandSets().Add(ControllerCommand::DeleteCredential,
                                                                              CredentialId);
                    batch.end();
                });
            });
        }
        // Cleared before the commit, so from here on the guard does nothing, even if CommitTrans
        // throws.
        open = false;
        db.CommitTrans();
        return true;
    });
}

// Queues no command to the controller. An error goes up to the caller, which in DeleteCredential2
// rolls back the whole delete.
void DeletePanelCredential(int32_t CredentialId, int32_t ControllerId)
{
    core::DB().ExecuteProcedure(QStringLiteral("sp_DeletePanelCredential"), {CredentialId, ControllerId});
}

void GetActivationExpiredStatusFromDB(int32_t CredentialId, bool& Activated, bool& Expired)
{
    // Both results are set before the query, so a missing row or an error leaves "not activated,
    // expired".
    Activated = false;
    Expired = true;
    core::ErrorFrame frame(QStringLiteral("mPublic.GetActivationExpiredStatusFromDB"));
    frame.run([&](core::Step& step) {
        step(1);
        auto rs = core::DB().Execute(QStringLiteral("select HostExpirationUsed, HostExpirationTaskCompleted, HostIsActivated"
                                                    " from UserCredentials where CredentialId = ?"),
                                     {CredentialId});
        core::OnExit close([&] { rs.Close(); });
        step(2);
        if (rs.EOF_()) return;
        Activated = isTrue(rs.Fields(QStringLiteral("HostIsActivated")));
        // Expired here means the expiration action has run, not that the date has passed.
        Expired = isTrue(rs.Fields(QStringLiteral("HostExpirationTaskCompleted"))) &&
                  isTrue(rs.Fields(QStringLiteral("HostExpirationUsed")));
    });
}

// Looks at the activation flag alone; a credential whose expiration date has passed can still
// count as activated.
bool IsCredentialActivated(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsCredentialActivated"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        return readActivated(CredentialId);
    });
}

// Judges by the date, unlike GetActivationExpiredStatusFromDB, so it can be true before the
// expiration action has run.
bool IsCredentialExpired(int32_t CredentialId, int16_t& ExpirationFunction)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsCredentialExpired"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto rs = core::DB().Execute(QStringLiteral("select HostExpirationUsed, HostExpirationFunction, HostExpirationDate"
                                                    " from UserCredentials where CredentialId = ?"),
                                     {CredentialId});
        core::OnExit close([&] { rs.Close(); });
        step(2);
        if (rs.EOF_()) return false;
        // Set before the tests below, so the caller gets the function even when the answer is
        // false. Without a row the argument keeps its old value.
        ExpirationFunction = int16_t(rs.Fields(QStringLiteral("HostExpirationFunction")).toInt());
        if (!isTrue(rs.Fields(QStringLiteral("HostExpirationUsed")))) return false;
        const QDateTime expiration = rs.Fields(QStringLiteral("HostExpirationDate")).toDateTime();
        // A null date means no expiry; without this test an invalid date would enter the
        // comparison below as a number without meaning.
        if (!expiration.isValid()) return false;
        // To the second: the fraction of the present second does not count.
        const QDateTime now = core::Now();
        // The expiration second itself counts as expired: with an expiration at 10:00:00.700 and a
        // present time of 10:00:00.200, both sides are the same second and the result is true.
        return now.toSecsSinceEpoch() >= expiration.toSecsSinceEpoch();
    });
}

} // namespace mPublic
