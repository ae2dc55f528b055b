// tessivar-host: the host product in small. It opens (and on first use creates) its database, starts the
// component with its own connection object and parent window, and ends when the component has closed.
#include "host/HostParent.h"
#include "host/app/CredentialTemplatesMenu.h"
#include "host/HostSettings.h"
#include "host/demo/IdScanDemo.h"
#include "host/demo/SmartCardDemo.h"
#include "host/SetUp.h"
#include "core/Preferences.h"
#include "host/StandInHost.h"
#include "host/WorkstationDelivery.h"
#include "host/app/ComponentDelivery.h"
#include "platform/registry/Registry.h"
#include "typelib/PersonTemplate.h"
#include "typelib/Tessivar.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

void complain(const QString& text, bool quiet)
{
    std::fprintf(stderr, "tessivar-host: %s\n", qPrintable(text));
    if (!quiet) QMessageBox::critical(nullptr, QStringLiteral("Tessivar host"), text);
}

// The help and the database set-up need no display: a server without one runs them too.
bool runsWithoutWindows(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all" || arg == "--set-up-only"
            || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

struct PersonTemplatesMenuSetup {
    hostapi::NTConnectionPtr host;
    QString connectionString;
    hostapi::ParentPtr parent;
    QString photoFolder, appFolder;
};

// Owned by the window: the object and what its start needs.
class PersonTemplatesDriver : public QObject {
public:
    PersonTemplatesDriver(host::HostWindow& window, PersonTemplatesMenuSetup setup) : QObject(&window), window_(window), setup_(std::move(setup)) {}
    ~PersonTemplatesDriver() override
    {
        if (object_) object_->Shutdown();
    }

    typelib::PersonTemplate& object()
    {
        if (!object_) {
            object_ = std::make_unique<typelib::PersonTemplate>();
            object_->InitializeObject(setup_.host, setup_.connectionString, setup_.parent, setup_.photoFolder, setup_.appFolder);
        }
        return *object_;
    }
    // The id of a template, asked of the operator; 0 when cancelled.
    int askId(const QString& title)
    {
        bool ok = false;
        const int id = QInputDialog::getInt(&window_, title, QStringLiteral("Person template id:"), 1, 1, 2147483647, 1, &ok);
        return ok ? id : 0;
    }

private:
    host::HostWindow& window_;
    PersonTemplatesMenuSetup setup_;
    std::unique_ptr<typelib::PersonTemplate> object_;
};

// The host window's "Person Templates" menu: it drives the component's public class PersonTemplate as the
// host product does (add; edit and delete by id); the window's log shows every notification.
void AddPersonTemplatesMenu(host::HostWindow& window, PersonTemplatesMenuSetup setup)
{
    auto* driver = new PersonTemplatesDriver(window, std::move(setup));
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Person &Templates"));
    menu->setObjectName(QStringLiteral("mnuPersonTemplates"));
    menu->addAction(QStringLiteral("&Add..."), &window, [driver, &window] {
        window.appendLog(QStringLiteral("PersonTemplate.AddNewPersonTemplate"));
        driver->object().AddNewPersonTemplate();
    });
    menu->addAction(QStringLiteral("&Edit..."), &window, [driver, &window] {
        if (const int id = driver->askId(QStringLiteral("Edit Person Template"))) {
            window.appendLog(QStringLiteral("PersonTemplate.EditPersonTemplate(%1)").arg(id));
            driver->object().EditPersonTemplate(id);
        }
    });
    menu->addAction(QStringLiteral("&Delete..."), &window, [driver, &window] {
        if (const int id = driver->askId(QStringLiteral("Delete Person Template"))) {
            window.appendLog(QStringLiteral("PersonTemplate.DeletePersonTemplate(%1)").arg(id));
            driver->object().DeletePersonTemplate(id);
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The set-up draws the demo pictures, which needs a GUI application but no screen: without windows
    // to show, the offscreen platform serves.
    const bool headless = runsWithoutWindows(argc, argv);
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessivar"));
    QCoreApplication::setApplicationName(QStringLiteral("tessivar-host"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Starts the enrolment component on a database, as the host product does."));
    parser.addHelpOption();
    const QCommandLineOption connectionOption(QStringLiteral("connection"),
                                              QStringLiteral("ADO-style connection string (default: the demo SQLite database)."),
                                              QStringLiteral("string"));
    const QCommandLineOption registryOption(QStringLiteral("registry"),
                                            QStringLiteral("Settings file holding the sealed application-role password."),
                                            QStringLiteral("file"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Settings file of this workstation and operator ([Host] section)."),
                                            QStringLiteral("file"));
    const QCommandLineOption setUpOnlyOption(QStringLiteral("set-up-only"),
                                             QStringLiteral("Create or upgrade the database, then end."));
    parser.addOptions({connectionOption, registryOption, settingsOption, setUpOnlyOption});
    parser.process(app);
    const bool setUpOnly = parser.isSet(setUpOnlyOption);

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    const bool demoDatabase = !parser.isSet(connectionOption);
    const QString demoFile = QDir(dataFolder).filePath(QStringLiteral("demo.db"));
    const QString connectionString = demoDatabase ? QStringLiteral("Driver=SQLite;Database=") + demoFile
                                                  : parser.value(connectionOption);

    QString registryFile = parser.value(registryOption);
    if (registryFile.isEmpty()) registryFile = qEnvironmentVariable("TESSIVAR_REGISTRY_FILE");
    if (registryFile.isEmpty()) registryFile = QDir(dataFolder).filePath(QStringLiteral("registry.ini"));
    Registry::setSettingsFile(registryFile);

    try {
        const auto result = host::SetUpDatabase(connectionString, {registryFile, {}, true, {}});
        if (demoDatabase)   // the file's permissions guard the demo database
            QFile::setPermissions(demoFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (result.firstSetUp)
            std::fprintf(stderr, "tessivar-host: database set up with demo data; role secret in %s\n", qPrintable(registryFile));
    } catch (const platform::ComError& e) {
        complain(QStringLiteral("The database cannot be set up: %1").arg(e.Description()), setUpOnly);
        return 1;
    }
    if (setUpOnly) return 0;

    // The demo site shows its customised captions and offers the screen designer, unless a settings
    // file says otherwise.
    host::HostSettings base = host::HostSettings::defaults();
    if (demoDatabase) base.enableCustomize = true;
    host::HostSettings settings = host::HostSettings::load(parser.value(settingsOption), base);
    if (!parser.isSet(settingsOption) || settings.serverName.isEmpty()) {
        const QString server = adodb::ConnectionString::parse(connectionString).value(QStringLiteral("Server"));
        if (!server.isEmpty()) settings.serverName = server;
    }

    // The demo workstation has an ID scanner that replays the scans of its own folder.
    if (demoDatabase && settings.scannerFolder.isEmpty()) {
        const QString scans = QDir(dataFolder).filePath(QStringLiteral("Scans"));
        if (host::WriteDemoScans(scans)) settings.scannerFolder = scans;
    }
    // And a smart-card reader with a card and a finger on it.
    if (demoDatabase && settings.smartCardFolder.isEmpty()) {
        const QString readers = QDir(dataFolder).filePath(QStringLiteral("SmartCards"));
        if (host::WriteDemoSmartCardReaders(readers)) settings.smartCardFolder = readers;
    }

    host::RegisterProcedures();
    host::RegisterOutsideClasses();

    std::shared_ptr<host::StandInHost> hostObject;
    try {
        hostObject = std::make_shared<host::StandInHost>(connectionString, settings);
        hostObject->ReleaseAllLocks();   // locks left behind by ended runs of this computer
        // The component and the host go by the same computer name, so locks taken here are released here.
        core::SetLocalComputerName(settings.computerName);
    } catch (const platform::ComError& e) {
        complain(QStringLiteral("The host cannot open its database: %1").arg(e.Description()), false);
        return 1;
    }

    auto parent = std::make_shared<host::HostParent>();
    parent->window()->show();
    hostObject->onBatchSubmitted = [window = QPointer<host::HostWindow>(parent->window())](const host::StandInHost::Batch& batch) {
        if (!window) return;
        QStringList lines;
        for (const auto& c : batch.commands)
            lines << QStringLiteral("Controller %1: %2 credential %3").arg(c.controllerId).arg(c.command).arg(c.credentialId);
        window->appendCommandSets(lines);
    };
    hostObject->onHelpRequested = [window = QPointer<host::HostWindow>(parent->window())](int32_t helpContext) {
        if (window) window->logHelpRequest(helpContext);
    };
    parent->window()->appendLog(QStringLiteral("Database: %1").arg(demoDatabase ? demoFile : QStringLiteral("as given")));
    parent->window()->appendLog(QStringLiteral("Workstation: %1 (%2)").arg(hostObject->WorkstationId().toString(), settings.computerName));

    const QString photoFolder = QDir(dataFolder).filePath(QStringLiteral("Photos"));
    QDir().mkpath(photoFolder);
    AddPersonTemplatesMenu(*parent->window(), {hostObject, connectionString, parent, photoFolder, dataFolder});
    host::AddCredentialTemplatesMenu(*parent->window(), {hostObject, connectionString, parent});

    int result = 0;
    {
        typelib::Tessivar tessivar;
        parent->onComponentClosed = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
        parent->window()->onCloseRequested = [&tessivar] {
            if (!tessivar.Shutdown(false)) return false;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return true;
        };
        // The other workstations' events and messages, and this one's own echoes, from the event loop.
        host::WorkstationDelivery delivery(*hostObject);
        host::ConnectDelivery(delivery, tessivar, parent->window());
        delivery.start();
        tessivar.Show(hostObject, connectionString, parent, photoFolder, dataFolder);
        result = app.exec();
        delivery.stop();
        parent->window()->onCloseRequested = nullptr;
    }
    try {
        hostObject->ReleaseAllLocks();
    } catch (const platform::ComError&) {
    }
    return result;
}
