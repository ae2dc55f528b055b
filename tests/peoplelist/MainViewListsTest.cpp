// The people and credential lists in the running main window: a node's selection fills the people list,
// the quick-find scope, the caption and the remembered node; single rows follow the selected node's
// scope; a click on a row of credentials without owner lists them; the status bar counts.
#include "mainview/MainViewFixture.h"

#include "mainview/CredentialList.h"
#include "mainview/PeopleList.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace mainview_test;

namespace {

// Expected people are read from the link tables of the demo site and compared with the Tags in the
// window's lists, so no person ids are written into the tests. Most changes go straight to the
// database, and the window is then expected to pick them up through a click or an mPublic call.
class MainViewListsTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        if (HasFatalFailure()) return;
        // The credentials of the test's own only.
        hostDb().Execute(QStringLiteral("delete from UserCredentialFunctions"));
        hostDb().Execute(QStringLiteral("delete from HostAccessEvents"));
        // The exact row and status bar counts below rely on no credentials being left from the
        // demo site.
        hostDb().Execute(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
    }

    QVector<int32_t> members(const QString& table, const QString& column, int32_t id)
    {
        QVector<int32_t> ids;
        // Table and column names cannot be bound as parameters, so they are put into the text and
        // only the id is bound. Person templates are left out, and the order by id matches the
        // sorted result of tags().
        auto rs = hostDb().Execute(QStringLiteral("select m.HostUserID from %1 m inner join Users u on u.HostUserId = m.HostUserID"
                                                  " where m.%2 = ? and u.IsPersonTemplate = 0 order by m.HostUserID")
                                       .arg(table, column),
                                   {id});
        for (; !rs.EOF_(); rs.MoveNext()) ids.append(rs.Fields(0).toInt());
        return ids;
    }
    QVector<int32_t> groupMembers(int32_t group) { return members(QStringLiteral("PersonGroupsToPersons"), QStringLiteral("PersonGroupID"), group); }
    QVector<int32_t> folderMembers(int32_t folder) { return members(QStringLiteral("PersonFoldersToPersons"), QStringLiteral("PersonFolderID"), folder); }

