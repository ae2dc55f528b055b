// The credential list of a person, of the unassigned and of the guest owner: its rows, their status,
// expiry, function and last-access texts, the selection after a refill, and the row removals.
#include "PeopleFixture.h"

#include "core/AppState.h"
#include "credentialops/IDFStrings.h"
#include "mainview/CredentialList.h"
#include "platform/controls/ListView.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using mPublic::CRT_NewCredential;
using mPublic::CRT_NewFromTemplate;

// Each test starts with one new person and no credentials other than templates, adds the rows it
// needs through the helpers and then calls load(), so the expected rows can be written out in
// full. Rows are found by Tag, which holds the credential id, or a CRT_ constant for a special
// row.
class CredentialListTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        // A fatal failure in the base SetUp() returns only from that function, so it has to be
        // asked for here before the database and host are used.
        if (HasFatalFailure()) return;
        // Row texts are compared with GetIDFString(), so the strings must be loaded before a test
        // fills the list.
        mPublic::LoadIDFStrings();
        core::FunctionSupportObject()->Initialize(core::g_DBConnection, host);
        // The credentials of the test's own only.
        hostDb().Execute(QStringLiteral("delete from UserCredentialFunctions"));
        // Function and event rows refer to credentials by id, so they are deleted before the
        // credentials. Templates stay in the table, which means a fill has to filter them out
        // itself.
        hostDb().Execute(QStringLiteral("delete from HostAccessEvents"));
        hostDb().Execute(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
        person = addPerson(QStringLiteral("Holder"), QStringLiteral("Hal"));
        list = makeCredentialList();
    }

    // An owner of -1 is replaced by the test's person. An unassigned credential, whose stored
    // owner is -1, therefore cannot be made here; tests that need one call addCredential()
    // directly.
    int32_t credential(Credential c)
    {
        if (c.owner == -1) c.owner = person;
        return addCredential(c);
    }

    // Without keepSelection the fill selects the first credential itself; with it, the credentials
    // selected before are selected again by id.
    void load(int32_t owner, bool keepSelection = false)
    {
        mPublic::LoadCredentialsForUser(*list, owner, keepSelection, false);
    }

    controls::ListItem row(int32_t credentialId) { return list->ListItems().FindByTag(credentialId); }
    // Columns are numbered from 1 and the first one is the item's own text, so cell(id, 2) reads
    // SubItems(1) and cell(id, 12) reads SubItems(11).
    QString cell(int32_t credentialId, int column) { return row(credentialId).SubItems(column - 1); }
    int width(int column) { return list->ColumnHeaders().Item(column).Width(); }

    // The expected date format: the short date, followed by the short time only when it is not
    // midnight. 17 May 2031 00:00 gives the date alone, 18 May 2031 12:30 gives date, space and
    // time. It uses the default locale, so the tests do not depend on one regional setting.
    static QString dateText(const QDateTime& dt)
    {
        const QLocale locale;
        QString text = locale.toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() != QTime(0, 0)) text += QLatin1Char(' ') + locale.toString(dt.time(), QLocale::ShortFormat);
        return text;
    }

    int32_t person = 0;
    std::unique_ptr<controls::ListView> list;
};

TEST_F(CredentialListTest, APersonWithoutCredentialsHasTheTwoSpecialRowsOnly)
{
    load(person);
    // The special rows do not depend on there being a credential, but the selection does: neither
    // special row is selected in place of a missing credential.
    ASSERT_EQ(tagsOf(*list), (QVector<int32_t>{CRT_NewCredential, CRT_NewFromTemplate}));
    EXPECT_EQ(list->ListItems().Item(1).Text(), QStringLiteral(" ") + text(630));
    EXPECT_EQ(list->ListItems().Item(2).Text(), QStringLiteral(" ") + text(631));
    EXPECT_EQ(list->ListItems().Item(1).SmallIcon().toInt(), 9);
    EXPECT_TRUE(list->SelectedItems().isEmpty());
    EXPECT_TRUE(list->Visible());
}

TEST_F(CredentialListTest, TheOwnersCredentialsFollowWithTheFirstSelectedAndNoTemplates)
{
    const int32_t first = credential({});
    const int32_t second = credential({.idf = 1});
    // This template belongs to the same person and the next credential to the guest owner. The
    // list must therefore filter by owner and by IsTemplate; leaving out either test would add a
    // row.
    credential({.isTemplate = true});
    addCredential({.owner = -2});
    load(person);
    ASSERT_EQ(tagsOf(*list), (QVector<int32_t>{CRT_NewCredential, CRT_NewFromTemplate, first, second}));
    EXPECT_EQ(row(first).Text(), mPublic::GetIDFString(2));
    EXPECT_EQ(row(second).Text(), mPublic::GetIDFString(1));
    EXPECT_EQ(row(first).SmallIcon().toInt(), 2);
    ASSERT_EQ(list->SelectedItems().size(), 1);
    // The selected row is the third one, after both special rows, so the fill has to pick the
    // first credential and not the first item.
    EXPECT_EQ(list->SelectedItems()[0], row(first));
}

