// The people list's person menu: its items by selection, node and rights; the deletion of persons
// with their credentials' removal from the controllers; the removal from a group or folder.
#include "CommandsFixture.h"

#include "core/Prompts.h"
#include "credentialops/frmCredentialsFromMultiplePeople.h"
#include "platform/controls/ListView.h"
#include "host/SetUp.h"
#include "person/frmGroupEdit.h"

#include "core/Startup.h"
#include "support/ComponentHelpers.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include "platform/adodb/Adodb.h"
#include "platform/controls/DataObject.h"

using namespace commands_test;

namespace {

namespace item = mainview::PersonPopupItem;
namespace ops = host::operators;

// The tests work the person menu in two ways. popupOnRow and chooseOnRow go through a right click
// and so see what an operator sees; deleteSelected calls the handler directly on the rows marked
// by select.
class PersonsTest : public CommandsTest {
protected:
    struct ItemState {
        bool visible = false, enabled = false;
        // Both flags are compared together, so an item shown but disabled, {true, false}, differs
        // from one that is hidden.
        bool operator==(const ItemState& o) const { return visible == o.visible && enabled == o.enabled; }
    };
    // The person menu as the right click on the row shows it, dismissed.
    QMap<int, ItemState> popupOnRow(int32_t tag, Qt::KeyboardModifiers keys = {})
    {
        QMap<int, ItemState> states;
        // The flags are read while the menu is open, after the window has prepared it for this
        // row. Returning nullptr closes it without a choice.
        boxes.onPopup = [&](QMenu* menu) -> QAction* {
            // Another menu is dismissed unread. If the person menu does not open at all, the map
            // stays empty, which a caller can tell from hidden items.
            if (menu->objectName() != QLatin1String("mnuPersonPopup")) return nullptr;
            for (int index : {int(item::EditPersons), int(item::DisplayCredentials), int(item::RemoveFromGroup),
                              int(item::RemoveFromFolder), int(item::DeleteFromSystem)}) {
                QAction* action = window().findChild<QAction*>(QStringLiteral("mnuPersonPopupChild%1").arg(index));
                states[index] = {action->isVisible(), action->isEnabled()};
            }
            return nullptr;
        };
        clickRow(tag, Qt::RightButton, keys);
        // The callback holds references to this call's locals, so it must not stay installed after
        // the return.
        boxes.onPopup = nullptr;
        return states;
    }
    void select(const QVector<int32_t>& ids)
    {
        // Earlier marks are cleared first, so exactly the given persons are selected. The rows are
        // marked directly, without the mouse presses that would open a person in the editor.
        mPublic::ClearAllSelectedListItems(people());
        for (int32_t id : ids) rowOf(id).setSelected(true);
    }
    bool personStored(int32_t id) { return hostDb().ExecuteScalar(QStringLiteral("select count(*) from Users where HostUserId = ?"), {id}).toInt() == 1; }
    // Searches the whole audit record of this host, so events logged earlier in the same test are
    // found as well.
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
        // The recursive query counts from 1 up to count, so 600 gives 600 rows. Its first row does
        // not depend on the limit: a count of 0 would still insert one credential.
        hostDb().Execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?)"
                                        " insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription)"
                                        " select ?, 0, 2, 'Card' from n"),
                         {count, person});
        // This covers each credential the person has, including older ones. Calling the helper
        // twice for one person would therefore give the earlier credentials a second function.
        hostDb().Execute(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function)"
                                        " select CredentialId, 1 from UserCredentials where HostUserId = ?"),
                         {person});
        // Each controller gets a row for each function: 600 credentials on two controllers make
        // 1200 rows.
        for (int32_t controller : controllers)
            hostDb().Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID)"
                                            " select f.CredentialFunctionId, ? from UserCredentialFunctions f"
                                            " inner join UserCredentials c on c.CredentialId = f.CredentialId where c.HostUserId = ?"),
                             {controller, person});
    }
    void deleteSelected()
    {
        // The answer is queued before the call, because the question comes up while the handler is
        // still running.
        boxes.answer(ui::vbYes);   // the confirmation
        window().mnuPersonPopupChild_Click(item::DeleteFromSystem);
    }
    // The operator right-clicks the row and chooses the item of the person menu (answering its question).
    void chooseOnRow(int32_t tag, int index, int answer = ui::vbYes)
    {
        boxes.onPopup = [index](QMenu* menu) -> QAction* {
            if (menu->objectName() != QLatin1String("mnuPersonPopup")) return nullptr;
            QAction* action = menu->findChild<QAction*>(QStringLiteral("mnuPersonPopupChild%1").arg(index));
            // A hidden or disabled item cannot be chosen by an operator, so the menu is then
            // dismissed and the command does not run. The caller's checks fail in that case, not
            // this helper.
            return action && action->isVisible() && action->isEnabled() ? action : nullptr;
        };
        boxes.answer(answer);
        clickRow(tag, Qt::RightButton);
        boxes.onPopup = nullptr;
    }
    bool lockedHere(int32_t id)
    {
        // Locks are matched by person id and computer name, so a lock another workstation holds on
        // the same person does not count.
        for (const auto& lock : host->locks())
            if (lock.rowId == id && lock.workStationName == host->ComputerName()) return true;
        return false;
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
    // Indexing a QMap with an unknown key inserts a default entry, here hidden and disabled. If
    // the menu had not opened, the checks for hidden items would pass without this assertion.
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
    // The right click keeps Control pressed so that both persons stay selected; the items for
    // several persons depend on that.
    states = popupOnRow(b, Qt::ControlModifier);
    EXPECT_TRUE(states[item::EditPersons].visible);
    EXPECT_EQ(states[item::DisplayCredentials], (S{true, true}));
    EXPECT_TRUE(states[item::EditPersons].enabled);

    // Without the "Groups" sub-permission the removal is shown disabled; without delete rights the deletion.
    ops::setSubPermission(hostDb(), 1, 16, QStringLiteral("Groups"), false);
    // The last of the four flags is the right to delete. The rights change while the window is
    // open, and the next opening of the menu already has to follow them.
    ops::setRights(hostDb(), 1, 16, {true, true, true, false});
    // A plain click brings the selection back to one person, because the two items checked next
    // are those of a single row.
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
        // The connection is pointed at a database in a temporary folder and closed. The folder is
        // removed when the block ends, so a later attempt to reopen the connection fails because
        // its folder is gone.
        core::g_DBConnection->Close();
        core::g_DBConnection->Open(QStringLiteral("Driver=SQLite;Database=%1/lost.db").arg(gone.path()));
        core::g_DBConnection->Close();
    }
    for (int click = 1; click <= 2; ++click) {   // each click is told, once
        SCOPED_TRACE(click);
        boxes.clear();
        clickRow(a);
        // Two boxes are expected for each click: the notice of the lost connection and one error
        // report. More would mean that several levels of the call each told the operator.
        ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_EQ(boxes.texts()[0], QStringLiteral("The Tessivar disconnected from the database and was unable to reconnect."
                                                   " Please close and restart."));
        EXPECT_EQ(testsupport::reportedProcedures(boxes).size(), 1);
    }
    // The connection is shared by the whole program, so the real database and its role are put
    // back for whatever still runs after the checks.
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
    // The panel holds the ids as text. Their order does not matter, but each of the two has to be
    // there once and nobody else.
    EXPECT_THAT(frmGroupEdit::instance().panel().GroupEditList(),
                ::testing::UnorderedElementsAre(QString::number(a), QString::number(b)));
    frmGroupEdit::Unload();

    // From the tree's menu every person row of the node, none of them selected; the window's answer
    // refills the list all the same.
    mPublic::ClearAllSelectedListItems(people());
    // The second argument asks for the rows of the whole node, which is why it works although the
    // selection was just cleared.
    window().MultiplePersonEdit(people(), true);   // the tree menu's "Edit Persons"
    ASSERT_TRUE(frmGroupEdit::isLoaded());
    EXPECT_GE(frmGroupEdit::instance().panel().GroupEditList().size(), 2);
    frmGroupEdit::Unload();
    const int32_t added = insertPerson(QStringLiteral("Aardvark"), QStringLiteral("Ann"), group);
    // The answer below has to refill the list with no row selected, so this makes sure that the
    // case is really the one being tried.
    ASSERT_FALSE(people().SelectedItem());
    // This is the message the group edit sends when it closes. The person added behind the
    // window's back shows that the list was read again.
    window().Callback(QStringLiteral("GroupEdit"), 0, QStringLiteral("CLOSE"), QString());
    EXPECT_TRUE(rowOf(added));
}

