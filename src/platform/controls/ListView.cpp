#include "platform/controls/ListView.h"

#include "platform/controls/ImageList.h"
#include "platform/controls/OleDrag.h"
#include "platform/window/Window.h"

#include <QFont>
#include <QAbstractTableModel>
#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QHash>
#include <QGlyphRun>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QThreadPool>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace controls {

namespace {
const QString kSource = QStringLiteral("ListView");
constexpr int kDefaultColumnTwips = 1440;
} // namespace

namespace detail {

// Where a row built in bulk keeps one of its texts: a run of UTF-8 in its batch's TextStore.
struct TextSlice {
    static constexpr quint32 kOwned = 0xFFFFFFFFu;   // not in the store: the row's QString holds the text
    quint32 offset = 0;
    quint32 size = kOwned;
    bool stored() const { return size != kOwned; }
};

// The texts of a batch of rows, as the UTF-8 they came in, one after the other in blocks of 64 KB:
// 100,000 rows hold their texts in a few dozen allocations instead of four hundred thousand, and a
// text is decoded only when somebody reads it (the view reads the visible rows). Blocks stay put, so
// a slice stays valid while the store lives; the list keeps its batches' stores until its next Clear.
class TextStore {
public:
    static constexpr int kBlockBits = 16;   // below the allocator's threshold for mapping memory of its own
    static constexpr quint32 kBlockSize = 1u << kBlockBits;

    // Appends a text; false when it cannot be stored (longer than a block, or the store is full), and
    // then the caller keeps the text as a QString.
    bool append(QByteArrayView utf8, TextSlice& slice)
    {
        const qsizetype n = utf8.size();
        if (n == 0) {
            slice = {0, 0};
            return true;
        }
        if (n > qsizetype(kBlockSize)) return false;
        quint64 at = used_;
        if ((at & (kBlockSize - 1)) + quint64(n) > kBlockSize) at = (at | (kBlockSize - 1)) + 1;   // next block
        if (at + quint64(n) > quint64(TextSlice::kOwned)) return false;
        const size_t block = size_t(at >> kBlockBits);
        if (block == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        std::memcpy(blocks_[block].get() + (at & (kBlockSize - 1)), utf8.data(), size_t(n));
        slice = {quint32(at), quint32(n)};
        used_ = at + quint64(n);
        return true;
    }
    QByteArrayView view(TextSlice slice) const
    {
        if (slice.size == 0) return {};
        return {blocks_[slice.offset >> kBlockBits].get() + (slice.offset & (kBlockSize - 1)), qsizetype(slice.size)};
    }
    size_t blocks() const { return blocks_.size(); }
    // Empties the store and keeps its blocks for the next batch.
    void reset() { used_ = 0; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    quint64 used_ = 0;
};

// The memory of the rows a batch makes, taken in blocks of 64 KB and given back all at once when the
// last of them is gone: made one by one, the rows of a fill into an empty list cost more in the
// allocator than in anything else the list does for them. Each row holds the arena (rows may be let go
// of on a worker thread), and so does the batch while it builds.
class RowArena {
public:
    static constexpr size_t kBlockSize = size_t(1) << 16;

    static RowArena* make() { return new RowArena; }
    void hold() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    void* take(size_t size, size_t align)
    {
        used_ = (used_ + align - 1) & ~(align - 1);
        if (blocks_.empty() || used_ + size > kBlockSize) {
            if (size > kBlockSize) throw std::bad_alloc();
            blocks_.emplace_back(new char[kBlockSize]);   // left unset: every row is constructed in it
            used_ = 0;
        }
        void* p = blocks_.back().get() + used_;
        used_ += size;
        return p;
    }

private:
    RowArena() = default;
    std::atomic<int> refs_{1};
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;
};

template <class T>
struct ArenaAllocator {
    using value_type = T;
    explicit ArenaAllocator(RowArena* a) : arena(a) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(size_t n)
    {
        T* p = static_cast<T*>(arena->take(n * sizeof(T), alignof(T)));
        arena->hold();
        return p;
    }
    void deallocate(T*, size_t) { arena->release(); }
    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const { return arena == other.arena; }
    RowArena* arena;
};

// The row text and this many of the first sub-items of a row built in bulk are kept in its batch's
// store: what most lists show of a row; further sub-items are QStrings, as on any row.
constexpr int kStoredTexts = 4;

struct RowData {
    RowData() = default;
    // A row built in bulk takes its Tag and icon as it is made.
    RowData(const QVariant& tag, const QVariant& icon) : tag(tag), icon(icon) {}
    // What a sort reads of every row comes first, so that it finds it in one line of memory.
    int pos = 0;                 // 0-based position; fresh when the list's positions are not dirty
    // The first sixteen characters of one column's text folded to one letter case and that text's
    // length, taken when the row was built in bulk (its text is at hand then); sortWordsOf is that
    // column's sub-item index, -1 when there are none or the text has changed since.
    int sortWordsOf = -1;
    quint64 sortWords[4] = {0, 0, 0, 0};
    int sortSize = 0;
    bool selected = false;
    bool checked = false;
    bool checkable = true;       // shows its check box while the list has check boxes
    bool bold = false;
    bool handed = false;         // a ListItem has been made of it since it joined its list
    ListView* owner = nullptr;   // null once the row left its list (set so for rows ever handed out)
    QString text;
    // Texts kept in the store (0 the text, n sub-item n) while the row has not changed them; a text not
    // stored is the QString's.
    const TextStore* store = nullptr;
    TextSlice stored[kStoredTexts];
    int tagKind = 0;             // how the Tag is indexed: 0 not at all (empty), 1 as a number, 2 as text
    int built = -1;              // its place in the batch that built it, -1 for a row added on its own
    qint64 tagNumber = 0;
    std::vector<QString> sub;    // sub-item i at sub[i - 1]; rows built in bulk hold only the ones written
    // Bit i - 1 set: sub[i - 1] is sub-item i's text. A refill writes its texts into the strings of the rows
    // it takes over and marks the first 64 unwritten rather than emptying each, which would read the
    // memory of every one of them; further ones are emptied.
    quint64 subWritten = ~quint64(0);
    QString key;
    QVariant tag;
    QString tagText;
    QVariant icon;
};

struct ColumnData {
    ListView* owner = nullptr;
    QString key;
    QString text;
    int widthTwips = kDefaultColumnTwips;
    Alignment alignment = Alignment::Left;
    int subItemIndex = 0;
    QVariant tag;
};

class ListModel : public QAbstractTableModel {
public:
    explicit ListModel(ListView::Impl* d) : d_(d) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What the list changes itself, announced to the view.
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::beginRemoveColumns;
    using QAbstractTableModel::endRemoveColumns;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;
    using QAbstractTableModel::changePersistentIndexList;
    using QAbstractTableModel::persistentIndexList;

private:
    ListView::Impl* d_;
};

// Paints a cell as the style lays it out, from one layout of its text. The style measures a cell's text
// three times to place it and a fourth to draw it; after every fill the view paints a page of rows,
// which that way cost more than reading ten thousand persons. Cells the simple layout does not cover
// (a check box, the focus frame, wrapped or multi-line text) are left to the style.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A font whose glyphs, read one by one from its character map and spaced by its kerning, are what
    // the text layout shapes for plain ASCII text: names and numbers then skip shaping, which is most
    // of a cell's cost. Pairs of characters the font joins into one glyph (fi, fl ...) or spaces
    // otherwise are laid out, and so is every text in a font for which the rest does not hold.
    struct PlainFont {
        QFont font;
        QRawFont raw;
        bool plain = false;
        qreal ascent = 0;
        qreal height = 0;
        std::vector<quint16> joined;   // pairs as (first << 8) | second
    };
    static const PlainFont& plainFont(const QFont& font);
    // Draws a text that fits its rectangle without shaping; false when it must be laid out.
    bool drawPlain(QPainter* painter, const QStyleOptionViewItem& opt, const QRect& textRect) const;
};

class ListWidget : public QTreeView {
public:
    ListWidget(ListView* owner, ListView::Impl* d) : QTreeView(owner), q_(owner), d_(d) {}

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QPointF twips(const QPointF& viewportPos) const { return twipsIn(viewport(), q_, viewportPos); }
    ListView* q_;
    ListView::Impl* d_;
    bool pressedHere_ = false;
    bool afterDoubleClick_ = false;
};

} // namespace detail

using detail::ColumnData;
using detail::RowData;

namespace {
// Below this many rows the release is cheaper than handing it over.
constexpr size_t kRowsReleasedAside = 2000;
// Lets go of rows taken out of a list (their owner already cleared).
void releaseRows(std::vector<std::shared_ptr<RowData>>&& old);
// Values whose last copy may go on any thread.
bool releasableAnywhere(const QVariant& v);
// Lets go of rows on a worker thread.
void releaseOnWorker(std::vector<std::shared_ptr<RowData>>&& rows);
} // namespace

struct ListView::Impl {
    ListView* q;
    detail::ListModel* model = nullptr;
    detail::ListWidget* view = nullptr;

    std::vector<std::shared_ptr<RowData>> rows;   // list order; the tail beyond `published` is not yet in the model
    // Rows of the last Clear that nothing else refers to, for a ListRowsBuilder to write its rows into,
    // taken from spareNext on in the order of their memory: a sorted list holds its rows scattered over
    // the memory they were made in, and a refill that wrote them in list order would wait on memory at
    // every row.
    std::vector<std::shared_ptr<RowData>> spare;
    size_t spareNext = 0;
    // The stores of the batches in the list, kept until the next Clear (a row removed before can no
    // longer be read); one store of the last Clear is kept empty for the next batch to write into.
    std::vector<std::unique_ptr<detail::TextStore>> stores;
    std::unique_ptr<detail::TextStore> spareStore;
    // The rows ListItems have been made of since the last Clear: the only ones anything outside the
    // list can reach, and so the only ones a Clear has to tell they are gone.
    std::vector<std::weak_ptr<RowData>> handed;
    // What the rows built in bulk since the last Clear hold: texts of their own, which a refill writes
    // into again rather than allocating them anew, and values that must go on the GUI thread.
    bool rowsOwnTexts = false;
    bool rowsPinned = false;
    size_t refillHint = 0;   // the rows a Clear let go of whole, which a refill makes about as many of
    int published = 0;
    int dirtyFrom = 0;                            // positions from here on need renumbering
    bool flushQueued = false;
    QHash<QString, RowData*> byKey;
    // The Tag index is built at the first look-up by Tag and kept from then on, so that a fill of many
    // rows neither builds nor, at the next refill, frees one. Each Tag's first row sits in a flat hash
    // (no allocation per row); rows sharing a Tag with it go to the overflow.
    bool tagIndexReady = false;
    QHash<qint64, RowData*> byTagNumber;
    QMultiHash<qint64, RowData*> moreByTagNumber;
    QHash<QString, RowData*> byTagText;
    QMultiHash<QString, RowData*> moreByTagText;

