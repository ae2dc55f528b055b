/*
 * Probes a process id with signal 0, which checks for existence and delivers nothing.
 */
#include "platform/process/Process.h"

#include <cerrno>
#include <signal.h>

namespace platform::process {

bool IsRunning(qint64 pid)
{
    // kill takes 0 and negative ids as process groups, so they are answered beforehand.
    if (pid <= 0) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace platform::process
