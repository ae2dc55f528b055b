/*
 * Builds one database, host and component in a temporary folder on first use and hands the same
 * component to every later caller. Nothing here resets them, so what one input changes is still
 * there for the next. The window accessor starts the component itself, so either function may be
 * called first.
 */
#include "support/RunningComponent.h"

#include "core/AppState.h"
#include "core/Preferences.h"
#include "host/SetUp.h"
#include "host/StandInHost.h"
#include "mainview/frmMainView.h"
#include "platform/registry/Registry.h"
#include "support/FuzzSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

namespace fuzz {

namespace {

// The parent handed to the component: it lends a window and drops every callback.
class QuietParent : public hostapi::Parent {
public:
    QWidget* hwnd() override { return &window_; }
    void Callback(const QString&, int32_t, const QString&, const QString&) override {}

private:
    QWidget window_;
};

} // namespace

typelib::Tessivar& runningComponent()
{
    static typelib::Tessivar* tessivar = [] {
        // QuietParent holds a QWidget, which cannot be constructed before the QApplication made
        // here.
        prepare();
        static QTemporaryDir folder;   // removed as the run ends; the host and the component live as long as the run
        QTemporaryDir* dir = &folder;
        const QString registry = dir->filePath(QStringLiteral("registry.ini"));
        Registry::setSettingsFile(registry);
        const QString connection = QStringLiteral("Driver=SQLite;Database=") + dir->filePath(QStringLiteral("fuzz.db"));
        host::RegisterProcedures();
        host::RegisterOutsideClasses();
        host::SetUpOptions setUp;
        setUp.registryFile = registry;
        setUp.demo.small = true;
        // The database is set up and filled before the host opens the same connection; setUp names
        // the registry file already selected above, so both work on one file.
        host::SetUpDatabase(connection, setUp);
        host::HostSettings settings;
        settings.computerName = QStringLiteral("WS-ONE");
        settings.userId = 1;
        settings.operatorId = 1;
        settings.workstationId = 1;
        settings.dateFormat = QStringLiteral("M/d/yyyy");
        static auto* host = new std::shared_ptr<host::StandInHost>(std::make_shared<host::StandInHost>(connection, settings));
        (*host)->makeCurrent();
        core::SetLocalComputerName(settings.computerName);
        auto* component = new typelib::Tessivar();
        component->ShowEx(*host, connection, std::make_shared<QuietParent>(), dir->filePath(QStringLiteral("Photos")), QString());
        // Delivers the events ShowEx left queued, so that they do not run during the first input.
        QCoreApplication::processEvents();
        check(frmMainView::exists() && frmMainView::instance().isLoaded(), "the component starts");
        return component;
    }();
    return *tessivar;
}

frmMainView& mainWindow()
{
    runningComponent();
    return frmMainView::instance();
}

} // namespace fuzz
