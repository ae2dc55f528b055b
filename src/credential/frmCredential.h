#pragma once
// The credential editor: one shared tabbed window in which one credential or credential template is
// shown. The class Credential sets the editor's properties and loads it; the window then lives on its
// own, modeless and owned by its Parent's window, until Cancel, Escape, the close box, OK or a shutdown
// closes it. It answers its Parent exactly once per opening (none on a shutdown).
//
// What outlives the window (the properties set before the load, the record lock held, the function
// collections) is kept in one state apart from the widget; Credential starts each opening with a fresh
// state, so nothing of an earlier opening leaks into the next.
#include "credential/CredentialEditorCallbacks.h"
#include "credential/CredentialEditorParent.h"
#include "credential/CredentialRecord.h"
#include "hostapi/CredentialFunction.h"
#include "hostapi/CredentialFunctionCollection.h"
#include "hostapi/SmartCard.h"
#include "platform/controls/ComboBox.h"
#include "typelib/DetailLogger.h"

#include <QDialog>
#include <QHash>
#include <QVariant>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmPerson;
namespace hostapi { class EnrollmentStation; }
namespace controls {
class DatePicker;
class FlexGrid;
class TabControl;
class ListView;
class UpDown;
}
namespace hostapi { class Controllers; }
namespace core {
class ScreenCustomization;
}
namespace credential {
class BiometricPicture;
}

// The state of one opening of the editor.
struct frmCredentialState {
    // The properties the opening sets before the load.
    bool FormIsReadOnly = false;
    bool AddNew = false;
    bool IsTemplate = false;
    int32_t CredentialId = 0;   // for a new credential the template it starts from; -1 for a new template
    int32_t HostUserId = 0;
    int32_t OperatorId = 0;
    QString CredentialCaption;
    std::shared_ptr<CredentialEditorParent> Parent;

    // Shared by the editor's procedures.
    bool m_Loading = false;
    bool m_DataChanged = false;
    bool m_DatesChanged = false;
    int16_t m_ExpirationUDFIndex = 0;
    bool m_LockHeld = false;
    int16_t m_SelectedSummaryGrid = 0;   // 1 grdAccess, 2 grdControl, 0 none
    bool m_CountChanged = false;
    bool m_Reissued = false;
    int16_t m_ActivationInterval = 0;
    QString m_ActivationOffset;
    int16_t m_ExpirationInterval = 0;
    QString m_ExpirationOffset;
    std::shared_ptr<hostapi::CredentialFunctionCollection> m_CredentialFunctions;
    std::shared_ptr<hostapi::CredentialFunctionCollection> m_LoadedCredentialFunctions;
    hostapi::CredentialFunctionPtr m_CurrentFunction;   // the function last handed to the definition dialog
    // The controller command sets of the save under way, submitted to the host as one batch once the
    // save's rows are committed (a rolled-back save tells the controllers nothing).
    struct QueuedCommandSet {
        int32_t ControllerID = 0;
        QString Command;
        int32_t CredentialId = 0;
    };
    QVector<QueuedCommandSet> m_QueuedCommandSets;
    // OK of a template agreed to link the credentials already made from it.
    bool m_LinkExistingCredentials = false;
    // OK is running: OK and Cancel wait for it to end.
    bool m_OKRunning = false;
    // The Parent was told the editor is busy; the unload then tells it the editor is done.
    bool parentBusy = false;
    // Set when the record could not be shown: the opening then ends with CANCEL and no window.
    bool recordRefused = false;
    // The biometrics setting as the load found it, and whether the Biometrics tab was filled without an
    // error at this opening: only a tab that was filled is saved over the stored row.
    bool m_BiometricsOn = false;
    bool m_BiometricsLoaded = false;
};

class frmCredential : public QDialog, public CredentialEditorCallbacks {
    Q_OBJECT
public:
    // The state of the current (or last) opening.
    static frmCredentialState& state();
    // A fresh state for an opening: every value at its start.
    static void BeginOpening();

    static bool isLoaded();
    static frmCredential* loaded();
    // Loads the window (running its Form_Load) when it is not loaded yet, and answers it.
    static frmCredential& Load();
    // Unloads the window without an answer; nothing happens when it is not loaded.
    static void Unload();

