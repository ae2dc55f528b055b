/*
 * Implements a tree control on top of QTreeWidget and exposes its entries as lightweight Node
 * handles. Each entry is a NodeData record shared by the collection, its Qt item and the handles
 * given out, so a handle can outlive its entry and find that out through null owner and item
 * pointers. User input enters through the widget subclass, which turns Qt events into the
 * control's own signals, and programmatic changes go through Impl, where a counter mutes the
 * resulting events. The key index, the adding order and the Qt item tree describe the same set of
 * nodes, so code that adds or removes a node has to keep all three in step.
 */
#include "platform/controls/TreeView.h"

#include "platform/controls/ImageList.h"
#include "platform/controls/OleDrag.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

namespace controls {

namespace {
const QString kSource = QStringLiteral("TreeView");
}

namespace detail {

// The record behind a node. The collection's order vector, the NodeItem and any Node handles share
// it, while owner and item are plain pointers that get cleared when the node goes away.
struct NodeData {
    TreeView* owner = nullptr;        // null once the node left its tree
    QTreeWidgetItem* item = nullptr;
    QString key;
    QVariant tag;
    QVariant image;
    QVariant selectedImage;
    QVariant expandedImage;
    bool sorted = false;
    // Kept apart from the item's check state, so the value survives while checkboxes are off and
    // lets the itemChanged handler tell a real toggle from any other change.
    bool checked = false;
};

// Ties a Qt item to its NodeData. The destructor clears the back pointers, so however Qt comes to
// delete the item, remaining handles see a dead node and not a dangling pointer.
class NodeItem : public QTreeWidgetItem {
public:
    explicit NodeItem(std::shared_ptr<NodeData> d) : data(std::move(d)) {}
    ~NodeItem() override
    {
        if (data) {
            data->item = nullptr;
            data->owner = nullptr;
        }
    }
    std::shared_ptr<NodeData> data;
};

// The cast is unchecked, so it holds just for items created as NodeItem, as NodesCollection::Add
// does. The view's invisible root is not one and must not be passed here.
inline NodeItem* nodeItem(QTreeWidgetItem* item) { return static_cast<NodeItem*>(item); }

// Turns mouse, key and drag events into signals of the owning TreeView. A signal handler may
// delete the control, so the input handlers hold a QPointer to themselves and test it before
// touching members again.
class TreeWidget : public QTreeWidget {
public:
    TreeWidget(TreeView* owner) : QTreeWidget(owner), q_(owner) {}
    QTreeWidgetItem* itemOfIndex(const QModelIndex& index) const { return itemFromIndex(index); }
    // state() and executeDelayedItemsLayout() are protected in Qt's view class; this and the next
    // method open them to TreeView.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    void layOutNow() { executeDelayedItemsLayout(); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QPointF twips(const QPointF& viewportPos) const { return twipsIn(viewport(), q_, viewportPos); }
    void oleOver(QDropEvent* e, int state);
    TreeView* q_;
    // The node under the last press. It is weak so that a node removed between press and release
    // is not kept alive by the click logic.
    std::weak_ptr<NodeData> pressed_;
    bool pressedHere_ = false;
    // Set by a double click so that the release which ends it raises MouseUp without a second
    // Click.
    bool afterDoubleClick_ = false;
    bool dragInside_ = false;
    // Twips of the last OLE move. A drag leave event carries no position, so the vbLeave
    // notification reports this one.
    QPointF lastOlePos_;
};

// Label edits end through AfterLabelEdit, which may refuse the new text.
class LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(TreeView* owner) : QStyledItemDelegate(owner), q_(owner) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Qt asks for an editor at the start of each edit, so this is where BeforeLabelEdit can
        // veto it: returning null means no editor opens.
        bool cancel = false;
        emit q_->BeforeLabelEdit(&cancel);
        if (cancel) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) return;
        const QString text = line->text();
        bool cancel = false;
        // The AfterLabelEdit handler may destroy the tree and its model with it, hence the guarded
        // pointer that is tested before the write.
        QPointer<QAbstractItemModel> alive(model);
        emit q_->AfterLabelEdit(&cancel, text);
        if (!cancel && alive && index.isValid()) model->setData(index, text, Qt::EditRole);
    }

private:
    TreeView* q_;
};

} // namespace detail

using detail::NodeData;
using detail::NodeItem;

// State and helpers shared by TreeView, Node and NodesCollection. The helpers take Qt items and
// don't check ownership; callers do that first through Node::live() and a comparison of owners.
struct TreeView::Impl {
    TreeView* q;
    detail::TreeWidget* view = nullptr;
    QPointer<ImageList> images;
    // Non-owning pointers. An entry has to be removed before its NodeData can be released, which
    // removeBranch and Clear do. Nodes with an empty key are not listed.
    QHash<QString, NodeData*> byKey;
    // Holds one share of each node's data. Moving or sorting nodes in the tree leaves this vector
    // alone, so Node::Index doesn't change with them.
    std::vector<std::shared_ptr<NodeData>> order;   // the Nodes collection, in order of adding
    bool topSorted = false;
    int quiet = 0;                                  // programmatic changes raise no events
    std::weak_ptr<NodeData> dropHighlight;
    QPixmap dragPicture;
    QPoint dragHotSpot;
    bool dragEntered = false;
    // True while this control has a cursor on QApplication's override stack, so that endDrag pops
    // one entry if it pushed one and none otherwise.
    bool overrideCursor = false;
    QPointF lastPos;                                // twips, the pointer's last position over the tree
    // The value last set, or 0 when the view's own indentation applies.
    int indentationTwips = 0;

    explicit Impl(TreeView* owner) : q(owner) {}

