#pragma once
// The list view in report view as the windows use it: column headers by key or index, rows with
// text, Tag, sub-items, small icon and selection, found by 1-based index, by key or cheaply by Tag;
// sorting on one column as text without regard to letter case. Built for lists of 100,000 rows:
// rows live in a vector behind a Qt model; appended rows reach the view in one insert, when the
// UpdatesLocked guard ends or else once control returns to the event loop (a sorted list sorts them
// then). Everything asked through this API (Count, Item, Index, selection) is exact at every moment.
// Positions in events and in HitTest are twips relative to the list's client area.
#include "platform/controls/Control.h"
#include "platform/controls/DataObject.h"

#include <QByteArrayView>
#include <QMetaType>
#include <QVariant>
#include <memory>
#include <vector>

class QTreeView;

namespace controls {

class ImageList;
class ListView;
namespace detail { struct RowData; struct ColumnData; class ListModel; class ListWidget; class TextStore; class RowArena; }

enum ListSortOrder { lvwAscending = 0, lvwDescending = 1 };
enum ListViewMode { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };   // only report view is drawn
enum ListLabelEdit { lvwAutomatic = 0, lvwManual = 1 };

// A column header: a reference, compared by identity; a removed column raises 35605 on use.
class ColumnHeader {
public:
    ColumnHeader() = default;
    bool isNull() const { return !d_; }
    explicit operator bool() const { return d_ != nullptr; }
    bool operator==(const ColumnHeader& o) const { return d_ == o.d_; }

    int Index() const;                       // 1-based display position
    QString Key() const;
    QString Text() const;
    void setText(const QString& text);
    int Width() const;                       // twips; 0 hides the column
    void setWidth(int twips);
    Alignment ColumnAlignment() const;       // the first column is always left aligned
    void setColumnAlignment(Alignment alignment);
    // Which value of a row the column shows: 0 the row text, n sub-item n. Fixed when the column is
    // added (the number of columns before it), so rows keep their values when columns are inserted.
    int SubItemIndex() const;
    QVariant Tag() const;
    void setTag(const QVariant& tag);

private:
    friend class ColumnHeadersCollection;
    friend class ListView;
    explicit ColumnHeader(std::shared_ptr<detail::ColumnData> d) : d_(std::move(d)) {}
    detail::ColumnData& live() const;
    std::shared_ptr<detail::ColumnData> d_;
};

class ColumnHeadersCollection {
public:
    // Adds a column at 1-based `index` (0: at the end). Width -1 gives the default 1440 twips.
    // A duplicate non-empty key raises 35602, an index beyond Count + 1 raises 35600.
    ColumnHeader Add(int index = 0, const QString& key = {}, const QString& text = {}, int width = -1,
                     Alignment alignment = Alignment::Left);
    ColumnHeader Item(int index) const;      // 1-based; 35600 when out of range
    ColumnHeader Item(const QString& key) const;   // exact key; 35601 when unknown
    bool Exists(const QString& key) const;
    int Count() const;
    void Remove(int index);
    void Remove(const QString& key);
    void Clear();                            // removes every column (the rows keep their values)

private:
    friend class ListView;
    explicit ColumnHeadersCollection(ListView* owner) : owner_(owner) {}
    ListView* owner_;
};

// A row: a reference, compared by identity. A removed row (Remove, Clear, a refill) stays referable,
// but any use of it raises 35605, so a caller holding an old row learns that it is gone.
class ListItem {
public:
    ListItem() = default;
    bool isNull() const { return !d_; }
    explicit operator bool() const { return d_ != nullptr; }
    bool isValid() const;                    // not null and still in a list
    bool operator==(const ListItem& o) const { return d_ == o.d_; }
    bool operator!=(const ListItem& o) const { return d_ != o.d_; }

