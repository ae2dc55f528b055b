#pragma once
// The app-wide state that every class and window of the component shares (one copy per process).
#include "hostapi/NTConnection.h"
#include "hostapi/OutsideObjects.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QVector>
#include <memory>

namespace core {

inline hostapi::NTConnectionPtr g_NTConnection;     // the host connection of the last start
inline adodb::ConnectionPtr g_DBConnection;         // the shared connection with the application role active
inline QString AppPath;                             // the host's application folder, else the component's own
inline bool AppBusy = false;                        // a modal child is open; shutdown is refused
inline bool ShowPending = false;                    // a start was requested and ShowEx has not finished it
inline bool ShuttingDown = false;                   // never cleared within a process
inline bool CredentialLoadCanceled = false;
inline bool ShowLastAccess = false;                 // view switches of the main window
inline bool ShowUDFSummary = false;
inline bool ShowLastDoorName = false;
inline QVector<int32_t> AllowedPersonGroupIds;      // refilled at each tree load; empty allows no group
inline bool AllowedPersonGroupIdsFilled = false;

// The app-wide support objects of the credential editor, created on first use.
std::shared_ptr<hostapi::CredentialSupport> CredentialSupportObject();
std::shared_ptr<hostapi::FunctionSupport> FunctionSupportObject();
void ReleaseSupportObjects();
// Releases the credential editor's support object only (the main window's unload).
void ReleaseCredentialSupportObject();

// The folder of the component's own executable.
QString ComponentFolder();

// Puts every app-wide value back to its start; tests call it between cases.
void ResetAppStateForTests();

// Hooks for state owned by other subsystems, reset with the rest.
void AddResetHook(void (*hook)());

} // namespace core