    // The folder of the editor's temporary images, set at start-up and kept.
    static void setPhotoPath(const QString& path);
    static QString PhotoPath();

    // ---- Public members ----
    void CancelObject();
    bool LoadCanceled() const { return false; }

    // ---- CredentialEditorCallbacks ----
    QWidget* hwnd() override { return this; }
    void ExpirationDateCallback(const QString& expirationDate, int16_t udfIndex, const QString& udfDescription,
                                int16_t interval, const QString& offsetOrTime) override;
    void UDFMappingCallback(int16_t& numudfsMapped, QString& summary, const QString& reason) override;
    void Callback_DefineFunction(bool& formCanceled, bool& isNew) override;
    void TSPrintObjectCallback(int32_t credentialId, bool printSuccess, int currentPrintCount,
                               int currentPrintAttempts) override;

    // "Credential" or "CredentialTemplate", the Component of every answer.
    static QString CredentialKind();

    // ---- Controls ----
    controls::TabControl* sstabCredential = nullptr;
    QPushButton* CmdHelp = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    controls::DatePicker* dtpHidden = nullptr;

    // General
    QLabel* lblCredentialID = nullptr;
    std::array<QLabel*, 17> Label1{};   // 0 "IDF:", 1 "Description:", 2 "Badge Template:", 16 "Threat Authority:"
    controls::TextBox* txtCredentialDescription = nullptr;
    std::array<QComboBox*, 1> cmbBadgeTemplate{};
    QLabel* imgPrintBadge = nullptr;
    QComboBox* cmbIDF = nullptr;
    QCheckBox* chkLinkTo = nullptr;
    QComboBox* cmbLinkedTemplate = nullptr;
    QCheckBox* chkLinkNew = nullptr;
    QGroupBox* fraCard = nullptr;
    QComboBox* cmbCardType = nullptr;
    std::array<QLineEdit*, 3> txtCard{};   // card stamp, card data, VORKA code
    QPushButton* cmdConcatenateUDF = nullptr;
    QGroupBox* fraKeypad = nullptr;
    std::array<QLineEdit*, 3> txtCode{};   // keypad code length, keypad code, duress digit
    std::array<controls::UpDown*, 2> updCode{};
    QPushButton* cmdAutoGenCode = nullptr;
    QGroupBox* fraActivateExpire = nullptr;
    std::array<controls::DatePicker*, 2> DTPicker1{};       // only index 1 exists
    std::array<QComboBox*, 2> cmbDateHelper{};       // only index 1 exists
    QLineEdit* txtDateOverlay = nullptr;
    QCheckBox* chkExpires = nullptr;
    QLineEdit* txtExpirationDateOrUDF = nullptr;
    QPushButton* cmdExpirationDate = nullptr;
    std::array<QRadioButton*, 4> optExpireFunction{};
    QComboBox* cmbExpireGAZ = nullptr;

    // Function
    QGroupBox* fraFunctions = nullptr;
    controls::FlexGrid* grdAccess = nullptr;
    controls::FlexGrid* grdControl = nullptr;
    std::array<QPushButton*, 3> cmdFunction{};

    // Limits
    QCheckBox* chkApplyGlobally = nullptr;
    std::array<QGroupBox*, 7> Frame5{};
    std::array<QRadioButton*, 4> optLimit{};
    controls::TextBox* txtCount = nullptr;
    controls::UpDown* updCount = nullptr;
    QCheckBox* chkDeleteOnLimit = nullptr;
    std::array<QRadioButton*, 4> opt2Person{};
    QComboBox* cmbThreatLevel = nullptr;

