#pragma once
// The public class through which the host, the credential editor and the component's own lists start a
// badge print run. It holds no state: every call goes to the one shared badge print status dialog, which
// runs on the process-wide host object and shared connection (set by Tessivar.ShowEx or the
// InitializeObject of Credential or PersonTemplate before a host uses this class on its own).
#include <QString>
#include <QVector>
#include <cstdint>

class QWidget;
class CredentialEditorCallbacks;

namespace typelib {

class BadgePrintObject {
public:
    static constexpr const char* ClassId = "{C7A1E3F9-2B64-4D0E-8F53-6A9D1B2C7E40}";
    static constexpr const char* InterfaceId = "{1F8B6D24-9C3E-4A75-B0D1-5E7F2A4C8B96}";

    // Members in slot order.
    // The window that will own the modal result window; set it before PrintBadges.
    void setParentForm(QWidget* ParentForm);
    // Prints (Preview false, the default) or previews the badges of the listed credentials.
    void PrintBadges(QVector<int32_t>& aCredentialIds, bool Preview = false);
    // One badge from an open credential editor's values; the editor is told the outcome when the result
    // window closes (TSPrintObjectCallback).
    void PrintSingleBadgeEx(CredentialEditorCallbacks*& Parent, bool& PrintControlEnabled, int16_t& CurrentPrintCount,
                            int16_t& CurrentPrintAttempts, int16_t& MaxPrintCount, bool& ConfirmationRequired,
                            int32_t& CredentialId, int32_t& HostUserId, QString& ActiveDate, QString& ExpireDate,
                            bool& HostExpireUsed, QString& Description, int32_t& IssueNumber, int32_t& BadgeTemplateId,
                            QString& CardStamp, QString& CardData, QString& VorkaCode, bool& Preview,
                            int16_t& IssueControlCount, int16_t& PrintControlCount);
};

} // namespace typelib
