// The find dialog: what each kind of search lists, the rows of owners the operator may not see, the
// owners' names and pictures, the editor's answers, the key filters and the reader filling the VORKA box.
#include "SearchFixture.h"
#include "support/Pty.h"

#include "core/FormUtils.h"
#include "core/Preferences.h"
#include "credential/frmCredential.h"
#include "credentialops/frmFindCard.h"
#include "host/StandInEnrollmentStation.h"
#include "platform/controls/ListView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

namespace {

using credentialops::frmFindCard;

// Each test drives the one loaded find dialog through its own controls: open() shows it, find()
// clicks an option, fills that option's box and presses Find, and the assertions then read the
// list. Credentials are written to the database before the search that should meet them.
class FindCardTest : public SearchFixture {
protected:
    void TearDown() override
    {
        // The dialog goes before the base fixture does, so a deletion it has deferred runs in
        // SearchFixture::TearDown while the database is still there.
        frmFindCard::Unload();
        SearchFixture::TearDown();
    }
    frmFindCard& open()
    {
        frmFindCard::ShowFind(&menuParent, 1);
        return *frmFindCard::loaded();
    }
    // Chooses the option, types the text into its box and presses Find; the ids listed, in id order.
    QList<int32_t> find(frmFindCard& d, int option, const QString& text)
    {
        // The option is clicked before the text goes in, because it decides which box the search
        // reads. Its number is also its index in optFindMethod.
        d.optFindMethod[size_t(option)]->click();
        QLineEdit* box = option == frmFindCard::optId ? d.txtCredentialID
                         : option == frmFindCard::optCardNumber ? d.txtCardNumber
                         : option == frmFindCard::optVorka ? d.txtVorkaCode : d.txtPINCode;
        // setText bypasses the key filter, so blanks, apostrophes and letters reach the search as
        // given; KeysOfTheBoxes types real keys instead.
        box->setText(text);
        d.cmdOk->click();
        QList<int32_t> ids = tags(*d.lvwCredentials);
        // Sorting makes the result independent of the list's own order. A row without a valid tag
        // comes out as id 0.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(FindCardTest, EachKindFindsCredentialsButNeverTemplates)
{
    // The apostrophe would end a text literal early if the value were pasted into the SQL
    // unescaped, and the inner blank must survive the trimming of the ends.
    const QString stamp = QStringLiteral("O'Neil 7");
    const int32_t a = credential({{"HostUserId", kPerson}, {"IDF", 2}, {"HostCardStamp", stamp}, {"VorkaCode", "12345678"},
                                  {"KPCode", stored("4321")}});
    const int32_t b = credential({{"HostUserId", -1}, {"IDF", 2}, {"HostCardStamp", stamp}});
    // No card and no stamp, just the stored PIN: the PIN search must find it next to a.
    const int32_t keypadOnly = credential({{"HostUserId", kPerson}, {"IDF", 0}, {"KPCode", stored("4321")}});
    // Differs from a's stamp by one leading blank in the stored value. Blanks are trimmed from the
    // typed text, not from the column, so no case expects this row.
    const int32_t blankStored = credential({{"HostUserId", kPerson}, {"IDF", 2}, {"HostCardStamp", " " + stamp}});
    // Carries the same stamp, code and PIN as a, so IsTemplate alone keeps it out of every result,
    // its own id included.
    const int32_t tmpl = credential({{"IsTemplate", 1}, {"IDF", 2}, {"HostCardStamp", stamp}, {"VorkaCode", "12345678"},
                                     {"KPCode", stored("4321")}});
    Q_UNUSED(blankStored);
    struct Case {
        const char* name;
        int option;
        QString typed;
        QList<int32_t> found;
    };
    // The expected ids stand in order of creation to match find()'s sorting. In the id case the
    // digits before the x count: were b's id 12, "12x" would find credential 12.
    const Case cases[] = {
        {"card stamp, typed with blanks around it", frmFindCard::optCardNumber, "  " + stamp + " ", {a, b}},
        {"card stamp with an apostrophe only", frmFindCard::optCardNumber, QStringLiteral("'"), {}},
        {"VORKA code", frmFindCard::optVorka, QStringLiteral(" 12345678 "), {a}},
        {"PIN in its stored form, also without a card", frmFindCard::optPin, QStringLiteral("4321"), {a, keypadOnly}},
        {"id with text after it", frmFindCard::optId, QString::number(b) + QStringLiteral("x"), {b}},
        {"a template's id", frmFindCard::optId, QString::number(tmpl), {}},
        {"empty id", frmFindCard::optId, QString(), {}},
    };
    // One dialog serves all the cases, so each result also shows that the previous rows and the
    // state of Edit were replaced.
    frmFindCard& d = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        EXPECT_EQ(find(d, c.option, c.typed), c.found);
        EXPECT_EQ(d.cmdEdit->isEnabled(), !c.found.isEmpty());
        // A search without hits shows message 187 once; one with hits shows no box.
        EXPECT_EQ(boxes.texts(), c.found.isEmpty() ? QStringList{mPublic::GetResourceString(187)} : QStringList{});
    }
}

TEST_F(FindCardTest, AnOwnerOutsideTheOperatorsGroupsIsNotShown)
{
    // The fixture puts kOutsider in group 9 while the operator sees group 8. Owner 0 on the next
    // row is denied in the same way, unlike the owners -1 and -2, which are shown under their own
    // names.
    const int32_t hidden = credential({{"HostUserId", kOutsider}, {"IDF", 2}, {"HostCardStamp", "X1"}});
    const int32_t noOwner = credential({{"HostUserId", 0}, {"IDF", 2}, {"HostCardStamp", "X1"}});
    Q_UNUSED(hidden);
    Q_UNUSED(noOwner);
    frmFindCard& d = open();
    // The ids returned are of no use here: neither row has a tag, so both would read 0.
    find(d, frmFindCard::optCardNumber, QStringLiteral("X1"));
    ASSERT_EQ(d.lvwCredentials->ListItems().Count(), 2);
    for (int i = 1; i <= 2; ++i) {
        const controls::ListItem row = d.lvwCredentials->ListItems().Item(i);
        EXPECT_EQ(row.Text(), QString());
        EXPECT_EQ(row.SubItems(1), QStringLiteral("<Access Denied>"));
        EXPECT_EQ(row.SubItems(4), QString());   // not even the credential id
        EXPECT_FALSE(row.Tag().isValid());
        EXPECT_FALSE(row.SmallIcon().isValid());
    }
    EXPECT_TRUE(d.cmdEdit->isEnabled());   // hits all the same
    EXPECT_TRUE(boxes.texts().isEmpty());
    // Even with a denied row selected, Edit answers with message 1325 and opens no editor.
    d.lvwCredentials->setSelectedItem(d.lvwCredentials->ListItems().Item(1));
    d.cmdEdit->click();
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(1325)});
    bool popped = false;
    // Returning nullptr would choose no entry; the flag just records whether a menu was shown at
    // all.
    boxes.onPopup = [&](QMenu*) -> QAction* { popped = true; return nullptr; };
    d.lvwCredentials_MouseUp(controls::vbRightButton);
    EXPECT_FALSE(popped);
    EXPECT_FALSE(frmCredential::isLoaded());
}

