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

void ReportError(const ComError& error, const QString& reportName, int step)
{
    mPublic::DisplayError(error, reportName, QString::number(step));
}

} // namespace core
