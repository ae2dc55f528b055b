// Each operator finds the main window as it was left: the node, the tree pane, the window's height.
#include "CommandsFixture.h"

#include "mainview/ViewProfile.h"
#include "platform/controls/Toolbar.h"
#include "platform/window/Window.h"

using namespace commands_test;

namespace {

// Runs the profile properties of the main view through two routes: single values go straight into
// ApplyProfileProperty, and whole sessions are started, changed, closed and started again. The
// session tests compare the window with the rows of Profile_Details, which the helpers reach by
// SQL for object 11 only. A restart shows the stored state only after closeMainWindow, so each
// change to the window comes before the close and each check of the restored state after the next
// start.
class ProfileTest : public CommandsTest {
protected:
    // The row must exist already: this is an update, so for a missing property it changes nothing
    // and adds no row.
    void store(const QString& property, const QString& value, int32_t profile = 1)
    {
        hostDb().Execute(QStringLiteral("update Profile_Details set Value = ? where ProfileID = ? and ObjectID = 11 and Property = ?"),
                         {value, profile, property});
    }
    // Reads the table itself, past the window, so a test sees what was written and not what is
    // shown.
    QString stored(const QString& property, int32_t profile = 1)
    {
        return hostDb().ExecuteScalar(QStringLiteral("select Value from Profile_Details where ProfileID = ? and ObjectID = 11"
                                                     " and Property = ?"),
                                      {profile, property}).toString();
    }
    bool explorePressed() { return window().tbrSearch->Buttons().Item(QStringLiteral("EXPLORE")).Value() == controls::tbrPressed; }
    // Profile heights are kept in twips while the widget measures in pixels, so the two compare
    // only after this conversion.
    int windowHeight() { return platform::window::pixelsToTwipsY(window().height()); }
};

TEST_F(ProfileTest, StoredPropertiesAreReadByTheirRules)
{
    struct Case {
        const char* property;
        const char* value;
        int treeHeight;        // -1: unchanged
        int explore;           // -1: unchanged, 0 up, 1 pressed
        int windowHeight;      // 0: unchanged
    } cases[] = {
        {"PersonGroupPane_Height", "Use Object Default", 1200, -1, 0},
        {"PersonGroupPane_Height", "2500", 2500, -1, 0},
        {"ExplorerButton_State", "Use Object Default", -1, -1, 0},
        {"ExplorerButton_State", "0", -1, 0, 0},
        {"ExplorerButton_State", "1", -1, 1, 0},
        {"ExplorerButton_State", "7", -1, 1, 0},
        {"MainForm_Height", "Use Object Default", -1, -1, 0},
        {"MainForm_Height", "9029", -1, -1, 0},
        {"MainForm_Height", "9030", -1, -1, 9030},
        {"MainForm_Height", "12000", -1, -1, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + c.value);
        // The start values make a change visible: 500 differs from the tree heights 1200 and 2500,
        // and the pressed button shows the effect of "0". A MainForm_Height of 9029 leaves 0
        // standing while 9030 is taken over, so the limit itself counts as valid.
        mainview::ViewProperties view{500, true, 0};
        mainview::ApplyProfileProperty(QString::fromLatin1(c.property), QString::fromLatin1(c.value), view);
        EXPECT_EQ(view.treeHeight, c.treeHeight < 0 ? 500 : c.treeHeight);
        EXPECT_EQ(view.explorePressed, c.explore < 0 ? true : c.explore == 1);
        EXPECT_EQ(view.windowHeight, c.windowHeight);
    }
    mainview::ViewProperties view;
    // Text that is no number, or a number as large as 40000, must raise an error; it is not passed
    // over silently like a window height of 9029.
    EXPECT_NE(testsupport::errorOf([&] { mainview::ApplyProfileProperty(QStringLiteral("PersonGroupPane_Height"), QStringLiteral("tall"), view); }), 0);
    EXPECT_NE(testsupport::errorOf([&] { mainview::ApplyProfileProperty(QStringLiteral("PersonGroupPane_Height"), QStringLiteral("40000"), view); }), 0);
}

TEST_F(ProfileTest, TheWindowComesBackAsItWasLeft)
{
    startOnGroup();
    // A fresh profile: the group of all persons first, the window as designed.
    EXPECT_EQ(stored(QStringLiteral("NodeKey")), groupKey());
    // 11000 lies above the 9030 from which a stored height is taken over, so the restart can show
    // it.
    window().resize(window().width(), platform::window::twipsToPixelsY(11000));
    window().tbrSearch->Buttons().Item(QStringLiteral("EXPLORE")).setValue(controls::tbrUnpressed);
    closeMainWindow();
    EXPECT_EQ(stored(QStringLiteral("ExplorerButton_State")), QStringLiteral("0"));
    // Whole pixels lose a fraction of the height: at 15 twips to the pixel 11000 becomes 733
    // pixels, which is 10995 twips.
    EXPECT_NEAR(stored(QStringLiteral("MainForm_Height")).toInt(), 11000, 30);

    startComponent();
    EXPECT_EQ(tree().SelectedItem().Key(), groupKey());
    EXPECT_FALSE(explorePressed());
    EXPECT_NEAR(windowHeight(), 11000, 30);
    // With the button up the first pane shrinks to the toolbar alone.
    EXPECT_EQ(window().Splitter->Panes(0).Height(), window().tbrSearch->Height());
}

TEST_F(ProfileTest, AnOperatorWithoutADefaultProfileStoresNothingButTheSwitches)
{
    // Must run before the start, so that the window opens for an operator whose default profile is
    // 0.
    hostDb().Execute(QStringLiteral("update Profiles set defaultprofile = 0 where OperatorID = 1"));
    // Rows of profile 0 belong to nobody; they must stay as they are.
    hostDb().Execute(QStringLiteral("insert into Profile_Details (ProfileID, ObjectID, Property, Value) values (0, 11, 'NodeKey', 'PG1')"));
    startOnGroup();
    EXPECT_TRUE(explorePressed());
    window().findChild<QAction*>(QStringLiteral("mnuViewChild2"))->trigger();
    closeMainWindow();
    EXPECT_EQ(stored(QStringLiteral("NodeKey"), 0), QStringLiteral("PG1"));
    // A count of one shows that the close added no row of its own to profile 0.
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from Profile_Details where ProfileID = 0")).toInt(), 1);
    // The switch is kept in profile 1 even though the operator's default profile is 0.
    EXPECT_EQ(stored(QStringLiteral("ShowLastDoorName"), 1), QStringLiteral("1"));
    // The next start selects the first group again.
    startComponent();
    EXPECT_EQ(tree().SelectedItem().Key(), QStringLiteral("PG1"));
}

} // namespace
