// The people list's person menu: its items by selection, node and rights; the deletion of persons
// with their credentials' removal from the controllers; the removal from a group or folder.
#include "CommandsFixture.h"

#include "credentialops/frmCredentialsFromMultiplePeople.h"
#include "platform/controls/ListView.h"
#include "host/SetUp.h"
#include "person/frmGroupEdit.h"

#include "core/Startup.h"
#include "support/ComponentHelpers.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include "platform/adodb/Adodb.h"

using namespace commands_test;

namespace {

namespace item = mainview::PersonPopupItem;
namespace ops = host::operators;

class PersonsTest : public CommandsTest {
protected:
    struct ItemState {
        bool visible = false, enabled = false;
        bool operator==(const ItemState& o) const { return visible == o.visible && enabled == o.enabled; }
    };
    // The person menu as the right click on the row shows it, dismissed.
    QMap<int, ItemState> popupOnRow(int32_t tag, Qt::KeyboardModifiers keys = {})
    {
        QMap<int, ItemState> states;
        boxes.onPopup = [&](QMenu* menu) -> QAction* {
            if (menu->objectName() != QLatin1String("mnuPersonPopup")) return nullptr;
            for (int index : {int(item::EditPersons), int(item::DisplayCredentials), int(item::RemoveFromGroup),
                              int(item::RemoveFromFolder), int(item::DeleteFromSystem)}) {
                QAction* action = window().findChild<QAction*>(QStringLiteral("mnuPersonPopupChild%1").arg(index));
                states[index] = {action->isVisible(), action->isEnabled()};
            }
            return nullptr;
        };
        clickRow(tag, Qt::RightButton, keys);
        boxes.onPopup = nullptr;
        return states;
    }
    void select(const QVector<int32_t>& ids)
    {
        mPublic::ClearAllSelectedListItems(people());
        for (int32_t id : ids) rowOf(id).setSelected(true);
    }
    bool personStored(int32_t id) { return hostDb().ExecuteScalar(QStringLiteral("select count(*) from Users where HostUserId = ?"), {id}).toInt() == 1; }
    QVector<std::pair<int32_t, QString>> events(int32_t code)
    {
        QVector<std::pair<int32_t, QString>> found;
        for (const auto& e : host->auditEvents())
            if (e.eventCode == code) found.append({e.objectId, e.objectName});
        return found;
    }
    // count credentials for the person, each with one function held by the controllers given.
    void addCredentials(int32_t person, int count, const QVector<int32_t>& controllers)
    {
        hostDb().Execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?)"
                                        " insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription)"
                                        " select ?, 0, 2, 'Card' from n"),
                         {count, person});
        hostDb().Execute(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function)"
                                        " select CredentialId, 1 from UserCredentials where HostUserId = ?"),
                         {person});
        for (int32_t controller : controllers)
            hostDb().Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID)"
                                            " select f.CredentialFunctionId, ? from UserCredentialFunctions f"
                                            " inner join UserCredentials c on c.CredentialId = f.CredentialId where c.HostUserId = ?"),
                             {controller, person});
    }
    void deleteSelected()
    {
        boxes.answer(ui::vbYes);   // the confirmation
        window().mnuPersonPopupChild_Click(item::DeleteFromSystem);
    }
};

TEST_F(PersonsTest, ThePopupOffersItsItemsBySelectionNodeAndRights)
{
    startOnGroup();
    const int32_t a = persons.at(0), b = persons.at(1);
    using S = ItemState;
    // One person in group 1: only the deletion.
    pressNode(QStringLiteral("PG1"));
    auto states = popupOnRow(a);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states[item::EditPersons].visible, false);
    EXPECT_EQ(states[item::RemoveFromGroup].visible, false);
    EXPECT_EQ(states[item::RemoveFromFolder].visible, false);
    EXPECT_EQ(states[item::DeleteFromSystem], (S{true, true}));

    // One person in another group: the removal from the group too.
    pressNode(groupKey());
    states = popupOnRow(a);
    EXPECT_EQ(states[item::RemoveFromGroup], (S{true, true}));
    EXPECT_FALSE(states[item::RemoveFromFolder].visible);

    // In a folder: the removal from the folder.
    pressNode(folderKey());
    const int32_t member = folderMembers(folder).first();
    states = popupOnRow(member);
    EXPECT_FALSE(states[item::RemoveFromGroup].visible);
    EXPECT_EQ(states[item::RemoveFromFolder], (S{true, true}));

    // Two persons: group edit and the credentials of several, offered once their windows are there.
    pressNode(groupKey());
    clickRow(a);
    clickRow(b, Qt::LeftButton, Qt::ControlModifier);
    states = popupOnRow(b, Qt::ControlModifier);
    EXPECT_TRUE(states[item::EditPersons].visible);
    EXPECT_EQ(states[item::DisplayCredentials], (S{true, true}));
    EXPECT_TRUE(states[item::EditPersons].enabled);

    // Without the "Groups" sub-permission the removal is shown disabled; without delete rights the deletion.
    ops::setSubPermission(hostDb(), 1, 16, QStringLiteral("Groups"), false);
    ops::setRights(hostDb(), 1, 16, {true, true, true, false});
    clickRow(a);
    states = popupOnRow(a);
    EXPECT_EQ(states[item::RemoveFromGroup], (S{true, false}));
    EXPECT_EQ(states[item::DeleteFromSystem], (S{true, false}));
}