    // Options
    std::array<QCheckBox*, 2> chkTagAlert{};
    QCheckBox* chkDisableCredential = nullptr;
    QCheckBox* chkExecOverride = nullptr;
    std::array<QCheckBox*, 2> chkSNUX{};
    controls::ComboBox* cmbStatusComment = nullptr;
    QCheckBox* chkEnablePrintControl = nullptr;
    QCheckBox* chkDisplayPrintConfirmation = nullptr;
    QLineEdit* txtPrintCount = nullptr;
    QLineEdit* txtPrintAttempts = nullptr;
    QLineEdit* txtPrintMax = nullptr;
    QGroupBox* frmISsueControl = nullptr;
    QCheckBox* chkEnableIssueControl = nullptr;
    QLineEdit* txtIssueCount = nullptr;
    QLineEdit* txtIssueMax = nullptr;
    QPushButton* cmdReissue = nullptr;
    controls::ListView* lvwIssueLog = nullptr;

    // Biometrics
    QGroupBox* Frame1 = nullptr;
    QComboBox* PCSCReaders_Combo = nullptr;
    QLineEdit* GUID_TextBox = nullptr;
    QPushButton* Generate_Button = nullptr;
    QLineEdit* FirstName_TextBox = nullptr;
    QLineEdit* LastName_TextBox = nullptr;
    QLineEdit* PanelID_TextBox = nullptr;
    QLineEdit* SiteID_TextBox = nullptr;
    QLineEdit* PIN_TextBox = nullptr;
    controls::DatePicker* Issued_DTPicker = nullptr;
    controls::DatePicker* Expires_DTPicker = nullptr;
    QLineEdit* CSN_TextBox = nullptr;
    QLabel* lblBiometricStatus = nullptr;
    QPushButton* Clear_Button = nullptr;
    QPushButton* ReadCard_Button = nullptr;
    QPushButton* WriteCard_Button = nullptr;
    credential::BiometricPicture* LeftPinky_Picture = nullptr;
    credential::BiometricPicture* LeftRing_Picture = nullptr;
    credential::BiometricPicture* LeftMiddle_Picture = nullptr;
    credential::BiometricPicture* LeftIndex_Picture = nullptr;
    credential::BiometricPicture* LeftThumb_Picture = nullptr;
    credential::BiometricPicture* RightThumb_Picture = nullptr;
    credential::BiometricPicture* RightIndex_Picture = nullptr;
    credential::BiometricPicture* RightMiddle_Picture = nullptr;
    credential::BiometricPicture* RightRing_Picture = nullptr;
    credential::BiometricPicture* RightPinky_Picture = nullptr;
    credential::BiometricPicture* LeftFinger_Picture = nullptr;
    credential::BiometricPicture* RightFinger_Picture = nullptr;
    QPushButton* Enrollment1_Button = nullptr;
    QPushButton* Enrollment2_Button = nullptr;

    // ---- Procedures ----
    void LoadCredential(int32_t CredentialId, int32_t HostUserId);
    // False when no row was found or the read failed (after its report).
    bool LoadUserSpecificCredentialInfo(int32_t CredentialId, int32_t HostUserId, credential::CredentialRecord& Record,
                                        credential::CredentialHostRecord& HostRecord, bool GovernedOnly);
    // False after a function that could not be read was reported: the editor is not opened on a part of them.
    bool LoadFunctionSpecificCredentialInfo(int32_t CredentialId);
    void DisplayFunctionSummaries();
    void EnableFunctionButtons();
    // False after an unexpected error (reported).
    bool InitControls(bool FromLinkedTemplate);
    void InitFunctionTabv25();
    void InitDatePickers();
    void LoadThreatLevelCombo(QComboBox& Combo);
    void ResetIssueLog(controls::ListView& List);
    void ClearIssueLogButFirst(controls::ListView& List);
    void SetParentBusy(bool Busy);
    static void ClearCollection(hostapi::CredentialFunctionCollection& Collection);

    // ---- Enabling rules ----
    void EnableCardControls(bool Enabled);
    void EnableKeypadControls(bool Enabled);
    void EnableOptionControls(bool Enabled);
    void EnableExpirationControls();
    void DisableUserOnlyControls();

