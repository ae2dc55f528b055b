// The list view as the people and credential lists use it: columns and rows by key and index, rows
// by Tag, sub-items, selection, sorting as text, deferred inserts under a lock, mouse events, and the
// size of list the main window has to carry.
#include "Support.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <iostream>
#include <numeric>
#include <random>

using namespace controls;
using controls::test::errorOf;

namespace {

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.resize(600, 400);
        auto& cols = list.ColumnHeaders();
        cols.Add(0, "LastName", "Last Name", 2400);
        cols.Add(0, "FirstName", "First Name", 1400);
        cols.Add(0, "MiddleName", "M", 550);
        cols.Add(0, "HostUserId", "ID", 700, Alignment::Right);
    }
    ListItem addPerson(const QString& last, const QString& first, int id)
    {
        ListItem row = list.ListItems().Add(0, {}, last, 1);
        row.setTag(id);
        row.setSubItems(list.ColumnHeaders().Item("FirstName").SubItemIndex(), first);
        row.setSubItems(list.ColumnHeaders().Item("HostUserId").SubItemIndex(), QString::number(id));
        return row;
    }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 1; i <= list.ListItems().Count(); ++i) out << list.ListItems().Item(i).Text();
        return out;
    }
    // What the view shows in a column, top to bottom.
    QStringList shown(int column) const
    {
        QStringList out;
        auto* model = list.view()->model();
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
        return out;
    }
    ListView list;
};

} // namespace

TEST_F(ListViewTest, CollectionsAnswerByKeyAndIndexWithTheirErrorNumbers)
{
    auto& cols = list.ColumnHeaders();
    auto& rows = list.ListItems();
    EXPECT_EQ(cols.Count(), 4);
    EXPECT_EQ(cols.Item("HostUserId").Index(), 4);
    EXPECT_EQ(cols.Item(2).Key(), "FirstName");
    EXPECT_EQ(errorOf([&] { cols.Item("hostuserid"); }), err::ElementNotFound);
    EXPECT_EQ(errorOf([&] { cols.Add(0, "LastName", "Again"); }), err::KeyNotUnique);
    EXPECT_EQ(errorOf([&] { cols.Item(5); }), err::IndexOutOfBounds);

    ListItem a = rows.Add(0, "K1", "Adams");
    rows.Add(0, {}, "Baker");
    EXPECT_EQ(rows.Item("K1").Text(), "Adams");
    EXPECT_EQ(errorOf([&] { rows.Add(0, "K1", "Other"); }), err::KeyNotUnique);
    EXPECT_EQ(errorOf([&] { rows.Item(0); }), err::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { rows.Item(3); }), err::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { rows.Item("k1"); }), err::ElementNotFound);
    EXPECT_EQ(errorOf([&] { rows.Remove(3); }), err::IndexOutOfBounds);
    EXPECT_EQ(errorOf([&] { a.SubItems(0); }), err::InvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { a.setSubItems(4, "x"); }), err::InvalidPropertyValue);   // 4 columns: sub-items 1 to 3
    EXPECT_EQ(a.SubItems(3), "");

    // A row taken out of the list (removed, cleared) fails on use instead of acting on another row.
    rows.Remove(1);
    EXPECT_EQ(rows.Item(1).Text(), "Baker");
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(errorOf([&] { a.setSelected(true); }), err::ControlDeleted);
    ListItem b = rows.Item(1);
    rows.Clear();
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(errorOf([&] { b.Text(); }), err::ControlDeleted);
    EXPECT_FALSE(rows.Exists("K1"));
}

TEST_F(ListViewTest, RowsAreFoundByTagAsNumbersInListOrder)
{
    addPerson(" Add person", "", -99);
    addPerson("Baker", "Bea", 25);
    addPerson("Cole", "Cy", 31);
    ListItem second25 = addPerson("Baker", "Ben", 25);

    struct Case { QVariant tag; QString found; } cases[] = {
        {25, "Bea"}, {QVariant(qint64(25)), "Bea"}, {QString("25"), "Bea"}, {25.0, "Bea"},
        {-99, ""}, {31, "Cy"}, {7, "<none>"}, {QVariant(), "<none>"},
    };
    for (const auto& c : cases) {
        const ListItem row = list.ListItems().FindByTag(c.tag);
        EXPECT_EQ(row ? row.SubItems(1) : QString("<none>"), c.found) << c.tag.toString().toStdString();
    }
    EXPECT_EQ(list.ListItems().FindAllByTag(25).size(), 2);

    // The index follows removals and changed tags.
    list.ListItems().Remove(2);
    EXPECT_EQ(list.ListItems().FindByTag(25), second25);
    second25.setTag(40);
    EXPECT_TRUE(list.ListItems().FindByTag(25).isNull());
    EXPECT_EQ(list.ListItems().FindByTag(40).Index(), 3);
    list.ListItems().Clear();
    EXPECT_TRUE(list.ListItems().FindByTag(40).isNull());
}

TEST_F(ListViewTest, ColumnsShowTheirSubItemWhereverTheyStand)
{
    ListItem row = addPerson("Adams", "Ann", 12);
    // Columns added later take the next sub-item; one inserted in front keeps rows' values in place.
    list.ColumnHeaders().Add(0, "UDF1", "Badge", 2000);
    ColumnHeader inserted = list.ColumnHeaders().Add(2, "Extra", "Extra", 800);
    EXPECT_EQ(inserted.SubItemIndex(), 5);
    EXPECT_EQ(list.ColumnHeaders().Item("FirstName").Index(), 3);
    row.setSubItems(4, "B-77");
    row.setSubItems(5, "x");
    EXPECT_EQ(shown(0), QStringList{"Adams"});
    EXPECT_EQ(shown(1), QStringList{"x"});
    EXPECT_EQ(shown(2), QStringList{"Ann"});
    EXPECT_EQ(shown(5), QStringList{"B-77"});

    // Width 0 hides a column; widths are twips.
    ColumnHeader udf = list.ColumnHeaders().Item("UDF1");
    udf.setWidth(0);
    EXPECT_TRUE(list.view()->header()->isSectionHidden(udf.Index() - 1));
    EXPECT_EQ(udf.Width(), 0);
    udf.setWidth(2000);
    EXPECT_FALSE(list.view()->header()->isSectionHidden(udf.Index() - 1));
    EXPECT_EQ(udf.Width(), 2000);
    EXPECT_EQ(list.view()->header()->sectionSize(udf.Index() - 1), platform::window::twipsToPixelsX(2000));
}

