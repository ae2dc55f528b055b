// The person search of the tree: the base query and refinement by node, the title, the dialog's
// conditions over names and field values (operator text only as values, never as SQL), the results
// that every later search-results query lists, and saved searches.
#include "PeopleFixture.h"

#include "core/AppState.h"
#include "folders/PersonSearchNodes.h"
#include "host/PersonSearchDialogs.h"
#include "host/PersonSearchImpl.h"
#include "platform/controls/TreeView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Keeps the reasons in the order they arrive, so a test can tell how many searches reported
// results and that a cancelled or merely saved one reported none. The second callback argument is
// dropped.
class RecordingSearchParent : public hostapi::QueryBuilderParent {
public:
    // The window is a member, so the pointer is good only as long as this object lives.
    QWidget* hwnd() override { return &window; }
    void QueryBuilderCallback(const QString& reason, const QString&) override { reasons.append(reason); }
    QWidget window;
    QStringList reasons;
};

// Four people share one group and a fifth stands in another. Their names and field values overlap
// on purpose, so a wrong scope, a wildcard taken literally or the reverse, or a wrong and/or gives
// a visibly different list of ids.
class PersonSearchTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function. Without this return the
        // inserts below would run on a half-made fixture.
        if (HasFatalFailure()) return;
        group = addGroup(QStringLiteral("Search Group"));
        other = addGroup(QStringLiteral("Elsewhere"));
        folder = addFolder(QStringLiteral("Search Folder"), group);
        // The only person in the folder, with an apostrophe in the name. The last list holds the
        // field values in order, and the tests address the department, its second entry, as field
        // 2.
        obrien = addPerson(QStringLiteral("O'Brien"), QStringLiteral("Pat"), {}, {group}, {folder},
                           {QStringLiteral("E-7"), QStringLiteral("Finance")});
        johnson = addPerson(QStringLiteral("Johnson"), QStringLiteral("Robert"), {}, {group}, {},
                            {QStringLiteral("E-8"), QStringLiteral("Sales")});
        // Together with the next person this separates literal text from LIKE patterns: "100%"
        // really contains a percent sign, while "1000" would be caught only if % or _ worked as a
        // wildcard.
        hundred = addPerson(QStringLiteral("Percent"), QStringLiteral("100%"), {}, {group}, {},
                            {QStringLiteral("E-9"), QStringLiteral("Finance")});
        // Has no field values at all, which the IsEmpty condition relies on.
        hundreds = addPerson(QStringLiteral("Percent"), QStringLiteral("1000"), {}, {group});
        // The surname also begins with "Johnson", so a search of the first group that ignored its
        // scope would return this person too.
        outside = addPerson(QStringLiteral("Johnsonville"), QStringLiteral("Out"), {}, {other});
        // Global state that bounds a search from the root. It can be set only now, because the ids
        // come from the inserts above.
        core::AllowedPersonGroupIds = {group, other};
        tree = makeTree({group, other}, {folder});
        mPersonFolderSupport::PersonFolderSupportInit(&searchParent);
    }

    // Needs a living search object, so it must not be called after ReleasePersonSearch. The
    // reference cast throws if the object is of another class.
    host::PersonSearchImpl& search()
    {
        return dynamic_cast<host::PersonSearchImpl&>(*mPersonFolderSupport::GlobalPersonSearch());
    }

    // Answers the next search dialog with these conditions, noting its title.
    void answerSearch(const host::PersonSearchDefinition& definition, int result = QDialog::Accepted)
    {
        // Runs later, when SearchNode opens its dialog, so the definition and the result are
        // captured by value. The caller's definition is often a temporary.
        boxes.onModal = [this, definition, result](QDialog* dialog) {
            auto* d = dynamic_cast<host::dlgPersonSearch*>(dialog);
            if (!d) return int(QDialog::Rejected);
            titles.append(d->windowTitle());
            // The conditions are filled in even when the answer is Rejected. A cancelled search
            // therefore fails to run because of the result, not because the dialog was empty.
            d->setDefinition(definition);
            return result;
        };
    }

    // The field is a plain int because it may be one of the PersonSearchField values or the number
    // of a custom field, such as 2.
    static host::PersonSearchDefinition where(int field, host::PersonSearchComparison comparison, const QString& value)
    {
        host::PersonSearchDefinition d;
        d.conditions.append({field, comparison, value});
        return d;
    }

    // Makes a new query each time and reads the results through its scope, not from the search
    // object. That shows the results are there for other queries. The ids are compared as a
    // vector, so their order counts.
    QVector<int32_t> searchResults()
    {
        auto query = mPersonFolderSupport::NewPersonQuery();
        query->setScope(hostapi::PQS_SearchResults);
        int32_t everyone = 0;
        return idsOf(query->GetQuery(everyone));
    }

    controls::Node node(const QString& key) { return tree->Nodes().Item(key); }

    RecordingSearchParent searchParent;
    QStringList titles;
    int32_t group = 0, other = 0, folder = 0;
    int32_t obrien = 0, johnson = 0, hundred = 0, hundreds = 0, outside = 0;
    std::unique_ptr<controls::TreeView> tree;
};

