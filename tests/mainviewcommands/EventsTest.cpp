// Other workstations' person and credential changes, their tree messages and the operator's refresh.
#include "CommandsFixture.h"

#include "mainview/HostEvents.h"

using namespace commands_test;

namespace {

class EventsTest : public CommandsTest {};

// Each case changes the database behind the window's back, raises one event and then looks at that
// person's row. The listed person is put back at the end so that the next case does not inherit
// the change.
TEST_F(EventsTest, SoftwareEventsBringTheListUpToDate)
{
    startOnGroup();
    const int32_t listed = persons.first();
    struct Case {
        const char* name;
        int32_t code;
        int workstation;     // the raising workstation; 1 is this one
        bool changeListed;   // the listed person's last name changed in the database first
        bool newMember;      // a new person of the listed group, the event's object
        bool removeListed;   // the listed person deleted in the database first
        int expectedRows;    // rows of the event's person afterwards
        bool textChanged;
    } cases[] = {
        {"1042 elsewhere refreshes the row", 1042, 2, true, false, false, 1, true},
        {"1042 echo changes nothing", 1042, 1, true, false, false, 1, false},
        {"1040 of a new member adds its row", 1040, 2, false, true, false, 1, false},
        {"1040 of a listed person keeps one row", 1040, 2, true, false, false, 1, true},
        {"1041 removes the row", 1041, 2, false, false, true, 0, false},
        {"1181 removes the row as 1041 does", 1181, 2, false, false, true, 0, false},
        {"1099 is not applied", 1099, 2, true, false, false, 1, false},
        {"1182 is outside the range", 1182, 2, false, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pressing the node fills the list from the restored database. Without it, the row taken
        // out by the 1041 case would not be there for the 1181 case to remove.
        pressNode(groupKey());
        boxes.clear();
        int32_t id = listed;
        // The row's text is the stored last name, so it serves to undo the rename after the case.
        const QString before = rowOf(listed).Text();
        if (c.changeListed) hostDb().Execute(QStringLiteral("update Users set LastName = 'Renamed' where HostUserId = ?"), {id});
        if (c.newMember) id = insertPerson(QStringLiteral("Newcomer"), QStringLiteral("Nia"), group);
        if (c.removeListed) {
            // Just the memberships go while the Users row stays, so inserting two memberships
            // afterwards is enough to restore the person.
            hostDb().Execute(QStringLiteral("delete from PersonGroupsToPersons where HostUserID = ?"), {id});
        }
        window().OnSoftwareEvent(c.code, eventText(c.code, id, c.workstation));
        EXPECT_EQ(rowCountOf(id), c.expectedRows);
        // A row that is left must show the new name if the event was applied, and the old one if
        // it was an echo or a code that is not applied. The new member's case has no rename to
        // look for.
        if (c.expectedRows == 1 && c.changeListed) {
            EXPECT_EQ(rowOf(id).Text() == QLatin1String("Renamed"), c.textChanged);
        }
        EXPECT_TRUE(reports().isEmpty());
        // Each case starts from the stored person again.
        hostDb().Execute(QStringLiteral("update Users set LastName = ? where HostUserId = ?"), {before, listed});
        if (c.removeListed)
            hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?), (?, ?)"),
                             {listed, group, listed});
    }
}