// The list paints its cells itself; they must look as the style paints them: plain, cut short, aligned
// to the right, bold, selected, with and without a picture, with letters the font joins or kerns and
// letters beyond ASCII, left to right and right to left.
TEST_F(ListViewTest, CellsLookAsTheStylePaintsThem)
{
    ImageList images;
    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    images.ListImages().Add(0, "dot", picture);
    list.setSmallIcons(&images);
    list.setMultiSelect(true);
    list.setHideSelection(false);
    addPerson("Smith", "Anna", 7);
    addPerson("A last name far longer than its column is wide", "Bo", 12345678);
    addPerson("Bold", "Carl", 9).setBold(true);
    addPerson("Selected", "Dora", 10).setSelected(true);
    list.ListItems().Add(0, {}, "No picture").setSubItems(2, "Right");
    list.ListItems().Add(0, {}, "", 1);   // a picture without a text
    list.ListItems().Add(0, {}, "");      // neither: only its check box, when the list has them
    addPerson("Griffin-Wolff", "AVery", 44);
    addPerson("Tyler", QString::fromUtf8("Bj\u00f8rn \u00c5se"), 45);
    list.show();

    auto shot = [&] { return list.view()->viewport()->grab().toImage(); };
    for (auto [direction, checkboxes] : {std::pair{Qt::LeftToRight, false}, std::pair{Qt::RightToLeft, false}, std::pair{Qt::LeftToRight, true}}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        SCOPED_TRACE(checkboxes ? "check boxes" : "no check boxes");
        list.setCheckboxes(checkboxes);
        list.view()->setLayoutDirection(direction);
        QAbstractItemDelegate* own = list.view()->itemDelegate();
        const QImage ours = shot();
        QStyledItemDelegate styled;
        list.view()->setItemDelegate(&styled);
        const QImage theStyles = shot();
        list.view()->setItemDelegate(own);
        EXPECT_EQ(ours, theStyles);
    }
}

TEST_F(ListViewTest, SortingComparesTheColumnAsTextWithoutRegardToCase)
{
    addPerson("baker", "Zed", 10);
    addPerson(" Add person", "", -99);
    addPerson("Adams", "amy", 9);
    addPerson("Baker", "Abe", 100);
    addPerson("Cole", "", 2);

    struct Case { int key; ListSortOrder order; QStringList column; int columnShown; } cases[] = {
        {0, lvwAscending, {" Add person", "Adams", "baker", "Baker", "Cole"}, 0},     // ties keep their order
        {0, lvwDescending, {"Cole", "baker", "Baker", "Adams", " Add person"}, 0},
        {1, lvwAscending, {"", "", "Abe", "amy", "Zed"}, 1},
        {3, lvwAscending, {"-99", "10", "100", "2", "9"}, 3},                            // identifiers sort as text
        {3, lvwDescending, {"9", "2", "100", "10", "-99"}, 3},
    };
    list.setSorted(true);
    for (const auto& c : cases) {
        list.setSortKey(c.key);
        list.setSortOrder(c.order);
        EXPECT_EQ(shown(c.columnShown), c.column) << c.key << " " << c.order;
        QStringList byApi;
        for (int i = 1; i <= list.ListItems().Count(); ++i) {
            const ListItem row = list.ListItems().Item(i);
            byApi << (c.key == 0 ? row.Text() : row.SubItems(c.key));
            EXPECT_EQ(row.Index(), i);
        }
        EXPECT_EQ(byApi, c.column);
    }

    // A row added to a sorted list takes its place; switched off, rows are added at the end.
    list.setSortKey(0);
    list.setSortOrder(lvwAscending);
    addPerson("Bishop", "", 5);
    EXPECT_EQ(texts(), (QStringList{" Add person", "Adams", "Baker", "baker", "Bishop", "Cole"}));   // ties as the last sort left them
    list.setSorted(false);
    addPerson("Aaron", "", 6);
    EXPECT_EQ(texts().last(), "Aaron");
    EXPECT_EQ(list.view()->header()->isSortIndicatorShown(), false);
    EXPECT_EQ(errorOf([&] { list.setSortKey(-1); }), err::InvalidPropertyValue);
}