    std::vector<std::shared_ptr<ColumnData>> columns;   // display order
    bool resizingColumn = false;

    QPointer<ImageList> icons;
    bool sorted = false;
    int sortKey = 0;
    ListSortOrder sortOrder = lvwAscending;
    struct SortKey { quint64 w[4]; const QString* text; int index; int size; };
    // The radix sort's (key, row) pairs.
    struct RadixItem { quint64 key; int index; };
    // A run of rows that share their first eight characters, with what orders them next at hand.
    struct RunItem { quint64 tail; bool packed; int size; RadixItem item; };
    // What a sort works in, kept from one sort to the next and shared by the lists of a thread: a sort
    // of 100,000 rows would otherwise map and fault in some ten megabytes of fresh memory, at every
    // sort or in every new list. A sort begun while another one is under way (from a slot of its
    // signals) works in memory of its own.
    struct SortScratch {
        std::vector<SortKey> keys;
        std::vector<RadixItem> items;
        std::vector<RadixItem> spare;   // the buffer the radix passes alternate with
        std::vector<RunItem> runs;
        std::vector<std::shared_ptr<RowData>> ordered;   // the rows in their new order
        bool inUse = false;
    };
    SortScratch* scratch = nullptr;   // while a sort runs
    bool syncingSelection = false;
    bool multiSelect = false;
    bool hideSelection = true;
    bool fullRowSelect = false;
    bool gridLines = false;
    bool checkboxes = false;
    bool hideHeaders = false;
    ListLabelEdit labelEdit = lvwAutomatic;
    ListViewMode mode = lvwReport;
    OLEDragMode dragMode = ccOLEDragManual;
    OLEDropMode dropMode = ccOLEDropNone;

    explicit Impl(ListView* owner) : q(owner) {}

    // ---- positions ----
    void markDirty(int from) { dirtyFrom = std::min(dirtyFrom, from); }
    void renumber() const
    {
        auto* self = const_cast<Impl*>(this);
        const int n = static_cast<int>(rows.size());
        for (int i = dirtyFrom; i < n; ++i) rows[static_cast<size_t>(i)]->pos = i;
        self->dirtyFrom = n;
    }
    int posOf(const RowData& r) const
    {
        if (dirtyFrom < static_cast<int>(rows.size())) renumber();
        return r.pos;
    }

    // ---- the view's side ----
    // Publishes rows added since the last flush, then sorts when the list sorts.
    void flush()
    {
        if (published >= static_cast<int>(rows.size())) return;
        const int first = published;
        const int last = static_cast<int>(rows.size()) - 1;
        model->beginInsertRows({}, first, last);
        published = last + 1;
        model->endInsertRows();
        if (sorted) sortRows();
    }
    void queueFlush()
    {
        if (flushQueued) return;
        flushQueued = true;
        QMetaObject::invokeMethod(q, [this]() {
            flushQueued = false;
            if (!q->UpdatesLockedNow()) flush();
        }, Qt::QueuedConnection);
    }
    QModelIndex indexOf(const RowData& r, int column = 0) const { return model->index(posOf(r), column); }
    bool isPublished(const RowData& r) const { return posOf(r) < published; }
    void rowChanged(const RowData& r)
    {
        const int p = posOf(r);
        if (p < published && !columns.empty())
            emit model->dataChanged(model->index(p, 0), model->index(p, static_cast<int>(columns.size()) - 1));
    }

    // ---- texts ----
    // The text of column `column` (0 the row text, n sub-item n) when the row keeps it in its store.
    static bool storedText(const RowData& r, int column, QByteArrayView& utf8)
    {
        if (column >= detail::kStoredTexts || !r.stored[column].stored()) return false;
        utf8 = r.store->view(r.stored[column]);
        return true;
    }
    // The text of column `column` when the row holds it as a QString (the empty text when unwritten).
    static const QString& ownText(const RowData& r, int column)
    {
        static const QString empty;
        if (column == 0) return r.text;
        const size_t i = static_cast<size_t>(column - 1);
        return i < r.sub.size() && subWritten(r, i) ? r.sub[i] : empty;
    }
    static constexpr size_t kMarkedSubItems = 64;
    static bool subWritten(const RowData& r, size_t i) { return i >= kMarkedSubItems || (r.subWritten >> i) & 1; }
    static void markSubWritten(RowData& r, size_t i)
    {
        if (i < kMarkedSubItems) r.subWritten |= quint64(1) << i;
    }
    static QString textOf(const RowData& r, int column)
    {
        QByteArrayView utf8;
        if (storedText(r, column, utf8)) return QString::fromUtf8(utf8);
        return ownText(r, column);
    }
    // The row's own QString is the text of `column` from here on.
    static void dropStoredText(RowData& r, int column)
    {
        if (column < detail::kStoredTexts) r.stored[column].size = detail::TextSlice::kOwned;
    }

    // A sorted list holds its rows in an order unrelated to their memory: a pass over all of them
    // waits on memory at every row unless it asks for the rows a few places ahead while it works.
    static constexpr int kRowsAhead = 8;
    static void prefetchRow(const std::shared_ptr<RowData>& r)
    {
        // The row's first line (what a sort or a clear reads) and the count just before it.
        const char* p = reinterpret_cast<const char*>(r.get());
        __builtin_prefetch(p - 16);
        __builtin_prefetch(p);
    }

    // ---- sorting ----
    static char16_t fold(char16_t c)
    {
        return c < 128 ? (c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c) : QChar::toCaseFolded(c);
    }
    // Text order without regard to letter case: code units compared after folding each to one case.
    static int foldedCompare(QStringView a, QStringView b)
    {
        const qsizetype n = std::min(a.size(), b.size());
        const char16_t* pa = a.utf16();
        const char16_t* pb = b.utf16();
        for (qsizetype i = 0; i < n; ++i) {
            char16_t ca = pa[i], cb = pb[i];
            if (ca == cb) continue;
            ca = fold(ca);
            cb = fold(cb);
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    }
    // The first sixteen characters of a text folded to one letter case, four to a word, zeros past
    // its end: compared as numbers they order texts as foldedCompare does up to the sixteenth character.
    static constexpr qsizetype kWordChars = 16;
    static void foldedWords(const QString& t, quint64 (&w)[4])
    {
        const char16_t* u = reinterpret_cast<const char16_t*>(t.constData());
        const qsizetype size = std::min(t.size(), kWordChars);
        w[0] = w[1] = w[2] = w[3] = 0;
        for (qsizetype c = 0; c < kWordChars; ++c) w[c / 4] = (w[c / 4] << 16) | (c < size ? fold(u[c]) : 0u);
    }
    static int clampedSize(const QString& t) { return static_cast<int>(std::min<qsizetype>(t.size(), INT_MAX)); }
    // The same words and the length in UTF-16 units of a text given as UTF-8, read as it is when it
    // is ASCII (names mostly are) and decoded otherwise.
    static void foldedWords(QByteArrayView utf8, quint64 (&w)[4], int& size)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
        const qsizetype n = utf8.size();
        unsigned char high = 0;
        for (qsizetype i = 0; i < n; ++i) high |= u[i];
        if (high >= 0x80) {
            const QString t = QString::fromUtf8(utf8);
            foldedWords(t, w);
            size = clampedSize(t);
            return;
        }
        // ASCII folds without a branch, sixteen characters at a time.
        unsigned char b[kWordChars] = {};
        if (n > 0) std::memcpy(b, u, size_t(std::min(n, kWordChars)));
#if defined(__SSE2__)
        // In one register: capitals get 32 added, the bytes widen to sixteen bits, and each word's four
        // characters turn round so that the first is the most significant.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
        v = _mm_add_epi8(v, _mm_and_si128(capital, _mm_set1_epi8(32)));
        const __m128i zero = _mm_setzero_si128();
        const __m128i first = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpacklo_epi8(v, zero), 0x1B), 0x1B);
        const __m128i second = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpackhi_epi8(v, zero), 0x1B), 0x1B);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&w[0]), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&w[2]), second);
#else
        for (int k = 0; k < 4; ++k) {
            quint64 word = 0;
            for (int c = 0; c < 4; ++c) {
                const unsigned ch = b[k * 4 + c];
                word = (word << 16) | (ch + (unsigned(ch - 'A') < 26u ? 32u : 0u));
            }
            w[k] = word;
        }
