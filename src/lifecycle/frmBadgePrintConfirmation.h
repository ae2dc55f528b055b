#pragma once
// "Badge Print Status": one print or preview run of badges. It reads each credential's print-count
// settings, refuses or asks about badges at their limit, hands the printable ones to the print engine,
// takes the engine's report, shows the result list (where the operator confirms the badges that need
// it) and, when it closes, logs each badge, writes the new counters and tells the credential editor.
// One shared window behind BadgePrintObject; unloading destroys it and the next run loads it again.
#include "hostapi/PrintEngine.h"
#include "typelib/TSPrintJobEntry.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class CredentialEditorCallbacks;
namespace controls { class ListView; class ImageList; }
namespace core { class ScreenCustomization; }

// The audit event codes of the close.
namespace BadgePrintEventCode {
inline constexpr int32_t Printed = 1227;
inline constexpr int32_t NotPrinted = 1228;    // failed, unconfirmed or refused at the limit
inline constexpr int32_t Previewed = 1229;
}

class frmBadgePrintConfirmation : public QDialog, public hostapi::PrintEngineParent {
    Q_OBJECT
public:
    static frmBadgePrintConfirmation& instance();   // loads the window on first use
    static bool isLoaded();
    static void Unload();
    // A run is being filled, printed or shown: a second run is refused until it ends.
    static bool runActive();

    // Public members in slot order.
    void SetParentForm(QWidget* ParentForm);
    void PrintBadges(const QVector<int32_t>& aCredentialIds, bool Preview);
    void PrintSingleBadgeEx(CredentialEditorCallbacks* Parent, bool PrintControlEnabled, int16_t CurrentPrintCount,
                            int16_t CurrentPrintAttempts, int16_t MaxPrintCount, bool ConfirmationRequired,
                            int32_t CredentialId, int32_t HostUserId, const QString& ActiveDate,
                            const QString& ExpireDate, bool HostExpireUsed, const QString& Description,
                            int32_t IssueNumber, int32_t BadgeTemplateId, const QString& CardStamp,
                            const QString& CardData, const QString& VorkaCode, bool Preview,
                            int16_t IssueControlCount, int16_t PrintControlCount);
    void AddPrintJobEntry(std::shared_ptr<typelib::TSPrintJobEntry> Entry);
    void InkoraCallback(const QString& sIDs) override;
    QWidget* ownerWindow() override { return ParentForm; }

    static QString GetStatusText(typelib::TSPrintStatus status);
    static int GetStatusIcon(typelib::TSPrintStatus status);

    // The run, in the order the badges were added (key "K" & id).
    std::shared_ptr<typelib::TSPrintJobEntry> PrintJob(const QString& key) const;
    const std::vector<std::shared_ptr<typelib::TSPrintJobEntry>>& PrintJobEntries() const { return PrintJob_; }

    QGroupBox* Frame1 = nullptr;
    QLabel* lblConfirm = nullptr;
    controls::ListView* lvwPrintStatus = nullptr;
    controls::ImageList* ImageList1 = nullptr;
    QPushButton* OKButton = nullptr;
    core::ScreenCustomization* Customization = nullptr;

    void OKButton_Click();
    bool UpdateCredentialPrintStatus();

protected:
    void reject() override;                       // Escape
    void closeEvent(QCloseEvent* event) override; // any other way of closing

private:
    frmBadgePrintConfirmation();
    void Form_Load();
    void Form_Unload();
    void ClearPrintJob();
    // The print-count rule: false when the badge is refused (its status is then TSPS_MAXCOUNTEXCEEDED).
    bool ApplyPrintCountRule(typelib::TSPrintJobEntry& entry);
    QString HolderText(int32_t hostUserId, const QString& unknownPersonText);
    std::shared_ptr<hostapi::cPrint> CreateEngine();
    void ShowPrintResults();
    void UpdateDB(typelib::TSPrintJobEntry& entry);
    // The close procedure and, when it succeeds, the end of the modal window.
    void TryClose();

    QPointer<QWidget> ParentForm;
    std::vector<std::shared_ptr<typelib::TSPrintJobEntry>> PrintJob_;
    // Entries that the engine reported printed and that await the operator's confirmation.
    QSet<QString> m_NeedsConfirmation;
    // Entries a failed close already logged and counted, or already told their editor about.
    QSet<QString> m_Counted, m_Notified;
    bool m_ResultsShown = false;
    bool m_Closed = false;
    static inline QPointer<frmBadgePrintConfirmation> s_instance;
};