TEST_F(PersonsTest, APersonClickedWhileTheConnectionIsLostForGoodIsToldOnce)
{
    startOnGroup();
    const int32_t a = persons.at(0);
    pressNode(QStringLiteral("PG1"));
    // The shared connection was lost and its database cannot be reached any more.
    {
        QTemporaryDir gone;
        ASSERT_TRUE(gone.isValid());
        core::g_DBConnection->Close();
        core::g_DBConnection->Open(QStringLiteral("Driver=SQLite;Database=%1/lost.db").arg(gone.path()));
        core::g_DBConnection->Close();
    }
    for (int click = 1; click <= 2; ++click) {   // each click is told, once
        SCOPED_TRACE(click);
        boxes.clear();
        clickRow(a);
        ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_EQ(boxes.texts()[0], QStringLiteral("The Tessivar disconnected from the database and was unable to reconnect."
                                                   " Please close and restart."));
        EXPECT_EQ(testsupport::reportedProcedures(boxes).size(), 1);
    }
    core::g_DBConnection->Open(connectionString());
    core::ActivateApplicationRole(*core::g_DBConnection);
}

TEST_F(PersonsTest, EditPersonsOpensTheGroupEditOnTheSelectedOrAllPersons)
{
    startOnGroup();
    const int32_t a = persons.at(0), b = persons.at(1);
    pressNode(groupKey());
    select({a, b});
    window().mnuPersonPopupChild_Click(item::EditPersons);
    ASSERT_TRUE(frmGroupEdit::isLoaded());
    EXPECT_THAT(frmGroupEdit::instance().panel().GroupEditList(),
                ::testing::UnorderedElementsAre(QString::number(a), QString::number(b)));
    frmGroupEdit::Unload();

    // From the tree's menu every person row of the node, none of them selected; the window's answer
    // refills the list all the same.
    mPublic::ClearAllSelectedListItems(people());
    window().MultiplePersonEdit(people(), true);   // the tree menu's "Edit Persons"
    ASSERT_TRUE(frmGroupEdit::isLoaded());
    EXPECT_GE(frmGroupEdit::instance().panel().GroupEditList().size(), 2);
    frmGroupEdit::Unload();
    const int32_t added = insertPerson(QStringLiteral("Aardvark"), QStringLiteral("Ann"), group);
    ASSERT_FALSE(people().SelectedItem());
    window().Callback(QStringLiteral("GroupEdit"), 0, QStringLiteral("CLOSE"), QString());
    EXPECT_TRUE(rowOf(added));
}