TEST_F(FindCardTest, OwnersShowTheirIdNamesAndPicture)
{
    struct Case {
        const char* name;
        int32_t owner;
        QString text, last, first;
        int picture;
    };
    const Case cases[] = {
        {"person", kPerson, QStringLiteral("500"), QStringLiteral("Doe"), QStringLiteral("Jane"), credentialops::RI_Person},
        {"unassigned", -1, QStringLiteral("-1"), mPublic::GetResourceString(532), QString(), credentialops::RI_NoPerson},
        {"guest", -2, QStringLiteral("-2"), mPublic::GetResourceString(533), QString(), credentialops::RI_NoPerson},
    };
    frmFindCard& d = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // IDF 0 and no code leave the credential without a function summary, which is what the
        // empty column 5 below relies on.
        const int32_t id = credential({{"HostUserId", c.owner}, {"IDF", 0}, {"HostDescription", "Lobby"}});
        ASSERT_EQ(find(d, frmFindCard::optId, QString::number(id)), QList<int32_t>{id});
        const controls::ListItem row = d.lvwCredentials->ListItems().Item(1);
        EXPECT_EQ(row.Text(), c.text);
        EXPECT_EQ(row.SubItems(1), c.last);
        EXPECT_EQ(row.SubItems(2), c.first);
        EXPECT_EQ(row.SubItems(4), QString::number(id));
        EXPECT_EQ(row.SubItems(6), QStringLiteral("Lobby"));
        EXPECT_EQ(row.SubItems(5), QString());   // no function summary without a card or code
        EXPECT_EQ(row.SmallIcon().toInt(), c.picture);
    }
}