TEST_F(PersonsTest, DisplayCredentialsListsTheCredentialsOfTheSelectedPersons)
{
    startOnGroup();
    const int32_t a = persons.at(0), b = persons.at(1);
    QList<int32_t> expected;
    // Each insert returns the new credential's id, so the two rows can be told from credentials
    // the persons may already have.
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
        // Other credentials of the two persons may be listed too and are passed over here.
        if (expected.contains(id)) listed << id;
    }
    // Person by person in the list's order; both are there.
    EXPECT_EQ(QSet<int32_t>(listed.begin(), listed.end()), QSet<int32_t>(expected.begin(), expected.end()));
    // The sets above ignore repetition, so the size is checked as well: a credential listed twice
    // would give 3.
    EXPECT_EQ(listed.size(), 2);
    EXPECT_FALSE(core::AppBusy);
    credentialops::frmCredentialsFromMultiplePeople::Unload();
    testsupport::processDeferredDeletes();
}

TEST_F(PersonsTest, DeletingPersonsLogsRemovesAndUnlocksThem)
{
    // One person and several take different ways through the log. A single deletion is one 1041
    // with the person's name; three are three 1181 events followed by one 1182 that carries the
    // number.
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        startOnGroup();
        QVector<int32_t> chosen;
        for (int i = 0; i < count; ++i) chosen << insertPerson(QStringLiteral("Gone%1").arg(i), QStringLiteral("Gil"), group);
        pressNode(groupKey());
        // The audit record keeps growing over the test, so the events of this deletion are cut out
        // from here on.
        const int eventsBefore = host->auditEvents().size();
        select(chosen);
        deleteSelected();
        for (int32_t id : chosen) {
            EXPECT_FALSE(personStored(id)) << id;
            EXPECT_FALSE(rowOf(id)) << id;
            EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from PersonGroupsToPersons where HostUserID = ?"), {id}).toInt(), 0);
        }
        // The deletion locks the persons it works on, and those locks have to be released even
        // though the persons no longer exist.
        EXPECT_TRUE(host->locks().isEmpty());
        const auto logged = host->auditEvents().mid(eventsBefore);
        if (count == 1) {
            ASSERT_EQ(logged.size(), 1);
            EXPECT_EQ(logged[0].eventCode, 1041);
            EXPECT_EQ(logged[0].objectName, QStringLiteral("Gil Gone0"));
        } else {
            // Three persons give 3 + 1 = 4 events. The closing one has object id 0, as it stands
            // for no single person, and carries the count in place of a name.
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
    // The person to be deleted has no credentials, so a command for controller 7 could come only
    // from the one who is kept.
    addCredentials(kept, 2, {7});
    auto other = otherHost(2);
    other->LockComponent(16, kept);
    select({kept, gone});
    deleteSelected();
    EXPECT_TRUE(personStored(kept));
    EXPECT_TRUE(rowOf(kept));
    EXPECT_FALSE(personStored(gone));
    // Two were selected, so the event for several is used although one deletion succeeded. The
    // closing 1182 counts the persons deleted, 1, and not those chosen.
    EXPECT_EQ(events(1181), (QVector<std::pair<int32_t, QString>>{{gone, QStringLiteral("Gus Gone")}}));
    EXPECT_EQ(events(1182), (QVector<std::pair<int32_t, QString>>{{0, QStringLiteral("1")}}));
    // The kept person's cards stay on the controllers.
    for (const auto& batch : host->batches())
        for (const auto& command : batch.commands) EXPECT_NE(command.controllerId, 7);
    // The one lock left is the other workstation's: this host released its own and did not touch
    // the foreign one.
    ASSERT_EQ(host->locks().size(), 1);
    EXPECT_EQ(host->locks()[0].workStationName, other->ComputerName());
}

// With 3000 characters of ids per person, the text stands at 3000 after the first and 6000 after
// the second, past 4500, so those two are sent. The third person's 3000 are sent as the rest. The
// sizes matter: if one person's ids alone passed 4500, each would go separately and the test would
// expect the wrong batches.
TEST_F(PersonsTest, CredentialsGoToTheControllersInPortionsPast4500Characters)
{
    startOnGroup();
    QVector<int32_t> chosen;
    for (int i = 0; i < 3; ++i) chosen << insertPerson(QStringLiteral("Card%1").arg(i), QStringLiteral("Cy"), group);
    // At least 3000 characters of ids per person; the controllers' ids pass 16 bits.
    for (int32_t id : chosen) addCredentials(id, 600, {40000, 7});
    // The ids are collected now, because the rows are gone once the persons have been deleted.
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
    // Two persons with 600 credentials on two controllers make 2400 commands; the third person's
    // portion has 1200.
    EXPECT_EQ(batches[0].commands.size(), 2 * 600 * 2);
    EXPECT_EQ(batches[1].commands.size(), 600 * 2);
    QSet<int32_t> deleted40000, deleted7;
    for (const auto& batch : batches) {
        EXPECT_EQ(batch.controllerCount, 2);
        // Whatever is not 40000 is counted under 7. An id cut to 16 bits would thus leave the
        // first set short and fail the test.
        for (const auto& command : batch.commands) {
            EXPECT_EQ(command.command, QStringLiteral("DELETE_CREDENTIAL"));
            (command.controllerId == 40000 ? deleted40000 : deleted7).insert(command.credentialId);
        }
    }
    // 1800 different credentials for each controller match the 3600 commands of both batches, so
    // none was left out and none was sent twice.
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
    // Only the first person has a credential, yet the second must stay as well: a failed
    // submission ends the whole deletion, not just one person's part.
    select({a, b});
    deleteSelected();
    // Procedures are registered for the whole program, so the regular ones are put back before the
    // checks use the database again.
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
    // The texts cover an appended statement, an empty element, a word among the numbers and a
    // quoted condition. Each has to end in an error and not in a result for the part that could be
    // read.
    for (const char* bad : {"1,2;drop table Users", "1,,2", "1, x", "' or 1=1 --"}) {
        EXPECT_NE(testsupport::errorOf([&] {
                      core::g_DBConnection->ExecuteProcedure(QStringLiteral("qrv_FetchControllersForCredentials"),
                                                             {QString::fromLatin1(bad)});
                  }),
                  0)
            << bad;
    }
    // The Users table still answers and has rows, so the statement hidden in the first text did
    // not run.
    EXPECT_GT(hostDb().ExecuteScalar(QStringLiteral("select count(*) from Users")).toInt(), 0);
}

TEST_F(PersonsTest, RemovingFromTheGroupIsRefusedWhileOneIsLockedElsewhere)
{
    startOnGroup();
    const int32_t a = persons.at(0), b = persons.at(1);
    // Just one of the two selected persons is locked, which separates refusing the whole removal
    // from skipping the locked one.
    otherHost(2)->LockComponent(16, b);
    select({a, b});
    boxes.answer(ui::vbYes);
    window().mnuPersonPopupChild_Click(item::RemoveFromGroup);
    // The person who is not locked stays in the group too: the removal takes the selection as a
    // whole or not at all.
    EXPECT_EQ(groupMembers(group).count(a), 1);
    EXPECT_EQ(groupMembers(group).count(b), 1);
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("PersonID %1 is in-use by").arg(b)));

    otherHost(2)->ReleaseAllLocks();
    // The persons are marked again, so the second attempt does not depend on what the refused one
    // left selected.
    select({a, b});
    boxes.answer(ui::vbYes);
    window().mnuPersonPopupChild_Click(item::RemoveFromGroup);
    EXPECT_EQ(groupMembers(group).count(a), 0);
    EXPECT_EQ(groupMembers(group).count(b), 0);
    EXPECT_FALSE(rowOf(a));
}

} // namespace

