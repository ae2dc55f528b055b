#pragma once
// The Preferences dialog: the site-wide settings every workstation shares (the print-control defaults
// of new credentials, the size of the quick-find list, the field whose value is split into name parts
// after an ID scan) and the relative-time shortcuts. It reads everything when it opens and writes
// everything on OK; Cancel, Esc and the close box write nothing. Loaded fresh for each opening.
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

class frmPreferences : public QDialog {
    Q_OBJECT
public:
    static frmPreferences& instance();   // loads the dialog (and its settings) on first use
    static bool isLoaded();
    static void Unload();

    // Opens the dialog modally, owned by `owner`, and unloads it once it has closed.
    static void ShowPreferences(QWidget* owner);

    void LoadPreferences();
    void SavePreferences();
    void LoadPrintControlPreferences();
    void SavePrintControlPreferences();
    void LoadAutoUDFNameParseCombo(QComboBox& combo);
    void saveAutoUDFNameParseCombo(QComboBox& combo);
    void LoadRelativeTimes(controls::ListView& list);
    void SaveRelativeTimes(controls::ListView& list);

    // Handlers.
    void OKButton_Click();
    void CancelButton_Click();
    void cmdHelp_Click();
    void txtQuickFindQuerySize_LostFocus();
    void txtPrintMax_LostFocus();
    void cmdRelativeTimeAdd_Click();
    void cmdRelativeTimeEdit_Click();
    void cmdRelativeTimeDelete_Click();
    void MoveUp();
    void MoveDown();

    QTabWidget* SSTab1 = nullptr;
    QGroupBox* fraPrintControl = nullptr;
    QCheckBox* chkEnablePrintControl = nullptr;
    QLabel* lblPrintMax = nullptr;
    QLineEdit* txtPrintMax = nullptr;
    QCheckBox* chkDisplayPrintConfirmation = nullptr;
    QGroupBox* fraQuickFind = nullptr;
    QLabel* lblQuerySize = nullptr;
    QLineEdit* txtQuickFindQuerySize = nullptr;
    QLabel* lblQuerySizeRange = nullptr;
    QGroupBox* fraNameParsing = nullptr;
    QLabel* lblNameParsing = nullptr;
    QComboBox* cmbautoNameParseUDF = nullptr;
    QGroupBox* fraRelativeTimes = nullptr;
    controls::ListView* lvwRelativeTimes = nullptr;
    QPushButton* cmdRelativeTimeAdd = nullptr;
    QPushButton* cmdRelativeTimeEdit = nullptr;
    QPushButton* cmdRelativeTimeDelete = nullptr;
    std::array<QPushButton*, 2> cmdUpDown{};   // 0 up, 1 down
    QPushButton* cmdHelp = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    // The most shortcuts the shared table holds; "&Add..." is disabled while the list holds as many.
    static constexpr int MaxListedShortcuts = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmPreferences();
    void Form_Load();
    void Form_Unload();
    void UpdateRelativeTimeButtons();
    // Exchanges the four values of two rows of the shortcut list and moves the selection along.
    void SwapRelativeTimeRows(int from, int to);
    static inline QPointer<frmPreferences> s_instance;
};
