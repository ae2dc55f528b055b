// The tree view as the folder tree uses it: keys, errors, placement, sorting, branch moves, full paths,
// pictures, mouse events, label edits and the manual drag of a node.
#include "Support.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/TreeView.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace controls;

namespace {

using controls::test::errorOf;

// Fills the tree with keyed nodes, acts on it through calls or simulated input, and compares the
// resulting keys, texts and signals. The fixture shows a new tree for each test and waits until it
// is exposed, so that rows have real positions. childKeys() and topKeys() follow the sibling links
// and return keys in their order on screen. twipsOf() and viewportPointOf() find a node's row by
// its text, so texts must be unique in the tests that use them. Handlers log into a list, which
// makes the order of signals part of the check.
QStringList childKeys(const Node& parent)
{
    QStringList keys;
    for (Node n = parent.Child(); n; n = n.Next()) keys << n.Key();
    return keys;
}

QStringList topKeys(TreeView& tree)
{
    QStringList keys;
    // Item(1) raises an error on an empty collection, hence the early return.
    if (tree.Nodes().Count() == 0) return keys;
    // Item(1) is the node added first, which may stand anywhere. Going up to its root and then to
    // the first sibling gives the top of the list in any case.
    for (Node n = tree.Nodes().Item(1).Root().FirstSibling(); n; n = n.Next()) keys << n.Key();
    return keys;
}

// A point (twips, tree coordinates) in the middle of a node's row.
QPointF twipsOf(TreeView& tree, const Node& node)
{
    QTreeWidget* v = tree.view();
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(v); *it; ++it)
        if ((*it)->text(0) == node.Text()) item = *it;
    // visualItemRect() is relative to the viewport, while HitTest() expects tree coordinates. The
    // point is therefore mapped to the tree before it is scaled to twips.
    const QPoint centre = v->viewport()->mapTo(&tree, v->visualItemRect(item).center());
    return QPointF(centre.x() * platform::window::twipsPerPixelX(), centre.y() * platform::window::twipsPerPixelY());
}

// Gives pixels relative to the viewport, the form that simulated mouse events on the viewport
// need, and the point (0, 0) when no row has the node's text.
QPoint viewportPointOf(TreeView& tree, const Node& node)
{
    QTreeWidget* v = tree.view();
    for (QTreeWidgetItemIterator it(v); *it; ++it)
        if ((*it)->text(0) == node.Text()) return v->visualItemRect(*it).center();
    return {};
}

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In pixels; the click on empty space at height 390 in the mouse test depends on this
        // height.
        tree.resize(300, 400);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    TreeView tree;
};

} // namespace

TEST_F(TreeViewTest, KeysAreExactAndCollectionErrorsCarryTheirNumbers)
{
    auto& nodes = tree.Nodes();
    // With no relative the node goes to the top level; with a key and tvwChild it goes below that
    // node.
    nodes.Add({}, tvwLast, "ROOT", "Server");
    nodes.Add("ROOT", tvwChild, "PG1", "Everyone");
    nodes.Add("PG1", tvwChild, "PF7", "Lobby");

    EXPECT_EQ(nodes.Item("PG1").Text(), "Everyone");
    EXPECT_FALSE(nodes.Exists("pg1"));                                          // case matters
    EXPECT_EQ(errorOf([&] { nodes.Item("pg1"); }), err::ElementNotFound);
    // A duplicate key and an unknown relative are both refused, and the count of 3 below shows
    // that neither left a node behind.
    EXPECT_EQ(errorOf([&] { nodes.Add("ROOT", tvwChild, "PG1", "Again"); }), err::KeyNotUnique);
    EXPECT_EQ(errorOf([&] { nodes.Add("NOPE", tvwChild, "PG2", "Orphan"); }), err::ElementNotFound);
    // Indexes run from 1 to Count(), so 0 and 4 lie just outside the three nodes.
    EXPECT_EQ(errorOf([&] { nodes.Item(0); }), err::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { nodes.Item(4); }), err::IndexOutOfBounds);
    EXPECT_EQ(nodes.Count(), 3);
    // Find() answers an unknown key with a null node, where Item() raises an error.
    EXPECT_TRUE(nodes.Find("PF9").isNull());

    // Removing a node removes its branch; references to removed nodes fail instead of dangling.
    Node lobby = nodes.Item("PF7");
    nodes.Remove("PG1");
    EXPECT_EQ(nodes.Count(), 1);
    EXPECT_FALSE(nodes.Exists("PF7"));
    EXPECT_FALSE(lobby.isValid());
    EXPECT_EQ(errorOf([&] { lobby.Text(); }), err::ControlDeleted);
    // A Node that never referred to anything has its own error, distinct from that of a removed
    // node.
    EXPECT_EQ(errorOf([&] { Node().Text(); }), err::ObjectNotSet);
    nodes.Add("ROOT", tvwChild, "PG1", "Everyone");                            // the key is free again

    nodes.Clear();
    EXPECT_EQ(nodes.Count(), 0);
    EXPECT_TRUE(tree.SelectedItem().isNull());
}

