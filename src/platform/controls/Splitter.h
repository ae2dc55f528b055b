#pragma once
// A splitter of panes in columns: the operator drags the bars between columns and between the panes
// of a column. Panes are numbered column by column, top to bottom (with columns {2, 2}: 0 upper left,
// 1 lower left, 2 upper right, 3 lower right). Each pane is a PictureBox the window fills itself.
// Sizes are twips.
//
// Rules:
// - a pane never gets smaller than its MinHeight / MinWidth, neither by a drag nor by a resize;
// - a pane whose height is locked keeps its height when the splitter changes size, and its bar cannot
//   be dragged; the column's other panes take the change (the lowest unlocked pane of the column);
// - when the splitter changes width the last column takes the change;
// - after every layout (a drag, a resize of the splitter, a height set by code) the splitter reports
//   Resize with every pane, in pane order, so the first one is always the upper left pane.
#include "platform/controls/Control.h"
#include "platform/controls/PictureBox.h"

#include <QList>
#include <memory>

class QSplitter;

namespace controls {

class Splitter;

// The settings of one pane; reached through Splitter::Panes(index).
class SplitterPane {
public:
    int Index() const { return index_; }     // 0-based pane number
    PictureBox* Control() const;             // the pane's own container

    int Left() const;                        // twips, relative to the splitter
    int Top() const;
    int Width() const;
    int Height() const;
    // Asks for a height; the column's other unlocked panes give or take the difference (the lowest one
    // first; locked panes keep theirs). Clamped between MinHeight and what the other panes keep (their
    // minimums, a locked pane all of its height); a negative value raises 380. Before the splitter is
    // first laid out the height is kept (Height answers it) and applied then.
    void setHeight(int twips);
    void setWidth(int twips);                // the width of the pane's column, clamped likewise

    int MinHeight() const;
    void setMinHeight(int twips);            // negative raises 380
    int MinWidth() const;
    void setMinWidth(int twips);
    bool LockHeight() const;
    void setLockHeight(bool locked);

private:
    friend class Splitter;
    SplitterPane(Splitter* owner, int index) : owner_(owner), index_(index) {}
    Splitter* owner_;
    int index_;
};

class Splitter : public Control {
    Q_OBJECT
public:
    // `panesPerColumn` gives the number of panes of each column, left to right.
    explicit Splitter(QWidget* parent = nullptr, const QList<int>& panesPerColumn = {2, 2});
    ~Splitter() override;

    int PaneCount() const;
    SplitterPane& Panes(int index);          // 0-based; 35600 when out of range
    const SplitterPane& Panes(int index) const;

    // AutoSize 1: the splitter fills its parent's client area above a bottom-aligned status bar and
    // follows the parent's resizes; 0: it is placed by hand.
    int AutoSize() const;
    void setAutoSize(int mode);

    QSplitter* view() const;                 // the outer Qt splitter (columns), for tests

signals:
    // Every pane after a layout, in pane order.
    void Resize(const QList<int>& panes);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class SplitterPane;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace controls
