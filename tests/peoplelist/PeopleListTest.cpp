// The people list procedures on a list laid out as the main window's: the special rows by scope, the
// person rows and their user-defined field columns, and the selection counts.
#include "PeopleFixture.h"

#include "core/AppState.h"
#include "folders/PersonSearchNodes.h"
#include "mainview/PeopleList.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TreeView.h"
#include "support/ComponentHelpers.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace mPublic;

// Three persons share one group, two of them also a folder, and one list is filled from tree
// nodes. The ids rise in the order of creation (zed, able, baker), whereas the list shows able,
// baker, zed, so expectations on sorted tags and on list order differ.
class PeopleListTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        if (HasFatalFailure()) return;
        group = addGroup(QStringLiteral("Crew"));
        folder = addFolder(QStringLiteral("Deck"), group);
        // Exactly fourteen values, with text in fields 1, 2 and 14. This lets a test check both
        // ends of the field columns: SubItems(4) for field 1 and SubItems(17) for field 14.
        zed = addPerson(QStringLiteral("Zed"), QStringLiteral("Zoe"), QStringLiteral("Z"), {group}, {folder},
                        {QStringLiteral("E-1"), QStringLiteral("Ops"), QString(), QString(), QString(), QString(), QString(),
                         QString(), QString(), QString(), QString(), QString(), QString(), QStringLiteral("last field")});
        // The lower-case initial matters: a comparison by character code would put this name after
        // Zed, so the expected first place depends on ignoring letter case.
        able = addPerson(QStringLiteral("able"), QStringLiteral("Al"), {}, {group});
        baker = addPerson(QStringLiteral("Baker"), QStringLiteral("Bo"), {}, {group}, {folder});
        // This global limits what ROOT lists. With the test's group alone allowed, ROOT and the
        // group node give the same three persons.
        core::AllowedPersonGroupIds = {group};
        tree = makeTree({group}, {folder});
        list = makePeopleList();
    }

    // Builds a new query for each call but reuses the list, so columns, sort settings and the
    // previous rows are what the next fill starts from. An empty key passes a default Node, which
    // stands for no scope.
    void fill(const QString& key, bool noSpecialRows = false)
    {
        auto query = mPersonFolderSupport::NewPersonQuery();
        mPersonFolderSupport::SetQueryFromNode(*query, key.isEmpty() ? controls::Node() : tree->Nodes().Item(key));
        LoadPeopleListV3(*list, *query, noSpecialRows);
    }

    // The item returned for a tag that is not listed tests as false, which the tests use to check
    // that a person is absent.
    controls::ListItem row(int32_t tag) { return list->ListItems().FindByTag(tag); }

    int32_t group = 0, folder = 0, zed = 0, able = 0, baker = 0;
    std::unique_ptr<controls::TreeView> tree;
    std::unique_ptr<controls::ListView> list;
};

TEST_F(PeopleListTest, SpecialRowsComeFirstByTheKindOfScope)
{
    // Group scopes offer all four special rows; a folder scope offers just the two for adding a
    // person.
    const QVector<int32_t> groupSpecial{PRT_AddPerson, PRT_AddPersonFromTemplate, PRT_UnassignedCredentials, PRT_GuestCredentials};
    const QVector<int32_t> folderSpecial{PRT_AddPerson, PRT_AddPersonFromTemplate};
    struct Case {
        QString key;
        bool noSpecialRows;
        QVector<int32_t> special;   // ahead of the persons (their leading blank sorts them first)
        QVector<int32_t> persons;   // then sorted ascending by last name, letter case aside
    } cases[] = {
        {QStringLiteral("PG%1").arg(group), false, groupSpecial, {able, baker, zed}},
        {QStringLiteral("ROOT"), false, groupSpecial, {able, baker, zed}},
        {QStringLiteral("PF%1").arg(folder), false, folderSpecial, {baker, zed}},
        {QStringLiteral("PG%1").arg(group), true, {}, {able, baker, zed}},
        {QStringLiteral("SEARCH"), true, {}, {}},
        {QString(), false, {}, {}},   // no scope: nothing at all, not even the special rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.key).arg(c.noSpecialRows).toStdString());
        fill(c.key, c.noSpecialRows);
        const QVector<int32_t> tags = tagsOf(*list);
        // Fatal, because the slices below assume this split. For the group node it is 4 special
        // rows plus 3 persons, so 7 tags with the persons starting at index 4.
        ASSERT_EQ(tags.size(), c.special.size() + c.persons.size());
        QVector<int32_t> special = tags.mid(0, c.special.size());
        // The order among the special rows depends on their message texts, so both sides are
        // sorted and compared as sets. The persons are compared in list order.
        std::sort(special.begin(), special.end());
        QVector<int32_t> expectedSpecial = c.special;
        std::sort(expectedSpecial.begin(), expectedSpecial.end());
        EXPECT_EQ(special, expectedSpecial);
        EXPECT_EQ(tags.mid(c.special.size()), c.persons);
        EXPECT_TRUE(list->SelectedItems().isEmpty());
        // These hold for each case, including the one without a scope: a fill that finds nothing
        // must still leave the list shown and sorted.
        EXPECT_TRUE(list->Visible());
        EXPECT_TRUE(list->Sorted());
    }
}