    int Index() const;                       // 1-based position in the list's current order
    QString Key() const;
    QString Text() const;
    void setText(const QString& text);       // the row keeps its place even when the list sorts
    QVariant Tag() const;
    void setTag(const QVariant& tag);
    // Sub-item i, 1 to ColumnHeaders.Count - 1; other indexes raise 380.
    QString SubItems(int index) const;
    void setSubItems(int index, const QString& text);
    QVariant SmallIcon() const;              // key or 1-based index in the list's SmallIcons; empty for none
    void setSmallIcon(const QVariant& icon);
    bool Selected() const;
    void setSelected(bool selected);         // in a single-selection list, selecting unselects the other row
    bool Checked() const;
    void setChecked(bool checked);
    bool Bold() const;                       // the row's text and all its sub-items
    void setBold(bool bold);
    // Whether the row shows a check box while the list has check boxes (default true).
    bool Checkable() const;
    void setCheckable(bool checkable);
    void EnsureVisible();                    // scrolls the row into view
    ListView* ListViewOf() const;

private:
    friend class ListItemsCollection;
    friend class ListView;
    friend class detail::ListModel;
    friend class detail::ListWidget;
    explicit ListItem(std::shared_ptr<detail::RowData> d);
    detail::RowData& live() const;
    std::shared_ptr<detail::RowData> d_;
};

class ListItemsCollection {
public:
    // Adds a row at 1-based `index` (0: at the end; a sorted list puts it in order instead) and answers
    // it. A duplicate non-empty key raises 35602, an index beyond Count + 1 raises 35600. The new row is
    // not selected.
    ListItem Add(int index = 0, const QString& key = {}, const QString& text = {}, const QVariant& smallIcon = {});
    ListItem Item(int index) const;          // 1-based; 35600 when out of range
    ListItem Item(const QString& key) const; // exact key; 35601 when unknown
    bool Exists(const QString& key) const;
    int Count() const;
    void Remove(int index);                  // 1-based; 35600 when out of range
    void Remove(const QString& key);
    void Remove(const ListItem& item);
    void Clear();

    // The first row, in list order, whose Tag equals `tag` (numbers compare by value, so 25, 25L and
    // "25" all find the row tagged 25); null when none. Served from an index kept on the Tags.
    ListItem FindByTag(const QVariant& tag) const;
    // Every row whose Tag equals `tag`, in list order.
    QList<ListItem> FindAllByTag(const QVariant& tag) const;

private:
    friend class ListView;
    explicit ListItemsCollection(ListView* owner) : owner_(owner) {}
    ListView* owner_;
};

// Rows built apart from the list and appended to it in one go, as ListItems.Add at the end appends
// them (no key, not selected, not checked), without the checks and the view's notices of each Add and
// setSubItems: for filling a list with many thousand rows. Texts are given as UTF-8, as databases hand
// them out, and the row text and the first sub-items are kept so, packed one after the other, until a
// text is read or changed; a refill writes into the memory of the rows and texts the list let go of at
// its last Clear (rows nobody else holds), so a long list is refilled without releasing and allocating
// its rows again. A batch dropped without commit adds nothing.
class ListRowsBuilder {
public:
    explicit ListRowsBuilder(ListView& list);
    ~ListRowsBuilder();
    ListRowsBuilder(const ListRowsBuilder&) = delete;
    ListRowsBuilder& operator=(const ListRowsBuilder&) = delete;

    // A new row of the batch; answers its number in the batch (0 for the first).
    int add(QByteArrayView text, const QVariant& tag, const QVariant& smallIcon);
    // Sub-item `index` of the batch's row `row`: 1 to ColumnHeaders.Count - 1, other indexes raise 380.
    void setSubItem(int row, int index, QByteArrayView text);
    int count() const;
    // Appends the batch's rows after the list's own (a sorted list puts them in order) and empties it.
    void commit();

private:
    ListView& list_;
    std::vector<std::shared_ptr<detail::RowData>> rows_;
    std::unique_ptr<detail::TextStore> store_;   // the batch's packed texts; the list's from the commit on
    detail::RowArena* arena_ = nullptr;          // the memory of the batch's new rows, held while it builds
    size_t subItems_ = 0;
    size_t subItemsWritten_ = 0;   // the highest sub-item any row of the batch has been given
    int sortKey_ = 0;   // the list's sort column: its texts' sort words are taken as they are written
    bool ownTexts_ = false;   // a row holds a text of its own (beyond the store)
    bool pinned_ = false;     // a row holds a Tag or icon that must be let go of on the GUI thread
};

class ListView : public Control {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    ColumnHeadersCollection& ColumnHeaders() { return columns_; }
    const ColumnHeadersCollection& ColumnHeaders() const { return columns_; }
    ListItemsCollection& ListItems() { return items_; }
    const ListItemsCollection& ListItems() const { return items_; }

