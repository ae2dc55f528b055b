#pragma once
// Processes of this machine, for what a process leaves behind it (record locks, working folders).
#include <QtGlobal>

namespace platform::process {

// False only when this machine has no process of that id (it has ended); an id that is not ours to
// signal still counts as running.
bool IsRunning(qint64 pid);

} // namespace platform::process
