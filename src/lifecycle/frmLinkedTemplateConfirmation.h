#pragma once
// The question before a linking template is saved: "CONFIRMOVERWRITE" (the template's settings will
// overwrite its linked credentials) or "ALSOLINK" (link the credentials already made from it as well),
// with the person-assigned credentials concerned. Shown modally only when there are any; Yes and No
// (Enter and Escape answer No) are the only ways out.
#include <QDialog>
#include <QPointer>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

class frmLinkedTemplateConfirmation : public QDialog {
    Q_OBJECT
public:
    static frmLinkedTemplateConfirmation& instance();
    static bool isLoaded();
    static void Unload();

    // Yes answers true, No false; without rows the mode's own answer (true for "CONFIRMOVERWRITE", false
    // for "ALSOLINK") comes without a question. A list that could not be loaded answers false, so that
    // the save stops rather than overwrite credentials nobody was asked about.
    bool ShowConfirmation(QWidget* Parent, int32_t TemplateID, const QString& Question);
    // Fills the list from the query; the number of rows, or -1 when it could not be loaded.
    int32_t LoadList(controls::ListView& List, const QString& Query);

    QFrame* Frame1 = nullptr;
    QLabel* lblPrompt = nullptr;
    controls::ListView* ListView1 = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* CmdYes = nullptr;
    QPushButton* cmdNo = nullptr;
    core::ScreenCustomization* Customization = nullptr;

    void CmdYes_Click();
    void cmdNo_Click();
    void cmdHelp_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmLinkedTemplateConfirmation();
    void Form_Load();
    void Form_Unload();

    QString m_Mode;
    bool m_Answer = false;
    static inline QPointer<frmLinkedTemplateConfirmation> s_instance;
};
