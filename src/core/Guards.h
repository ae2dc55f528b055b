#pragma once
// Guards for what a procedure's exit block restores.
#include "core/AppState.h"
#include "core/ErrorFrame.h"

namespace core {

// Sets AppBusy for a scope and puts back the value it had.
class AppBusyGuard {
public:
    AppBusyGuard() : previous_(AppBusy) { AppBusy = true; }
    ~AppBusyGuard() { AppBusy = previous_; }
    AppBusyGuard(const AppBusyGuard&) = delete;
    AppBusyGuard& operator=(const AppBusyGuard&) = delete;
private:
    bool previous_;
};

} // namespace core