    ImageList* SmallIcons() const;
    void setSmallIcons(ImageList* images);

    // The current row when it is selected, else the first selected row in list order; null when none.
    ListItem SelectedItem() const;
    // Selects the row and makes it current (single selection: the only selected row); null unselects all.
    void setSelectedItem(const ListItem& item);
    // The selected rows in list order.
    QList<ListItem> SelectedItems() const;

    // The row at a point of the client area (twips), null on empty space.
    ListItem HitTest(double x, double y) const;

    bool MultiSelect() const;
    void setMultiSelect(bool on);            // extended selection (shift and control clicks)
    bool HideSelection() const;
    void setHideSelection(bool hide);        // true: no highlight while the list has no focus
    bool FullRowSelect() const;
    void setFullRowSelect(bool on);
    bool GridLines() const;
    void setGridLines(bool on);
    bool Checkboxes() const;
    void setCheckboxes(bool on);
    ListLabelEdit LabelEdit() const;
    void setLabelEdit(ListLabelEdit mode);   // rows are never edited in place; kept for the windows' settings
    ListViewMode View() const;
    void setView(ListViewMode mode);
    bool HideColumnHeaders() const;
    void setHideColumnHeaders(bool hide);

    // Sorting: while Sorted is on the rows stand in the order of column SortKey (0 the text, n sub-item
    // n) compared as text without regard to letter case, ties keeping their previous order. Switching
    // it on, or changing SortKey or SortOrder while it is on, re-sorts at once; rows added while it is
    // on go to their place. Clicking a header does not sort by itself: the window decides (ColumnClick).
    bool Sorted() const;
    void setSorted(bool on);
    int SortKey() const;
    void setSortKey(int subItemIndex);       // negative raises 380
    ListSortOrder SortOrder() const;
    void setSortOrder(ListSortOrder order);

    // The original's drag of rows to another control: OLEDrag starts it, OLEStartDrag fills the data
    // (an empty allowed effect or data without formats means no drag), OLECompleteDrag reports the end.
    void OLEDrag();
    OLEDragMode OLEDragModeOf() const;
    void setOLEDragMode(OLEDragMode mode);
    OLEDropMode OLEDropModeOf() const;
    void setOLEDropMode(OLEDropMode mode);

    void Refresh();
    void BeginUpdate() override;
    void EndUpdate() override;

    QTreeView* view() const;                 // the Qt view inside, for layout and tests

signals:
    // A press reports MouseDown; the release reports MouseUp, then ItemClick (when it is over a row)
    // and Click, for the left and the right button alike. A double click reports DblClick after its press.
    void ItemClick(controls::ListItem item);
    void Click();
    void DblClick();
    void ColumnClick(controls::ColumnHeader column);
    void ItemCheck(controls::ListItem item);
    void KeyDown(int* keyCode, int shift);   // set *keyCode to 0 to swallow the key
    void KeyPress(int* keyAscii);            // Enter arrives as 13
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void OLEStartDrag(controls::DataObject* data, int* allowedEffects);
    void OLECompleteDrag(int effect);
    void OLEDragOver(controls::DataObject* data, int* effect, int button, int shift, double x, double y, int state);
    void OLEDragDrop(controls::DataObject* data, int* effect, int button, int shift, double x, double y);

private:
    friend class ListItem;
    friend class ColumnHeader;
    friend class ListItemsCollection;
    friend class ColumnHeadersCollection;
    friend class ListRowsBuilder;
    friend class detail::ListModel;
    friend class detail::ListWidget;
    struct Impl;
    std::unique_ptr<Impl> d;
    ColumnHeadersCollection columns_{this};
    ListItemsCollection items_{this};
};

} // namespace controls

Q_DECLARE_METATYPE(controls::ListItem)
Q_DECLARE_METATYPE(controls::ColumnHeader)
