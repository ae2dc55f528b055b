// The credential menu: the check pictures, what is enabled and shown, and the commands over the
// selected rows of a credential list.
#include "CredentialMenuFixture.h"

#include "core/AppState.h"
#include "core/Reports.h"
#include "credentialops/frmAssignPersonToCredential.h"
#include "credentialops/frmCredentialPopupMenu.h"
#include "support/ComponentHelpers.h"

#include <QApplication>

namespace {

using PopupMenuTest = CredentialMenuFixture;

// The search goes through submenus too, so badge items are found from the top menu. An unknown
// name gives null, which counts as choosing nothing.
QAction* item(QMenu* menu, const QString& name) { return menu->findChild<QAction*>(name); }
QString child(int index) { return QStringLiteral("mnuCredentialPopupChild%1").arg(index); }
QString badge(int index) { return QStringLiteral("mnuCredentialPopupBadgeChild%1").arg(index); }

// What the menu looked like when it popped up.
struct Seen {
    // All four maps are keyed by the action's object name. Reading a name that the menu did not
    // contain gives false, 0 or an empty text instead of an error.
    QMap<QString, bool> enabled, visible;
    QMap<QString, int> state;
    QMap<QString, QString> text;
};

// Photographs the menu at the moment it pops up and then answers it. The handler keeps a pointer
// to this object, so the driver must stay alive, and must not be copied or moved, until
// DisplayMenu has returned. A newer driver replaces the handler of an older one.
class MenuDriver {
public:
    // Looks at the menu, then chooses the named item (none when empty).
    MenuDriver(ui::BoxScript& boxes, const QString& choose)
    {
        boxes.onPopup = [this, choose](QMenu* menu) -> QAction* {
            // The search is recursive, so the items of the badge submenu are recorded along with
            // those of the main menu.
            for (QAction* a : menu->findChildren<QAction*>()) {
                seen.enabled[a->objectName()] = a->isEnabled();
                seen.visible[a->objectName()] = a->isVisible();
                // The picture is held in a property of the action and not in Qt's own checked
                // state. An action without the property reads as 0.
                seen.state[a->objectName()] = a->property("MenuCheckState").toInt();
                seen.text[a->objectName()] = a->text();
            }
            // The answer is given after the recording, so `seen` holds the state before the chosen
            // command changes anything. Null closes the menu without a choice.
            return choose.isEmpty() ? nullptr : item(menu, choose);
        };
    }
    Seen seen;
};

TEST_F(PopupMenuTest, CheckPicturesFollowTheFlagsOfTheSelection)
{
    // The picture depends on how many selected rows carry the flag: none gives unchecked, all give
    // checked, and anything between, such as two of three, gives the grey check.
    struct Case { const char* name; QVector<bool> tagged; int picture; };
    const Case cases[] = {
        {"none of three", {false, false, false}, MCS_Unchecked},
        {"all of three", {true, true, true}, MCS_Checked},
        {"two of three", {true, true, false}, MCS_GreyChecked},
        {"one of one", {true}, MCS_Checked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Credentials left from the case before would also be unassigned and would turn up in this
        // case's list.
        exec(QStringLiteral("delete from UserCredentials where CredentialId > 1"));
        QVector<int32_t> ids;
        for (bool t : c.tagged) {
            const int32_t id = unassigned();
            exec(QStringLiteral("update UserCredentials set fTagUser = ? where CredentialId = ?"), {t ? 1 : 0, id});
            ids.append(id);
        }
        // Lists the unassigned credentials with none selected; the rows of this case are then
        // selected one by one through their tags.
        listFor(-1, {});
        for (int32_t id : ids) list->ListItems().FindByTag(id).setSelected(true);
        MenuDriver menu(boxes, {});
        frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
        EXPECT_EQ(menu.seen.state.value(child(CMC_Tag)), c.picture);
        // No row has the alert flag, so Alert stays unchecked even when all rows are tagged. Each
        // flag has a picture of its own.
        EXPECT_EQ(menu.seen.state.value(child(CMC_Alert)), MCS_Unchecked);
    }
}

TEST_F(PopupMenuTest, TagOverAPartlyTaggedSelectionClearsEveryTag)
{
    const int32_t a = unassigned(), b = unassigned(), c = unassigned();
    // Two of the three rows start tagged, which puts the menu item in its grey state.
    exec(QStringLiteral("update UserCredentials set fTagUser = 1 where CredentialId in (?, ?)"), {a, b});
    listFor(-1, {a, b, c});
    MenuDriver menu(boxes, child(CMC_Tag));
    frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
    EXPECT_EQ(menu.seen.state.value(child(CMC_Tag)), MCS_GreyChecked);
    for (int32_t id : {a, b, c}) {
        // The grey state counts as set, so choosing it clears instead of completing the tags. The
        // third row, which had no tag, ends with the same "-" and 0 as the others.
        EXPECT_EQ(list->ListItems().FindByTag(id).SubItems(9), QStringLiteral("-"));
        EXPECT_EQ(scalar(QStringLiteral("select fTagUser from UserCredentials where CredentialId = ?"), {id}).toInt(), 0);
    }
    // Chosen again, every one is tagged.
    MenuDriver again(boxes, child(CMC_Tag));
    // After the first choice no row is tagged, so the same command on the same selection now goes
    // the other way and sets the flag on all three.
    frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
    for (int32_t id : {a, b, c}) EXPECT_EQ(list->ListItems().FindByTag(id).SubItems(9), QStringLiteral("Y"));
}

TEST_F(PopupMenuTest, EnabledAndShownItems)
{
    const int32_t a = unassigned(), b = unassigned();
    struct Case {
        const char* name;
        QVector<int32_t> selected;
        bool restrictedRow;       // the first row's IDF cell reads message 486
        // Passed as the last argument of DisplayMenu. Among these cases it is the one thing that
        // hides the assign item.
        bool multiplePeople;
        // Stands for permissions 28 to 31 of operator 1, which are granted or revoked together.
        bool controllerRights;
        // What the menu must show. The controller commands have no column here, because their
        // state is worked out from the rights and the restricted row.
        bool tagEnabled, propertiesShown, editEnabled, assignShown;
    };
    const Case cases[] = {
        {"one row", {a}, false, false, true, true, true, true, true},
        {"two rows", {a, b}, false, false, true, true, false, false, true},
        {"restricted single row", {a}, true, false, true, false, true, true, true},
        {"restricted row among two", {a, b}, true, false, true, false, false, false, true},
        {"several people, unassigned", {a}, false, true, true, true, true, true, false},
        {"no controller rights", {a}, false, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The permissions are stored in the database and last from one case to the next, so each
        // case sets all four one way or the other.
        for (int p : {28, 29, 30, 31}) {
            if (c.controllerRights) host::operators::grantPermission(hostDb(), 1, p);
            else host::operators::revokePermission(hostDb(), 1, p);
        }
        listFor(-1, {});
        for (int32_t id : c.selected) list->ListItems().FindByTag(id).setSelected(true);
        // Written after the list is filled, since filling it sets this cell. One such row is
        // enough: among two selected rows it still disables the commands for both.
        if (c.restrictedRow) list->ListItems().FindByTag(a).setText(mPublic::GetResourceString(486));
        MenuDriver menu(boxes, {});
        frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, c.multiplePeople);
        for (int k : {CMC_Tag, CMC_Alert, CMC_Disable}) EXPECT_EQ(menu.seen.enabled.value(child(k)), c.tagEnabled) << k;
        // These need both conditions. Missing rights disable them while Tag stays enabled, and a
        // restricted row disables them even with all rights granted.
        for (int k : {CMC_ForgivePassback, CMC_OverrideCodeTamper, CMC_ResetLimitCount, CMC_ForceDownload})
            EXPECT_EQ(menu.seen.enabled.value(child(k)), c.controllerRights && !c.restrictedRow) << k;
        // Properties and its separator come and go together. They need exactly one selected row,
        // and a restricted one will do.
        EXPECT_EQ(menu.seen.visible.value(child(CMC_Properties)), c.propertiesShown);
        EXPECT_EQ(menu.seen.visible.value(child(CMC_PropertiesSeparator)), c.propertiesShown);
        EXPECT_EQ(menu.seen.enabled.value(badge(BMC_Edit)), c.editEnabled);
        EXPECT_EQ(menu.seen.visible.value(child(CMC_AssignUnassign)), c.assignShown);
        // Called without a person, the item reads as message 258. The text is set even in the case
        // where the item is hidden.
        EXPECT_EQ(menu.seen.text.value(child(CMC_AssignUnassign)), mPublic::GetResourceString(258));
        // Neither missing controller rights nor a restricted row takes Delete away.
        EXPECT_TRUE(menu.seen.enabled.value(child(CMC_Delete)));
    }
}

TEST_F(PopupMenuTest, DeleteAsksOnceAndRemovesOnlyTheDeletedRows)
{
    const int32_t a = unassigned(), b = unassigned();
    listFor(-1, {a, b});
    // The answer has to be waiting before the menu runs, because the question is asked inside
    // DisplayMenu.
    boxes.answer(ui::vbNo);
    {
        MenuDriver menu(boxes, child(CMC_Delete));
        frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
    }
    // Two rows are selected, but there is a single question for the whole selection.
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(1921)});
    EXPECT_EQ(listedIds(), (QList<int32_t>{a, b}));
    EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId in (?, ?)"), {a, b}), 2);

