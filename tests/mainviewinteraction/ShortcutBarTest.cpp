// The credential shortcut bar of the docked person editor: when its shortcuts are usable, and what each
// opens for the person shown, with the main window disabled while the credential editor is open.
#include "mainviewinteraction/InteractionFixture.h"

#include "core/Customization.h"
#include "core/FormUtils.h"
#include "credential/frmCredential.h"

#include <QLineEdit>
#include "credentialops/frmFindAndAssignCard.h"
#include "hostapi/OutsideObjects.h"
#include "hostapi/PrintEngine.h"
#include "host/PrintEngine.h"
#include "typelib/Credential.h"

#include <QLabel>
#include <QPushButton>

using namespace interaction_test;

namespace {

// Drives the shortcut bar through the running window: a test shows a person by clicking a row,
// presses a shortcut by index, and reads the outcome from the recorded boxes, the open dialogs and
// the last editor request. Index 0 adds a credential, 1 assigns one, 2 previews a badge and 3
// prints it; pictures and labels share these indexes.
class ShortcutBarTest : public InteractionTest {
protected:
    void TearDown() override
    {
        // Two tests end with the assignment dialog still open. It is reached through a static
        // accessor, so one left over would spoil the checks elsewhere that none is loaded.
        credentialops::frmFindAndAssignCard::Unload();
        InteractionTest::TearDown();
    }
    int32_t op() const { return options.settings.operatorId; }
    void setRight(int32_t n, bool granted)
    {
        if (granted) host::operators::grantPermission(hostDb(), op(), n);
        else host::operators::revokePermission(hostDb(), op(), n);
    }
    // Returns the four states in index order. Picture and label must agree; a mismatch is reported
    // without stopping, so the result still has four entries, taken from the pictures.
    QVector<bool> enabledShortcuts()
    {
        QVector<bool> out;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(editor().imgBadgeButton[size_t(i)]->isEnabled(), editor().lblBadgeButton[size_t(i)]->isEnabled());
            out << editor().imgBadgeButton[size_t(i)]->isEnabled();
        }
        return out;
    }
    // Judges the window by its direct children. Children that are windows themselves, such as
    // dialogs, are skipped, and deeper controls are not searched because they may be disabled for
    // reasons of their own, as the shortcuts are for a blank person.
    bool windowEnabled()
    {
        for (QWidget* child : window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->isEnabled()) return false;
        return true;
    }
    // Stores a non-template credential and returns its id from the same statement. With the
    // default of 0 the credential has no badge template, which the printing test relies on.
    int32_t addCredential(int32_t owner, int32_t badgeTemplate = 0)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription, HostBadgeTemplate)"
                                          " values (?, 0, 2, 'Card', ?) returning CredentialId"),
                           {owner, badgeTemplate})
            .toInt();
    }
};