TEST_F(CredentialListTest, TheUnassignedAndTheGuestOwnerHaveTheirOwnLists)
{
    // Made with addCredential(), since credential() would give an owner of -1 to the person.
    const int32_t spare = addCredential({.owner = -1});
    const int32_t guest = addCredential({.owner = -2});
    const int32_t own = credential({});
    struct Case { int32_t owner; QVector<int32_t> credentials; } cases[] = {
        {mPublic::UnassignedOwnerId, {spare}},
        {mPublic::GuestOwnerId, {guest}},
        {person, {own}},
    };
    // All three owners are loaded into the same control, so a row left over from the previous fill
    // would show up as an extra Tag.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        load(c.owner);
        EXPECT_EQ(tagsOf(*list), (QVector<int32_t>{CRT_NewCredential, CRT_NewFromTemplate} + c.credentials));
    }
}

TEST_F(CredentialListTest, RowsShowStatusExpiryFunctionsAndFlags)
{
    // The stored date counts only together with expirationUsed. The last case stores this date
    // with the flag off and expects message 537, the same text as a credential without a date.
    const QDateTime expiry(QDate(2031, 5, 17), QTime(0, 0));
    const QDateTime expiryAtNoon(QDate(2031, 5, 18), QTime(12, 30));
    // Each case gives the fields to store and the cells expected from them. Status has three
    // results: 534 when deactivated, 536 when activated is 0 or null, and 535 otherwise. An empty
    // function text with functions set to 1 is a placeholder, because that name is looked up in
    // the loop below.
    struct Case {
        const char* what;
        Credential credential;
        int functions;
        QString function, status, comment, expires, tag, alert, stamp;
    } cases[] = {
        {"active", {.description = QStringLiteral("Badge"), .comment = QStringLiteral("Issued"), .stamp = QStringLiteral("S1")},
         1, QString(), text(535), QStringLiteral("Issued"), text(537), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("S1")},
        {"disabled", {.deactivated = true, .tag = true}, 0, QString(), text(534), QString(), text(537), QStringLiteral("Y"),
         QStringLiteral("-"), QString()},
        {"not activated", {.activated = 0, .alert = true}, 2, text(1832), text(536), QString(), text(537), QStringLiteral("-"),
         QStringLiteral("Y"), QString()},
        {"activation unknown", {.activated = QVariant()}, 0, QString(), text(536), QString(), text(537), QStringLiteral("-"),
         QStringLiteral("-"), QString()},
        {"expires", {.expirationUsed = true, .expirationDate = expiry}, 0, QString(), text(535), QString(), dateText(expiry),
         QStringLiteral("-"), QStringLiteral("-"), QString()},
        {"expires at noon", {.expirationUsed = true, .expirationDate = expiryAtNoon}, 0, QString(), text(535), QString(),
         dateText(expiryAtNoon), QStringLiteral("-"), QStringLiteral("-"), QString()},
        {"date without expiration", {.expirationUsed = false, .expirationDate = expiry}, 0, QString(), text(535), QString(),
         text(537), QStringLiteral("-"), QStringLiteral("-"), QString()},
    };
    // All credentials are added before a single load, and the ids are kept in the order of the
    // cases, so ids[i] belongs to cases[i].
    QVector<int32_t> ids;
    for (const auto& c : cases) {
        const int32_t id = credential(c.credential);
        // The first function added is number 1 and the second is number 20, so a case with two has
        // two different ones and expects message 1832 instead of a name.
        for (int f = 0; f < c.functions; ++f) addFunction(id, f == 0 ? 1 : 20);
        ids.append(id);
    }
    load(person);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const int32_t id = ids[i];
        const QString function = c.functions == 1 ? core::FunctionSupportObject()->GetFunctionName(1) : c.function;
        // Columns 8 and 9 are left out because they depend on the last-access view flags, which
        // have their own test.
        EXPECT_EQ(cell(id, 2), QString::number(id));
        EXPECT_EQ(cell(id, 3), function);
        EXPECT_EQ(cell(id, 4), c.credential.description);
        EXPECT_EQ(cell(id, 5), c.status);
        EXPECT_EQ(cell(id, 6), c.comment);
        EXPECT_EQ(cell(id, 7), c.expires);
        EXPECT_EQ(cell(id, 10), c.tag);
        EXPECT_EQ(cell(id, 11), c.alert);
        EXPECT_EQ(cell(id, 12), c.stamp);
    }
}