    // Scope guard that mutes Expand, Collapse and NodeCheck. It counts instead of setting a flag,
    // so nested scopes work: relocate holds one while updateIcon opens and closes another, and the
    // count goes 1, 2, 1, 0.
    struct Quiet {
        Impl* d;
        explicit Quiet(Impl* impl) : d(impl) { ++d->quiet; }
        ~Quiet() { --d->quiet; }
    };

    static NodeData* dataOf(QTreeWidgetItem* item) { return item ? detail::nodeItem(item)->data.get() : nullptr; }
    Node nodeOf(QTreeWidgetItem* item) const { return item ? Node(detail::nodeItem(item)->data) : Node(); }

    bool showsPictures() const
    {
        const auto s = q->style_;
        return s == tvwPictureText || s == tvwPlusPictureText || s == tvwTreelinesPictureText || s == tvwTreelinesPlusMinusPictureText;
    }

    // Picks the picture by state: selected wins over expanded, and both fall back to the plain
    // image when their own picture is unset or an empty string. A node that is selected and
    // expanded but has no selectedImage shows its expandedImage.
    void updateIcon(QTreeWidgetItem* item)
    {
        NodeData* n = dataOf(item);
        if (!n) return;
        QVariant which = n->image;
        if (item->isSelected() && n->selectedImage.isValid() && !n->selectedImage.toString().isEmpty()) which = n->selectedImage;
        else if (item->isExpanded() && n->expandedImage.isValid() && !n->expandedImage.toString().isEmpty()) which = n->expandedImage;
        // Setting an icon makes the view emit itemChanged, so the change is marked as
        // programmatic.
        Quiet quietly(this);
        item->setIcon(0, images && showsPictures() ? images->iconOf(which) : QIcon());
    }
    void updateAllIcons()
    {
        for (auto& n : order)
            if (n->item) updateIcon(n->item);
    }

    // Qt reports a null parent for a top-level item. Mapping that to the invisible root lets
    // sibling, sorting and moving code treat the top level like any other list of children.
    QTreeWidgetItem* parentItem(QTreeWidgetItem* item) const
    {
        QTreeWidgetItem* p = item->parent();
        return p ? p : view->invisibleRootItem();
    }
    bool sortsChildren(QTreeWidgetItem* parent) const
    {
        // The root has to be tested before dataOf is called, because it is not a NodeItem and has
        // no NodeData.
        if (parent == view->invisibleRootItem()) return topSorted;
        NodeData* n = dataOf(parent);
        return n && n->sorted;
    }
    // The place of a text among a sorted parent's children: after those that sort before or with it.
    int sortedPos(QTreeWidgetItem* parent, const QString& text, QTreeWidgetItem* skip = nullptr) const
    {
        // Both texts are case folded, so "apple" and "Apple" compare as equal and the newcomer
        // goes after the one already there.
        const QString key = text.toCaseFolded();
        int pos = 0;
        // The scan doesn't stop at the first larger text, since a renamed node keeps its place and
        // the children may be out of order. With children "apple" and "Cherry", the text "banana"
        // gets position 1.
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* c = parent->child(i);
            if (c == skip) continue;
            if (QString::compare(c->text(0).toCaseFolded(), key) <= 0) pos = i + 1;
        }
        // The caller will take skip out before inserting, which shifts the later children down by
        // one. With children A, B, D and A being renamed in place to sort as "C", B gives position
        // 2, and as A stood before it the result is 1, between B and D.
        if (skip) {
            const int skipAt = parent->indexOfChild(skip);
            if (skipAt >= 0 && skipAt < pos) --pos;
        }
        return pos;
    }

    // Lists the item first, then its descendants depth first, so a parent comes before its
    // children.
    void collectBranch(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) const
    {
        out.push_back(item);
        for (int i = 0; i < item->childCount(); ++i) collectBranch(item->child(i), out);
    }

    // Takes an item out of its place and puts it in another, keeping the expansion of its branch and
    // the tree's selected node.
    void relocate(QTreeWidgetItem* item, QTreeWidgetItem* newParent, int pos)
    {
        // Taking an item out makes the view forget which of its rows were expanded and pick
        // another current item. Both are recorded before the move and put back after it, without
        // Expand or Collapse events.
        Quiet quietly(this);
        std::vector<QTreeWidgetItem*> branch;
        collectBranch(item, branch);
        std::vector<bool> expanded;
        expanded.reserve(branch.size());
        for (auto* b : branch) expanded.push_back(b->isExpanded());
        QTreeWidgetItem* current = view->currentItem();
        const bool currentInBranch = current && std::find(branch.begin(), branch.end(), current) != branch.end();
        // Making an item current also selects it, so a current but unselected item needs its old
        // state put back afterwards.
        const bool wasSelected = current && current->isSelected();

        QTreeWidgetItem* oldParent = parentItem(item);
        oldParent->takeChild(oldParent->indexOfChild(item));
        // The position counts the children left after the item was taken out, which matters when
        // it stays under the same parent. Clamping brings an out-of-range position to the nearest
        // end.
        pos = std::clamp(pos, 0, newParent->childCount());
        newParent->insertChild(pos, item);

        for (size_t i = 0; i < branch.size(); ++i) branch[i]->setExpanded(expanded[i]);
        if (currentInBranch) {
            view->setCurrentItem(current);
            current->setSelected(wasSelected);
        }
        // Icons depend on selection and expansion, so they are worked out again once both are back
        // in place.
        for (auto* b : branch) updateIcon(b);
    }

    // Sorts one level, ignoring case, and keeps the order of equal texts. It moves items one by
    // one through relocate, which is what preserves expansion and the selected node.
    void sortChildren(QTreeWidgetItem* parent)
    {
        std::vector<QTreeWidgetItem*> children;
        for (int i = 0; i < parent->childCount(); ++i) children.push_back(parent->child(i));
        std::vector<QTreeWidgetItem*> sortedChildren = children;
        std::stable_sort(sortedChildren.begin(), sortedChildren.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return QString::compare(a->text(0).toCaseFolded(), b->text(0).toCaseFolded()) < 0;
        });
        if (sortedChildren == children) return;
        // Places before i are already final, so the item to move comes from a later place and
        // taking it out doesn't shift i. For C, A, B: A moves to 0 giving A, C, B, then B moves to
        // 1 giving A, B, C, and C is already right.
        for (int i = 0; i < static_cast<int>(sortedChildren.size()); ++i)
            if (parent->child(i) != sortedChildren[static_cast<size_t>(i)]) relocate(sortedChildren[static_cast<size_t>(i)], parent, i);
    }

    // Removes a node's branch from the collection and the key index, then deletes its items.
    void removeBranch(QTreeWidgetItem* item)
    {
        std::vector<QTreeWidgetItem*> branch;
        collectBranch(item, branch);
        // A null owner serves two ends: it marks the data for the sweep over order below, and it
        // makes handles to these nodes fail in Node::live().
        for (auto* b : branch) {
            NodeData* n = dataOf(b);
            if (!n) continue;
            if (!n->key.isEmpty()) byKey.remove(n->key);
            n->owner = nullptr;
        }
        // One pass over the collection drops the whole branch. The data is still held by the
        // items, so the pointers used here stay valid until the delete below.
        order.erase(std::remove_if(order.begin(), order.end(), [](const auto& n) { return n->owner == nullptr; }), order.end());
        Quiet quietly(this);
        // Out of the view first: the view moves its current item while the branch is still whole, and
        // never hands a half-destroyed item to the icon update.
        if (QTreeWidgetItem* up = item->parent())
            up->takeChild(up->indexOfChild(item));
        else if (const int at = view->indexOfTopLevelItem(item); at >= 0)
            view->takeTopLevelItem(at);
        delete item;   // the items' destructors clear their data's item pointers
    }

    // Paints the node with the selection colours, without selecting it. The brushes are stored in
    // the item, so a later palette change doesn't reach a node that is already highlighted.
    void setHighlight(QTreeWidgetItem* item, bool on)
    {
        Quiet quietly(this);
        if (on) {
            item->setBackground(0, view->palette().brush(QPalette::Active, QPalette::Highlight));
            item->setForeground(0, view->palette().brush(QPalette::Active, QPalette::HighlightedText));
        } else {
            // An empty variant removes the stored brush, so the item is painted with the view's
            // normal colours again.
            item->setData(0, Qt::BackgroundRole, QVariant());
            item->setData(0, Qt::ForegroundRole, QVariant());
        }
    }

    // Ends the control's own drag without raising DragDrop; callers do that afterwards if it was a
    // drop. It can be called when no drag is running.
    void endDrag()
    {
        q->dragging_ = false;
        dragEntered = false;
        if (overrideCursor) {
            QApplication::restoreOverrideCursor();
            overrideCursor = false;
        }
    }

    // Rewrites just the Inactive colours. Hiding paints the selection like ordinary text on the
    // ordinary background; showing reuses the active highlight. The reference colours come from
    // the application's palette, so repeated calls don't build on each other.
    void applySelectionLook()
    {
        QPalette p = view->palette();
        const QPalette base = QApplication::palette(view);
        if (q->hideSelection_) {
            p.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Inactive, QPalette::Base));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText, base.color(QPalette::Inactive, QPalette::Text));
        } else {
            p.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Active, QPalette::Highlight));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText, base.color(QPalette::Active, QPalette::HighlightedText));
        }
        view->setPalette(p);
    }

    // The one place that decides item flags. When an option used here changes, existing items need
    // their flags set again, as setCheckboxes and setOLEDropMode do. Items stay editable
    // throughout, since the edit triggers decide whether a click starts an edit.
    Qt::ItemFlags itemFlags() const
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
        if (q->checkboxes_) f |= Qt::ItemIsUserCheckable;
        if (q->oleDropMode_ == ccOLEDropManual) f |= Qt::ItemIsDropEnabled;
        return f;
    }
};

