// Finding an unassigned credential for a person and assigning it: what the searches list, the opening,
// and the assignment with the main window's credential list and status bar afterwards.
#include "SearchFixture.h"
#include "mainview/MainViewFixture.h"

#include "core/Locks.h"
#include "credentialops/frmFindAndAssignCard.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StatusBar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

namespace {

using credentialops::frmFindAndAssignCard;

// Runs one search as a user would: choose the method, fill the box that belongs to it, click OK.
// The ids come from the tags of the list items, which are numbered from 1. They are sorted, so the
// expected lists do not depend on the order shown; rows inserted later have larger ids and stand
// later in them.
QList<int32_t> searchFor(frmFindAndAssignCard& d, int option, const QString& text)
{
    d.optFindMethod[size_t(option)]->click();
    if (option == frmFindAndAssignCard::optCardNumber) d.txtCardNumber->setText(text);
    if (option == frmFindAndAssignCard::optVorka) d.txtVorkaCode->setText(text);
    if (option == frmFindAndAssignCard::optPin) d.txtPINCode->setText(text);
    d.cmdOk->click();
    QList<int32_t> ids;
    for (int i = 1; i <= d.lvwCredentials->ListItems().Count(); ++i) ids << d.lvwCredentials->ListItems().Item(i).Tag().toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

class FindAndAssignSearchTest : public SearchFixture {
protected:
    void TearDown() override
    {
        // The form is reached through static functions and not owned by the test, so it is
        // unloaded before the base class takes down what it works with.
        frmFindAndAssignCard::Unload();
        SearchFixture::TearDown();
    }
};

TEST_F(FindAndAssignSearchTest, OnlyUnassignedCredentialsAreFoundAndCardSearchesNeedACard)
{
    // The apostrophe would end a text literal if the stamp were pasted into the statement as it
    // is.
    const QString stamp = QStringLiteral("O'Neil 7");
    // This row and the next differ only in type, 2 against 1. Searches by stamp or VORKA code must
    // therefore find this one alone, while the PIN finds both.
    const int32_t card = credential({{"HostUserId", -1}, {"IDF", 2}, {"HostCardStamp", stamp}, {"VorkaCode", "12345678"},
                                     {"KPCode", stored("4321")}});
    const int32_t keypad = credential({{"HostUserId", -1}, {"IDF", 1}, {"HostCardStamp", stamp}, {"VorkaCode", "12345678"},
                                       {"KPCode", stored("4321")}});
    // Has neither stamp nor codes, so only the search for an empty stamp and the one for all can
    // find it.
    const int32_t blank = credential({{"HostUserId", -1}, {"IDF", 3}});
    // These two share the stamp with the rows above but must not appear in any result: the first
    // already has an owner, the second is a template although its owner is -1.
    credential({{"HostUserId", kPerson}, {"IDF", 2}, {"HostCardStamp", stamp}, {"KPCode", stored("4321")}});
    credential({{"HostUserId", -1}, {"IsTemplate", 1}, {"IDF", 2}, {"HostCardStamp", stamp}});
    struct Case {
        const char* name;
        int option;
        QString typed;
        QList<int32_t> found;
    };
    // A blank added to the stamp finds nothing, so the typed text is not trimmed. An empty stamp
    // is a search for rows without one, not for all rows.
    const Case cases[] = {
        {"card stamp with an apostrophe", frmFindAndAssignCard::optCardNumber, stamp, {card}},
        {"card stamp as typed, blanks and all", frmFindAndAssignCard::optCardNumber, stamp + " ", {}},
        {"empty card stamp", frmFindAndAssignCard::optCardNumber, QString(), {blank}},
        {"VORKA code", frmFindAndAssignCard::optVorka, QStringLiteral("12345678"), {card}},
        {"PIN, with or without a card", frmFindAndAssignCard::optPin, QStringLiteral("4321"), {card, keypad}},
        {"all", frmFindAndAssignCard::optAll, QString(), {card, keypad, blank}},
    };
    frmFindAndAssignCard::AssignPersonToCredential(kPerson, QString(), QString());
    frmFindAndAssignCard* d = frmFindAndAssignCard::loaded();
    ASSERT_TRUE(d);
    // Both names were passed empty, so nothing follows the colon in the title.
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Assign Credential to Person:"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        EXPECT_EQ(searchFor(*d, c.option, c.typed), c.found);
        // Assign is open only while there is something to assign; an empty result is reported by
        // exactly one message instead.
        EXPECT_EQ(d->cmdAssign->isEnabled(), !c.found.isEmpty());
        EXPECT_EQ(boxes.texts().size(), c.found.isEmpty() ? 1 : 0);
    }
    // The PIN box takes any key, the VORKA box digits only.
    d->optFindMethod[frmFindAndAssignCard::optPin]->click();
    // The searches above left "4321" in this box and "12345678" in the VORKA box, so each is
    // emptied before typing.
    d->txtPINCode->clear();
    QTest::keyClicks(d->txtPINCode, QStringLiteral("ab12"));
    EXPECT_EQ(d->txtPINCode->text(), QStringLiteral("ab12"));
    d->optFindMethod[frmFindAndAssignCard::optVorka]->click();
    d->txtVorkaCode->clear();
    QTest::keyClicks(d->txtVorkaCode, QStringLiteral("ab12"));
    EXPECT_EQ(d->txtVorkaCode->text(), QStringLiteral("12"));
}

TEST_F(FindAndAssignSearchTest, WithoutUnassignedCredentialsItSaysSoAndCloses)
{
    // The only row without an owner is a template, which does not count as an unassigned
    // credential.
    credential({{"HostUserId", -1}, {"IsTemplate", 1}, {"IDF", 2}});
    frmFindAndAssignCard::AssignPersonToCredential(kPerson, QStringLiteral("Jane"), QStringLiteral("Doe"));
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(222)});
    EXPECT_FALSE(frmFindAndAssignCard::loaded());
}