    // The Tags of the people list: the special rows as a sorted set, the person rows sorted.
    static QVector<int32_t> tags(const controls::ListView& list, bool special)
    {
        // A Tag of 0 or less counts as special and a positive one as a person: Tags -2, 17, -1 and
        // 5 give {-2, -1} or {5, 17}. A row without a Tag reads as 0 and so lands among the
        // special ones, where the comparison fails.
        QVector<int32_t> out;
        for (int i = 1; i <= list.ListItems().Count(); ++i) {
            const int32_t tag = list.ListItems().Item(i).Tag().toInt();
            if ((tag <= 0) == special) out.append(tag);
        }
        // Sorting makes the comparison independent of the order on screen, so tests using this do
        // not check that order.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Calls the window's method directly, while click() goes through the fixture's pressNode().
    void select(const QString& key) { window().SelectNode(tree().Nodes().Item(key)); }
    void click(const QString& key) { pressNode(key); }
    controls::ListView& people() { return *window().lvwPeople; }
    controls::ListView& credentials() { return *window().lvwCredentials; }
    QString text(int32_t message, const QString& s1 = {}) { return host->GRS(message, s1, {}, {}, {}, {}, {}, {}, {}, {}); }

    // A group with a folder holding at least one person, from the demo site.
    void findGroupWithFolder(int32_t& group, int32_t& folder)
    {
        // Group 1 is left out, and ordering by folder id makes the choice the same on every run.
        // The results come back by reference because a gtest ASSERT needs a function returning
        // void.
        auto rs = hostDb().Execute(QStringLiteral("select f.GroupID, f.PersonFolderID from PersonFolders f where f.GroupID <> 1"
                                                  " and exists (select 1 from PersonFoldersToPersons m where m.PersonFolderID = f.PersonFolderID)"
                                                  " order by f.PersonFolderID"));
        ASSERT_FALSE(rs.EOF_());
        group = rs.Fields(0).toInt();
        folder = rs.Fields(1).toInt();
    }
};

// Written in ascending order, as tags() returns them. The rows -1 and -2, for unassigned and guest
// credentials, appear under a group but not under a folder.
const QVector<int32_t> kGroupSpecial{-99, -98, -2, -1};
const QVector<int32_t> kFolderSpecial{-99, -98};

TEST_F(MainViewListsTest, ANodeClickListsItsPeopleAndScopesQuickFind)
{
    startComponent();
    int32_t group = 0, folder = 0;
    findGroupWithFolder(group, folder);
    auto& quickFind = *window().PelmarkQuickFind1;

    click(QStringLiteral("PG%1").arg(group));
    EXPECT_EQ(tags(people(), true), kGroupSpecial);
    EXPECT_EQ(tags(people(), false), groupMembers(group));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tessivar - ") + tree().Nodes().Item(QStringLiteral("PG%1").arg(group)).FullPath());
    EXPECT_EQ(window().CurrentNodeKey(), QStringLiteral("PG%1").arg(group));
    EXPECT_TRUE(quickFind.SearchEnabled());

    // The list still holds the group's rows at this point, so the checks also show that -1, -2 and
    // the members outside the folder are removed.
    click(QStringLiteral("PF%1").arg(folder));
    EXPECT_EQ(tags(people(), true), kFolderSpecial);
    EXPECT_EQ(tags(people(), false), folderMembers(folder));
    EXPECT_EQ(window().CurrentNodeKey(), QStringLiteral("PF%1").arg(folder));

    // All groups are searched, never listed.
    click(QStringLiteral("ROOT"));
    // The folder's rows were listed just before, so a count of 0 means the click emptied the list.
    EXPECT_EQ(people().ListItems().Count(), 0);
    EXPECT_FALSE(quickFind.SearchEnabled());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tessivar - ") + tree().Nodes().Item(QStringLiteral("ROOT")).FullPath());

    // The search node lists its results without special rows (none before a search).
    click(QStringLiteral("SEARCH"));
    EXPECT_EQ(people().ListItems().Count(), 0);
    EXPECT_TRUE(quickFind.SearchEnabled());
    // Message boxes are collected by the fixture, so one raised by any of the clicks above would
    // show up here.
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(MainViewListsTest, QuickFindLooksOnlyWithinTheSelectedNode)
{
    startComponent();
    int32_t group = 0, folder = 0;
    findGroupWithFolder(group, folder);
    // A last name only a member outside the folder has.
    const int32_t outside = groupMembers(group).constLast();
    const int32_t inside = folderMembers(folder).constFirst();
    // Both people get the same last name, so the typed "Quen" matches either of them and only the
    // folder's scope can separate them.
    hostDb().Execute(QStringLiteral("update Users set LastName = 'Quenfield' where HostUserId in (?, ?)"), {outside, inside});
    // The member picked from the group may also be in a folder, so all of that person's folder
    // links are removed.
    hostDb().Execute(QStringLiteral("delete from PersonFoldersToPersons where HostUserID = ?"), {outside});
    click(QStringLiteral("PF%1").arg(folder));
    auto& quickFind = *window().PelmarkQuickFind1;
    QTest::keyClicks(quickFind.textBox(), QStringLiteral("Quen"));
    // Lets queued events run after the typing, before the results are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(quickFind.ResultKeys(), QStringList{QString::number(inside)});
}

TEST_F(MainViewListsTest, SingleRowsFollowTheScopeOfTheSelectedNode)
{
    startComponent();
    int32_t group = 0, folder = 0;
    findGroupWithFolder(group, folder);
    select(QStringLiteral("PF%1").arg(folder));
    // A copy taken before the changes below. It is still needed afterwards to find a group member
    // who was not in the folder.
    const QVector<int32_t> listed = folderMembers(folder);
    ASSERT_FALSE(listed.isEmpty());
    const int32_t leaving = listed.first();
    // A member of the group who is not in the folder.
    int32_t joining = 0;
    // The loop does not stop at the first match, so the last one is used; which one does not
    // matter. If there is none, joining stays 0 and the test ends at the assertion.
    for (int32_t id : groupMembers(group))
        if (!listed.contains(id)) joining = id;
    ASSERT_NE(joining, 0);

    hostDb().Execute(QStringLiteral("delete from PersonFoldersToPersons where HostUserID = ? and PersonFolderID = ?"), {leaving, folder});
    // The update compares the database with the selected node. A listed person no longer in the
    // folder loses the row, an unlisted one now in it gets a row, and a listed one still in it
    // gets new texts. The database must therefore be changed before the call.
    mPublic::UpdatePersonInPersonList(people(), leaving);
    EXPECT_FALSE(people().ListItems().FindByTag(leaving));

    hostDb().Execute(QStringLiteral("insert into PersonFoldersToPersons (PersonFolderID, HostUserID) values (?, ?)"), {folder, joining});
    hostDb().Execute(QStringLiteral("update Users set LastName = 'Newcomer' where HostUserId = ?"), {joining});
    mPublic::UpdatePersonInPersonList(people(), joining);
    ASSERT_TRUE(people().ListItems().FindByTag(joining));
    EXPECT_EQ(people().ListItems().FindByTag(joining).Text(), QStringLiteral("Newcomer"));

    // Renamed while listed: the row follows.
    hostDb().Execute(QStringLiteral("update Users set LastName = 'Renamed', FirstName = 'Rita' where HostUserId = ?"), {joining});
    mPublic::UpdatePersonInPersonList(people(), joining);
    EXPECT_EQ(people().ListItems().FindByTag(joining).Text(), QStringLiteral("Renamed"));
    EXPECT_EQ(people().ListItems().FindByTag(joining).SubItems(1), QStringLiteral("Rita"));

    // Neither listed nor in scope: nothing changes.
    const int before = people().ListItems().Count();
    mPublic::UpdatePersonInPersonList(people(), leaving);
    mPublic::AddPersonToPersonList(people(), leaving);
    EXPECT_EQ(people().ListItems().Count(), before);

    // Adding does not look for the row: a listed person is added again.
    mPublic::AddPersonToPersonList(people(), joining);
    // Exactly two rows also shows that the earlier updates had left only one. A caller that cannot
    // rule out an existing row has to use UpdatePersonInPersonList().
    EXPECT_EQ(people().ListItems().FindAllByTag(joining).size(), 2);
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(MainViewListsTest, ARowOfCredentialsWithoutOwnerListsThem)
{
    // The owner ids -1 and -2 are also the Tags of the matching rows in the people list, which is
    // why one number in the cases below serves for both.
    const QVariant unassigned = hostDb().ExecuteScalar(
        QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription) values (-1, 0, 2, 'Spare') returning CredentialId"));
    const QVariant guest = hostDb().ExecuteScalar(
        QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription) values (-2, 0, 2, 'Visitor') returning CredentialId"));
    startComponent();
    int32_t group = 0, folder = 0;
    findGroupWithFolder(group, folder);
    click(QStringLiteral("PG%1").arg(group));

    struct Case { int32_t row; int32_t credential; } cases[] = {{-1, unassigned.toInt()}, {-2, guest.toInt()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        people().setSelectedItem(people().ListItems().FindByTag(c.row));
        // Selecting a row in code is followed by the Click signal explicitly, as the credentials
        // are expected in answer to the click.
        emit people().Click();
        EXPECT_TRUE(credentials().Visible());
        // Two special rows and one credential. The second case fills the same list again, so the
        // credential of the first must be gone.
        ASSERT_EQ(credentials().ListItems().Count(), 3);
        EXPECT_EQ(credentials().ListItems().Item(3).Tag().toInt(), c.credential);
        EXPECT_TRUE(credentials().ListItems().Item(3).Selected());
    }
    // Another node: the credentials shown go.
    click(QStringLiteral("PF%1").arg(folder));
    // The selected row -2 does not exist under a folder, so its credentials must not stay on
    // screen.
    EXPECT_FALSE(credentials().Visible());
    EXPECT_EQ(credentials().ListItems().Count(), 0);
}

TEST_F(MainViewListsTest, APersonRowListsThatPersonsCredentialsWhileThePersonIsLocked)
{
    int32_t group = 0, folder = 0;
    findGroupWithFolder(group, folder);
    const QVector<int32_t> persons = groupMembers(group);
    // Three different people are needed: two to move between and one for the other workstation to
    // hold.
    ASSERT_GE(persons.size(), 3);
    const int32_t first = persons[0], second = persons[1], lockedElsewhere = persons[2];
    const QVariant card = hostDb().ExecuteScalar(
        QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription) values (?, 0, 2, 'Card') returning CredentialId"),
        {first});
    // Taken before the window starts, so the lock is already in place when that person is clicked.
    otherWorkstation()->LockComponent(hostapi::HostComponentType::Person, lockedElsewhere);
    startComponent();
    click(QStringLiteral("PG%1").arg(group));

    // Person locks held by this workstation only. Without the name filter, the lock of the other
    // workstation would be counted in each comparison below.
    auto personLocksHere = [&] {
        QVector<int32_t> rows;
        for (const auto& l : host->locks())
            if (l.componentId == hostapi::HostComponentType::Person && l.workStationName == QStringLiteral("WS-ONE")) rows << l.rowId;
        return rows;
    };
    auto clickPerson = [&](int32_t id) {
        // A plain click: that row alone is selected.
        for (int i = 1; i <= people().ListItems().Count(); ++i) people().ListItems().Item(i).setSelected(false);
        people().setSelectedItem(people().ListItems().FindByTag(id));
        emit people().Click();
    };

    clickPerson(first);
    EXPECT_TRUE(credentials().Visible());
    ASSERT_GE(credentials().ListItems().Count(), 1);
    bool listed = false;
    // The card is looked for by Tag in any position, so the check does not depend on the rows
    // before it.
    for (int i = 1; i <= credentials().ListItems().Count(); ++i)
        listed = listed || credentials().ListItems().Item(i).Tag().toInt() == card.toInt();
    EXPECT_TRUE(listed);
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{first});

    // The next person: the first one's lock goes with it.
    clickPerson(second);
    // A single entry proves both halves of the change: the lock on the second person was taken and
    // the lock on the first released.
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{second});

    // A person another workstation holds: refused with the holder's names, no credentials shown.
    boxes.clear();
    clickPerson(lockedElsewhere);
    EXPECT_FALSE(credentials().Visible());
    // The refused click still gives up the lock on the second person, so the list goes from one
    // entry to none. The lock of the other workstation is not in it.
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{});
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral("WS-TWO")));
}