TEST_F(PeopleListTest, SpecialRowsCarryTheirTextsAndPictures)
{
    fill(QStringLiteral("PG%1").arg(group));
    struct Case { int32_t tag; int32_t message; int image; } cases[] = {
        {PRT_AddPerson, 3040, 9},
        {PRT_AddPersonFromTemplate, 3309, 9},
        {PRT_UnassignedCredentials, 3310, 3},
        {PRT_GuestCredentials, 3311, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The expected text is taken from the host by message number, so a change of wording does
        // not break the test, while a missing blank does.
        EXPECT_EQ(row(c.tag).Text(), QStringLiteral(" ") + text(c.message));
        EXPECT_EQ(row(c.tag).SmallIcon().toInt(), c.image);
    }
    EXPECT_EQ(row(zed).SmallIcon().toInt(), 1);
}

TEST_F(PeopleListTest, PersonRowsShowNamesIdAndFieldValuesWithTheSummary)
{
    // Summary on comes first, so the second pass refills rows that already hold field values. It
    // fails if the old values stay in the cells.
    for (bool summary : {true, false}) {
        SCOPED_TRACE(summary);
        core::ShowUDFSummary = summary;
        fill(QStringLiteral("PG%1").arg(group));
        const controls::ListItem r = row(zed);
        EXPECT_EQ(r.Text(), QStringLiteral("Zed"));
        EXPECT_EQ(r.SubItems(1), QStringLiteral("Zoe"));
        EXPECT_EQ(r.SubItems(2), QStringLiteral("Z"));
        EXPECT_EQ(r.SubItems(3), QString::number(zed));
        // Field n stands at SubItems(n + 3), after first name, middle name and id at 1 to 3. The
        // columns remain when the summary is off; just their cells are empty.
        EXPECT_EQ(r.SubItems(4), summary ? QStringLiteral("E-1") : QString());
        EXPECT_EQ(r.SubItems(5), summary ? QStringLiteral("Ops") : QString());
        EXPECT_EQ(r.SubItems(17), summary ? QStringLiteral("last field") : QString());
    }
}

// A fill ends in the order of the list's sort column and direction, the column's text compared without
// regard to letter case (a missing name as the empty text); a refill into the rows of the previous fill
// gives the same.
TEST_F(PeopleListTest, PersonsStandInTheOrderOfTheSortColumn)
{
    const int32_t bakerToo = addPerson(QStringLiteral("bakes"), QStringLiteral("alf"), QStringLiteral("b"), {group});
    // The underscore fixes which case the comparison folds to. It sorts before the small letters
    // but after the capitals, so B_ird comes ahead of Baker only if both are compared in lower
    // case.
    const int32_t bird = addPerson(QStringLiteral("B_ird"), QStringLiteral("Ann"), QStringLiteral("A"), {group});
    const int32_t nameless = addPerson(QStringLiteral("x"), QStringLiteral("Zack"), QStringLiteral("c"), {group});
    // A null last name counts as empty text, which puts this person first in ascending order and
    // last in descending order.
    hostDb().Execute(QStringLiteral("update Users set LastName = null where HostUserId = ?"), {nameless});
    // Ab here and ac for baker differ in case at the first letter. Compared by character code, the
    // Z of zed would fall between them; ignoring case gives A, Ab, ac, b, c, Z.
    hostDb().Execute(QStringLiteral("update Users set MiddleName = 'Ab' where HostUserId = ?"), {able});
    hostDb().Execute(QStringLiteral("update Users set MiddleName = 'ac' where HostUserId = ?"), {baker});
    struct Case {
        int sortKey;   // 0 the last name, 1 the first, 2 the middle name
        controls::ListSortOrder order;
        QVector<int32_t> persons;
    } cases[] = {
        {0, controls::lvwAscending, {nameless, able, bird, baker, bakerToo, zed}},
        {0, controls::lvwDescending, {zed, bakerToo, baker, bird, able, nameless}},
        {1, controls::lvwAscending, {able, bakerToo, bird, baker, nameless, zed}},
        {2, controls::lvwAscending, {bird, able, baker, bakerToo, nameless, zed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("sort key %1 order %2").arg(c.sortKey).arg(int(c.order)).toStdString());
        list->setSortKey(c.sortKey);
        list->setSortOrder(c.order);
        // The first pass starts from rows left in the order of the previous case, the second from
        // rows already in the right order. Both must end the same.
        for (int refill = 0; refill < 2; ++refill) {
            // Special rows are left out, so the tags are the persons alone and the whole list can
            // be compared in order.
            fill(QStringLiteral("PG%1").arg(group), true);
            EXPECT_EQ(tagsOf(*list), c.persons) << refill;
        }
    }
}

TEST_F(PeopleListTest, FieldColumnsTakeTheCaptionsOfFieldsOneToFourteen)
{
    auto& headers = list->ColumnHeaders();
    // Four fixed columns plus fourteen field columns.
    ASSERT_EQ(headers.Count(), 18);
    auto rs = hostDb().Execute(QStringLiteral("select FieldNo, caption from UserDefinedFieldSetup where FieldNo < 15 order by FieldNo"));
    for (; !rs.EOF_(); rs.MoveNext()) {
        const int n = rs.Fields(0).toInt();
        // Headers count from 1 and the fixed columns take 1 to 4, so field 1 is column 5 and field
        // 14 is column 18.
        EXPECT_EQ(headers.Item(n + 4).Key(), QStringLiteral("UDF%1").arg(n));
        EXPECT_EQ(headers.Item(n + 4).Text(), rs.Fields(1).toString());
    }
    // New captions reach the columns on a refresh; fields beyond 14 are no columns.
    hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set caption = 'Badge No' where FieldNo = 1"));
    hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set caption = 'Remarks' where FieldNo = 14"));
    // Taking the highest number plus one avoids a clash with an existing field.
    hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Tab)"
                                    " select max(FieldNo) + 1, 'Extra', -1, 1 from UserDefinedFieldSetup"));
    // The refresh has to rewrite captions in place. Adding the field columns again would take the
    // count from 18 to 32.
    LoadPeopleListHeader(*list, true);
    EXPECT_EQ(headers.Count(), 18);
    EXPECT_EQ(headers.Item(5).Text(), QStringLiteral("Badge No"));
    EXPECT_EQ(headers.Item(18).Text(), QStringLiteral("Remarks"));
    EXPECT_EQ(headers.Item(1).Text(), QStringLiteral("Last Name"));
}

