// The answers of the windows opened from the main window (its Callback) and the rows they change.
#include "mainviewinteraction/InteractionFixture.h"

#include "core/FormUtils.h"
#include "credential/frmCredential.h"
#include "person/frmPersonTemplateList.h"
#include "typelib/Credential.h"

#include <QMenu>
#include <QPushButton>
#include <QSet>

using namespace interaction_test;

namespace {

// Hands the main window the answers that an opened window would give, mostly through Callback with
// a component, an id and an operation, and checks the lists, the shown person, the save question
// and the calls recorded in parent. Rows are often written by SQL behind the window's back, so a
// change on screen proves that the answer made it read again. Each test first calls startOnGroup,
// which the list and editor helpers rely on. Replies to message boxes and popup menus are set in
// boxes before the step that raises them.
class AnswersTest : public InteractionTest {
protected:
    // The window is not told of the new row, so the card is listed only once the person's
    // credentials are read again, for example by clickRow.
    int32_t addCredential(int32_t owner)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription)"
                                          " values (?, 0, 2, 'Card') returning CredentialId"),
                           {owner})
            .toInt();
    }
    // A person stored outside the list, as the editor stores a new one.
    int32_t newPerson(const QString& last, bool inGroup)
    {
        // Templates live in the same table and count towards the maximum, so the next number is
        // free: with 41 as the highest id the person gets 42.
        const int32_t id = hostDb().ExecuteScalar(QStringLiteral("select max(HostUserId) from Users")).toInt() + 1;
        hostDb().Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, IsPersonTemplate, TemplateName)"
                                        " values (?, ?, 'New', '', 0, '')"),
                         {id, last});
        // Membership of group 1 is written in both cases, that of the listed group only on
        // request. A person "outside" therefore exists but does not belong under the listed node.
        // The listed group must be another than 1, or the same pair would be inserted twice.
        hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?)"), {id});
        if (inGroup)
            hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (?, ?)"), {group, id});
        return id;
    }
    // Looks at the direct children and not at the window itself, because disabling for an editor
    // shows on them. Children that are windows of their own are passed over, and one disabled
    // child is enough for false.
    bool windowEnabled()
    {
        for (QWidget* child : window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->isEnabled()) return false;
        return true;
    }
    // Brings the window into the state it has while an editor is open, for tests that give the
    // answer without opening one.
    void disableForEditor() { mPublic::SetFormActiveState(window(), QStringLiteral("ACTIVE")); }

    // A person template whose persons belong to the listed group.
    int32_t addTemplate()
    {
        // The template joins group 1 and the listed group; a person made from it takes over these
        // memberships and so belongs under the listed node.
        const int32_t id = hostDb()
                               .ExecuteScalar(QStringLiteral("insert into Users (LastName, FirstName, MiddleName, IsPersonTemplate, TemplateName)"
                                                             " values ('Templated', 'Tess', '', 1, 'Listed group') returning HostUserId"))
                               .toInt();
        hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?), (?, ?)"),
                         {id, group, id});
        return id;
    }
    // The operator opens the picker from the tree menu of the listed group.
    void openTemplatePickerFromTree()
    {
        // The handler must stand before the right click, because the menu is answered while the
        // click is still being handled. It picks the third entry of the group menu and nothing
        // from any other menu.
        boxes.onPopup = [](QMenu* menu) -> QAction* {
            return menu->objectName() == QLatin1String("mnuPersonGroupPopUp") ? menu->actions().at(2) : nullptr;
        };
        pressNode(groupKey(), Qt::RightButton);
        // Taken away again so that menus opened later in the test are not answered by this choice.
        boxes.onPopup = nullptr;
        ASSERT_TRUE(frmPersonTemplateList::isLoaded());
    }
    // The operator picks the template and presses OK.
    void chooseTemplate(int32_t id)
    {
        frmPersonTemplateList& picker = frmPersonTemplateList::instance();
        // The row is looked up by its tag first and, failing that, by the id as its text. List
        // items count from 1, hence the loop's bounds.
        controls::ListItem row = picker.ListView1->ListItems().FindByTag(id);
        if (!row) {
            for (int i = 1; i <= picker.ListView1->ListItems().Count(); ++i)
                if (picker.ListView1->ListItems().Item(i).Text() == QString::number(id)) row = picker.ListView1->ListItems().Item(i);
        }
        // A failed ASSERT leaves only this helper, and the calling test goes on; the checks after
        // the call then fail as well.
        ASSERT_TRUE(row) << "template not offered";
        picker.ListView1->setSelectedItem(row);
        ASSERT_TRUE(picker.OKButton->isVisible());
        QTest::mouseClick(picker.OKButton, Qt::LeftButton);
        processDeferredDeletes();
    }
    // Templates are left out, so adding one does not look like a new person. Take this snapshot
    // before the step under test and give it to madeSince.
    QSet<int32_t> personIds()
    {
        QSet<int32_t> ids;
        for (auto rs = hostDb().Execute(QStringLiteral("select HostUserId from Users where IsPersonTemplate = 0")); !rs.EOF_(); rs.MoveNext())
            ids.insert(rs.Fields(0).toInt());
        return ids;
    }
    // The one person stored since; 0 when none was.
    int32_t madeSince(const QSet<int32_t>& before)
    {
        // The difference leaves the new ids: {1, 2, 5} less {1, 2} gives 5. With more than one the
        // check fails, but the test goes on with one of them.
        const QSet<int32_t> made = personIds() - before;
        EXPECT_LE(made.size(), 1);
        return made.isEmpty() ? 0 : *made.begin();
    }

    // Gives the tags in the list's order, so comparing with a one-element vector checks both which
    // row is selected and that no other is.
    QVector<int32_t> selectedCredentials()
    {
        QVector<int32_t> tags;
        for (const auto& row : credentials().SelectedItems()) tags << row.Tag().toInt();
        return tags;
    }
};