TEST_F(TreeViewTest, RelationshipsPlaceTheNewNode)
{
    auto& nodes = tree.Nodes();
    nodes.Add({}, tvwLast, "ROOT", "Root");
    nodes.Add({}, tvwLast, "SEARCH", "Search Results");
    nodes.Add("ROOT", tvwChild, "B", "b");
    // The cases build on each other, so their order matters. tvwFirst and tvwLast refer to the
    // whole row of siblings, not to the relative itself: Z given with C lands before A, and Y
    // given with A lands after C.
    struct Case { const char* relative; TreeRelationship rel; const char* key; QStringList rootChildren; } cases[] = {
        {"B", tvwNext, "C", {"B", "C"}},
        {"B", tvwPrevious, "A", {"A", "B", "C"}},
        {"C", tvwFirst, "Z", {"Z", "A", "B", "C"}},
        {"A", tvwLast, "Y", {"Z", "A", "B", "C", "Y"}},
        {"ROOT", tvwChild, "X", {"Z", "A", "B", "C", "Y", "X"}},
    };
    for (const auto& c : cases) {
        nodes.Add(c.relative, c.rel, c.key, QString::fromLatin1(c.key).toLower());
        EXPECT_EQ(childKeys(nodes.Item("ROOT")), c.rootChildren) << c.key;
    }
    EXPECT_EQ(topKeys(tree), (QStringList{"ROOT", "SEARCH"}));
    // Without a relative, tvwFirst means the front of the top level.
    nodes.Add({}, tvwFirst, "TOP", "Top");
    EXPECT_EQ(topKeys(tree), (QStringList{"TOP", "ROOT", "SEARCH"}));
    EXPECT_EQ(nodes.Item("X").Parent().Key(), "ROOT");
    EXPECT_TRUE(nodes.Item("ROOT").Parent().isNull());
    EXPECT_EQ(nodes.Item("ROOT").Children(), 6);
    // ROOT, SEARCH, B and C were added before A, so its index is 5 although it stands second to Z
    // among its siblings.
    EXPECT_EQ(nodes.Item("A").Index(), 5);   // order of adding
}

