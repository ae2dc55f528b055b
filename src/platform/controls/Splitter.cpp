/*
 * Arranges picture boxes in columns: an outer horizontal QSplitter holds one vertical QSplitter
 * per column. A pane's index is the same in panes and handles, and paneOfRow leads from column and
 * row back to it. Sizes asked for before the splitter is laid out wait as pending values, which a
 * resize or show event applies; later ones go straight to applyHeight or applyWidth. Bar drags,
 * size requests and resizes end in notify, which emits Resize with the pane indices.
 */
#include "platform/controls/Splitter.h"

#include "platform/controls/StatusBar.h"
#include "platform/window/Window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSplitter>

#include <numeric>
#include <optional>

namespace controls {

namespace {
const QString kSource = QStringLiteral("Splitter");
}

using platform::window::pixelsToTwipsX;
using platform::window::pixelsToTwipsY;
using platform::window::twipsToPixelsX;
using platform::window::twipsToPixelsY;

// A QObject so that it can be installed as event filter on the splitter's parent.
struct Splitter::Impl : public QObject {
    struct PaneInfo {
        PictureBox* box = nullptr;
        int column = 0;
        int row = 0;
        int minHeight = 0;   // twips
        int minWidth = 0;
        bool locked = false;
        std::optional<int> pendingHeight;   // twips, asked before the first layout
    };

    Splitter* q;
    QSplitter* outer = nullptr;
    std::vector<QSplitter*> columns;
    std::vector<std::vector<int>> paneOfRow;   // column -> row -> pane index
    std::vector<PaneInfo> panes;
    // One per pane, at the pane's index. Filled once in the constructor, so references handed out
    // by Panes stay valid as long as the splitter lives.
    std::vector<SplitterPane> handles;
    std::vector<std::optional<int>> pendingWidth;   // per column, twips
    int autoSize = 0;
    // While above zero, notify emits nothing. Raised around setSizes so that the caller reports
    // once, after the sizes are in place.
    int quiet = 0;

    explicit Impl(Splitter* owner) : q(owner) {}

    // Sizes can only be shared out once the outer splitter is visible and has an area; until then
    // requests stay pending.
    bool laidOut() const { return q->isVisible() && outer->width() > 0 && outer->height() > 0; }

    // The pane of a column that takes a change of height: the lowest one not locked.
    int flexRow(int column) const
    {
        const auto& rows = paneOfRow[static_cast<size_t>(column)];
        for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
            if (!panes[static_cast<size_t>(rows[static_cast<size_t>(r)])].locked) return r;
        // With all panes locked the bottom one still has to take the change, so callers that
        // respect locks must test the result.
        return static_cast<int>(rows.size()) - 1;
    }

    void configure(int column)
    {
        QSplitter* s = columns[static_cast<size_t>(column)];
        const auto& rows = paneOfRow[static_cast<size_t>(column)];
        const int flex = flexRow(column);
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            // Only the flexible row gets a stretch factor, so a change of the column's height goes
            // to it.
            s->setStretchFactor(r, r == flex ? 1 : 0);
            // Handle r is the bar between rows r - 1 and r, so row 0 has none to set.
            if (r > 0) {
                const bool locked = panes[static_cast<size_t>(rows[static_cast<size_t>(r - 1)])].locked
                                    || panes[static_cast<size_t>(rows[static_cast<size_t>(r)])].locked;
                // Moving a bar changes the panes on both sides, so one locked neighbour is enough
                // to disable it.
                s->handle(r)->setEnabled(!locked);
                s->handle(r)->setCursor(locked ? Qt::ArrowCursor : Qt::SplitVCursor);
            }
        }
    }

