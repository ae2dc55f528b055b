// The main window's menus: the rights that enable their items, the device-configuration plug-in, the
// View switches with the user-defined field columns, the setup's lock and the quick-find size.
#include "CommandsFixture.h"

#include "core/ErrorFrame.h"
#include "core/Preferences.h"
#include "credentialops/frmFindCard.h"
#include "platform/window/Window.h"
#include "lifecycle/frmBatchEnroll.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace commands_test;

namespace {

namespace tool = mainview::ToolItem;
namespace ops = host::operators;

class MenusTest : public CommandsTest {
protected:
    QAction* file(int index) { return menuItems(QStringLiteral("mnuFileChild")).value(index); }
    QAction* view(int index) { return menuItems(QStringLiteral("mnuViewChild")).value(index); }
    QAction* item(const char* menu, int index) { return menuItems(QString::fromLatin1(menu)).value(index); }
    // A hidden column shows itself by width 0, so the tests read widths to see which columns are
    // on.
    int udfWidth(int column) { return people().ColumnHeaders().Item(column).Width(); }
    // Reads the stored value and not the window's state, so a switch that changed the screen
    // without being saved would be noticed.
    QString profileValue(int32_t profile, const QString& property)
    {
        return hostDb().ExecuteScalar(QStringLiteral("select Value from Profile_Details where ProfileID = ? and ObjectID = 11"
                                                     " and Property = ?"),
                                      {profile, property}).toString();
    }
};

TEST_F(MenusTest, ItemsFollowTheOperatorsRights)
{
    struct Case {
        const char* name;
        int32_t revoked;        // permission taken away; 0 none
                const char* menu;
        int index;
    } cases[] = {
        {"batch enrolment", 37, "mnuFileChild", 0},
        {"report manager", 20, "mnuToolchild", tool::ReportManager},
        {"badge designer", 77, "mnuToolchild", tool::BadgeDesigner},
        {"user-defined fields", 36, "mnuToolchild", tool::UserDefinedFields},
        {"device configuration", 75, "mnuToolchild", tool::DeviceConfiguration},
        {"preferences", 88, "mnuToolchild", tool::Preferences},
    };
    startComponent();
    // The items are first seen enabled with the rights in place, so a disabled item further down
    // is the effect of the one permission taken away.
    for (const Case& c : cases) EXPECT_TRUE(item(c.menu, c.index)->isEnabled()) << c.name;
    closeMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The right changes while no window is open and shows at the next start. Granting it back
        // at the end of the case keeps one permission revoked at a time.
        ops::revokePermission(hostDb(), 1, c.revoked);
        startComponent();
        EXPECT_FALSE(item(c.menu, c.index)->isEnabled());
        closeMainWindow();
        ops::grantPermission(hostDb(), 1, c.revoked);
    }
    // The credential search opens its dialog, owned by the main window.
    startComponent();
    ASSERT_TRUE(tool(tool::FindCredential)->isEnabled());
    tool(tool::FindCredential)->trigger();
    ASSERT_TRUE(credentialops::frmFindCard::loaded());
    EXPECT_EQ(platform::window::ownerOf(credentialops::frmFindCard::loaded()), &window());
    // The search dialog is reached through a static instance, so it is unloaded here rather than
    // left behind for later steps.
    credentialops::frmFindCard::Unload();
    EXPECT_TRUE(tool(tool::FindPerson)->isEnabled());
    EXPECT_TRUE(file(1)->isEnabled());
}

