// A drag of list rows onto a tree node, carried by a drag driver as the tests of the windows do it.
#include "Support.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TreeView.h"
#include "platform/window/Window.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace controls;

TEST(DragTest, RowsDraggedFromAListReachTheTreeNodeUnderTheDrop)
{
    ListView list;
    list.ColumnHeaders().Add(0, "LastName", "Last Name");
    for (int id : {1044, 1051}) list.ListItems().Add(0, {}, QString("P%1").arg(id)).setTag(id);
    TreeView tree;
    tree.resize(300, 300);
    tree.setOLEDropMode(ccOLEDropManual);
    tree.Nodes().Add({}, tvwLast, "PF12", "Folder");
    tree.show();

    QObject::connect(&list, &ListView::OLEStartDrag, [&](DataObject* data, int* allowed) {
        data->Clear();
        // Announces the files format without data; the text itself is added to Files() on the next
        // line. It holds the target folder's key followed by the row ids.
        data->SetData({}, vbCFFiles);
        data->Files().append("PF12,1044,1051");
        *allowed = vbDropEffectMove;
    });
    QStringList seen;
    QObject::connect(&tree, &TreeView::OLEDragOver, [&](DataObject* data, int* effect, int, int, double x, double y, int state) {
        const Node n = tree.HitTest(x, y);
        seen << QString("over %1 %2").arg(state).arg(n ? n.Key() : "none");
        // Setting the effect to none here is what refuses the drop: OLEDragDrop is then not
        // raised.
        if (!data->GetFormat(vbCFFiles) || !n) *effect = vbDropEffectNone;
    });
    QObject::connect(&tree, &TreeView::OLEDragDrop, [&](DataObject* data, int*, int, int, double, double) {
        seen << "drop " + data->Files().value(0);
    });
    int completed = -1;
    QObject::connect(&list, &ListView::OLECompleteDrag, [&](int effect) { completed = effect; });

    const QRect rect = tree.view()->visualItemRect(tree.view()->topLevelItem(0));
    const QPoint at = tree.view()->viewport()->mapTo(&tree, rect.center());
    // Item rectangles are in pixels while the drop position is in twips. At 15 twips per pixel,
    // pixel 20 becomes 300.
    const double x = at.x() * platform::window::twipsPerPixelX(), y = at.y() * platform::window::twipsPerPixelY();
    setDragDriver([&](DataObject& data, int allowed) {
        EXPECT_EQ(allowed, vbDropEffectMove);
        return tree.PlayOLEDrop(&data, x, y);
    });
    list.OLEDrag();
    EXPECT_EQ(seen, (QStringList{"over 0 PF12", "drop PF12,1044,1051"}));
    EXPECT_EQ(completed, vbDropEffectMove);

    // A drop on empty space is refused; a start that gives no data starts no drag at all.
    seen.clear();
    // At 15 twips per pixel, 4000 is about pixel 266: still inside the 300-pixel tree, but far
    // below its only node.
    setDragDriver([&](DataObject& data, int) { return tree.PlayOLEDrop(&data, x, 4000); });
    list.OLEDrag();
    EXPECT_EQ(seen, QStringList{"over 0 none"});
    EXPECT_EQ(completed, vbDropEffectNone);

    QObject::disconnect(&list, &ListView::OLEStartDrag, nullptr, nullptr);
    bool driven = false;
    setDragDriver([&](DataObject&, int) { driven = true; return vbDropEffectMove; });
    // -1 is no drop effect, so it shows that OLECompleteDrag was not raised, which
    // vbDropEffectNone could not.
    completed = -1;
    list.OLEDrag();
    EXPECT_FALSE(driven);
    EXPECT_EQ(completed, -1);
    // The driver outlives this test and refers to its local variables, so it has to be removed
    // before they go.
    setDragDriver({});
}
