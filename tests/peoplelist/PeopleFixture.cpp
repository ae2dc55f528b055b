/*
 * Supplies the rows, controls and result readers shared by the people list and person query tests.
 * Groups and folders are inserted first, their ids go into addPerson, and credentials, functions
 * and access events then hang on the ids handed back. The control builders return ListView and
 * TreeView objects owned by the caller, with node keys built from those same ids. idsOf and the
 * Tag readers reduce a result to plain id vectors that a test can compare directly.
 */
#include "PeopleFixture.h"

#include "core/AppState.h"
#include "host/PersonSearchImpl.h"
#include "mainview/PeopleList.h"
#include "platform/controls/ListView.h"
#include "platform/controls/TreeView.h"

#include <algorithm>

void PeopleFixture::SetUp()
{
    HostFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this test
    // the code would go on to connect a half-built host.
    if (HasFatalFailure()) return;
    host::ForgetLastPersonSearch();
    connectComponent();
}

void PeopleFixture::TearDown()
{
    // The search result is held outside the fixture, so it is dropped here as well as in SetUp. A
    // search left over would give the SEARCH node persons in a later test.
    host::ForgetLastPersonSearch();
    HostFixture::TearDown();
}

int32_t PeopleFixture::addGroup(const QString& name)
{
    // Groups, folders and persons draw on one counter, so an id of one kind never equals a fixture
    // id of another. Counting starts at 5000 and increments first: a group, a folder and a person
    // added in turn get 5001, 5002 and 5003.
    const int32_t id = ++nextId_;
    hostDb().Execute(QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (?, ?)"), {id, name});
    return id;
}

int32_t PeopleFixture::addFolder(const QString& name, int32_t groupId, int32_t parentFolderId)
{
    const int32_t id = ++nextId_;
    hostDb().Execute(QStringLiteral("insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID)"
                                    " values (?, ?, ?, ?)"),
                     {id, name, parentFolderId, groupId});
    return id;
}

// Writes the person, the memberships and the field values as separate statements. A group or
// folder listed twice is inserted twice, as nothing here filters duplicates.
int32_t PeopleFixture::addPerson(const QString& last, const QString& first, const QString& middle,
                                 const QVector<int32_t>& groups, const QVector<int32_t>& folders, const QStringList& udfValues)
{
    const int32_t id = ++nextId_;
    auto& c = hostDb();
    c.Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, IsPersonTemplate)"
                             " values (?, ?, ?, ?, 0)"),
              {id, last, first, middle});
    // Each person joins group 1 here, so callers leave 1 out of groups to avoid a second row for
    // the same pair.
    c.Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?)"), {id});
    for (int32_t g : groups)
        c.Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (?, ?)"), {g, id});
    for (int32_t f : folders)
        c.Execute(QStringLiteral("insert into PersonFoldersToPersons (PersonFolderID, HostUserID) values (?, ?)"), {f, id});
    // Writes fourteen value rows whatever udfValues holds. With two values, fields 1 and 2 take
    // udfValues[0] and udfValues[1], and fields 3 to 14 get an empty one; values past the
    // fourteenth are ignored.
    for (int field = 1; field <= 14; ++field)
        c.Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, ?)"),
                  {id, field, field <= udfValues.size() ? udfValues[field - 1] : QString()});
    return id;
}

int32_t PeopleFixture::addCredential(const Credential& d)
{
    // The key is generated by the database and read back through the returning clause, unlike the
    // ids from nextId_. The placeholders are positional, so the twelve values must stay in the
    // order of the column list.
    return hostDb()
        .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                      " HostIsActivated, fDeactivated, HostStatusComment, HostExpirationUsed,"
                                      " HostExpirationDate, fTagUser, fAlertUser, HostCardStamp)"
                                      " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning CredentialId"),
                       {d.owner, d.isTemplate ? 1 : 0, d.idf, d.description, d.activated, d.deactivated ? 1 : 0, d.comment,
                        d.expirationUsed ? 1 : 0, d.expirationDate, d.tag ? 1 : 0, d.alert ? 1 : 0, d.stamp})
        .toInt();
}

void PeopleFixture::addFunction(int32_t credentialId, int function)
{
    hostDb().Execute(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                                    " values (?, ?, 1, -1)"),
                     {credentialId, function});
}

void PeopleFixture::addAccessEvent(int32_t credentialId, const QDateTime& when, QVariant controllerId, QVariant doorIndex,
                                   bool granted)
{
    // The bound order follows the columns, not the parameters: the time is the second id-side
    // argument of the method but the fourth value here.
    hostDb().Execute(QStringLiteral("insert into HostAccessEvents (CredentialId, ControllerId, DoorIndex, EventTime, Granted)"
                                    " values (?, ?, ?, ?, ?)"),
                     {credentialId, controllerId, doorIndex, when, granted ? 1 : 0});
}