TEST_F(MenusTest, BatchEnrollOpensTheBatchWindow)
{
    startComponent();
    ASSERT_FALSE(frmBatchEnroll::isLoaded());
    file(mainview::FileItem::BatchEnroll)->trigger();
    ASSERT_TRUE(frmBatchEnroll::isLoaded());
    frmBatchEnroll& w = frmBatchEnroll::instance();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    // The main window stays usable beside it; a second click brings the same window back.
    file(mainview::FileItem::BatchEnroll)->trigger();
    // Comparing addresses shows that the second click reused the window instead of building
    // another.
    EXPECT_EQ(&frmBatchEnroll::instance(), &w);
    EXPECT_TRUE(boxes.texts().isEmpty());
    frmBatchEnroll::Unload();
    // A deletion that Unload leaves to the event loop would wait, as the test runs no loop here;
    // delivering the posted events carries it out before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MenusTest, ABatchRunShowsItsCredentialsInTheMainWindowWhenItStops)
{
    startOnGroup();
    // The batch stores its credentials under HostUserId -1, so the unassigned row has to be the
    // selected one for the credential list to show them.
    clickRow(mPublic::PRT_UnassignedCredentials);
    const int rowsBefore = credentials().ListItems().Count();
    file(mainview::FileItem::BatchEnroll)->trigger();
    ASSERT_TRUE(frmBatchEnroll::isLoaded());
    frmBatchEnroll& w = frmBatchEnroll::instance();
    // The pump is replaced by one that does nothing, so no other events are handled through it
    // during the run. It is static, and the guard below resets it even when an ASSERT leaves the
    // test early.
    frmBatchEnroll::s_PumpEvents = [] {};
    core::OnExit restore([] { frmBatchEnroll::s_PumpEvents = nullptr; });
    ASSERT_GT(w.cmbIDFTemplates->count(), 0);
    w.txtNumberOfRecords->setText(QStringLiteral("2"));
    w.txtStartingCardNumber->setText(QStringLiteral("12-1"));
    QTest::mouseClick(w.cmdStartStop, Qt::LeftButton);
    // The run has to be over when the click returns; otherwise the counts below would be read from
    // an unfinished batch.
    ASSERT_FALSE(w.isRunning());
    // Two records were asked for and two are expected; IsTemplate = 0 keeps the templates out of
    // the count.
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentials where HostUserId = -1 and IsTemplate = 0")).toInt(), 2);
    // Without a click elsewhere: the counts and the unassigned list already show the two.
    EXPECT_EQ(window().StatusBar1->Panels().Item(3).Text(), host->GRS(652, QStringLiteral("2"), {}, {}, {}, {}, {}, {}, {}, {}) + QLatin1Char(' '));
    // The growth is measured against the count from before the run, so credentials that were
    // unassigned already do not matter.
    EXPECT_EQ(credentials().ListItems().Count(), rowsBefore + 2);
    frmBatchEnroll::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MenusTest, DeviceConfigurationIsShownOnlyWithThePlugin)
{
    host->settings().deviceConfigPlugin = false;
    startComponent();
    EXPECT_FALSE(tool(tool::DeviceConfiguration)->isVisible());
    // The item just before it in the menu is shown and hidden together with it.
    EXPECT_FALSE(tool(tool::DeviceConfiguration - 1)->isVisible());
    // A hidden item cannot be clicked, so the handler is called directly: it has to check for the
    // plug-in itself and answer with a message.
    window().mnuToolDeviceConfiguration_Click();
    EXPECT_EQ(boxes.texts(), QStringList{"Device Configuration plug-in not installed"});
    closeMainWindow();

    host->settings().deviceConfigPlugin = true;
    startComponent();
    EXPECT_TRUE(tool(tool::DeviceConfiguration)->isVisible());
    EXPECT_TRUE(tool(tool::DeviceConfiguration - 1)->isVisible());
}

TEST_F(MenusTest, ThePluginStoresThePortAndAFailureInsideIsReportedAsSuch)
{
    startOnGroup();
    clickRow(persons.first());   // the plug-in's answer acts while a person row is selected
    boxes.clear();
    // The callback plays the operator: it finds the port field by its object name, enters 3 and
    // accepts the dialog.
    boxes.onModal = [](QDialog* dialog) {
        dialog->findChild<QSpinBox*>(QStringLiteral("txtPort"))->setValue(3);
        return int(QDialog::Accepted);
    };
    window().mnuToolDeviceConfiguration_Click();
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select EnrollmentStationPort from Workstations where ComputerName = 'WS-ONE'")).toInt(), 3);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // This failure comes from inside a plug-in that is there. It has to be reported under the
    // menu's handler and must not be taken for an absent plug-in, which has a message of its own.
    boxes.onModal = [](QDialog*) -> int {
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("port store failed"), QStringLiteral("plug-in"));
    };
    window().mnuToolDeviceConfiguration_Click();
    EXPECT_EQ(reports(), QStringList{"frmMainView.mnuToolchild_Click"});
    EXPECT_FALSE(boxes.texts().contains(QStringLiteral("Device Configuration plug-in not installed")));
}

TEST_F(MenusTest, TheFieldSummarySwitchRefillsAndWidensTheFieldColumns)
{
    startOnGroup();
    const int32_t newcomer = insertPerson(QStringLiteral("Later"), QStringLiteral("Lia"), group);
    ASSERT_FALSE(rowOf(newcomer));
    // Columns 5 to 18 are the fourteen field columns; they have no width until the summary is
    // switched on.
    for (int column = 5; column <= 18; ++column) ASSERT_EQ(udfWidth(column), 0);

    // Cancel at the save question leaves the switch off and the list as it was.
    showChangedPerson(persons.first());
    boxes.answer(ui::vbCancel);
    view(1)->trigger();
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_FALSE(view(1)->isChecked());
    EXPECT_FALSE(core::ShowUDFSummary);
    EXPECT_FALSE(rowOf(newcomer));
    EXPECT_EQ(shownPerson(), persons.first());

    boxes.answer(ui::vbNo);
    // No gives up the edits, so the switch goes through. The list is filled again, which brings in
    // the newcomer, and the field columns get their width.
    view(1)->trigger();
    EXPECT_TRUE(view(1)->isChecked());
    EXPECT_TRUE(rowOf(newcomer));
    for (int column = 5; column <= 18; ++column) EXPECT_EQ(udfWidth(column), 2000) << column;

    view(1)->trigger();
    for (int column = 5; column <= 18; ++column) EXPECT_EQ(udfWidth(column), 0) << column;
    // The summary is not kept: the next start has it off.
    closeMainWindow();
    startComponent();
    EXPECT_FALSE(view(1)->isChecked());
}