using host::PersonSearchComparison;
using host::PersonSearchField;

TEST_F(PersonSearchTest, TheSearchObjectIsMadeOnceAndLeavesTheConnection)
{
    // SetUp has already called the init once, so the call below is the second one and must keep
    // both the search object and the connection.
    const auto first = mPersonFolderSupport::GlobalPersonSearch();
    const auto connection = core::g_DBConnection;
    mPersonFolderSupport::PersonFolderSupportInit(&searchParent);
    EXPECT_EQ(mPersonFolderSupport::GlobalPersonSearch(), first);
    EXPECT_EQ(core::g_DBConnection, connection);
    mPersonFolderSupport::ReleasePersonSearch();
    EXPECT_FALSE(mPersonFolderSupport::GlobalPersonSearch());
}

TEST_F(PersonSearchTest, TitlesFollowTheNodeKey)
{
    // Covers both letter cases, a prefix followed by a number, and a key of no known kind, which
    // must give an empty title.
    struct Case { QString key; QString title; } cases[] = {
        {QStringLiteral("SEARCH"), QStringLiteral("Refine Previous Search")},
        {QStringLiteral("search"), QStringLiteral("Refine Previous Search")},
        {QStringLiteral("ROOT"), QStringLiteral("Search All Groups")},
        {QStringLiteral("PG12"), QStringLiteral("Search Group")},
        {QStringLiteral("pg12"), QStringLiteral("Search Group")},
        {QStringLiteral("PF3"), QStringLiteral("Search Folder")},
        {QStringLiteral("XX"), QString()},
    };
    controls::TreeView t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const controls::Node n = t.Nodes().Add(QString(), controls::tvwLast, c.key, c.key);
        EXPECT_EQ(mPersonFolderSupport::GetSearchTitle(n), c.title);
        // Removed after each case, so keys that differ only in letter case, like "PG12" and
        // "pg12", are never in the tree together.
        t.Nodes().Remove(n);
    }
}

TEST_F(PersonSearchTest, ASearchLooksWithinTheNodeAndTheResultsStayForEveryLaterQuery)
{
    answerSearch(where(PersonSearchField::LastName, PersonSearchComparison::BeginsWith, QStringLiteral("john")));
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
    EXPECT_EQ(titles, QStringList{QStringLiteral("Search Group")});
    EXPECT_EQ(searchParent.reasons, QStringList{QStringLiteral("RESULTSREADY")});
    EXPECT_EQ(searchResults(), QVector<int32_t>{johnson});   // Johnsonville is in another group

    // The root: every allowed group.
    answerSearch(where(PersonSearchField::LastName, PersonSearchComparison::BeginsWith, QStringLiteral("john")));
    mPersonFolderSupport::SearchNode(node(QStringLiteral("ROOT")));
    EXPECT_EQ(titles.last(), QStringLiteral("Search All Groups"));
    EXPECT_EQ(searchResults(), (QVector<int32_t>{johnson, outside}));
    // Even the root leaves a condition in the base query. A refinement, by contrast, leaves it
    // empty.
    EXPECT_FALSE(search().baseQuery().Where.isEmpty());
}

