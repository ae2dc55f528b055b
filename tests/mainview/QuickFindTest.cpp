// The quick-find box: begins-with search on last names within the scope the window gives it, the typed
// text only ever a bound value.
#include "MainViewFixture.h"

#include "hostapi/OutsideObjects.h"
#include "hostapi/PersonQuery.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using namespace mainview_test;
using PelmarkQuickFindControl::PelmarkQuickFind;

namespace {

// Tests the quick-find box on its own, without the main window, over a small set of people in two
// groups. SetUp inserts them and initialises the box with the shared connection, but gives it no
// scope, so the box stays disabled until scopeTo() builds one from a PersonQuery. From there
// type() enters text key by key and reads the results. A scope takes two steps: SetScope hands it
// over and ApplyScope makes it count.
class QuickFindTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        connectComponent();
        hostDb().Execute("insert into PersonGroups (PersonGroupId, GroupName) values (8, 'Visitors East')");
        hostDb().Execute("insert into PersonGroups (PersonGroupId, GroupName) values (9, 'Visitors West')");
        // Each person serves a case: 101 is in both groups and must not be listed twice, 102 is in
        // lower case, 104 is outside group 8, and the last three carry SQL wildcards or a quote in
        // their names.
        struct Person {
            int id;
            const char* lastName;
            QVector<int> groups;
        } persons[] = {
            {101, "Quixley", {8, 9}}, {102, "quixote", {8}}, {103, "Quinn", {8}}, {104, "Quinlan", {9}},
            {105, "%Off", {8}},       {106, "Q_Ray", {8}},  {107, "O'Quill", {8}},
        };
        for (const Person& p : persons) {
            // The values are bound, so "O'Quill" needs no escaping.
            hostDb().Execute("insert into Users (HostUserId, LastName, FirstName, MiddleName, IsPersonTemplate)"
                             " values (?, ?, 'Test', '', 0)",
                             {p.id, QString::fromUtf8(p.lastName)});
            for (int group : p.groups)
                hostDb().Execute("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (?, ?)", {group, p.id});
        }
        box = std::make_unique<PelmarkQuickFind>();
        adodb::ConnectionPtr connection = core::g_DBConnection;
        int16_t size = 10;
        box->Initialize(connection, size, "Users.Lastname", "Users.HostUserID");
        box->resize(300, 24);
        box->show();
    }
    void TearDown() override
    {
        // The box works on the shared connection, so it goes before the base class takes the
        // component down.
        box.reset();
        MainViewTest::TearDown();
    }
    // The scope of a group, as the window hands it over.
    void scopeTo(int32_t scope, int32_t groupId = 0)
    {
        hostapi::PersonQueryPtr query = hostapi::CreateObject<hostapi::PersonQuery>();
        QVector<int32_t> allowed = {8, 9};
        hostapi::NTConnectionPtr ntConnection = host;
        query->Initialize(ntConnection, core::g_DBConnection, allowed);
        query->setScope(scope);
        query->setGroupId(groupId);
        hostapi::QueryParts parts;
        query->GetQueryParts(parts);
        // The three parts belong together: the parameters fill the places in the query text that
        // the same call produced.
        box->SetScope(parts.From, parts.Where, parts.Parameters());
        box->ApplyScope();
    }
    QStringList type(const QString& text)
    {
        // Emptied first, so that the box holds just this text. The results are read right after
        // the last key, so the search has to be finished by then.
        box->textBox()->clear();
        QTest::keyClicks(box->textBox(), text);
        return box->ResultTexts();
    }

    std::unique_ptr<PelmarkQuickFind> box;
};

TEST_F(QuickFindTest, FindsLastNamesBeginningWithTheTextWithinTheScope)
{
    scopeTo(hostapi::PQS_Group, 8);
    struct Case {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"qui", {"Quinn", "Quixley", "quixote"}},
        {"QUIX", {"Quixley", "quixote"}},
        {"Quinl", {}},                       // a member of another group only
        {"%", {"%Off"}},                     // the text's own wildcards stand for themselves
        {"q_", {"Q_Ray"}},
        {"o'q", {"O'Quill"}},
        {"x", {}},                           // begins with, not contains
        {"'; drop table Users; --", {}},
    };
    // "qui" finds 101, 102 and 103 in group 8 and lists them by name without regard to case:
    // Quinn, Quixley, quixote. Quinlan (104) would match too but is in group 9 only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(type(QString::fromUtf8(c.typed)), c.expected);
        EXPECT_TRUE(box->LastError().isEmpty()) << box->LastError().toStdString();
        EXPECT_EQ(box->ResultListVisible(), !c.expected.isEmpty());
    }
    // 7 people come from SetUp; the other 13 were in the database before.
    EXPECT_EQ(hostDb().Execute("select count(*) from Users").Fields(0).toInt(), 7 + 12 + 1) << "Users is intact";
    // The last text typed matched nobody, so no key of an earlier search may be left.
    EXPECT_THAT(box->ResultKeys(), ElementsAre());
    type("quix");
    // The keys follow the order of the texts: Quixley is 101, quixote is 102.
    EXPECT_EQ(box->ResultKeys(), QStringList({"101", "102"}));
}