// With the running main window, whose credential list and status bar follow the assignment.
class FindAndAssignTest : public mainview_test::MainViewTest {
protected:
    void TearDown() override
    {
        frmFindAndAssignCard::Unload();
        // Runs the form's deferred deletion while the main window still exists; only then may the
        // base class tear it down.
        testsupport::processDeferredDeletes();
        MainViewTest::TearDown();
    }
    int32_t ownerOf(int32_t id)
    {
        return hostDb().ExecuteScalar(QStringLiteral("select HostUserId from UserCredentials where CredentialId = ?"), {id}).toInt();
    }
};

TEST_F(FindAndAssignTest, AssignGivesTheCredentialToThePersonAndTheMainWindowFollows)
{
    startComponent();
    // Templates for persons share the Users table, so they are excluded when picking a real
    // person.
    const int32_t person = hostDb().ExecuteScalar(QStringLiteral("select min(HostUserId) from Users where IsPersonTemplate = 0")).toInt();
    // The three flags in the middle say what happens between search and Assign; assigned is the
    // outcome expected from that.
    struct Case {
        const char* name;
        int32_t target;
        bool lockedElsewhere, gone, assignedMeanwhile;
        bool assigned;
    };
    const Case cases[] = {
        {"plain", person, false, false, false, true},
        {"person locked by another computer", person, true, false, false, false},
        {"credential gone", person, false, true, false, false},
        {"assigned meanwhile", person, false, false, true, false},
        {"guest", mPublic::GuestOwnerId, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the array gives each case a stamp of its own, ASSIGN-0 to ASSIGN-4, so
        // the search finds exactly the new row. This needs c to be a reference into cases, not a
        // copy.
        const QString stamp = QStringLiteral("ASSIGN-%1").arg(int(&c - cases));
        const int32_t id = hostDb()
                               .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, HostCardStamp)"
                                                             " values (-1, 2, ?) returning CredentialId"), {stamp})
                               .toInt();
        frmFindAndAssignCard::AssignPersonToCredential(c.target, QStringLiteral("Ann"), QStringLiteral("Lee"));
        frmFindAndAssignCard* d = frmFindAndAssignCard::loaded();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), mPublic::GetResourceString(263, QStringLiteral("Lee"), QStringLiteral("Ann")));
        ASSERT_EQ(searchFor(*d, frmFindAndAssignCard::optCardNumber, stamp), QList<int32_t>{id});
        d->lvwCredentials->setSelectedItem(d->lvwCredentials->ListItems().Item(1));
        auto other = otherWorkstation();
        // These changes come after the search on purpose: the form still lists the credential, so
        // Assign has to notice the new situation by itself.
        if (c.lockedElsewhere) {
            ASSERT_FALSE(other->LockComponent(16, c.target));
        }
        if (c.gone) hostDb().Execute(QStringLiteral("delete from UserCredentials where CredentialId = ?"), {id});
        if (c.assignedMeanwhile) hostDb().Execute(QStringLiteral("update UserCredentials set HostUserId = ? where CredentialId = ?"), {person, id});
        // The host keeps the events of earlier cases, so only those added after this point are
        // counted.
        const auto eventsBefore = host->auditEvents().size();
        // A marker that Assign must overwrite. It shows that the panel was refreshed, in the
        // refused cases too, without fixing the wording.
        window().StatusBar1->Panels().Item(3).setText(QStringLiteral("stale"));
        boxes.clear();

        d->cmdAssign->click();

        // The form closes whatever the outcome, also when the assignment was refused.
        EXPECT_FALSE(frmFindAndAssignCard::loaded());
        if (!c.gone) {
            // A refused assignment leaves the owner as found: -1 if the person was locked, or the
            // person set by the other update. A deleted row has no owner to read and is skipped.
            EXPECT_EQ(ownerOf(id), c.assigned ? c.target : (c.assignedMeanwhile ? person : -1));
        }
        int assignEvents = 0;
        const auto events = host->auditEvents();
        // The comparison adds 1 or 0, so other events may occur in between without disturbing the
        // count.
        for (auto i = eventsBefore; i < events.size(); ++i) assignEvents += events[i].eventCode == 1154;
        EXPECT_EQ(assignEvents, c.assigned ? 1 : 0);
        // The main window must also list a credential that someone else assigned meanwhile, so its
        // list is refreshed even though this assignment was refused.
        EXPECT_EQ(bool(window().lvwCredentials->ListItems().FindByTag(id)), c.assigned || c.assignedMeanwhile);
        EXPECT_NE(window().StatusBar1->Panels().Item(3).Text(), QStringLiteral("stale"));
        // One message for a locked person or a credential assigned meanwhile. A deleted credential
        // closes the form without any message, just as success does.
        EXPECT_EQ(boxes.texts().size(), c.lockedElsewhere || c.assignedMeanwhile ? 1 : 0) << boxes.texts().join('|').toStdString();
        QString user, computer;
        // Assign must not leave a lock under WS-ONE. In the second case the other computer still
        // holds its own, so asking only whether the person is locked would fail there; the
        // computer name tells the two apart.
        EXPECT_EQ(host->ComponentIsLocked(16, c.target, user, computer) && computer == QStringLiteral("WS-ONE"), false);
        // The next cases use the same person, so the other computer's lock must be gone before
        // they begin.
        other->ReleaseAllLocks();
        testsupport::processDeferredDeletes();
    }
}

} // namespace