    // ---- The save ----
    // False after an unexpected error (reported); EditedCredential is then half built.
    bool SetObjectData(int16_t IDF);
    bool SaveCredential(int32_t& CredentialId, int16_t IDF, typelib::DetailLogger& Logger);
    bool SendToDatabase(int32_t& CredentialId, bool IsTemplate, int16_t IDF, typelib::DetailLogger& Logger);
    bool StoreUserSpecificCredentialInfo(int32_t& CredentialId, bool IsTemplate, bool AddNew, typelib::DetailLogger& Logger);
    void RefreshSchedulerIFNeeded(const credential::CredentialHostRecord& HostRecord);
    bool VerifyRequiredFields(int16_t IDF);
    bool IsExpirationDateValid();
    bool CheckForDeadmanAndLimitsConflict();

    // ---- The functions tab and the store of its functions ----
    void ShowDefineCredentialFunctionDialog(const hostapi::CredentialFunctionPtr& Function,
                                            const std::shared_ptr<hostapi::CredentialFunctionCollection>& Functions,
                                            CredentialEditorCallbacks* Parent, bool IsNew);
    bool StoreFunctionSpecificCredentialInfo(int32_t CredentialId, bool IsTemplate);
    void AddCredentialFunctionRecord(hostapi::CredentialFunction& Function, bool SendCommands);
    void UpdatePanelCredentialsFromFunction(hostapi::CredentialFunction& Function, bool StopsBeingActivated,
                                            bool SendCommands, bool CountChanged);
    void DeletePanelCredentialsFromFunction(int32_t CredentialFunctionId, int32_t CredentialId, bool IsTemplate);
    // Every function row of the credential removed (a credential with neither card nor keypad code).
    void RemoveAllCredentialFunctions(int32_t CredentialId, bool IsTemplate, typelib::DetailLogger& Logger);
    static bool FindCredentialFunction(int32_t CredentialFunctionId, const hostapi::CredentialFunctionCollection& Functions,
                                       hostapi::CredentialFunctionPtr& Function);
    void LogCredentialFunctionsCollectionChanges(const hostapi::CredentialFunctionCollection& colOldCredentialFunctions,
                                                 const hostapi::CredentialFunctionCollection& colNewCredentialFunctions,
                                                 typelib::DetailLogger& oDLogger);
    void LogZoneCollectionChanges(int16_t OldFunctionIndex, int16_t NewFunctionIndex,
                                  const QVector<hostapi::FunctionControllerEntryPtr>& OldControllers,
                                  const QVector<hostapi::FunctionControllerEntryPtr>& NewControllers,
                                  typelib::DetailLogger& oDLogger);
    void LogFunctionAction(const QString& Action, const hostapi::CredentialFunction& Function, typelib::DetailLogger& oDLogger);
    static QString GetFunctionGroupName(int32_t Id);
    // ---- Fingerprint and smart-card tab ----
    bool BiometricsEnabled();
    void LoadBiometricData(int32_t CredentialId);
    bool ValidateFingerSelection();
    void ClearBiometricImages();
    // The picture of image-file bytes; a null image when they hold none.
    static QImage PictureFromBytes(const QByteArray& Bytes, int32_t Start, int32_t Length);
    // A click on a finger box: hand 0 left, 1 right; code 1 pinky to 5 thumb.
    void FingerBox_Click(int Hand, uint8_t Code);
    void Expires_DTPicker_Change();
    void GetReaders();
    void SetReader(const QString& ReaderName, bool ShowFailure);
    void PCSCReaders_Combo_Change();
    void Generate_Button_Click();
    bool CheckReaderForRead();
    void ReadCard_Button_Click();
    bool ValidateCardWriteFields();
    void WriteCard_Button_Click();
    void Clear_Button_Click();
    void Enrollment1_Button_Click();
    void Enrollment2_Button_Click();
    void SaveBiometric(int32_t CredentialId);
    // The finger boxes of one hand (0 left, 1 right) by finger code 1 to 5.
    std::array<credential::BiometricPicture*, 5> FingerBoxes(int Hand) const;
    std::shared_ptr<hostapi::SmartCardHelper> m_SmartCardHelper;
    hostapi::SmartCardRecordPtr m_SmartCardRecord;
    uint8_t m_LeftFingerIndex = 0;
    uint8_t m_RightFingerIndex = 0;

