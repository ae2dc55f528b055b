#include "core/ErrorFrame.h"

#include "core/Reports.h"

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
}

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