#endif
        size = static_cast<int>(std::min<qsizetype>(n, INT_MAX));
    }
    // Keeps the sort words of column `column`, whose text is `t`, in the row.
    static void takeSortWords(RowData& r, const QString& t, int column)
    {
        foldedWords(t, r.sortWords);
        r.sortSize = clampedSize(t);
        r.sortWordsOf = column;
    }
    static void takeSortWords(RowData& r, QByteArrayView utf8, int column)
    {
        foldedWords(utf8, r.sortWords, r.sortSize);
        r.sortWordsOf = column;
    }
    // Rows stand in the order of the sort column's text folded to one letter case; ties keep their order.
    void sortRows()
    {
        flushPendingOnly();
        const int n = static_cast<int>(rows.size());
        if (n == 0) return;
        const bool down = sortOrder == lvwDescending;
        static thread_local SortScratch shared;
        std::unique_ptr<SortScratch> own;
        if (shared.inUse) own = std::make_unique<SortScratch>();
        struct Done {
            Impl* d;
            SortScratch* before;
            ~Done()
            {
                d->scratch->inUse = false;
                d->scratch = before;
            }
        } done{this, scratch};
        scratch = own ? own.get() : &shared;
        scratch->inUse = true;

        // Sort compact keys, not the rows: the first sixteen folded characters and the length decide
        // most comparisons without touching the texts, which matters at 100,000 rows (equal names are
        // many, and each comparison of them would otherwise read both texts). Rows built in bulk bring
        // their words along, so only the other rows' texts are read here. A text is needed only to
        // break a tie of two texts longer than the words; stored texts are decoded for that alone.
        std::vector<SortKey>& keys = scratch->keys;
        keys.resize(static_cast<size_t>(n));
        std::deque<QString> decoded;
        bool anySelected = false;
        for (int i = 0; i < n; ++i) {
            if (i + kRowsAhead < n) prefetchRow(rows[static_cast<size_t>(i + kRowsAhead)]);
            const RowData& r = *rows[static_cast<size_t>(i)];
            SortKey& k = keys[static_cast<size_t>(i)];
            // Rows with their words are read no further than the words' line of memory.
            QByteArrayView utf8;
            if (r.sortWordsOf == sortKey) {
                std::copy(std::begin(r.sortWords), std::end(r.sortWords), k.w);
                k.size = r.sortSize;
            } else if (storedText(r, sortKey, utf8)) {
                foldedWords(utf8, k.w, k.size);
            } else {
                foldedWords(ownText(r, sortKey), k.w);
                k.size = clampedSize(ownText(r, sortKey));
            }
            k.text = nullptr;
            if (k.size > kWordChars) {
                if (storedText(r, sortKey, utf8)) k.text = &decoded.emplace_back(QString::fromUtf8(utf8));
                else k.text = &ownText(r, sortKey);
            }
            k.index = i;
            anySelected = anySelected || r.selected;
        }
        // The folded order of the texts; equal texts compare equal. With equal words, a text that
        // the words hold whole is the start of the other one: the shorter comes first.
        auto textOrder = [](const SortKey& a, const SortKey& b) {
            for (int i = 0; i < 4; ++i)
                if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
            if (a.size <= kWordChars || b.size <= kWordChars) return a.size == b.size ? 0 : a.size < b.size ? -1 : 1;
            return foldedCompare(*a.text, *b.text);
        };
        // Rows already in order (sorted before on the same column) stay as they are: nothing moves.
        bool inOrder = true;
        for (int i = 1; i < n && inOrder; ++i) {
            const int c = textOrder(keys[static_cast<size_t>(i - 1)], keys[static_cast<size_t>(i)]);
            inOrder = down ? c >= 0 : c <= 0;
        }
        if (inOrder) {
            updateSortIndicator();
            return;
        }
        auto ascending = [&textOrder](const SortKey& a, const SortKey& b) { return textOrder(a, b) < 0; };
        auto descending = [&textOrder](const SortKey& a, const SortKey& b) { return textOrder(a, b) > 0; };

        // The current row follows through the persistent-index remap below.
        syncingSelection = true;
        view->selectionModel()->clearSelection();
        emit model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = model->persistentIndexList();
        std::vector<std::pair<RowData*, int>> beforeRows;
        beforeRows.reserve(static_cast<size_t>(before.size()));
        for (const auto& i : before) beforeRows.emplace_back(rows[static_cast<size_t>(i.row())].get(), i.column());

        std::vector<std::shared_ptr<RowData>>& ordered = scratch->ordered;
        ordered.resize(static_cast<size_t>(n));
        if (n >= kRadixRows && radixSort(down, textOrder)) {
            for (int i = 0; i < n; ++i) ordered[static_cast<size_t>(i)] = std::move(rows[static_cast<size_t>(scratch->items[static_cast<size_t>(i)].index)]);
        } else {
            if (down) std::stable_sort(keys.begin(), keys.end(), descending);
            else std::stable_sort(keys.begin(), keys.end(), ascending);
            for (int i = 0; i < n; ++i) ordered[static_cast<size_t>(i)] = std::move(rows[static_cast<size_t>(keys[static_cast<size_t>(i)].index)]);
        }
        rows.swap(ordered);
        ordered.clear();   // the former order's slots, all moved from
        for (int i = 0; i < n; ++i) {
            if (i + kRowsAhead < n) prefetchRow(rows[static_cast<size_t>(i + kRowsAhead)]);
            rows[static_cast<size_t>(i)]->pos = i;
        }
        dirtyFrom = n;

        QModelIndexList after;
        after.reserve(before.size());
        for (const auto& [row, column] : beforeRows) after.append(model->index(row->pos, column));
        model->changePersistentIndexList(before, after);
        emit model->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        if (anySelected) reapplySelection();
        syncingSelection = false;
        updateSortIndicator();
    }
    // Below this many rows the comparison sort is as quick and the radix passes are not worth their setup.
    static constexpr int kRadixRows = 64;
    // Orders the scratch's items as a stable sort of its keys by `textOrder` would, without comparing most rows:
    // the first eight folded characters, one byte each, make a number that orders as the texts do, so
    // a stable radix sort by it does the comparisons' work in a few linear passes, and only rows that
    // share all eight are then compared. Answers false, having ordered nothing, when some row has a
    // character among its first eight that does not fit a byte, or when all rows share all eight.
    template<typename Order>
    bool radixSort(bool down, const Order& textOrder)
    {
        const std::vector<SortKey>& keys = scratch->keys;
        std::vector<RadixItem>& radixItems = scratch->items;
        std::vector<RadixItem>& radixSpare = scratch->spare;
        std::vector<RunItem>& runItems = scratch->runs;
        const size_t n = keys.size();
        // Each word holds four characters of 16 bits; their high bytes must all be zero.
        constexpr quint64 kHighBytes = 0xFF00FF00FF00FF00ull;
        auto low4 = [](quint64 w) {
            return ((w >> 24) & 0xFF000000ull) | ((w >> 16) & 0x00FF0000ull) | ((w >> 8) & 0x0000FF00ull) | (w & 0xFFull);
        };
        radixItems.resize(n);
        radixSpare.resize(n);
        // Every byte of every key counted in one pass; the passes then only distribute.
        std::array<std::array<size_t, 256>, 8> counts{};
        for (size_t i = 0; i < n; ++i) {
            const SortKey& k = keys[i];
            if ((k.w[0] | k.w[1]) & kHighBytes) return false;
            // Descending is ascending by the key's complement: ties still keep their order.
            quint64 key = (low4(k.w[0]) << 32) | low4(k.w[1]);
            if (down) key = ~key;
            radixItems[i] = {key, k.index};
            for (int d = 0; d < 8; ++d) ++counts[static_cast<size_t>(d)][(key >> (8 * d)) & 0xFF];
        }
        // Rows that all share their first eight characters (values behind one long prefix) gain nothing
        // here: the comparison sort of the keys themselves orders them with fewer reads of memory.
        auto constant = [&](int d) { return counts[static_cast<size_t>(d)][(radixItems[0].key >> (8 * d)) & 0xFF] == n; };
        bool allEqual = true;
        for (int d = 0; d < 8 && allEqual; ++d) allEqual = constant(d);
        if (allEqual) return false;
        // Least significant byte first; a byte that every row shares orders nothing and is skipped.
        RadixItem* from = radixItems.data();
        RadixItem* to = radixSpare.data();
        for (int d = 0; d < 8; ++d) {
            if (constant(d)) continue;
            std::array<size_t, 256>& count = counts[static_cast<size_t>(d)];
            size_t start = 0;
            for (size_t& c : count) {
                const size_t here = c;
                c = start;
                start += here;
            }
            for (size_t i = 0; i < n; ++i) to[count[(from[i].key >> (8 * d)) & 0xFF]++] = from[i];
            std::swap(from, to);
        }
        if (from != radixItems.data()) radixItems.swap(radixSpare);

        // Rows with equal keys stand together in their former order: each such run is sorted by the
        // whole comparison, which makes the order the one a stable sort of all the rows gives. The
        // next eight characters (packed as the first were, when they fit) and the length are taken
        // out of the keys once per row, so that comparing the rows of a run does not go back to them
        // but for texts that agree that far.
        auto before = [&](const RunItem& a, const RunItem& b) {
            int c;
            if (a.packed && b.packed && a.tail != b.tail) c = a.tail < b.tail ? -1 : 1;
            else if (a.packed && b.packed && (a.size <= kWordChars || b.size <= kWordChars)) c = a.size == b.size ? 0 : a.size < b.size ? -1 : 1;
            else c = textOrder(keys[static_cast<size_t>(a.item.index)], keys[static_cast<size_t>(b.item.index)]);
            return down ? c > 0 : c < 0;
        };
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && radixItems[j].key == radixItems[i].key) ++j;
            if (j - i > 1) {
                runItems.clear();
                for (size_t t = i; t < j; ++t) {
                    const SortKey& k = keys[static_cast<size_t>(radixItems[t].index)];
                    const bool packed = !((k.w[2] | k.w[3]) & kHighBytes);
                    runItems.push_back({packed ? (low4(k.w[2]) << 32) | low4(k.w[3]) : 0, packed, k.size, radixItems[t]});
                }
                std::stable_sort(runItems.begin(), runItems.end(), before);
                for (size_t t = i; t < j; ++t) radixItems[t] = runItems[t - i].item;
            }
            i = j;
        }
        return true;
    }
    void flushPendingOnly()
    {
        if (published >= static_cast<int>(rows.size())) return;
        model->beginInsertRows({}, published, static_cast<int>(rows.size()) - 1);
        published = static_cast<int>(rows.size());
        model->endInsertRows();
    }
    void reapplySelection()
    {
        QItemSelection selection;
        const int n = published;
        const int lastColumn = std::max(0, static_cast<int>(columns.size()) - 1);
        for (int i = 0; i < n;) {
            if (!rows[static_cast<size_t>(i)]->selected) { ++i; continue; }
            int j = i;
            while (j + 1 < n && rows[static_cast<size_t>(j + 1)]->selected) ++j;
            selection.select(model->index(i, 0), model->index(j, lastColumn));
            i = j + 1;
        }
        if (!selection.isEmpty()) view->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    void updateSortIndicator()
    {
        QHeaderView* h = view->header();
        h->setSortIndicatorShown(sorted);
        if (!sorted) return;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c]->subItemIndex == sortKey) {
                h->setSortIndicator(static_cast<int>(c), sortOrder == lvwAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
                return;
            }
        }
        h->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // Where a new row goes in a sorted list: after the rows whose text sorts before or with it.
    int sortedInsertPos(const QString& text) const
    {
        // Only published rows are in order; pending rows are sorted when they are flushed.
        const QString key = sortKey == 0 ? text : QString();
        int lo = 0, hi = published;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const int c = foldedCompare(textOf(*rows[static_cast<size_t>(mid)], sortKey), key);
            const bool before = sortOrder == lvwDescending ? c >= 0 : c <= 0;
            if (before) lo = mid + 1; else hi = mid;
        }
        return lo;
    }

    // ---- tags ----
    // Tags index as numbers when they read as whole numbers (25, 25L, 25.0 and "25" alike), else as text.
    static void setTagKey(RowData& r, const QVariant& tag)
    {
        r.tagKind = 0;
        r.tagText.clear();
        if (!tag.isValid() || tag.isNull()) return;
        if (tag.typeId() == QMetaType::Int) {   // the common case, read without a conversion
            r.tagKind = 1;
            r.tagNumber = *static_cast<const int*>(tag.constData());
            return;
        }
        if (tag.typeId() == QMetaType::LongLong) {
            r.tagKind = 1;
            r.tagNumber = tag.toLongLong();
            return;
        }
        bool ok = false;
        const double number = tag.toDouble(&ok);
        if (ok && std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15) {
            r.tagKind = 1;
            r.tagNumber = static_cast<qint64>(number);
            return;
        }
        r.tagKind = 2;
        r.tagText = tag.toString();
    }
    template <class K>
    static void indexIn(QHash<K, RowData*>& first, QMultiHash<K, RowData*>& more, const K& k, RowData* r)
    {
        auto it = first.find(k);
        if (it == first.end()) first.insert(k, r);
        else more.insert(k, r);
    }
    template <class K>
    static void unindexIn(QHash<K, RowData*>& first, QMultiHash<K, RowData*>& more, const K& k, RowData* r)
    {
        auto it = first.find(k);
        if (it != first.end() && it.value() == r) {
            auto m = more.find(k);
            if (m != more.end()) {
                it.value() = m.value();
                more.erase(m);
            } else {
                first.erase(it);
            }
        } else {
            more.remove(k, r);
        }
    }
    template <class K>
    static QList<RowData*> valuesIn(const QHash<K, RowData*>& first, const QMultiHash<K, RowData*>& more, const K& k)
    {
        QList<RowData*> out;
        auto it = first.constFind(k);
        if (it == first.constEnd()) return out;
        out.append(it.value());
        out.append(more.values(k));
        return out;
    }
    void indexTag(RowData* r)
    {
        if (!tagIndexReady) return;
        if (r->tagKind == 1) indexIn(byTagNumber, moreByTagNumber, r->tagNumber, r);
        else if (r->tagKind == 2) indexIn(byTagText, moreByTagText, r->tagText, r);
    }
    void unindexTag(RowData* r)
    {
        if (!tagIndexReady) return;
        if (r->tagKind == 1) unindexIn(byTagNumber, moreByTagNumber, r->tagNumber, r);
        else if (r->tagKind == 2) unindexIn(byTagText, moreByTagText, r->tagText, r);
    }
    void ensureTagIndex() const
    {
        if (tagIndexReady) return;
        auto* self = const_cast<Impl*>(this);
        self->byTagNumber.reserve(static_cast<qsizetype>(rows.size()));
        self->tagIndexReady = true;
        for (const auto& r : rows) self->indexTag(r.get());
    }
    void dropTagIndex()
    {
        tagIndexReady = false;
        byTagNumber.clear();
        moreByTagNumber.clear();
        byTagText.clear();
        moreByTagText.clear();
    }
    // The rows carrying a tag, in no particular order.
    QList<RowData*> rowsTagged(const QVariant& tag) const
    {
        RowData probe;
        setTagKey(probe, tag);
        ensureTagIndex();
        if (probe.tagKind == 1) return valuesIn(byTagNumber, moreByTagNumber, probe.tagNumber);
        if (probe.tagKind == 2) return valuesIn(byTagText, moreByTagText, probe.tagText);
        QList<RowData*> untagged;
        for (const auto& r : rows)
            if (r->tagKind == 0) untagged.append(r.get());
        return untagged;
    }

    // ---- removal ----
    void detach(RowData& r)
    {
        if (!r.key.isEmpty()) byKey.remove(r.key);
        unindexTag(&r);
        r.owner = nullptr;
    }
    void removeAt(int p)
    {
        auto keep = rows[static_cast<size_t>(p)];
        if (p < published) {
            model->beginRemoveRows({}, p, p);
            rows.erase(rows.begin() + p);
            --published;
            markDirty(p);
            model->endRemoveRows();
        } else {
            rows.erase(rows.begin() + p);
            markDirty(p);
        }
        detach(*keep);
    }
    // Rows that hold no texts of their own cost less made afresh than written over, and letting go of
    // them needs no look at each: only the rows handed out are told they left the list, and the rest
    // go to the worker as they are. False when the rows are better kept for the refill.
    bool releaseWhole()
    {
        if (rows.size() < kRowsReleasedAside || rowsOwnTexts || rowsPinned) return false;
        // A row told it is gone here but kept for the refill after all is told so again there.
        for (const auto& w : handed) {
            const auto r = w.lock();
            if (!r) continue;
            if (!releasableAnywhere(r->tag) || !releasableAnywhere(r->icon)) return false;
            r->owner = nullptr;
        }
        // The list's are the last references but for the handed-out rows still held: those go where
        // their holder lets go of them.
        refillHint = rows.size();
        releaseOnWorker(std::move(rows));
        rows = {};
        return true;
    }
    void clearRows()
    {
        model->beginResetModel();
        releaseRows(std::move(spare));
        spare.clear();
        spareNext = 0;
        if (!releaseWhole()) keepForRefill();
        rows.clear();
        handed.clear();
        rowsOwnTexts = false;
        rowsPinned = false;
        // No row let go of can be read any more: their stores go, but for the largest one, kept empty
        // for the next batch to write into.
        for (auto& store : stores)
            if (!spareStore || store->blocks() > spareStore->blocks()) spareStore = std::move(store);
        stores.clear();
        if (spareStore) spareStore->reset();
        byKey.clear();
        dropTagIndex();
        published = 0;
        dirtyFrom = 0;
        model->endResetModel();
    }
    void keepForRefill()
    {
        refillHint = 0;
        // The spare rows go back to the order their batch built them in, which is the order of their
        // memory: a fresh batch allocates its rows one after the other, and a refill takes the spare
        // rows in this order again. Rows added on their own follow.
        const size_t n = rows.size();
        spare.resize(n);
        std::vector<std::shared_ptr<RowData>> others;
        for (size_t i = 0; i < n; ++i) {
            if (i + kRowsAhead < n) prefetchRow(rows[i + kRowsAhead]);
            auto& r = rows[i];
            r->owner = nullptr;
            if (r.use_count() != 1) continue;
            const size_t b = static_cast<size_t>(r->built);
            if (r->built >= 0 && b < n && !spare[b]) spare[b] = std::move(r);
            else others.push_back(std::move(r));
        }
        spare.erase(std::remove(spare.begin(), spare.end(), nullptr), spare.end());
        for (auto& r : others) spare.push_back(std::move(r));
    }

    void applyColumnWidth(int c)
    {
        const auto& col = columns[static_cast<size_t>(c)];
        resizingColumn = true;
        if (col->widthTwips <= 0) {
            view->header()->setSectionHidden(c, true);
        } else {
            view->header()->setSectionHidden(c, false);
            view->header()->resizeSection(c, platform::window::twipsToPixelsX(col->widthTwips));
        }
        resizingColumn = false;
    }

    void applySelectionLook()
    {
        // Without focus the selection is drawn only when HideSelection is off.
        QPalette p = view->palette();
        const QPalette base = QApplication::palette(view);
        if (hideSelection) {
            p.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Inactive, QPalette::Base));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText, base.color(QPalette::Inactive, QPalette::Text));
        } else {
            p.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Active, QPalette::Highlight));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText, base.color(QPalette::Active, QPalette::HighlightedText));
        }
        view->setPalette(p);
    }

    ListItem itemAt(int p) const { return ListItem(rows[static_cast<size_t>(p)]); }
};