    // ---- Screen customisation ----
    void LoadCustomResources(controls::TabControl& TabControl, int32_t FormId);
    void ReleaseLocalizer();
    bool DesignMode() const;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode, SelectedLabel
    uint8_t m_SavedTab = 0;

    // ---- Event handlers ----
    void cmdCancel_Click();
    void CmdOK_Click();
    void cmbIDF_Click();
    void optLimit_Click(int Index);
    void txtCount_KeyPress(int& KeyAscii);
    void txtCount_Change();
    void txtCount_LostFocus();
    void updCount_UpClick();
    void updCount_DownClick();
    void opt2Person_Click();
    void MarkChanged();
    void txtCredentialDescription_KeyPress(int& KeyAscii);
    void txtCredentialDescription_Change();
    void cmbStatusComment_KeyPress(int& KeyAscii);
    void cmbStatusComment_LostFocus();
    void CmdHelp_Click();
    void cmdFunction_Click(int Index);
    // ---- Linked templates ----
    void chkLinkTo_Click();
    void cmbLinkedTemplate_Click();
    void EnableLinkedTemplateFields(bool Enabled);
    void ReloadCredentialFromLinkedTemplate(int32_t TemplateId, bool Redraw);
    void ReLoadFunctionSpecificCredentialInfoFromTemplate(int32_t CredentialId, int32_t TemplateId,
                                                          hostapi::CredentialFunctionCollection& Functions);
    static bool FindFunctionInCollection(const hostapi::CredentialFunction& Function,
                                         const QVector<hostapi::CredentialFunctionPtr>& Functions);
    // A credential linked in the editor: the governed controls are disabled again after other rules ran.
    bool IsLinkedInEditor() const;
    void KeepLinkedTemplateFieldsDisabled();
    // The template OK reloads from: the chosen entry, else the link the credential was loaded with.
    int32_t LinkedTemplateForOK() const;
    void LinkCredentialsCreatedFromTemplate(int32_t TemplateId, typelib::DetailLogger& Logger);
    void SyncLinkedCredentials(int32_t TemplateId, typelib::DetailLogger& Logger);
    bool SyncLinkedCredential(const QHash<QString, QVariant>& TemplateRow, const QHash<QString, QVariant>& LinkedRow,
                              typelib::DetailLogger& Logger);
    bool SyncLinkedCredentialFunctions(int32_t TemplateId, int32_t CredentialId, typelib::DetailLogger& Logger);
    void SyncFunctionInDBAndController(const QVector<hostapi::CredentialFunctionPtr>& Functions, typelib::DetailLogger& Logger);
    void DownloadChangedCredentials();

    // ---- Issue control and print control ----
    void chkEnableIssueControl_Click();
    bool CanReissue() const;
    void txtIssueMax_Change();
    void txtIssueMax_Validate(bool& Cancel);
    void cmdReissue_Click();
    void lvwIssueLog_DblClick();
    void UpdateCredentialReissueList(controls::ListView& List, const QString& Action, int16_t IssueNumber,
                                     const QString& Reason, const QString& Comment);
    void LoadIssueControlList(int32_t CredentialId, controls::ListView& List);
    void SaveCredentialReissueListToDB(int32_t CredentialId, controls::ListView& List);
    void chkEnablePrintControl_Click();
    void txtPrintMax_Change();
    void txtPrintMax_Validate(bool& Cancel);
    // Both maxima's range checks, as OK runs them before anything else: a refused value has shown its
    // box and has the Options tab in front with the focus in its box.
    bool MaximaInRange();
    void imgPrintBadge_Click();

    void grdAccess_GotFocus() { state().m_SelectedSummaryGrid = 1; }
    void grdControl_GotFocus() { state().m_SelectedSummaryGrid = 2; }

