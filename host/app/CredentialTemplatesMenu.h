#pragma once
// The host window's "Credential Templates" menu: it drives the component's public class Credential as the
// host product does. Add opens a blank template; Edit and Delete first offer the templates the operator is
// granted, by description. The window's log shows every Callback of the class.
#include "host/HostParent.h"
#include "host/StandInHost.h"
#include "hostapi/Parent.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QMenu;
class QPushButton;
class QTreeWidget;

namespace typelib { class Credential; }

namespace host {

// The operator's choice of one credential template: the ids and descriptions the host's template list
// holds, of the templates the operator is granted.
class CredentialTemplateChooser : public QDialog {
    Q_OBJECT
public:
    // withBuiltIn False leaves out template 1, which cannot be deleted.
    CredentialTemplateChooser(QWidget* owner, const QString& title, StandInHost& host, bool withBuiltIn);
    // The template of the selected row, 0 when none is selected.
    int32_t chosenId() const;

    QTreeWidget* lstTemplates = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};

struct CredentialTemplatesMenuSetup {
    std::shared_ptr<StandInHost> host;
    QString connectionString;
    hostapi::ParentPtr parent;
};

// Owned by the window: the Credential object, made and started with InitializeObject on first use.
class CredentialTemplatesDriver : public QObject {
public:
    CredentialTemplatesDriver(HostWindow& window, CredentialTemplatesMenuSetup setup);
    ~CredentialTemplatesDriver() override;

    typelib::Credential& object();
    // The template chosen in the chooser; 0 when cancelled or none was chosen.
    int32_t chooseTemplate(const QString& title, bool withBuiltIn);

    void add();
    void edit();
    void remove();

private:
    HostWindow& window_;
    CredentialTemplatesMenuSetup setup_;
    std::unique_ptr<typelib::Credential> object_;
};

// Adds the menu to the window's menu bar and answers it.
QMenu* AddCredentialTemplatesMenu(HostWindow& window, CredentialTemplatesMenuSetup setup);

} // namespace host
