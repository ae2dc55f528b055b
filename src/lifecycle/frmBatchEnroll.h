#pragma once
// Batch enrolment: a run of unassigned card credentials made from one card-only credential template,
// either counted up from the card data of the first card (Auto) or one per card presented at the reader
// station (Manual). One shared, modeless window; the main window opens it from its File menu.
#include "core/Reports.h"
#include "credentialops/CredentialFromTemplate.h"
#include "typelib/DetailLogger.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace controls { class ListView; class StatusBar; }
namespace core { class ScreenCustomization; }
namespace hostapi { class EnrollmentStation; class Lumet32; class Parent; }

class frmBatchEnroll : public QDialog {
    Q_OBJECT
public:
    static frmBatchEnroll& instance();
    static bool isLoaded();
    static void Unload();

    // The window that owns this one (its hwnd); set before the window is shown.
    void setParent(hostapi::Parent* Parent);
    using QDialog::setParent;
    // Shows the window modeless (a second showing while it is open shows it again).
    void ShowModeless();

    // The main window's File item "&Batch Enroll Credentials...": enabled only with host permission 37;
    // sets Parent and shows the window, again when it is open already.
    static constexpr int32_t kBatchEnrollPermission = 37;
    // The component of the answer the Parent gets when a run stops (its Id the number of records), so
    // that the counts and the list of unassigned credentials show the credentials made.
    static inline const QString kCallbackComponent = QStringLiteral("BatchEnroll");
    static bool BatchEnrollAllowed();
    static void mnuBatchEnroll_Click(hostapi::Parent* Parent);

    QLabel* lblNumberOfRecords = nullptr;
    QLabel* lblIDF2Only = nullptr;
    QLineEdit* txtNumberOfRecords = nullptr;
    QLabel* lblTemplate = nullptr;
    QComboBox* cmbIDFTemplates = nullptr;
    QLabel* lblType = nullptr;
    QRadioButton* Option1[2] = {nullptr, nullptr};   // 0 Auto Enroll, 1 Manual Enroll
    QLabel* lblCardFormat = nullptr;
    QComboBox* cmbCardFormat = nullptr;
    QLabel* lblStartingCardNumber = nullptr;
    QLineEdit* txtStartingCardNumber = nullptr;
    QLabel* lblStationStatus = nullptr;
    std::shared_ptr<hostapi::EnrollmentStation> EnrollmentStation1;
    QLabel* lblStart = nullptr;
    QPushButton* cmdStartStop = nullptr;
    controls::ListView* lvlog = nullptr;
    controls::StatusBar* StatusBar1 = nullptr;
    QPushButton* Command1 = nullptr;       // Help
    QPushButton* CancelButton = nullptr;   // Close
    core::ScreenCustomization* Customization = nullptr;

    // Handlers, as the operator and the reader reach them.
    void Option1_Click(int Index);
    void cmdStartStop_Click();
    void CancelButton_Click();
    void Command1_Click();
    void EnrollmentStation1_CardData(const QString& Text);
    void EnrollmentStation1_PortAddressChanged(int16_t Port);

    // One card of an Auto run: its code, the duplicate check, the credential, the next card data and the
    // record count. Answers false after an error, which ends the run. The loop pumps the window's events
    // between two cards; tests drive the cards through this step without pumping.
    bool AutoEnrollNextCard();

    bool isRunning() const { return m_Running; }
    int16_t recordCount() const { return m_RecordCount; }
    int16_t errorCount() const { return m_ErrorCount; }
    // The card data the next Auto card uses.
    QString nextCardData() const { return m_CardData; }

    // The card data that follows: its number part (after the last "-") counted up by one on its decimal
    // digits, without leading zeros, at any length; the prefix stays. A number part that holds anything
    // but digits (or nothing) is a type mismatch (error 13).
    static QString NextCardData(const QString& Prefix, const QString& Number, QString& NextNumber);
    // Splits card data at its last "-"; without one the prefix is empty.
    static void ParseCardDataString(const QString& CardData, QString& Prefix, QString& Number);

    // What the Auto loop does after each commit; by default the window's pending events run. Tests put
    // their own step here (a Stop, a close) or none.
    static inline std::function<void()> s_PumpEvents;
    // An Auto run stores its cards in batches: one commit for at most this many cards, and at least one
    // commit per CommitIntervalMs, after which the log shows the batch and the window's events run.
    static inline int s_CardsPerCommit = 250;
    static constexpr int CommitIntervalMs = 100;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmBatchEnroll();
    void Form_Load();
    void Form_Unload();
    void LoadIDF2TemplateCombo();
    void StartAutomaticEnrollment();
    void StopProcess();
    void GenerateDownloads();
    void DisplayRecordProgress(const QString& Text, bool Reset);
    void LogEnrollError(const QString& Text, const QString& CardData, const QString& VorkaCode);
    void LogSuccessfulCredentialCreation(int32_t TemplateId, int32_t NewId, const QString* StoredCode = nullptr);
    // The line of a credential made (host message 248 with its number).
    QString CreatedLine(int32_t NewId);
    void EnrollAutoCard();
    // The cards of the open batch: committed, then logged, their change-log entries handed to the host
    // and their codes reported stored. A failed commit keeps none of them and logs each as not created.
    bool CommitPendingCards();
    struct PendingLine {
        QString text;
        bool error = false;
        int32_t newId = 0;                                 // a credential made
        bool reportStored = false;                         // its code goes to CredentialSupport once stored
        QString code;
        std::unique_ptr<typelib::DetailLogger> logger;
    };
    void addLine(PendingLine line);
    void showLine(PendingLine& line);
    // The question of a Stop or a close during a run: true when the operator stops it (and it is stopped).
    bool ConfirmStop();
    int32_t chosenTemplate() const;

    hostapi::Parent* m_Parent = nullptr;
    QPointer<QWidget> m_PreviousOwner;
    bool m_Running = false;
    bool m_ManualRun = false;
    bool m_ReaderOpened = false;
    int16_t m_Goal = 0;
    int16_t m_RecordCount = 0;
    int16_t m_ErrorCount = 0;
    // The Auto run, read once at its start.
    int32_t m_TemplateId = 0;
    int16_t m_Format = 0;
    QString m_Prefix;
    QString m_Number;
    QString m_CardData;
    std::shared_ptr<hostapi::Lumet32> m_Library;
    bool m_Batching = false;                 // an Auto batch is open: lines wait for its commit
    // The open Auto batch's trace entries, written together once its lines are shown (declared before
    // the lines, whose loggers trace as they go).
    std::optional<mPublic::HeldTraceLines> m_HeldTrace;
    // The open Auto batch's credentials from the template, read once per batch transaction.
    std::optional<mPublic::TemplateCopier> m_Copier;
    bool m_Flushing = false;                 // the committed lines are being shown
    std::vector<PendingLine> m_Pending;
    QStringList m_PanelCaptions;             // host messages 234, 235 and 236
    // Host message 248 as the open Auto batch read it, with its place for the credential's number kept.
    std::optional<QString> m_CreatedText;
    static inline QPointer<frmBatchEnroll> s_instance;
};
