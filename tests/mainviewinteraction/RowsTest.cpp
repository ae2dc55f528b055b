// The rows of the people and credential lists: the special rows by click, double click and Enter,
// several persons selected, the quick-find result, opening a credential, sorting by column.
#include "mainviewinteraction/InteractionFixture.h"

#include "typelib/Credential.h"

#include <QHeaderView>
#include <QLineEdit>

using namespace interaction_test;

namespace {

// Plays operator input on the people and credential lists of the main window and checks what the
// docked person editor, the credential list and the request to the credential editor show
// afterwards. A test calls startOnGroup or startComponent first, because the rows it clicks exist
// once a node is listed. Rows are found by tag: a person's or credential's id, or a fixed number
// for a special row. Credentials go straight into the database and appear when their owner's row
// is clicked, so a double click on one must follow a click on its owner.
class RowsTest : public InteractionTest {
protected:
    // Returns the id the database gave the new row, which is also the tag of the credential's row
    // in the list. The owner is a person's id or one of the two pseudo owners, unassigned and
    // guest.
    int32_t addCredential(int32_t owner, const QString& description)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription)"
                                          " values (?, 0, 2, ?) returning CredentialId"),
                           {owner, description})
            .toInt();
    }
    // The items count from 1. The tags keep the order of the list, so a comparison with an
    // expected vector checks the order as well as the content.
    QVector<int32_t> credentialTags()
    {
        QVector<int32_t> tags;
        for (int i = 1; i <= credentials().ListItems().Count(); ++i) tags << credentials().ListItems().Item(i).Tag().toInt();
        return tags;
    }
    // Clearing the selection first makes the second assignment a real change even when that row
    // was selected before. The signal is emitted directly, so the handler has to work from the
    // selected row and not from a pointer position.
    void doubleClickCredential(int32_t tag)
    {
        credentials().setSelectedItem(controls::ListItem());
        credentials().setSelectedItem(credentials().ListItems().FindByTag(tag));
        emit credentials().DblClick();
    }
    // One disabled direct child is enough for false. Child windows such as dialogs are skipped, as
    // they have their own enabled state. Disabling the window itself counts too, because Qt
    // disables the children along with it.
    bool windowEnabled()
    {
        for (QWidget* child : window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->isEnabled()) return false;
        return true;
    }
};

