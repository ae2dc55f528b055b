#pragma once
// The function definition dialog: one credential function, its category and function, and what it
// applies to. The dialog is a shell around the host's function definition controller, which fills its
// controls, follows the clicks the dialog forwards, checks the definition and writes it into the
// function. The dialog keeps the deadman time within bounds and answers the credential editor once.
//
// One shared window, opened modeless by the credential editor; it is unloaded whenever it closes, so
// every opening works with a new controller.
#include "hostapi/FunctionDefinitionController.h"
#include "lifecycle/CredentialEditorLink.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

class frmDefineFunction : public QDialog {
    Q_OBJECT
public:
    // The shared window, made (not yet loaded) on first use.
    static frmDefineFunction& instance();
    static bool isLoaded();      // the window exists
    static void Unload();

    // Public members, in the order the editor sets them: NTConnection, DBConnection, Parent,
    // CurrentFunction, ExistingFunctionCollection, IsNew, IsFunctionGroup. The function, the collection
    // and IsNew go to the controller at once.
    void setParent(CredentialEditorCallbacks* ParentObject);
    using QDialog::setParent;   // the window's own parent stays reachable
    void setNTConnection(hostapi::NTConnectionPtr host);
    void setDBConnection(adodb::ConnectionPtr connection);
    void setCurrentFunction(hostapi::CredentialFunctionPtr oFunction);
    void setExistingFunctionCollection(std::shared_ptr<hostapi::CredentialFunctionCollection> functions);
    void setIsNew(bool IsNewFunction);
    void setIsFunctionGroup(bool IsFG);
    void Callback(QVariant& Component, QVariant& Id, QVariant& vAction, QVariant& Name);

    // Loads the window on its first showing and shows it modeless, owned by the editor.
    void ShowModeless();

    // Controls, by their names.
    std::array<QComboBox*, 2> CmbFunctionDef{};      // 0 category, 1 function
    std::array<QLabel*, 3> Label1{};                 // "Function Category:", "Function:", "Controller:"
    std::array<QLabel*, 2> Label11{};                // "Selected Controllers", "All Controllers"
    QLabel* Label2 = nullptr;
    QFrame* fraControlZone = nullptr;
    QComboBox* cmbController = nullptr;
    QComboBox* cmbControlZone = nullptr;
    QLabel* lblCZOrGroup = nullptr;
    QLineEdit* txtDeadmantime = nullptr;
    QLabel* lblDeadmanTime = nullptr;
    controls::ListView* lvwZones = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QFrame* fraSingleParmController = nullptr;
    QLabel* lblSingleParm = nullptr;
    QComboBox* cmbSingleParmIndexedCmd = nullptr;
    QFrame* fraSingleParmThreatLevel = nullptr;
    QComboBox* cmbsingleParmThreatLevel = nullptr;
    std::array<QListWidget*, 2> lstControllers{};    // 0 selected, 1 all
    std::array<QPushButton*, 2> cmdMoveController{}; // 0 "<<", 1 ">>"
    QFrame* fraSingleParm = nullptr;
    QLabel* lblOptionalParm = nullptr;
    QLineEdit* txtOptionalParm = nullptr;
    QComboBox* CmbOptionalParm = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Command1 = nullptr;                 // "&Help"
    core::ScreenCustomization* Customization = nullptr;

    void CmbFunctionDef_Click(int16_t Index);
    void cmbController_Click();
    void CmbOptionalParm_Click();
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdMoveController_Click(int16_t Index);
    void OKButton_Click();
    void CancelButton_Click();
    void Command1_Click();
    void txtDeadmantime_Change();
    void txtDeadmantime_KeyPress(int16_t& KeyAscii);

    bool Loaded() const { return m_Loaded; }

protected:
    void closeEvent(QCloseEvent* event) override;   // the close box
    void reject() override;                         // Escape (the localizer picks Cancel in design mode)
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmDefineFunction();
    void Form_Load();
    void Form_Unload();
    // The controller, made by the first member that passes something to it.
    hostapi::FunctionDefinitionController& controller();
    // Runs a forwarded click under the error frame named for its handler.
    template <class F>
    void forward(const char* handler, F&& fn);
    // Answers the editor once; later answers are dropped.
    bool answer(bool& formCanceled);
    void unloadAnswered();

    lifecycle::CredentialEditorLink m_Parent;
    hostapi::NTConnectionPtr m_NTConnection;
    adodb::ConnectionPtr m_DBConnection;
    std::shared_ptr<hostapi::FunctionDefinitionController> m_Controller;
    bool m_IsFunctionGroup = false;
    bool m_Loaded = false;
    bool m_Answered = false;
    QPointer<QWidget> m_PreviousOwner;
    static inline QPointer<frmDefineFunction> s_instance;
};
