#pragma once
// The person picker of the credential menu's Assign: the people the operator may see; OK gives the
// collected unassigned credentials to the selected person and takes the rows of those it assigned out
// of the list the menu was opened on. One shared window, shown modeless without an owner.
#include <QDialog>
#include <QPointer>
#include <QVector>
#include <cstdint>

class QPushButton;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

class frmAssignPersonToCredential : public QDialog {
public:
    // The entry: keeps the ids (in their order) and the caller's list, loads the window (the people
    // list is filled at the first load only) and shows it; with no person to show, message 3490 and the
    // window is unloaded. FirstName and LastName are not used.
    static void AssignCredentialsToPerson(const QVector<int32_t>& CredentialIds, controls::ListView& CredentialList,
                                          const QString& FirstName, const QString& LastName);
    static frmAssignPersonToCredential* loaded();   // the open window, if any
    static void Unload();

    controls::ListView* lvwPeople = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* cmdHelp = nullptr;

    void OKButton_Click();
    void CancelButton_Click();
    void CmdHelp_Click();

protected:
    void reject() override;   // Escape
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    frmAssignPersonToCredential();
    void Form_Load();
    void lvwPeople_ColumnClick(int subItemIndex);

    QVector<int32_t> credentialIds_;
    QPointer<controls::ListView> callerList_;
    core::ScreenCustomization* Customization = nullptr;
    static inline QPointer<frmAssignPersonToCredential> s_instance;
};