// ---------------------------------------------------------------- events of the Qt tree

namespace detail {

void TreeWidget::mousePressEvent(QMouseEvent* e)
{
    QPointer<TreeWidget> alive(this);
    // Recorded before MouseDown is emitted, so the release can be matched to this press even if
    // the handler changes the tree.
    pressedHere_ = true;
    afterDoubleClick_ = false;
    QTreeWidgetItem* at = itemAt(e->position().toPoint());
    pressed_ = at ? nodeItem(at)->data : std::weak_ptr<NodeData>();
    const QPointF t = twips(e->position());
    q_->d->lastPos = t;
    emit q_->MouseDown(buttonOf(e->button()), shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    // A press on empty space keeps the selection as it is.
    at = itemAt(e->position().toPoint());
    if (!at) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeWidget::mousePressEvent(e);
}

void TreeWidget::mouseReleaseEvent(QMouseEvent* e)
{
    QPointer<TreeWidget> alive(this);
    const QPointF t = twips(e->position());
    q_->d->lastPos = t;
    // While the control's own drag runs, the release is the drop: no MouseUp, NodeClick or Click
    // follows. The drag state is cleared first, so the DragDrop handler may start a new drag. A
    // release outside the viewport ends the drag without a drop.
    if (q_->dragging_) {
        const bool inside = viewport()->rect().contains(e->position().toPoint());
        q_->d->endDrag();
        pressedHere_ = false;
        if (inside) emit q_->DragDrop(q_, t.x(), t.y());
        return;
    }
    QTreeWidget::mouseReleaseEvent(e);
    if (!alive) return;
    const int button = buttonOf(e->button());
    emit q_->MouseUp(button, shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    // Qt sends press, release, double click, release. The first release gives Click; the second
    // finds afterDoubleClick_ set and stops here.
    const bool click = pressedHere_ && !afterDoubleClick_;
    pressedHere_ = false;
    afterDoubleClick_ = false;
    if (!click) return;
    QTreeWidgetItem* at = itemAt(e->position().toPoint());
    auto pressed = pressed_.lock();
    // NodeClick needs press and release on the same node. Comparing the shared data, not the
    // items, also covers a removed node that some handle keeps alive, because no item in the tree
    // carries its data any more.
    if (button == vbLeftButton && at && pressed && nodeItem(at)->data == pressed) {
        emit q_->NodeClick(Node(pressed));
        if (!alive) return;
    }
    if (button == vbLeftButton || button == vbRightButton) emit q_->Click();
}

void TreeWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    QPointer<TreeWidget> alive(this);
    const QPointF t = twips(e->position());
    // Qt delivers a double click in place of the second press, so MouseDown is raised from here to
    // keep each MouseUp paired.
    emit q_->MouseDown(buttonOf(e->button()), shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    if (itemAt(e->position().toPoint())) QTreeWidget::mouseDoubleClickEvent(e);
    if (!alive) return;
    pressedHere_ = true;
    afterDoubleClick_ = true;
    if (e->button() == Qt::LeftButton) emit q_->DblClick();
}

void TreeWidget::mouseMoveEvent(QMouseEvent* e)
{
    QPointer<TreeWidget> alive(this);
    const QPointF t = twips(e->position());
    q_->d->lastPos = t;
    if (q_->dragging_) {
        const bool inside = viewport()->rect().contains(e->position().toPoint());
        auto* d = q_->d.get();
        if (inside) {
            // The first move inside the viewport reports vbEnter, later ones vbOver, and the first
            // move outside vbLeave. Further moves outside report nothing until the pointer comes
            // back in.
            const int state = d->dragEntered ? vbOver : vbEnter;
            d->dragEntered = true;
            emit q_->DragOver(q_, t.x(), t.y(), state);
        } else if (d->dragEntered) {
            d->dragEntered = false;
            emit q_->DragOver(q_, t.x(), t.y(), vbLeave);
        }
        return;
    }
    emit q_->MouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    // Moving with a button held neither drags the selection along nor starts Qt's own drag.
    if (e->buttons() == Qt::NoButton) QTreeWidget::mouseMoveEvent(e);
}

void TreeWidget::keyPressEvent(QKeyEvent* e)
{
    QPointer<TreeWidget> alive(this);
    // Escape cancels the drag: the key is consumed and no DragDrop is raised.
    if (q_->dragging_ && e->key() == Qt::Key_Escape) {
        q_->d->endDrag();
        return;
    }
    int code = keyCodeOf(e->key());
    // While a label is being edited the tree raises no KeyDown, and keys without a mapped code are
    // skipped as well.
    if (code != 0 && state() != QAbstractItemView::EditingState) {
        emit q_->KeyDown(&code, shiftOf(e->modifiers()));
        if (!alive) return;
        // A handler swallows the key by setting the code to 0. Other changes to the code have no
        // effect on what Qt receives.
        if (code == 0) { e->accept(); return; }
    }
    QTreeWidget::keyPressEvent(e);
    if (!alive) return;
    int ascii = 0;
    // Return and Enter are both reported as 13. Otherwise the first character of the key's text
    // counts if its code is at least 32, so Backspace or Tab raise no KeyPress.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ascii = 13;
    else if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32) ascii = e->text().at(0).unicode();
    if (ascii != 0) emit q_->KeyPress(&ascii);
}

// Asks the OLEDragOver handler what a drop here would do and passes the answer to Qt. The effect
// starts as a move, so a handler that leaves it alone accepts the drop.
void TreeWidget::oleOver(QDropEvent* e, int state)
{
    const QPointF t = twips(e->position());
    lastOlePos_ = t;
    int effect = vbDropEffectMove;
    emit q_->OLEDragOver(currentDrag(), &effect, buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y(), state);
    if (effect == vbDropEffectNone) {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    } else {
        e->setDropAction(effect == vbDropEffectCopy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
    }
}

void TreeWidget::dragEnterEvent(QDragEnterEvent* e)
{
    // Foreign drags are turned away: the data must have the kDragMimeType format and there must be
    // a current drag object to hand to the signals.
    if (q_->oleDropMode_ != ccOLEDropManual || !e->mimeData()->hasFormat(kDragMimeType) || !currentDrag()) {
        e->ignore();
        return;
    }
    dragInside_ = true;
    oleOver(e, vbEnter);
    // Entering must be accepted for the moves to follow; the effect decides each move.
    e->accept();
}

void TreeWidget::dragMoveEvent(QDragMoveEvent* e)
{
    if (q_->oleDropMode_ != ccOLEDropManual || !currentDrag()) { e->ignore(); return; }
    oleOver(e, vbOver);
}

void TreeWidget::dragLeaveEvent(QDragLeaveEvent* e)
{
    if (dragInside_ && currentDrag()) {
        int effect = vbDropEffectNone;
        emit q_->OLEDragOver(currentDrag(), &effect, 0, 0, lastOlePos_.x(), lastOlePos_.y(), vbLeave);
    }
    dragInside_ = false;
    e->accept();
}

void TreeWidget::dropEvent(QDropEvent* e)
{
    dragInside_ = false;
    if (q_->oleDropMode_ != ccOLEDropManual || !currentDrag()) { e->ignore(); return; }
    const QPointF t = twips(e->position());
    // The handler starts from the action the event carries and may change it; the final effect
    // goes back to the drag's source through the event.
    int effect = e->dropAction() == Qt::CopyAction ? vbDropEffectCopy : vbDropEffectMove;
    emit q_->OLEDragDrop(currentDrag(), &effect, buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y());
    e->setDropAction(effect == vbDropEffectCopy ? Qt::CopyAction : effect == vbDropEffectMove ? Qt::MoveAction : Qt::IgnoreAction);
    e->accept();
}

} // namespace detail

// ---------------------------------------------------------------- TreeView

TreeView::TreeView(QWidget* parent) : Control(parent), d(std::make_unique<Impl>(this))
{
    // The widget is created before anything else because the signals connected below and most
    // members reach it through d->view.
    d->view = new detail::TreeWidget(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
    QTreeWidget* v = d->view;
    v->setHeaderHidden(true);
    v->setColumnCount(1);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setItemDelegate(new detail::LabelDelegate(this));
    v->setExpandsOnDoubleClick(true);
    v->setDragEnabled(false);
    v->header()->setStretchLastSection(true);
    // Focus given to the control goes on to the inner tree, which is the widget that handles the
    // keys.
    setFocusProxy(v);
    d->applySelectionLook();

    connect(v, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (before) d->updateIcon(before);
        if (now) d->updateIcon(now);
    });
    // Clearing the selection leaves the current item current, so it is missing from
    // selectedItems(). It is updated separately to lose its selected picture.
    connect(v, &QTreeWidget::itemSelectionChanged, this, [this]() {
        for (auto* item : d->view->selectedItems()) d->updateIcon(item);
        if (QTreeWidgetItem* c = d->view->currentItem()) d->updateIcon(c);
    });
    // The icon follows the expansion in either case; the quiet counter holds back just the event.
    connect(v, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        d->updateIcon(item);
        if (!d->quiet) emit Expand(d->nodeOf(item));
    });
    connect(v, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        d->updateIcon(item);
        if (!d->quiet) emit Collapse(d->nodeOf(item));
    });
    connect(v, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        NodeData* n = Impl::dataOf(item);
        if (!n || !checkboxes_) return;
        const bool checked = item->checkState(0) == Qt::Checked;
        // itemChanged also fires for text, icon, font and colour changes. Comparing with the
        // stored value lets through real toggles alone, so renaming a node raises no NodeCheck.
        if (checked == n->checked) return;
        n->checked = checked;
        if (!d->quiet) emit NodeCheck(d->nodeOf(item));
    });
}