TEST_F(AnswersTest, EveryCredentialAnswerEnablesTheWindowAndReachesTheHost)
{
    startOnGroup();
    const int32_t person = persons.first();
    const int32_t first = addCredential(person);
    const int32_t second = addCredential(person);
    // All eight combinations use the same two credentials, so each pass has to set the selection
    // and the description afresh.
    for (const bool rowSelected : {true, false}) {
        for (const char* operation : {"OK", "CANCEL", "DELETE", "UNASSIGN"}) {
            SCOPED_TRACE(std::string(operation) + (rowSelected ? " with a row" : " without a row"));
            clickRow(person);
            // The second row alone is selected, so a refill that fell back to the first row, or
            // lost the selection, would show.
            credentials().ListItems().FindByTag(first).setSelected(false);
            credentials().ListItems().FindByTag(second).setSelected(true);
            // An empty item takes the selection from the people list, while the credentials listed
            // by the click stay.
            if (!rowSelected) people().setSelectedItem(controls::ListItem());
            // The list still holds 'Card' at this point; 'Renamed' can appear in the row only if
            // the answer makes the window read the table again.
            hostDb().Execute(QStringLiteral("update UserCredentials set HostDescription = 'Renamed' where CredentialId = ?"), {second});
            disableForEditor();
            parent->calls.clear();

            // As the credential editor ends.
            window().Callback(typelib::Credential::Kind, second, QString::fromLatin1(operation), QString());
            window().SetAppBusy(false);

            EXPECT_TRUE(windowEnabled());
            ASSERT_EQ(parent->calls.size(), 1);
            EXPECT_EQ(parent->calls[0].component, QStringLiteral("Credential"));
            // The host learns the component and the operation, but the id it gets is 0 and not
            // that of the credential passed in.
            EXPECT_EQ(parent->calls[0].id, 0);
            EXPECT_EQ(parent->calls[0].operation, QString::fromLatin1(operation));
            // Only OK for a selected person reads the credentials again, keeping the rows selected.
            const bool refilled = rowSelected && QLatin1String(operation) == QLatin1String("OK");
            const controls::ListItem row = credentials().ListItems().FindByTag(second);
            ASSERT_TRUE(row);
            EXPECT_EQ(row.SubItems(3) == QStringLiteral("Renamed"), refilled);
            EXPECT_EQ(selectedCredentials(), QVector<int32_t>{second});
            // Puts the old text back, or the next click would list 'Renamed' and a pass without a
            // refill could not be told from one with it.
            hostDb().Execute(QStringLiteral("update UserCredentials set HostDescription = 'Card' where CredentialId = ?"), {second});
        }
    }
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(AnswersTest, ACredentialThatCannotBeOpenedLeavesTheWindowEnabled)
{
    startOnGroup();
    const int32_t person = persons.first();
    const int32_t card = addCredential(person);
    clickRow(person);
    controls::ListItem row = credentials().ListItems().FindByTag(card);
    ASSERT_TRUE(row);
    credentials().setSelectedItem(row);
    // The operator's rights cannot be read when the editor is asked for.
    hostDb().Execute(QStringLiteral("alter table HostOperatorSecurity rename to HostOperatorSecurityAway"));
    // Drops what was reported so far, so the list compared below holds only what the double click
    // causes.
    boxes.clear();
    QTreeView* view = credentials().view();
    // List items count from 1 and model rows from 0, so item 3 is found at model row 2.
    const QPoint at = view->visualRect(view->model()->index(row.Index() - 1, 0)).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    // The table gets its name back before the checks, so that nothing after the double click meets
    // the missing table.
    hostDb().Execute(QStringLiteral("alter table HostOperatorSecurityAway rename to HostOperatorSecurity"));
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("Credential.EditCredential")});
    EXPECT_FALSE(frmCredential::isLoaded());
    // The error came before an editor existed that could answer, so the window has to be usable
    // again without any callback.
    EXPECT_TRUE(windowEnabled());
}