TEST_F(PeopleListTest, TheSelectCountSeesOnlyPersonRows)
{
    fill(QStringLiteral("PG%1").arg(group));
    // Special rows never add to the count: a special row together with zed gives 1. Stopping at
    // two caps three selected persons at 2.
    struct Case {
        QVector<int32_t> selected;
        bool stopAtTwo;
        int16_t count;
    } cases[] = {
        {{}, false, 0},
        {{PRT_AddPerson, PRT_GuestCredentials}, false, 0},
        {{PRT_AddPerson, zed}, false, 1},
        {{able, baker, zed}, false, 3},
        {{able, baker, zed}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.size());
        // In a multi-select list, setSelected adds to the selection, so rows of the previous case
        // would otherwise be counted too.
        ClearAllSelectedListItems(*list);
        EXPECT_TRUE(list->SelectedItems().isEmpty());
        for (int32_t tag : c.selected) row(tag).setSelected(true);
        EXPECT_EQ(GetSelectCount(*list, c.stopAtTwo), c.count);
    }
    // A list that allows one selected row counts any row.
    list->setMultiSelect(false);
    // The same guest row counts 0 in the multi-select case above and 1 here, so callers in
    // single-select mode cannot take a count of 1 to mean a person.
    list->setSelectedItem(row(PRT_GuestCredentials));
    EXPECT_EQ(GetSelectCount(*list, false), 1);
    // A default ListItem clears the selection.
    list->setSelectedItem(controls::ListItem());
    EXPECT_EQ(GetSelectCount(*list, false), 0);
}

TEST_F(PeopleListTest, ManyPersonsStopTheCountAtTwo)
{
    // Each addPerson here issues 17 inserts: one user, two memberships and fourteen values. One
    // transaction around the 8500 statements saves a commit for each.
    hostDb().BeginTrans();
    for (int i = 0; i < 500; ++i) addPerson(QStringLiteral("Many%1").arg(i), QStringLiteral("M"), {}, {group});
    hostDb().CommitTrans();
    fill(QStringLiteral("PG%1").arg(group));
    // Selects the special rows as well, so 507 rows are selected.
    for (int i = 1; i <= list->ListItems().Count(); ++i) list->ListItems().Item(i).setSelected(true);
    EXPECT_EQ(GetSelectCount(*list, true), 2);
    // The 500 added here plus the three from SetUp; the four special rows are not counted.
    EXPECT_EQ(GetSelectCount(*list, false), 503);
}

