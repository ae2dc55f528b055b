#include "core/ErrorFrame.h"

#include "core/Reports.h"
#include "platform/adodb/Adodb.h"

namespace core {

ComError toComError(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ComError& error) {
        return error;
    } catch (const std::exception& error) {
        // A fault of the program itself: reported like the original's run-time errors.
        return ComError(platform::errnum::InvalidProcedureCall, QString::fromLocal8Bit(error.what()), QStringLiteral("Tessivar"));
    } catch (...) {
        return ComError(platform::errnum::InvalidProcedureCall, QStringLiteral("Unknown error"), QStringLiteral("Tessivar"));
    }
}

namespace {
HeldReports* currentHold = nullptr;

// Work queued for after a commit reports its own errors in its own frame; one that escapes it anyway
// is reported here, once the transaction is stored, and never turns the save into a failure.
const bool afterCommitReported = [] {
    adodb::Connection::SetAfterCommitErrorHandler(
        [](std::exception_ptr e) { ReportError(toComError(e), QStringLiteral("Connection.CommitTrans"), 0); });
    return true;
}();
} // namespace

HeldReports::HeldReports() : outer_(currentHold) { currentHold = this; }

HeldReports::~HeldReports()
{
    currentHold = outer_;
    release();
}

void HeldReports::release()
{
    const QVector<Report> reports = std::move(reports_);
    reports_.clear();
    // Shown (or handed to the hold around this one) in the order they were made.
    HeldReports* const shownFrom = currentHold;
    if (shownFrom == this) currentHold = outer_;
    for (const Report& r : reports) ReportError(r.error, r.reportName, r.step);
    if (shownFrom == this) currentHold = this;
}

void ReportError(const ComError& error, const QString& reportName, int step)
{
    if (currentHold) {
        currentHold->reports_.append({error, reportName, step});
        currentHold->failed_ = true;
        return;
    }
    mPublic::DisplayError(error, reportName, QString::number(step));
}

} // namespace core