// Rows that arrive in the order the list sorts by stay as they are; rows in order only as codes are
// compared with letter case, or in the other direction, are sorted still.
TEST_F(ListViewTest, RowsAlreadyInOrderStayAndOthersAreSorted)
{
    struct Case { QStringList added; ListSortOrder order; QStringList sorted; } cases[] = {
        {{"", "a_b", "aB", "ab", "AC"}, lvwAscending, {"", "a_b", "aB", "ab", "AC"}},   // ties keep their order
        {{"B", "a"}, lvwAscending, {"a", "B"}},
        {{"AC", "ab", "aB", "a_b"}, lvwDescending, {"AC", "ab", "aB", "a_b"}},
        {{"a", "B"}, lvwDescending, {"B", "a"}},
        {{"a", "b", "c"}, lvwDescending, {"c", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added.join(',').toStdString());
        list.setSorted(false);
        list.ListItems().Clear();
        list.setSortKey(0);
        list.setSortOrder(c.order);
        for (const QString& t : c.added) addPerson(t, {}, 1);
        list.setSorted(true);
        EXPECT_EQ(texts(), c.sorted);
        EXPECT_EQ(shown(0), c.sorted);
    }
}

TEST_F(ListViewTest, SelectionFollowsTheRowsThroughSortsAndModes)
{
    list.setMultiSelect(true);
    ListItem c = addPerson("Cole", "", 3);
    ListItem a = addPerson("Adams", "", 1);
    ListItem b = addPerson("Baker", "", 2);
    EXPECT_FALSE(a.Selected());                                  // new rows are not selected
    EXPECT_TRUE(list.SelectedItem().isNull());

    c.setSelected(true);
    a.setSelected(true);
    EXPECT_EQ(list.SelectedItems(), (QList<ListItem>{c, a}));
    list.setSorted(true);
    EXPECT_EQ(list.SelectedItems(), (QList<ListItem>{a, c}));   // list order after the sort
    EXPECT_TRUE(list.view()->selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(list.view()->selectionModel()->isRowSelected(1, {}));
    EXPECT_TRUE(list.view()->selectionModel()->isRowSelected(2, {}));

    list.setSelectedItem(b);                                     // multi-select: added, and current
    EXPECT_EQ(list.SelectedItem(), b);
    EXPECT_EQ(list.SelectedItems().size(), 3);
    for (auto row : list.SelectedItems()) row.setSelected(false);
    EXPECT_TRUE(list.SelectedItem().isNull());

    // Single selection: selecting a row unselects the other.
    list.setMultiSelect(false);
    a.setSelected(true);
    b.setSelected(true);
    EXPECT_FALSE(a.Selected());
    EXPECT_EQ(list.SelectedItems(), QList<ListItem>{b});
    EXPECT_EQ(list.SelectedItem(), b);
}

TEST_F(ListViewTest, RowsAddedUnderALockReachTheViewWhenItEnds)
{
    list.setSorted(true);
    QAbstractItemModel* model = list.view()->model();
    {
        UpdatesLocked lock(list);
        for (const char* name : {"Cole", "Adams", "Baker"}) list.ListItems().Add(0, {}, name);
        EXPECT_EQ(list.ListItems().Count(), 3);
        EXPECT_EQ(model->rowCount(), 0) << "the view waits for the lock to end";
        // Asking for a position settles the order at once.
        EXPECT_EQ(list.ListItems().Item(1).Text(), "Adams");
        list.ListItems().Add(0, {}, "Aaron");
    }
    EXPECT_EQ(shown(0), (QStringList{"Aaron", "Adams", "Baker", "Cole"}));

    // Outside a lock appends reach the view once control returns to the event loop.
    list.setSorted(false);
    list.ListItems().Add(0, {}, "Dunn");
    EXPECT_EQ(texts().last(), "Dunn");
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(0).last(), "Dunn");
}

TEST_F(ListViewTest, MouseReleaseReportsMouseUpThenItemClickThenClick)
{
    list.setMultiSelect(true);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    addPerson("Adams", "", 1);
    addPerson("Baker", "", 2);
    QCoreApplication::processEvents();
    QStringList events;
    QObject::connect(&list, &ListView::MouseDown, [&](int b, int, double x, double y) {
        const ListItem hit = list.HitTest(x, y);
        events << QString("down %1 %2").arg(b).arg(hit ? hit.Text() : "none");
    });
    QObject::connect(&list, &ListView::MouseUp, [&](int b, int, double, double) {
        events << QString("up %1 selected %2").arg(b).arg(list.SelectedItems().size());
    });
    QObject::connect(&list, &ListView::ItemClick, [&](const ListItem& row) { events << "item " + row.Text(); });
    QObject::connect(&list, &ListView::Click, [&]() { events << "click"; });
    QObject::connect(&list, &ListView::DblClick, [&]() { events << "dblclick"; });
    QObject::connect(&list, &ListView::ColumnClick, [&](const ColumnHeader& col) { events << "column " + col.Key(); });

    QTreeView* v = list.view();
    const QPoint second = v->visualRect(v->model()->index(1, 0)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(events, (QStringList{"down 1 Baker", "up 1 selected 1", "item Baker", "click"}));

    events.clear();
    const QPoint first = v->visualRect(v->model()->index(0, 0)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, first);
    QTest::mouseClick(v->viewport(), Qt::RightButton, {}, first);
    EXPECT_EQ(events, (QStringList{"down 1 Adams", "up 1 selected 2", "item Adams", "click",
                                   "down 2 Adams", "up 2 selected 2", "item Adams", "click"}));   // a right press keeps the selection

    events.clear();
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, first);
    EXPECT_TRUE(events.contains("dblclick"));

    events.clear();
    QHeaderView* h = v->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    EXPECT_EQ(events, QStringList{"column FirstName"});
}

TEST_F(ListViewTest, AHundredThousandRowsFillAndSortInGoodTime)
{
    for (int n = 5; n <= 18; ++n) list.ColumnHeaders().Add(0, QString("UDF%1").arg(n - 4), QString("Field %1").arg(n - 4), 2000);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    constexpr int kRows = 100000;
    // The values are made beforehand, so the timings are the list's own.
    std::vector<QString> names(kRows);
    for (int i = 0; i < kRows; ++i) names[static_cast<size_t>(i)] = QStringLiteral("Name%1").arg((i * 7919) % kRows);
    std::vector<std::vector<QString>> values(18, std::vector<QString>(977));
    for (int s = 1; s <= 17; ++s)
        for (int v = 0; v < 977; ++v) values[static_cast<size_t>(s)][static_cast<size_t>(v)] = QStringLiteral("v%1-%2").arg(s).arg(v);

    QElapsedTimer timer;
    timer.start();
    list.setSorted(false);
    {
        UpdatesLocked lock(list);
        for (int i = 0; i < kRows; ++i) {
            ListItem row = list.ListItems().Add(0, {}, names[static_cast<size_t>(i)], 1);
            row.setTag(i + 1);
            for (int s = 1; s <= 17; ++s) row.setSubItems(s, values[static_cast<size_t>(s)][static_cast<size_t>(i % 977)]);
        }
    }
    const qint64 fillMs = timer.restart();
    list.setSorted(true);
    const qint64 firstSortMs = timer.restart();
    list.setSortKey(3);
    const qint64 sortMs = timer.restart();
    list.setSortOrder(lvwDescending);
    const qint64 reverseMs = timer.restart();
    QCoreApplication::processEvents();

    timer.restart();
    const ListItem found = list.ListItems().FindByTag(54321);
    const qint64 findUs = timer.nsecsElapsed() / 1000;
    std::cout << "[ timing ] " << kRows << " rows x 18 columns: fill " << fillMs << " ms, sort by name " << firstSortMs
              << " ms, sort on a column " << sortMs << " ms, reverse " << reverseMs << " ms, find by tag " << findUs << " us\n";

    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(list.view()->model()->rowCount(), kRows);
    EXPECT_EQ(list.ListItems().Item(1).SubItems(3), "v3-99");     // as text, descending
    // Loose bounds: they catch a fill or sort that went quadratic, not a slow machine.
    EXPECT_LT(fillMs, 5000);
    EXPECT_LT(firstSortMs, 2000);
    EXPECT_LT(sortMs, 2000);
    EXPECT_LT(reverseMs, 2000);
}

namespace {

TEST(ListViewInDialog, EnterAndEscapeReachTheDialogsButtons)
{
    struct Case { Qt::Key key; int expected; } cases[] = {
        {Qt::Key_Return, QDialog::Accepted},
        {Qt::Key_Escape, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* list = new ListView(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(list);
        layout->addWidget(ok);
        list->ColumnHeaders().Add(0, "Name", "Name", 1400);
        list->ListItems().Add(0, {}, "Adams", 1);
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        list->view()->setFocus();
        QTest::keyClick(list->view(), c.key);
        EXPECT_EQ(result, c.expected) << c.key;
    }
}

} // namespace

namespace {

// A row may go without its check box while the others show theirs: the view neither draws nor toggles it.
TEST(ListViewCheckBoxes, ARowThatIsNotCheckableShowsNoBoxAndTakesNoClick)
{
    ListView list;
    list.ColumnHeaders().Add(0, {}, QStringLiteral("Status"), 1500);
    list.setCheckboxes(true);
    ListItem first = list.ListItems().Add(0, QStringLiteral("K1"), QStringLiteral("one"));
    ListItem second = list.ListItems().Add(0, QStringLiteral("K2"), QStringLiteral("two"));
    second.setCheckable(false);
    auto* model = list.view()->model();
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(model->index(1, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(second.Checked());
    EXPECT_TRUE(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(first.Checked());
    second.setCheckable(true);
    EXPECT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsUserCheckable);
}

} // namespace

namespace {

// A refill reuses the rows of the fill before; a row that a caller still holds is not among them.
TEST_F(ListViewTest, RowsAddedAfterAClearStartFreshAndAHeldRowStaysGone)
{
    list.setMultiSelect(true);
    ListItem held = addPerson("Held", "Hal", 1);
    ListItem other = addPerson("Other", "Olive", 2);
    other.setSubItems(3, "2");
    other.setSelected(true);
    other.setChecked(true);
    other = ListItem();
    list.ListItems().Clear();

    for (int id = 10; id < 14; ++id) list.ListItems().Add(0, {}, QStringLiteral("New %1").arg(id));
    EXPECT_EQ(texts(), (QStringList{"New 10", "New 11", "New 12", "New 13"}));
    for (int i = 1; i <= 4; ++i) {
        const ListItem row = list.ListItems().Item(i);
        EXPECT_FALSE(row.Tag().isValid());
        EXPECT_FALSE(row.Selected());
        EXPECT_FALSE(row.Checked());
        EXPECT_TRUE(row.SubItems(1).isEmpty());
        EXPECT_TRUE(row.SubItems(3).isEmpty());
    }
    EXPECT_TRUE(list.SelectedItems().isEmpty());
    EXPECT_FALSE(list.ListItems().FindByTag(2));
    EXPECT_EQ(errorOf([&] { held.Text(); }), err::ControlDeleted);
    EXPECT_FALSE(held.isValid());
}

} // namespace

namespace {

// Rows built in bulk: after the list's own rows (in order when it sorts), found by Tag, shown; a refill
// into the rows of the last Clear leaves nothing of their earlier values, and a held row stays gone.
TEST_F(ListViewTest, RowsBuiltInBulkJoinTheListAsAddedRowsDo)
{
    list.setMultiSelect(true);
    ListItem first = addPerson("Mid", "Max", 1);
    list.setSorted(true);
    {
        ListRowsBuilder rows(list);
        const int a = rows.add("zulu-long-name", 20, 1);
        rows.setSubItem(a, 1, "Zoë");
        const int b = rows.add("Ärger", 21, 1);   // beyond ASCII
        rows.setSubItem(b, 3, "21");
        rows.add("", 22, 1);
        EXPECT_EQ(errorOf([&] { rows.setSubItem(a, 4, "x"); }), err::InvalidPropertyValue);
        EXPECT_EQ(errorOf([&] { rows.setSubItem(a, 0, "x"); }), err::InvalidPropertyValue);
        EXPECT_EQ(list.ListItems().Count(), 1);   // nothing before the commit
        rows.commit();
    }
    EXPECT_EQ(texts(), (QStringList{"", "Mid", "zulu-long-name", "Ärger"}));
    EXPECT_EQ(shown(0), texts());
    EXPECT_EQ(list.ListItems().FindByTag(20).SubItems(1), QString("Zoë"));
    EXPECT_EQ(list.ListItems().FindByTag(QString("21")).SubItems(3), QString("21"));
    EXPECT_TRUE(list.SelectedItems().isEmpty());

    // A refill: the earlier rows' texts, sub-items, selection and Tags are not carried over.
    ListItem held = list.ListItems().FindByTag(21);
    list.ListItems().FindByTag(20).setSelected(true);
    list.ListItems().FindByTag(20).setBold(true);
    list.ListItems().Clear();
    {
        ListRowsBuilder rows(list);
        for (int i = 0; i < 5; ++i) rows.add(QByteArray("New ") + QByteArray::number(i), 100 + i, 1);
        rows.commit();
    }
    EXPECT_EQ(texts(), (QStringList{"New 0", "New 1", "New 2", "New 3", "New 4"}));
    for (int i = 1; i <= 5; ++i) {
        const ListItem row = list.ListItems().Item(i);
        for (int sub = 1; sub <= 3; ++sub) EXPECT_TRUE(row.SubItems(sub).isEmpty());
        EXPECT_FALSE(row.Selected());
        EXPECT_FALSE(row.Bold());
    }
    EXPECT_FALSE(list.ListItems().FindByTag(20));
    EXPECT_EQ(errorOf([&] { held.Text(); }), err::ControlDeleted);
    EXPECT_EQ(errorOf([&] { first.Text(); }), err::ControlDeleted);
}

} // namespace

namespace {

// Sorted, rows stand exactly as a stable sort by the case-folded texts puts them, ties in the order the
// rows were added, whichever way the rows came (one by one or in bulk), in both directions: texts that
// share their first eight characters and differ later or past the sixteenth, letter case, short and
// empty texts, prefixes, duplicates, letters beyond ASCII, and a list with a letter beyond Latin-1.
TEST_F(ListViewTest, SortedRowsStandAsAStableSortOfTheFoldedTextsPutsThem)
{
    const QStringList shared = {
        "Andersen", "andersen", "ANDERSEN", "Andersen, Anna", "andersen, anna", "Andersen, Anna-Maria-Louise",
        "Andersen, Anna-Maria-Louisa", "ANDERSEN, ANNA-MARIA-LOUISE", "Andersen-Жук", "Andersena", "Anders",
        "abc", "ABC", "Abd", "Abc", "a", "A", "", "", "b", "Zed", "zed", "Ärger", "ärger", "Ÿves", "ÿves",
        "Élan", "élan", "abcdefghijklmnop", "abcdefghijklmnoP", "abcdefghijklmnopq", "abcdefghijklmnopQ",
        "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyZ", "abcdefgh", "abcdefg", "abcdefgh ",
        "1000", "10", "100", "-5", " Add person", "a_b", "aB", "Müller", "MÜLLER", "Muller"};
    // Enough rows that the list sorts by keys rather than by comparisons alone, duplicates included.
    auto repeated = [](const QStringList& texts, int times) {
        QStringList out;
        for (int t = 0; t < times; ++t) out += texts;
        return out;
    };
    std::mt19937 random(45);
    auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    QStringList randomTexts;
    const QStringList prefixes = {"", "Mc", "Andersen", "andersEN", "van der ", "Über", "O'", "Schmidt-"};
    for (int i = 0; i < 3000; ++i) {
        QString t = prefixes[pick(prefixes.size())];
        for (int c = pick(14); c > 0; --c) t += QChar(u"aAbBcCzZ -éÉ"[pick(12)]);
        randomTexts << t;
    }
    struct Case { const char* what; QStringList texts; } cases[] = {
        {"within a byte", repeated(shared, 3)},
        {"beyond a byte", repeated(shared + QStringList{"Жуков", "жуков"}, 3)},
        {"random", randomTexts},
        {"sharing the first eight", [&] {
             QStringList out;
             for (const QString& t : repeated(shared, 2)) out << "Value 5-" + t;
             return out;
         }()},
    };
    for (const auto& c : cases) {
        // The order independently: indexes of the rows as added, stably by the folded texts.
        std::vector<int> order(static_cast<size_t>(c.texts.size()));
        std::iota(order.begin(), order.end(), 0);
        QStringList folded;
        for (const QString& t : c.texts) folded << t.toCaseFolded();
        auto expected = [&](bool down) {
            std::vector<int> o = order;
            std::stable_sort(o.begin(), o.end(), [&](int a, int b) {
                return down ? folded[b] < folded[a] : folded[a] < folded[b];
            });
            QStringList out;
            for (const int i : o) out << QString::number(i);
            return out;
        };
        for (const bool bulk : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bulk ? " in bulk" : " one by one"));
            list.setSorted(false);
            list.ListItems().Clear();
            list.setSortKey(0);
            list.setSortOrder(lvwAscending);
            if (bulk) {
                ListRowsBuilder rows(list);
                for (int i = 0; i < c.texts.size(); ++i)
                    rows.setSubItem(rows.add(c.texts[i].toUtf8(), i, 1), 1, QByteArray::number(i));
                rows.commit();
            } else {
                for (int i = 0; i < c.texts.size(); ++i) addPerson(c.texts[i], QString::number(i), i);
            }
            list.setSorted(true);
            EXPECT_EQ(shown(1), expected(false));
            list.setSortOrder(lvwDescending);
            EXPECT_EQ(shown(1), expected(true));
        }
    }
}

// A list that sorts while another one's sort is under way (from a slot of its signals) leaves both
// in order: lists share the memory a sort works in.
TEST_F(ListViewTest, ASortBegunDuringAnotherOnesSignalsLeavesBothInOrder)
{
    ListView other;
    other.ColumnHeaders().Add(0, "Name", "Name");
    auto fill = [](ListView& l, int count, int step) {
        ListRowsBuilder rows(l);
        for (int i = 0; i < count; ++i) rows.add(QByteArray("Name ") + QByteArray::number((i * step) % count + 1000), i, 1);
        rows.commit();
    };
    auto inOrder = [](const ListView& l) {
        QStringList texts;
        for (int i = 1; i <= l.ListItems().Count(); ++i) texts << l.ListItems().Item(i).Text();
        QStringList sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        return texts == sorted;
    };
    fill(list, 3000, 7);
    fill(other, 2000, 13);
    bool sortedOther = false;
    QObject::connect(list.view()->model(), &QAbstractItemModel::layoutAboutToBeChanged, [&] {
        if (sortedOther) return;
        sortedOther = true;
        other.setSorted(true);
    });
    list.setSorted(true);
    ASSERT_TRUE(sortedOther);
    EXPECT_TRUE(inOrder(other));
    EXPECT_TRUE(inOrder(list));
    EXPECT_EQ(list.ListItems().Count(), 3000);
}

// Rows built in bulk carry the sort words of the sort column's text: sorted, they stand in the order
// of the folded texts as added rows do, past the sixteen characters the words hold, and a text changed
// afterwards sorts by its new value.
TEST_F(ListViewTest, RowsBuiltInBulkSortByTheirTextsAndByTextsChangedLater)
{
    const QStringList added = {"Bar-long-name-Zeta", "abcdefghijklmnop", "bar-long-name-alpha", "b", "ärger2",
                               "BAR-LONG-NAME-ALPHA", "abcdefghijklmnopq", "", "Ärger", "abcdefghijklmnoP",
                               "Bar-long-name-"};
    const QStringList sorted = {"", "abcdefghijklmnop", "abcdefghijklmnoP", "abcdefghijklmnopq", "b",
                                "Bar-long-name-", "bar-long-name-alpha", "BAR-LONG-NAME-ALPHA", "Bar-long-name-Zeta",
                                "Ärger", "ärger2"};   // ties keep the order they were added in
    for (const int column : {0, 1}) {
        SCOPED_TRACE(column);
        list.setSorted(false);
        list.ListItems().Clear();
        list.setSortKey(column);
        list.setSortOrder(lvwAscending);
        {
            ListRowsBuilder rows(list);
            for (int i = 0; i < added.size(); ++i) {
                const QByteArray text = added[i].toUtf8();
                const int row = rows.add(column == 0 ? text : QByteArray("same"), i, 1);
                if (column == 1) rows.setSubItem(row, 1, text);
            }
            rows.commit();
        }
        list.setSorted(true);
        EXPECT_EQ(shown(column), sorted);

        // "b" becomes "zz": it moves to just before the texts beyond ASCII.
        ListItem b = list.ListItems().FindByTag(int(added.indexOf("b")));
        if (column == 0) b.setText("zz");
        else b.setSubItems(1, "zz");
        list.setSortOrder(lvwDescending);
        list.setSortOrder(lvwAscending);
        QStringList changed = sorted;
        changed.removeAll("b");
        changed.insert(changed.indexOf("Ärger"), "zz");
        EXPECT_EQ(shown(column), changed);
    }
}

// Rows built in bulk into a list that does not sort stand after the list's own rows at the positions
// they were added in, also when rows are added on their own between two batches; each row holds
// exactly the sub-items written to it, whichever of them and in whichever order.
TEST_F(ListViewTest, RowsBuiltInBulkStandWhereTheyWereAddedWithTheSubItemsWrittenToThem)
{
    for (int n = 5; n <= 8; ++n) list.ColumnHeaders().Add(0, QString("UDF%1").arg(n - 4), QString("Field %1").arg(n - 4));
    addPerson("First", "", 1);
    struct Row { QByteArray text; std::vector<std::pair<int, QByteArray>> subs; } batch[] = {
        {"a", {{1, "a1"}}},
        {"b", {{3, "b3"}, {1, "b1"}}},             // a higher sub-item first
        {"c", {}},
        {"d", {{2, "d2"}, {7, "d7"}, {5, "d5"}}},   // grows past the sub-items written so far
        {"e", {{7, "e7"}}},
    };
    auto build = [&](int tagFrom) {
        ListRowsBuilder rows(list);
        for (const Row& r : batch) {
            const int row = rows.add(r.text, tagFrom + rows.count(), 1);
            for (const auto& [index, text] : r.subs) rows.setSubItem(row, index, text);
        }
        rows.commit();
    };
    build(10);
    addPerson("Between", "", 2);
    build(20);
    const QStringList expected = {"First", "a", "b", "c", "d", "e", "Between", "a", "b", "c", "d", "e"};
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(shown(0), expected);
    for (int i = 1; i <= list.ListItems().Count(); ++i) EXPECT_EQ(list.ListItems().Item(i).Index(), i);
    for (const int tagFrom : {10, 20}) {
        for (int b = 0; b < 5; ++b) {
            const ListItem row = list.ListItems().FindByTag(tagFrom + b);
            ASSERT_FALSE(row.isNull());
            EXPECT_EQ(row.Index(), (tagFrom == 10 ? 2 : 8) + b);
            for (int sub = 1; sub <= 7; ++sub) {
                QString value;
                for (const auto& [index, text] : batch[b].subs)
                    if (index == sub) value = QString::fromUtf8(text);
                EXPECT_EQ(row.SubItems(sub), value) << batch[b].text.constData() << " " << sub;
                EXPECT_EQ(list.view()->model()->index(row.Index() - 1, sub).data().toString(), value);
            }
        }
    }
}

} // namespace

namespace {

// Rows built in bulk keep their first texts as UTF-8 until they are read or changed: what is read back
// (the row's texts and sub-items, the view's cells, the sort) is what was written, whatever the text
// (empty, beyond ASCII, longer than the store's blocks), after texts changed on a row, after a refill
// into the rows and memory of the last Clear, next to a later batch and across a Clear during a batch.
TEST_F(ListViewTest, RowsBuiltInBulkReadBackTheTextsWrittenToThemThroughChangesAndRefills)
{
    const QString huge = QString(70000, QChar('h')) + QStringLiteral("-end");   // longer than a block
    struct Row { QString text, first, middle, id; } table[] = {
        {"Adams", "Ann", "M", "1"},
        {"", "", "", ""},
        {"Ärger", "Zoë", "😀", "2"},                                  // beyond ASCII, a surrogate pair
        {"same-prefix-long-B", "x", "", "3"},                        // ties past sixteen characters
        {"SAME-PREFIX-LONG-a", "y", "é", "4"},
        {huge, "z", huge, "5"},
    };
    auto build = [&](int tagFrom, const QString& suffix) {
        ListRowsBuilder rows(list);
        for (const Row& r : table) {
            const int row = rows.add((r.text + suffix).toUtf8(), tagFrom + rows.count(), 1);
            rows.setSubItem(row, 1, (r.first + suffix).toUtf8());
            if (!r.middle.isEmpty()) rows.setSubItem(row, 2, r.middle.toUtf8());
            rows.setSubItem(row, 3, r.id.toUtf8());
        }
        rows.commit();
    };
    auto expectRows = [&](int tagFrom, const QString& suffix) {
        for (int i = 0; i < int(std::size(table)); ++i) {
            SCOPED_TRACE(tagFrom + i);
            const ListItem row = list.ListItems().FindByTag(tagFrom + i);
            ASSERT_FALSE(row.isNull());
            EXPECT_EQ(row.Tag(), QVariant(tagFrom + i));
            EXPECT_EQ(row.SmallIcon(), QVariant(1));
            const QStringList want = {table[i].text + suffix, table[i].first + suffix, table[i].middle, table[i].id};
            for (int column = 0; column < 4; ++column) {
                EXPECT_EQ(column == 0 ? row.Text() : row.SubItems(column), want[column]) << column;
                EXPECT_EQ(list.view()->model()->index(row.Index() - 1, column).data().toString(), want[column]) << column;
            }
        }
    };

    build(10, {});
    expectRows(10, {});

    // Sorted on a column whose words were not taken while building: by its folded texts, ties kept.
    list.setSortKey(1);
    list.setSorted(true);
    EXPECT_EQ(shown(1), (QStringList{"", "Ann", "x", "y", "z", "Zoë"}));
    list.setSortKey(0);
    EXPECT_EQ(shown(0), (QStringList{"", "Adams", huge, "SAME-PREFIX-LONG-a", "same-prefix-long-B", "Ärger"}));

    // Texts changed on a row built in bulk are read back and sorted by their new value.
    ListItem adams = list.ListItems().FindByTag(10);
    adams.setText("zz Adams");
    adams.setSubItems(2, "");
    adams.setSubItems(1, "Änne");
    EXPECT_EQ(adams.Text(), "zz Adams");
    EXPECT_EQ(adams.SubItems(1), "Änne");
    EXPECT_EQ(adams.SubItems(2), "");
    EXPECT_EQ(adams.SubItems(3), "1");
    list.setSortOrder(lvwDescending);
    list.setSortOrder(lvwAscending);
    EXPECT_EQ(list.ListItems().Item(5).Text(), "zz Adams");

    // A later batch beside the first one, and a row of the list added on its own.
    build(30, " 2");
    addPerson("On its own", "Olaf", 99);
    EXPECT_EQ(list.ListItems().FindByTag(10).Text(), "zz Adams");
    table[0].text = "zz Adams";
    table[0].first = "Änne";
    table[0].middle = "";
    expectRows(10, {});
    table[0] = {"Adams", "Ann", "M", "1"};
    expectRows(30, " 2");
    EXPECT_EQ(list.ListItems().FindByTag(99).SubItems(1), "Olaf");

    // A refill writes into the memory of the rows and texts let go of; nothing of them is read back.
    list.ListItems().Clear();
    build(50, " 3");
    expectRows(50, " 3");
    EXPECT_EQ(list.ListItems().Count(), int(std::size(table)));

    // A batch open while the list is cleared keeps its texts.
    {
        ListRowsBuilder rows(list);
        const int row = rows.add("Kept", 70, 1);
        rows.setSubItem(row, 1, "Kept first");
        list.ListItems().Clear();
        rows.add(huge.toUtf8(), 71, 1);
        rows.commit();
    }
    EXPECT_EQ(list.ListItems().FindByTag(70).Text(), "Kept");
    EXPECT_EQ(list.ListItems().FindByTag(70).SubItems(1), "Kept first");
    EXPECT_EQ(list.ListItems().FindByTag(71).Text(), huge);
}

// Sub-items beyond the store are strings of the row's own, which a refill writes its texts into: one it
// leaves unwritten reads empty (asked for, shown, sorted on), whatever the row held before, and in the
// refill after it too.
TEST_F(ListViewTest, SubItemsARefillLeavesUnwrittenReadEmpty)
{
    auto& cols = list.ColumnHeaders();
    for (const char* key : {"F4", "F5", "F6"}) cols.Add(0, key, key);
    constexpr int kRows = 3000;
    // Which of sub-items 4 to 6 each fill writes on row i.
    using Writes = bool (*)(int i, int sub);
    auto fill = [&](const char* prefix, Writes writes) {
        list.ListItems().Clear();
        ListRowsBuilder rows(list);
        for (int i = 0; i < kRows; ++i) {
            const int row = rows.add(QByteArray("Row ") + QByteArray::number(100000 + i), i, 1);
            for (int sub = 4; sub <= 6; ++sub)
                if (writes(i, sub)) rows.setSubItem(row, sub, QByteArray(prefix) + QByteArray::number(sub) + "-" + QByteArray::number(i));
        }
        rows.commit();
    };
    auto expect = [&](const char* prefix, Writes writes) {
        int wrong = 0;
        auto* model = list.view()->model();
        for (int p = 1; p <= kRows; ++p) {
            const ListItem row = list.ListItems().Item(p);
            const int i = row.Tag().toInt();
            for (int sub = 4; sub <= 6; ++sub) {
                const QString want = writes(i, sub) ? QStringLiteral("%1%2-%3").arg(QLatin1String(prefix)).arg(sub).arg(i) : QString();
                if (row.SubItems(sub) != want || model->index(p - 1, sub).data().toString() != want) ++wrong;
            }
        }
        return wrong;
    };
    const Writes all = [](int, int) { return true; };
    const Writes some = [](int i, int sub) { return (sub == 4 && i % 3 == 0) || (sub == 6 && i % 3 == 1); };
    const Writes others = [](int i, int sub) { return sub == 5 && i % 2 == 0; };

    fill("a", all);
    EXPECT_EQ(expect("a", all), 0);
    fill("b", some);
    EXPECT_EQ(expect("b", some), 0);
    // Sorted on a sub-item most rows leave unwritten: those come first, with nothing of the first fill.
    list.setSortKey(6);
    list.setSorted(true);
    EXPECT_EQ(list.ListItems().Item(kRows - kRows / 3).SubItems(6), "");
    EXPECT_EQ(list.ListItems().Item(kRows - kRows / 3 + 1).SubItems(6), "b6-1");
    EXPECT_EQ(list.ListItems().Item(kRows).SubItems(6), "b6-997");
    EXPECT_EQ(expect("b", some), 0);
    // A sub-item written through a row of the refill reads back; the others stay empty.
    ListItem row = list.ListItems().FindByTag(2);
    row.setSubItems(5, "set");
    EXPECT_EQ(row.SubItems(5), "set");
    EXPECT_EQ(row.SubItems(4), "");
    list.setSorted(false);
    list.setSortKey(0);
    fill("c", others);
    EXPECT_EQ(expect("c", others), 0);
}

// A batch's texts fill many of the store's blocks: every row reads back its own, in its first fill
// and in a refill of fewer rows with other texts.
TEST_F(ListViewTest, RowsBuiltInBulkReadBackTheirTextsAcrossTheStoresBlocks)
{
    auto text = [](int i, int fill) { return QStringLiteral("%1 %2").arg(QString(i % 37 + 1, QChar('a' + fill))).arg(i); };
    for (const auto& [rowsCount, fill] : {std::pair{20000, 0}, std::pair{15000, 1}}) {
        list.ListItems().Clear();
        {
            ListRowsBuilder rows(list);
            for (int i = 0; i < rowsCount; ++i) {
                const int row = rows.add(text(i, fill).toUtf8(), i, 1);
                rows.setSubItem(row, 3, QByteArray::number(i));
            }
            rows.commit();
        }
        ASSERT_EQ(list.ListItems().Count(), rowsCount);
        int wrong = 0;
        for (int i = 1; i <= rowsCount; ++i) {
            const ListItem row = list.ListItems().Item(i);
            if (row.Text() != text(i - 1, fill) || row.SubItems(3) != QString::number(i - 1)) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << rowsCount;
    }
}

// Rows held past the Clear of a large list are gone, whichever way the list lets go of its rows
// (kept for the refill to write into, or let go of whole): held, removed before, added on their own;
// the refill reads back only its own values.
TEST_F(ListViewTest, RowsHeldPastTheClearOfALargeListAreGone)
{
    const QByteArray huge(70000, 'h');   // longer than a block of the store: a text of the row's own
    struct Case {
        const char* name;
        bool ownText;
        QVariant builtTag;    // given to row 9 as it is built
        QVariant laterTag;    // given to row 9 through a ListItem
    } cases[] = {
        {"texts in the store", false, {}, {}},
        {"a text of its own", true, {}, {}},
        {"a Tag let go of on the GUI thread, built", false, QVariant(QColor(Qt::red)), {}},
        {"a Tag let go of on the GUI thread, set", false, {}, QVariant(QColor(Qt::red))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ListItems().Clear();
        ListItem added = list.ListItems().Add(0, "added", "Added");
        {
            ListRowsBuilder rows(list);
            for (int i = 0; i < 5000; ++i) {
                const QByteArray text = i == 7 && c.ownText ? huge : QByteArray("Row ") + QByteArray::number(i);
                const int row = rows.add(text, i == 9 && c.builtTag.isValid() ? c.builtTag : QVariant(i), 1);
                rows.setSubItem(row, 3, QByteArray::number(i));
            }
            rows.commit();
        }
        if (c.laterTag.isValid()) list.ListItems().FindByTag(9).setTag(c.laterTag);
        ListItem held = list.ListItems().FindByTag(5);
        ListItem removed = list.ListItems().FindByTag(6);
        list.ListItems().Remove(removed);
        list.ListItems().FindByTag(8).setSelected(true);   // a row handed out and let go of before the Clear
        list.ListItems().Clear();

        for (const ListItem* gone : {&held, &removed, &added}) {
            EXPECT_FALSE(gone->isValid());
            EXPECT_EQ(errorOf([&] { gone->Text(); }), err::ControlDeleted);
        }
        {
            ListRowsBuilder rows(list);
            for (int i = 0; i < 3000; ++i) rows.add(QByteArray("New ") + QByteArray::number(i), 10000 + i, 2);
            rows.commit();
        }
        ASSERT_EQ(list.ListItems().Count(), 3000);
        EXPECT_FALSE(list.ListItems().FindByTag(5));
        EXPECT_TRUE(list.SelectedItems().isEmpty());
        int wrong = 0;
        for (int i = 1; i <= 3000; ++i) {
            const ListItem row = list.ListItems().Item(i);
            if (row.Text() != QStringLiteral("New %1").arg(i - 1) || row.Tag() != QVariant(9999 + i) || row.SmallIcon() != QVariant(2)
                || !row.SubItems(3).isEmpty() || !row.Key().isEmpty())
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_FALSE(held.isValid());
    }
}

// A row held past its list's end is gone, as a row held past a Clear is: its use raises, nothing is
// read from the memory the list's texts were in.
TEST(ListViewRowsHeld, ARowBuiltInBulkHeldPastItsListsEndRaisesOnUse)
{
    ListItem held;
    {
        auto list = std::make_unique<ListView>();
        list->ColumnHeaders().Add(0, "LastName", "Last Name");
        list->ColumnHeaders().Add(0, "FirstName", "First Name");
        ListRowsBuilder rows(*list);
        const int row = rows.add("Held", 1, 1);
        rows.setSubItem(row, 1, "Hal");
        rows.commit();
        held = list->ListItems().FindByTag(1);
        ASSERT_EQ(held.SubItems(1), "Hal");
    }
    EXPECT_FALSE(held.isValid());
    EXPECT_EQ(errorOf([&] { held.Text(); }), err::ControlDeleted);
    EXPECT_EQ(errorOf([&] { held.SubItems(1); }), err::ControlDeleted);
}

} // namespace