TEST_F(TreeViewTest, ASortedParentKeepsItsChildrenInOrderOfText)
{
    auto& nodes = tree.Nodes();
    Node root = nodes.Add({}, tvwLast, "ROOT", "Root");
    // Sorting applies to the direct children only; PG2 below keeps its own children unsorted until
    // it is told otherwise.
    root.setSorted(true);
    nodes.Add("ROOT", tvwChild, "PG2", "Zeta");
    nodes.Add("ROOT", tvwChild, "PG5", "alpha");
    nodes.Add("ROOT", tvwChild, "PG3", "Beta");
    // tvwFirst asks for the front, but a sorted parent decides by text: beta equals Beta and goes
    // right behind it, not before alpha.
    nodes.Add("PG3", tvwFirst, "PG4", "beta");       // equal text without regard to case: after the first
    EXPECT_EQ(childKeys(root), (QStringList{"PG5", "PG3", "PG4", "PG2"}));

    // Folders below a group stand in the order they were added; sorting later orders them once.
    nodes.Add("PG2", tvwChild, "PF1", "Yard");
    nodes.Add("PG2", tvwChild, "PF2", "Attic");
    EXPECT_EQ(childKeys(nodes.Item("PG2")), (QStringList{"PF1", "PF2"}));
    nodes.Item("PG2").setSorted(true);
    EXPECT_EQ(childKeys(nodes.Item("PG2")), (QStringList{"PF2", "PF1"}));

    // A rename does not move the node; the next added sibling still finds its place.
    nodes.Item("PG5").setText("Omega");
    // The order is now Omega, Beta, beta, Zeta. Stopping at the first larger text would put Gamma
    // ahead of Omega; it is expected between beta and Zeta.
    nodes.Add("ROOT", tvwChild, "PG6", "Gamma");
    EXPECT_EQ(childKeys(root), (QStringList{"PG5", "PG3", "PG4", "PG6", "PG2"}));
}

TEST_F(TreeViewTest, ChangingTheParentMovesTheBranchAndRefusesItsOwnBranch)
{
    auto& nodes = tree.Nodes();
    nodes.Add({}, tvwLast, "ROOT", "Site");
    nodes.Add("ROOT", tvwChild, "PG2", "Staff");
    nodes.Add("ROOT", tvwChild, "PG3", "Visitors");
    nodes.Add("PG2", tvwChild, "PF1", "Office");
    nodes.Add("PF1", tvwChild, "PF2", "Desk");
    nodes.Add("PF2", tvwChild, "PF3", "Drawer");
    Node office = nodes.Item("PF1");
    // Expansion and selection are set inside the branch beforehand, so that the move can be shown
    // to keep both.
    office.setExpanded(true);
    nodes.Item("PF2").setExpanded(true);
    tree.setSelectedItem(nodes.Item("PF3"));
    tree.setPathSeparator("\\");

    EXPECT_EQ(nodes.Item("PF3").FullPath(), "Site\\Staff\\Office\\Desk\\Drawer");

    // Covers the node itself, its child and its grandchild. Each refusal must leave the node under
    // PG2, so the next round starts from the same tree.
    for (const char* inside : {"PF1", "PF2", "PF3"}) {
        EXPECT_EQ(errorOf([&] { office.setParent(nodes.Item(inside)); }), err::WouldCreateCycle) << inside;
        EXPECT_EQ(office.Parent().Key(), "PG2");
    }

    office.setParent(nodes.Item("PG3"));
    EXPECT_EQ(office.Parent().Key(), "PG3");
    EXPECT_TRUE(childKeys(nodes.Item("PG2")).isEmpty());
    // Only the part of the path above the moved node changes, from Staff to Visitors.
    EXPECT_EQ(nodes.Item("PF3").FullPath(), "Site\\Visitors\\Office\\Desk\\Drawer");
    EXPECT_EQ(nodes.Item("PF3").Parent().Key(), "PF2");      // the branch came along, found by key
    EXPECT_TRUE(office.Expanded());
    EXPECT_TRUE(nodes.Item("PF2").Expanded());
    EXPECT_EQ(tree.SelectedItem().Key(), "PF3");

    // Into a sorted parent it takes its place by text; a null parent makes it a top-level node.
    nodes.Item("PG2").setSorted(true);
    nodes.Add("PG2", tvwChild, "PF8", "Archive");
    nodes.Add("PG2", tvwChild, "PF9", "Workshop");
    // Office sorts between Archive and Workshop, although it arrives last.
    office.setParent(nodes.Item("PG2"));
    EXPECT_EQ(childKeys(nodes.Item("PG2")), (QStringList{"PF8", "PF1", "PF9"}));
    office.setParent(Node());
    EXPECT_TRUE(office.Parent().isNull());
    EXPECT_EQ(topKeys(tree), (QStringList{"ROOT", "PF1"}));
    // The new separator applies to nodes that already exist. The path now begins with Office, as
    // that node has no parent any more.
    tree.setPathSeparator("/");
    EXPECT_EQ(nodes.Item("PF3").FullPath(), "Office/Desk/Drawer");
}