TEST_F(AnswersTest, OtherAnswersActOnlyWhileAPeopleRowIsSelected)
{
    startOnGroup();
    // The first two cases differ in spelling on purpose: component names are matched without
    // regard to case.
    struct Case {
        const char* component;
        int32_t id;
        const char* operation;
        bool hostTold;   // "TESSIVAR" id "LaunchBadgeDesigner"
    } cases[] = {
        {"editbadgetemplate", 12, "", true},
        {"EditBadgeTemplate", 3, "", true},
        {"PersonTemplateList", 0, "CANCEL", false},
        {"CredentialTemplateList", 0, "CANCEL", false},
        {"Person", 0, "CANCEL", false},
        {"Unknown", 1, "OK", false},
    };
    for (const bool rowSelected : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.component) + (rowSelected ? " with a row" : " without a row"));
            // Selects the row anew in each pass, since the pass before may have cleared the
            // selection.
            clickRow(persons.first());
            if (!rowSelected) people().setSelectedItem(controls::ListItem());
            const int rows = people().ListItems().Count();
            parent->calls.clear();
            window().Callback(QString::fromLatin1(c.component), c.id, QString::fromLatin1(c.operation), QString());
            // The condition reads as (rowSelected && hostTold) ? 1 : 0. EditBadgeTemplate with id
            // 3 gives one call carrying 3 while a row is selected, and none without a row.
            EXPECT_EQ(parent->calls.size(), rowSelected && c.hostTold ? 1 : 0);
            if (!parent->calls.isEmpty()) {
                EXPECT_EQ(parent->calls[0].component, QStringLiteral("TESSIVAR"));
                EXPECT_EQ(parent->calls[0].id, c.id);
                EXPECT_EQ(parent->calls[0].operation, QStringLiteral("LaunchBadgeDesigner"));
            }
            EXPECT_EQ(people().ListItems().Count(), rows);
            // Clearing the selection does not empty the editor, so the person clicked before is
            // still shown in both halves.
            EXPECT_EQ(shownPerson(), persons.first());
        }
    }
}

