#pragma once
// The frame of the procedures of a credential's save. The save runs in one database transaction, so
// an error of any of its procedures is not shown where it happens: it travels, with the procedure and
// step it came from, to the save, which rolls the transaction back and reports it then (no box is shown
// while the database holds the write lock).
#include "core/ErrorFrame.h"

#include <exception>

namespace credential {

struct StoreFailure {
    platform::ComError error;
    QString name;
    int step;
};

// Runs body(Step&) under the report name; an error leaves as a StoreFailure (one raised by a procedure
// called inside keeps its own name and step).
template <class F>
auto storeStep(const QString& name, F&& body)
{
    core::Step step;
    try {
        return body(step);
    } catch (const StoreFailure&) {
        throw;
    } catch (...) {
        throw StoreFailure{core::toComError(std::current_exception()), name, step.current()};
    }
}

} // namespace credential