TEST_F(PersonsTest, DisplayCredentialsListsTheCredentialsOfTheSelectedPersons)
{
    startOnGroup();
    const int32_t a = persons.at(0), b = persons.at(1);
    QList<int32_t> expected;
    for (int32_t owner : {a, b})
        expected << hostDb()
                        .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, HostDescription)"
                                                      " values (?, 2, 'Shown') returning CredentialId"),
                                       {owner})
                        .toInt();
    clickRow(a);
    clickRow(b, Qt::LeftButton, Qt::ControlModifier);
    boxes.onPopup = [&](QMenu* menu) -> QAction* {
        if (menu->objectName() != QLatin1String("mnuPersonPopup")) return nullptr;
        return window().findChild<QAction*>(QStringLiteral("mnuPersonPopupChild%1").arg(int(item::DisplayCredentials)));
    };
    clickRow(b, Qt::RightButton, Qt::ControlModifier);
    boxes.onPopup = nullptr;
    auto* shown = credentialops::frmCredentialsFromMultiplePeople::loaded();
    ASSERT_TRUE(shown);
    QList<int32_t> listed;
    for (int i = 1; i <= shown->lvwCredentials->ListItems().Count(); ++i) {
        const int32_t id = shown->lvwCredentials->ListItems().Item(i).Tag().toInt();
        if (expected.contains(id)) listed << id;
    }
    // Person by person in the list's order; both are there.
    EXPECT_EQ(QSet<int32_t>(listed.begin(), listed.end()), QSet<int32_t>(expected.begin(), expected.end()));
    EXPECT_EQ(listed.size(), 2);
    EXPECT_FALSE(core::AppBusy);
    credentialops::frmCredentialsFromMultiplePeople::Unload();
    testsupport::processDeferredDeletes();
}

TEST_F(PersonsTest, DeletingPersonsLogsRemovesAndUnlocksThem)
{
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        startOnGroup();
        QVector<int32_t> chosen;
        for (int i = 0; i < count; ++i) chosen << insertPerson(QStringLiteral("Gone%1").arg(i), QStringLiteral("Gil"), group);
        pressNode(groupKey());
        const int eventsBefore = host->auditEvents().size();
        select(chosen);
        deleteSelected();
        for (int32_t id : chosen) {
            EXPECT_FALSE(personStored(id)) << id;
            EXPECT_FALSE(rowOf(id)) << id;
            EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from PersonGroupsToPersons where HostUserID = ?"), {id}).toInt(), 0);
        }
        EXPECT_TRUE(host->locks().isEmpty());
        const auto logged = host->auditEvents().mid(eventsBefore);
        if (count == 1) {
            ASSERT_EQ(logged.size(), 1);
            EXPECT_EQ(logged[0].eventCode, 1041);
            EXPECT_EQ(logged[0].objectName, QStringLiteral("Gil Gone0"));
        } else {
            ASSERT_EQ(logged.size(), 4);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(logged[i].eventCode, 1181);
            EXPECT_EQ(logged[3].eventCode, 1182);
            EXPECT_EQ(logged[3].objectId, 0);
            EXPECT_EQ(logged[3].objectName, QStringLiteral("3"));
        }
        EXPECT_FALSE(window().ProgressBar1->isVisible());
        EXPECT_FALSE(core::AppBusy);
        EXPECT_TRUE(reports().isEmpty());
        closeMainWindow();
    }
}

TEST_F(PersonsTest, APersonLockedElsewhereStaysAndTheCountNamesThoseDeleted)
{
    startOnGroup();
    const int32_t kept = insertPerson(QStringLiteral("Kept"), QStringLiteral("Kim"), group);
    const int32_t gone = insertPerson(QStringLiteral("Gone"), QStringLiteral("Gus"), group);
    pressNode(groupKey());
    addCredentials(kept, 2, {7});
    auto other = otherHost(2);
    other->LockComponent(16, kept);
    select({kept, gone});
    deleteSelected();
    EXPECT_TRUE(personStored(kept));
    EXPECT_TRUE(rowOf(kept));
    EXPECT_FALSE(personStored(gone));
    EXPECT_EQ(events(1181), (QVector<std::pair<int32_t, QString>>{{gone, QStringLiteral("Gus Gone")}}));
    EXPECT_EQ(events(1182), (QVector<std::pair<int32_t, QString>>{{0, QStringLiteral("1")}}));
    // The kept person's cards stay on the controllers.
    for (const auto& batch : host->batches())
        for (const auto& command : batch.commands) EXPECT_NE(command.controllerId, 7);
    ASSERT_EQ(host->locks().size(), 1);
    EXPECT_EQ(host->locks()[0].workStationName, other->ComputerName());
}