    // Gives a pane of a column the asked height (pixels); the other panes give or take the
    // difference, the column's flexible pane first, then the others from the bottom up.
    void applyHeight(int pane, int px)
    {
        const PaneInfo& info = panes[static_cast<size_t>(pane)];
        QSplitter* s = columns[static_cast<size_t>(info.column)];
        const auto& rows = paneOfRow[static_cast<size_t>(info.column)];
        QList<int> sizes = s->sizes();
        // The code below indexes sizes by row, so a count that doesn't match leaves the column as
        // it is.
        if (sizes.size() != static_cast<int>(rows.size())) return;
        std::vector<int> mins;
        for (int p : rows) mins.push_back(twipsToPixelsY(panes[static_cast<size_t>(p)].minHeight));
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        int othersMin = 0;   // what the other panes keep: their minimum, or all of a locked pane
        for (size_t r = 0; r < rows.size(); ++r)
            if (static_cast<int>(r) != info.row)
                othersMin += panes[static_cast<size_t>(rows[r])].locked ? sizes[static_cast<int>(r)] : mins[r];
        const int me = info.row;
        // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
        // doesn't allow, when the column is too short for the minimums.
        const int target = std::clamp(px, mins[static_cast<size_t>(me)], std::max(mins[static_cast<size_t>(me)], total - othersMin));
        // Example: heights 100, 200, 300 with minimums of 50, and 400 asked for row 0. The others
        // keep at least 100 of 600, so target is 400 and delta 300. Row 2 gives 250, row 1 gives
        // 50, and the result is 400, 150, 50.
        int delta = target - sizes[me];   // what the others must give (positive) or take (negative)
        // Locked panes keep their height: only the others give or take, the flexible one first.
        std::vector<int> order;
        const int flex = flexRow(info.column);
        auto locked = [&](int r) { return panes[static_cast<size_t>(rows[static_cast<size_t>(r)])].locked; };
        // flexRow can return a locked row when no row is unlocked, hence the second test.
        if (flex != me && !locked(flex)) order.push_back(flex);
        for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
            if (r != me && r != flex && !locked(r)) order.push_back(r);
        int moved = 0;
        for (int r : order) {
            if (delta == 0) break;
            if (delta > 0) {
                const int give = std::min(delta, sizes[r] - mins[static_cast<size_t>(r)]);
                if (give <= 0) continue;
                sizes[r] -= give;
                delta -= give;
                moved += give;
            } else {
                // delta is negative here, so this adds height: with 300 and 300 and 200 asked for
                // row 0, delta is -100 and row 1 grows to 400.
                sizes[r] -= delta;   // takes all of it
                moved += delta;
                delta = 0;
            }
        }
        // Adds what was really exchanged, not what was asked, so the column's total stays the
        // same. With no other unlocked pane moved is 0 and the height doesn't change.
        sizes[me] += moved;
        ++quiet;
        s->setSizes(sizes);
        --quiet;
    }

    // The same exchange as applyHeight, between whole columns and without locks; the rightmost
    // other column gives or takes first.
    void applyWidth(int column, int px)
    {
        QList<int> sizes = outer->sizes();
        if (column >= sizes.size()) return;
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        // The column's own hint already accounts for the minimum widths of its panes.
        auto minOf = [this](int c) { return columns[static_cast<size_t>(c)]->minimumSizeHint().width(); };
        int othersMin = 0;
        for (int c = 0; c < sizes.size(); ++c)
            if (c != column) othersMin += minOf(c);
        // Two columns of 300, column 1 with a minimum of 200, and 450 asked for column 0: the
        // limit is 600 - 200, so the widths become 400 and 200.
        const int target = std::clamp(px, minOf(column), std::max(minOf(column), total - othersMin));
        int delta = target - sizes[column];
        int moved = 0;
        for (int c = static_cast<int>(sizes.size()) - 1; c >= 0 && delta != 0; --c) {
            if (c == column) continue;
            if (delta > 0) {
                const int give = std::min(delta, sizes[c] - minOf(c));
                if (give <= 0) continue;
                sizes[c] -= give;
                delta -= give;
                moved += give;
            } else {
                sizes[c] -= delta;
                moved += delta;
                delta = 0;
            }
        }
        sizes[column] += moved;
        ++quiet;
        outer->setSizes(sizes);
        --quiet;
    }

    // Returns true only if a request was applied, which tells showEvent whether there is something
    // to report. Requests run in index order, so a later one can take room from a column or pane
    // already set.
    bool applyPending()
    {
        if (!laidOut()) return false;
        bool any = false;
        for (size_t c = 0; c < pendingWidth.size(); ++c) {
            if (!pendingWidth[c]) continue;
            applyWidth(static_cast<int>(c), twipsToPixelsX(*pendingWidth[c]));
            pendingWidth[c].reset();
            any = true;
        }
        for (size_t p = 0; p < panes.size(); ++p) {
            if (!panes[p].pendingHeight) continue;
            const int h = *panes[p].pendingHeight;
            panes[p].pendingHeight.reset();
            applyHeight(static_cast<int>(p), twipsToPixelsY(h));
            any = true;
        }
        return any;
    }