TEST_F(RowsTest, EachSpecialRowByClickDoubleClickAndEnter)
{
    // SetUp has removed the other non-template credentials, so the expected lists below can name
    // every row: two fixed tags and one id. Having one credential for each pseudo owner also shows
    // that neither list takes in the other's.
    const int32_t spare = addCredential(mPublic::UnassignedOwnerId, QStringLiteral("Spare"));
    const int32_t visitor = addCredential(mPublic::GuestOwnerId, QStringLiteral("Visitor"));
    startOnGroup();

    enum Way { Click, DoubleClick, Enter };
    // The value in shown is compared with shownPerson, which gives 0 for a hidden or absent editor
    // and -99 for the blank new person.
    struct Case {
        int32_t row;
        Way way;
        int32_t shown;                 // the editor's record, 0 none
        QVector<int32_t> credentials;  // empty: the list hidden
    } cases[] = {
        {mPublic::PRT_AddPerson, Click, -99, {}},
        {mPublic::PRT_AddPerson, Enter, -99, {}},
        // A single click on the template row only hides; the picker opens from a double click or Enter.
        {mPublic::PRT_AddPersonFromTemplate, Click, 0, {}},
        {mPublic::PRT_AddPersonFromTemplate, DoubleClick, 0, {}},
        {mPublic::PRT_AddPersonFromTemplate, Enter, 0, {}},
        {mPublic::PRT_UnassignedCredentials, Click, 0, {-99, -98, spare}},
        {mPublic::PRT_UnassignedCredentials, Enter, 0, {-99, -98, spare}},
        {mPublic::PRT_GuestCredentials, Click, 0, {-99, -98, visitor}},
        {mPublic::PRT_GuestCredentials, DoubleClick, 0, {-99, -98, visitor}},
        {mPublic::PRT_GuestCredentials, Enter, 0, {-99, -98, visitor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " way " + std::to_string(c.way));
        // A person shown before, without changes.
        clickRow(persons.first());
        // With a person loaded first, a 0 after the action means that the row under test hid the
        // editor. Without edits no save question comes in between.
        ASSERT_EQ(shownPerson(), persons.first());
        switch (c.way) {
        case Click: clickRow(c.row); break;
        // This sends a full single click before the double click, so the row's click handling has
        // already run when the double click arrives.
        case DoubleClick: doubleClickRow(c.row); break;
        // The selection is set without the mouse, so Return alone has to trigger the row's action.
        case Enter: enterOnRow(c.row); break;
        }
        EXPECT_EQ(shownPerson(), c.shown);
        if (c.shown == -99) {
            // The new person takes its group from the node listed. A group node is listed here, so
            // the folder stays 0.
            EXPECT_EQ(editor().State().NewRecordGroupId, group);
            EXPECT_EQ(editor().State().NewRecordFolderId, 0);
        }
        // An empty vector stands for a hidden list, so a list that is visible but has no rows
        // fails here.
        EXPECT_EQ(credentials().Visible(), !c.credentials.isEmpty());
        if (!c.credentials.isEmpty()) {
            EXPECT_EQ(credentialTags(), c.credentials);
        }
    }
    // The add row of a folder opens the blank person for that folder and its group.
    pressNode(folderKey());
    clickRow(mPublic::PRT_AddPerson);
    EXPECT_EQ(shownPerson(), -99);
    EXPECT_EQ(editor().State().NewRecordGroupId, group);
    // Both ids come from one PersonFolders row, so the folder's own group is expected next to the
    // folder, where the group node gave 0.
    EXPECT_EQ(editor().State().NewRecordFolderId, folder);
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

TEST_F(RowsTest, TwoPersonsSelectedShowNoPersonUntilOneIsClicked)
{
    startOnGroup();
    const int32_t a = persons.at(0), b = persons.at(1);
    // The card is added before the click on its owner, since the click fills the credential list.
    addCredential(a, QStringLiteral("Card A"));
    clickRow(a);
    ASSERT_EQ(shownPerson(), a);
    // The list has to be visible now, or its absence after the second selection would prove
    // nothing.
    ASSERT_TRUE(credentials().Visible());

    clickRow(b, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(people().SelectedItems().size(), 2);
    EXPECT_EQ(shownPerson(), 0);
    EXPECT_FALSE(credentials().Visible());
    // A right click on one of the two keeps both selected and shows nobody.
    clickRow(a, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(shownPerson(), 0);

    // The row clicked is already selected, so the selection shrinks from two to one without a
    // change to that row. The person must be loaded all the same.
    clickRow(b);
    EXPECT_EQ(people().SelectedItems().size(), 1);
    EXPECT_EQ(shownPerson(), b);
}

TEST_F(RowsTest, AQuickFindResultShowsThePersonListedOrNobody)
{
    startOnGroup();
    const int32_t wanted = persons.at(1);
    clickRow(persons.at(0));
    // With three or more persons this reaches index 2. With exactly two, 2 % 2 is 0 and the Ctrl
    // click falls on the first row again. In both cases the wanted row, index 1, is not clicked
    // before the result arrives.
    clickRow(persons.at(2 % persons.size()), Qt::LeftButton, Qt::ControlModifier);

    emit window().PelmarkQuickFind1->OnResult(QString::number(wanted));
    EXPECT_EQ(shownPerson(), wanted);
    // The result replaces the earlier selection and does not add to it.
    ASSERT_EQ(people().SelectedItems().size(), 1);
    EXPECT_EQ(people().SelectedItem().Tag().toInt(), wanted);
    EXPECT_TRUE(credentials().Visible());

    // A person the list does not hold: the selection goes, nobody is loaded.
    const int32_t outside = hostDb().ExecuteScalar(QStringLiteral("select max(HostUserId) from Users")).toInt() + 1;
    // One above the highest id is a number no person has, so no row can match it.
    emit window().PelmarkQuickFind1->OnResult(QString::number(outside));
    EXPECT_TRUE(people().SelectedItems().isEmpty());
    // The editor is not emptied either: the person of the previous result stays in it.
    EXPECT_EQ(shownPerson(), wanted);
}

TEST_F(RowsTest, TheQuickFindListTellsPersonsOfOneLastNameApart)
{
    startOnGroup();
    // Both persons get the same last and first name, so the middle initial is the one thing left
    // to tell them apart: Beth gives B and Carol gives C.
    hostDb().Execute(QStringLiteral("update Users set LastName = 'Quenfield', FirstName = 'Ann', MiddleName = 'Beth' where HostUserId = ?"),
                     {persons.at(0)});
    hostDb().Execute(QStringLiteral("update Users set LastName = 'Quenfield', FirstName = 'Ann', MiddleName = 'Carol' where HostUserId = ?"),
                     {persons.at(1)});
    // The names were changed behind the window's back, so the node is pressed again to list them
    // anew before the search.
    pressNode(groupKey());
    auto& quickFind = *window().PelmarkQuickFind1;
    QTest::keyClicks(quickFind.textBox(), QStringLiteral("quen"));
    EXPECT_EQ(quickFind.ResultTexts(), QStringList({QStringLiteral("Quenfield, Ann B"), QStringLiteral("Quenfield, Ann C")}));
    // The keys run parallel to the texts and are person ids as text, the form in which OnResult
    // delivers its choice.
    EXPECT_EQ(quickFind.ResultKeys(), QStringList({QString::number(persons.at(0)), QString::number(persons.at(1))}));
}

TEST_F(RowsTest, ADoubleClickOnACredentialRowOpensItForTheOwnerShown)
{
    startOnGroup();
    const int32_t person = persons.at(0);
    const int32_t card = addCredential(person, QStringLiteral("Card"));
    const int32_t spare = addCredential(mPublic::UnassignedOwnerId, QStringLiteral("Spare"));
    const int32_t visitor = addCredential(mPublic::GuestOwnerId, QStringLiteral("Visitor"));
    // A new credential has no id yet, so its request is expected to carry the id of this default
    // template.
    const int32_t defaultTemplate = hostDb()
        .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IsDefaultTemplate, IDF, HostDescription)"
                                      " values (-1, 1, 1, 2, 'Staff template') returning CredentialId"))
        .toInt();
    const controls::ListItem personRow = rowOf(person);
    const QString personCaption = QStringLiteral("Credential-") + personRow.Text() + QStringLiteral(", ") + personRow.SubItems(1)
                                  + QStringLiteral(" Properties");
    // A special row has no second name part, so the caption joins the row text, a comma with its
    // space, nothing, and the space before Properties. That leaves two spaces in a row.
    const QString spareCaption = QStringLiteral("Credential-") + rowOf(-1).Text() + QStringLiteral(",  Properties");
    const QString guestCaption = QStringLiteral("Credential-") + rowOf(-2).Text() + QStringLiteral(",  Properties");

    struct Case {
        int32_t personRow;
        int32_t credentialRow;
        bool addNew;
        int32_t owner;
        int32_t credentialId;   // the template of a new credential
        QString caption;
    } cases[] = {
        {person, mPublic::CRT_NewCredential, true, person, defaultTemplate, personCaption},
        {person, card, false, person, card, personCaption},
        {mPublic::PRT_UnassignedCredentials, mPublic::CRT_NewCredential, true, -1, defaultTemplate, spareCaption},
        {mPublic::PRT_UnassignedCredentials, spare, false, -1, spare, spareCaption},
        {mPublic::PRT_GuestCredentials, visitor, false, -2, visitor, guestCaption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.personRow) + " / " + std::to_string(c.credentialRow));
        clickRow(c.personRow);
        // Emptying the recorded calls for each case lets the CANCEL count below be exactly 1.
        parent->calls.clear();
        doubleClickCredential(c.credentialRow);
        const auto& request = typelib::Credential::LastEditorRequest();
        EXPECT_EQ(request.AddNew, c.addNew);
        // The owner is the one whose row was clicked, with -1 for unassigned and -2 for guest
        // credentials.
        EXPECT_EQ(request.HostUserId, c.owner);
        EXPECT_EQ(request.CredentialId, c.credentialId);
        EXPECT_EQ(request.CredentialCaption, c.caption);
        EXPECT_EQ(request.OperatorId, host->UserID());
        // The window waits for the editor; its answer enables the window again and reaches the host.
        EXPECT_FALSE(windowEnabled());
        typelib::Credential().CancelObject();
        EXPECT_TRUE(windowEnabled());
        EXPECT_EQ(parent->count(QStringLiteral("Credential"), QStringLiteral("CANCEL")), 1);
    }
    EXPECT_TRUE(reportedProcedures(boxes).isEmpty());
}