// Runs five records under four sets of rights. A record that is not stored disables all four
// shortcuts whatever the rights; for a stored one, each right takes away just its own shortcut.
TEST_F(ShortcutBarTest, ShortcutsFollowTheRecordAndTheRights)
{
    startOnGroup();
    const int32_t person = persons.first();
    // The action runs again for every set of rights, so the "after the first save" record stores
    // another new person in each of the four rounds.
    struct Record {
        const char* name;
        std::function<void()> show;
        bool enabled;
    };
    const Record records[] = {
        {"blank", [&] { clickRow(mPublic::PRT_AddPerson); }, false},
        {"stored", [&] { clickRow(person); }, true},
        {"just made from a template", [&] { editor().LoadPerson(person, true); }, false},
        {"after the first save", [&] {
             clickRow(mPublic::PRT_AddPerson);
             editor().txtPersonName[0]->setText(QStringLiteral("New"));
             editor().txtPersonName[1]->setText(QStringLiteral("Comer"));
             // A failed ASSERT returns from this lambda only; the test goes on and still compares
             // the shortcuts.
             ASSERT_TRUE(editor().SavePerson(false));
         }, true},
        {"after Undo of an unsaved one", [&] {
             clickRow(mPublic::PRT_AddPerson);
             editor().txtPersonName[1]->setText(QStringLiteral("Nobody"));
             editor().cmdUndo_Click();
         }, false},
    };
    struct RightsCase {
        bool print, assign, preview;
    };
    // After the full set, each row withdraws a single right, so two rights wired to each other's
    // shortcuts would be noticed. Granting or revoking them all together would hide that.
    const RightsCase rights[] = {{true, true, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const RightsCase& r : rights) {
        // Right 11 governs index 3, 32 index 1 and 33 index 2. They are set before the record is
        // shown, so the bar is judged on a record loaded under them.
        setRight(11, r.print);
        setRight(32, r.assign);
        setRight(33, r.preview);
        for (const Record& record : records) {
            SCOPED_TRACE(QStringLiteral("%1, print %2 assign %3 preview %4")
                             .arg(QString::fromLatin1(record.name)).arg(r.print).arg(r.assign).arg(r.preview).toStdString());
            record.show();
            boxes.clear();
            const bool on = record.enabled;
            // For a stored person with only print revoked this expects {true, true, true, false};
            // for a blank one, four times false. Index 0 depends on the record alone.
            EXPECT_EQ(enabledShortcuts(), (QVector<bool>{on, on && r.assign, on && r.preview, on && r.print}));
        }
    }
    // isVisibleTo asks whether the button would show if the window did, so the check does not need
    // the window on screen.
    EXPECT_TRUE(editor().imgBadgeButton[0]->isVisibleTo(&window()));
}

TEST_F(ShortcutBarTest, AddNewCredentialOpensTheEditorFromTheDefaultTemplateWithTheWindowDisabled)
{
    startOnGroup();
    const int32_t person = persons.first();
    const int32_t flagged = hostDb()
                                .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription)"
                                                              " values (0, 1, 2, 'Staff template') returning CredentialId"))
                                .toInt();
    for (bool withFlag : {false, true}) {
        SCOPED_TRACE(withFlag ? "a default template" : "no default template");
        // Clearing every flag first leaves no default in the first round and exactly one, the
        // flagged template, in the second.
        hostDb().Execute(QStringLiteral("update UserCredentials set IsDefaultTemplate = 0"));
        if (withFlag) hostDb().Execute(QStringLiteral("update UserCredentials set IsDefaultTemplate = 1 where CredentialId = ?"), {flagged});
        clickRow(person);
        const controls::ListItem row = people().SelectedItem();
        editor().imgBadgeButton_Click(0);
        // Fatal on failure, because the lines below dereference the loaded editor; the recorded
        // box texts then tell why it did not open.
        ASSERT_TRUE(frmCredential::isLoaded()) << boxes.texts().join('|').toStdString();
        const auto& request = typelib::Credential::LastEditorRequest();
        EXPECT_TRUE(request.AddNew);
        EXPECT_EQ(request.HostUserId, person);
        // With no default template flagged, the request falls back to credential 1.
        EXPECT_EQ(request.CredentialId, withFlag ? flagged : 1);
        EXPECT_EQ(request.CredentialCaption, QStringLiteral("Credential for Person: ") + row.Text() + ", " + row.SubItems(1));
        EXPECT_FALSE(windowEnabled());
        // The editor's OK comes back through the panel: the window is usable and lists the new credential.
        frmCredential::loaded()->txtCard[2]->setText(withFlag ? QStringLiteral("77770002") : QStringLiteral("77770001"));
        frmCredential::loaded()->CmdOK->click();
        EXPECT_FALSE(frmCredential::isLoaded()) << boxes.texts().join('|').toStdString();
        EXPECT_TRUE(windowEnabled());
        // In the second round the person already owns the credential of the first, so the highest
        // id is taken as the new one.
        const int32_t made = hostDb().ExecuteScalar(QStringLiteral("select max(CredentialId) from UserCredentials where HostUserId = ?"),
                                                    {person}).toInt();
        EXPECT_TRUE(credentials().ListItems().FindByTag(made));
        boxes.clear();
    }
}

TEST_F(ShortcutBarTest, ARefusedAddEnablesTheWindowAtOnce)
{
    startOnGroup();
    // Right 17 is stored with the third of its four flags off, which is enough for the add to be
    // refused with message 1324.
    host::operators::setRights(hostDb(), op(), 17, host::operators::Rights{true, true, false, true});
    clickRow(persons.first());
    editor().imgBadgeButton_Click(0);
    EXPECT_EQ(boxes.texts(), QStringList{text(1324)});
    EXPECT_FALSE(frmCredential::isLoaded());
    // No editor is left to report back after a refusal, so the window must already be usable when
    // the click returns.
    EXPECT_TRUE(windowEnabled());
}

TEST_F(ShortcutBarTest, WithoutThePersonShownEveryShortcutAsksForOne)
{
    startOnGroup();
    clickRow(persons[0]);
    // The arrow keys move the selection to someone else without loading anyone; a row tagged 0 is no one.
    for (const bool tagZero : {false, true}) {
        SCOPED_TRACE(tagZero ? "row tagged 0" : "another person's row");
        // Only the selection moves: the editor still holds persons[0] while the list points at
        // persons[1], and the shortcuts must not act for either.
        people().setSelectedItem(rowOf(persons[1]));
        if (tagZero) people().SelectedItem().setTag(0);
        for (int i = 0; i < 4; ++i) {
            // Cleared for each shortcut, so the comparison below proves exactly one message per
            // press.
            boxes.clear();
            editor().imgBadgeButton_Click(i);
            EXPECT_EQ(boxes.texts(), QStringList{text(1362)}) << i;
            EXPECT_EQ(boxes.messages().value(0).title, text(1363));
        }
        EXPECT_FALSE(frmCredential::isLoaded());
        EXPECT_FALSE(credentialops::frmFindAndAssignCard::loaded());
        if (tagZero) people().SelectedItem().setTag(persons[1]);
    }
}

