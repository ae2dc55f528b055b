/*
 * Keeps one credential support object and one function support object for the whole process, makes
 * each when it is first asked for, and puts the shared state back for tests. A released object is
 * made anew by the next request, while a caller that still holds the old pointer keeps its own
 * object alive.
 */
#include "core/AppState.h"

#include <QCoreApplication>
#include <vector>

namespace core {

namespace {
std::shared_ptr<hostapi::CredentialSupport>& credentialSupport()
{
    static std::shared_ptr<hostapi::CredentialSupport> object;
    return object;
}
std::shared_ptr<hostapi::FunctionSupport>& functionSupport()
{
    static std::shared_ptr<hostapi::FunctionSupport> object;
    return object;
}
// A function static is built at its first use, so a hook can be added even while other static
// objects are still being initialized.
std::vector<void (*)()>& resetHooks()
{
    static std::vector<void (*)()> hooks;
    return hooks;
}
} // namespace

std::shared_ptr<hostapi::CredentialSupport> CredentialSupportObject()
{
    auto& object = credentialSupport();
    if (!object) object = hostapi::CreateObject<hostapi::CredentialSupport>();
    return object;
}

std::shared_ptr<hostapi::FunctionSupport> FunctionSupportObject()
{
    auto& object = functionSupport();
    if (!object) object = hostapi::CreateObject<hostapi::FunctionSupport>();
    return object;
}

void ReleaseSupportObjects()
{
    credentialSupport().reset();
    functionSupport().reset();
}

QString ComponentFolder()
{
    // Qt knows the executable's folder only once an application object exists; before that the
    // current directory stands in.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QStringLiteral(".");
}

void ReleaseCredentialSupportObject() { credentialSupport().reset(); }

void AddResetHook(void (*hook)()) { resetHooks().push_back(hook); }

// The hooks run first, while the connections and support objects they may use still exist.
void ResetAppStateForTests()
{
    for (auto hook : resetHooks()) hook();
    if (g_DBConnection) g_DBConnection->Close();
    g_NTConnection.reset();
    g_DBConnection.reset();
    AppPath.clear();
    AppBusy = false;
    ShowPending = false;
    ShuttingDown = false;
    CredentialLoadCanceled = false;
    ShowLastAccess = false;
    ShowUDFSummary = false;
    ShowLastDoorName = false;
    AllowedPersonGroupIds.clear();
    AllowedPersonGroupIdsFilled = false;
    ReleaseSupportObjects();
}

} // namespace core
