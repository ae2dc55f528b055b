/*
 * Upgrades a database's schema and, until a first set-up has succeeded, gives it an application
 * role and optional demo data. SetUpDatabase applies schema steps on every call, then stops if the
 * SetUpDone row exists. That row is inserted last, so a set-up that throws earlier is attempted
 * again by the next call. The remaining functions register stored procedures and the factories of
 * the outside classes.
 */
#include "host/SetUp.h"
#include "host/StandInDeviceConfig.h"

#include "host/CredentialClasses.h"
#include "host/Schema.h"
#include "host/StandInAubrin.h"
#include "host/StandInSupport.h"
#include "hostapi/OutsideObjects.h"
#include "platform/registry/Registry.h"

#include <QSettings>

namespace host {

namespace {

const QString kSetUpDone = QStringLiteral("SetUpDone");
const QString kRolePath = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Pelmark Electronics\\Aubrin\\Client\\ApplicationRole");

bool alreadySetUp(adodb::Connection& c)
{
    auto rs = c.Execute(QStringLiteral("select count(*) from HostProperties where Name = ?"), {kSetUpDone});
    return !rs.EOF_() && rs.Fields(0).toInt() > 0;
}

// The password sealed in a registry file, or an empty text.
QString sealedPassword(const QString& registryFile)
{
    // DecryptApplicationRole finds its key file through the shared Registry::settingsFile(), so
    // that setting is switched for the call and put back afterwards. Swallowing exceptions ensures
    // the restore runs and turns a failed read into an empty text.
    const QString previous = Registry::settingsFile();
    Registry::setSettingsFile(registryFile);
    QString password;
    try {
        const QString value = Registry::RegReadValue(kRolePath).toString();
        if (!value.isEmpty()) password = StandInAubrin().DecryptApplicationRole(value);
    } catch (...) {
    }
    Registry::setSettingsFile(previous);
    return password;
}

} // namespace

SetUpResult SetUpDatabase(const QString& connectionString, const SetUpOptions& options)
{
    RegisterProcedures();
    SetUpResult result;
    auto connection = adodb::Connection::Create();
    connection->Open(connectionString);
    result.versionsApplied = CreateOrUpgradeSchema(*connection);
    if (alreadySetUp(*connection)) return result;

    const QString registryFile = options.registryFile.isEmpty() ? Registry::settingsFile() : options.registryFile;
    QString password = options.rolePassword;
    if (password.isEmpty()) password = sealedPassword(registryFile);   // another database of this site's role
    if (password.isEmpty()) password = GenerateRolePassword();
    // Writing the secret makes a new key, so it is skipped when the file already yields this
    // password. A freshly generated password always gets here with nothing readable in the file,
    // and is written.
    if (sealedPassword(registryFile) != password) WriteApplicationRoleSecret(registryFile, password);
    connection->CreateApplicationRole(kApplicationRole, password);
    password.fill(QChar(0));

    if (options.demoData) FillDemoData(*connection, options.demo);
    connection->Execute(QStringLiteral("insert into HostProperties (Name, Value) values (?, ?)"), {kSetUpDone, QStringLiteral("1")});
    result.firstSetUp = true;
    return result;
}

void FillDemoData(adodb::Connection& connection, const DemoOptions& options)
{
    connection.BeginTrans();
    try {
        for (const auto& filler : demoFillers()) filler.second(connection, options);
        connection.CommitTrans();
    } catch (...) {
        // A failing filler undoes the work of those before it; the rethrow keeps SetUpDatabase
        // from recording SetUpDone.
        connection.RollbackTrans();
        throw;
    }
}

void RegisterProcedures()
{
    for (const auto& p : procedures()) adodb::RegisterProcedure(p.first, p.second);
}

void RegisterOutsideClasses()
{
    hostapi::RegisterClass<hostapi::Aubrin>([] { return std::make_shared<StandInAubrin>(); });
    // One app-wide instance each is kept by the component; every creation gives a new object.
    hostapi::RegisterClass<hostapi::CredentialSupport>([] { return std::make_shared<StandInCredentialSupport>(); });
    hostapi::RegisterClass<hostapi::FunctionSupport>([] { return std::make_shared<StandInFunctionSupport>(); });
    RegisterCredentialClasses();
    RegisterDeviceConfig();
}

} // namespace host
