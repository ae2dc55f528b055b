// The credential list's "Add New Credential from ..." row: the template picker beside the main window,
// and what its OK and Cancel do for the people row selected when they are pressed.
#include "mainviewinteraction/InteractionFixture.h"

#include "credential/frmCredential.h"
#include "lifecycle/frmCredentialTemplateList.h"
#include "platform/controls/ListView.h"
#include "typelib/Credential.h"

#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace interaction_test;

namespace {

class TemplatePickerRowTest : public InteractionTest {
protected:
    void TearDown() override
    {
        frmCredentialTemplateList::Unload();
        InteractionTest::TearDown();
    }
    int32_t addTemplate(const QString& description)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription)"
                                          " values (0, 1, 2, ?) returning CredentialId"),
                           {description})
            .toInt();
    }
    // The operator double-clicks the credential row.
    void doubleClickCredentialRow(int32_t tag)
    {
        controls::ListItem row = credentials().ListItems().FindByTag(tag);
        ASSERT_TRUE(row) << "no credential row " << tag;
        row.EnsureVisible();
        QTreeView* view = credentials().view();
        const QPoint at = view->visualRect(view->model()->index(row.Index() - 1, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    bool pickerShown() { return frmCredentialTemplateList::isLoaded() && frmCredentialTemplateList::instance().isVisible(); }
    // The operator shows the person's credentials and double-clicks "Add New Credential from ...".
    void openPickerFor(int32_t person)
    {
        clickRow(person);
        doubleClickCredentialRow(mPublic::CRT_NewFromTemplate);
        ASSERT_TRUE(pickerShown());
    }
    // In the shown picker: a click on the template's row, then on OK.
    void pickAndOK(int32_t templateId)
    {
        frmCredentialTemplateList& picker = frmCredentialTemplateList::instance();
        controls::ListItem row = picker.ListView1->ListItems().FindByTag(templateId);
        ASSERT_TRUE(row) << "template " << templateId << " not offered";
        QTreeView* view = picker.ListView1->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row.Index() - 1, 0)).center());
        QTest::mouseClick(picker.OKButton, Qt::LeftButton);
    }
    bool windowEnabled()
    {
        for (QWidget* child : window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->isEnabled()) return false;
        return true;
    }
    int editorRequests() { return parent->count(QStringLiteral("Credential"), QStringLiteral("CANCEL")); }
};

TEST_F(TemplatePickerRowTest, ItsOkOpensANewCredentialFromTheChosenTemplateForTheSelectedPerson)
{
    const int32_t staff = addTemplate(QStringLiteral("Staff"));
    startOnGroup();
    const int32_t person = persons.first();
    openPickerFor(person);
    // Modeless: the main window stays usable beside it.
    EXPECT_TRUE(windowEnabled());

    pickAndOK(staff);
    EXPECT_FALSE(frmCredentialTemplateList::isLoaded() && frmCredentialTemplateList::instance().isVisible());
    const auto& request = typelib::Credential::LastEditorRequest();
    EXPECT_TRUE(request.AddNew);
    EXPECT_FALSE(request.IsTemplate);
    EXPECT_EQ(request.HostUserId, person);
    EXPECT_EQ(request.CredentialId, staff);
    EXPECT_EQ(request.CredentialCaption, QStringLiteral("Credential-") + rowOf(person).Text() + QStringLiteral(", ")
                                             + rowOf(person).SubItems(1) + QStringLiteral(" Properties"));
    ASSERT_TRUE(frmCredential::isLoaded());
    EXPECT_FALSE(windowEnabled());
    typelib::Credential().CancelObject();
    EXPECT_TRUE(windowEnabled());
}

TEST_F(TemplatePickerRowTest, CancelAndAnOkThatNoLongerFitsChangeNothing)
{
    const int32_t staff = addTemplate(QStringLiteral("Staff"));
    startOnGroup();
    const int32_t person = persons.first();

    // Cancel.
    openPickerFor(person);
    QTest::mouseClick(frmCredentialTemplateList::instance().CancelButton, Qt::LeftButton);
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_TRUE(windowEnabled());
    EXPECT_EQ(parent->count(QStringLiteral("Credential"), QStringLiteral("OK")) + editorRequests(), 0);

    // The selection moved to the "Add New Person" row while the picker was open.
    doubleClickCredentialRow(mPublic::CRT_NewFromTemplate);
    ASSERT_TRUE(pickerShown());
    clickRow(mPublic::PRT_AddPerson);
    pickAndOK(staff);
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_TRUE(windowEnabled());
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentials where IsTemplate = 0")).toInt(), 0);

    // An editor was opened meanwhile from the "Add New Credential" row.
    openPickerFor(person);
    doubleClickCredentialRow(mPublic::CRT_NewCredential);
    ASSERT_TRUE(frmCredential::isLoaded());
    const int32_t openedFrom = typelib::Credential::LastEditorRequest().CredentialId;
    EXPECT_FALSE(windowEnabled());
    pickAndOK(staff);
    // The open editor keeps its record and the window waits for it.
    EXPECT_EQ(typelib::Credential::LastEditorRequest().CredentialId, openedFrom);
    EXPECT_NE(openedFrom, staff);
    EXPECT_FALSE(windowEnabled());
    EXPECT_EQ(editorRequests(), 0);
    typelib::Credential().CancelObject();
    EXPECT_TRUE(windowEnabled());
}

} // namespace
