// The change log of a saved credential's functions: what changed, was deleted or was added, compared
// between the functions as loaded and as saved, paired by their row ids.
#include "credential/frmCredential.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/NameLookups.h"

namespace {

// The function numbers that work on a door group, and the one that runs a function group.
bool isFixedDoorGroupFunction(int16_t n) { return (n >= 1 && n <= 3) || (n >= 20 && n <= 27); }
// The save uses the same number to decide which column keeps the group, so the two constants have
// to agree.
constexpr int16_t kFunctionGroupFunction = 32;

const QString kAdded = QStringLiteral("Added");
const QString kDeleted = QStringLiteral("Deleted");

// Decides how two paired functions are compared. The wording of a single added or deleted function
// goes by the fixed numbers above instead.
bool isDoorGroupFunction(int16_t n) { return core::FunctionSupportObject()->IsDoorGroupFunction(n); }

QString functionName(int16_t n) { return mPublic::GetFunctionNameAndCategoryString(n); }

// The first entry on the controller, or null.
hostapi::FunctionControllerEntryPtr entryOn(const QVector<hostapi::FunctionControllerEntryPtr>& entries, int32_t controllerId)
{
    // A function is expected to hold a controller once; if it came twice, the first entry would
    // stand for both.
    for (const auto& e : entries)
        if (e->ControllerID == controllerId) return e;
    return nullptr;
}

void logZone(typelib::DetailLogger& logger, const QString& action, int16_t functionIndex, const hostapi::FunctionControllerEntry& e)
{
    logger.LogZoneAction(action, functionIndex, e.ControllerID, int16_t(e.Zone), e.DeadmanTime);
}

} // namespace

QString frmCredential::GetFunctionGroupName(int32_t Id)
{
    return mPublic::GetObjectNameFromTable(QStringLiteral("FunctionGroups"), QStringLiteral("FunctionGroupName"),
                                           QStringLiteral("FunctionGroupID"), Id);
}

// Works in three passes: functions found on both sides are compared, old ones without a live
// partner are logged as deleted, and new ones without an old partner as added. The row id is the
// key, so a function switched to another kind in place is still treated as one pair.
void frmCredential::LogCredentialFunctionsCollectionChanges(const hostapi::CredentialFunctionCollection& colOldCredentialFunctions,
                                                            const hostapi::CredentialFunctionCollection& colNewCredentialFunctions,
                                                            typelib::DetailLogger& oDLogger)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.LogCredentialFunctionsCollectionChanges"));
    frame.run([&](core::Step& step) {
        const auto oldFunctions = colOldCredentialFunctions.functions();
        const auto newFunctions = colNewCredentialFunctions.functions();
        step(1);
        for (const auto& o : oldFunctions) {
            hostapi::CredentialFunctionPtr n;
            // An old function without a live partner is left to the second pass, so that it is not
            // logged twice.
            if (!FindCredentialFunction(o->CredentialFunctionId, colNewCredentialFunctions, n)) continue;
            oDLogger.LogValue(QStringLiteral("CredentialFunction"), functionName(o->FunctionIndex), functionName(n->FunctionIndex));
            const bool oldOnGroup = isDoorGroupFunction(o->FunctionIndex);
            const bool newOnGroup = isDoorGroupFunction(n->FunctionIndex);
            // A door group is compared by its name, anything else by its controller entries. When
            // a function moves from one kind to the other there is nothing to set side by side, so
            // the old target is logged as deleted and the new one as added.
            if (oldOnGroup && newOnGroup) {
                oDLogger.LogValue(QStringLiteral("DoorGroup"), o->GroupName, n->GroupName);
            } else if (oldOnGroup) {
                oDLogger.LogAction(functionName(o->FunctionIndex) + QLatin1Char('\'') + o->GroupName + QStringLiteral("' was deleted"));
                for (const auto& e : n->Controllers()) logZone(oDLogger, kAdded, n->FunctionIndex, *e);
            } else if (newOnGroup) {
                for (const auto& e : o->Controllers()) logZone(oDLogger, kDeleted, o->FunctionIndex, *e);
                LogFunctionAction(kAdded, *n, oDLogger);
            } else {
                LogZoneCollectionChanges(o->FunctionIndex, n->FunctionIndex, o->Controllers(), n->Controllers(), oDLogger);
            }
        }
        step(2);
        for (const auto& o : oldFunctions) {
            hostapi::CredentialFunctionPtr n;
            if (!FindCredentialFunction(o->CredentialFunctionId, colNewCredentialFunctions, n)) LogFunctionAction(kDeleted, *o, oDLogger);
        }
        step(3);
        for (const auto& n : newFunctions) {
            // A loaded function now marked deleted was logged by the second pass, because the
            // search passes over deleted ones. One that was added and deleted within the same edit
            // leaves no entry.
            if (n->IsDeleted()) continue;
            hostapi::CredentialFunctionPtr o;
            if (!FindCredentialFunction(n->CredentialFunctionId, colOldCredentialFunctions, o)) LogFunctionAction(kAdded, *n, oDLogger);
        }
    });
}

