/*
 * Builds the surroundings of a component test and takes them away again. SetUp goes in order of
 * dependency: the database and the temporary folder first, then the schema and the role password,
 * then the host, which connects to the finished database. connectComponent is a separate, later
 * step that fills the core globals, and it needs the registry file SetUp prepared. On PostgreSQL
 * the role password outlives a single test and even the process, because it is kept in a file that
 * later runs read again.
 */
#include "support/HostFixture.h"

#include "core/Preferences.h"

#include "core/AppState.h"
#include "core/Startup.h"
#include "host/StandInAubrin.h"
#include "platform/registry/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

// ---- TestParent ----
TestParent::TestParent() : window_(std::make_unique<QWidget>())
{
    window_->setObjectName(QStringLiteral("TestParentWindow"));
}

TestParent::~TestParent() = default;

void TestParent::Callback(const QString& component, int32_t id, const QString& operation, const QString& data)
{
    // The call is recorded before onCallback runs, so a handler that looks at calls or count()
    // already finds the call it is acting on.
    calls.append({component, id, operation, data});
    if (onCallback) onCallback(calls.back());
}

int TestParent::count(const QString& component, const QString& operation) const
{
    int n = 0;
    for (const auto& c : calls)
        if (c.component.compare(component, Qt::CaseInsensitive) == 0 && c.operation.compare(operation, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

// ---- Options ----
host::HostSettings HostFixtureOptions::defaultSettings()
{
    host::HostSettings s;
    s.computerName = QStringLiteral("WS-ONE");
    s.userId = 1;
    s.operatorId = 1;
    s.workstationId = 1;
    s.serverName = QStringLiteral("TESTSERVER");
    s.enableCustomize = false;
    s.dateFormat = QStringLiteral("M/d/yyyy");
    s.use24HourTime = false;
    return s;
}

// ---- Role password ----
QString TestRolePassword(const TestDatabase& database)
{
    if (database.engine() != adodb::Engine::PostgreSQL) return host::GenerateRolePassword();
    // One file per server, made whole before it appears (link fails when another program was first).
    const QByteArray server = QCryptographicHash::hash(database.serverConnectionString().toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    // The name carries the first 16 hex digits of the server string's hash, so different servers
    // get different files and the string itself does not show in the folder.
    const QString path = QDir::temp().filePath(QStringLiteral("tessivar-test-role-%1.secret").arg(QString::fromLatin1(server)));
    if (!QFile::exists(path)) {
        // The process id keeps two programs that start together from writing into one temporary
        // file.
        const QString temp = path + QStringLiteral(".%1").arg(::getpid());
        const QByteArray password = host::GenerateRolePassword().toLatin1();
        const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            const bool written = ::write(fd, password.constData(), size_t(password.size())) == password.size();
            ::close(fd);
            if (written) (void)::link(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData());
            ::unlink(QFile::encodeName(temp).constData());
        }
    }
    // The file is read back even by the program that just made it: if its link came second, the
    // password in force is the other program's, not the one generated here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the test role password file " << path.toStdString();
        return {};
    }
    return QString::fromLatin1(file.readAll().trimmed());
}

// ---- HostFixture ----
namespace {
void registerOnce()
{
    // A function-local static is initialised once per process, so the registrations run for the
    // first test and are skipped for later ones.
    static const bool done = [] {
        host::RegisterProcedures();
        host::RegisterOutsideClasses();
        return true;
    }();
    (void)done;
}
} // namespace

QString HostFixture::registryFile() const { return dir->filePath(QStringLiteral("registry.ini")); }

void HostFixture::SetUp()
{
    core::ResetAppStateForTests();
    registerOnce();
    db = std::make_unique<TestDatabase>();
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    // The registry code and the database set-up must name the same file, since the component later
    // looks up there what the set-up stored.
    Registry::setSettingsFile(registryFile());

    host::SetUpOptions setUp;
    setUp.registryFile = registryFile();
    setUp.rolePassword = TestRolePassword(*db);
    setUp.demoData = options.demoData;
    setUp.demo = options.demo;
    try {
        host::SetUpDatabase(connectionString(), setUp);
        host = std::make_shared<host::StandInHost>(connectionString(), options.settings);
        host->makeCurrent();
        // The component and the host agree on which computer this workstation is.
        core::SetLocalComputerName(options.settings.computerName);
    } catch (const platform::ComError& e) {
        // FAIL returns from SetUp at once, so parent stays null when the database could not be
        // made.
        FAIL() << "the test database cannot be set up: " << e.Description().toStdString();
    }
    parent = std::make_shared<TestParent>();
}

// Releases things in the reverse order of SetUp. The host goes before the database because it
// holds a connection to it, and the settings file is unset before the folder that contains it is
// removed.
void HostFixture::TearDown()
{
    core::ResetAppStateForTests();
    parent.reset();
    host.reset();
    Registry::setSettingsFile({});
    dir.reset();
    db.reset();
}

void HostFixture::connectComponent()
{
    core::g_NTConnection = host;
    auto connection = adodb::Connection::Create();
    connection->Open(connectionString());
    // The role is activated before the connection is published, so code that uses g_DBConnection
    // does not meet it with the owner's rights.
    core::ActivateApplicationRole(*connection);
    core::g_DBConnection = connection;
}

std::shared_ptr<host::StandInHost> HostFixture::otherWorkstation(const QString& computerName, int32_t workstationId,
                                                                 int32_t operatorId)
{
    // Starts from a copy of the test's settings, so the two hosts differ only in computer,
    // workstation and operator. The new host is not made current; the fixture's own host keeps
    // that place.
    host::HostSettings s = options.settings;
    s.computerName = computerName;
    s.workstationId = workstationId;
    s.operatorId = operatorId;
    return std::make_shared<host::StandInHost>(connectionString(), s);
}
