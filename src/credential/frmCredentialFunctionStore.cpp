// The save of a credential's functions: one UserCredentialFunctions row per function and one
// PanelCredentials row per controller entry, brought in line with the editor's functions, and the
// command sets that tell every controller holding, gaining or losing the credential. The rows are
// written inside the save's transaction; the command sets go to the host as one batch after its
// commit, so a save that fails tells the controllers nothing.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/Guards.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "credential/CredentialStoreStep.h"
#include "credentialops/ControllerOps.h"
#include "hostapi/NTConnection.h"

#include <QStringList>

using credential::storeStep;
namespace Command = mPublic::ControllerCommand;

namespace {

// The change log tests for the same number when it names the function group, so a change here has
// to be made there too.
constexpr int16_t kFunctionGroupFunction = 32;
// Passed to the host's LogEvent when a save of a credential queued no command set.
constexpr int32_t kFunctionsStoredEvent = 1152;

// Where a function row keeps the function's group: a function group in HostZone, a master door group
// in MasterDoorGroupID, any other group in HostZone; the unused column holds -1. One rule for new and
// updated rows, so a function reads back the same whichever way it was last written.
struct GroupColumns {
    int32_t HostZone;
    int32_t MasterDoorGroupID;
};
// The function group is tested first, so the master flag has no say for function 32. Function 32
// with HostZone 7 gives 7 and -1, a master door group 4 gives -1 and 4, and any other group 4
// gives 4 and -1.
GroupColumns groupColumnsOf(const hostapi::CredentialFunction& f)
{
    if (f.FunctionIndex == kFunctionGroupFunction) return {f.HostZone, -1};
    if (f.IsMasterDoorGroup) return {-1, f.GroupId};
    return {f.GroupId, -1};
}

// A controller entry's row through the database's procedure: zone and deadman time as stored.
void createPanelCredential(int32_t credentialFunctionId, const hostapi::FunctionControllerEntry& entry)
{
    // The deadman time passes through the same conversion as in the update of an existing row, so
    // both ways of writing store it alike.
    core::DB().ExecuteProcedure(QStringLiteral("sp_CreatePanelCredential"),
                                {credentialFunctionId, entry.ControllerID, int(entry.Zone), 0,
                                 int(mPublic::LongToUInt(entry.DeadmanTime))});
}

} // namespace

// Only notes the command in the form's state; nothing reaches a controller until the queue is
// submitted. Repeats are kept, so a controller named by two functions gets two entries.
void frmCredential::QueueCommandSet(int32_t ControllerID, const QString& Command, int32_t CredentialId)
{
    state().m_QueuedCommandSets.append({ControllerID, Command, CredentialId});
}

void frmCredential::SubmitQueuedCommandSets(const QString& ReportName, std::function<void(hostapi::Controllers&)> insideBatch)
{
    // The queue is moved out and left empty, and the callback owns its own copy, so commands
    // queued by a later save cannot mix with these before the commit.
    const auto commands = std::exchange(state().m_QueuedCommandSets, {});
    core::DB().AfterCommit([ReportName, commands, insideBatch] {
        core::ErrorFrame frame(ReportName);
        frame.run([&](core::Step& step) {
            step(3);
            core::HostBatch batch;
            // The commands go in before the caller's callback runs, because that callback may look
            // at which controllers the batch holds.
            for (const auto& c : commands) batch.controllers().Add(c.ControllerID).commandSets().Add(c.Command, c.CredentialId);
            step(7);
            if (insideBatch) insideBatch(batch.controllers());
            step(8);
            batch.end();
        });
    });
}

// Looks a function up by its row id. Null entries and those marked deleted are passed over, so a
// deleted function counts as missing: the save then removes its rows and the change log reports it
// as deleted.
bool frmCredential::FindCredentialFunction(int32_t CredentialFunctionId, const hostapi::CredentialFunctionCollection& Functions,
                                           hostapi::CredentialFunctionPtr& Function)
{
    return storeStep(QStringLiteral("frmCredential.FindCredentialFunction"), [&](core::Step& step) {
        step(1);
        // Cleared before the search, so a caller does not keep an earlier match when nothing is
        // found.
        Function.reset();
        for (const auto& f : Functions.functions())
            if (f && !f->IsDeleted() && f->CredentialFunctionId == CredentialFunctionId) {
                Function = f;
                return true;
            }
        return false;
    });
}