    // Yes, with b held by another workstation: only a goes.
    auto other = otherWorkstation();
    // A false result means the lock was granted. Type 17 is the component type under which
    // credentials are locked in these tests.
    ASSERT_FALSE(other->LockComponent(17, b));
    boxes.clear();
    boxes.answer(ui::vbYes);
    // The rows kept after No are still selected, so the same list serves for the second attempt.
    MenuDriver menu(boxes, child(CMC_Delete));
    frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
    // The locked credential keeps both its row in the list and its record, while the other is
    // deleted: one refusal does not stop the rest.
    EXPECT_EQ(listedIds(), (QList<int32_t>{b}));
    EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId = ?"), {a}), 0);
    EXPECT_EQ(count(QStringLiteral("UserCredentials"), QStringLiteral("CredentialId = ?"), {b}), 1);
}

TEST_F(PopupMenuTest, UnassignTakesTheRowsOutAndFreesTheLocks)
{
    const int32_t a = unassigned(), b = unassigned();
    // The credentials are given to the person directly in the database, so that listFor finds them
    // under that person.
    exec(QStringLiteral("update UserCredentials set HostUserId = ? where CredentialId in (?, ?)"), {kPerson, a, b});
    listFor(kPerson, {a, b});
    MenuDriver menu(boxes, child(CMC_AssignUnassign));
    frmCredentialPopupMenu::DisplayMenu(&menuParent, kPerson, QStringLiteral("Doe, Jane"), *list, 0, false);
    // With a person passed in, the same menu item reads as message 260 and takes the credentials
    // away instead of assigning them.
    EXPECT_EQ(menu.seen.text.value(child(CMC_AssignUnassign)), mPublic::GetResourceString(260));
    EXPECT_TRUE(listedIds().isEmpty());
    EXPECT_EQ(ownerOf(a), -1);
    EXPECT_EQ(ownerOf(b), -1);
    // Unassigning locks each credential while it works, and none of those locks may be left
    // behind.
    EXPECT_TRUE(host->locks().isEmpty());
}

