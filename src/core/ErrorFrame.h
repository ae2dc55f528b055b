#pragma once
// The error frame every procedure shares: the report name once, numbered steps, and on an unexpected
// error the report through mPublic::DisplayError, after which the procedure leaves through its exit
// block (RAII guards) with the result reached so far.
#include "platform/ComError.h"

#include <QString>
#include <QVector>
#include <exception>
#include <type_traits>
#include <utility>

namespace core {

using platform::ComError;

class Step {
public:
    void operator()(int n) noexcept { n_ = n; }
    int current() const noexcept { return n_; }
private:
    int n_ = 0;
};

// Turns any exception into the component's error object.
ComError toComError(const std::exception_ptr& e);

// Reports an error the way every frame does.
void ReportError(const ComError& error, const QString& reportName, int step);

class ErrorFrame {
public:
    explicit ErrorFrame(QString reportName) : name_(std::move(reportName)) {}

    // body(Step&) -> void. Answers true when the body completed, false after an error was reported.
    template <class F>
    bool run(F&& body)
    {
        try {
            body(step_);
            return true;
        } catch (...) {
            ReportError(toComError(std::current_exception()), name_, step_.current());
            return false;
        }
    }

    // body(Step&) -> R. After an error the fallback is answered (pass the value reached so far).
    template <class R, class F>
    R run(R fallback, F&& body)
    {
        try {
            return body(step_);
        } catch (...) {
            ReportError(toComError(std::current_exception()), name_, step_.current());
            return fallback;
        }
    }

    const QString& name() const { return name_; }
    int step() const { return step_.current(); }

private:
    QString name_;
    Step step_;
};

// Holds the error reports of the procedures called within a scope instead of showing them, and shows
// them when the scope ends. A caller that runs several procedures inside one database transaction
// learns from it whether one of them failed, and the operator sees the reports after the rollback or
// commit, never while the transaction holds the database. Holds nest; an inner one hands its reports
// to the one around it.
class HeldReports {
public:
    HeldReports();
    ~HeldReports();
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;

    // True once a report was held (also after release() has shown it).
    bool any() const { return failed_; }
    // Shows the reports held so far (before the scope ends) and holds on.
    void release();

    struct Report {
        ComError error;
        QString reportName;
        int step;
    };

private:
    friend void ReportError(const ComError& error, const QString& reportName, int step);
    HeldReports* outer_;
    QVector<Report> reports_;
    bool failed_ = false;
};

// For the few procedures that ignore errors and go on with the next statement.
template <class F>
void IgnoreErrors(F&& statement) noexcept
{
    try {
        statement();
    } catch (...) {
    }
}

// Runs `fn` on every exit of a scope (the exit block of a procedure).
template <class F>
class OnExit {
public:
    explicit OnExit(F fn) : fn_(std::move(fn)) {}
    ~OnExit() { IgnoreErrors(fn_); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
private:
    F fn_;
};

} // namespace core
