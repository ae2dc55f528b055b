// The credential template picker, the default template, the link list, the linked template confirmation
// and credentials made from a template.
#include "TemplatesFixture.h"

#include "credentialops/CredentialFromTemplate.h"
#include "lifecycle/CredentialTemplates.h"
#include "lifecycle/frmCredentialTemplateList.h"
#include "lifecycle/frmLinkedTemplateConfirmation.h"
#include "credentialops/IDFStrings.h"
#include "mainview/CredentialList.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// The tests write templates, credentials, people and grants straight into the host's database,
// then open a form or call an mPublic function and compare what comes back. The picker reports its
// answer to parent, which records the calls for the tests to count, while modal dialogs are
// answered through boxes.onModal. Both forms are reached through a shared instance(), so a form
// left over from one showing would leak into the next. A test that shows a form repeatedly
// therefore has to run the deferred deletion between showings, and TearDown does the same at the
// end.
class TemplatePickerTest : public TemplatesFixture {
protected:
    void TearDown() override
    {
        // The forms go first because the picker holds parent, which belongs to the base fixture.
        // No event loop runs here, and sendPostedEvents handles deferred deletions only when asked
        // for that event type, so they are flushed by name before the base class tears down.
        frmCredentialTemplateList::Unload();
        frmLinkedTemplateConfirmation::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TemplatesFixture::TearDown();
    }
    // Sets the parent before showing, so that an answer has a receiver. The modeless showing
    // returns at once, which lets the test press the buttons itself.
    frmCredentialTemplateList& openPicker()
    {
        frmCredentialTemplateList& w = frmCredentialTemplateList::instance();
        w.setParent(parent.get());
        w.ShowModeless();
        return w;
    }
    // One list row as the operator sees it. The comparison includes picture and bold, so a single
    // EXPECT_EQ on the whole list covers content, order and appearance.
    struct Row {
        QString id, idf, function, description;
        int icon;
        bool bold;
        bool operator==(const Row& o) const
        {
            return id == o.id && idf == o.idf && function == o.function && description == o.description && icon == o.icon &&
                   bold == o.bold;
        }
    };
    // List items count from 1. The item's own text is the first column, so SubItems(1) is the
    // second column and SubItems(3), the description, the fourth.
    QVector<Row> rows(frmCredentialTemplateList& w)
    {
        QVector<Row> out;
        for (int i = 1; i <= w.ListView1->ListItems().Count(); ++i) {
            const controls::ListItem r = w.ListView1->ListItems().Item(i);
            out.append({r.Text(), r.SubItems(1), r.SubItems(2), r.SubItems(3), r.SmallIcon().toInt(), r.Bold()});
        }
        return out;
    }
    // Counts only the calls recorded under the picker's name with this operation; a test that must
    // rule out other calls also checks the size of parent->calls.
    int answers(const QString& operation) { return parent->count(QStringLiteral("CredentialTemplateList"), operation); }
};

TEST_F(TemplatePickerTest, ListsTheGrantedTemplatesWithTypeFunctionPictureAndDefaultInBold)
{
    const int32_t staff = addTemplate({"Staff Card", 2, true});
    const int32_t visitor = addTemplate({"Visitor Card", 2, false, true});
    // Flagged as default but left out of the grant below, so its absence from the list shows that
    // the flag alone does not get a template listed.
    const int32_t hidden = addTemplate({"Secret Card", 2, true});
    addFunction(staff, {});
    addFunction(visitor, {});
    // The second function is what turns the visitor row's function column into "Multiple
    // Functions"; staff has one function and shows its summary instead.
    addFunction(visitor, {}, 20);
    addCredentialOf(-1, visitor, true);     // a linked credential
    addCredentialOf(-1, staff, false);      // made from it, not linked
    // The built-in template 1 has to be named as well, because the list given here is the
    // operator's whole set of allowed templates.
    grantTemplates({1, staff, visitor});

    frmCredentialTemplateList& w = openPicker();
    const QString cardOnly = mPublic::GetIDFString(2);
    // Visitor links new credentials and has a linked one, and shows picture 74. Staff has only an
    // unlinked credential and keeps picture 73, the same as the built-in template.
    const QVector<Row> expected = {
        {QStringLiteral("1"), cardOnly, QString(), QStringLiteral("Default Credential Template"), 73, false},
        {QString::number(staff), cardOnly, mPublic::GetFunctionSummaryDescription(staff), QStringLiteral("Staff Card"), 73, true},
        {QString::number(visitor), cardOnly, QStringLiteral("Multiple Functions"), QStringLiteral("Visitor Card"), 74, false},
    };
    EXPECT_EQ(rows(w), expected);
    EXPECT_NE(hidden, staff);
    // The first row is chosen, so that OK has a row to answer with.
    EXPECT_TRUE(w.ListView1->ListItems().Item(1).Selected());
    EXPECT_TRUE(w.OKButton->isEnabled());
    // Picture 74 can only be drawn if the image list reaches that far.
    ASSERT_GE(w.ImageList1->ListImages().Count(), 74);

    // Shown again after the flag moved: no row keeps the bold of the row it replaces.
    frmCredentialTemplateList::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Takes the flag from all rows, staff included, so the row that was bold in the first showing
    // has to come back plain.
    exec(QStringLiteral("update UserCredentials set IsDefaultTemplate = 0"));
    frmCredentialTemplateList& again = openPicker();
    for (const Row& r : rows(again)) EXPECT_FALSE(r.bold) << r.description.toStdString();
}