// ---------------------------------------------------------------- releasing rows

namespace {

// Numbers and texts (their sharing is atomic).
bool releasableAnywhere(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

void releaseOnWorker(std::vector<std::shared_ptr<RowData>>&& rows)
{
    auto aside = std::make_shared<std::vector<std::shared_ptr<RowData>>>(std::move(rows));
    QThreadPool::globalInstance()->start([aside]() { aside->clear(); });
}

void releaseRows(std::vector<std::shared_ptr<RowData>>&& old)
{
    // Releasing the memory of 100,000 rows and their texts takes about as long as filling them: the
    // rows nothing else holds go on a worker thread, so a refill costs no more than a first fill.
    std::vector<std::shared_ptr<RowData>> aside;
    if (old.size() >= kRowsReleasedAside) {
        aside.reserve(old.size());
        for (auto& r : old)
            if (r.use_count() == 1 && releasableAnywhere(r->tag) && releasableAnywhere(r->icon)) aside.push_back(std::move(r));
    }
    old.clear();
    if (!aside.empty()) releaseOnWorker(std::move(aside));
}

} // namespace

// ---------------------------------------------------------------- model

namespace detail {

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : d_->published; }
int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(d_->columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= d_->published) return {};
    const RowData& r = *d_->rows[static_cast<size_t>(index.row())];
    const ColumnData& col = *d_->columns[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ListView::Impl::textOf(r, col.subItemIndex);
    case Qt::DecorationRole:
        if (index.column() == 0 && d_->icons && r.icon.isValid()) return d_->icons->iconOf(r.icon);
        return {};
    case Qt::FontRole:
        if (r.bold) {
            QFont font = d_->q->font();
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::CheckStateRole:
        if (index.column() == 0 && d_->checkboxes && r.checkable) return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        const Alignment a = index.column() == 0 ? Alignment::Left : col.alignment;
        const Qt::Alignment h = a == Alignment::Right ? Qt::AlignRight : a == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= d_->published) return false;
    auto row = d_->rows[static_cast<size_t>(index.row())];
    if (!d_->checkboxes || !row->checkable) return false;
    row->checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index);
    emit d_->q->ItemCheck(ListItem(row));
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(d_->columns.size())) return {};
    const ColumnData& col = *d_->columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) return col.text;
    if (role == Qt::TextAlignmentRole) {
        const Alignment a = section == 0 ? Alignment::Left : col.alignment;
        const Qt::Alignment h = a == Alignment::Right ? Qt::AlignRight : a == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (d_->checkboxes && index.column() == 0 && d_->rows[static_cast<size_t>(index.row())]->checkable)
        f |= Qt::ItemIsUserCheckable;
    if (d_->dropMode == ccOLEDropManual) f |= Qt::ItemIsDropEnabled;
    return f;
}