// The texts are written by hand. Counted from zero, value 4 is the sender's number and value 7 the
// person's id: "1042,now,1,WS,2,Person,Changed,12x,X" comes from workstation 2 and carries the
// unreadable id 12x.
TEST_F(EventsTest, MalformedEventTextsAreReportedAndChangeNothing)
{
    startOnGroup();
    const int32_t listed = persons.first();
    // None of the texts may add or remove a row, so one count taken here holds for the whole
    // table.
    const int rows = people().ListItems().Count();
    struct Case {
        int32_t code;
        QString text;
        bool reported;
    } cases[] = {
        {1042, QStringLiteral("1042,now,1,WS,2"), true},              // a person event needs eight values
        {1039, QStringLiteral("1039,now,1"), true},                   // every event needs five
        {1042, QStringLiteral("1042,now,1,WS,2,Person,Changed,abc,X"), true},   // value 7 is no number
        {1042, QStringLiteral("1042,now,1,WS,2,Person,Changed,12x,X"), true},   // nor partly one
        {1036, QStringLiteral("x"), false},                           // outside the range: not read
        {1156, QStringLiteral("x"), false},
        {1039, QStringLiteral("1039,now,1,WS,1"), false},             // this workstation's own
        // No person has an id of 0 or below: neither a second row nor one of the list's own goes.
        {1042, QStringLiteral("1042,now,1,WS,2,Person,Changed,0,X"), false},
        {1040, QStringLiteral("1040,now,1,WS,2,Person,Added,0,X"), false},
        {1041, QStringLiteral("1041,now,1,WS,2,Person,Deleted,-1,X"), false},
        {1181, QStringLiteral("1181,now,1,WS,2,Person,Deleted,-2,X"), false},
        {1042, QStringLiteral("1042,now,1,WS,2,Person,Changed,-99,X"), false},
        {1041, QStringLiteral("1041,now,1,WS,2,Person,Deleted,-98,X"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        boxes.clear();
        window().OnSoftwareEvent(c.code, c.text);
        // The complete list of reports is compared, so a second report for the same text would
        // fail as well.
        EXPECT_EQ(reports(), c.reported ? QStringList{"frmMainView.OnSoftwareEvent"} : QStringList{});
        EXPECT_EQ(people().ListItems().Count(), rows);
        EXPECT_TRUE(rowOf(listed));
        // The list's own rows carry negative tags. An id of -1 taken from an event and looked up
        // by tag would hit one of them, which is why such ids have to be ignored.
        for (int32_t own : {-99, -98, -1, -2}) EXPECT_TRUE(people().ListItems().FindByTag(own)) << own;
    }
}

TEST_F(EventsTest, ValuesAreReadAsNumbers)
{
    // Workstation numbers are read leniently: "2.6" is rounded to 3, "7 ws" gives its leading 7,
    // and a text that does not begin with a number gives 0.
    struct Case {
        const char* value;
        int32_t expected;
    } workstations[] = {{"2", 2}, {" 2", 2}, {"2.6", 3}, {"7 ws", 7}, {"", 0}, {"ws", 0}};
    for (const auto& c : workstations) EXPECT_EQ(mainview::EventWorkstation(QString::fromLatin1(c.value)), c.expected) << c.value;
    EXPECT_EQ(mainview::StrictPersonId(QStringLiteral(" 815 ")), 815);
    // A person id is read strictly, since a partly read one would name somebody else: 12x must not
    // become 12. The last value lies beyond the 32-bit limit of 2147483647.
    for (const char* bad : {"", "abc", "12x", "99999999999"})
        EXPECT_NE(testsupport::errorOf([&] { mainview::StrictPersonId(QString::fromLatin1(bad)); }), 0) << bad;
    // A sender is this workstation when the numbers agree, whatever the text looks like.
    EXPECT_TRUE(mainview::IsOwnWorkstation(QStringLiteral("1"), 1));
    // " 1.0" reads as 1 and matches, while "12" must not match merely because it starts with a 1.
    EXPECT_TRUE(mainview::IsOwnWorkstation(QStringLiteral(" 1.0"), 1));
    EXPECT_FALSE(mainview::IsOwnWorkstation(QStringLiteral("12"), 1));
    EXPECT_FALSE(mainview::IsOwnWorkstation(QStringLiteral("WS-ONE"), 1));
}

TEST_F(EventsTest, SyncMessagesChangeTheTreeAndRelistTheSelectedNode)
{
    startOnGroup();
    const QString groupText = tree().Nodes().Item(groupKey()).Text();
    // The window is not told of this person, so the row can appear only when a message has the
    // selected node listed again.
    const int32_t newcomer = insertPerson(QStringLiteral("Later"), QStringLiteral("Lia"), group);
    struct Case {
        const char* name;
        int32_t code;
        QString data;
        QString sender;
        QString expectedText;   // of the group node afterwards
        bool relisted;          // the newcomer's row appears
        bool reported;
    } cases[] = {
        {"own echo", 4, groupKey() + QStringLiteral(",Echo"), QStringLiteral("1"), groupText, false, false},
        {"own echo as another text", 4, groupKey() + QStringLiteral(",Echo"), QStringLiteral(" 1.0"), groupText, false, false},
        {"too few parts", 4, groupKey(), QStringLiteral("2"), groupText, false, true},
        {"unknown code", 9, groupKey() + QStringLiteral(",Nine"), QStringLiteral("2"), groupText, false, false},
        {"rename elsewhere", 4, groupKey() + QStringLiteral(",Night crew"), QStringLiteral("2"), QStringLiteral("Night crew"), true, false},
    };
    // The cases share one window, and the rename has to stay last: it lists the newcomer, after
    // which a case expecting no such row would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        window().OnSyncData(QStringLiteral("TESSIVAR"), c.code, c.data, c.sender, QString());
        EXPECT_EQ(tree().Nodes().Item(groupKey()).Text(), c.expectedText);
        EXPECT_EQ(rowCountOf(newcomer), c.relisted ? 1 : 0);
        EXPECT_EQ(reports(), c.reported ? QStringList{"frmMainView.OnSyncData"} : QStringList{});
    }
    // The root and the search node are no other workstation's to remove or move.
    for (const QString& data : {QStringLiteral("ROOT"), QStringLiteral("SEARCH")})
        window().OnSyncData(QStringLiteral("TESSIVAR"), 2, data, QStringLiteral("2"), QString());
    // Code 1 carries a node and its new parent, here an attempt to put the search node under the
    // group.
    window().OnSyncData(QStringLiteral("TESSIVAR"), 1, QStringLiteral("SEARCH,") + groupKey(), QStringLiteral("2"), QString());
    for (const QString& key : {QStringLiteral("ROOT"), QStringLiteral("SEARCH")}) {
        ASSERT_TRUE(tree().Nodes().Find(key)) << key.toStdString();
        EXPECT_FALSE(tree().Nodes().Item(key).Parent()) << key.toStdString();
    }
    // The group still hangs under the root, so the refused removal of ROOT did not take its
    // children along.
    EXPECT_EQ(tree().Nodes().Item(groupKey()).Parent().Key(), QStringLiteral("ROOT"));
    // A folder added elsewhere under the listed group.
    window().OnSyncData(QStringLiteral("TESSIVAR"), 3, groupKey() + QStringLiteral(",PF9999,Night shift"), QStringLiteral("2"), QString());
    // Code 3 carries the parent, the new key and the text, in that order.
    ASSERT_TRUE(tree().Nodes().Find(QStringLiteral("PF9999")));
    EXPECT_EQ(tree().Nodes().Item(QStringLiteral("PF9999")).Parent().Key(), groupKey());
}

TEST_F(EventsTest, RefreshAsksAboutUnsavedChangesFirst)
{
    startOnGroup();
    const int32_t person = persons.first();
    // This row tells whether the refresh ran: none after Cancel, one after No.
    const int32_t newcomer = insertPerson(QStringLiteral("Later"), QStringLiteral("Lia"), group);
    showChangedPerson(person);
    // Cancel has to stop the refresh before the list is touched, leaving the person and the
    // unsaved edits in the editor.
    boxes.answer(ui::vbCancel);
    QTest::keyClick(people().view(), Qt::Key_F5);
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_EQ(shownPerson(), person);
    EXPECT_TRUE(editor().HasRecordChanged());
    EXPECT_EQ(rowCountOf(newcomer), 0);

    boxes.clear();
    // No gives up the edits and lets the refresh go on, which also empties the editor, so the
    // shown person is 0.
    boxes.answer(ui::vbNo);
    QTest::keyClick(people().view(), Qt::Key_F5);
    EXPECT_EQ(saveQuestions(), 1);
    EXPECT_EQ(shownPerson(), 0);
    EXPECT_EQ(rowCountOf(newcomer), 1);
}

TEST_F(EventsTest, TheEntryPassesEventsOnlyToALoadedWindow)
{
    // No component is started in this test. The entry has to drop both calls rather than bring a
    // main window into being just to receive them, which exists() checks.
    typelib::Tessivar entry;
    // The text's default sender is workstation 2, so the event cannot be dropped merely for being
    // an own echo.
    typelib::SoftwareEventMessage message{1042, eventText(1042, 1)};
    entry.OnSoftwareEvent(message);
    entry.OnSyncData(QStringLiteral("TESSIVAR"), 4, QStringLiteral("PG1,Everyone"), QStringLiteral("2"), QString());
    EXPECT_FALSE(frmMainView::exists());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

} // namespace