// Works in a fixed order: note the ids, bring the stored rows in line with the editor, insert the
// functions that have no row yet, then hand over the queued commands. Everything here is meant to
// run inside the caller's transaction, since the hooks below depend on its commit or rollback.
bool frmCredential::StoreFunctionSpecificCredentialInfo(int32_t CredentialId, bool IsTemplate)
{
    frmCredentialState& s = state();
    return storeStep(QStringLiteral("frmCredential.StoreFunctionSpecificCredentialInfo"), [&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("BEGIN StoreFunctionSpecificCredentialInfo: CredentialId=") +
                               QString::number(CredentialId));
        // Without a collection the save goes on with an empty one, which means that each stored
        // function row of the credential is removed.
        if (!s.m_CredentialFunctions) s.m_CredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        const auto functions = s.m_CredentialFunctions->functions();

        // A save that is rolled back leaves the functions with the ids they had before it.
        struct Ids {
            hostapi::CredentialFunctionPtr function;
            int32_t CredentialFunctionId, CredentialId;
        };
        QVector<Ids> before;
        for (const auto& f : functions) before.append({f, f->CredentialFunctionId, f->CredentialId});
        // The flag is shared because both callbacks outlive this call. The second one relies on
        // the commit callback having run first; if the flag is still false it puts the old ids
        // back, so a retry does not take ids of rows that were rolled back for stored ones.
        auto committed = std::make_shared<bool>(false);
        core::DB().AfterCommit([committed] { *committed = true; });
        core::DB().AfterTransaction([committed, before] {
            if (*committed) return;
            for (const Ids& i : before) {
                i.function->CredentialFunctionId = i.CredentialFunctionId;
                i.function->CredentialId = i.CredentialId;
            }
        });

        step(2);
        const auto& loaded = credential::LoadedCredential().Host;
        const auto& edited = credential::EditedCredential().Host;
        // True only on the change from activated to not activated. In that case sendCommands is
        // false, and the controllers that keep their rows are told to delete the credential. If it
        // was inactive before and stays so, both flags are false and those controllers hear
        // nothing.
        const bool stopsBeingActivated =
            !IsTemplate && edited.HostIsActivated != loaded.HostIsActivated && !edited.HostIsActivated;
        const bool sendCommands = (s.AddNew || s.m_DataChanged) && !IsTemplate && edited.HostIsActivated;

        step(3);
        // Drops what a save that failed before submitting may have left behind.
        s.m_QueuedCommandSets.clear();

        step(4);
        struct StoredRow {
            int32_t CredentialFunctionId, CredentialId;
        };
        // The rows are read to the end and the recordset closed before the loop changes the same
        // table.
        QVector<StoredRow> rows;
        {
            auto rs = core::DB().Execute(QStringLiteral("select CredentialFunctionId, CredentialId from UserCredentialFunctions"
                                                        " where CredentialId = ? order by CredentialFunctionId"),
                                         {CredentialId});
            for (; !rs.EOF_(); rs.MoveNext()) rows.append({rs.Fields(0).toInt(), rs.Fields(1).toInt()});
            rs.Close();
        }
        for (const StoredRow& row : rows) {
            hostapi::CredentialFunctionPtr function;
            // A stored row with a live function in the editor is updated in place and keeps its
            // id; one without is removed. New functions are not looked at here, as they have no
            // row yet.
            if (FindCredentialFunction(row.CredentialFunctionId, *s.m_CredentialFunctions, function)) {
                const GroupColumns columns = groupColumnsOf(*function);
                core::DB().Execute(QStringLiteral("update UserCredentialFunctions set HostZone = ?, MasterDoorGroupID = ?,"
                                                  " Function = ? where CredentialFunctionId = ?"),
                                   {columns.HostZone, columns.MasterDoorGroupID, int(function->FunctionIndex),
                                    row.CredentialFunctionId});
                UpdatePanelCredentialsFromFunction(*function, stopsBeingActivated, sendCommands, s.m_CountChanged);
            } else {
                // The controller rows go first, because they are found by the function's id and
                // their controllers must still be readable to queue the delete commands.
                DeletePanelCredentialsFromFunction(row.CredentialFunctionId, row.CredentialId, IsTemplate);
                core::DB().Execute(QStringLiteral("delete from UserCredentialFunctions where CredentialFunctionId = ?"),
                                   {row.CredentialFunctionId});
            }
        }

        step(6);
        // Comes after the loop over stored rows, so a row inserted here is not read back and
        // updated in the same save.
        for (const auto& function : functions) {
            function->CredentialId = CredentialId;
            // A new credential gets rows of its own; those of the template it came from stay its template's.
            if (s.AddNew) function->CredentialFunctionId = 0;
            // An id of 0 marks a function without a row. One that was added and deleted before the
            // save is skipped, so it gets neither a row nor a command.
            if (function->CredentialFunctionId == 0 && !function->IsDeleted()) AddCredentialFunctionRecord(*function, sendCommands);
        }

        step(7);
        const QString action = mPublic::GetResourceString(s.AddNew ? 659 : 661);
        const QString objectName = QString::number(CredentialId) + QStringLiteral(": ") +
                                   credential::EditedCredential().Host.HostDescription;
        // The callback copies its values, since it runs after the commit, when this call's locals
        // are gone.
        SubmitQueuedCommandSets(QStringLiteral("frmCredential.StoreFunctionSpecificCredentialInfo"),
                                [=](hostapi::Controllers& controllers) {
                                    // With no controller in the batch there is no command set to
                                    // carry the change, so a credential's save is logged as an
                                    // event instead. A template's save logs none here.
                                    if (!IsTemplate && controllers.Count() == 0)
                                        core::Host().LogEvent(action, QStringLiteral("Credentials"), CredentialId, objectName,
                                                              kFunctionsStoredEvent);
                                });

        step(9);
        mPublic::WriteTraceLog(QStringLiteral("END StoreFunctionSpecificCredentialInfo: CredentialId=") +
                               QString::number(CredentialId));
        return true;
    });
}

