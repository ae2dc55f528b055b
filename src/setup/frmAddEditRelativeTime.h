#pragma once
// The modal dialog that adds or edits one relative-time shortcut: its interval, its time of day or
// offset, and the text shown wherever it is offered. The Preferences dialog's shortcut list opens it
// and reads the result variables once it has closed, then unloads it.
#include <QDialog>
#include <QPointer>
#include <cstdint>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
namespace core { class ScreenCustomization; }

class frmAddEditRelativeTime : public QDialog {
    Q_OBJECT
public:
    static frmAddEditRelativeTime& instance();   // loads the dialog in its start state on first use
    static bool isLoaded();
    static void Unload();

    // Shows the dialog modally, owned by `Parent`, in its start state.
    void AddShortcut(QWidget* Parent);
    // Shows the dialog modally, owned by `Parent`, preset with the shortcut.
    void EditShortcut(QWidget* Parent, int16_t Interval, const QString& OffsetOrTime, const QString& Display);

    // The result, read after the dialog has closed: taken only when m_Interval is above 0.
    int16_t m_Interval = -1;
    QString m_IntervalName;
    QString m_OffsetORTime;
    QString m_Display;

    QLabel* lblInterval = nullptr;
    QLabel* lblOffset = nullptr;
    QLabel* lblDisplay = nullptr;
    QComboBox* cmbInterval = nullptr;
    QDateTimeEdit* dtpTime = nullptr;
    QLineEdit* txtOffset = nullptr;
    QLineEdit* txtDisplay = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* cmdHelp = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    void cmbInterval_Click();
    void dtpTime_Change();
    void txtOffset_Change();
    void txtOffset_KeyPress(int16_t& KeyAscii);
    void OKButton_Click();
    void CancelButton_Click();
    void cmdHelp_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmAddEditRelativeTime();
    void Form_Load();
    void Form_Unload();
    void StartState();
    void ClearResult();
    void GenerateDisplay();
    int16_t SelectedInterval() const;
    void showModalOwnedBy(QWidget* Parent);
    static inline QPointer<frmAddEditRelativeTime> s_instance;
};