    void notify()
    {
        if (quiet) return;
        QList<int> all;
        for (int i = 0; i < static_cast<int>(panes.size()); ++i) all.append(i);
        emit q->Resize(all);
    }

    // AutoSize 1: fill the parent above its bottom-aligned status bars.
    void fitToParent()
    {
        // With a parent 600 high and one visible bottom bar whose hint is 22 high, the splitter
        // gets a height of 578.
        QWidget* parent = q->parentWidget();
        if (autoSize != 1 || !parent) return;
        int bottom = parent->height();
        // isHidden, unlike a test for visibility, is false for a bar whose window isn't shown yet,
        // so its room is kept from the start.
        for (auto* bar : parent->findChildren<StatusBar*>(Qt::FindDirectChildrenOnly))
            if (bar->Align() == vbAlignBottom && !bar->isHidden()) bottom -= bar->sizeHint().height();
        q->setGeometry(0, 0, parent->width(), std::max(0, bottom));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // LayoutRequest covers changes that leave the parent's size alone, such as a status bar
        // being shown or hidden.
        if (watched == q->parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            fitToParent();
        // The event is only observed; the parent still handles it.
        return false;
    }
};

// ---------------------------------------------------------------- SplitterPane

PictureBox* SplitterPane::Control() const { return owner_->d->panes[static_cast<size_t>(index_)].box; }

int SplitterPane::Left() const
{
    const PictureBox* box = Control();
    // The box lies inside the column and outer splitters, so its own x() would be relative to the
    // column, not to this splitter.
    return pixelsToTwipsX(box->mapTo(owner_, QPoint(0, 0)).x());
}

int SplitterPane::Top() const
{
    const PictureBox* box = Control();
    return pixelsToTwipsY(box->mapTo(owner_, QPoint(0, 0)).y());
}

int SplitterPane::Width() const
{
    const auto& info = owner_->d->panes[static_cast<size_t>(index_)];
    // A pending width belongs to the column, so each pane in it answers the same value, as asked
    // and not yet clamped.
    if (auto w = owner_->d->pendingWidth[static_cast<size_t>(info.column)]) return *w;
    return pixelsToTwipsX(info.box->width());
}

int SplitterPane::Height() const
{
    const auto& info = owner_->d->panes[static_cast<size_t>(index_)];
    if (info.pendingHeight) return *info.pendingHeight;
    return pixelsToTwipsY(info.box->height());
}

void SplitterPane::setHeight(int twips)
{
    if (twips < 0) throwError(err::InvalidPropertyValue, kSource);
    auto* d = owner_->d.get();
    auto& info = d->panes[static_cast<size_t>(index_)];
    if (!d->laidOut()) {
        // Only the lower limit is known at this point; applyHeight clamps against the other panes
        // later.
        info.pendingHeight = std::max(twips, info.minHeight);
        return;
    }
    d->applyHeight(index_, twipsToPixelsY(twips));
    d->notify();
}

void SplitterPane::setWidth(int twips)
{
    if (twips < 0) throwError(err::InvalidPropertyValue, kSource);
    auto* d = owner_->d.get();
    const int column = d->panes[static_cast<size_t>(index_)].column;
    if (!d->laidOut()) {
        // Kept per column: a later call for another pane of the same column replaces it.
        d->pendingWidth[static_cast<size_t>(column)] = twips;
        return;
    }
    d->applyWidth(column, twipsToPixelsX(twips));
    d->notify();
}

int SplitterPane::MinHeight() const { return owner_->d->panes[static_cast<size_t>(index_)].minHeight; }

void SplitterPane::setMinHeight(int twips)
{
    if (twips < 0) throwError(err::InvalidPropertyValue, kSource);
    auto* d = owner_->d.get();
    auto& info = d->panes[static_cast<size_t>(index_)];
    info.minHeight = twips;
    // The widget's minimum stops Qt from going lower in drags and resizes, while applyHeight reads
    // the twips value stored above.
    info.box->setMinimumHeight(twipsToPixelsY(twips));
    // Keeps a waiting height, and so what Height answers, from falling below the new minimum.
    if (info.pendingHeight && *info.pendingHeight < twips) info.pendingHeight = twips;
}

int SplitterPane::MinWidth() const { return owner_->d->panes[static_cast<size_t>(index_)].minWidth; }

void SplitterPane::setMinWidth(int twips)
{
    if (twips < 0) throwError(err::InvalidPropertyValue, kSource);
    auto& info = owner_->d->panes[static_cast<size_t>(index_)];
    info.minWidth = twips;
    // applyWidth doesn't read minWidth; the limit reaches it through this widget minimum and the
    // column's size hint.
    info.box->setMinimumWidth(twipsToPixelsX(twips));
}

bool SplitterPane::LockHeight() const { return owner_->d->panes[static_cast<size_t>(index_)].locked; }

void SplitterPane::setLockHeight(bool locked)
{
    auto* d = owner_->d.get();
    auto& info = d->panes[static_cast<size_t>(index_)];
    info.locked = locked;
    // Must follow the assignment, since configure reads the flag. Locking the lower of two panes
    // makes the upper one flexible and disables the bar between them.
    d->configure(info.column);
}

// ---------------------------------------------------------------- Splitter

Splitter::Splitter(QWidget* parent, const QList<int>& panesPerColumn) : Control(parent), d(std::make_unique<Impl>(this))
{
    d->outer = new QSplitter(Qt::Horizontal, this);
    d->outer->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->outer);
    // An empty list still gives one column, and a count below 1 gives one pane below, so flexRow
    // finds a row in each column.
    const QList<int> shape = panesPerColumn.isEmpty() ? QList<int>{1} : panesPerColumn;
    for (int c = 0; c < shape.size(); ++c) {
        auto* column = new QSplitter(Qt::Vertical, d->outer);
        column->setChildrenCollapsible(false);
        d->outer->addWidget(column);
        d->columns.push_back(column);
        d->paneOfRow.emplace_back();
        d->pendingWidth.emplace_back();
        for (int r = 0; r < std::max(1, shape[c]); ++r) {
            auto* box = new PictureBox(column);
            column->addWidget(box);
            // Taken before the pane is appended, so the current size is its index: shape {2, 1}
            // gives rows {0, 1} and {2}.
            d->paneOfRow.back().push_back(static_cast<int>(d->panes.size()));
            Impl::PaneInfo info;
            info.box = box;
            info.column = c;
            info.row = r;
            d->panes.push_back(info);
        }
        connect(column, &QSplitter::splitterMoved, this, [this]() { d->notify(); });
    }
    for (size_t i = 0; i < d->panes.size(); ++i) d->handles.push_back(SplitterPane(this, static_cast<int>(i)));
    for (int c = 0; c < static_cast<int>(d->columns.size()); ++c) {
        // Runs after the boxes are added, because the handles and stretch factors belong to
        // existing splitter children.
        d->configure(c);
        d->outer->setStretchFactor(c, c == static_cast<int>(d->columns.size()) - 1 ? 1 : 0);
    }
    connect(d->outer, &QSplitter::splitterMoved, this, [this]() { d->notify(); });
}