TEST_F(CredentialListTest, ACredentialWithoutCardOrCodeShowsOnlyItsIdDescriptionAndExpiry)
{
    core::ShowLastAccess = true;
    // With idf 0 the credential still gets a tag, a stamp, a function and an access event, and
    // last access is switched on. The empty cells below are then due to the idf and not to missing
    // data.
    const int32_t id = credential({.idf = 0, .description = QStringLiteral("Parking"), .tag = true, .stamp = QStringLiteral("P")});
    addFunction(id, 1);
    addAccessEvent(id, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 1, 1);
    // A marker width. For other credentials the fill sets this column to 0 or 2000, so finding
    // 1234 afterwards shows that it was not touched.
    list->ColumnHeaders().Item(8).setWidth(1234);
    load(person);
    EXPECT_EQ(cell(id, 2), QString::number(id));
    EXPECT_EQ(cell(id, 4), QStringLiteral("Parking"));
    EXPECT_EQ(cell(id, 7), text(537));
    for (int column : {3, 5, 6, 8, 9, 10, 11, 12}) EXPECT_EQ(cell(id, column), QString()) << column;
    EXPECT_EQ(width(8), 1234);   // its row leaves the last-access columns as they were
}

TEST_F(CredentialListTest, LastAccessAndDoorFollowTheViewFlags)
{
    const QDateTime earlier(QDate(2024, 2, 1), QTime(7, 15));
    const QDateTime latest(QDate(2024, 2, 3), QTime(18, 5));
    // The events are on 1 February, 3 February and, refused, 4 February. The newest granted one
    // wins, so 3 February 18:05 is expected, and its last two numbers come back as "2-3" when door
    // names are off.
    const int32_t atDoor = credential({});
    addAccessEvent(atDoor, earlier, 1, 2);
    addAccessEvent(atDoor, latest, 2, 3);
    addAccessEvent(atDoor, latest.addDays(1), 1, 1, false);   // refused: not an access
    const int32_t doorUnknown = credential({});
    addAccessEvent(doorUnknown, latest, 3, QVariant());
    const int32_t never = credential({});

    // In the first case door names are on but last access is off, and both columns are empty with
    // width 0: the door column depends on both flags. The second case then proves that a later
    // fill gives the widths back.
    struct Case {
        bool showLastAccess, showDoorName;
        QString atDoorAccess, atDoorDoor;
        int accessWidth, doorWidth;
    } cases[] = {
        {false, true, QString(), QString(), 0, 0},
        {true, true, dateText(latest), QStringLiteral("Warehouse Side Door"), 2000, 1440},
        {true, false, dateText(latest), QStringLiteral("2-3"), 2000, 1440},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.showLastAccess).arg(c.showDoorName).toStdString());
        // The flags are global and take effect during a fill, so they are set before load().
        core::ShowLastAccess = c.showLastAccess;
        core::ShowLastDoorName = c.showDoorName;
        load(person);
        EXPECT_EQ(cell(atDoor, 8), c.atDoorAccess);
        EXPECT_EQ(cell(atDoor, 9), c.atDoorDoor);
        // The time is known without the door, and is shown.
        EXPECT_EQ(cell(doorUnknown, 8), c.showLastAccess ? dateText(latest) : QString());
        EXPECT_EQ(cell(doorUnknown, 9), QString());
        EXPECT_EQ(cell(never, 8), QString());
        EXPECT_EQ(width(8), c.accessWidth);
        EXPECT_EQ(width(9), c.doorWidth);
    }
}

TEST_F(CredentialListTest, WithAnOffsetTheCredentialColumnsMoveAlong)
{
    // The search windows: person columns first.
    controls::ListView search;
    // With an offset of 3, column n of the credential list becomes column n + 3 here: the id moves
    // from 2 to 5, read as SubItems(4), and last access from 8 to 11.
    const char* headers[] = {"PID", "Last Name", "First name", "IDF", "CID", "Function", "Description", "Status ",
                             "Comment ", "Expires On", "Last Access", "Last Door", "Tag", "Alert", "Reference#"};
    for (const char* h : headers) search.ColumnHeaders().Add(0, {}, QString::fromLatin1(h), 1000);
    const int32_t id = credential({.comment = QStringLiteral("Issued"), .stamp = QStringLiteral("R9")});
    // One record set serves both passes of the loop, so SetCredentialRowSubitems() must leave it
    // on the same record.
    auto rs = core::g_DBConnection->Execute(QStringLiteral("select * from UserCredentials where CredentialId = ?"), {id});
    for (bool lastAccess : {false, true}) {
        core::ShowLastAccess = lastAccess;
        controls::ListItem r = search.ListItems().Add(0, {}, QStringLiteral("5"));
        mPublic::SetCredentialRowSubitems(search, r, rs, 3);
        // The row was added without a Tag; filling the sub-items also sets it to the credential
        // id.
        EXPECT_EQ(r.Tag().toInt(), id);
        EXPECT_EQ(r.SubItems(4), QString::number(id));
        EXPECT_EQ(r.SubItems(6), QStringLiteral("Card"));
        EXPECT_EQ(r.SubItems(8), QStringLiteral("Issued"));
        EXPECT_EQ(r.SubItems(14), QStringLiteral("R9"));
        EXPECT_EQ(search.ColumnHeaders().Item(11).Width(), lastAccess ? 2000 : 0);
        EXPECT_EQ(search.ColumnHeaders().Item(12).Width(), lastAccess ? 1440 : 0);
        // Columns 8 and 9 are where last access and door would be without the offset. They must
        // keep the 1000 they were created with.
        EXPECT_EQ(search.ColumnHeaders().Item(8).Width(), 1000);
        EXPECT_EQ(search.ColumnHeaders().Item(9).Width(), 1000);
    }
}

