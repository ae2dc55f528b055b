// The scope of a tree node as a person query: which persons each node kind lists, the single-person
// form, the user-defined field columns, and the condition of all groups behind another From.
#include "PeopleFixture.h"

#include "core/AppState.h"
#include "folders/PersonSearchNodes.h"
#include "platform/controls/TreeView.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Two groups overlap in one person, and group A has a folder with a subfolder. Persons are created
// in the order in which the expectations name them, so those vectors are already ascending and
// match the sorted result of idsOf.
class PersonQueryTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        if (HasFatalFailure()) return;
        groupA = addGroup(QStringLiteral("Alpha"));
        groupB = addGroup(QStringLiteral("Beta"));
        folderA = addFolder(QStringLiteral("Alpha Top"), groupA);
        subFolderA = addFolder(QStringLiteral("Alpha Sub"), groupA, folderA);
        inA = addPerson(QStringLiteral("Adams"), QStringLiteral("Ann"), QStringLiteral("Q"), {groupA}, {},
                        {QStringLiteral("E-1"), QStringLiteral("Finance")});
        inFolder = addPerson(QStringLiteral("Baker"), QStringLiteral("Bob"), {}, {groupA}, {folderA});
        // Filed in both folders by rows of its own. Its place in the result for folderA comes from
        // that direct membership, not from the subfolder.
        inSub = addPerson(QStringLiteral("Carter"), QStringLiteral("Cy"), {}, {groupA}, {folderA, subFolderA});
        inB = addPerson(QStringLiteral("Dunn"), QStringLiteral("Di"), {}, {groupB});
        inBoth = addPerson(QStringLiteral("Evans"), QStringLiteral("Eve"), {}, {groupA, groupB});
        // A person template in group A: never a person of any list.
        const int32_t templateId = addPerson(QStringLiteral("Template"), QStringLiteral("T"), {}, {groupA});
        // addPerson writes 0 to this flag for each person, so the template is marked afterwards.
        // It has the same group membership as the others, which leaves the flag as the reason it
        // is missing from the results.
        hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1 where HostUserId = ?"), {templateId});
        core::AllowedPersonGroupIds = {groupA};
        tree = makeTree({groupA, groupB}, {folderA, subFolderA});
    }

    // An empty key gives a default Node. The tree has to hold any other key, as the node is looked
    // up there.
    hostapi::PersonQueryPtr queryFor(const QString& key)
    {
        auto query = mPersonFolderSupport::NewPersonQuery();
        mPersonFolderSupport::SetQueryFromNode(*query, key.isEmpty() ? controls::Node() : tree->Nodes().Item(key));
        return query;
    }

    // An id of 0 asks for the whole scope; any other id narrows the result to that person, if
    // inside it.
    QVector<int32_t> listed(const QString& key, int32_t id = 0)
    {
        auto query = queryFor(key);
        return idsOf(query->GetQuery(id));
    }

    int32_t groupA = 0, groupB = 0, folderA = 0, subFolderA = 0;
    int32_t inA = 0, inFolder = 0, inSub = 0, inB = 0, inBoth = 0;
    std::unique_ptr<controls::TreeView> tree;
};