Splitter::~Splitter()
{
    // The filter object still exists here, as members are destroyed after the destructor's body.
    if (parentWidget()) parentWidget()->removeEventFilter(d.get());
}

int Splitter::PaneCount() const { return static_cast<int>(d->panes.size()); }

SplitterPane& Splitter::Panes(int index)
{
    if (index < 0 || index >= PaneCount()) throwError(err::IndexOutOfBounds, kSource);
    return d->handles[static_cast<size_t>(index)];
}

const SplitterPane& Splitter::Panes(int index) const
{
    if (index < 0 || index >= PaneCount()) throwError(err::IndexOutOfBounds, kSource);
    return d->handles[static_cast<size_t>(index)];
}

int Splitter::AutoSize() const { return d->autoSize; }

void Splitter::setAutoSize(int mode)
{
    QWidget* parent = parentWidget();
    // Removed first, so mode 0 ends the tracking and a repeated mode 1 doesn't stack filters.
    if (parent) parent->removeEventFilter(d.get());
    // Modes other than 1 are stored as 0.
    d->autoSize = mode == 1 ? 1 : 0;
    if (d->autoSize == 1 && parent) {
        parent->installEventFilter(d.get());
        d->fitToParent();
    }
}

QSplitter* Splitter::view() const { return d->outer; }

void Splitter::resizeEvent(QResizeEvent* event)
{
    Control::resizeEvent(event);
    d->applyPending();
    // Reports even when nothing was pending, since the new size itself changes the panes.
    d->notify();
}

void Splitter::showEvent(QShowEvent* event)
{
    Control::showEvent(event);
    // If this changes the size, the resize event may already apply and report the pending sizes;
    // applyPending then returns false and no second report follows.
    d->fitToParent();
    if (d->applyPending()) d->notify();
}

} // namespace controls