TEST_F(PopupMenuTest, AnUnassignThatFailsKeepsItsRow)
{
    const int32_t a = unassigned(), b = unassigned();
    exec(QStringLiteral("update UserCredentials set HostUserId = ? where CredentialId in (?, ?)"), {kPerson, a, b});
    // The database refuses to give b up.
    if (hostDb().engine() == adodb::Engine::PostgreSQL) {
        // PostgreSQL needs a function for the trigger to call. Its body is itself a quoted string,
        // so the quotes inside are doubled. The id is written into the text because such a
        // statement takes no bound values.
        exec(QStringLiteral("create function keep_owner() returns trigger language plpgsql as 'begin if old.CredentialId = %1"
                            " then raise exception ''owner kept''; end if; return new; end'")
                 .arg(b));
        exec(QStringLiteral("create trigger keep_owner before update of HostUserId on UserCredentials for each row"
                            " execute function keep_owner()"));
    } else {
        // Here the condition stands in the trigger itself, and raise(abort) undoes the single
        // update that fired it.
        exec(QStringLiteral("create trigger keep_owner before update of HostUserId on UserCredentials when old.CredentialId = %1"
                            " begin select raise(abort, 'owner kept'); end")
                 .arg(b));
    }
    listFor(kPerson, {a, b});
    MenuDriver menu(boxes, child(CMC_AssignUnassign));
    frmCredentialPopupMenu::DisplayMenu(&menuParent, kPerson, QStringLiteral("Doe, Jane"), *list, 0, false);
    // Each credential is handled on its own: the failure on b leaves a's change in place, and the
    // list keeps just the row whose owner did not change.
    EXPECT_EQ(ownerOf(a), -1);
    EXPECT_EQ(ownerOf(b), kPerson);
    EXPECT_EQ(listedIds(), (QList<int32_t>{b}));
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{QStringLiteral("Credential.UnassignCredential")});
    // The lock on b must be released on the failing path as well.
    EXPECT_TRUE(host->locks().isEmpty());
}