// ---------------------------------------------------------------- painting

namespace {

// The one line of a layout's text, unwrapped, `width` wide.
QTextLine layOutLine(QTextLayout& layout, const QTextOption& option, qreal width)
{
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    layout.endLayout();
    return line;
}

QTextOption unwrapped()
{
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    return option;
}

// The top of a line `height` high in `rect`, by the vertical part of `alignment`.
qreal lineTop(Qt::Alignment alignment, const QRect& rect, qreal height)
{
    const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    return vertical & Qt::AlignTop      ? rect.top()
           : vertical & Qt::AlignBottom ? rect.bottom() + 1 - height
                                        : rect.top() + (rect.height() - height) / 2;
}

// Styles whose item panel is the common one: nothing where a cell is neither selected nor has a
// background. A style sheet or a style of the platform may paint more, and is always asked.
bool leavesBlankPanels(const QStyle* style)
{
    const char* name = style->metaObject()->className();
    return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
}

} // namespace

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Most cells of a wide list are empty (fields nobody filled in, columns of values not shown). Such a
    // cell of an unselected row shows nothing in a style that leaves blank panels unpainted, and is
    // left at that without the whole style option, which asks the model for every role it knows.
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!(option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing)) && leavesBlankPanels(style)
        && index.data(Qt::DisplayRole).toString().isEmpty() && !index.data(Qt::DecorationRole).isValid()
        && !index.data(Qt::CheckStateRole).isValid() && !index.data(Qt::BackgroundRole).isValid())
        return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyleOptionViewItem::ViewItemFeatures ownLayout =
        QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::WrapText;
    if ((opt.features & ownLayout) || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        || opt.decorationPosition != QStyleOptionViewItem::Left || opt.text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The common styles paint a cell's panel only for a selected cell or one with a background, and
    // work out their whole palette of shades for every panel they are asked for even so.
    const bool blankPanel = !(opt.state & QStyle::State_Selected) && opt.backgroundBrush.style() == Qt::NoBrush;
    if (!blankPanel || !leavesBlankPanels(style)) style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // The decoration at the start of the cell with the style's margin on both sides, the text after it.
    const bool ltr = opt.direction == Qt::LeftToRight;
    QRect display = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
        const int width = opt.decorationSize.width() + 2 * margin;
        QRect decoration(ltr ? opt.rect.left() : opt.rect.right() + 1 - width, opt.rect.top(), width, opt.rect.height());
        display = QRect(ltr ? decoration.right() + 1 : opt.rect.left(), opt.rect.top(), opt.rect.width() - width, opt.rect.height());
        const QRect iconRect = QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, decoration);
        const QIcon::Mode mode = !(opt.state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : (opt.state & QStyle::State_Selected) ? QIcon::Selected
                                                                         : QIcon::Normal;
        const bool clip = !opt.rect.contains(iconRect);
        if (clip) {
            painter->save();
            painter->setClipRect(opt.rect, Qt::IntersectClip);
        }
        opt.icon.paint(painter, iconRect, opt.decorationAlignment, mode, (opt.state & QStyle::State_Open) ? QIcon::On : QIcon::Off);
        if (clip) painter->restore();
    }
    if (opt.text.isEmpty()) return;

    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
    const QPen pen = painter->pen();
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));

    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = display.adjusted(textMargin, 0, -textMargin, 0);
    if (!drawPlain(painter, opt, textRect)) {
        QTextOption textOption = unwrapped();
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QTextLayout layout(opt.text, opt.font);
        QTextLine line = layOutLine(layout, textOption, textRect.width());
        if (line.naturalTextWidth() > textRect.width() && opt.textElideMode != Qt::ElideNone) {
            layout.setText(opt.fontMetrics.elidedText(opt.text, opt.textElideMode, textRect.width()));
            line = layOutLine(layout, textOption, textRect.width());
        }
        layout.draw(painter, QPointF(textRect.left(), lineTop(opt.displayAlignment, textRect, line.height())));
    }
    painter->setPen(pen);
}

namespace {

// One line of a layout's text as the layout shapes it, with room for all of it.
QTextLine shapedLine(QTextLayout& layout) { return layOutLine(layout, unwrapped(), 1e6); }

// Whether the layout shapes `text` into the glyphs the character map gives, at the kerned advances.
bool shapesPlain(const QRawFont& raw, const QString& text, const QTextLine& line)
{
    const QList<QGlyphRun> shaped = line.glyphRuns();
    if (shaped.size() != 1) return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    const QList<QPointF> positions = shaped.front().positions();
    if (glyphs != shaped.front().glyphIndexes() || positions.size() != advances.size()) return false;
    qreal x = 0;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (qAbs(positions[i].x() - x) >= 1.0 / 256) return false;
        x += advances[i].x();
    }
    return true;
}

} // namespace

const CellDelegate::PlainFont& CellDelegate::plainFont(const QFont& font)
{
    // Kept for the process (every list paints in the same few fonts) and never destroyed: fonts
    // outlive neither the application nor its font database.
    static auto* fonts = new std::deque<PlainFont>;
    for (const PlainFont& f : *fonts)
        if (f.font == font) return f;
    PlainFont f;
    f.font = font;
    f.raw = QRawFont::fromFont(font);
    // Lines drawn with the text are the layout's to draw.
    const bool lines = font.underline() || font.overline() || font.strikeOut();
    if (!lines && f.raw.isValid()) {
        // Latin fonts join pairs starting with f or T; each such pair is tried on its own.
        for (char first : {'f', 'T'}) {
            for (char second = 0x20; second <= 0x7E; ++second) {
                const QString pair = QString(QLatin1Char(first)) + QLatin1Char(second);
                QTextLayout layout(pair, font);
                if (!shapesPlain(f.raw, pair, shapedLine(layout))) f.joined.push_back(quint16((first << 8) | second));
            }
        }
        // The rest: kerned pairs and punctuation in names and numbers as they come.
        static const QString probe = QStringLiteral("AV AW Av Aw LT LV LY Va Ve Vo Wa We Wo Ya Ye Yo r. y, F. P. 'A' \"L\" "
                                                    "Jr. O'Neil McKay-Smith 1/2 (7) 10.4 L'Avenir");
        QTextLayout layout(probe, font);
        const QTextLine line = shapedLine(layout);
        f.ascent = line.ascent();
        f.height = line.height();
        f.plain = shapesPlain(f.raw, probe, line);
    }
    fonts->push_back(std::move(f));
    return fonts->back();
}

bool CellDelegate::drawPlain(QPainter* painter, const QStyleOptionViewItem& opt, const QRect& textRect) const
{
    const Qt::Alignment horizontal = QStyle::visualAlignment(opt.direction, opt.displayAlignment) & Qt::AlignHorizontal_Mask;
    if (opt.direction != Qt::LeftToRight || !(horizontal & (Qt::AlignLeft | Qt::AlignRight))) return false;
    for (QChar c : opt.text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    // Trailing spaces stand past the end of a line laid out to the right.
    if ((horizontal & Qt::AlignRight) && opt.text.endsWith(QLatin1Char(' '))) return false;
    const PlainFont& f = plainFont(opt.font);
    if (!f.plain) return false;
    if (!f.joined.empty()) {
        for (qsizetype i = 1; i < opt.text.size(); ++i) {
            const quint16 pair = quint16((opt.text[i - 1].unicode() << 8) | opt.text[i].unicode());
            if (std::find(f.joined.begin(), f.joined.end(), pair) != f.joined.end()) return false;
        }
    }
    const QList<quint32> glyphs = f.raw.glyphIndexesForString(opt.text);
    if (glyphs.size() != opt.text.size() || glyphs.contains(0u)) return false;   // a character the font lacks
    const QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal width = 0;
    for (const QPointF& a : advances) {
        positions.append(QPointF(width, f.ascent));
        width += a.x();
    }
    if (width > textRect.width()) return false;   // cut short as the layout cuts it
    const qreal top = lineTop(opt.displayAlignment, textRect, f.height);
    const qreal left = (horizontal & Qt::AlignRight) ? textRect.left() + textRect.width() - width : textRect.left();
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter->drawGlyphRun(QPointF(left, top), run);
    return true;
}

// ---------------------------------------------------------------- view events

void ListWidget::mousePressEvent(QMouseEvent* e)
{
    pressedHere_ = true;
    afterDoubleClick_ = false;
    const QPointF t = twips(e->position());
    QPointer<ListWidget> alive(this);
    emit q_->MouseDown(buttonOf(e->button()), shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    QTreeView::mousePressEvent(e);
}

void ListWidget::mouseReleaseEvent(QMouseEvent* e)
{
    QPointer<ListWidget> alive(this);
    QTreeView::mouseReleaseEvent(e);
    if (!alive) return;
    const QPointF t = twips(e->position());
    const int button = buttonOf(e->button());
    emit q_->MouseUp(button, shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    const bool click = pressedHere_ && !afterDoubleClick_ && (button == vbLeftButton || button == vbRightButton);
    pressedHere_ = false;
    afterDoubleClick_ = false;
    if (!click) return;
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid() && at.row() < d_->published) {
        emit q_->ItemClick(ListItem(d_->rows[static_cast<size_t>(at.row())]));
        if (!alive) return;
    }
    emit q_->Click();
}

void ListWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    QPointer<ListWidget> alive(this);
    const QPointF t = twips(e->position());
    emit q_->MouseDown(buttonOf(e->button()), shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    QTreeView::mouseDoubleClickEvent(e);
    if (!alive) return;
    pressedHere_ = true;
    afterDoubleClick_ = true;
    if (e->button() == Qt::LeftButton) emit q_->DblClick();
}

void ListWidget::mouseMoveEvent(QMouseEvent* e)
{
    QPointer<ListWidget> alive(this);
    const QPointF t = twips(e->position());
    emit q_->MouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y());
    if (!alive) return;
    if (d_->dragMode == ccOLEDragAutomatic && (e->buttons() & Qt::LeftButton) && pressedHere_
        && indexAt(e->position().toPoint()).isValid()) {
        q_->OLEDrag();
        return;
    }
    QTreeView::mouseMoveEvent(e);
}

void ListWidget::keyPressEvent(QKeyEvent* e)
{
    QPointer<ListWidget> alive(this);
    int code = keyCodeOf(e->key());
    if (code != 0) {
        emit q_->KeyDown(&code, shiftOf(e->modifiers()));
        if (!alive) return;
        if (code == 0) { e->accept(); return; }
    }
    QTreeView::keyPressEvent(e);
    if (!alive) return;
    int ascii = 0;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ascii = 13;
    else if (e->key() == Qt::Key_Escape) ascii = 27;
    else if (e->key() == Qt::Key_Backspace) ascii = 8;
    else if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32) ascii = e->text().at(0).unicode();
    if (ascii != 0) emit q_->KeyPress(&ascii);
    if (!alive) return;
    // Enter and Escape go on to the window, so a dialog's default and cancel buttons still answer them.
    if (ascii == 13 || ascii == 27) { e->ignore(); return; }
    e->accept();
}