    // ---- Keypad code (frmCredentialKeypad.cpp) ----
    void txtCode_Change(int Index);
    void txtCode_KeyPress(int Index, int& KeyAscii);
    // The length box's check as its focus leaves; true keeps the focus in the box.
    bool txtCode_Validate(int Index);
    void txtCode_LostFocus(int Index);
    void updCode_UpClick(int Index);
    void updCode_DownClick(int Index);
    void cmdAutoGenCode_Click();
    QString GenRandomCode(int16_t Length);
    bool CheckForDuplicateAdjacentDigits(const QString& Code);
    bool ValidatePINCode(const QString& PIN, int16_t Length, int16_t DuressDigit);
    // "Auto" gives up after this many draws: every code of a short length may be held already.
    static constexpr int MaxKeypadCodeDraws = 2000;
    // The draws of "Auto" start again from this seed (tests); production seeds its generator once.
    static void SeedKeypadCodeDraws(quint32 seed);

    // ---- Card data and VORKA code (frmCredentialCard.cpp) ----
    // The desktop reader station on the card frame; null when the host offers none.
    std::shared_ptr<hostapi::EnrollmentStation> udcEnrollmentStation;
    void cmbCardType_Click();
    void txtCard_Change(int Index);
    void txtCard_KeyPress(int Index, int& KeyAscii);
    void txtCard_LostFocus(int Index);
    void cmdConcatenateUDF_Click();
    void udcEnrollmentStation_CardData(const QString& Code);
    void udcEnrollmentStation_PortAddressChanged(int16_t Port);
    // Reads cards at the reader station while the card frame is open on a credential (the credential-type
    // rule's last step).
    void OpenOrCloseEnrollmentStation();
    static QString ExtractDigits(const QString& Text);
    // The values of the mapped fields as the person editor panel shows them, joined in summary order.
    QString GetConcatenatedUDFValues(const QString& Summary, frmPerson& Panel);

    // ---- Activation and expiration (frmCredentialDates.cpp) ----
    void cmbDateHelper_Click(int Index);
    void DTPicker1_Change(int Index);
    void DTPicker1_MouseDown(int Index);
    void txtDateOverlay_Change();
    void chkExpires_Click();
    void optExpireFunction_Click(int Index);
    void cmdExpirationDate_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmCredential();
    void buildGeneralTab(QWidget* tab);
    void buildFunctionTab(QWidget* tab);
    void buildLimitsTab(QWidget* tab);
    void buildOptionsTab(QWidget* tab);
    void buildBiometricsTab(QWidget* tab);
    void buildBiometricsControls();
    void connectBiometrics();
    void registerDesignControls();
    void EnrollTemplate(int32_t TemplateNumber);
    hostapi::SmartCardHelper& SmartCardHelper();
    hostapi::SmartCardRecord& SmartCardRecord();
    // A card read or written: its data into the tab's boxes and the other tabs' card and keypad fields.
    void ShowCardData(const hostapi::SmartCardRecord& Card, bool TakeTemplates);
    void Form_Load();
    void Form_Unload();
    void connectRules();
    void connectFunctionTab();
    void connectLinking();
    void connectIssuePrintControl();
    void ApplyUnlinkedEnablingRules();
    // Set only while "Link to:" is put back after a refused change.
    bool m_LinkToGuard = false;
    // Set while a maximum's Change handler rewrites its own box.
    bool m_IssueMaxRewriting = false;
    bool m_PrintMaxRewriting = false;
    // Queues one command set of the save under way (see m_QueuedCommandSets).
    static void QueueCommandSet(int32_t ControllerID, const QString& Command, int32_t CredentialId);
    // Hands the queued command sets to the host as one batch once the save is committed, and empties
    // the queue; insideBatch runs in the batch after the command sets, before it ends.
    static void SubmitQueuedCommandSets(const QString& ReportName,
                                        std::function<void(hostapi::Controllers&)> insideBatch = {});
    void connectKeypad();
    void connectCard();
    void connectDates();
    // The boxes whose check runs when the focus leaves them for another control of the window.
    void watchFocusLeaving(QWidget* box);
    void focusLeft(QWidget* box);
    // Set while the length box takes the focus back, so the control it had gone to runs no check.
    bool m_FocusReturning = false;
    // Set while the program sets the activation picker, which is no change by the operator.
    bool m_SettingActivation = false;
    // The range of the count box (the up-down control's Min and Max).
    int m_CountMin = 0;
    int m_CountMax = 255;

    QPointer<QWidget> m_OwnerWindow;
    static inline QPointer<frmCredential> s_instance;
};
