// The main window as the host starts and closes it: its load, its panes, its owner while the program is
// busy, the close check and the unload.
#include "MainViewFixture.h"

#include "credentialops/IDFStrings.h"
#include "folders/PersonSearchNodes.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "platform/window/Window.h"

#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <gmock/gmock.h>
#include <optional>

using ::testing::ElementsAre;
using namespace mainview_test;

namespace {

// Drives the real main window through start-up, layout, busy state, the close check and unload,
// and compares what the operator sees with what the host hears through the recording parent. The
// tests start the component themselves, since some must first change the database or the window's
// owner. Window and person editor are single shared instances: exists() tells whether there is
// one, and instance() makes one when there is none, so the order of those two calls matters after
// an unload. Pane sizes are in twips and are read only after settle() has let the layout finish.
class MainWindowTest : public MainViewTest {
protected:
    // Lets the window lay itself out as it does once shown.
    void settle()
    {
        // Several passes, because handling one layout event may post further ones.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    controls::SplitterPane& pane(int index) { return window().Splitter->Panes(index); }
    int toolbarHeight() { return window().tbrSearch->Height(); }
    void resizeWindowTwips(int width, int height)
    {
        // Sizes come in twips but QWidget::resize takes pixels. The layout is settled here so that
        // the caller can read the pane heights straight away.
        window().resize(platform::window::twipsToPixelsX(width), platform::window::twipsToPixelsY(height));
        settle();
    }
    // The docked editor shows a demo person whose first name the operator has changed.
    void showChangedPerson(const QString& firstName = QStringLiteral("Mary"))
    {
        frmPerson& editor = frmPerson::instance();
        // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void, and
        // a failure here ends the helper but not the calling test.
        ASSERT_TRUE(editor.LoadPerson(3, false));
        editor.txtPersonName[0]->setText(firstName);
        ASSERT_TRUE(editor.HasRecordChanged());
    }
    // The window reports its closing under the component name "TESSIVAR", while its load arrives
    // as "Tessivar"; the two spellings are not interchangeable in these checks.
    int closeCalls() const { return parent->count(QStringLiteral("TESSIVAR"), QStringLiteral("Close")); }
};

TEST_F(MainWindowTest, StartUpLoadsTheTreeSelectsEveryoneAndTellsTheHost)
{
    startComponent();
    ASSERT_TRUE(frmMainView::exists());
    frmMainView& w = window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(w.m_Parent, parent);
    EXPECT_EQ(w.PhotoPath(), dir->filePath(QStringLiteral("Photos")));

    // The tree with the operator's groups, the remembered node (none stored: "PG1") chosen.
    ASSERT_TRUE(tree().Nodes().Exists("ROOT"));
    // The order is by name, not by id: Everyone is group 1 ("PG1") and still comes third.
    EXPECT_THAT(childTexts(tree().Nodes().Item("ROOT")),
                ElementsAre("Contractors", "Employees", "Everyone", "Management", "Security Staff", "Visitors"));
    EXPECT_EQ(tree().SelectedItem().Key(), "PG1");
    EXPECT_EQ(w.CurrentNodeKey(), "PG1");
    EXPECT_EQ(w.windowTitle(), "Tessivar - TESTSERVER\\Everyone");

    // The host heard "Load" with the window's handle.
    ASSERT_EQ(parent->count("Tessivar", "Load"), 1);
    // Reading the last call also pins down that nothing else reaches the host after "Load" during
    // start-up.
    EXPECT_EQ(parent->calls.last().component, "Tessivar");
    EXPECT_EQ(parent->calls.last().id, platform::window::handleOf(&w));

    // Owned by the host's window; the people list has its design columns and the field columns;
    // the credential list is hidden and empty; the editor is docked and shows nobody.
    EXPECT_EQ(platform::window::ownerOf(&w), parent->hwnd());
    EXPECT_EQ(w.lvwPeople->ColumnHeaders().Item(1).Key(), "LastName");
    EXPECT_EQ(w.lvwPeople->ColumnHeaders().Count(), 4 + 14);
    EXPECT_FALSE(w.lvwCredentials->Visible());
    EXPECT_EQ(w.lvwCredentials->ListItems().Count(), 0);
    ASSERT_TRUE(frmPerson::exists());
    EXPECT_EQ(frmPerson::instance().ParentForm(), &w);
    // The editor's windows lie in the scroll area of the pane, below its banner.
    EXPECT_EQ(frmPerson::instance().tabsPerson->parentWidget(), w.PersonHost);
    EXPECT_TRUE(w.RightBottomPane->isAncestorOf(w.PersonHost));
    EXPECT_TRUE(frmPerson::instance().tabsPerson->isHidden());
    EXPECT_EQ(w.RightTopBanner->Caption(), host->GRS(1673, {}, {}, {}, {}, {}, {}, {}, {}, {}));
    EXPECT_NE(w.StatusBar1->Panels().Item(1).Text(), "Loading...") << "the status bar was counted";
    EXPECT_EQ(mPublic::g_MainView, &w);
    EXPECT_FALSE(mPublic::GetIDFString(2).isEmpty()) << "the credential type names are loaded";
    EXPECT_TRUE(mPersonFolderSupport::GlobalPersonSearch());
    EXPECT_EQ(ui::MousePointer(), ui::vbDefault);
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty()) << boxes.texts().join("|").toStdString();
}

TEST_F(MainWindowTest, WithoutEveryoneTheFirstGroupByNameIsChosenAndWithoutGroupsNothing)
{
    // Group 5 is passed first and group 3 is still chosen, so the order of the ids given here has
    // no influence.
    allowGroups({5, 3});
    startComponent();
    EXPECT_EQ(tree().SelectedItem().Key(), "PG3");
    EXPECT_EQ(window().CurrentNodeKey(), "PG3");
    // The first window has to go before the second start, otherwise the shared instance with its
    // loaded tree would still be there.
    closeMainWindow();

    allowGroups({});
    // Emptied so that the comparison at the end sees the boxes of the second start alone.
    boxes.clear();
    startComponent();
    EXPECT_FALSE(tree().SelectedItem());
    EXPECT_TRUE(window().CurrentNodeKey().isEmpty());
    EXPECT_EQ(window().windowTitle(), "Tessivar");
    EXPECT_NE(window().StatusBar1->Panels().Item(1).Text(), "Loading...") << "the status bar is still counted";
    EXPECT_EQ(boxes.texts(), QStringList({host->GRS(3430, {}, {}, {}, {}, {}, {}, {}, {}, {})}));
}

TEST_F(MainWindowTest, PanesKeepTheirMinimumsTheEditorPaneItsHeightAndTheTreeItsRememberedHeight)
{
    startComponent();
    settle();
    frmMainView& w = window();
    const int toolbar = toolbarHeight();
    // The banner, the editor and the scroll bar a pane narrower than the editor shows below it.
    const int editorHeight = frmMainView::BannerHeight
                             + platform::window::pixelsToTwipsY(frmPerson::instance().tabsPerson->height()
                                                                + w.style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    EXPECT_EQ(pane(0).MinHeight(), toolbar);
    EXPECT_EQ(pane(2).MinHeight(), frmMainView::CredentialPaneMinHeight);
    EXPECT_TRUE(pane(3).LockHeight());
    // The tolerances of 15, 30 and 45 twips are one, two and three pixels at 96 dpi (1440 / 96 =
    // 15). They absorb the rounding between twips and pixels.
    EXPECT_NEAR(pane(3).Height(), editorHeight, 30);
    // The tree pane opens to the toolbar and the remembered tree height.
    const int16_t remembered = w.RememberedTreeHeight();
    EXPECT_GE(remembered, 100);
    EXPECT_NEAR(pane(0).Height(), toolbar + remembered, 30);
    EXPECT_NEAR(w.tvwPersonFolders->Height(), pane(0).Height() - w.UpperLeftBanner->Height(), 30);
    EXPECT_GE(w.UpperLeftBanner->Height(), toolbar) << "the toolbar lies within its banner";

    // A taller window: the editor pane keeps its height, the credentials take the difference.
    const int credentialsBefore = pane(2).Height();
    const int editorBefore = pane(3).Height();
    // Only the height grows. With the editor pane locked, the whole 1500 twips have to turn up in
    // the credential pane.
    resizeWindowTwips(frmMainView::DesignedWidth, frmMainView::DesignedHeight + 1500);
    EXPECT_EQ(pane(3).Height(), editorBefore);
    EXPECT_NEAR(pane(2).Height(), credentialsBefore + 1500, 45);
    // A short window never squeezes the credentials below their minimum.
    resizeWindowTwips(frmMainView::DesignedWidth, 4000);
    EXPECT_GE(pane(2).Height(), frmMainView::CredentialPaneMinHeight - 15);
    EXPECT_GE(pane(0).Height(), toolbar - 15);

    // Collapsed to the toolbar, the tree keeps the height it opens to again.
    resizeWindowTwips(frmMainView::DesignedWidth, frmMainView::DesignedHeight);
    // At this height the pane has room for the toolbar alone. The remembered height must not
    // follow it down, or the tree would have nothing to open to again.
    pane(0).setHeight(toolbar);
    settle();
    EXPECT_NEAR(pane(0).Height(), toolbar, 30);
    EXPECT_EQ(w.RememberedTreeHeight(), remembered);
    EXPECT_EQ(w.tvwPersonFolders->Height(), remembered) << "the tree itself keeps its height inside the small pane";
    // Opening the pane by the remembered amount has to lead back to the same remembered height, so
    // that collapsing and opening does not make the tree drift.
    pane(0).setHeight(toolbar + remembered);
    settle();
    EXPECT_NEAR(w.RememberedTreeHeight(), remembered, 30);
}

TEST_F(MainWindowTest, TheQuickFindBoxFollowsTheLeftColumnWhenItIsWideEnough)
{
    startComponent();
    settle();
    frmMainView& w = window();
    // A column of 1000 gives a box of 940 and one of 3000 a box of 2940. 60 and 40 probe the limit
    // itself and a value below it, where subtracting 60 would leave no width at all, so the box
    // keeps the width it had.
    for (const int asked : {1000, 3000, 60, 40}) {
        SCOPED_TRACE(asked);
        const int before = w.PelmarkQuickFind1->Width();
        pane(0).setWidth(asked);
        settle();
        // The rule follows the width the splitter reports for the left column.
        const int column = pane(0).Width();
        // For 60 and 40 the test does not insist that the splitter grants the width; the width it
        // reports then decides which of the two rules below applies.
        if (asked > 60) {
            EXPECT_NEAR(column, asked, 15);
        }
        if (column > 60) {
            EXPECT_NEAR(w.PelmarkQuickFind1->Width(), column - 60, 15);
        } else {
            EXPECT_EQ(w.PelmarkQuickFind1->Width(), before);
        }
    }
    // The box lies over the people pane's banner, in front of it.
    EXPECT_EQ(w.PelmarkQuickFind1->parentWidget(), w.LeftPane);
    EXPECT_LT(w.PelmarkQuickFind1->Top(), frmMainView::BannerHeight);
}

TEST_F(MainWindowTest, WhileBusyThePreviousOwnerOwnsTheWindowAndTheUnloadGivesItBack)
{
    QWidget before;
    // Set before the start, because the start-up notes the owner it finds as the previous one and
    // then puts the host's window in its place.
    platform::window::setOwner(&frmMainView::instance(), &before);
    startComponent();
    frmMainView& w = window();
    EXPECT_EQ(w.PreviousOwner(), &before);
    EXPECT_EQ(platform::window::ownerOf(&w), parent->hwnd());

    w.SetAppBusy(true);
    EXPECT_TRUE(core::AppBusy);
    EXPECT_EQ(platform::window::ownerOf(&w), &before);
    w.SetAppBusy(false);
    EXPECT_FALSE(core::AppBusy);
    EXPECT_EQ(platform::window::ownerOf(&w), parent->hwnd());
    EXPECT_EQ(w.PreviousOwner(), &before);

    // The person editor relays its busy state to the window.
    frmPerson::instance().SetAppBusy(true);
    EXPECT_TRUE(core::AppBusy);
    EXPECT_EQ(platform::window::ownerOf(&w), &before);
    frmPerson::instance().SetAppBusy(false);
    EXPECT_EQ(platform::window::ownerOf(&w), parent->hwnd());

    // A QPointer turns null when its object is destroyed. That separates the two stages checked
    // below: after Unload the window is still alive with its old owner restored, and only the
    // deferred delete removes it.
    QPointer<frmMainView> unloaded = &w;
    ASSERT_TRUE(frmMainView::Unload());
    ASSERT_TRUE(unloaded) << "destroyed later, not inside the unload";
    EXPECT_EQ(platform::window::ownerOf(unloaded), &before);
    processDeferredDeletes();
    EXPECT_FALSE(unloaded);
}

TEST_F(MainWindowTest, TheCloseCheckAsksAboutUnsavedChangesAndKeepsTheWindowWhenTheyWouldBeLost)
{
    // One row per way through the close check. An answer of 0 queues no reply and means that no
    // save question is expected; the busy case still shows its own box. The message is the number
    // of a host text expected as a second box, after the question.
    struct Case {
        const char* what;
        bool busy = false;
        bool personShown = true;
        bool changed = true;
        const char* firstName = "Mary";
        int answer = 0;                  // the answer to the save question
        bool closes = true;
        std::optional<int> message;      // the box shown after the question, by host message number
    } cases[] = {
        {"busy", true, true, true, "Mary", 0, false, std::nullopt},
        {"nothing changed", false, true, false, "Mary", 0, true, std::nullopt},
        {"changes but no person shown", false, false, true, "Mary", 0, true, std::nullopt},
        {"Yes without a first name", false, true, true, " ", ui::vbYes, false, 1359},
        {"Yes saves and closes", false, true, true, "Maria", ui::vbYes, true, std::nullopt},
        // The person was removed meanwhile: nothing is stored, and the changes must not be lost.
        {"Yes but the save fails", false, true, true, "Mary", ui::vbYes, false, 197},
        {"No drops the changes", false, true, true, "Mary", ui::vbNo, true, std::nullopt},
        {"Cancel", false, true, true, "Mary", ui::vbCancel, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startComponent();
        parent->calls.clear();
        boxes.clear();
        // Every case begins with a changed record, and the next lines take away what the case does
        // not want. The first name " " counts as a change but not as a name, so the save is
        // refused.
        showChangedPerson(QString::fromLatin1(c.firstName));
        if (!c.changed) frmPerson::instance().cmdUndo_Click();
        // Hiding the tabs leaves the changes in the editor but shows nobody, and then the close
        // asks nothing.
        if (!c.personShown) frmPerson::instance().tabsPerson->hide();
        if (c.busy) core::AppBusy = true;
        // Queued before the unload, since the question is asked and answered while Unload runs.
        if (c.answer) boxes.answer(c.answer);
        const bool removed = QLatin1String(c.what) == QLatin1String("Yes but the save fails");
        // Moving the row to id 9999 leaves the save without a person 3 to update, and unlike a
        // delete it can be taken back after the case.
        if (removed) hostDb().Execute(QStringLiteral("update Users set HostUserId = 9999 where HostUserId = 3"));

        EXPECT_EQ(frmMainView::Unload(), c.closes);
        EXPECT_EQ(frmMainView::exists(), !c.closes);
        // A refused close must not reach the host, which would otherwise take the component for
        // closed.
        EXPECT_EQ(closeCalls(), c.closes ? 1 : 0);

        const auto messages = boxes.messages();
        if (c.busy) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].text, "Cannot close Tessivar. Please close all open forms.");
            EXPECT_EQ(ui::iconOf(messages[0].style), ui::vbExclamation);
        } else if (c.answer) {
            ASSERT_GE(messages.size(), 1);
            EXPECT_EQ(messages[0].text, host->GRS(179, {}, {}, {}, {}, {}, {}, {}, {}, {}));
            EXPECT_EQ(messages[0].title, host->GRS(180, {}, {}, {}, {}, {}, {}, {}, {}, {}));
            EXPECT_EQ(ui::buttonsOf(messages[0].style), ui::vbYesNoCancel);
            EXPECT_EQ(ui::iconOf(messages[0].style), ui::vbQuestion);
            // The save question comes first. A save that is refused or fails adds exactly one more
            // box.
            ASSERT_EQ(messages.size(), c.message ? 2 : 1);
            if (c.message) {
                // Only the end is compared, so other text may stand in front of the host's
                // message.
                EXPECT_TRUE(messages[1].text.endsWith(host->GRS(*c.message, {}, {}, {}, {}, {}, {}, {}, {}, {})));
            }
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        if (!c.closes) {
            // Kept open with the person and the changes still there.
            EXPECT_TRUE(window().isVisible());
            // In the busy case, too, the refusal has to leave the edits as they were.
            EXPECT_EQ(frmPerson::instance().HasRecordChanged(), c.changed);
        }
        // The stored name stays for the following cases. They type "Mary", which differs from
        // "Maria", so their record still counts as changed.
        if (QLatin1String(c.what) == QLatin1String("Yes saves and closes")) {
            EXPECT_EQ(hostDb().Execute(QStringLiteral("select FirstName from Users where HostUserId = 3")).Fields(0).toString(),
                      QStringLiteral("Maria"));
        }
        // The next case loads person 3 again and needs the row back under its id.
        if (removed) hostDb().Execute(QStringLiteral("update Users set HostUserId = 3 where HostUserId = 9999"));
        // Cases that refuse to close leave the window open. It is closed here without questions so
        // that the next case starts with a new one.
        closeMainWindow();
        core::AppBusy = false;
    }
}

TEST_F(MainWindowTest, ShutdownAnswersWhetherTheWindowClosed)
{
    startComponent();
    showChangedPerson();
    boxes.answer(ui::vbCancel);
    EXPECT_FALSE(tessivar->Shutdown(false));
    EXPECT_TRUE(frmMainView::exists());
    EXPECT_EQ(closeCalls(), 0);

    // Cancel kept the changes, so the second call asks again and needs an answer of its own.
    boxes.answer(ui::vbNo);
    EXPECT_TRUE(tessivar->Shutdown(false));
    EXPECT_FALSE(frmMainView::exists());
    EXPECT_EQ(closeCalls(), 1);
}

TEST_F(MainWindowTest, TheUnloadReleasesWhatTheWindowHeldAndTellsTheHostLast)
{
    startComponent();
    ASSERT_TRUE(mPersonFolderSupport::GlobalPersonSearch());
    // Held weakly so that the test does not itself keep the object alive; it expires only once the
    // last owner has let go.
    const std::weak_ptr<hostapi::CredentialSupport> credentialSupport = core::CredentialSupportObject();
    ASSERT_FALSE(credentialSupport.expired());
    const auto functions = core::FunctionSupportObject();
    QPointer<frmPerson> editor = &frmPerson::instance();
    QPointer<QWidget> tabs = frmPerson::instance().tabsPerson.data();

    // What the window had released by the time the host hears "Close".
    bool searchReleased = false, editorUnloaded = false;
    // The state is recorded inside the callback because the order matters: after Unload has
    // returned, both would be released whether the host was told first or last.
    parent->onCallback = [&](const TestParent::Call& call) {
        if (call.operation != "Close") return;
        searchReleased = !mPersonFolderSupport::GlobalPersonSearch();
        editorUnloaded = !frmPerson::exists();
    };
    // Drops the calls from the start-up, so that the unload has to account for exactly one.
    parent->calls.clear();
    ASSERT_TRUE(frmMainView::Unload());
    ASSERT_EQ(parent->calls.size(), 1);
    EXPECT_EQ(parent->calls[0].component, "TESSIVAR");
    // "Close" carries 0 where "Load" carried the window's handle.
    EXPECT_EQ(parent->calls[0].id, 0);
    EXPECT_EQ(parent->calls[0].operation, "Close");
    EXPECT_EQ(parent->calls[0].data, "");
    EXPECT_TRUE(searchReleased);
    EXPECT_TRUE(editorUnloaded);
    EXPECT_TRUE(credentialSupport.expired());
    EXPECT_EQ(core::FunctionSupportObject(), functions) << "only the credential support object goes";

    processDeferredDeletes();
    EXPECT_FALSE(editor);
    EXPECT_FALSE(tabs);
    // The next use makes a new window.
    EXPECT_FALSE(frmMainView::exists());
    EXPECT_FALSE(frmMainView::instance().isLoaded());
}

TEST_F(MainWindowTest, TheCloseBoxGoesThroughTheSameCheck)
{
    startComponent();
    showChangedPerson();
    boxes.answer(ui::vbCancel);
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(frmMainView::exists());
    EXPECT_EQ(closeCalls(), 0);

    boxes.answer(ui::vbNo);
    // Kept in a pointer of its own, because window() would make a new window once this one is
    // closed.
    QPointer<frmMainView> w = &window();
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(frmMainView::exists());
    EXPECT_EQ(closeCalls(), 1);
    EXPECT_FALSE(frmPerson::exists());
    processDeferredDeletes();
    EXPECT_FALSE(w);
}

TEST_F(MainWindowTest, TheQuickFindBoxSearchesTheSharedConnectionWithTheStoredSize)
{
    // Stored before the start, because the box gets its size while the window loads. The value has
    // a letter after the number, and the leading 3 is what counts.
    hostDb().Execute("update TSPreferences set Value = '3x' where Name = 'QuickFindQuerySize'");
    startComponent();
    const adodb::ConnectionPtr shared = core::g_DBConnection;
    ASSERT_TRUE(shared);
    EXPECT_EQ(window().PelmarkQuickFind1->QuerySize(), 3);
    EXPECT_EQ(core::g_DBConnection, shared) << "the box keeps the shared connection as it is";
}

TEST_F(MainWindowTest, F5RefreshesWhateverControlHasTheFocusAndWhateverShiftKeysAreHeld)
{
    startComponent();
    frmMainView& w = window();
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                  Qt::ControlModifier | Qt::AltModifier}) {
        // Text and list are spoiled anew in each pass; otherwise the refresh of an earlier pass
        // would satisfy the checks of a later one.
        w.StatusBar1->Panels().Item(1).setText("Loading...");
        w.lvwPeople->ListItems().Clear();
        w.activateWindow();
        w.lvwPeople->setFocus();
        // The key goes to the list's inner view, which has the focus, so the refresh has to work
        // although the key is not sent to the window itself.
        QTest::keyClick(w.lvwPeople->view(), Qt::Key_F5, modifiers);
        // The list is filled again for the selected node.
        EXPECT_GT(w.lvwPeople->ListItems().Count(), 4);
        EXPECT_NE(w.StatusBar1->Panels().Item(1).Text(), "Loading...");
    }
}

} // namespace
