/*
 * Passes badge print requests on to the shared frmBadgePrintConfirmation dialog. The two print
 * calls write a trace line on entry and exit and run the dialog's work inside an ErrorFrame;
 * setParentForm goes straight through, and since it sets the owner on that same shared dialog, it
 * affects later runs from any caller.
 */
#include "typelib/BadgePrintObject.h"

#include "core/ErrorFrame.h"
#include "core/Reports.h"
#include "lifecycle/frmBadgePrintConfirmation.h"

namespace typelib {

namespace {
// Public entry points trace their entry and exit.
class EntryTrace {
public:
    explicit EntryTrace(const char* member) : member_(QString::fromLatin1(member))
    {
        mPublic::WriteTraceLog(QStringLiteral("Enter BadgePrintObject.") + member_ + QStringLiteral("()"));
    }
    // Runs on every way out, including an exception. A destructor that throws then would end the
    // program, so errors from the trace log are dropped.
    ~EntryTrace()
    {
        core::IgnoreErrors([this] { mPublic::WriteTraceLog(QStringLiteral("Exit BadgePrintObject.") + member_ + QStringLiteral("()")); });
    }
    // A copy would write a second exit line for one entry.
    EntryTrace(const EntryTrace&) = delete;
    EntryTrace& operator=(const EntryTrace&) = delete;

private:
    QString member_;
};
} // namespace

void BadgePrintObject::setParentForm(QWidget* ParentForm) { frmBadgePrintConfirmation::instance().SetParentForm(ParentForm); }

void BadgePrintObject::PrintBadges(QVector<int32_t>& aCredentialIds, bool Preview)
{
    // Declared before the frame, so it is destroyed after it and the exit line follows any error
    // handling the frame does.
    EntryTrace trace("PrintBadges");
    core::ErrorFrame frame(QStringLiteral("BadgePrintObject.PrintBadges"));
    frame.run([&](core::Step& step) {
        step(1);
        frmBadgePrintConfirmation::instance().PrintBadges(aCredentialIds, Preview);
    });
}

void BadgePrintObject::PrintSingleBadgeEx(CredentialEditorCallbacks*& Parent, bool& PrintControlEnabled,
                                          int16_t& CurrentPrintCount, int16_t& CurrentPrintAttempts,
                                          int16_t& MaxPrintCount, bool& ConfirmationRequired, int32_t& CredentialId,
                                          int32_t& HostUserId, QString& ActiveDate, QString& ExpireDate,
                                          bool& HostExpireUsed, QString& Description, int32_t& IssueNumber,
                                          int32_t& BadgeTemplateId, QString& CardStamp, QString& CardData,
                                          QString& VorkaCode, bool& Preview, int16_t& IssueControlCount,
                                          int16_t& PrintControlCount)
{
    EntryTrace trace("PrintSingleBadgeEx");
    core::ErrorFrame frame(QStringLiteral("BadgePrintObject.PrintSingleBadgeEx"));
    frame.run([&](core::Step& step) {
        step(1);
        // The references are handed on as received, in the order the dialog's method takes them;
        // neighbours of the same type could be swapped without the compiler noticing.
        frmBadgePrintConfirmation::instance().PrintSingleBadgeEx(
            Parent, PrintControlEnabled, CurrentPrintCount, CurrentPrintAttempts, MaxPrintCount, ConfirmationRequired,
            CredentialId, HostUserId, ActiveDate, ExpireDate, HostExpireUsed, Description, IssueNumber, BadgeTemplateId,
            CardStamp, CardData, VorkaCode, Preview, IssueControlCount, PrintControlCount);
    });
}

} // namespace typelib