TreeView::~TreeView()
{
    // The override cursor belongs to the whole application, so a drag still running has to give it
    // back before the control goes.
    d->endDrag();
    disconnect(d->view, nullptr, this, nullptr);
    for (auto& n : d->order) n->owner = nullptr;
    // The view is deleted here and not left to QWidget's child cleanup, which runs after d is
    // gone. Its items clear their data's item pointers as they die, so handles that live on report
    // a deleted node.
    delete d->view;
    d->view = nullptr;
}

ImageList* TreeView::ImageListOf() const { return d->images; }

void TreeView::setImageList(ImageList* images)
{
    // Drops the old list's connection first, so setting a list again doesn't make one change
    // refresh the icons twice.
    if (d->images) disconnect(d->images, nullptr, this, nullptr);
    d->images = images;
    if (images) {
        d->view->setIconSize(QSize(images->ImageWidth(), images->ImageHeight()));
        connect(images, &ImageList::changed, this, [this]() { d->updateAllIcons(); });
    }
    d->updateAllIcons();
}

Node TreeView::SelectedItem() const
{
    QTreeWidgetItem* c = d->view->currentItem();
    // The current item counts only while it is selected. After setSelectedItem with a null node
    // the item stays current, yet this returns a null node.
    if (c && c->isSelected()) return d->nodeOf(c);
    const auto sel = d->view->selectedItems();
    return sel.isEmpty() ? Node() : d->nodeOf(sel.first());
}