TEST_F(PersonSearchTest, ASearchOnTheResultsRefinesThem)
{
    core::ShowUDFSummary = true;   // the scope's query then carries the field columns too
    // The stored value is "Finance", so Equals has to ignore letter case to find O'Brien and the
    // 100% person.
    host::PersonSearchDefinition department = where(2, PersonSearchComparison::Equals, QStringLiteral("finance"));
    answerSearch(department);
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
    ASSERT_EQ(searchResults(), (QVector<int32_t>{obrien, hundred}));

    answerSearch(where(PersonSearchField::FirstName, PersonSearchComparison::Contains, QStringLiteral("pat")));
    mPersonFolderSupport::SearchNode(node(QStringLiteral("SEARCH")));
    EXPECT_EQ(titles.last(), QStringLiteral("Refine Previous Search"));
    // Refining adds no node condition of its own to the base query.
    EXPECT_TRUE(search().baseQuery().Where.isEmpty());
    EXPECT_EQ(searchResults(), QVector<int32_t>{obrien});
    EXPECT_EQ(searchParent.reasons.size(), 2);
}

// Each text would change the outcome if it became part of the statement. "x' or '1'='1" would
// match everyone, "%" as a pattern would match all first names instead of just "100%", and "10_"
// would match "100%", since _ stands for one character. Taken as values they find exactly what is
// listed.
TEST_F(PersonSearchTest, OperatorTextIsOnlyEverAValue)
{
    struct Case {
        host::PersonSearchDefinition definition;
        QVector<int32_t> found;
    } cases[] = {
        {where(PersonSearchField::LastName, PersonSearchComparison::Equals, QStringLiteral("O'Brien")), {obrien}},
        {where(PersonSearchField::LastName, PersonSearchComparison::Contains, QStringLiteral("x' or '1'='1")), {}},
        {where(PersonSearchField::LastName, PersonSearchComparison::Contains,
               QStringLiteral("a'); delete from Users; --")), {}},
        {where(PersonSearchField::FirstName, PersonSearchComparison::Contains, QStringLiteral("%")), {hundred}},
        {where(PersonSearchField::FirstName, PersonSearchComparison::BeginsWith, QStringLiteral("10_")), {}},
        {where(2, PersonSearchComparison::Contains, QStringLiteral("' union select 1 --")), {}},
        {where(PersonSearchField::HostUserId, PersonSearchComparison::Equals, QString::number(johnson)), {johnson}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition.conditions[0].value.toStdString());
        answerSearch(c.definition);
        mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
        EXPECT_EQ(searchResults(), c.found);
    }
    // SearchNode reports a failure by message box, so an empty list means no text broke a
    // statement.
    EXPECT_TRUE(boxes.messages().isEmpty());
    // The delete hidden in one of the values must not have run: these three rows are still there.
    auto rs = hostDb().Execute(QStringLiteral("select count(*) from Users where HostUserId in (?, ?, ?)"), {obrien, johnson, hundred});
    EXPECT_EQ(rs.Fields(0).toInt(), 3);
}

TEST_F(PersonSearchTest, ConditionsCombineByAllOrAny)
{
    // "percent" matches hundred and hundreds, Finance matches obrien and hundred. Requiring both
    // leaves hundred; accepting either gives all three.
    host::PersonSearchDefinition both;
    both.conditions = {{PersonSearchField::LastName, PersonSearchComparison::Equals, QStringLiteral("percent")},
                       {2, PersonSearchComparison::Equals, QStringLiteral("Finance")}};
    answerSearch(both);
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
    EXPECT_EQ(searchResults(), QVector<int32_t>{hundred});

    both.matchAll = false;
    // Has to be called again after the change, since the earlier handler holds its own copy of the
    // definition.
    answerSearch(both);
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
    EXPECT_EQ(searchResults(), (QVector<int32_t>{obrien, hundred, hundreds}));

    // A field without a value: hundreds has no department.
    answerSearch(where(2, PersonSearchComparison::IsEmpty, {}));
    // The person outside has no department either, but the group's scope keeps that one out.
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
    EXPECT_EQ(searchResults(), QVector<int32_t>{hundreds});
}