// The caller must have set Function.CredentialId, which goes into the new row and into each queued
// command.
void frmCredential::AddCredentialFunctionRecord(hostapi::CredentialFunction& Function, bool SendCommands)
{
    storeStep(QStringLiteral("frmCredential.AddCredentialFunctionRecord"), [&](core::Step& step) {
        step(1);
        const GroupColumns columns = groupColumnsOf(Function);
        adodb::Command create;
        create.ActiveConnection = core::g_DBConnection;
        create.CommandText = QStringLiteral("qrv_CreateCredentialFunction");
        // Has to stay the first parameter: the procedure returns the new row id in it, and it is
        // read back by position 0.
        create.CreateParameter(QStringLiteral("CredentialfunctionId"), adodb::adInteger, adodb::adParamOutput, 0,
                               Function.CredentialFunctionId);
        create.CreateParameter(QStringLiteral("CredentialId"), adodb::adInteger, adodb::adParamInput, 0, Function.CredentialId);
        create.CreateParameter(QStringLiteral("FunctionIndex"), adodb::adTinyInt, adodb::adParamInput, 0,
                               int(Function.FunctionIndex));
        create.CreateParameter(QStringLiteral("HostZone"), adodb::adInteger, adodb::adParamInput, 0, columns.HostZone);
        create.CreateParameter(QStringLiteral("MasterDoorGroupID"), adodb::adInteger, adodb::adParamInput, 0,
                               columns.MasterDoorGroupID);
        create.Execute();
        step(2);
        // Stored before the loop, because each controller row refers to the function by this id.
        Function.CredentialFunctionId = create[0].Value.toInt();
        step(3);
        for (const auto& entry : Function.Controllers()) {
            createPanelCredential(Function.CredentialFunctionId, *entry);
            if (SendCommands) QueueCommandSet(entry->ControllerID, Command::AddCredential, Function.CredentialId);
        }
    });
}