void TreeView::setSelectedItem(const Node& node)
{
    if (node.isNull()) {
        d->view->clearSelection();
        return;
    }
    NodeData& n = node.live();
    // A live node of another tree is refused, since its item can't become current in this view.
    if (n.owner != this) throwError(err::InvalidPropertyValue, kSource);
    d->view->setCurrentItem(n.item);
    n.item->setSelected(true);
}

Node TreeView::DropHighlight() const
{
    auto n = d->dropHighlight.lock();
    // The data may still be alive through a handle after the node was removed, so the owner is
    // tested as well as the weak pointer.
    return n && n->owner ? Node(n) : Node();
}

void TreeView::setDropHighlight(const Node& node)
{
    auto old = d->dropHighlight.lock();
    // The old highlight is removed before the new node is checked. If the check throws, no node is
    // highlighted.
    if (old && old->item) d->setHighlight(old->item, false);
    d->dropHighlight.reset();
    if (node.isNull()) return;
    NodeData& n = node.live();
    if (n.owner != this) throwError(err::InvalidPropertyValue, kSource);
    d->dropHighlight = node.d_;
    d->setHighlight(n.item, true);
}

Node TreeView::HitTest(double x, double y) const
{
    const QPoint p = detail::pixelsIn(this, d->view->viewport(), x, y);
    // A point outside the visible area, like one over empty space, gives a null node.
    if (!d->view->viewport()->rect().contains(p)) return {};
    return d->nodeOf(d->view->itemAt(p));
}

int TreeView::Indentation() const
{
    // Returns the value as it was set, because converting it to whole pixels and back could change
    // it.
    return d->indentationTwips > 0 ? d->indentationTwips : platform::window::pixelsToTwipsX(d->view->indentation());
}

void TreeView::setIndentation(int twips)
{
    if (twips < 0) throwError(err::InvalidPropertyValue, kSource);
    d->indentationTwips = twips;
    d->view->setIndentation(platform::window::twipsToPixelsX(twips));
}

