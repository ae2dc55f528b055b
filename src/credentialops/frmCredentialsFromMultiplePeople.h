#pragma once
// "Credentials - Multiple People": every credential (never a template) of the persons selected in the
// main window, person by person, with the editor and the credential menu on the rows. One shared
// modeless window owned by the opening window. The load lets window events run after each person;
// closing the window then ends the load after the current person, and a new call ends the running load
// before it starts its own. The window is not destroyed while a load runs in it.
#include "credential/CredentialEditorParent.h"

#include <QDialog>
#include <QPointer>
#include <QVector>
#include <functional>

class QLabel;
class QPushButton;
namespace controls { class ListView; }
namespace core { class ScreenCustomization; }

namespace credentialops {

class frmCredentialsFromMultiplePeople : public QDialog, public CredentialEditorParent {
public:
    static void DisplayCredentialsForPeople(CredentialEditorParent* Parent, const QVector<int32_t>& PersonIds);
    static frmCredentialsFromMultiplePeople* loaded();
    static void Unload();
    // Lets pending window events run during a load (tests replace it).
    static inline std::function<void()> s_PumpEvents;

    void Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data) override;
    void SetAppBusy(bool) override {}
    QWidget* hwnd() override { return this; }

    controls::ListView* lvwCredentials = nullptr;
    QLabel* lblLoading = nullptr;
    QLabel* SSPanel1 = nullptr;
    QPushButton* cmdClose = nullptr;
    core::ScreenCustomization* Customization = nullptr;

    void LoadCredentialsForPersonId(int32_t HostUserId);
    void lvwCredentials_DblClick();
    void lvwCredentials_MouseUp(int Button);
    bool isLoading() const { return m_Loads > 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    frmCredentialsFromMultiplePeople();
    void Form_Load();
    void load(const QVector<int32_t>& PersonIds);
    void EditCredential(int32_t CredentialId, int32_t HostUserId, const QString& LastName, const QString& FirstName);

    CredentialEditorParent* m_Parent = nullptr;
    int m_Loads = 0;         // loads running in this window (a new call runs inside the events of the last)
    int m_Generation = 0;    // the newest load; older ones stop
    bool m_Closed = false;
    static inline QPointer<frmCredentialsFromMultiplePeople> s_instance;
};

} // namespace credentialops