std::unique_ptr<controls::ListView> PeopleFixture::makePeopleList()
{
    auto list = std::make_unique<controls::ListView>();
    list->setView(controls::lvwReport);
    list->setMultiSelect(true);
    auto& h = list->ColumnHeaders();
    h.Add(0, QStringLiteral("LastName"), QStringLiteral("Last Name"), 2400);
    h.Add(0, QStringLiteral("FirstName"), QStringLiteral("First Name"), 1400);
    h.Add(0, QStringLiteral("MiddleName"), QStringLiteral("M"), 550);
    h.Add(0, QStringLiteral("HostUserId"), QStringLiteral("ID"), 700);
    // Must follow the four fixed columns, because tests find field n at column n + 4, which is
    // SubItems(n + 3).
    mPublic::LoadPeopleListHeader(*list, false);
    list->setSortKey(0);
    list->setSortOrder(controls::lvwAscending);
    return list;
}

std::unique_ptr<controls::ListView> PeopleFixture::makeCredentialList()
{
    auto list = std::make_unique<controls::ListView>();
    list->setView(controls::lvwReport);
    list->setMultiSelect(true);
    struct C { const char* key; const char* text; int width; };
    // Keys and captions are separate: the column with the key Comment is headed Issue Status, and
    // ReferenceNum is headed Stamp#.
    const C columns[] = {{"IDF", "IDF", 3000},          {"ID", "ID", 700},           {"Function", "Function", 2500},
                         {"Description", "Description", 2000}, {"Status", "Status", 1000}, {"Comment", "Issue Status", 1440},
                         {"ExpiresOn", "Expires On", 1500}, {"LastAccess", "Last Access", 2000}, {"LastDoor", "Last Door", 1440},
                         {"Tag", "Tag", 600},            {"Alert", "Alert", 600},     {"ReferenceNum", "Stamp#", 1440}};
    for (const auto& c : columns)
        list->ColumnHeaders().Add(0, QString::fromLatin1(c.key), QString::fromLatin1(c.text), c.width);
    return list;
}

std::unique_ptr<controls::TreeView> PeopleFixture::makeTree(const QVector<int32_t>& groups, const QVector<int32_t>& folders)
{
    auto tree = std::make_unique<controls::TreeView>();
    // ROOT has to exist before the other nodes, which name it as their parent. Folders hang
    // directly under it even when their rows have a parent folder, so the tree does not mirror the
    // nesting in the database.
    tree->Nodes().Add(QString(), controls::tvwLast, QStringLiteral("ROOT"), QStringLiteral("Site"));
    tree->Nodes().Add(QStringLiteral("ROOT"), controls::tvwChild, QStringLiteral("SEARCH"), QStringLiteral("Search Results"));
    for (int32_t g : groups)
        tree->Nodes().Add(QStringLiteral("ROOT"), controls::tvwChild, QStringLiteral("PG%1").arg(g), QStringLiteral("Group %1").arg(g));
    for (int32_t f : folders)
        tree->Nodes().Add(QStringLiteral("ROOT"), controls::tvwChild, QStringLiteral("PF%1").arg(f), QStringLiteral("Folder %1").arg(f));
    return tree;
}

QVector<int32_t> PeopleFixture::idsOf(const hostapi::BoundSql& sql)
{
    QVector<int32_t> ids;
    // A query without a scope yields an empty statement, which is answered with no ids instead of
    // being executed.
    if (sql.isEmpty()) return ids;
    auto rs = core::g_DBConnection->Execute(sql.Text, sql.Parameters);
    for (; !rs.EOF_(); rs.MoveNext()) ids.append(rs.Fields(QStringLiteral("HostUserId")).toInt());
    // Sorting makes the result independent of row order. Duplicates are kept, so a person returned
    // twice still fails a comparison with a list of single ids.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QVector<int32_t> PeopleFixture::tagsOf(const controls::ListView& list)
{
    QVector<int32_t> tags;
    // ListItems counts from 1, hence the inclusive upper bound.
    for (int i = 1; i <= list.ListItems().Count(); ++i) tags.append(list.ListItems().Item(i).Tag().toInt());
    return tags;
}

QVector<int32_t> PeopleFixture::personTagsOf(const controls::ListView& list)
{
    QVector<int32_t> tags;
    for (int32_t t : tagsOf(list))
        if (t > 0) tags.append(t);
    std::sort(tags.begin(), tags.end());
    return tags;
}

QString PeopleFixture::text(int32_t message, const QString& s1)
{
    return host->GRS(message, s1, {}, {}, {}, {}, {}, {}, {}, {});
}