// The demo's Guard: may view persons and credentials of two groups, nothing else.
class GuardRowsTest : public RowsTest {
protected:
    // The constructor runs before SetUp, so the operator is already in place when the component
    // starts.
    GuardRowsTest() { options.settings.operatorId = 2; }
};

TEST_F(GuardRowsTest, WithoutTheCredentialRightsTheRequestIsRefusedAndTheWindowUsable)
{
    startComponent();
    // For an empty group value(0) returns 0 where at(0) would fail an assertion, and the next line
    // turns that 0 into a clear failure.
    const int32_t person = groupMembers(5).value(0);
    ASSERT_NE(person, 0);
    const int32_t card = addCredential(person, QStringLiteral("Card"));
    pressNode(QStringLiteral("PG5"));
    clickRow(person);
    ASSERT_EQ(shownPerson(), person);

    doubleClickCredential(mPublic::CRT_NewCredential);
    EXPECT_TRUE(boxes.texts().contains(text(1324)));
    EXPECT_TRUE(windowEnabled());
    // The refusal answers the host by itself: the test has not called CancelObject at this point.
    EXPECT_EQ(parent->count(QStringLiteral("Credential"), QStringLiteral("CANCEL")), 1);
    // Viewing is allowed, saving not: the editor is read-only and says so first in its caption.
    doubleClickCredential(card);
    const auto& request = typelib::Credential::LastEditorRequest();
    EXPECT_TRUE(request.FormIsReadOnly);
    EXPECT_TRUE(request.CredentialCaption.startsWith(text(548)));
    typelib::Credential().CancelObject();
    // The calls are not cleared in between, so this count includes the CANCEL of the refused
    // request.
    EXPECT_EQ(parent->count(QStringLiteral("Credential"), QStringLiteral("CANCEL")), 2);
    EXPECT_TRUE(windowEnabled());
}