TEST_F(TreeViewTest, AFolderShowsItsSelectedPictureWhileSelected)
{
    ImageList images;
    QPixmap closed(16, 16), open(16, 16), root(16, 16);
    closed.fill(Qt::gray);
    open.fill(Qt::yellow);
    root.fill(Qt::blue);
    images.ListImages().Add(0, "IMGROOT", root);
    images.ListImages().Add(0, "IMGOPENFOLDER", open);
    images.ListImages().Add(0, "IMGCLOSEDFOLDER", closed);
    tree.setImageList(&images);
    auto& nodes = tree.Nodes();
    nodes.Add({}, tvwLast, "ROOT", "Root", "IMGROOT");
    Node folder = nodes.Add("ROOT", tvwChild, "PF1", "Folder", "IMGCLOSEDFOLDER", "IMGOPENFOLDER");
    // Reads the icon from the view's own item, the first child of ROOT, and ignores its argument.
    // Copies of a QIcon share one cacheKey, so equal keys mean the view shows the very icon of the
    // list.
    auto iconKey = [&](const Node&) {
        QTreeWidgetItem* item = tree.view()->topLevelItem(0)->child(0);
        return item->icon(0).cacheKey();
    };
    EXPECT_EQ(iconKey(folder), images.iconOf("IMGCLOSEDFOLDER").cacheKey());
    tree.setSelectedItem(folder);
    EXPECT_EQ(iconKey(folder), images.iconOf("IMGOPENFOLDER").cacheKey());
    tree.setSelectedItem(nodes.Item("ROOT"));
    EXPECT_EQ(iconKey(folder), images.iconOf("IMGCLOSEDFOLDER").cacheKey());
    // ROOT is selected at this point but was given no selected picture, so it keeps IMGROOT, the
    // first entry of the list.
    EXPECT_EQ(tree.view()->topLevelItem(0)->icon(0).cacheKey(), images.iconOf(1).cacheKey());  // no selected picture: Image
}