TEST_F(MainViewListsTest, TheStatusBarCountsPersonsAndCredentialsByOwner)
{
    // Every query passed in is an aggregate without grouping, so there is always exactly one
    // record to read.
    auto count = [this](const char* sql) { return hostDb().Execute(QString::fromLatin1(sql)).Fields(0).toInt(); };
    const int persons = count("select count(*) from Users where IsPersonTemplate = 0");
    const int32_t somebody = hostDb().Execute(QStringLiteral("select min(HostUserId) from Users where IsPersonTemplate = 0")).Fields(0).toInt();
    // Nine credentials are inserted, but three are templates and must not be counted, one of them
    // owned by a real person. That leaves 3 for people, 2 unassigned and 1 for the guest owner.
    struct Add { int32_t owner; int isTemplate; int times; } adds[] = {{somebody, 0, 3}, {-1, 0, 2}, {-2, 0, 1}, {0, 1, 2}, {somebody, 1, 1}};
    for (const auto& a : adds)
        for (int i = 0; i < a.times; ++i)
            hostDb().Execute(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF) values (?, ?, 2)"), {a.owner, a.isTemplate});
    startComponent();
    auto& panels = window().StatusBar1->Panels();
    // Kept to show that UpdateStatusBar() changes the first four panels and leaves the fifth as it
    // was.
    const QString fifth = panels.Item(5).Text();
    mPublic::UpdateStatusBar();
    EXPECT_EQ(panels.Item(1).Text(), text(650, QString::number(persons)) + QLatin1Char(' '));
    EXPECT_EQ(panels.Item(2).Text(), text(651, QStringLiteral("3")) + QLatin1Char(' '));
    EXPECT_EQ(panels.Item(3).Text(), text(652, QStringLiteral("2")) + QLatin1Char(' '));
    EXPECT_EQ(panels.Item(4).Text(), text(653, QStringLiteral("1")) + QLatin1Char(' '));
    EXPECT_EQ(panels.Item(5).Text(), fifth);

    // A fill recounts.
    hostDb().Execute(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF) values (-2, 0, 1)"));
    // UpdateStatusBar() is not called again here, so the guest count can go from 1 to 2 only
    // through the fill that the click starts.
    click(QStringLiteral("PG1"));
    EXPECT_EQ(panels.Item(4).Text(), text(653, QStringLiteral("2")) + QLatin1Char(' '));
}

} // namespace