TEST_F(PersonQueryTest, EachNodeKindListsThePersonsOfItsScope)
{
    // The allowed groups restrict ROOT but not a group node: group B is not allowed here, yet its
    // own node lists inB and inBoth.
    struct Case {
        QString key;
        int32_t scope;
        QVector<int32_t> persons;
    } cases[] = {
        {QStringLiteral("ROOT"), hostapi::PQS_AllGroups, {inA, inFolder, inSub, inBoth}},   // allowed: group A only
        {QStringLiteral("PG%1").arg(groupB), hostapi::PQS_Group, {inB, inBoth}},
        {QStringLiteral("PG%1").arg(groupA), hostapi::PQS_Group, {inA, inFolder, inSub, inBoth}},
        {QStringLiteral("PF%1").arg(folderA), hostapi::PQS_Folder, {inFolder, inSub}},
        {QStringLiteral("PF%1").arg(subFolderA), hostapi::PQS_Folder, {inSub}},
        {QStringLiteral("SEARCH"), hostapi::PQS_SearchResults, {}},                         // no search yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        auto query = queryFor(c.key);
        EXPECT_EQ(query->Scope(), c.scope);
        int32_t everyone = 0;
        const hostapi::BoundSql sql = query->GetQuery(everyone);
        // A scope that finds nobody still has a statement. SEARCH without a search returns text
        // that lists no rows, unlike a query with no scope, whose text is empty.
        EXPECT_FALSE(sql.isEmpty());
        EXPECT_EQ(idsOf(sql), c.persons);
    }
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(PersonQueryTest, NoNodeLeavesTheQueryResetWithNothingToList)
{
    auto query = mPersonFolderSupport::NewPersonQuery();
    // Set to ROOT first, so the empty node has something to reset. On a new query the test could
    // not tell a reset from doing nothing.
    mPersonFolderSupport::SetQueryFromNode(*query, tree->Nodes().Item(QStringLiteral("ROOT")));
    mPersonFolderSupport::SetQueryFromNode(*query, controls::Node());
    EXPECT_EQ(query->Scope(), hostapi::PQS_None);
    int32_t everyone = 0;
    EXPECT_TRUE(query->GetQuery(everyone).isEmpty());
}

TEST_F(PersonQueryTest, AKeyWithoutANumberIsReportedAndKeepsWhatWasSet)
{
    // The prefix PG selects the group kind, but the x after it is no number.
    tree->Nodes().Add(QStringLiteral("ROOT"), controls::tvwChild, QStringLiteral("PGx"), QStringLiteral("Broken"));
    auto query = queryFor(QStringLiteral("PGx"));
    // The scope is assigned before the number is read, so it survives the failure, and the error
    // ends in a message instead of reaching the caller.
    EXPECT_EQ(query->Scope(), hostapi::PQS_Group);
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral("mPersonFolderSupport.SetQueryFromNode")));
}

TEST_F(PersonQueryTest, OnePersonIsListedOnlyInsideTheScope)
{
    struct Case {
        QString key;
        int32_t person;
        bool inside;
    } cases[] = {
        {QStringLiteral("ROOT"), inA, true},
        {QStringLiteral("ROOT"), inB, false},
        {QStringLiteral("PG%1").arg(groupB), inBoth, true},
        {QStringLiteral("PG%1").arg(groupB), inA, false},
        {QStringLiteral("PF%1").arg(folderA), inSub, true},
        {QStringLiteral("PF%1").arg(subFolderA), inFolder, false},
        {QStringLiteral("PF%1").arg(folderA), 999999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.key).arg(c.person).toStdString());
        // An id outside the scope gives an empty result, not the whole scope; the same goes for
        // 999999, which belongs to nobody.
        EXPECT_EQ(listed(c.key, c.person), c.inside ? QVector<int32_t>{c.person} : QVector<int32_t>{});
    }
}

TEST_F(PersonQueryTest, RowsCarryTheNamesAndTheFieldValuesOnlyWithTheSummary)
{
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary);
        core::ShowUDFSummary = summary;
        auto query = queryFor(QStringLiteral("PG%1").arg(groupA));
        int32_t id = inA;
        const hostapi::BoundSql sql = query->GetQuery(id);
        auto rs = core::g_DBConnection->Execute(sql.Text, sql.Parameters);
        ASSERT_FALSE(rs.EOF_());
        EXPECT_EQ(rs.Fields(QStringLiteral("LastName")).toString(), QStringLiteral("Adams"));
        EXPECT_EQ(rs.Fields(QStringLiteral("FirstName")).toString(), QStringLiteral("Ann"));
        EXPECT_EQ(rs.Fields(QStringLiteral("MiddleName")).toString(), QStringLiteral("Q"));
        EXPECT_EQ(rs.Fields(QStringLiteral("HostUserId")).toInt(), inA);
        // Without the summary the columns are absent from the result altogether, so code reading
        // them has to check first.
        EXPECT_EQ(rs.HasField(QStringLiteral("UDF1")), summary);
        EXPECT_EQ(rs.HasField(QStringLiteral("UDF14")), summary);
        if (summary) {
            EXPECT_EQ(rs.Fields(QStringLiteral("UDF1")).toString(), QStringLiteral("E-1"));
            EXPECT_EQ(rs.Fields(QStringLiteral("UDF2")).toString(), QStringLiteral("Finance"));
            // Holds for an empty text as well as for a null, as both convert to an empty string.
            EXPECT_EQ(rs.Fields(QStringLiteral("UDF3")).toString(), QString());
        }
    }
}

