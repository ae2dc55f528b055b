#pragma once
// The list dialog: a line of text over a four-column list ("Tab", "UDF", "Caption", "Reason") and a
// Close button. The person editor lists there the fields that stop a save. One shared window, made on
// first use and destroyed when it is closed; the caller shows it modeless.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

class frmShowList : public QDialog {
    Q_OBJECT
public:
    static frmShowList& instance();   // loads the window on first use
    static bool isLoaded();
    static void Unload();

    void AddRow(const QString& Tab, const QString& UDF, const QString& Caption, const QString& Reason);
    void SetTitleAndLabel(const QString& Title, const QString& Label);
    void ClearRows();
    // Shows the window modeless, owned by `owner`.
    void ShowModeless(QWidget* owner);

    QLabel* Label1 = nullptr;
    controls::ListView* ListView1 = nullptr;
    QPushButton* cmdClose = nullptr;
    core::ScreenCustomization* Customization = nullptr;   // Localizer, MhStretch1, DesignMode

    void cmdClose_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmShowList();
    void Form_Load();
    void Form_Unload();
    static inline QPointer<frmShowList> s_instance;
};
