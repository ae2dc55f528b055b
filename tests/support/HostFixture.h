#pragma once
// The fixture of every component test: the component as it runs for real on a fresh database (SQLite, or
// PostgreSQL when the program runs for it) with the stand-in host on it, its schema, the application role
// (random password sealed in a registry file of the test's own), small demo data, a parent that records
// every notification and scripted operator boxes.
//
//   class MyTest : public HostFixture {
//   protected:
//       MyTest() { options.demoData = false; options.settings.operatorId = 2; }   // before SetUp
//   };
#include "host/Registrars.h"
#include "host/SetUp.h"
#include "host/StandInHost.h"
#include "hostapi/Parent.h"
#include "platform/ui/Ui.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QVector>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A parent object that records every Callback; its window is a hidden widget.
class TestParent : public hostapi::Parent {
public:
    struct Call {
        QString component;
        int32_t id = 0;
        QString operation, data;
    };
    TestParent();
    ~TestParent() override;
    QWidget* hwnd() override { return window_.get(); }
    void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) override;

    QVector<Call> calls;
    std::function<void(const Call&)> onCallback;   // acts inside the call, before the sender goes on
    // Calls with this component and operation (compared without regard to case).
    int count(const QString& component, const QString& operation) const;

private:
    std::unique_ptr<QWidget> window_;
};

struct HostFixtureOptions {
    bool demoData = true;
    host::DemoOptions demo = [] { host::DemoOptions d; d.small = true; return d; }();
    host::HostSettings settings = defaultSettings();
    // Computer "WS-ONE", workstation 1, operator 1 (the demo's operator with every right), user 1.
    static host::HostSettings defaultSettings();
};

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The owner's connection string of the test database (the string the component is given, too).
    QString connectionString() const { return db->connectionString(); }
    adodb::Engine engine() const { return db->engine(); }
    // The host's own connection, for arranging rows and reading them back.
    adodb::Connection& hostDb() { return host->connection(); }
    QString registryFile() const;

    // Makes core::g_NTConnection the host and core::g_DBConnection a new connection with the application
    // role active (through the registry value, as the start-up does), for tests of services that do not
    // go through Tessivar.Show.
    void connectComponent();

    // A second workstation on the same database (another computer holding locks, sending messages).
    std::shared_ptr<host::StandInHost> otherWorkstation(const QString& computerName = QStringLiteral("WS-TWO"),
                                                        int32_t workstationId = 2, int32_t operatorId = 1);

    HostFixtureOptions options;   // set in the derived fixture's constructor
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<host::StandInHost> host;
    std::shared_ptr<TestParent> parent;
    ui::BoxScript boxes;
};

// The application role's password for this test database. A PostgreSQL role belongs to the whole server,
// so every test program on one server shares one random password (kept in the temporary folder); on
// SQLite each database gets its own.
QString TestRolePassword(const TestDatabase& database);