TEST_F(AnswersTest, ANewPersonsRowIsAddedAndSelectedWhenTheNodeHoldsThePerson)
{
    startOnGroup();
    struct Case {
        const char* name;
        bool inGroup;
    } cases[] = {{"inside", true}, {"outside", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressNode(groupKey());
        // The row for adding a person is the selected one when the answer arrives, as it would be
        // after the operator entered somebody new.
        clickRow(mPublic::PRT_AddPerson);
        // Counted after the click and before the person is stored, so the difference is the row
        // added by the callback.
        const int rows = people().ListItems().Count();
        const int32_t id = newPerson(QStringLiteral("Zimmermann-%1").arg(QLatin1String(c.name)), c.inGroup);

        window().Callback(QStringLiteral("Person"), id, QStringLiteral("APPLY"), QString());

        const controls::ListItem row = rowOf(id);
        // An empty item converts to false, so this one comparison covers both the listed and the
        // unlisted person.
        EXPECT_EQ(bool(row), c.inGroup);
        EXPECT_EQ(people().ListItems().Count(), rows + (c.inGroup ? 1 : 0));
        if (row) {
            EXPECT_EQ(row.Text(), QStringLiteral("Zimmermann-inside"));
            EXPECT_EQ(row.SubItems(1), QStringLiteral("New"));
            ASSERT_EQ(people().SelectedItems().size(), 1);
            EXPECT_EQ(people().SelectedItem(), row);
        }
        // The credential list is shown for the new person, with its two special rows.
        EXPECT_TRUE(credentials().Visible());
        QVector<int32_t> tags;
        for (int i = 1; i <= credentials().ListItems().Count(); ++i) tags << credentials().ListItems().Item(i).Tag().toInt();
        // A new person has no credentials yet, so these two rows are the whole list, in this
        // order. That holds for the person outside the group too, who has no row in the people
        // list.
        EXPECT_EQ(tags, (QVector<int32_t>{mPublic::CRT_NewCredential, mPublic::CRT_NewFromTemplate}));
    }
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(AnswersTest, ThePersonFromATemplateOfTheTreeMenuIsMadeShownAndListedAtItsFirstApply)
{
    startOnGroup();
    const int32_t tpl = addTemplate();
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no people row selected", [&] { people().setSelectedItem(controls::ListItem()); }},
        {"another person's row selected", [&] { clickRow(persons.first()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressNode(groupKey());
        c.arrange();
        // Kept to prove later that the Apply did not write the new name into the row that was
        // selected before.
        const QString otherText = rowOf(persons.first()).Text();
        // Taken before the picker opens, so whoever the choice creates is missing from it.
        const QSet<int32_t> before = personIds();
        openTemplatePickerFromTree();
        chooseTemplate(tpl);

        const int32_t made = madeSince(before);
        ASSERT_GT(made, 0);
        // The person is already stored and shown here, although a row follows only with the first
        // Apply.
        EXPECT_EQ(shownPerson(), made);
        EXPECT_TRUE(editor().State().MadeFromTemplate);
        EXPECT_EQ(groupMembers(group).count(made), 1) << "the template's memberships";
        // Nobody else's row stands for the person meanwhile: the credential commands have no other owner.
        for (const auto& row : people().SelectedItems()) EXPECT_LE(row.Tag().toInt(), 0);

        // The id in the name keeps the two passes apart: the person made first stays in the group,
        // and person 57 becomes "Aardvark-57".
        applyWithLastName(QStringLiteral("Aardvark-%1").arg(made));
        const controls::ListItem row = rowOf(made);
        ASSERT_TRUE(row) << "listed at the first Apply";
        EXPECT_EQ(row.Text(), QStringLiteral("Aardvark-%1").arg(made));
        ASSERT_EQ(people().SelectedItems().size(), 1);
        EXPECT_EQ(people().SelectedItem(), row);
        EXPECT_EQ(rowOf(persons.first()).Text(), otherText);
        // The credential list belongs to the person of the selected row.
        EXPECT_TRUE(credentials().Visible());
        QVector<int32_t> tags;
        for (int i = 1; i <= credentials().ListItems().Count(); ++i) tags << credentials().ListItems().Item(i).Tag().toInt();
        EXPECT_EQ(tags, (QVector<int32_t>{mPublic::CRT_NewCredential, mPublic::CRT_NewFromTemplate}));
        EXPECT_EQ(shownPerson(), made);
    }
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(AnswersTest, AChosenTemplateAsksAboutTheShownPersonsEditsAndCancelMakesNobody)
{
    startOnGroup();
    const int32_t tpl = addTemplate();
    const int32_t person = persons.first();
    // Read once before all cases. Cancel and No must leave this name in the table; Yes overwrites
    // it, so that case has to come last.
    const QString stored = hostDb().ExecuteScalar(QStringLiteral("select LastName from Users where HostUserId = ?"), {person}).toString();
    struct Case {
        int answer;
        bool made;
        QString storedName;
    } cases[] = {
        {ui::vbCancel, false, stored},
        {ui::vbNo, true, stored},
        {ui::vbYes, true, QStringLiteral("Kept")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        openTemplatePickerFromTree();
        // The picker stays open while the operator edits a person in the main window.
        showChangedPerson(person, QStringLiteral("Kept"));
        // Taken once the edits are pending, so the only person who can be new in the check is the
        // one made by the choice.
        const QSet<int32_t> before = personIds();
        // The reply has to be ready before the template is chosen, because the question comes up
        // during that click.
        boxes.answer(c.answer);
        chooseTemplate(tpl);

        EXPECT_EQ(saveQuestions(), 1);
        const int32_t made = madeSince(before);
        EXPECT_EQ(made != 0, c.made);
        // After No or Yes the new person takes the editor's place; after Cancel the edited one
        // stays.
        EXPECT_EQ(shownPerson(), c.made ? made : person);
        EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select LastName from Users where HostUserId = ?"), {person}).toString(),
                  c.storedName);
        if (!c.made) {
            EXPECT_TRUE(editor().HasRecordChanged()) << "the edits stay";
            // Drops the edits that Cancel kept, so that hiding the person does not raise the save
            // question again.
            editor().cmdUndo_Click();
        }
        editor().HidePerson();
    }
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(AnswersTest, ASavedChangeRefreshesOnlyTheSelectedRow)
{
    startOnGroup();
    const int32_t changed = persons.at(0), untouched = persons.at(1);
    clickRow(changed);
    const QString untouchedName = rowOf(untouched).Text();
    // Both persons change in the table but only the first is selected, so the second row keeping
    // its old name shows that the list was not refilled as a whole.
    hostDb().Execute(QStringLiteral("update Users set LastName = 'Renamed', FirstName = 'Rita' where HostUserId in (?, ?)"),
                     {changed, untouched});
    window().Callback(QStringLiteral("Person"), changed, QStringLiteral("APPLY"), QString());
    EXPECT_EQ(rowOf(changed).Text(), QStringLiteral("Renamed"));
    EXPECT_EQ(rowOf(changed).SubItems(1), QStringLiteral("Rita"));
    EXPECT_EQ(rowOf(untouched).Text(), untouchedName);
}

TEST_F(AnswersTest, ASavedChangeReadsThePersonsCredentialsAgain)
{
    // The save may have rewritten a credential made of the person's field values.
    startOnGroup();
    const int32_t changed = persons.at(0);
    clickRow(changed);
    // Stored after the click, so the credential list shown so far cannot contain it.
    const int32_t card =
        hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription)"
                                          " values (?, 0, 2, 'Badge') returning CredentialId"),
                           {changed})
            .toInt();
    window().Callback(QStringLiteral("Person"), changed, QStringLiteral("APPLY"), QString());
    QVector<int32_t> tags;
    for (int i = 1; i <= credentials().ListItems().Count(); ++i) tags << credentials().ListItems().Item(i).Tag().toInt();
    // Only membership is checked, because the list also holds its special rows.
    EXPECT_TRUE(tags.contains(card));
}

TEST_F(AnswersTest, GroupEditAsksBeforeItRefillsTheList)
{
    startOnGroup();
    // The unsaved edit is what makes the refill ask; it stays pending through Cancel and is given
    // up with No.
    showChangedPerson(persons.first());
    const int32_t added = newPerson(QStringLiteral("Aardvark"), true);
    boxes.answer(ui::vbCancel);
    window().Callback(QStringLiteral("GroupEdit"), 0, QStringLiteral("APPLY"), QString());
    EXPECT_EQ(saveQuestions(), 1);
    // Cancel stops the refill, so the person stored a moment ago is still unlisted although
    // already in the group.
    EXPECT_FALSE(rowOf(added));
    EXPECT_EQ(shownPerson(), persons.first());

    boxes.answer(ui::vbNo);
    // The same answer in capitals works alike. Now the refill goes through: the new person is
    // listed and nobody is shown.
    window().Callback(QStringLiteral("GROUPEDIT"), 0, QStringLiteral("APPLY"), QString());
    EXPECT_TRUE(rowOf(added));
    EXPECT_EQ(shownPerson(), 0);
}

TEST_F(AnswersTest, ACredentialFromAChosenTemplateIsAskedForTheSelectedPerson)
{
    startOnGroup();
    const int32_t person = persons.first();
    clickRow(person);
    parent->calls.clear();
    // The id in this answer is that of the chosen template, here 1.
    window().Callback(QStringLiteral("CredentialTemplateList"), 1, QStringLiteral("OK"), QString());
    const auto& request = typelib::Credential::LastEditorRequest();
    EXPECT_TRUE(request.AddNew);
    EXPECT_EQ(request.HostUserId, person);
    // With AddNew set, this field carries the template to copy from and not a credential of the
    // person.
    EXPECT_EQ(request.CredentialId, 1);
    // The caption is put together from the row's two name columns: "Smith" and "Ann" give
    // "Credential-Smith, Ann Properties".
    EXPECT_EQ(request.CredentialCaption, QStringLiteral("Credential-") + rowOf(person).Text() + QStringLiteral(", ")
                                             + rowOf(person).SubItems(1) + QStringLiteral(" Properties"));
    // The editor is open for it, the window disabled until the editor answers.
    EXPECT_FALSE(windowEnabled());
    // Cancelling through a fresh Credential object still reaches the open editor, so the request
    // belongs to the type and not to one object.
    typelib::Credential().CancelObject();
    EXPECT_TRUE(windowEnabled());
    // The calls were cleared before the template was chosen, so this counts the one cancel passed
    // on to the host.
    EXPECT_EQ(parent->count(QStringLiteral("Credential"), QStringLiteral("CANCEL")), 1);
}

} // namespace