TEST_F(TreeViewTest, MouseEventsReportButtonsTwipsAndNodeClicks)
{
    auto& nodes = tree.Nodes();
    nodes.Add({}, tvwLast, "ROOT", "Root");
    nodes.Add("ROOT", tvwChild, "PG1", "Everyone");
    nodes.Add("ROOT", tvwChild, "PG2", "Staff");
    // Children of a collapsed node have no row to click on.
    nodes.Item("ROOT").setExpanded(true);
    tree.setSelectedItem(nodes.Item("PG1"));

    QStringList events;
    // The handler passes the reported coordinates straight to HitTest(), which proves that both
    // use the same units and origin.
    QObject::connect(&tree, &TreeView::MouseDown, [&](int b, int, double x, double y) {
        events << QString("down %1").arg(b);
        const Node hit = tree.HitTest(x, y);
        events << "hit " + (hit ? hit.Key() : QString("none"));
    });
    QObject::connect(&tree, &TreeView::MouseUp, [&](int b, int, double, double) { events << QString("up %1").arg(b); });
    QObject::connect(&tree, &TreeView::NodeClick, [&](const Node& n) { events << "nodeclick " + n.Key(); });

    // The left button reports 1 and the right one 2. NodeClick comes last, after MouseUp.
    QTest::mouseClick(tree.view()->viewport(), Qt::LeftButton, {}, viewportPointOf(tree, nodes.Item("PG2")));
    EXPECT_EQ(events, (QStringList{"down 1", "hit PG2", "up 1", "nodeclick PG2"}));
    EXPECT_EQ(tree.SelectedItem().Key(), "PG2");

    events.clear();
    QTest::mouseClick(tree.view()->viewport(), Qt::RightButton, {}, viewportPointOf(tree, nodes.Item("PG1")));
    EXPECT_EQ(events, (QStringList{"down 2", "hit PG1", "up 2"}));   // no NodeClick for the right button

    events.clear();
    tree.setSelectedItem(nodes.Item("PG2"));
    QTest::mouseClick(tree.view()->viewport(), Qt::LeftButton, {}, QPoint(150, 390));   // empty space
    EXPECT_EQ(events, (QStringList{"down 1", "hit none", "up 1"}));
    EXPECT_EQ(tree.SelectedItem().Key(), "PG2");                    // the selection stays

    // PG1 isn't the selected node here, so the answer must come from the point and not from the
    // selection.
    const QPointF at = twipsOf(tree, nodes.Item("PG1"));
    EXPECT_EQ(tree.HitTest(at.x(), at.y()).Key(), "PG1");
}