TEST_F(PersonsTest, CredentialsGoToTheControllersInPortionsPast4500Characters)
{
    startOnGroup();
    QVector<int32_t> chosen;
    for (int i = 0; i < 3; ++i) chosen << insertPerson(QStringLiteral("Card%1").arg(i), QStringLiteral("Cy"), group);
    // At least 3000 characters of ids per person; the controllers' ids pass 16 bits.
    for (int32_t id : chosen) addCredentials(id, 600, {40000, 7});
    QVector<int32_t> credentialIds;
    for (auto rs = hostDb().Execute(QStringLiteral("select CredentialId from UserCredentials where HostUserId in (?, ?, ?)"),
                                    {chosen[0], chosen[1], chosen[2]});
         !rs.EOF_(); rs.MoveNext())
        credentialIds << rs.Fields(0).toInt();
    pressNode(groupKey());
    const int batchesBefore = host->batches().size();
    select(chosen);
    deleteSelected();
    const auto batches = host->batches().mid(batchesBefore);
    // The text passes 4500 characters with the second person's ids: those two go at once, the third's
    // after the first pass; each portion is its own batch.
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].commands.size(), 2 * 600 * 2);
    EXPECT_EQ(batches[1].commands.size(), 600 * 2);
    QSet<int32_t> deleted40000, deleted7;
    for (const auto& batch : batches) {
        EXPECT_EQ(batch.controllerCount, 2);
        for (const auto& command : batch.commands) {
            EXPECT_EQ(command.command, QStringLiteral("DELETE_CREDENTIAL"));
            (command.controllerId == 40000 ? deleted40000 : deleted7).insert(command.credentialId);
        }
    }
    EXPECT_EQ(deleted40000.size(), credentialIds.size());
    EXPECT_EQ(deleted7.size(), credentialIds.size());
    for (int32_t id : chosen) EXPECT_FALSE(personStored(id));
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentials where HostUserId in (?, ?, ?)"),
                                     {chosen[0], chosen[1], chosen[2]}).toInt(), 0);
}

TEST_F(PersonsTest, AFailedSubmissionDeletesNobodyAndReleasesTheLocks)
{
    startOnGroup();
    const int32_t a = insertPerson(QStringLiteral("Stay"), QStringLiteral("Sam"), group);
    const int32_t b = insertPerson(QStringLiteral("Stay"), QStringLiteral("Sue"), group);
    addCredentials(a, 1, {7});
    pressNode(groupKey());
    adodb::RegisterProcedure(QStringLiteral("qrv_FetchControllersForCredentials"), [](adodb::ProcedureCall&) -> adodb::Recordset {
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("controllers unreachable"), QStringLiteral("test"));
    });
    select({a, b});
    deleteSelected();
    host::RegisterProcedures();
    EXPECT_TRUE(personStored(a));
    EXPECT_TRUE(personStored(b));
    EXPECT_TRUE(rowOf(a));
    EXPECT_TRUE(rowOf(b));
    EXPECT_TRUE(host->locks().isEmpty());
    EXPECT_TRUE(events(1181).isEmpty());
    EXPECT_TRUE(events(1182).isEmpty());
    EXPECT_EQ(reports(), QStringList{"frmMainView.SubmitCredentialsForDeletion"});
    EXPECT_FALSE(core::AppBusy);
}

TEST_F(PersonsTest, TheControllerListingRefusesAnythingButIds)
{
    connectComponent();
    for (const char* bad : {"1,2;drop table Users", "1,,2", "1, x", "' or 1=1 --"}) {
        EXPECT_NE(testsupport::errorOf([&] {
                      core::g_DBConnection->ExecuteProcedure(QStringLiteral("qrv_FetchControllersForCredentials"),
                                                             {QString::fromLatin1(bad)});
                  }),
                  0)
            << bad;
    }
    EXPECT_GT(hostDb().ExecuteScalar(QStringLiteral("select count(*) from Users")).toInt(), 0);
}

TEST_F(PersonsTest, RemovingFromTheGroupIsRefusedWhileOneIsLockedElsewhere)
{
    startOnGroup();
    const int32_t a = persons.at(0), b = persons.at(1);
    otherHost(2)->LockComponent(16, b);
    select({a, b});
    boxes.answer(ui::vbYes);
    window().mnuPersonPopupChild_Click(item::RemoveFromGroup);
    EXPECT_EQ(groupMembers(group).count(a), 1);
    EXPECT_EQ(groupMembers(group).count(b), 1);
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("PersonID %1 is in-use by").arg(b)));

    otherHost(2)->ReleaseAllLocks();
    select({a, b});
    boxes.answer(ui::vbYes);
    window().mnuPersonPopupChild_Click(item::RemoveFromGroup);
    EXPECT_EQ(groupMembers(group).count(a), 0);
    EXPECT_EQ(groupMembers(group).count(b), 0);
    EXPECT_FALSE(rowOf(a));
}

} // namespace