TEST_F(FindCardTest, OnlyTheEditorsOkRefreshesTheSelectedRow)
{
    const int32_t id = credential({{"HostUserId", kPerson}, {"IDF", 2}, {"HostDescription", "Old"}});
    frmFindCard& d = open();
    find(d, frmFindCard::optId, QString::number(id));
    controls::ListItem row = d.lvwCredentials->ListItems().Item(1);
    d.lvwCredentials->setSelectedItem(row);
    // Written behind the dialog's back, so the row keeps "Old" until something makes it read the
    // credential again.
    exec(QStringLiteral("update UserCredentials set HostDescription = 'New' where CredentialId = ?"), {id});
    struct Case {
        const char* component;
        const char* operation;
        QString description;
    };
    // The matching pair must come last: once the row shows "New", an ignored callback could no
    // longer be told from a refresh. Both texts are compared with their case, so "credential" and
    // "ok" do nothing.
    const Case cases[] = {{"Credential", "ok", "Old"}, {"credential", "OK", "Old"}, {"Credential", "CANCEL", "Old"},
                          {"Credential", "OK", "New"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + "/" + c.operation);
        // ACTIVE disables Find. Each callback must enable it again, including those that leave the
        // row alone.
        mPublic::SetFormActiveState(d, QStringLiteral("ACTIVE"));
        ASSERT_FALSE(d.cmdOk->isEnabled());
        d.Callback(QString::fromLatin1(c.component), id, QString::fromLatin1(c.operation), QString());
        EXPECT_TRUE(d.cmdOk->isEnabled());
        EXPECT_EQ(row.SubItems(6), c.description);
        EXPECT_EQ(row.SubItems(1), QStringLiteral("Doe"));
    }
}

TEST_F(FindCardTest, KeysOfTheBoxes)
{
    frmFindCard& d = open();
    struct Case {
        const char* name;
        int option;
        QString typed, kept;
    };
    // Rejected characters use up no place. The VORKA text holds 17 digits and one letter, of which
    // the first 16 digits stay; the PIN text holds 16 digits and keeps 15.
    const Case cases[] = {
        {"id: digits only", frmFindCard::optId, QStringLiteral("1a2-3"), QStringLiteral("123")},
        {"VORKA: digits, at most 16", frmFindCard::optVorka, QStringLiteral("12a345678901234567"), QStringLiteral("1234567890123456")},
        {"PIN: digits, at most 15", frmFindCard::optPin, QStringLiteral("1x234567890123456"), QStringLiteral("123456789012345")},
        {"card stamp: any key", frmFindCard::optCardNumber, QStringLiteral("A-1 'b"), QStringLiteral("A-1 'b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.optFindMethod[size_t(c.option)]->click();
        QLineEdit* box = c.option == frmFindCard::optId ? d.txtCredentialID
                         : c.option == frmFindCard::optCardNumber ? d.txtCardNumber
                         : c.option == frmFindCard::optVorka ? d.txtVorkaCode : d.txtPINCode;
        EXPECT_TRUE(box->isEnabled());
        box->clear();
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), c.kept);
    }
}