void ListWidget::dragEnterEvent(QDragEnterEvent* e)
{
    if (d_->dropMode != ccOLEDropManual || !e->mimeData()->hasFormat(kDragMimeType) || !currentDrag()) { e->ignore(); return; }
    const QPointF t = twips(e->position());
    int effect = vbDropEffectMove;
    emit q_->OLEDragOver(currentDrag(), &effect, buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y(), vbEnter);
    if (effect == vbDropEffectNone) e->ignore(); else e->acceptProposedAction();
}

void ListWidget::dragMoveEvent(QDragMoveEvent* e)
{
    if (d_->dropMode != ccOLEDropManual || !currentDrag()) { e->ignore(); return; }
    const QPointF t = twips(e->position());
    int effect = vbDropEffectMove;
    emit q_->OLEDragOver(currentDrag(), &effect, buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y(), vbOver);
    if (effect == vbDropEffectNone) e->ignore(); else e->acceptProposedAction();
}

void ListWidget::dropEvent(QDropEvent* e)
{
    if (d_->dropMode != ccOLEDropManual || !currentDrag()) { e->ignore(); return; }
    const QPointF t = twips(e->position());
    int effect = vbDropEffectMove;
    emit q_->OLEDragDrop(currentDrag(), &effect, buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y());
    e->setDropAction(effect == vbDropEffectCopy ? Qt::CopyAction : effect == vbDropEffectMove ? Qt::MoveAction : Qt::IgnoreAction);
    e->accept();
}

} // namespace detail

// ---------------------------------------------------------------- ListView

ListView::ListView(QWidget* parent) : Control(parent), d(std::make_unique<Impl>(this))
{
    d->model = new detail::ListModel(d.get());
    d->model->setParent(this);
    d->view = new detail::ListWidget(this, d.get());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);

    QTreeView* v = d->view;
    v->setModel(d->model);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setUniformRowHeights(true);
    v->setItemDelegate(new detail::CellDelegate(v));
    v->setAllColumnsShowFocus(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setDragEnabled(false);
    v->header()->setStretchLastSection(false);
    v->header()->setSectionsClickable(true);
    v->header()->setSectionsMovable(false);
    v->header()->setMinimumSectionSize(0);
    d->applySelectionLook();
    setFocusProxy(v);

    connect(v->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < static_cast<int>(d->columns.size()))
            emit ColumnClick(ColumnHeader(d->columns[static_cast<size_t>(section)]));
    });
    connect(v->header(), &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
        if (d->resizingColumn || section < 0 || section >= static_cast<int>(d->columns.size())) return;
        d->columns[static_cast<size_t>(section)]->widthTwips = platform::window::pixelsToTwipsX(newSize);
    });
    connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (d->syncingSelection) return;
                for (const auto& range : deselected)
                    for (int r = range.top(); r <= range.bottom() && r < d->published; ++r)
                        d->rows[static_cast<size_t>(r)]->selected = false;
                for (const auto& range : selected)
                    for (int r = range.top(); r <= range.bottom() && r < d->published; ++r)
                        d->rows[static_cast<size_t>(r)]->selected = true;
            });
}

ListView::~ListView()
{
    // The view and the model read the rows: they go before the rows do.
    disconnect(d->view->selectionModel(), nullptr, this, nullptr);
    disconnect(d->view->header(), nullptr, this, nullptr);
    delete d->view;
    d->view = nullptr;
    delete d->model;
    d->model = nullptr;
    for (auto& r : d->rows) r->owner = nullptr;
    for (auto& c : d->columns) c->owner = nullptr;
}

ImageList* ListView::SmallIcons() const { return d->icons; }

void ListView::setSmallIcons(ImageList* images)
{
    if (d->icons) disconnect(d->icons, nullptr, this, nullptr);
    d->icons = images;
    if (images) {
        const int px = images->ImageHeight();
        d->view->setIconSize(QSize(images->ImageWidth(), px));
        connect(images, &ImageList::changed, this, [this]() { d->view->viewport()->update(); });
    }
    d->view->viewport()->update();
}

ListItem ListView::SelectedItem() const
{
    d->flush();
    const QModelIndex current = d->view->selectionModel()->currentIndex();
    if (current.isValid() && current.row() < d->published && d->rows[static_cast<size_t>(current.row())]->selected)
        return d->itemAt(current.row());
    for (int i = 0; i < static_cast<int>(d->rows.size()); ++i)
        if (d->rows[static_cast<size_t>(i)]->selected) return d->itemAt(i);
    return {};
}

void ListView::setSelectedItem(const ListItem& item)
{
    d->flush();
    auto* sm = d->view->selectionModel();
    if (item.isNull()) {
        sm->clearSelection();
        return;
    }
    RowData& r = item.live();
    if (r.owner != this) throwError(err::InvalidPropertyValue, kSource);
    const QModelIndex index = d->indexOf(r);
    const auto flags = (d->multiSelect ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
    sm->setCurrentIndex(index, flags);
    r.selected = true;
}

QList<ListItem> ListView::SelectedItems() const
{
    QList<ListItem> out;
    for (const auto& r : d->rows)
        if (r->selected) out.append(ListItem(r));
    return out;
}

ListItem ListView::HitTest(double x, double y) const
{
    d->flush();
    const QPoint p = detail::pixelsIn(this, d->view->viewport(), x, y);
    const QModelIndex at = d->view->indexAt(p);
    if (!at.isValid() || at.row() >= d->published) return {};
    return d->itemAt(at.row());
}

bool ListView::MultiSelect() const { return d->multiSelect; }
void ListView::setMultiSelect(bool on)
{
    d->multiSelect = on;
    d->view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (!on) {
        // Keep only the current (or first) selected row.
        const ListItem keep = SelectedItem();
        d->view->selectionModel()->clearSelection();
        for (auto& r : d->rows) r->selected = false;
        if (keep) setSelectedItem(keep);
    }
}

bool ListView::HideSelection() const { return d->hideSelection; }
void ListView::setHideSelection(bool hide)
{
    d->hideSelection = hide;
    d->applySelectionLook();
}

bool ListView::FullRowSelect() const { return d->fullRowSelect; }
void ListView::setFullRowSelect(bool on) { d->fullRowSelect = on; }
bool ListView::GridLines() const { return d->gridLines; }
void ListView::setGridLines(bool on) { d->gridLines = on; }
bool ListView::Checkboxes() const { return d->checkboxes; }
void ListView::setCheckboxes(bool on)
{
    d->checkboxes = on;
    d->view->viewport()->update();
}
ListLabelEdit ListView::LabelEdit() const { return d->labelEdit; }
void ListView::setLabelEdit(ListLabelEdit mode) { d->labelEdit = mode; }
ListViewMode ListView::View() const { return d->mode; }
void ListView::setView(ListViewMode mode) { d->mode = mode; }
bool ListView::HideColumnHeaders() const { return d->hideHeaders; }
void ListView::setHideColumnHeaders(bool hide)
{
    d->hideHeaders = hide;
    d->view->setHeaderHidden(hide);
}

bool ListView::Sorted() const { return d->sorted; }
void ListView::setSorted(bool on)
{
    if (on == d->sorted) {
        if (on) { d->flush(); d->sortRows(); }
        return;
    }
    d->sorted = on;
    if (on) {
        d->flushPendingOnly();
        d->sortRows();
    } else {
        d->updateSortIndicator();
    }
}

int ListView::SortKey() const { return d->sortKey; }
void ListView::setSortKey(int subItemIndex)
{
    if (subItemIndex < 0) throwError(err::InvalidPropertyValue, kSource);
    d->sortKey = subItemIndex;
    if (d->sorted) { d->flushPendingOnly(); d->sortRows(); }
}

ListSortOrder ListView::SortOrder() const { return d->sortOrder; }
void ListView::setSortOrder(ListSortOrder order)
{
    d->sortOrder = order == lvwDescending ? lvwDescending : lvwAscending;
    if (d->sorted) { d->flushPendingOnly(); d->sortRows(); }
}

void ListView::OLEDrag()
{
    d->flush();
    DataObject data;
    int allowed = vbDropEffectMove | vbDropEffectCopy;
    QPointer<ListView> alive(this);
    emit OLEStartDrag(&data, &allowed);
    if (!alive) return;
    const bool hasData = data.GetFormat(vbCFFiles) || data.GetFormat(vbCFText);
    if (allowed == vbDropEffectNone || !hasData) return;
    if (const auto& driver = detail::dragDriver()) {
        detail::setCurrentDrag(&data);
        const int effect = driver(data, allowed);
        detail::setCurrentDrag(nullptr);
        if (alive) emit OLECompleteDrag(effect);
        return;
    }
    auto* drag = new QDrag(d->view);
    auto* mime = new QMimeData;
    mime->setData(detail::kDragMimeType, QByteArray("1"));
    drag->setMimeData(mime);
    Qt::DropActions actions;
    if (allowed & vbDropEffectMove) actions |= Qt::MoveAction;
    if (allowed & vbDropEffectCopy) actions |= Qt::CopyAction;
    detail::setCurrentDrag(&data);
    const Qt::DropAction result = drag->exec(actions, (allowed & vbDropEffectMove) ? Qt::MoveAction : Qt::CopyAction);
    detail::setCurrentDrag(nullptr);
    if (!alive) return;
    const int effect = result == Qt::MoveAction ? vbDropEffectMove : result == Qt::CopyAction ? vbDropEffectCopy : vbDropEffectNone;
    emit OLECompleteDrag(effect);
}

OLEDragMode ListView::OLEDragModeOf() const { return d->dragMode; }
void ListView::setOLEDragMode(OLEDragMode mode) { d->dragMode = mode; }
OLEDropMode ListView::OLEDropModeOf() const { return d->dropMode; }
void ListView::setOLEDropMode(OLEDropMode mode)
{
    d->dropMode = mode;
    d->view->setAcceptDrops(mode == ccOLEDropManual);
    d->view->viewport()->setAcceptDrops(mode == ccOLEDropManual);
}

void ListView::Refresh()
{
    d->flush();
    d->view->viewport()->repaint();
}

void ListView::BeginUpdate() { Control::BeginUpdate(); }

void ListView::EndUpdate()
{
    Control::EndUpdate();
    if (!UpdatesLockedNow()) d->flush();
}

QTreeView* ListView::view() const
{
    d->flush();
    return d->view;
}

// ---------------------------------------------------------------- ColumnHeader

ColumnData& ColumnHeader::live() const
{
    if (!d_) throwError(err::ObjectNotSet, kSource);
    if (!d_->owner) throwError(err::ControlDeleted, kSource);
    return *d_;
}

int ColumnHeader::Index() const
{
    const ColumnData& c = live();
    const auto& cols = c.owner->d->columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].get() == &c) return static_cast<int>(i) + 1;
    return 0;
}

