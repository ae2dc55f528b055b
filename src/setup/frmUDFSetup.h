#pragma once
// The setup of user-defined fields: how many there are and, for each, its caption, required flag,
// caption colour, type, list items and tab, in a grid whose cells open their own editors; on a second
// tab the captions of the image placeholders. OK checks the input, applies the number of fields, has
// the stored values tested against new date and numeric types, saves the placeholders and the
// definitions in one transaction, and refreshes the docked person editor, the people list's field
// headings and the selected person.
//
// One modal window at a time. The main window takes the setup's record lock (component 101, row 0)
// before it opens the window; the window releases it when it unloads, whichever way it closes.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QFrame;
namespace controls { class FlexGrid; }
namespace core { class ScreenCustomization; }

class frmUDFSetup : public QDialog {
    Q_OBJECT
public:
    static frmUDFSetup& instance();   // makes the window on first use (not loaded yet)
    static bool isLoaded();
    static void Unload();

    // The main window's Tools entry, once it holds the setup's lock: opens the window modally, owned by
    // `parentWindow`, and returns when it has closed. When the opening fails the failure is reported
    // and the window closes at once; the lock is released in every case.
    static void ShowSetup(QWidget* parentWindow);

    // The window that owns the dialog while it is open.
    void setParentWindow(QWidget* parentWindow) { m_Parent = parentWindow; }

    // ---- Lookups of the field model ----
    void InitFieldTypeCombo(QComboBox& combo);
    QString GetFieldTypeString(int16_t code);
    void InitColorCombo(QComboBox& combo);
    QString GetColorString(int32_t color);
    // Tabs 1 to 10 with the person form's captions, the General tab's caption apart; "General" and
    // "TAB 1" to "TAB 10" when no field tab's caption could be read.
    void InitTabCombo(QComboBox& combo);
    QString TabNumberToTabCaption(int16_t tab);
    int16_t TabCaptionToTabNumber(const QString& caption);
    // List items are the pieces of the text cut at every CR; a piece after the first starts with the
    // LF of its line break, which counts toward its length.
    static int16_t GetLongestLineLength(const QString& text);
    static QString TruncateLongLines(const QString& text, int maximum);
    QString GeneralTabCaption() const { return m_GeneralTabCaption; }

    // ---- The definitions grid ----
    bool InitGrid();
    bool LoadGridRows(int16_t first);
    void EditCell();
    void OverlayCaption();
    void ToggleRequiredField();
    void OverlayFieldColorCombo();
    void OverlayFieldTypeCombo();
    void OverlayFieldDefaultList();
    void OverlayFieldTabCombo(bool GeneralOnly);
    // Closes the open cell editor into its cell; False when the list editor holds a line that is too long.
    bool LeaveCellEdit();
    bool VerifyCaptions();
    // Adds or (after the warning) removes definitions at once; False after a reported error.
    bool ChangeNumberOfUDFS(int16_t number);
    bool VerifyExistingUDFData();
    // The placeholders and the definitions in one transaction; False (nothing saved) after a reported error.
    bool SaveToDatabase();

    // ---- Image placeholders ----
    bool LoadImagePlaceHolders(QListWidget& list);
    // Writes the list to the table; the caller's transaction holds the writes, and an error reaches it.
    bool SaveImagePlaceHolders();
    bool IsCaptionUnique(const QString& caption, QListWidget& list, bool editing);
    bool FindPlaceHolderCaption(int32_t id, QListWidget& list, QString& caption);

    // ---- Handlers ----
    bool Form_Load();
    void grdTable_Click();
    void grdTable_LeaveCell();
    void grdTable_Scroll();
    void cmbFieldType_Click();
    void txtListDefaults_KeyPress(int16_t& KeyAscii);
    void txtNumberUDFs_KeyPress(int16_t& KeyAscii);
    void cmdUDFApply_Click();
    void OKButton_Click();
    void CancelButton_Click();
    void Form_KeyDown(int KeyCode, int Shift);
    void Command1_Click();
    void txtPlaceHolderCaption_Change();
    void cmdAddPlaceHolder_Click();
    void CmdEditPlaceholder_Click();
    void CmdRemovePlaceHolder_Click();

    // Esc: as Cancel.
    void reject() override;

    // ---- Controls ----
    QTabWidget* SSTab1 = nullptr;
    QFrame* SSPanel1[2] = {};
    QLabel* lblDirections[4] = {};
    QLabel* Label1 = nullptr;                 // "Number of UDFs: "
    QLineEdit* txtNumberUDFs = nullptr;
    QPushButton* cmdUDFApply = nullptr;
    controls::FlexGrid* grdTable = nullptr;
    QLineEdit* txtCaption = nullptr;
    QComboBox* cmbColor = nullptr;
    QComboBox* cmbFieldType = nullptr;
    QComboBox* cmbTab = nullptr;
    QPlainTextEdit* txtListDefaults = nullptr;
    QLabel* Label2 = nullptr;                 // "Image Placeholder Caption:"
    QLineEdit* txtPlaceHolderCaption = nullptr;
    QPushButton* cmdAddPlaceHolder = nullptr;
    QGroupBox* fraPlaceHolderList = nullptr;
    QListWidget* lstPlaceHolderCaptions = nullptr;
    QPushButton* CmdEditPlaceholder = nullptr;
    QPushButton* CmdRemovePlaceHolder = nullptr;
    QPushButton* Command1 = nullptr;          // "&Help"
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    // The working copy of one field: what the grid does not hold as text.
    struct UdfSetupRowInfo {
        bool Required = false;
        int16_t Type = -1;
        int32_t Color = 0;        // kept as stored, so a value no picker entry carries is saved unchanged
    };
    // Field r at index r (index 0 unused).
    const QVector<UdfSetupRowInfo>& RowInfo() const { return m_RowInfo; }
    const QStringList& ListTexts() const { return m_ListText; }
    // The editors floated over the grid's cells.
    std::array<QWidget*, 5> cellEditors() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmUDFSetup();
    void buildControls();
    void Form_Unload();
    void RedimGridData(int fields);
    // Writes one grid cell with its formatting; moving the current cell for it closes no editor.
    void setCell(int row, int col, const QString& text);
    // Formats a cell through the grid's current cell and puts the current cell back.
    void formatCell(int row, int col, const std::function<void()>& format);
    void setCellColor(int row, int col, int32_t color);
    void setCellRequiredPicture(int row, bool required);
    // Shows an editor over the cell of the editor's row and column.
    void overlay(QWidget* editor, int heightInCells = 1);
    void listLineTooLong();

    enum class Editor { None, Caption, Color, Type, List, Tab };
    Editor m_OpenEditor = Editor::None;
    int m_EditRow = 0;
    int m_EditCol = 0;
    bool m_MovingCell = false;
    QVector<UdfSetupRowInfo> m_RowInfo;
    QStringList m_ListText;
    QString m_GeneralTabCaption;
    QPointer<QWidget> m_Parent;
    QPointer<QWidget> m_PreviousOwner;
    static inline QPointer<frmUDFSetup> s_instance;
};