TEST_F(PeopleListTest, DeletingTakesTheFirstRowOfThePerson)
{
    fill(QStringLiteral("PG%1").arg(group));
    DeletePersonFromPersonList(*list, baker);
    DeletePersonFromPersonList(*list, 424242);   // not listed: nothing happens
    // personTagsOf sorts by id, and zed was created before able.
    EXPECT_EQ(personTagsOf(*list), (QVector<int32_t>{zed, able}));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

} // namespace

TEST_F(PeopleListTest, AMissingColumnIsReportedOnceAndTheFillGoesOn)
{
    // Removing the third column moves the later ones up by one, so the id column goes from
    // position 4 to 3.
    list->ColumnHeaders().Remove(QStringLiteral("MiddleName"));
    fill(QStringLiteral("PG%1").arg(group), true);
    // Three person rows are filled and each lacks the column, yet a single report is expected.
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("mPublic.SetPersonRow")});
    EXPECT_EQ(personTagsOf(*list), (QVector<int32_t>{zed, able, baker}));
    // Every row has its name, id and first name all the same.
    ASSERT_TRUE(row(baker));
    EXPECT_EQ(row(baker).Text(), QStringLiteral("Baker"));
    EXPECT_EQ(row(baker).SubItems(1), QStringLiteral("Bo"));
    // The position is looked up by key because it has shifted: Index is now 3, so the id is read
    // from SubItems(2). A fixed 3 would hit the first field column.
    EXPECT_EQ(row(baker).SubItems(list->ColumnHeaders().Item(QStringLiteral("HostUserId")).Index() - 1), QString::number(baker));
}

// A group holding most of the site: on SQLite the values are then read for the whole site in one pass.
// On either engine each value reaches its own person's row; persons outside the scope and fields above
// 14 stay out.
TEST_F(PeopleListTest, FieldValuesReachTheirOwnPersonsInALargeGroup)
{
    constexpr int many = 2100;
    // Gives the ids 500001 to 502100, far above those that nextId_ hands out, so the two ranges
    // cannot collide here.
    constexpr int32_t base = 500000;
    // Counts from 1 to the bound limit. Its placeholder comes first in the text, so many has to
    // lead each parameter list below.
    const QString numbers = QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) ");
    auto& c = hostDb();
    c.BeginTrans();
    c.Execute(numbers + QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, IsPersonTemplate)"
                                       " select ? + n, 'Many', 'P' || n, '', 0 from s"),
              {many, base});
    c.Execute(numbers + QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) select ?, ? + n from s"),
              {many, group, base});
    // Fifteen values for each person, 31500 rows, each naming its owner and field: person 777 has
    // v777-3 in field 3. A value in the wrong row or column therefore shows up as a mismatch, and
    // field 15 provides the value that must stay out.
    c.Execute(QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < ?), "
                             "f(f) as (select 1 union all select f + 1 from f where f < 15) "
                             "insert into UserDefinedFields (UserID, FieldNo, Value) select ? + n, f, 'v' || n || '-' || f from s cross join f"),
              {many, base});
    c.CommitTrans();
    // Has a value but no membership in the tested group, so neither the person nor out-1 may reach
    // the list.
    const int32_t outsider = addPerson(QStringLiteral("Outside"), QStringLiteral("Olga"), {}, {}, {}, {QStringLiteral("out-1")});
    core::ShowUDFSummary = true;
    fill(QStringLiteral("PG%1").arg(group), true);

    EXPECT_TRUE(boxes.messages().isEmpty());
    // The bulk persons plus zed, able and baker, 2103 in all; special rows are switched off for
    // this fill.
    ASSERT_EQ(list->ListItems().Count(), many + 3);
    EXPECT_FALSE(row(outsider));
    for (int n : {1, 777, many}) {
        SCOPED_TRACE(n);
        const controls::ListItem r = row(base + n);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.SubItems(1), QStringLiteral("P%1").arg(n));
        for (int f = 1; f <= 14; ++f) EXPECT_EQ(r.SubItems(3 + f), QStringLiteral("v%1-%2").arg(n).arg(f));
    }
    EXPECT_EQ(row(zed).SubItems(4), QStringLiteral("E-1"));
    EXPECT_EQ(row(zed).SubItems(17), QStringLiteral("last field"));
    // able has fourteen value rows without text, so a value here would have come from another
    // person.
    EXPECT_TRUE(row(able).SubItems(4).isEmpty());
}