QString ColumnHeader::Key() const { return live().key; }
QString ColumnHeader::Text() const { return live().text; }
void ColumnHeader::setText(const QString& text)
{
    ColumnData& c = live();
    c.text = text;
    const int i = Index() - 1;
    emit c.owner->d->model->headerDataChanged(Qt::Horizontal, i, i);
}

int ColumnHeader::Width() const { return std::max(0, live().widthTwips); }
void ColumnHeader::setWidth(int twips)
{
    ColumnData& c = live();
    c.widthTwips = std::max(0, twips);
    c.owner->d->applyColumnWidth(Index() - 1);
}

Alignment ColumnHeader::ColumnAlignment() const
{
    const ColumnData& c = live();
    return Index() == 1 ? Alignment::Left : c.alignment;
}

void ColumnHeader::setColumnAlignment(Alignment alignment)
{
    ColumnData& c = live();
    c.alignment = alignment;
    const int i = Index() - 1;
    emit c.owner->d->model->headerDataChanged(Qt::Horizontal, i, i);
    c.owner->d->view->viewport()->update();
}

int ColumnHeader::SubItemIndex() const { return live().subItemIndex; }
QVariant ColumnHeader::Tag() const { return live().tag; }
void ColumnHeader::setTag(const QVariant& tag) { live().tag = tag; }

// ---------------------------------------------------------------- ColumnHeaders

ColumnHeader ColumnHeadersCollection::Add(int index, const QString& key, const QString& text, int width, Alignment alignment)
{
    auto* d = owner_->d.get();
    const int count = static_cast<int>(d->columns.size());
    if (index < 0 || index > count + 1) throwError(err::IndexOutOfBounds, kSource);
    if (!key.isEmpty() && Exists(key)) throwError(err::KeyNotUnique, kSource);
    auto col = std::make_shared<ColumnData>();
    col->owner = owner_;
    col->key = key;
    col->text = text;
    col->widthTwips = width < 0 ? kDefaultColumnTwips : width;
    col->alignment = alignment;
    // A new column shows the next sub-item after the highest one in use.
    int highest = -1;
    for (const auto& c : d->columns) highest = std::max(highest, c->subItemIndex);
    col->subItemIndex = highest + 1;
    const int at = index == 0 ? count : index - 1;
    d->flush();
    d->model->beginInsertColumns({}, at, at);
    d->columns.insert(d->columns.begin() + at, col);
    d->model->endInsertColumns();
    for (int c = 0; c <= count; ++c) d->applyColumnWidth(c);
    d->updateSortIndicator();
    return ColumnHeader(col);
}

ColumnHeader ColumnHeadersCollection::Item(int index) const
{
    const auto& cols = owner_->d->columns;
    if (index < 1 || index > static_cast<int>(cols.size())) throwError(err::IndexOutOfBounds, kSource);
    return ColumnHeader(cols[static_cast<size_t>(index - 1)]);
}

ColumnHeader ColumnHeadersCollection::Item(const QString& key) const
{
    if (!key.isEmpty())
        for (const auto& c : owner_->d->columns)
            if (c->key == key) return ColumnHeader(c);
    throwError(err::ElementNotFound, kSource);
}

bool ColumnHeadersCollection::Exists(const QString& key) const
{
    if (key.isEmpty()) return false;
    for (const auto& c : owner_->d->columns)
        if (c->key == key) return true;
    return false;
}

int ColumnHeadersCollection::Count() const { return static_cast<int>(owner_->d->columns.size()); }

void ColumnHeadersCollection::Remove(int index)
{
    auto* d = owner_->d.get();
    if (index < 1 || index > static_cast<int>(d->columns.size())) throwError(err::IndexOutOfBounds, kSource);
    d->flush();
    d->model->beginRemoveColumns({}, index - 1, index - 1);
    auto col = d->columns[static_cast<size_t>(index - 1)];
    d->columns.erase(d->columns.begin() + (index - 1));
    d->model->endRemoveColumns();
    col->owner = nullptr;
    d->updateSortIndicator();
}

void ColumnHeadersCollection::Remove(const QString& key) { Remove(Item(key).Index()); }

void ColumnHeadersCollection::Clear()
{
    auto* d = owner_->d.get();
    if (d->columns.empty()) return;
    d->flush();
    d->model->beginRemoveColumns({}, 0, static_cast<int>(d->columns.size()) - 1);
    for (auto& c : d->columns) c->owner = nullptr;
    d->columns.clear();
    d->model->endRemoveColumns();
}

// ---------------------------------------------------------------- ListItem

ListItem::ListItem(std::shared_ptr<detail::RowData> d) : d_(std::move(d))
{
    if (d_ && d_->owner && !d_->handed) {
        d_->handed = true;
        d_->owner->d->handed.push_back(d_);
    }
}

RowData& ListItem::live() const
{
    if (!d_) throwError(err::ObjectNotSet, kSource);
    if (!d_->owner) throwError(err::ControlDeleted, kSource);
    return *d_;
}

bool ListItem::isValid() const { return d_ && d_->owner; }

int ListItem::Index() const
{
    RowData& r = live();
    auto* d = r.owner->d.get();
    if (d->sorted && d->published < static_cast<int>(d->rows.size())) d->flush();
    return d->posOf(r) + 1;
}

QString ListItem::Key() const { return live().key; }
QString ListItem::Text() const { return ListView::Impl::textOf(live(), 0); }
void ListItem::setText(const QString& text)
{
    RowData& r = live();
    r.text = text;
    ListView::Impl::dropStoredText(r, 0);
    if (r.sortWordsOf == 0) r.sortWordsOf = -1;
    r.owner->d->rowChanged(r);
}

QVariant ListItem::Tag() const { return live().tag; }
void ListItem::setTag(const QVariant& tag)
{
    RowData& r = live();
    auto* d = r.owner->d.get();
    d->unindexTag(&r);
    r.tag = tag;
    ListView::Impl::setTagKey(r, tag);
    d->indexTag(&r);
}

QString ListItem::SubItems(int index) const
{
    const RowData& r = live();
    if (index < 1 || index >= static_cast<int>(r.owner->d->columns.size())) throwError(err::InvalidPropertyValue, kSource);
    return ListView::Impl::textOf(r, index);
}

void ListItem::setSubItems(int index, const QString& text)
{
    RowData& r = live();
    if (index < 1 || index >= static_cast<int>(r.owner->d->columns.size())) throwError(err::InvalidPropertyValue, kSource);
    const size_t i = static_cast<size_t>(index - 1);
    if (r.sub.size() <= i) {
        r.sub.reserve(std::max(i + 1, r.owner->d->columns.size() - 1));
        r.sub.resize(i + 1);
    }
    r.sub[i] = text;
    ListView::Impl::markSubWritten(r, i);
    ListView::Impl::dropStoredText(r, index);
    if (r.sortWordsOf == index) r.sortWordsOf = -1;
    r.owner->d->rowChanged(r);
}

QVariant ListItem::SmallIcon() const { return live().icon; }
void ListItem::setSmallIcon(const QVariant& icon)
{
    RowData& r = live();
    r.icon = icon;
    r.owner->d->rowChanged(r);
}

bool ListItem::Bold() const { return live().bold; }
void ListItem::setBold(bool bold)
{
    RowData& r = live();
    if (r.bold == bold) return;
    r.bold = bold;
    r.owner->d->rowChanged(r);
}

bool ListItem::Selected() const { return live().selected; }