TEST_F(PersonSearchTest, ACancelledSearchKeepsThePreviousResults)
{
    answerSearch(where(PersonSearchField::LastName, PersonSearchComparison::Equals, QStringLiteral("Johnson")));
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
    answerSearch(where(PersonSearchField::LastName, PersonSearchComparison::Equals, QStringLiteral("O'Brien")), QDialog::Rejected);
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PG%1").arg(group)));
    // Had the rejected dialog's conditions been used, this would be O'Brien. The single callback
    // below belongs to the first search.
    EXPECT_EQ(searchResults(), QVector<int32_t>{johnson});
    EXPECT_EQ(searchParent.reasons.size(), 1);
}

TEST_F(PersonSearchTest, SavedSearchesKeepTheirConditionsAndRunInTheNodesScope)
{
    // Saved from the search dialog of the folder, under a name the operator types.
    boxes.answerInput(QStringLiteral("Finance people"));
    // The name was queued above because cmdSave_Click asks for it while this handler runs.
    // Rejected then closes the dialog without searching, so saving alone must not call the parent
    // back.
    boxes.onModal = [this](QDialog* dialog) {
        auto* d = dynamic_cast<host::dlgPersonSearch*>(dialog);
        d->setDefinition(where(2, PersonSearchComparison::Equals, QStringLiteral("Finance")));
        d->cmdSave_Click();
        return int(QDialog::Rejected);
    };
    mPersonFolderSupport::SearchNode(node(QStringLiteral("PF%1").arg(folder)));
    EXPECT_EQ(search().SavedSearchNames(), QStringList{QStringLiteral("Finance people")});
    EXPECT_TRUE(searchParent.reasons.isEmpty());

    // Run on the group: the group's scope, no refinement, no title.
    QString listTitle;
    // The saved-search list is another dialog class, so the handler is replaced. It accepts
    // without choosing an entry; one search is stored, and that one runs.
    boxes.onModal = [&listTitle](QDialog* dialog) {
        auto* d = dynamic_cast<host::dlgSavedPersonSearches*>(dialog);
        if (!d) return int(QDialog::Rejected);
        listTitle = d->windowTitle();
        return int(QDialog::Accepted);
    };
    mPersonFolderSupport::SavedSearchNode(node(QStringLiteral("PG%1").arg(group)));
    EXPECT_EQ(listTitle, QStringLiteral("Saved Searches"));
    EXPECT_FALSE(search().baseQuery().Where.isEmpty());
    // The search was saved from the folder, which holds just O'Brien. Finding hundred as well
    // shows that the scope comes from the node it is run on, not from the saved search.
    EXPECT_EQ(searchResults(), (QVector<int32_t>{obrien, hundred}));

    // Saving again under the same name in another letter case replaces it after the question.
    boxes.answerInput(QStringLiteral("FINANCE PEOPLE"));
    // Answers the question whether to replace the existing search, which follows the name prompt.
    boxes.answer(ui::vbYes);
    boxes.onModal = [this](QDialog* dialog) {
        auto* d = dynamic_cast<host::dlgPersonSearch*>(dialog);
        d->setDefinition(where(2, PersonSearchComparison::Equals, QStringLiteral("Sales")));
        d->cmdSave_Click();
        return int(QDialog::Rejected);
    };
    mPersonFolderSupport::SearchNode(node(QStringLiteral("ROOT")));
    // One entry is left, in the new spelling, and the load below finds it in yet another letter
    // case.
    EXPECT_EQ(search().SavedSearchNames(), QStringList{QStringLiteral("FINANCE PEOPLE")});
    host::PersonSearchDefinition stored;
    ASSERT_TRUE(search().LoadSavedSearch(QStringLiteral("finance people"), stored));
    ASSERT_EQ(stored.conditions.size(), 1);
    EXPECT_EQ(stored.conditions[0].value, QStringLiteral("Sales"));
}

TEST_F(PersonSearchTest, WithoutTheSearchObjectASearchIsReportedNotACrash)
{
    mPersonFolderSupport::ReleasePersonSearch();
    mPersonFolderSupport::SearchNode(node(QStringLiteral("ROOT")));
    // Fatal, because the next line reads the first message. Its text must name the procedure that
    // failed.
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral("mPersonFolderSupport.SearchNode")));
}

} // namespace
