#pragma once
// Guards for what a procedure's exit block restores.
#include "core/AppState.h"
#include "core/ErrorFrame.h"

#include <utility>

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

// One batch of controller command sets at the host: BeginTran when constructed, EndTran on every exit
// once it was begun, also after an unexpected error. end() closes the batch early and lets a failure
// of EndTran reach the caller's frame; the destructor ends a batch still open and ignores its failure.
class HostBatch {
public:
    explicit HostBatch(hostapi::NTConnectionPtr host = g_NTConnection) : host_(std::move(host))
    {
        if (!host_)
            throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                     QStringLiteral("Tessivar"));
        host_->BeginTran();
        open_ = true;
    }
    ~HostBatch()
    {
        if (open_) IgnoreErrors([this] { host_->EndTran(); });
    }
    void end()
    {
        if (!open_) return;
        open_ = false;
        host_->EndTran();
    }
    bool isOpen() const { return open_; }
    hostapi::Controllers& controllers() { return host_->controllers(); }
    HostBatch(const HostBatch&) = delete;
    HostBatch& operator=(const HostBatch&) = delete;
private:
    hostapi::NTConnectionPtr host_;
    bool open_ = false;
};

} // namespace core