// The same rule on the bare control, without form or database: three rows are made bold, the list
// is cleared, and the three rows added at the same places must not inherit it.
TEST(ListRowBold, ARefilledListStartsItsRowsPlain)
{
    controls::ListView list;
    list.ColumnHeaders().Add(0, QString(), QStringLiteral("A"));
    for (int i = 0; i < 3; ++i) list.ListItems().Add(0, QString(), QString::number(i)).setBold(true);
    list.ListItems().Clear();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(list.ListItems().Add(0, QString(), QString::number(i)).Bold());
}

// Runs through five ways to leave the picker and checks that each gives the expected number of
// answers. No grant is set, since the fixture has already granted operator 1 everything.
TEST_F(TemplatePickerTest, AnswersOncePerShowing)
{
    const int32_t staff = addTemplate({"Staff Card"});
    // ok and cancel are the numbers of answers expected, and id is the template the answer
    // carries: 0 for Cancel and Escape. The close box expects neither answer, so its id is not
    // compared.
    struct Case {
        const char* name;
        std::function<void(frmCredentialTemplateList&)> act;
        int ok, cancel;
        int32_t id;
    } cases[] = {
        {"OK", [&](frmCredentialTemplateList& w) { w.ListView1->ListItems().Item(2).setSelected(true); w.OKButton->click(); }, 1, 0, staff},
        {"double click",
         [&](frmCredentialTemplateList& w) {
             // Row 2 is staff, after the built-in template in row 1. Choosing it proves that the
             // answer follows the selection and not the row chosen on opening.
             w.ListView1->ListItems().Item(2).setSelected(true);
             emit w.ListView1->DblClick();
         },
         1, 0, staff},
        {"Cancel", [](frmCredentialTemplateList& w) { w.CancelButton->click(); }, 0, 1, 0},
        {"Escape", [](frmCredentialTemplateList& w) { QTest::keyClick(w.ListView1->view(), Qt::Key_Escape); }, 0, 1, 0},
        {"close box", [](frmCredentialTemplateList& w) { w.close(); }, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent outlives the showings, so without this the counts would add up from case to
        // case.
        parent->calls.clear();
        frmCredentialTemplateList& w = openPicker();
        c.act(w);
        EXPECT_EQ(answers(QStringLiteral("OK")), c.ok);
        EXPECT_EQ(answers(QStringLiteral("CANCEL")), c.cancel);
        // The total rules out a second answer and also any call under another operation.
        EXPECT_EQ(parent->calls.size(), c.ok + c.cancel);
        if (!parent->calls.isEmpty()) {
            EXPECT_EQ(parent->calls[0].id, c.id);
            EXPECT_EQ(parent->calls[0].data, QString());
        }
        // Checked before the deletion is flushed: leaving the form has to unload it at once. The
        // flush then removes the old form before the next case opens one.
        EXPECT_FALSE(frmCredentialTemplateList::isLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An empty grant hides even the built-in template. OK is then disabled, and the double click is
// emitted by hand to show that it gives no answer without a row either.
TEST_F(TemplatePickerTest, WithoutGrantedTemplatesOnlyCancelEnds)
{
    addTemplate({"Staff Card"});
    grantTemplates({});
    frmCredentialTemplateList& w = openPicker();
    EXPECT_EQ(w.ListView1->ListItems().Count(), 0);
    EXPECT_FALSE(w.OKButton->isEnabled());
    emit w.ListView1->DblClick();
    EXPECT_TRUE(parent->calls.isEmpty());
}

TEST_F(TemplatePickerTest, HeaderClicksSortAndToggle)
{
    addTemplate({"b"});
    addTemplate({"a"});
    frmCredentialTemplateList& w = openPicker();
    auto descriptions = [&] {
        QStringList out;
        for (int i = 1; i <= w.ListView1->ListItems().Count(); ++i) out << w.ListView1->ListItems().Item(i).SubItems(3);
        return out;
    };
    // Headers count from 1 while sort keys count from 0, so header 4 is the column read as
    // SubItems(3), and header 1 below gives sort key 0.
    const controls::ColumnHeader description = w.ListView1->ColumnHeaders().Item(4);
    w.ListView1_ColumnClick(description);
    // The order ignores case: compared by character code, the capital D would come before "a" and
    // "b".
    EXPECT_EQ(descriptions(), (QStringList{"a", "b", "Default Credential Template"}));
    w.ListView1_ColumnClick(description);
    EXPECT_EQ(descriptions(), (QStringList{"Default Credential Template", "b", "a"}));
    // The list is descending after the second click. A click on a new column changes the key only;
    // the direction turns when the same column is clicked again.
    w.ListView1_ColumnClick(w.ListView1->ColumnHeaders().Item(1));   // another column keeps the order
    EXPECT_EQ(w.ListView1->SortOrder(), controls::lvwDescending);
    EXPECT_EQ(w.ListView1->SortKey(), 0);
}

TEST_F(TemplatePickerTest, DefaultTemplateIsTheFlaggedOneElseTheBuiltIn)
{
    struct Case {
        const char* name;
        std::vector<Template> templates;
        int expectedIndex;   // into the templates made; -1: the built-in template
    } cases[] = {
        {"none flagged", {{"a"}, {"b"}}, -1},
        {"one flagged", {{"a"}, {"b", 2, true}}, 1},
        {"flagged but not granted", {{"a", 2, true}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only the built-in template, id 1, so flags from an earlier case cannot decide
        // this one.
        exec(QStringLiteral("delete from UserCredentials where CredentialId > 1"));
        QVector<int32_t> ids;
        for (const auto& t : c.templates) ids.append(addTemplate(t));
        // Grants only the built-in template in all cases. The flagged one is found nevertheless,
        // so the default does not depend on the operator's grants.
        grantTemplates({1});
        EXPECT_EQ(mPublic::GetDefaultCredentialTemplate(), c.expectedIndex < 0 ? 1 : ids[c.expectedIndex]);
    }
    // Several flagged: one of them.
    const int32_t x = addTemplate({"x", 2, true});
    const int32_t result = mPublic::GetDefaultCredentialTemplate();
    // The last case left its flagged template in place, so two are flagged now. Both the new one
    // and the lowest id are accepted, which keeps the test from fixing a choice between them.
    EXPECT_TRUE(result == x || result == scalar(QStringLiteral("select min(CredentialId) from UserCredentials where IsDefaultTemplate = 1")).toInt());
}

TEST_F(TemplatePickerTest, LinkListKeepsTheCurrentTemplateAndNeverOffersTheBuiltIn)
{
    // The ids run Bravo, alpha, Charlie, but the expected lists run alpha, Bravo, Charlie: the
    // combo is ordered by description without regard to case, not by id.
    const int32_t b = addTemplate({"Bravo"});
    const int32_t a = addTemplate({"alpha"});
    const int32_t c = addTemplate({"Charlie"});
    grantTemplates({1, a, c});
    QComboBox combo;
    // An entry from before must be gone after loading, otherwise it would show up in the ids
    // compared below.
    combo.addItem(QStringLiteral("left over"));
    // current is the template the credential is linked to now, 0 for none. With 1 the built-in
    // template is both granted and current and is still not listed.
    struct Case {
        int32_t current;
        QVector<int32_t> expected;
    } cases[] = {
        {0, {a, c}},
        {b, {a, b, c}},      // not granted, still listed at its place
        {1, {a, c}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.current);
        mPublic::LoadLinkedTemplateCombo(combo, k.current);
        QVector<int32_t> got;
        for (int i = 0; i < combo.count(); ++i) got.append(combo.itemData(i).toInt());
        EXPECT_EQ(got, k.expected);
        EXPECT_EQ(combo.currentIndex(), -1);   // the editor selects the entry itself
    }
}

TEST_F(TemplatePickerTest, ConfirmationAsksOnlyAboutPersonsCredentials)
{
    const int32_t person = addPerson("Ann", "Archer");
    // With no person's credential concerned nothing is shown, and the result depends on the mode:
    // overwriting goes ahead (true), also linking does not (false). A failed load gives false in
    // both modes, so nothing is overwritten on incomplete knowledge.
    struct Case {
        const char* name;
        const char* mode;
        bool personLinked, personUnlinked, unassignedOnly, loadFails;
        int answer;   // the button pressed when shown: 1 Yes, 0 No
        bool shown;
        bool result;
    } cases[] = {
        {"overwrite, none", "CONFIRMOVERWRITE", false, false, false, false, 1, false, true},
        {"overwrite, unassigned only", "CONFIRMOVERWRITE", false, false, true, false, 0, false, true},
        {"overwrite, a person's, Yes", "CONFIRMOVERWRITE", true, false, false, false, 1, true, true},
        {"overwrite, a person's, No", "CONFIRMOVERWRITE", true, false, false, false, 0, true, false},
        {"overwrite, load fails", "CONFIRMOVERWRITE", true, false, false, true, 1, false, false},
        {"also link, none", "ALSOLINK", false, false, false, false, 1, false, false},
        {"also link, unassigned only", "ALSOLINK", false, false, true, false, 1, false, false},
        {"also link, a person's, Yes", "ALSOLINK", false, true, false, false, 1, true, true},
        {"also link, a person's, No", "ALSOLINK", false, true, false, false, 0, true, false},
        {"also link, load fails", "ALSOLINK", false, true, false, true, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new template for each case, because the credentials of earlier cases stay in the table
        // and would otherwise be counted again.
        const int32_t t = addTemplate({"Linked"});
        if (c.personLinked) addCredentialOf(person, t, true, "Ann's card");
        if (c.personUnlinked) addCredentialOf(person, t, false, "Ann's card");
        if (c.unassignedOnly) {
            // Owners -1 and -2 are not persons. One credential is linked and the other is not, so
            // in either mode there is one that would be listed if the owner were ignored.
            addCredentialOf(-1, t, true);
            addCredentialOf(-2, t, false);
        }
        // Without the Users table the form's query fails. The table gets its name back right after
        // the call, before any check, because later cases need it.
        if (c.loadFails) exec(QStringLiteral("alter table Users rename to UsersAway"));
        boxes.clear();
        int shown = 0;
        QStringList listed;
        QString prompt;
        // Stands in for the operator while the dialog is modal. It returns 0 for Yes and No alike,
        // so the differing results must come from the click handlers.
        boxes.onModal = [&](QDialog* d) {
            auto* w = qobject_cast<frmLinkedTemplateConfirmation*>(d);
            ++shown;
            prompt = w->lblPrompt->text();
            for (int i = 1; i <= w->ListView1->ListItems().Count(); ++i) {
                const controls::ListItem r = w->ListView1->ListItems().Item(i);
                // Joins id, first name, last name and the credential's description; SubItems(3) is
                // left out of the comparison.
                listed << r.Text() + QLatin1Char('|') + r.SubItems(1) + QLatin1Char('|') + r.SubItems(2) + QLatin1Char('|') +
                              r.SubItems(4);
            }
            if (c.answer == 1) w->CmdYes_Click();
            else w->cmdNo_Click();
            return 0;
        };
        QWidget owner;
        const bool result = frmLinkedTemplateConfirmation::instance().ShowConfirmation(&owner, t, QString::fromLatin1(c.mode));
        if (c.loadFails) exec(QStringLiteral("alter table UsersAway rename to Users"));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(shown, c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(listed, QStringList{QString::number(person) + QStringLiteral("|Ann|Archer|Ann's card")});
            // Counts the blank lines in the prompt: two when asking to link as well, one when
            // asking to overwrite.
            EXPECT_EQ(prompt.count(QStringLiteral("\r\n\r\n")), QString::fromLatin1(c.mode) == QStringLiteral("ALSOLINK") ? 2 : 1);
        }
        // The pointer has to be back to normal on every path, including the failed load and the
        // cases where nothing is shown.
        EXPECT_EQ(ui::MousePointer(), ui::vbDefault);
        EXPECT_FALSE(frmLinkedTemplateConfirmation::isLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The handler refers to locals of this pass, so it must not outlive them.
        boxes.onModal = nullptr;
    }
}

TEST_F(TemplatePickerTest, CredentialFromTemplateTakesItsSettingsFunctionsAndControllerRows)
{
    const int32_t t = addTemplate({"Linking Card", 2, true, true});
    // Settings that addTemplate does not write, each with its own value, so that a mixed-up column
    // shows in the checks below.
    exec(QStringLiteral("update UserCredentials set HostBadgeTemplate = 3, HostCardType = 7, HostExpirationInterval = 2,"
                        " HostExpirationOffset = '10', HostExpirationUsed = 1 where CredentialId = ?"),
         {t});
    // Function 1 on controllers 4 and 5 and function 20 on controller 6: two functions and three
    // controller rows to be copied.
    addFunction(t, {4, 5});
    addFunction(t, {6}, 20);
    const int32_t id = mPublic::AutoAddCredentialFromIDF2Template(t, QStringLiteral("00123456"), QStringLiteral("12-7"), QString());
    ASSERT_GT(id, 0);
    auto rs = hostDb().Execute(QStringLiteral("select HostUserId, IsTemplate, IsDefaultTemplate, VorkaCode, HostCardData, HostBadgeTemplate,"
                                              " HostCardType, TemplateID, IsLinked, LinkedTemplateId, HostDescription,"
                                              " HostExpirationDate from UserCredentials where CredentialId = ?"),
                               {id});
    ASSERT_FALSE(rs.EOF_());
    // The new credential belongs to no person yet.
    EXPECT_EQ(rs.Fields(0).toInt(), -1);
    // The template carries both flags, but the copy must not, or it would turn up as a template
    // itself and as a second default.
    EXPECT_EQ(rs.Fields(1).toInt(), 0);
    EXPECT_EQ(rs.Fields(2).toInt(), 0);
    EXPECT_EQ(rs.Fields(3).toString(), QStringLiteral("00123456"));
    EXPECT_EQ(rs.Fields(4).toString(), QStringLiteral("12-7"));
    EXPECT_EQ(rs.Fields(5).toInt(), 3);
    EXPECT_EQ(rs.Fields(6).toInt(), 7);
    EXPECT_EQ(rs.Fields(7).toInt(), t);
    // The template was added with linkNew set, so the credential is linked to it from the start.
    EXPECT_EQ(rs.Fields(8).toInt(), 1);
    EXPECT_EQ(rs.Fields(9).toInt(), t);
    EXPECT_EQ(rs.Fields(10).toString(), QStringLiteral("Linking Card"));
    EXPECT_FALSE(rs.Fields(11).isNull());   // the relative expiration worked out
    EXPECT_EQ(count(QStringLiteral("UserCredentialFunctions"), QStringLiteral("CredentialId = ?"), {id}), 2);
    EXPECT_EQ(count(QStringLiteral("PanelCredentials"),
                    QStringLiteral("CredentialFunctionId in (select CredentialFunctionId from UserCredentialFunctions where CredentialId = ?)"),
                    {id}),
              3);
    // Each controller row stays with its own function.
    auto panels = hostDb().Execute(QStringLiteral("select f.Function, p.ControllerID from PanelCredentials p inner join"
                                                  " UserCredentialFunctions f on f.CredentialFunctionId = p.CredentialFunctionId"
                                                  " where f.CredentialId = ? order by f.Function, p.ControllerID"),
                                   {id});
    QStringList pairs;
    for (; !panels.EOF_(); panels.MoveNext()) pairs << panels.Fields(0).toString() + QLatin1Char('/') + panels.Fields(1).toString();
    // The counts above would also hold if a row hung on the wrong function; the pairs would not.
    EXPECT_EQ(pairs, (QStringList{"1/4", "1/5", "20/6"}));

    // No such template: the procedure answers 0, which is no credential.
    EXPECT_EQ(mPublic::AutoAddCredentialFromIDF2Template(9999, QStringLiteral("1"), QString(), QString()), 0);
    EXPECT_TRUE(boxTexts().isEmpty());
}

} // namespace