void frmCredential::LogZoneCollectionChanges(int16_t OldFunctionIndex, int16_t NewFunctionIndex,
                                             const QVector<hostapi::FunctionControllerEntryPtr>& OldControllers,
                                             const QVector<hostapi::FunctionControllerEntryPtr>& NewControllers,
                                             typelib::DetailLogger& oDLogger)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.LogZoneCollectionChanges"));
    frame.run([&](core::Step& step) {
        step(1);
        // Under the same function, entries are paired by controller. With old controllers 1 and 2
        // and new controllers 2 and 3, the zones on 2 are compared, 1 is logged as deleted and 3
        // as added.
        if (OldFunctionIndex == NewFunctionIndex) {
            for (const auto& o : OldControllers) {
                if (const auto n = entryOn(NewControllers, o->ControllerID))
                    oDLogger.LogValue(functionName(OldFunctionIndex),
                                      oDLogger.GetFQZoneName(OldFunctionIndex, o->ControllerID, int16_t(o->Zone), o->DeadmanTime),
                                      oDLogger.GetFQZoneName(OldFunctionIndex, n->ControllerID, int16_t(n->Zone), n->DeadmanTime));
                else
                    logZone(oDLogger, kDeleted, OldFunctionIndex, *o);
            }
            step(2);
            for (const auto& n : NewControllers)
                if (!entryOn(OldControllers, n->ControllerID)) logZone(oDLogger, kAdded, NewFunctionIndex, *n);
            return;
        }
        step(3);
        // Once the function itself has changed, entries are not paired even on the same
        // controller: each new one is logged as added and each old one as deleted.
        for (const auto& n : NewControllers) logZone(oDLogger, kAdded, NewFunctionIndex, *n);
        for (const auto& o : OldControllers) logZone(oDLogger, kDeleted, OldFunctionIndex, *o);
    });
}

void frmCredential::LogFunctionAction(const QString& Action, const hostapi::CredentialFunction& Function,
                                      typelib::DetailLogger& oDLogger)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.LogFunctionAction"));
    frame.run([&](core::Step& step) {
        step(1);
        const int16_t n = Function.FunctionIndex;
        // Functions 1 to 3 and 20 to 27 work on one named group, so a single line covers them
        // whatever number of controllers they reach.
        if (isFixedDoorGroupFunction(n)) {
            oDLogger.LogAction(functionName(n) + QStringLiteral(" '") + Function.GroupName + QStringLiteral("' ") + Action);
        } else if (n == kFunctionGroupFunction) {
            // For this function HostZone holds the id of the function group, which is looked up to
            // log a name.
            oDLogger.LogAction(functionName(n) + QStringLiteral(" '") + GetFunctionGroupName(Function.HostZone) +
                               QStringLiteral("' ") + Action);
        } else {
            step(2);
            // Other functions get one line per controller entry, so a function without entries
            // writes nothing.
            for (const auto& e : Function.Controllers()) logZone(oDLogger, Action, n, *e);
        }
    });
}