TEST_F(PersonQueryTest, WithTheSummaryEveryPersonIsStillOneRow)
{
    // A person without value rows, and one with a value row beyond field 14.
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where UserID = ?"), {inFolder});
    hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, 15, 'x')"), {inA});
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary);
        core::ShowUDFSummary = summary;
        EXPECT_EQ(listed(QStringLiteral("PG%1").arg(groupA)), (QVector<int32_t>{inA, inFolder, inSub, inBoth}));
        EXPECT_EQ(listed(QStringLiteral("ROOT")), (QVector<int32_t>{inA, inFolder, inSub, inBoth}));
    }
    auto query = queryFor(QStringLiteral("PF%1").arg(folderA));
    int32_t id = inFolder;
    const hostapi::BoundSql sql = query->GetQuery(id);
    auto rs = core::g_DBConnection->Execute(sql.Text, sql.Parameters);
    ASSERT_FALSE(rs.EOF_());
    // With its value rows deleted the person is still listed, and the field reads as null.
    EXPECT_TRUE(rs.Fields(QStringLiteral("UDF1")).isNull());
}

TEST_F(PersonQueryTest, TheConditionOfAllGroupsServesBehindTheMembershipJoin)
{
    // As the allowed-person test uses it: its own Select and From, the condition, one more condition.
    auto allowed = [this](int32_t person) {
        auto query = mPersonFolderSupport::NewPersonQuery();
        query->setScope(hostapi::PQS_AllGroups);
        hostapi::QueryParts parts;
        query->GetQueryParts(parts);
        // Captures the table name in front of each dot, so Users.HostUserId yields users. The
        // condition is placed behind a From with two tables, and a name from any other table would
        // make that statement fail.
        const QRegularExpression qualified(QStringLiteral("(\\w+)\\.\\w+"));
        for (auto it = qualified.globalMatch(parts.Where); it.hasNext();) {
            const QString table = it.next().captured(1).toLower();
            EXPECT_TRUE(table == QLatin1String("users") || table == QLatin1String("persongroupstopersons")) << table.toStdString();
        }
        // The placeholders of the condition come earlier in the text than the person id, so its
        // parameters have to come first.
        QVariantList params = parts.WhereParameters;
        params.append(person);
        // The condition follows the join directly and is then extended with "and", so it has to
        // bring its own leading keyword and must not end in an open "or".
        auto rs = core::g_DBConnection->Execute(
            QStringLiteral("select count(Users.HostUserId) as Count "
                           "from Users inner join PersonGroupsToPersons on Users.HostUSerID = PersonGroupsToPersons.HostUSerID ")
                + parts.Where + QStringLiteral(" and Users.hostuserid = ?"),
            params);
        // The join yields a row for each matching membership, so a person in two allowed groups
        // may count as 2; anything above 0 means allowed.
        return rs.Fields(QStringLiteral("count")).toInt() > 0;
    };
    EXPECT_TRUE(allowed(inA));
    EXPECT_TRUE(allowed(inBoth));
    EXPECT_FALSE(allowed(inB));
    // Takes effect at once, because each call builds a new query and reads the allowed groups
    // afresh.
    core::AllowedPersonGroupIds = {groupA, groupB};
    EXPECT_TRUE(allowed(inB));
    // A person in two allowed groups is still one row of the list.
    EXPECT_EQ(listed(QStringLiteral("ROOT")), (QVector<int32_t>{inA, inFolder, inSub, inB, inBoth}));
    // An empty set of allowed groups means nobody, not everybody: the condition must still be
    // valid SQL and match no row.
    core::AllowedPersonGroupIds.clear();
    EXPECT_FALSE(allowed(inA));
    EXPECT_TRUE(listed(QStringLiteral("ROOT")).isEmpty());
}

TEST_F(PersonQueryTest, TheQueryLeavesTheSharedConnectionAsItWas)
{
    // Compares the connection objects themselves, so replacing the shared connection with an
    // equivalent one would fail too.
    const adodb::ConnectionPtr before = core::g_DBConnection;
    auto query = mPersonFolderSupport::NewPersonQuery();
    EXPECT_EQ(core::g_DBConnection, before);
}

} // namespace