TEST_F(TreeViewTest, TheEndOfALabelEditDecidesTheText)
{
    auto& nodes = tree.Nodes();
    Node group = nodes.Add({}, tvwLast, "PG2", "Staff");
    tree.setSelectedItem(group);
    // Refusing comes first: the text is still Staff afterwards, and the second round then changes
    // it.
    for (bool refuse : {true, false}) {
        QString offered;
        // The connection is kept so that it can be cut at the end of the round, as the handler
        // refers to variables that live only that long.
        auto c = QObject::connect(&tree, &TreeView::AfterLabelEdit, [&](bool* cancel, const QString& text) {
            offered = text;
            *cancel = refuse;
        });
        tree.StartLabelEdit();
        QLineEdit* editor = nullptr;   // the open one: an earlier editor may still await deletion
        for (auto* e : tree.view()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        editor->setText(" Crew ");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the editor commits once control returns to the loop
        QObject::disconnect(c);
        EXPECT_EQ(offered, " Crew ");                                // untrimmed
        EXPECT_EQ(group.Text(), refuse ? "Staff" : " Crew ");
    }

    bool before = false;
    // Refusing at this earlier point means that no editor opens at all.
    auto c = QObject::connect(&tree, &TreeView::BeforeLabelEdit, [&](bool* cancel) { before = true; *cancel = true; });
    tree.StartLabelEdit();
    EXPECT_TRUE(before);
    EXPECT_FALSE(tree.isEditingLabel());
    QObject::disconnect(c);
}

TEST_F(TreeViewTest, AManualDragReportsDragOverAndDropsWithoutANodeClick)
{
    auto& nodes = tree.Nodes();
    nodes.Add({}, tvwLast, "ROOT", "Root");
    nodes.Add("ROOT", tvwChild, "PF1", "Moving");
    nodes.Add("ROOT", tvwChild, "PF2", "Target");
    // Both the dragged row and the target row have to be visible to get a point.
    nodes.Item("ROOT").setExpanded(true);
    QPixmap icon(32, 32);
    icon.fill(Qt::black);
    tree.setDragIcon(icon, QPoint(15, 15));

    QStringList events;
    QObject::connect(&tree, &TreeView::MouseMove, [&](int button, int, double, double) {
        // The tree doesn't start this drag by itself; the handler does so at the first move with
        // the left button held. The isDragging() test keeps later moves from starting it again.
        if (button == vbLeftButton && !tree.isDragging()) tree.Drag(vbBeginDrag);
    });
    QObject::connect(&tree, &TreeView::DragOver, [&](QWidget* source, double x, double y, int state) {
        EXPECT_EQ(source, &tree);
        const Node n = tree.HitTest(x, y);
        events << QString("over %1 %2").arg(state).arg(n ? n.Key() : "none");
    });
    QObject::connect(&tree, &TreeView::DragDrop, [&](QWidget*, double x, double y) { events << "drop " + tree.HitTest(x, y).Key(); });
    QObject::connect(&tree, &TreeView::NodeClick, [&](const Node& n) { events << "nodeclick " + n.Key(); });

    QWidget* vp = tree.view()->viewport();
    const QPoint from = viewportPointOf(tree, nodes.Item("PF1"));
    const QPoint to = viewportPointOf(tree, nodes.Item("PF2"));
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // A move changes no button but reports the left one as held, which the MouseMove handler looks
    // for. This first move of two pixels only starts the drag and logs nothing.
    QMouseEvent move1(QEvent::MouseMove, QPointF(from + QPoint(0, 2)), vp->mapToGlobal(QPointF(from + QPoint(0, 2))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move1);
    QMouseEvent move2(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move2);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);

    // The second move gives the one DragOver with state 0, and the release gives the drop. The
    // release must not count as a click on the target as well.
    EXPECT_EQ(events, (QStringList{"over 0 PF2", "drop PF2"}));
    EXPECT_FALSE(tree.isDragging());
    // The drag may leave no application-wide cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TreeViewTest, ScrollLineMovesTheViewOneLine)
{
    // Far more rows than fit into a view 400 pixels high, so there is something to scroll.
    for (int i = 0; i < 200; ++i) tree.Nodes().Add({}, tvwLast, QString("N%1").arg(i), QString("Node %1").arg(i));
    QScrollBar* bar = tree.view()->verticalScrollBar();
    // Called straight after the adding, before any events are processed, so the scroll range must
    // be brought up to date within the call.
    tree.ScrollLine(1);
    ASSERT_GT(bar->maximum(), 0) << "nodes added just now are laid out for the scroll";
    tree.ScrollLine(1);
    // Both calls so far count, the one before the range check included, which makes two steps.
    EXPECT_EQ(bar->value(), 2 * bar->singleStep());
    tree.ScrollLine(-1);
    EXPECT_EQ(bar->value(), bar->singleStep());
}

TEST_F(TreeViewTest, RemovingTheSelectedBranchMovesTheSelectionOnAWholeNode)
{
    // The view picks its next current item while the branch goes; under the sanitizers a removal that
    // let it look at a half-destroyed item fails here.
    ImageList images;
    QPixmap closed(16, 16), open(16, 16);
    closed.fill(Qt::gray);
    open.fill(Qt::yellow);
    images.ListImages().Add(0, "IMGOPENFOLDER", open);
    images.ListImages().Add(0, "IMGCLOSEDFOLDER", closed);
    tree.setImageList(&images);
    auto& nodes = tree.Nodes();
    // Each node has a separate selected picture, so a moving selection also has to change icons
    // while the branch is being removed.
    nodes.Add({}, tvwLast, "ROOT", "Root", "IMGCLOSEDFOLDER", "IMGOPENFOLDER");
    nodes.Add("ROOT", tvwChild, "PF1", "Folder", "IMGCLOSEDFOLDER", "IMGOPENFOLDER");
    nodes.Add("PF1", tvwChild, "PF2", "Inner", "IMGCLOSEDFOLDER", "IMGOPENFOLDER");
    tree.setSelectedItem(nodes.Item("PF1"));
    // PF1 is selected and has a child, so two nodes go at once and ROOT is the only one left to
    // become current.
    nodes.Remove("PF1");
    EXPECT_EQ(nodes.Count(), 1);
    ASSERT_TRUE(tree.view()->currentItem());
    EXPECT_EQ(tree.view()->currentItem(), tree.view()->topLevelItem(0));
}
