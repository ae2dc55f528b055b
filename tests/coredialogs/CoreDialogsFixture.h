#pragma once
// The component as it runs for these tests: scripted boxes, a fixed clock and locale, windows on the
// offscreen platform; HostedTest adds a fresh database (SQLite file or PostgreSQL) with the stand-in
// host on it.
#include "core/AppState.h"
#include "core/Dates.h"
#include "core/Prompts.h"
#include "core/frmShowList.h"
#include "host/Schema.h"
#include "host/StandInHost.h"
#include "platform/ui/Ui.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace coredialogs_test {

using testsupport::processDeferredDeletes;
using testsupport::reportedProcedures;

// What every test here starts and ends with: a month-first locale, no window of these services left.
inline void startCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
inline void endCase()
{
    dlgPrompt::Unload();
    frmMultiChoice::Unload();
    frmShowList::Unload();
    processDeferredDeletes();
    core::SetClockForTests({});
    QLocale::setDefault(QLocale::c());
}

// Fixes the program's clock.
inline void setNow(const QDateTime& now) { core::SetClockForTests([now] { return now; }); }

class CoreDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::ResetAppStateForTests();
        startCase();
    }
    void TearDown() override
    {
        endCase();
        core::ResetAppStateForTests();
    }
    ui::BoxScript boxes;
};

// The stand-in host, with the 24-hour setting answered as given when a test sets one.
class TestHost : public host::StandInHost {
public:
    using host::StandInHost::StandInHost;
    std::optional<QVariant> clockSetting;
    QVariant ReadDBReg(const QString& computerName, const QString& section, const QString& name) override
    {
        if (clockSetting) return *clockSetting;
        return host::StandInHost::ReadDBReg(computerName, section, name);
    }
};

// The component on a fresh database with the stand-in host, the shared connection under the
// application role.
class HostedTest : public HostFixture {
protected:
    HostedTest() { options.demoData = false; }
    void SetUp() override
    {
        HostFixture::SetUp();
        startCase();
        connectComponent();
        connection = core::g_DBConnection;
    }
    void TearDown() override
    {
        endCase();
        connection.reset();
        HostFixture::TearDown();
    }
    // Screen customisation switched on or off in the host.
    void enableCustomize(bool on) { host->settings().enableCustomize = on; }

    adodb::ConnectionPtr connection;   // the component's shared connection
};

} // namespace coredialogs_test