TEST_F(FindCardTest, ThePinOptionNeedsItsRight)
{
    // Both rights are withdrawn before the dialog opens, since the assertions look at the state it
    // opens in.
    host::operators::revokePermission(hostDb(), 1, 76);
    host::operators::revokePermission(hostDb(), 1, 13);
    frmFindCard& d = open();
    EXPECT_FALSE(d.optFindMethod[frmFindCard::optPin]->isEnabled());
    EXPECT_EQ(d.txtPINCode->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.txtCredentialID->isEnabled());
    EXPECT_FALSE(d.txtCardNumber->isEnabled());
}

TEST_F(FindCardTest, ACardPresentedFillsTheVorkaBoxWhicheverOptionIsChosen)
{
    testsupport::Pty pty;
    ASSERT_FALSE(pty.device().isEmpty());
    // Station 1 is pointed at the pseudo-terminal and saved as the port before the dialog opens,
    // so the reader connects to the test's end of the line.
    host->settings().enrollmentStationDevices[1] = pty.device();
    mPublic::SaveEnrollmentStationPortAddress(1);
    frmFindCard& d = open();
    auto& station = dynamic_cast<host::StandInEnrollmentStation&>(*d.EnrollmentStation1);
    // The reader opens when the VORKA option is chosen, not when the dialog is shown.
    EXPECT_FALSE(station.isOpen());
    d.optFindMethod[frmFindCard::optVorka]->click();
    ASSERT_TRUE(station.isOpen()) << station.status().toStdString();
    d.optFindMethod[frmFindCard::optId]->click();   // the reader stays open
    ASSERT_TRUE(pty.write("55555555\r"));
    // Waiting lets the port take in the bytes, for at most five seconds, so the box can be checked
    // straight afterwards.
    ASSERT_TRUE(station.serialPort().waitForReadyRead(5000));
    EXPECT_EQ(d.txtVorkaCode->text(), QStringLiteral("55555555"));
    EXPECT_FALSE(d.txtVorkaCode->isEnabled());
}

// The credential menu on the find dialog's rows works on the credential columns after the person ones.
TEST_F(FindCardTest, TheMenuTagsTheRowsAtTheirOffset)
{
    const int32_t a = credential({{"HostUserId", kPerson}, {"IDF", 2}, {"HostCardStamp", "T1"}});
    const int32_t b = credential({{"HostUserId", -1}, {"IDF", 2}, {"HostCardStamp", "T1"}});
    frmFindCard& d = open();
    find(d, frmFindCard::optCardNumber, QStringLiteral("T1"));
    for (int i = 1; i <= 2; ++i) d.lvwCredentials->ListItems().Item(i).setSelected(true);
    // Picks the menu's tagging entry by its object name, as a click by the operator would.
    boxes.onPopup = [](QMenu* menu) { return menu->findChild<QAction*>(QStringLiteral("mnuCredentialPopupChild2")); };
    d.lvwCredentials_MouseUp(controls::vbRightButton);
    for (int32_t id : {a, b}) {
        EXPECT_EQ(scalar(QStringLiteral("select fTagUser from UserCredentials where CredentialId = ?"), {id}).toInt(), 1);
        // Three person columns come before the credential's own, so its column 9 is sub-item 12
        // here. Without that offset the "Y" would land in another cell.
        EXPECT_EQ(d.lvwCredentials->ListItems().FindByTag(id).SubItems(3 + 9), QStringLiteral("Y"));
    }
    EXPECT_EQ(d.lvwCredentials->ListItems().FindByTag(a).SubItems(1), QStringLiteral("Doe"));
}

} // namespace