void ListItem::setSelected(bool selected)
{
    RowData& r = live();
    if (r.selected == selected) return;
    auto* d = r.owner->d.get();
    d->flush();
    auto* sm = d->view->selectionModel();
    const QModelIndex index = d->indexOf(r);
    if (selected) {
        const auto flags = (d->multiSelect ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
        sm->select(index, flags);
        if (!sm->currentIndex().isValid()) sm->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        sm->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    r.selected = selected;
}

bool ListItem::Checked() const { return live().checked; }
void ListItem::setChecked(bool checked)
{
    RowData& r = live();
    r.checked = checked;
    r.owner->d->rowChanged(r);
}

bool ListItem::Checkable() const { return live().checkable; }
void ListItem::setCheckable(bool checkable)
{
    RowData& r = live();
    r.checkable = checkable;
    r.owner->d->rowChanged(r);
}

void ListItem::EnsureVisible()
{
    RowData& r = live();
    auto* d = r.owner->d.get();
    d->flush();
    d->view->scrollTo(d->indexOf(r));
}

ListView* ListItem::ListViewOf() const { return live().owner; }

// ---------------------------------------------------------------- ListItems

ListItem ListItemsCollection::Add(int index, const QString& key, const QString& text, const QVariant& smallIcon)
{
    auto* d = owner_->d.get();
    const int count = static_cast<int>(d->rows.size());
    if (index < 0 || index > count + 1) throwError(err::IndexOutOfBounds, kSource);
    if (!key.isEmpty() && d->byKey.contains(key)) throwError(err::KeyNotUnique, kSource);
    auto row = std::make_shared<RowData>();
    row->owner = owner_;
    row->key = key;
    row->text = text;
    row->icon = smallIcon;

    const bool append = index == 0 || index == count + 1;
    const bool locked = owner_->UpdatesLockedNow();
    if (append && !(d->sorted && !locked && d->published == count)) {
        // Appends reach the view in one insert: at the end of the update lock, or once control
        // returns to the event loop; a sorted list puts them in order then.
        d->rows.push_back(row);
        row->pos = count;
        if (d->dirtyFrom == count) d->dirtyFrom = count + 1;
        if (!locked) d->queueFlush();
    } else {
        // A row inserted at a position, or added to a sorted list outside a lock, takes its place at once.
        d->flush();
        int at = append ? count : index - 1;
        if (d->sorted) at = d->sortedInsertPos(text);
        d->model->beginInsertRows({}, at, at);
        d->rows.insert(d->rows.begin() + at, row);
        ++d->published;
        d->markDirty(at);
        d->model->endInsertRows();
    }
    if (!key.isEmpty()) d->byKey.insert(key, row.get());
    d->indexTag(row.get());
    return ListItem(row);
}

ListItem ListItemsCollection::Item(int index) const
{
    auto* d = owner_->d.get();
    if (index < 1 || index > static_cast<int>(d->rows.size())) throwError(err::IndexOutOfBounds, kSource);
    if (d->sorted && d->published < static_cast<int>(d->rows.size())) d->flush();
    return d->itemAt(index - 1);
}

ListItem ListItemsCollection::Item(const QString& key) const
{
    auto* d = owner_->d.get();
    auto it = d->byKey.constFind(key);
    if (key.isEmpty() || it == d->byKey.constEnd()) throwError(err::ElementNotFound, kSource);
    const int p = d->posOf(*it.value());
    return d->itemAt(p);
}

bool ListItemsCollection::Exists(const QString& key) const { return !key.isEmpty() && owner_->d->byKey.contains(key); }

int ListItemsCollection::Count() const { return static_cast<int>(owner_->d->rows.size()); }

void ListItemsCollection::Remove(int index)
{
    auto* d = owner_->d.get();
    if (index < 1 || index > static_cast<int>(d->rows.size())) throwError(err::IndexOutOfBounds, kSource);
    if (d->sorted && d->published < static_cast<int>(d->rows.size())) d->flush();
    d->removeAt(index - 1);
}

void ListItemsCollection::Remove(const QString& key)
{
    auto* d = owner_->d.get();
    auto it = d->byKey.constFind(key);
    if (key.isEmpty() || it == d->byKey.constEnd()) throwError(err::ElementNotFound, kSource);
    d->removeAt(d->posOf(*it.value()));
}

void ListItemsCollection::Remove(const ListItem& item)
{
    RowData& r = item.live();
    if (r.owner != owner_) throwError(err::ElementNotFound, kSource);
    auto* d = owner_->d.get();
    d->removeAt(d->posOf(r));
}

void ListItemsCollection::Clear() { owner_->d->clearRows(); }

ListItem ListItemsCollection::FindByTag(const QVariant& tag) const
{
    auto* d = owner_->d.get();
    if (d->sorted && d->published < static_cast<int>(d->rows.size())) d->flush();
    const QList<RowData*> found = d->rowsTagged(tag);
    if (found.isEmpty()) return {};
    RowData* first = found.front();
    if (found.size() > 1) {
        d->renumber();
        for (RowData* r : found)
            if (r->pos < first->pos) first = r;
    }
    return d->itemAt(d->posOf(*first));
}

QList<ListItem> ListItemsCollection::FindAllByTag(const QVariant& tag) const
{
    auto* d = owner_->d.get();
    if (d->sorted && d->published < static_cast<int>(d->rows.size())) d->flush();
    QList<RowData*> found = d->rowsTagged(tag);
    d->renumber();
    std::sort(found.begin(), found.end(), [](RowData* a, RowData* b) { return a->pos < b->pos; });
    QList<ListItem> out;
    for (RowData* r : found) out.append(d->itemAt(r->pos));
    return out;
}

// ---------------------------------------------------------------- ListRowsBuilder

namespace {

// Writes UTF-8 into a text, in its own memory when it has room and nobody shares it.
void assignUtf8(QString& target, QByteArrayView utf8)
{
    const qsizetype n = utf8.size();
    if (n == 0) {
        if (!target.isEmpty()) target.resize(0);
        return;
    }
    if (!target.isDetached() || target.capacity() < n) {
        target = QString::fromUtf8(utf8);
        return;
    }
    const char* p = utf8.data();
    target.resize(n);
    QChar* out = target.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (static_cast<unsigned char>(c) >= 0x80) {   // beyond ASCII: the full decoding
            target = QString::fromUtf8(utf8);
            return;
        }
        out[i] = QLatin1Char(c);
    }
}

} // namespace

ListRowsBuilder::ListRowsBuilder(ListView& list)
    : list_(list), subItems_(std::max<size_t>(list.d->columns.size(), 1) - 1), sortKey_(list.d->sortKey) {}

namespace {
// A whole number written over a whole number in place, anything else copied: a refill writes the
// Tag and the icon of every row, mostly numbers over numbers, and the general copy costs more.
void assignValue(QVariant& to, const QVariant& from)
{
    if (to.typeId() == QMetaType::Int && from.typeId() == QMetaType::Int)
        *static_cast<int*>(to.data()) = *static_cast<const int*>(from.constData());
    else
        to = from;
}

// Keeps a text of a row built in bulk in the batch's store; false when it has to be a QString.
bool storeText(detail::TextStore& store, RowData& r, int column, QByteArrayView utf8)
{
    if (column >= detail::kStoredTexts) return false;
    if (store.append(utf8, r.stored[column])) return true;
    r.stored[column].size = detail::TextSlice::kOwned;
    return false;
}
} // namespace

ListRowsBuilder::~ListRowsBuilder()
{
    if (arena_) arena_->release();
}

int ListRowsBuilder::add(QByteArrayView text, const QVariant& tag, const QVariant& smallIcon)
{
    auto& spare = list_.d->spare;
    auto& next = list_.d->spareNext;
    std::shared_ptr<RowData> row;
    const bool fresh = next >= spare.size();
    if (fresh) {
        if (!arena_) arena_ = detail::RowArena::make();
        row = std::allocate_shared<RowData>(detail::ArenaAllocator<RowData>(arena_), tag, smallIcon);
    } else {
        row = std::move(spare[next++]);
        // A fresh row in every respect but the memory of its texts.
        RowData& r = *row;
        r.key.clear();
        if (!r.text.isNull()) r.text = QString();
        r.subWritten = 0;
        for (size_t i = ListView::Impl::kMarkedSubItems; i < r.sub.size(); ++i)
            if (!r.sub[i].isEmpty()) r.sub[i].resize(0);
        for (detail::TextSlice& slice : r.stored) slice.size = detail::TextSlice::kOwned;
        r.selected = false;
        r.checked = false;
        r.checkable = true;
        r.bold = false;
        r.handed = false;
        r.sortWordsOf = -1;
    }
    if (!releasableAnywhere(tag) || !releasableAnywhere(smallIcon)) pinned_ = true;
    // A refill makes about as many rows as the list held.
    if (rows_.empty()) rows_.reserve(std::max({spare.size(), list_.d->refillHint, size_t{16}}));
    // The row is the list's from here on (nobody can reach it before the commit), so that the commit
    // does not have to visit every row again.
    const int index = static_cast<int>(rows_.size());
    RowData& r = *row;
    r.owner = &list_;
    r.built = index;
    if (!store_) {
        auto& spareStore = list_.d->spareStore;
        store_ = spareStore ? std::move(spareStore) : std::make_unique<detail::TextStore>();
    }
    r.store = store_.get();
    if (storeText(*store_, r, 0, text)) {
        if (sortKey_ == 0) ListView::Impl::takeSortWords(r, text, 0);
    } else {
        ownTexts_ = true;
        assignUtf8(r.text, text);
        if (sortKey_ == 0) ListView::Impl::takeSortWords(r, r.text, 0);
    }
    if (!fresh) {
        assignValue(r.tag, tag);
        assignValue(r.icon, smallIcon);
    }
    ListView::Impl::setTagKey(r, tag);
    rows_.push_back(std::move(row));
    return index;
}

void ListRowsBuilder::setSubItem(int row, int index, QByteArrayView text)
{
    if (index < 1 || static_cast<size_t>(index) > subItems_) throwError(err::InvalidPropertyValue, kSource);
    RowData& r = *rows_.at(static_cast<size_t>(row));
    if (storeText(*store_, r, index, text)) {
        if (index == sortKey_) ListView::Impl::takeSortWords(r, text, index);
        return;
    }
    ownTexts_ = true;
    const size_t needed = static_cast<size_t>(index);
    if (r.sub.size() < needed) {
        // A row holds the sub-items up to the highest one written: the first time as many as the
        // batch's rows have been given so far, when it grows again all the list's columns.
        r.sub.resize(r.sub.empty() ? std::max(needed, subItemsWritten_) : subItems_);
    }
    subItemsWritten_ = std::max(subItemsWritten_, needed);
    QString& sub = r.sub[needed - 1];
    assignUtf8(sub, text);
    ListView::Impl::markSubWritten(r, needed - 1);
    if (index == sortKey_) ListView::Impl::takeSortWords(r, sub, index);
}

int ListRowsBuilder::count() const { return static_cast<int>(rows_.size()); }

void ListRowsBuilder::commit()
{
    auto* d = list_.d.get();
    if (d->tagIndexReady)
        for (auto& row : rows_) d->indexTag(row.get());
    // Their positions are numbered when first asked for (the list's positions are never numbered
    // beyond its end, and a sort numbers them all anyway).
    d->rows.insert(d->rows.end(), std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()));
    rows_.clear();
    d->rowsOwnTexts = d->rowsOwnTexts || ownTexts_;
    d->rowsPinned = d->rowsPinned || pinned_;
    ownTexts_ = false;
    pinned_ = false;
    // The rows' texts live as long as the rows are in the list.
    if (store_) d->stores.push_back(std::move(store_));
    // Rows of the last Clear left over go now, on the worker when there are many.
    releaseRows(std::move(d->spare));
    d->spare.clear();
    d->spareNext = 0;
    // As appended rows do: they reach the view at the end of the update lock or once control returns
    // to the event loop, and a sorted list shown as it is takes them in order at once.
    if (list_.UpdatesLockedNow()) return;
    if (d->sorted) d->flush();
    else d->queueFlush();
}

} // namespace controls
