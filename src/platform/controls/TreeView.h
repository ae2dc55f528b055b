#pragma once
// The tree view as the windows use it: nodes found by key (compared exactly, case matters), node
// pictures by image-list key, per-node sorting of children by text, full paths, in-place label edit,
// the tree's own manual drag of a node and the drop of data dragged from another control.
// Positions in events and in HitTest are twips relative to the tree's client area.
#include "platform/controls/Control.h"
#include "platform/controls/DataObject.h"

#include <QMetaType>
#include <QPixmap>
#include <QVariant>
#include <memory>

class QTreeWidget;

namespace controls {

class ImageList;
class TreeView;
namespace detail { struct NodeData; class TreeWidget; }

// Where Nodes.Add puts a node relative to the node it names.
enum TreeRelationship { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };
enum TreeLabelEdit { tvwAutomatic = 0, tvwManual = 1 };   // automatic: a click on the selected node edits it
enum TreeStyle { tvwTextOnly = 0, tvwPictureText = 1, tvwPlusMinusText = 2, tvwPlusPictureText = 3,
                 tvwTreelinesText = 4, tvwTreelinesPictureText = 5, tvwTreelinesPlusMinusText = 6,
                 tvwTreelinesPlusMinusPictureText = 7 };
enum TreeLineStyle { tvwTreeLines = 0, tvwRootLines = 1 };
enum DragAction { vbCancel = 0, vbBeginDrag = 1, vbEndDrag = 2 };

// A reference to a node, as the original's node objects: copyable, compared by identity, null when
// "Nothing". A node removed from its tree stays referable but any use of it raises 35605; a null
// node raises 91.
class Node {
public:
    Node() = default;
    bool isNull() const { return !d_; }
    explicit operator bool() const { return d_ != nullptr; }
    bool isValid() const;                    // not null and still in a tree
    bool operator==(const Node& other) const { return d_ == other.d_; }
    bool operator!=(const Node& other) const { return d_ != other.d_; }

    QString Key() const;
    void setKey(const QString& key);         // unique in the tree: 35602
    QString Text() const;
    void setText(const QString& text);       // a sorted parent does not re-sort on a rename
    QVariant Tag() const;
    void setTag(const QVariant& tag);

    // Pictures by key (text) or 1-based index of the tree's image list; empty for none.
    QVariant Image() const;
    void setImage(const QVariant& image);
    QVariant SelectedImage() const;          // shown while selected; Image when empty
    void setSelectedImage(const QVariant& image);
    QVariant ExpandedImage() const;          // shown while expanded; Image when empty
    void setExpandedImage(const QVariant& image);

    // Family. Null answers where there is none.
    Node Parent() const;
    // Moves the node with its branch below `parent` (last child, or in order of text when the
    // parent sorts its children); a null parent makes it a top-level node. The node keeps its key,
    // pictures, expansion and selection. Moving it into its own branch raises 35614 and changes nothing.
    void setParent(const Node& parent);
    Node Child() const;                      // first child
    Node FirstSibling() const;
    Node LastSibling() const;
    Node Next() const;
    Node Previous() const;
    Node Root() const;                       // the top-level node above it (itself when top-level)
    int Children() const;                    // number of direct children

    bool Expanded() const;
    void setExpanded(bool expanded);         // raises no Expand/Collapse event
    bool Selected() const;
    void setSelected(bool selected);         // true makes it the tree's selected node; no NodeClick
    bool Sorted() const;
    void setSorted(bool sorted);             // true sorts the children by text now and keeps new ones in order
    bool Checked() const;
    void setChecked(bool checked);           // raises no NodeCheck event
    bool Bold() const;
    void setBold(bool bold);

    // The texts from the top-level node down to this one, joined by the tree's PathSeparator.
    QString FullPath() const;
    // 1-based position in the Nodes collection (order of adding).
    int Index() const;
    // Expands the parents and scrolls the node into view.
    void EnsureVisible();
    TreeView* TreeViewOf() const;

private:
    friend class TreeView;
    friend class NodesCollection;
    friend class detail::TreeWidget;
    explicit Node(std::shared_ptr<detail::NodeData> d) : d_(std::move(d)) {}
    detail::NodeData& live() const;          // raises 91 / 35605
    std::shared_ptr<detail::NodeData> d_;
};

// The node a new node is placed relative to: named by key or given as a node; empty for none.
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(const QString& key) : key_(key) {}
    NodeRef(const char* key) : key_(QString::fromUtf8(key)) {}
    NodeRef(const Node& node) : node_(node), byNode_(!node.isNull()) {}
    bool isEmpty() const { return !byNode_ && key_.isEmpty(); }

private:
    friend class NodesCollection;
    QString key_;
    Node node_;
    bool byNode_ = false;
};

// The Nodes collection of a tree.
class NodesCollection {
public:
    // Adds a node. `relative` names an existing node (empty: top level); `relationship` places the
    // new node relative to it (tvwChild/tvwLast/tvwFirst among its children when a relative is given
    // with tvwChild, otherwise among its siblings; without a relative tvwFirst/tvwLast place it among
    // the top-level nodes). A parent that sorts its children puts the node in order of text instead.
    // A duplicate non-empty key raises 35602; an unknown relative 35601. Answers the new node.
    Node Add(const NodeRef& relative = {}, TreeRelationship relationship = tvwLast, const QString& key = {},
             const QString& text = {}, const QVariant& image = {}, const QVariant& selectedImage = {});