void TreeView::setStyle(TreeStyle style)
{
    style_ = style;
    const bool plusMinus = style == tvwPlusMinusText || style == tvwPlusPictureText || style == tvwTreelinesPlusMinusText
                           || style == tvwTreelinesPlusMinusPictureText;
    // Expand marks at the top level need both a plus-minus style and root lines. setLineStyle
    // therefore runs setStyle again to apply the combination.
    d->view->setRootIsDecorated(plusMinus && lineStyle_ == tvwRootLines);
    d->view->setItemsExpandable(true);
    d->updateAllIcons();
}

void TreeView::setLineStyle(TreeLineStyle style)
{
    lineStyle_ = style;
    setStyle(style_);
}

void TreeView::setLabelEdit(TreeLabelEdit mode)
{
    labelEdit_ = mode;
    // In automatic mode a click on an already selected node starts the edit. Otherwise
    // StartLabelEdit does it, which works with the triggers switched off because editItem doesn't
    // consult them.
    d->view->setEditTriggers(mode == tvwAutomatic ? QAbstractItemView::SelectedClicked : QAbstractItemView::NoEditTriggers);
}

void TreeView::setPathSeparator(const QString& separator) { pathSeparator_ = separator; }

bool TreeView::Sorted() const { return d->topSorted; }

void TreeView::setSorted(bool sorted)
{
    d->topSorted = sorted;
    // Switching sorting on sorts the existing top-level nodes at once, and later additions are
    // placed by text. Switching it off leaves the present order, and deeper levels follow their
    // own parent's setting.
    if (sorted) d->sortChildren(d->view->invisibleRootItem());
}

void TreeView::setHideSelection(bool hide)
{
    hideSelection_ = hide;
    d->applySelectionLook();
}

