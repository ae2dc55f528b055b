#pragma once
// The credential editor's expiration dialog: a fixed date and time, for a template a relative-time
// shortcut that each credential made from it turns into its own date, or the date held in one of the
// person's date fields. Modeless and owned by the editor, which it answers through
// ExpirationDateCallback; Cancel answers nothing. One shared dialog: a showing on an unloaded dialog
// reloads the shortcuts and the date fields, a showing of the open dialog only presets it again.
#include <QDialog>
#include <QPointer>
#include <QDateTime>
#include <array>
#include <cstdint>

class CredentialEditorCallbacks;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace core { class ScreenCustomization; }

class frmSetExpirationDate : public QDialog {
    Q_OBJECT
public:
    static frmSetExpirationDate& instance();   // loads the dialog on first use
    static bool isLoaded();
    static void Unload();

    // Presets the dialog and shows it modeless, owned by the editor; returns at once. ExpireUDF is the
    // date field the expiration follows now (0: none); Interval and OffsetOrTime the template's relative
    // expiration (Interval 0 or less: none).
    void ShowForm(CredentialEditorCallbacks* Parent, const QDateTime& ExpireDate, int16_t ExpireUDF, bool IsTemplate,
                  int16_t Interval, const QString& OffsetOrTime);

    std::array<QRadioButton*, 2> Option1{};   // 0 "Expire on Date:", 1 "Expire on UDF Date:"
    QDateTimeEdit* DTPicker1 = nullptr;
    QComboBox* cmbDateHelper = nullptr;
    QLineEdit* txtDateOverlay = nullptr;
    QComboBox* cmbUDF = nullptr;
    QLabel* lblWarning = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* cmdHelp = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    // The cover leaves this much of the picker's right-hand end (its drop-down button) uncovered.
    static constexpr int CoverShortfallTwips = 235;

    void Option1_Click(int Index);
    void cmbDateHelper_Click();
    void DTPicker1_Change();
    void OKButton_Click();
    void CancelButton_Click();
    void cmdHelp_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmSetExpirationDate();
    void Form_Load();
    void Form_Unload();
    void InitDatePicker();
    void LoadUDFCombo();
    void EnableExpirationDateControls(bool enable);
    void ShowCover();
    void HideCover();
    void setPickerQuietly(const QDateTime& value);

    CredentialEditorCallbacks* Parent = nullptr;
    QPointer<QWidget> parentWindow_;
    bool m_IsTemplate = false;
    static inline QPointer<frmSetExpirationDate> s_instance;
};