namespace {

TEST_F(PersonsTest, ARemovedShownPersonIsNotWrittenBackByTheEditorsNextApply)
{
    startOnGroup();
    pressNode(folderKey());
    const int32_t shown = folderMembers(folder).first();
    clickRow(shown);
    // The person has to be open in the editor before the removal, since this is about memberships
    // the editor loaded earlier and could write back.
    ASSERT_EQ(shownPerson(), shown);

    chooseOnRow(shown, item::RemoveFromFolder);
    ASSERT_EQ(folderMembers(folder).count(shown), 0);
    EXPECT_FALSE(rowOf(shown));
    // Whatever the editor still shows is what is stored: an Apply now cannot bring the membership back.
    if (shownPerson() == shown) applyWithLastName(QStringLiteral("Applied"));
    // Both outcomes are accepted: an editor that still shows the person has applied by now, and an
    // empty one had nothing to apply. The folder membership must be gone either way.
    EXPECT_EQ(folderMembers(folder).count(shown), 0);
    EXPECT_EQ(groupMembers(group).count(shown), 1) << "the group is kept";
    if (shownPerson() != shown) EXPECT_FALSE(lockedHere(shown)) << "a hidden editor holds no lock";
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(PersonsTest, ThePersonCommandsActOnTheListedNodeWhateverTheTreeSelected)
{
    startOnGroup();
    QVector<int32_t> outside;   // persons of the group outside its folder
    // Nine persons serve three paths with three roles each: one who stays, one removed by the menu
    // and one moved by a drag.
    for (int i = 0; i < 9; ++i) outside << insertPerson(QStringLiteral("Outside%1").arg(i), QStringLiteral("Olga"), group);
    // The lowest group besides 1 and the listed one serves as the target for the folder and the
    // persons.
    const QString otherGroup = QStringLiteral("PG%1").arg(
        hostDb().ExecuteScalar(QStringLiteral("select min(PersonGroupId) from PersonGroups where PersonGroupId not in (1, ?)"), {group}).toInt());

    // Each path ends with the folder selected in the tree while the list still shows the group.
    // The parent in the second path is looked up when it runs, because the first path has moved
    // the folder by then.
    struct Path {
        const char* what;
        std::function<void()> go;
    } paths[] = {
        {"a folder dragged onto another group", [&] {
             boxes.answer(ui::vbYes);   // the move of the folder
             dragFolder(folderKey(), otherGroup);
         }},
        {"a folder drag refused over its own parent",
         [&] { dragFolder(folderKey(), tree().Nodes().Item(folderKey()).Parent().Key()); }},
        {"a press answered Cancel", [&] {
             // This is the ninth person, who is also the one dragged away in the third round. The
             // edit is undone once the press has been cancelled, so it does not disturb the later
             // steps.
             showChangedPerson(outside.last());
             boxes.answer(ui::vbCancel);
             pressNode(folderKey());
             editor().cmdUndo_Click();
         }},
    };
    int next = 0;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        pressNode(groupKey());
        boxes.clear();
        path.go();
        // These two lines make sure that the tree and the list really disagree; otherwise the
        // commands below would prove nothing about which of them is used.
        ASSERT_EQ(tree().SelectedItem().Key(), folderKey());
        ASSERT_EQ(window().CurrentNodeKey(), groupKey());
        const int32_t bystander = outside.at(next);
        const int32_t removed = outside.at(next + 1);
        const int32_t moved = outside.at(next + 2);
        // The rounds take persons 0 to 2, 3 to 5 and 6 to 8, so none meets somebody an earlier
        // round has removed.
        next += 3;
        ASSERT_TRUE(rowOf(bystander));

        // The person menu offers the removal from the listed group.
        const auto states = popupOnRow(bystander);
        EXPECT_TRUE(states[item::RemoveFromGroup].visible);
        EXPECT_FALSE(states[item::RemoveFromFolder].visible);
        // A change of a listed person elsewhere keeps its row: the row query is the listed group's.
        window().OnSoftwareEvent(1042, eventText(1042, bystander));
        EXPECT_TRUE(rowOf(bystander));
        // A drag of the persons carries the listed group.
        QStringList entries;
        // The callback notes what the drag carries and then drops it nowhere, so this step moves
        // nobody.
        dragRow(bystander, [&](controls::DataObject& data) {
            entries = data.Files();
            return controls::vbDropEffectNone;
        });
        // An entry is the listed node's key, a comma and the person's id. With the folder's key in
        // its place, a later move would start from the wrong node.
        EXPECT_EQ(entries, QStringList{QStringLiteral("%1,%2").arg(groupKey()).arg(bystander)});
        // The group edit's answer lists the group again.
        window().Callback(QStringLiteral("GroupEdit"), 0, QStringLiteral("CLOSE"), QString());
        EXPECT_EQ(window().CurrentNodeKey(), groupKey());
        EXPECT_TRUE(rowOf(bystander));
        EXPECT_TRUE(rowOf(removed));
        // "Remove from group" removes from the listed group, and the list follows.
        chooseOnRow(removed, item::RemoveFromGroup);
        EXPECT_EQ(groupMembers(group).count(removed), 0);
        EXPECT_FALSE(rowOf(removed)) << "the list is filled again";
        EXPECT_TRUE(rowOf(bystander));
        EXPECT_EQ(window().CurrentNodeKey(), groupKey());
        // A person dragged onto another group and moved there leaves the list as well.
        boxes.onModal = [](QDialog* dialog) {
            // Button 1 of the choice dialog stands for moving and not copying. A different dialog
            // is simply accepted.
            if (auto* choice = qobject_cast<frmMultiChoice*>(dialog)) choice->cmdbutton_Click(1);   // move
            return 1;
        };
        dragRow(moved, [&](controls::DataObject& data) { return dropOn(data, otherGroup); });
        // The callback is removed so that it does not answer dialogs of the next round.
        boxes.onModal = nullptr;
        EXPECT_EQ(groupMembers(group).count(moved), 0);
        EXPECT_FALSE(rowOf(moved)) << "the list is filled again";
        EXPECT_TRUE(rowOf(bystander));
        EXPECT_TRUE(reports().isEmpty());
    }
}

TEST_F(PersonsTest, TheShownPersonStaysLockedUntilItsDeletionHasEnded)
{
    startOnGroup();
    const int32_t gone = insertPerson(QStringLiteral("Gone"), QStringLiteral("Gus"), group);
    pressNode(groupKey());
    clickRow(gone);
    ASSERT_EQ(shownPerson(), gone);
    // The lock comes from showing the person in the editor. It has to last until the deletion is
    // over, and this confirms that it is there at the start.
    ASSERT_TRUE(lockedHere(gone));
    adodb::ProcedureFn original;
    // The regular procedure is kept so that the replacement can pass the call on. The name is
    // compared without regard to case, and without a match the assertion stops before an empty
    // function could be called.
    for (const auto& [name, fn] : host::procedures())
        if (name.compare(QStringLiteral("sp_DeleteUser"), Qt::CaseInsensitive) == 0) original = fn;
    ASSERT_TRUE(original);
    // Another workstation tries to open the person while it is being deleted.
    auto other = otherHost(2);
    QVector<bool> openedElsewhere;
    // The replacement runs at the very moment the person is deleted. It lets the other workstation
    // try for the lock, notes whether it got it and then carries out the real deletion.
    adodb::RegisterProcedure(QStringLiteral("sp_DeleteUser"), [&](adodb::ProcedureCall& call) -> adodb::Recordset {
        const int32_t id = call.arg(0).toInt();
        other->LockComponent(16, id);
        QString user, computer;
        // True only if the person is locked in the other computer's name; a lock still held by
        // this computer gives false.
        openedElsewhere << (other->ComponentIsLocked(16, id, user, computer) && computer == other->ComputerName());
        return original(call);
    });
    deleteSelected();
    // The replacement refers to locals of this test, so it has to be gone before the test ends.
    adodb::RegisterProcedure(QStringLiteral("sp_DeleteUser"), original);

    // Exactly one entry, false: the procedure ran once, and the other workstation could not take
    // the person meanwhile.
    EXPECT_EQ(openedElsewhere, QVector<bool>{false});
    EXPECT_FALSE(personStored(gone));
    EXPECT_EQ(shownPerson(), 0);
    EXPECT_TRUE(host->locks().isEmpty());
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(PersonsTest, TheShownPersonMayBeDraggedAndRemovedWhileOtherLocksOfThisComputerRefuse)
{
    startOnGroup();
    QVector<int32_t> outside;   // persons of the group outside its folder
    for (int i = 0; i < 3; ++i) outside << insertPerson(QStringLiteral("Outside%1").arg(i), QStringLiteral("Olga"), group);
    pressNode(groupKey());
    // One is shown in the editor, one is locked separately by this computer, and the third is a
    // row to press while the first has unsaved edits.
    const int32_t shown = outside.at(0), held = outside.at(1), other = outside.at(2);

    // The person shown, without unsaved edits, is copied into the folder by a drag; the editor shows the
    // stored memberships, so its next Apply keeps the copy.
    clickRow(shown);
    ASSERT_EQ(shownPerson(), shown);
    boxes.clear();
    boxes.answer(ui::vbYes);   // copy into the group's folder
    dragRow(shown, [&](controls::DataObject& data) { return dropOn(data, folderKey()); });
    // The question about copying is the only box. A notice about the editor's own lock would
    // appear here as a second text.
    EXPECT_EQ(boxes.texts(), QStringList{text(3354)});
    EXPECT_EQ(folderMembers(folder).count(shown), 1);
    ASSERT_EQ(shownPerson(), shown);
    applyWithLastName(QStringLiteral("Copied"));
    EXPECT_EQ(folderMembers(folder).count(shown), 1);
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select LastName from Users where HostUserId = ?"), {shown}).toString(),
              QStringLiteral("Copied"));

    // With unsaved edits the shown person is not dragged: a press answered Cancel starts no drag, and
    // a drag begun otherwise is refused for the editor's lock.
    showChangedPerson(shown);
    // The flag is set by the drag's target, so it tells whether a drag got under way at all.
    bool dragged = false;
    const auto play = [&](controls::DataObject&) {
        dragged = true;
        return controls::vbDropEffectNone;
    };
    boxes.answer(ui::vbCancel);
    // Pressing another row raises the save question first. Cancel keeps the shown person, and the
    // press must then not turn into a drag.
    dragRow(other, play);
    EXPECT_FALSE(dragged);
    EXPECT_EQ(shownPerson(), shown);
    select({shown});
    boxes.clear();
    controls::setDragDriver([&](controls::DataObject& data, int) { return play(data); });
    // Calling the drag directly skips the press and its save question, so the lock check is what
    // has to stop it.
    people().OLEDrag();
    // The driver refers to locals of this test and is taken out as soon as the drag has been
    // refused.
    controls::setDragDriver({});
    EXPECT_FALSE(dragged);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("The following people are currently locked. Drag cancelled.")));
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("PersonID %1 is in-use by").arg(shown)));
    // With the edit undone, the following steps meet no save question that would use up their
    // queued answers.
    editor().cmdUndo_Click();

    // Another lock of this computer (its group edit while it stores) refuses the removal; the shown
    // person is removed.
    host->LockComponent(16, held);
    select({held});
    boxes.clear();
    boxes.answer(ui::vbYes);
    window().mnuPersonPopupChild_Click(item::RemoveFromGroup);
    EXPECT_EQ(groupMembers(group).count(held), 1);
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("Remove cancelled.")));
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("PersonID %1 is in-use by").arg(held)));
    host->ReleaseAllLocks();

    clickRow(shown);
    // The person has to be back in the editor before the removal, because the last checks are
    // about the editor letting go.
    ASSERT_EQ(shownPerson(), shown);
    chooseOnRow(shown, item::RemoveFromGroup);
    EXPECT_EQ(groupMembers(group).count(shown), 0);
    // With the person gone from the listed group, the editor empties and gives up its lock, so no
    // hidden record stays locked.
    EXPECT_EQ(shownPerson(), 0) << "the editor follows";
    EXPECT_FALSE(lockedHere(shown));
    EXPECT_TRUE(reports().isEmpty());
}

} // namespace