void TreeView::setCheckboxes(bool on)
{
    checkboxes_ = on;
    Impl::Quiet quietly(d.get());
    for (auto& n : d->order) {
        if (!n->item) continue;
        n->item->setFlags(d->itemFlags());
        // Restores the remembered check marks. Without checkboxes the role is emptied instead,
        // because Qt draws a box for any valid check state, even an unchecked one.
        if (on) n->item->setCheckState(0, n->checked ? Qt::Checked : Qt::Unchecked);
        else n->item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

void TreeView::StartLabelEdit()
{
    QTreeWidgetItem* c = d->view->currentItem();
    if (!c) return;
    d->view->setFocus();
    d->view->editItem(c, 0);
}

bool TreeView::isEditingLabel() const { return d->view->editing(); }

void TreeView::setDragIcon(const QPixmap& picture, const QPoint& hotSpot)
{
    d->dragPicture = picture;
    d->dragHotSpot = hotSpot;
    // Swaps the picture of a drag in progress if that drag began with one; otherwise the new
    // picture waits for the next drag.
    if (d->overrideCursor) QApplication::changeOverrideCursor(QCursor(picture, hotSpot.x(), hotSpot.y()));
}

void TreeView::Drag(DragAction action)
{
    switch (action) {
    case vbBeginDrag:
        // A second begin during a drag is ignored, so no second cursor is pushed that endDrag
        // would leave behind.
        if (dragging_) return;
        dragging_ = true;
        d->dragEntered = false;
        if (!d->dragPicture.isNull()) {
            QApplication::setOverrideCursor(QCursor(d->dragPicture, d->dragHotSpot.x(), d->dragHotSpot.y()));
            d->overrideCursor = true;
        }
        break;
    case vbEndDrag:
        if (!dragging_) return;
        d->endDrag();
        // Ending by code is a drop at the pointer's last known position over the tree. Cancelling
        // ends the drag with no event.
        emit DragDrop(this, d->lastPos.x(), d->lastPos.y());
        break;
    case vbCancel:
        d->endDrag();
        break;
    }
}

void TreeView::ScrollLine(int direction)
{
    d->view->layOutNow();   // nodes added just now count
    QScrollBar* bar = d->view->verticalScrollBar();
    // Negative values scroll one step up; zero and positive values scroll one step down.
    bar->triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

void TreeView::setOLEDropMode(OLEDropMode mode)
{
    oleDropMode_ = mode;
    d->view->setAcceptDrops(mode == ccOLEDropManual);
    d->view->viewport()->setAcceptDrops(mode == ccOLEDropManual);
    d->view->setDragDropMode(mode == ccOLEDropManual ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
    // The drop flag sits on each item too, so the existing ones are updated. This emits
    // itemChanged, hence the guard.
    Impl::Quiet quietly(d.get());
    for (auto& n : d->order)
        if (n->item) n->item->setFlags(d->itemFlags());
}

// repaint() paints before it returns, while update() would wait for the event loop.
void TreeView::Refresh() { d->view->viewport()->repaint(); }

int TreeView::PlayOLEDrop(DataObject* data, double x, double y, int shift)
{
    if (oleDropMode_ != ccOLEDropManual || !data) return vbDropEffectNone;
    QPointer<TreeView> alive(this);
    int effect = vbDropEffectMove;
    // Plays the two steps of a drop without a real drag: an enter, which the handler can refuse
    // with vbDropEffectNone, then the drop. The effect chosen on entering is what the drop handler
    // starts from.
    emit OLEDragOver(data, &effect, vbLeftButton, shift, x, y, vbEnter);
    if (!alive || effect == vbDropEffectNone) return vbDropEffectNone;
    emit OLEDragDrop(data, &effect, vbLeftButton, shift, x, y);
    return effect;
}

QTreeWidget* TreeView::view() const { return d->view; }

// ---------------------------------------------------------------- Node

NodeData& Node::live() const
{
    // The gate nearly all Node members pass through. It tells an empty handle from one whose node
    // was removed or whose tree is gone, and after it both owner and item can be used.
    if (!d_) throwError(err::ObjectNotSet, kSource);
    if (!d_->owner || !d_->item) throwError(err::ControlDeleted, kSource);
    return *d_;
}

bool Node::isValid() const { return d_ && d_->owner && d_->item; }

QString Node::Key() const { return live().key; }

void Node::setKey(const QString& key)
{
    NodeData& n = live();
    // Setting the same key again must end here, or the uniqueness test below would find the node's
    // own entry and throw.
    if (key == n.key) return;
    auto* d = n.owner->d.get();
    if (!key.isEmpty() && d->byKey.contains(key)) throwError(err::KeyNotUnique, kSource);
    // The old entry is removed before n.key is overwritten, as it can be found by the old key
    // alone. An empty key leaves the node unlisted, so many nodes may have none.
    if (!n.key.isEmpty()) d->byKey.remove(n.key);
    n.key = key;
    if (!key.isEmpty()) d->byKey.insert(key, &n);
}

QString Node::Text() const { return live().item->text(0); }

void Node::setText(const QString& text)
{
    NodeData& n = live();
    // Changes the text in place. The node isn't moved, even under a sorted parent, and
    // AfterLabelEdit isn't raised.
    TreeView::Impl::Quiet quietly(n.owner->d.get());
    n.item->setText(0, text);
}

QVariant Node::Tag() const { return live().tag; }
void Node::setTag(const QVariant& tag) { live().tag = tag; }

QVariant Node::Image() const { return live().image; }
void Node::setImage(const QVariant& image)
{
    NodeData& n = live();
    n.image = image;
    n.owner->d->updateIcon(n.item);
}
QVariant Node::SelectedImage() const { return live().selectedImage; }
void Node::setSelectedImage(const QVariant& image)
{
    NodeData& n = live();
    n.selectedImage = image;
    n.owner->d->updateIcon(n.item);
}
QVariant Node::ExpandedImage() const { return live().expandedImage; }
void Node::setExpandedImage(const QVariant& image)
{
    NodeData& n = live();
    n.expandedImage = image;
    n.owner->d->updateIcon(n.item);
}

Node Node::Parent() const
{
    NodeData& n = live();
    return n.owner->d->nodeOf(n.item->parent());
}

void Node::setParent(const Node& parent)
{
    NodeData& n = live();
    auto* d = n.owner->d.get();
    QTreeWidgetItem* target = d->view->invisibleRootItem();
    if (!parent.isNull()) {
        NodeData& p = parent.live();
        if (p.owner != n.owner) throwError(err::InvalidPropertyValue, kSource);
        // The new parent may not be the node itself nor lie in its branch.
        for (QTreeWidgetItem* up = p.item; up; up = up->parent())
            if (up == n.item) throwError(err::WouldCreateCycle, kSource);
        target = p.item;
    }
    // Positions count without the node itself, which leaves its old place first.
    const bool sameParent = d->parentItem(n.item) == target;
    // For an unsorted target the node goes last. If A in A, B, C is set to its present parent, the
    // position is 3 - 1 = 2, the end of the remaining B, C.
    const int pos = d->sortsChildren(target) ? d->sortedPos(target, n.item->text(0), n.item)
                                             : target->childCount() - (sameParent ? 1 : 0);
    d->relocate(n.item, target, pos);
}

Node Node::Child() const
{
    NodeData& n = live();
    return n.item->childCount() > 0 ? n.owner->d->nodeOf(n.item->child(0)) : Node();
}

Node Node::FirstSibling() const
{
    NodeData& n = live();
    QTreeWidgetItem* p = n.owner->d->parentItem(n.item);
    return n.owner->d->nodeOf(p->child(0));
}

Node Node::LastSibling() const
{
    NodeData& n = live();
    QTreeWidgetItem* p = n.owner->d->parentItem(n.item);
    return n.owner->d->nodeOf(p->child(p->childCount() - 1));
}

Node Node::Next() const
{
    NodeData& n = live();
    QTreeWidgetItem* p = n.owner->d->parentItem(n.item);
    // For the last sibling i equals the child count, and the result is a null node. Previous does
    // the same when i falls to -1.
    const int i = p->indexOfChild(n.item) + 1;
    return i < p->childCount() ? n.owner->d->nodeOf(p->child(i)) : Node();
}

Node Node::Previous() const
{
    NodeData& n = live();
    QTreeWidgetItem* p = n.owner->d->parentItem(n.item);
    const int i = p->indexOfChild(n.item) - 1;
    return i >= 0 ? n.owner->d->nodeOf(p->child(i)) : Node();
}

Node Node::Root() const
{
    NodeData& n = live();
    QTreeWidgetItem* top = n.item;
    while (top->parent()) top = top->parent();
    return n.owner->d->nodeOf(top);
}

int Node::Children() const { return live().item->childCount(); }

bool Node::Expanded() const { return live().item->isExpanded(); }
void Node::setExpanded(bool expanded)
{
    NodeData& n = live();
    TreeView::Impl::Quiet quietly(n.owner->d.get());
    n.item->setExpanded(expanded);
    n.owner->d->updateIcon(n.item);
}

bool Node::Selected() const { return live().item->isSelected(); }
void Node::setSelected(bool selected)
{
    NodeData& n = live();
    // Selecting goes through the tree so that the node also becomes current. Deselecting leaves
    // the current item where it is.
    if (selected) n.owner->setSelectedItem(*this);
    else n.item->setSelected(false);
}

bool Node::Sorted() const { return live().sorted; }
void Node::setSorted(bool sorted)
{
    NodeData& n = live();
    n.sorted = sorted;
    if (sorted) n.owner->d->sortChildren(n.item);
}

bool Node::Checked() const { return live().checked; }
void Node::setChecked(bool checked)
{
    NodeData& n = live();
    // Stored before the item changes, so the itemChanged handler finds both values equal. With
    // checkboxes off just this value changes, and setCheckboxes shows it later.
    n.checked = checked;
    if (n.owner->Checkboxes()) {
        TreeView::Impl::Quiet quietly(n.owner->d.get());
        n.item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

bool Node::Bold() const { return live().item->font(0).bold(); }
void Node::setBold(bool bold)
{
    NodeData& n = live();
    QFont f = n.item->font(0);
    f.setBold(bold);
    TreeView::Impl::Quiet quietly(n.owner->d.get());
    n.item->setFont(0, f);
}

QString Node::FullPath() const
{
    NodeData& n = live();
    QStringList parts;
    // Climbs to the top level and prepends each text. A node "c" in "b" in "a" with the separator
    // "/" gives "a/b/c".
    for (QTreeWidgetItem* up = n.item; up; up = up->parent()) parts.prepend(up->text(0));
    return parts.join(n.owner->PathSeparator());
}

int Node::Index() const
{
    NodeData& n = live();
    const auto& order = n.owner->d->order;
    // A linear search for the 1-based place in the order of adding, not the place in the tree.
    // Removing an earlier node lowers the number.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i].get() == &n) return static_cast<int>(i) + 1;
    return 0;
}

void Node::EnsureVisible()
{
    NodeData& n = live();
    TreeView::Impl::Quiet quietly(n.owner->d.get());
    // Expands the ancestors but not the node itself, and raises no Expand events for them.
    for (QTreeWidgetItem* up = n.item->parent(); up; up = up->parent()) up->setExpanded(true);
    n.owner->d->view->scrollToItem(n.item);
}

TreeView* Node::TreeViewOf() const { return live().owner; }

// ---------------------------------------------------------------- Nodes

Node NodesCollection::Add(const NodeRef& relativeRef, TreeRelationship relationship, const QString& key, const QString& text,
                          const QVariant& image, const QVariant& selectedImage)
{
    auto* d = owner_->d.get();
    // The relative node and the key are checked before anything is created, so a failing Add
    // leaves the tree and the collection as they were.
    const Node relative = relativeRef.isEmpty() ? Node() : relativeRef.byNode_ ? relativeRef.node_ : Item(relativeRef.key_);
    if (!key.isEmpty() && d->byKey.contains(key)) throwError(err::KeyNotUnique, kSource);

    QTreeWidgetItem* parent = d->view->invisibleRootItem();
    int pos = parent->childCount();
    if (!relative.isNull()) {
        NodeData& r = relative.live();
        if (r.owner != owner_) throwError(err::ElementNotFound, kSource);
        if (relationship == tvwChild) {
            parent = r.item;
            pos = parent->childCount();
        } else {
            parent = d->parentItem(r.item);
            const int at = parent->indexOfChild(r.item);
            // With siblings A, B, C and B as the relative, at is 1: first gives 0, next 2,
            // previous 1 and any other relationship 3.
            switch (relationship) {
            case tvwFirst: pos = 0; break;
            case tvwNext: pos = at + 1; break;
            case tvwPrevious: pos = at; break;
            default: pos = parent->childCount(); break;
            }
        }
    } else if (relationship == tvwFirst) {
        pos = 0;
    }
    // A sorted parent overrides the requested relationship.
    if (d->sortsChildren(parent)) pos = d->sortedPos(parent, text);

    auto data = std::make_shared<NodeData>();
    data->owner = owner_;
    data->key = key;
    data->image = image;
    data->selectedImage = selectedImage;
    auto* item = new NodeItem(data);
    data->item = item;
    {
        TreeView::Impl::Quiet quietly(d);
        item->setText(0, text);
        item->setFlags(d->itemFlags());
        if (owner_->Checkboxes()) item->setCheckState(0, Qt::Unchecked);
        // From here the view owns the item, while the data is shared between the item and the
        // collection.
        parent->insertChild(pos, item);
    }
    d->order.push_back(data);
    if (!key.isEmpty()) d->byKey.insert(key, data.get());
    // Done after the insertion because selection and expansion are properties of the view, which
    // the item didn't belong to before.
    d->updateIcon(item);
    return Node(data);
}

Node NodesCollection::Item(const QString& key) const
{
    // Find reports an unknown or empty key with a null node; this form throws instead.
    Node n = Find(key);
    if (n.isNull()) throwError(err::ElementNotFound, kSource);
    return n;
}

Node NodesCollection::Item(int index) const
{
    const auto& order = owner_->d->order;
    // Indexes run from 1 to Count(), so index 1 is the oldest node still in the collection, stored
    // at order[0].
    if (index < 1 || index > static_cast<int>(order.size())) throwError(err::IndexOutOfBounds, kSource);
    return Node(order[static_cast<size_t>(index - 1)]);
}

bool NodesCollection::Exists(const QString& key) const { return !key.isEmpty() && owner_->d->byKey.contains(key); }

Node NodesCollection::Find(const QString& key) const
{
    if (key.isEmpty()) return {};
    NodeData* n = owner_->d->byKey.value(key, nullptr);
    return n && n->item ? Node(detail::nodeItem(n->item)->data) : Node();
}

int NodesCollection::Count() const { return static_cast<int>(owner_->d->order.size()); }

void NodesCollection::Remove(const QString& key) { Remove(Item(key)); }
void NodesCollection::Remove(int index) { Remove(Item(index)); }

void NodesCollection::Remove(const Node& node)
{
    NodeData& n = node.live();
    if (n.owner != owner_) throwError(err::ElementNotFound, kSource);
    // Takes the node's descendants with it, so Count() can drop by more than one.
    owner_->d->removeBranch(n.item);
}

void NodesCollection::Clear()
{
    auto* d = owner_->d.get();
    // Owners are cleared while order still lists the nodes, so handles held elsewhere fail in
    // Node::live() from here on. The items keep the data alive until the view deletes them below.
    for (auto& n : d->order) n->owner = nullptr;
    d->order.clear();
    d->byKey.clear();
    d->dropHighlight.reset();
    TreeView::Impl::Quiet quietly(d);
    d->view->clear();
}

} // namespace controls
