// Controls that once lay under another window or outside their own: each is reached by a mouse press at
// its centre through its top-level window, and does what it is for.
#include "layout/LayoutFixture.h"

#include "credential/frmCredential.h"
#include "credentialops/frmFindAndAssignCard.h"
#include "host/HostParent.h"
#include "mainview/PersonWindows.h"
#include "person/frmGroupEdit.h"
#include "platform/controls/TabControl.h"
#include "platform/window/Window.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeView>

using namespace layout_test;

namespace {

class PlacementTest : public LayoutTest {
protected:
    // The two windows are unloaded and their pending deletions carried out before the base class
    // takes down what it set up.
    void TearDown() override
    {
        credentialops::frmFindAndAssignCard::Unload();
        frmGroupEdit::Unload();
        testsupport::processDeferredDeletes();
        LayoutTest::TearDown();
    }
    // The component on a group, its window shown at the designed size, a stored person in the editor.
    void showStoredPerson()
    {
        // A fatal assertion only leaves the function it stands in; this wrapper makes a failed
        // start end the helper as well.
        ASSERT_NO_FATAL_FAILURE(startOnGroup());
        // Stored before the click on the row, so the credentials exist when the editor loads the
        // person.
        arrangeCredentials(persons.first());
        window().show();
        settle();
        clickRow(persons.first());
        ASSERT_EQ(shownPerson(), persons.first());
        settle();
    }
};

TEST_F(PlacementTest, EachCredentialShortcutIsReachedAndWorksByMouse)
{
    ASSERT_NO_FATAL_FAILURE(showStoredPerson());
    // Pairs the index of a shortcut label with a test that its action took place.
    struct Case {
        int shortcut;
        std::function<bool()> acted;
    };
    const Case cases[] = {
        {0, [] { return frmCredential::isLoaded(); }},
        {1, [] { return credentialops::frmFindAndAssignCard::loaded() != nullptr; }},
        // The card is selected in the list: preview and print ask for their windows.
        {2, [this] { return !boxes.records().isEmpty(); }},
        {3, [this] { return !boxes.records().isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        // Without this, a box recorded for shortcut 2 would let shortcut 3 pass without doing
        // anything.
        boxes.clear();
        QLabel* label = editor().lblBadgeButton[size_t(c.shortcut)];
        ASSERT_TRUE(label->isEnabled());
        window().PersonScroll->ensureWidgetVisible(label);
        settle();
        // childAt answers the topmost child at the point, so a window lying over the label would
        // be found in its place. The assertion stops the test before the click could land on that
        // other widget.
        QWidget* at = reached(label);
        ASSERT_EQ(at, label) << "reaches " << nameOf(at);
        QTest::mouseClick(at, Qt::LeftButton, {}, label->rect().center());
        settle();
        EXPECT_TRUE(c.acted());
        // The operator closes what opened; the credential editor gives the main window back.
        if (frmCredential* editor = frmCredential::loaded()) editor->cmdCancel->click();
        // Runs after each shortcut, whichever window it opened, and the deletions are carried out
        // at once so the next case starts with nothing loaded.
        credentialops::frmFindAndAssignCard::Unload();
        testsupport::processDeferredDeletes();
    }
}

TEST_F(PlacementTest, AtTheDesignedSizeTheCredentialsKeepTheirMinimumAndTheEditorScrollsToApply)
{
    ASSERT_NO_FATAL_FAILURE(showStoredPerson());
    // Up to 15 units below the minimum height are accepted.
    EXPECT_GE(window().Splitter->Panes(2).Height(), frmMainView::CredentialPaneMinHeight - 15);
    // The whole height of the editor shows; the pane is narrower than the editor, which scrolls across.
    QScrollArea* scroll = window().PersonScroll;
    EXPECT_GE(scroll->viewport()->height(), editor().tabsPerson->height());
    EXPECT_LT(scroll->viewport()->width(), editor().tabsPerson->width());

    // Gives Apply a change to store; the name is looked for in the database at the end.
    editor().txtPersonName[1]->setText(QStringLiteral("Scrolled"));
    for (QPushButton* button : {editor().cmdUndo.data(), editor().cmdApply.data()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The button may lie beyond the right edge of the pane, where no mouse press could reach
        // it.
        scroll->ensureWidgetVisible(button);
        settle();
        EXPECT_EQ(reached(button), button) << "reaches " << nameOf(reached(button));
    }
    // Apply comes last in the loop above, so it is still scrolled into view for this click.
    QTest::mouseClick(editor().cmdApply, Qt::LeftButton, {}, editor().cmdApply->rect().center());
    settle();
    // The editor must count as unchanged and the row must hold the new name: the first alone would
    // also be true after an undo.
    EXPECT_FALSE(editor().HasRecordChanged());
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select LastName from Users where HostUserId = ?"), {persons.first()}).toString(),
              QStringLiteral("Scrolled"));
}

TEST_F(PlacementTest, GroupEditShowsItsCountLine)
{
    ASSERT_NO_FATAL_FAILURE(startOnGroup());
    window().show();
    mainview::OpenGroupEdit(window(), dir->filePath(QStringLiteral("Photos")), persons);
    settle();
    ASSERT_TRUE(frmGroupEdit::isLoaded());
    QLabel* count = frmGroupEdit::instance().panel().lblGroupEditFooter;
    // The number comes from the list passed to OpenGroupEdit, and the two spaces belong to the
    // text.
    EXPECT_EQ(count->text(), QStringLiteral("%1  Person records selected").arg(persons.size()));
    EXPECT_EQ(reached(count), count) << "reaches " << nameOf(reached(count));
}

TEST_F(PlacementTest, EveryCredentialEditorTabHoldsItsControls)
{
    ASSERT_NO_FATAL_FAILURE(showStoredPerson());
    // The demo enables biometrics: all five tabs show.
    editor().imgBadgeButton_Click(0);
    frmCredential* credential = frmCredential::loaded();
    ASSERT_TRUE(credential);
    settle();
    controls::TabControl* tabs = credential->sstabCredential;
    for (int i = 0; i < tabs->count(); ++i) {
        // A hidden tab cannot be chosen by the operator, so its page is not judged.
        if (!tabs->isTabVisible(i)) continue;
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        // The page is made current and the events are run first, so that it has its final size
        // when measured.
        tabs->setCurrentIndex(i);
        settle();
        QWidget* page = tabs->currentWidget();
        // geometry() is in the parent's coordinates, so only direct children can be compared with
        // the page's own rectangle.
        for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control->isHidden()) continue;
            EXPECT_TRUE(page->rect().contains(control->geometry())) << nameOf(control) << " runs out of its page";
        }
    }
}

TEST_F(PlacementTest, HelpRequestsShowInTheHostsLog)
{
    host::HostWindow log;
    // Passes each help request of the component on to the log window, as the host would.
    host->onHelpRequested = [&](int32_t topic) { log.logHelpRequest(topic); };
    ASSERT_NO_FATAL_FAILURE(showStoredPerson());
    window().mnuHelpChild[0]->trigger();
    editor().imgBadgeButton_Click(0);
    ASSERT_TRUE(frmCredential::isLoaded());
    QPushButton* help = frmCredential::loaded()->CmdHelp;
    QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
    const QStringList lines = log.logText().split(QLatin1Char('\n'));
    // One line from the menu entry and one from the editor's Help button; fewer would mean a
    // request got lost on the way.
    ASSERT_EQ(lines.size(), 2) << log.logText().toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.contains(QStringLiteral("ShowHelp("))) << line.toStdString();
    EXPECT_EQ(host->helpContexts().size(), 2);
}

class DemoFirstLookTest : public PlacementTest {
protected:
    // Set in the constructor because it runs before SetUp, and so before the component starts.
    DemoFirstLookTest() { options.demo.small = false; }
};

TEST_F(DemoFirstLookTest, TheTreePaneShowsTheDemosTree)
{
    startComponent();
    window().show();
    settle();
    QTreeView* view = tree().view();
    int rows = 0;
    QModelIndex last;
    // indexBelow follows the rows as displayed, so children of collapsed branches are not counted.
    for (QModelIndex at = view->model()->index(0, 0); at.isValid(); at = view->indexBelow(at)) {
        last = at;
        ++rows;
    }
    ASSERT_GT(rows, 4);
    // The last row has to end inside the viewport, which means the tree shows to its end without
    // scrolling.
    EXPECT_LE(view->visualRect(last).bottom(), view->viewport()->height()) << rows << " rows";
}

} // namespace