TEST_F(MenusTest, TheCredentialSwitchesAreStoredUnderTheOperator)
{
    startComponent();
    // The switches are written as they are clicked. Door name and last access go from 1 and 0 here
    // to 0 and 1 after the next two clicks.
    view(2)->trigger();
    EXPECT_EQ(profileValue(1, QStringLiteral("ShowLastDoorName")), QStringLiteral("1"));
    EXPECT_EQ(profileValue(1, QStringLiteral("ShowLastAccessForUC")), QStringLiteral("0"));
    view(0)->trigger();
    view(2)->trigger();
    EXPECT_EQ(profileValue(1, QStringLiteral("ShowLastDoorName")), QStringLiteral("0"));
    EXPECT_EQ(profileValue(1, QStringLiteral("ShowLastAccessForUC")), QStringLiteral("1"));
    closeMainWindow();
    // A new start has to take both switches from the stored profile: last access on, door name
    // off.
    startComponent();
    EXPECT_TRUE(view(0)->isChecked());
    EXPECT_FALSE(view(2)->isChecked());
    EXPECT_TRUE(core::ShowLastAccess);
}

TEST_F(MenusTest, TheLastAccessColumnsFollowTheirSwitchFromTheStart)
{
    // The widths are read afresh at each call, because the switch changes them while the window is
    // open.
    auto widths = [this] {
        auto& headers = credentials().ColumnHeaders();
        return QVector<int>{headers.Item(8).Width(), headers.Item(9).Width()};
    };
    // Stored off, as a start after the operator switched it off finds it: hidden before any fill.
    startComponent();
    EXPECT_FALSE(view(0)->isChecked());
    EXPECT_EQ(widths(), (QVector<int>{0, 0}));
    // The operator's switch shows and hides them at once.
    view(0)->trigger();
    EXPECT_EQ(widths(), (QVector<int>{2000, 1440}));
    closeMainWindow();
    startComponent();
    EXPECT_TRUE(view(0)->isChecked());
    EXPECT_EQ(widths(), (QVector<int>{2000, 1440}));
    view(0)->trigger();
    EXPECT_EQ(widths(), (QVector<int>{0, 0}));
}

TEST_F(MenusTest, FieldSetupHeldByAnotherWorkstationOpensNothing)
{
    startComponent();
    // Component 101 with row 0 is the lock the field setup needs. While workstation 2 holds it,
    // the tool has to give up with a single message and open no modal window.
    otherHost(2)->LockComponent(101, 0);
    boxes.clear();
    tool(tool::UserDefinedFields)->trigger();
    for (const auto& record : boxes.records()) EXPECT_NE(record.kind, ui::BoxRecord::Modal);
    ASSERT_EQ(boxes.messages().size(), 1);
}

TEST_F(MenusTest, TheQuickFindTakesTheSizeStoredInThePreferences)
{
    startComponent();
    boxes.onModal = [](QDialog*) {
        // The callback plays the preferences dialog by storing 25 and accepting. No restart
        // follows, so the running window has to read the value again once the dialog has closed.
        mPublic::SavePreference(QStringLiteral("QuickFindQuerySize"), QStringLiteral("25"));
        return int(QDialog::Accepted);
    };
    tool(tool::Preferences)->trigger();
    EXPECT_EQ(window().PelmarkQuickFind1->QuerySize(), 25);
}

TEST_F(MenusTest, ToolsAskTheHostForItsWindowsAndHelp)
{
    startComponent();
    // Calls recorded during the start are dropped, so the counts below cover just the two clicks.
    parent->calls.clear();
    tool(tool::ReportManager)->trigger();
    tool(tool::BadgeDesigner)->trigger();
    EXPECT_EQ(parent->count(QStringLiteral("Tessivar"), QStringLiteral("LaunchReportMgr")), 1);
    EXPECT_EQ(parent->count(QStringLiteral("TESSIVAR"), QStringLiteral("LaunchBadgeDesigner")), 1);
    menuItems(QStringLiteral("mnuHelpChild")).value(0)->trigger();
    // The complete list is compared, so the help item has to ask for context 43 exactly once.
    EXPECT_EQ(host->helpContexts(), QVector<int32_t>{43});
}

} // namespace