TEST_F(ShortcutBarTest, BadgesOfTheSelectedCredentialOnly)
{
    startOnGroup();
    const int32_t person = persons.first();
    // Stored before the person is shown, so that the credential list loaded by the click contains
    // its row.
    const int32_t noBadge = addCredential(person);
    clickRow(person);
    // The new-credential row: a beep and 1360.
    credentials().setSelectedItem(credentials().ListItems().FindByTag(mPublic::CRT_NewCredential));
    editor().imgBadgeButton_Click(2);
    EXPECT_EQ(boxes.texts(), QStringList{text(1360)});
    EXPECT_EQ(boxes.messages().value(0).title, host->GRS(1361, "Preview", {}, {}, {}, {}, {}, {}, {}, {}));
    // A credential without a badge template: 188 and 189, nothing printed.
    boxes.clear();
    int modals = 0;
    // Counts modal dialogs and answers them with 0; the count staying at zero shows that the
    // refusal comes before any print dialog.
    boxes.onModal = [&](QDialog*) { ++modals; return 0; };
    credentials().setSelectedItem(credentials().ListItems().FindByTag(noBadge));
    editor().imgBadgeButton_Click(3);
    EXPECT_EQ(boxes.texts(), QStringList{host->GRS(188, "Print", QString::number(noBadge), {}, {}, {}, {}, {}, {}, {})});
    EXPECT_EQ(boxes.messages().value(0).title, host->GRS(189, "Print", {}, {}, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(modals, 0);
}

TEST_F(ShortcutBarTest, AssignTakesTheNamesAsTypedInThePanel)
{
    startOnGroup();
    const int32_t person = persons.first();
    addCredential(-1);
    clickRow(person);
    // Typed after loading and never saved, so the stored name differs and the dialog title can
    // only match if it is built from the text boxes.
    editor().txtPersonName[0]->setText(QStringLiteral("Typed"));
    editor().txtPersonName[1]->setText(QStringLiteral("Unsaved"));
    editor().imgBadgeButton_Click(1);
    credentialops::frmFindAndAssignCard* dialog = credentialops::frmFindAndAssignCard::loaded();
    ASSERT_TRUE(dialog) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(dialog->targetPerson(), person);
    // The second name box comes first in the title's arguments, then the first: "Unsaved",
    // "Typed".
    EXPECT_EQ(dialog->windowTitle(), host->GRS(263, "Unsaved", "Typed", {}, {}, {}, {}, {}, {}, {}));
    EXPECT_TRUE(windowEnabled());   // the assignment dialog leaves the window usable
}

TEST_F(ShortcutBarTest, InTheCaptionDesignerALabelClickPicksTheLabel)
{
    startOnGroup();
    addCredential(-1);
    clickRow(persons.first());
    editor().EnterDesignMode();
    QLabel* label = editor().lblBadgeButton[1];
    // A real mouse click on the label, not a call of the picture's handler, so the label's own
    // choice between designer and shortcut is exercised.
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_FALSE(credentialops::frmFindAndAssignCard::loaded());
    EXPECT_EQ(editor().Customization->SelectedLabel.data(), label);
    editor().ExitDesignMode();
    // Outside it the label's click is the shortcut's.
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_TRUE(credentialops::frmFindAndAssignCard::loaded());
}

} // namespace

namespace {

// An editor that fails to open gives no answer: the bar itself makes the window usable again.
TEST_F(ShortcutBarTest, AnErrorWhileTheEditorOpensLeavesTheWindowEnabled)
{
    startOnGroup();
    clickRow(persons.first());
    // With the table renamed away, adding a credential fails on its query instead of being refused
    // by a right.
    hostDb().Execute(QStringLiteral("alter table HostOperatorSecurity rename to HostOperatorSecurityAway"));
    editor().imgBadgeButton_Click(0);
    // Renamed back before the first ASSERT, which could otherwise leave the test with the table
    // still missing.
    hostDb().Execute(QStringLiteral("alter table HostOperatorSecurityAway rename to HostOperatorSecurity"));
    // Guards last() below, which must not be called on an empty list.
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("Credential.AddCredential"))) << boxes.texts().join('|').toStdString();
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_TRUE(windowEnabled());
}

} // namespace