TEST_F(QuickFindTest, AllGroupsListsAPersonOnceAndTheDropDownKeepsItsSize)
{
    scopeTo(hostapi::PQS_AllGroups);
    EXPECT_EQ(type("quix"), QStringList({"Quixley", "quixote"})) << "a member of two groups is one entry";
    EXPECT_EQ(type("quin"), QStringList({"Quinlan", "Quinn"}));
    // "q" matches five people across both groups; the size cuts the sorted list after the second.
    box->setQuerySize(2);
    EXPECT_EQ(type("q"), QStringList({"Q_Ray", "Quinlan"}));
}

TEST_F(QuickFindTest, ChoosingAnEntryAnswersThePersonsId)
{
    scopeTo(hostapi::PQS_Group, 8);
    // The spy collects over the whole test, so the second choice is looked up at index 1.
    QSignalSpy results(box.get(), &PelmarkQuickFind::OnResult);

    // Enter in the box takes the first entry.
    type("quix");
    QTest::keyClick(box->textBox(), Qt::Key_Return);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0][0].toString(), "101");
    EXPECT_EQ(box->textBox()->text(), "Quixley");
    EXPECT_FALSE(box->ResultListVisible());

    // Picking the second entry of the drop-down.
    type("quix");
    ASSERT_TRUE(box->ResultListVisible());
    QAbstractItemView* list = box->completer()->popup();
    list->setCurrentIndex(list->model()->index(1, 0));
    // Making an entry current only highlights it. The completer's signal stands for the operator's
    // pick and is what leads to a result.
    emit box->completer()->activated(list->model()->index(1, 0));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1][0].toString(), "102");
}

TEST_F(QuickFindTest, NothingIsSearchedBeforeAScopeOrWhileSearchIsOff)
{
    EXPECT_FALSE(box->textBox()->isEnabled()) << "no scope yet";
    EXPECT_TRUE(type("quix").isEmpty());

    scopeTo(hostapi::PQS_Group, 8);
    EXPECT_TRUE(box->textBox()->isEnabled());
    type("quix");
    ASSERT_FALSE(box->ResultTexts().isEmpty());

    box->EnableSearch(false);
    EXPECT_FALSE(box->textBox()->isEnabled());
    EXPECT_TRUE(box->textBox()->text().isEmpty());
    EXPECT_FALSE(box->ResultListVisible());
    EXPECT_TRUE(type("quix").isEmpty());

    // A new scope takes effect with ApplyScope only, and starts with an empty box.
    box->EnableSearch(true);
    // Switching the search back on is enough: the scope applied earlier still holds.
    type("quin");
    EXPECT_EQ(box->ResultTexts(), QStringList({"Quinn"}));
    hostapi::PersonQueryPtr query = hostapi::CreateObject<hostapi::PersonQuery>();
    QVector<int32_t> allowed = {8, 9};
    hostapi::NTConnectionPtr ntConnection = host;
    query->Initialize(ntConnection, core::g_DBConnection, allowed);
    query->setScope(hostapi::PQS_Group);
    query->setGroupId(9);
    hostapi::QueryParts parts;
    query->GetQueryParts(parts);
    box->SetScope(parts.From, parts.Where, parts.Parameters());
    // The scope of group 9 is handed over but not yet applied, so the answer still comes from
    // group 8.
    EXPECT_EQ(type("quin"), QStringList({"Quinn"}));
    box->ApplyScope();
    EXPECT_TRUE(box->textBox()->text().isEmpty());
    EXPECT_EQ(type("quin"), QStringList({"Quinlan"}));

    box->ShowResultList(false);
    EXPECT_FALSE(box->ResultListVisible());
    // The list comes back with the results it had, without any typing.
    box->ShowResultList(true);
    EXPECT_TRUE(box->ResultListVisible());
}

TEST_F(QuickFindTest, OnlyPlainColumnNamesAreTaken)
{
    PelmarkQuickFind other;
    adodb::ConnectionPtr connection = core::g_DBConnection;
    int16_t size = 10;
    // A column name cannot be bound like the typed text, so it has to be checked instead: a second
    // statement, a function call and an empty name are all refused.
    for (const char* field : {"Users.Lastname; delete from Users", "lower(Lastname)", ""}) {
        SCOPED_TRACE(field);
        try {
            other.Initialize(connection, size, QString::fromUtf8(field), "Users.HostUserID");
            ADD_FAILURE() << "taken";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.Number(), 380);
        }
    }
    EXPECT_EQ(connection, core::g_DBConnection);
}

} // namespace