    Node Item(const QString& key) const;     // 35601 when no node has the key
    Node Item(int index) const;              // 1-based; 35600 when out of range
    bool Exists(const QString& key) const;
    Node Find(const QString& key) const;     // null when no node has the key (no error)
    int Count() const;
    void Remove(const QString& key);         // removes the node and its branch; 35601 when unknown
    void Remove(int index);
    void Remove(const Node& node);
    void Clear();

private:
    friend class TreeView;
    explicit NodesCollection(TreeView* owner) : owner_(owner) {}
    TreeView* owner_;
};

class TreeView : public Control {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    NodesCollection& Nodes() { return nodes_; }
    const NodesCollection& Nodes() const { return nodes_; }

    ImageList* ImageListOf() const;          // the original's ImageList property
    void setImageList(ImageList* images);

    Node SelectedItem() const;               // null when none
    void setSelectedItem(const Node& node);  // makes it selected and current; no NodeClick
    Node DropHighlight() const;              // the highlighted drop target, null when none
    void setDropHighlight(const Node& node); // null clears it

    // The node at a point of the client area (twips), null on empty space.
    Node HitTest(double x, double y) const;

    int Indentation() const;                 // twips
    void setIndentation(int twips);
    TreeStyle Style() const { return style_; }
    void setStyle(TreeStyle style);
    TreeLineStyle LineStyle() const { return lineStyle_; }
    void setLineStyle(TreeLineStyle style);
    TreeLabelEdit LabelEdit() const { return labelEdit_; }
    void setLabelEdit(TreeLabelEdit mode);
    QString PathSeparator() const { return pathSeparator_; }   // "\" by default
    void setPathSeparator(const QString& separator);
    bool Sorted() const;                     // top-level nodes in order of text
    void setSorted(bool sorted);
    bool HideSelection() const { return hideSelection_; }
    void setHideSelection(bool hide);
    bool Checkboxes() const { return checkboxes_; }
    void setCheckboxes(bool on);

    // Starts editing the selected node's label in place. BeforeLabelEdit may cancel; when the operator
    // commits, AfterLabelEdit decides whether the node takes the new text. Escape ends without events.
    void StartLabelEdit();
    bool isEditingLabel() const;

    // The tree's own manual drag: vbBeginDrag starts it (the pointer shows DragIcon; the tree then
    // reports DragOver while the pointer moves and DragDrop when the button is released over it);
    // vbCancel ends it without a drop; vbEndDrag drops at the pointer.
    void setDragIcon(const QPixmap& picture, const QPoint& hotSpot);
    void Drag(DragAction action = vbBeginDrag);
    bool isDragging() const { return dragging_; }

    // One line of vertical scrolling: -1 up, 1 down (the auto-scroll of a drag).
    void ScrollLine(int direction);

    // Drops of data dragged from another control (OLEDragOver / OLEDragDrop) are offered only when manual.
    OLEDropMode OLEDropModeOf() const { return oleDropMode_; }
    void setOLEDropMode(OLEDropMode mode);

    void Refresh();

    // Plays a drop of `data` at a point (twips) as the platform's drag would: OLEDragOver on entering,
    // then OLEDragDrop when that answered an effect. Answers the effect of the drop (none when refused).
    // For drag drivers (see setDragDriver); only when OLEDropMode is manual.
    int PlayOLEDrop(DataObject* data, double x, double y, int shift = 0);

    QTreeWidget* view() const;               // the Qt widget inside, for layout and tests

signals:
    void NodeClick(controls::Node node);     // left-button click on a node (after MouseUp)
    void NodeCheck(controls::Node node);     // the operator toggled a node's check box
    void Expand(controls::Node node);
    void Collapse(controls::Node node);
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void KeyDown(int* keyCode, int shift);   // set *keyCode to 0 to swallow the key
    void KeyPress(int* keyAscii);
    void BeforeLabelEdit(bool* cancel);
    void AfterLabelEdit(bool* cancel, const QString& newString);   // *cancel keeps the old text
    void DragOver(QWidget* source, double x, double y, int state);   // state vbEnter / vbLeave / vbOver
    void DragDrop(QWidget* source, double x, double y);
    void OLEDragOver(controls::DataObject* data, int* effect, int button, int shift, double x, double y, int state);
    void OLEDragDrop(controls::DataObject* data, int* effect, int button, int shift, double x, double y);

private:
    friend class Node;
    friend class NodesCollection;
    friend class detail::TreeWidget;
    struct Impl;
    std::unique_ptr<Impl> d;
    NodesCollection nodes_{this};
    TreeStyle style_ = tvwTreelinesPlusMinusPictureText;
    TreeLineStyle lineStyle_ = tvwRootLines;
    TreeLabelEdit labelEdit_ = tvwManual;
    QString pathSeparator_ = QStringLiteral("\\");
    bool hideSelection_ = true;
    bool checkboxes_ = false;
    bool dragging_ = false;
    OLEDropMode oleDropMode_ = ccOLEDropNone;
};

} // namespace controls

Q_DECLARE_METATYPE(controls::Node)