TEST_F(RowsTest, AHeaderClickSortsByItsColumnAndASecondReverses)
{
    startOnGroup();
    auto& list = people();
    ASSERT_TRUE(list.Sorted());
    // Aims at the middle of the column: a section starting at 100 and 80 wide is clicked at x =
    // 140. The click goes to the viewport because the header is a scroll area.
    auto clickHeader = [&](int subItem) {
        QHeaderView* header = list.view()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(subItem) + header->sectionSize(subItem) / 2, header->height() / 2));
    };
    struct Step {
        int subItem;
        bool sortedBefore;
        int key;
        controls::ListSortOrder order;
    } steps[] = {
        {0, true, 0, controls::lvwDescending},   // the sort column: reversed
        {1, true, 1, controls::lvwDescending},   // another column keeps the order in force
        {1, true, 1, controls::lvwAscending},
        {1, false, 1, controls::lvwDescending},  // the click that switches sorting on reverses too
        {0, true, 0, controls::lvwDescending},
    };
    // The steps share one list, so each order follows from the one before: ascending at the start,
    // then descending, kept for column 1, ascending, descending, and kept for column 0. Reordering
    // the steps changes the expected values.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.subItem);
        list.setSorted(s.sortedBefore);
        clickHeader(s.subItem);
        EXPECT_TRUE(list.Sorted());
        EXPECT_EQ(list.SortKey(), s.key);
        EXPECT_EQ(list.SortOrder(), s.order);
    }
    // The credential list sorts the same way.
    clickRow(persons.first());
    // Clicking a person has just made this list visible, so its header can take a click. Sorting
    // is switched off to show that the click turns it on.
    credentials().setSorted(false);
    QHeaderView* header = credentials().view()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
    EXPECT_TRUE(credentials().Sorted());
    EXPECT_EQ(credentials().SortKey(), 2);
}

} // namespace