TEST_F(CredentialListTest, ARefillKeepsTheSelectedCredentialsByIdNotByPosition)
{
    const int32_t a = credential({});
    const int32_t b = credential({});
    const int32_t c = credential({});
    load(person);
    list->setSelectedItem(row(b));
    // Adds c to the selection, so that two rows have to be restored.
    row(c).setSelected(true);
    // Another workstation removes the first credential: b and c move up one place.
    hostDb().Execute(QStringLiteral("delete from UserCredentials where CredentialId = ?"), {a});
    // Before the delete b and c are items 4 and 5, afterwards 3 and 4. Restoring by position would
    // select c alone.
    load(person, true);
    QVector<int32_t> selected;
    for (const auto& r : list->SelectedItems()) selected.append(r.Tag().toInt());
    EXPECT_EQ(selected, (QVector<int32_t>{b, c}));

    // A selected credential that is gone is simply not selected again.
    hostDb().Execute(QStringLiteral("delete from UserCredentials where CredentialId = ?"), {c});
    load(person, true);
    ASSERT_EQ(list->SelectedItems().size(), 1);
    EXPECT_EQ(list->SelectedItems()[0].Tag().toInt(), b);
}

TEST_F(CredentialListTest, RemovalsTakeTheRowsOfTheIdsAndLeaveTheSpecialRows)
{
    const int32_t a = credential({});
    const int32_t b = credential({});
    const int32_t c = credential({});
    load(person);
    // The entry for -5 has no row in this list and must be passed over without disturbing the
    // other removals.
    mPublic::RemoveListItemsInCollection({{QString::number(a), a}, {QString::number(c), c}, {QStringLiteral("-5"), -5}}, *list);
    EXPECT_EQ(tagsOf(*list), (QVector<int32_t>{CRT_NewCredential, CRT_NewFromTemplate, b}));
    EXPECT_TRUE(list->Visible());
    mPublic::RemoveListItemsById(b, *list);
    // Removal by id goes by the Tag alone, so a special row is not protected when its own constant
    // is passed.
    mPublic::RemoveListItemsById(CRT_NewFromTemplate, *list);
    EXPECT_EQ(tagsOf(*list), QVector<int32_t>{CRT_NewCredential});
}

TEST_F(CredentialListTest, ARefreshedRowTakesTheStoredValuesAndKeepsItsText)
{
    const int32_t id = credential({.description = QStringLiteral("Old")});
    load(person);
    controls::ListItem r = row(id);
    // The text is changed by hand only in the control, so a refresh that rewrote it from the
    // database would show.
    r.setText(QStringLiteral("kept"));
    hostDb().Execute(QStringLiteral("update UserCredentials set HostDescription = 'New', fTagUser = 1 where CredentialId = ?"), {id});
    mPublic::RefreshCredentialListEntry(*list, r, id, 0);
    EXPECT_EQ(r.Text(), QStringLiteral("kept"));
    // SubItems(3) is column 4, the place of the description in a list without an offset.
    EXPECT_EQ(r.SubItems(3), QStringLiteral("New"));
    EXPECT_EQ(r.SubItems(9), QStringLiteral("Y"));
}

TEST_F(CredentialListTest, OwnerNamesOfACredential)
{
    struct Case { int32_t owner; QString first, last; } cases[] = {
        {-1, QString(), text(532)},
        {-2, QString(), text(533)},
        {person, QStringLiteral("Hal"), QStringLiteral("Holder")},
        {987654, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        // Both strings start with other text, so the unknown owner 987654 shows that the function
        // empties them and does not just leave them alone.
        QString first = QStringLiteral("x"), last = QStringLiteral("y");
        mPublic::GetPersonNamesForCredential(c.owner, first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

} // namespace