TEST_F(PopupMenuTest, AssignOpensThePersonListAndAssignsTheCollectedCredentials)
{
    const int32_t a = unassigned(), b = unassigned();
    exec(QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (8, 'Visitors')"));
    exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (8, ?)"), {kPerson});
    core::AllowedPersonGroupIds = {8};
    core::AllowedPersonGroupIdsFilled = true;
    listFor(-1, {a, b});
    MenuDriver menu(boxes, child(CMC_AssignUnassign));
    frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
    // DisplayMenu has returned and the dialog stays open with the credentials it collected, which
    // leaves room to change the database before OK.
    frmAssignPersonToCredential* dialog = frmAssignPersonToCredential::loaded();
    ASSERT_TRUE(dialog) << boxes.texts().join(QStringLiteral("|")).toStdString();
    controls::ListItem person = dialog->lvwPeople->ListItems().FindByTag(kPerson);
    ASSERT_TRUE(person);
    // b is given to someone else meanwhile: only a leaves the list.
    exec(QStringLiteral("update UserCredentials set HostUserId = 1 where CredentialId = ?"), {b});
    person.setSelected(true);
    // Drops whatever was shown so far, so that the count below covers the OK click alone.
    boxes.clear();
    dialog->OKButton_Click();
    EXPECT_EQ(ownerOf(a), kPerson);
    // The new owner is respected: a credential that no longer is unassigned is not taken over, its
    // row stays, and the one message concerns it.
    EXPECT_EQ(ownerOf(b), 1);
    EXPECT_EQ(listedIds(), (QList<int32_t>{b}));
    EXPECT_EQ(boxes.messages().size(), 1);
    // This fixture has no TearDown of its own for the dialog, so its pending deletion is carried
    // out here while everything it uses still exists.
    testsupport::processDeferredDeletes();
}

TEST_F(PopupMenuTest, ForceDownloadBoxes)
{
    const int32_t notActive = unassigned();
    exec(QStringLiteral("update UserCredentials set HostIsActivated = 0 where CredentialId = ?"), {notActive});
    CredentialRow expired;
    expired.expirationUsed = true;
    expired.expiration = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    expired.expirationFunction = 1;
    const int32_t gone = addCredential(expired);
    // Takes the credential away from any person, because the list is filled with unassigned
    // credentials.
    exec(QStringLiteral("update UserCredentials set HostUserId = -1 where CredentialId = ?"), {gone});
    listFor(-1, {notActive, gone});
    MenuDriver menu(boxes, child(CMC_ForceDownload));
    frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
    // Two rows that cannot be downloaded give two boxes with different texts, in the order of the
    // rows.
    EXPECT_EQ(boxes.texts(), (QStringList{mPublic::GetResourceString(1783), mPublic::GetResourceString(176)}));
}

TEST_F(PopupMenuTest, BadgePrintLeavesOutCredentialsWithoutATemplate)
{
    const int32_t a = unassigned();
    listFor(-1, {a});
    // Edit goes through the same template check as Preview and Print, although the item itself is
    // enabled for a single row.
    MenuDriver menu(boxes, badge(BMC_Edit));
    frmCredentialPopupMenu::DisplayMenu(&menuParent, -1, QString(), *list, 0, false);
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages().value(0).title, mPublic::GetResourceString(189, QStringLiteral("Edit")));
    // The text names the credential by its id, so the operator can tell which one was left out.
    EXPECT_EQ(boxes.messages().value(0).text,
              mPublic::GetResourceString(188, mPublic::GetResourceString(3111), QString::number(a)));
    // The only selected credential was left out, so nothing came back to the parent window.
    EXPECT_TRUE(menuParent.answers.isEmpty());
}

} // namespace