// Makes the controller rows match the function's entries. With rows for controllers 1 and 2 and
// entries for 2 and 3, the row for 2 is updated, one for 3 is created and the one for 1 is
// deleted, each with its command where one is due.
void frmCredential::UpdatePanelCredentialsFromFunction(hostapi::CredentialFunction& Function, bool StopsBeingActivated,
                                                       bool SendCommands, bool CountChanged)
{
    const bool isTemplate = state().IsTemplate;
    storeStep(QStringLiteral("frmCredential.UpdatePanelCredentialsFromFunction"), [&](core::Step& step) {
        step(1);
        const int32_t functionId = Function.CredentialFunctionId;
        // The function id comes first because it fills the first placeholder of the query below.
        // Entries for controllers 4 and 9 give the id, 4 and 9 as values, but only two marks for
        // the list.
        QVariantList kept{functionId};
        QStringList marks;
        for (const auto& entry : Function.Controllers()) {
            kept << entry->ControllerID;
            marks << QStringLiteral("?");
            auto rs = core::DB().Execute(QStringLiteral("select ControllerID from PanelCredentials where ControllerID = ?"
                                                        " and CredentialFunctionId = ?"),
                                         {entry->ControllerID, functionId});
            const bool stored = !rs.EOF_();
            rs.Close();
            if (!stored) {
                createPanelCredential(functionId, *entry);
                // When the credential is being deactivated SendCommands is false, so a controller
                // added in that save gets a row but no command.
                if (SendCommands) QueueCommandSet(entry->ControllerID, Command::AddCredential, Function.CredentialId);
                continue;
            }
            core::DB().Execute(QStringLiteral("update PanelCredentials set Zone = ?, DeadmanTime = ?"
                                              " where CredentialFunctionId = ? and ControllerID = ?"),
                               {int(entry->Zone), int(mPublic::LongToUInt(entry->DeadmanTime)), functionId, entry->ControllerID});
            // A deactivated credential is deleted from the controller although its row stays,
            // ready for a later activation. Otherwise a changed count calls for a replace and any
            // other change for an update.
            if (StopsBeingActivated) {
                if (!isTemplate) QueueCommandSet(entry->ControllerID, Command::DeleteCredential, Function.CredentialId);
            } else if (SendCommands && !isTemplate) {
                QueueCommandSet(entry->ControllerID, CountChanged ? Command::ReplaceCredential : Command::UpdateCredential,
                                Function.CredentialId);
            }
        }
        step(2);
        QString sql = QStringLiteral("select ControllerID from PanelCredentials where CredentialFunctionId = ?");
        // An empty list in brackets is not valid SQL, so without entries the condition is left out
        // and each remaining row of the function counts as lost.
        if (!marks.isEmpty()) sql += QStringLiteral(" and ControllerID not in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        sql += QStringLiteral(" order by ControllerID");
        QVector<int32_t> lost;
        {
            auto rs = core::DB().Execute(sql, kept);
            for (; !rs.EOF_(); rs.MoveNext()) lost.append(rs.Fields(0).toInt());
            rs.Close();
        }
        step(3);
        // This does not depend on SendCommands: a controller that loses its row is told to delete
        // the credential even if it is not activated. Templates queue nothing.
        for (int32_t controller : lost) {
            if (!isTemplate) QueueCommandSet(controller, Command::DeleteCredential, Function.CredentialId);
            core::DB().Execute(QStringLiteral("delete from PanelCredentials where CredentialFunctionId = ? and ControllerID = ?"),
                               {functionId, controller});
        }
    });
}

// Takes the controllers from the stored rows, not from the editor, so it also works for a function
// the editor no longer holds. It leaves the function's own row to the caller.
void frmCredential::DeletePanelCredentialsFromFunction(int32_t CredentialFunctionId, int32_t CredentialId, bool IsTemplate)
{
    storeStep(QStringLiteral("frmCredential.DeletePanelCredentialsFromFunction"), [&](core::Step& step) {
        step(1);
        QVector<int32_t> controllers;
        {
            auto rs = core::DB().Execute(QStringLiteral("select ControllerID from PanelCredentials where CredentialFunctionId = ?"
                                                        " order by ControllerID"),
                                         {CredentialFunctionId});
            for (; !rs.EOF_(); rs.MoveNext()) controllers.append(rs.Fields(0).toInt());
            rs.Close();
        }
        step(2);
        for (int32_t controller : controllers) {
            if (!IsTemplate) QueueCommandSet(controller, Command::DeleteCredential, CredentialId);
            core::DB().Execute(QStringLiteral("delete from PanelCredentials where CredentialFunctionId = ? and ControllerID = ?"),
                               {CredentialFunctionId, controller});
        }
    });
}

// Removes each function row of the credential with its controller rows, without looking at the
// editor's collection.
void frmCredential::RemoveAllCredentialFunctions(int32_t CredentialId, bool IsTemplate, typelib::DetailLogger& Logger)
{
    storeStep(QStringLiteral("frmCredential.SendToDatabase"), [&](core::Step& step) {
        step(3);
        QVector<std::pair<int32_t, int32_t>> rows;   // CredentialFunctionId, CredentialId
        {
            auto rs = core::DB().Execute(QStringLiteral("select CredentialFunctionId, CredentialId from UserCredentialFunctions"
                                                        " where CredentialId = ? order by CredentialFunctionId"),
                                         {CredentialId});
            for (; !rs.EOF_(); rs.MoveNext()) rows.append({rs.Fields(0).toInt(), rs.Fields(1).toInt()});
            rs.Close();
        }
        // With nothing stored the call ends here, so no batch is submitted and the queue is left
        // as it is.
        if (rows.isEmpty()) return;
        state().m_QueuedCommandSets.clear();
        for (const auto& [functionId, owner] : rows) {
            // The entry is made from the stored function, so it is written before the rows go.
            Logger.LogFunctionChange(QStringLiteral("Deleted"), functionId, 0);
            DeletePanelCredentialsFromFunction(functionId, owner, IsTemplate);
            core::DB().Execute(QStringLiteral("delete from UserCredentialFunctions where CredentialFunctionId = ?"), {functionId});
        }
        // Passed without a callback, so the batch holds just the delete commands queued above, and
        // for a template it holds none.
        SubmitQueuedCommandSets(QStringLiteral("frmCredential.SendToDatabase"));
    });
}
