// The main window's Tools entry of the field setup: the right, the lock, the modal window, and what
// follows its OK in the main window.
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"

#include "core/AppState.h"
#include "host/Operators.h"
#include "mainview/frmMainView.h"
#include "person/frmPerson.h"
#include "platform/controls/ListView.h"
#include "setup/frmUDFSetup.h"
#include "platform/window/Window.h"
#include "support/FlexGridInput.h"
#include "typelib/Tessivar.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <memory>

namespace {

// Drives the Tools entry through a started component and checks what the click does to the setup
// window, the lock and the person editor. Each test clicks mnuToolUserDefinedFields_Click and then
// reads the traces: the recorded boxes, the host's lock list and the main window's own controls.
// What must happen while the setup is open is done in a boxes.onModal callback, which is handed
// the dialog. SetUp has to show the component first, because the tests work on frmMainView's
// instance, and TearDown takes the windows down before the component and the host.
class UdfSetupEntryTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // component would start on a host that is not ready.
        if (HasFatalFailure()) return;
        tessivar = std::make_unique<typelib::Tessivar>();
        tessivar->ShowEx(host, connectionString(), parent, dir->filePath(QStringLiteral("Photos")), QString());
        QCoreApplication::processEvents();
        ASSERT_TRUE(frmMainView::exists());
    }
    void TearDown() override
    {
        frmUDFSetup::Unload();
        // This flag is global, so a test that ended while it was set would pass it on to the next
        // one.
        core::AppBusy = false;
        if (frmPerson::exists()) frmPerson::instance().HidePerson();
        if (frmMainView::exists()) frmMainView::Unload();
        frmPerson::Unload();
        testsupport::processDeferredDeletes();
        tessivar.reset();
        HostFixture::TearDown();
    }
    // The workstation name is not compared, so a lock of another workstation counts too, and false
    // means that nobody holds it.
    bool setupLockHeld()
    {
        for (const auto& lock : host->locks())
            if (lock.componentId == 101 && lock.rowId == 0) return true;
        return false;
    }
    int modalsShown() const
    {
        int n = 0;
        for (const auto& r : boxes.records())
            if (r.kind == ui::BoxRecord::Modal && r.dialogName == QStringLiteral("frmUDFSetup")) ++n;
        return n;
    }
    template <class T>
    T scalar(const QString& sql)
    {
        auto rs = hostDb().Execute(sql);
        // No row gives T(), which is 0 for a number.
        return rs.EOF_() ? T() : rs.Fields(0).value<T>();
    }
    std::unique_ptr<typelib::Tessivar> tessivar;
};

TEST_F(UdfSetupEntryTest, TheSetupOpensModallyOwnedByTheMainWindowUnderItsLock)
{
    bool heldWhileOpen = false;
    boxes.onModal = [&](QDialog* d) {
        // The lock has to be sampled here, while the dialog is open; after the click returns it
        // must already be free.
        heldWhileOpen = setupLockHeld();
        EXPECT_EQ(platform::window::ownerOf(d), &frmMainView::instance());
        static_cast<frmUDFSetup*>(d)->CancelButton_Click();
        return 0;
    };
    frmMainView::instance().mnuToolUserDefinedFields_Click();
    EXPECT_EQ(modalsShown(), 1);
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_FALSE(setupLockHeld());
}

TEST_F(UdfSetupEntryTest, WithoutTheRightOrTheLockNothingOpens)
{
    // The administrator flag stays off for the whole test, so the second half runs with permission
    // 36 alone granted.
    host::operators::setAdministrator(hostDb(), options.settings.operatorId, false);
    host::operators::revokePermission(hostDb(), options.settings.operatorId, 36);
    frmMainView::instance().mnuToolUserDefinedFields_Click();
    EXPECT_EQ(modalsShown(), 0);

    host::operators::grantPermission(hostDb(), options.settings.operatorId, 36);
    auto other = otherWorkstation();
    ASSERT_FALSE(other->LockComponent(101, 0));   // the host answers False when it took the lock
    frmMainView::instance().mnuToolUserDefinedFields_Click();
    EXPECT_EQ(modalsShown(), 0);
    // Nothing clears the messages between the two clicks, so a single one means that the missing
    // right was passed over silently and only the lock was reported.
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral("WS-TWO")));
    // A refused click must not release the lock it failed to get.
    bool stillTheirs = false;
    for (const auto& lock : host->locks())
        if (lock.componentId == 101 && lock.workStationName == QStringLiteral("WS-TWO")) stillTheirs = true;
    EXPECT_TRUE(stillTheirs);
}

TEST_F(UdfSetupEntryTest, TheSaveQuestionComesFirstAndItsCancelStopsEverything)
{
    const int32_t person = scalar<int32_t>(QStringLiteral("select min(HostUserId) from Users where IsPersonTemplate = 0"));
    frmPerson& editor = frmPerson::instance();
    ASSERT_TRUE(editor.LoadPerson(person, false));
    editor.tabsPerson->show();
    // Marks the record as changed without editing a field, which is enough to bring up the save
    // question.
    editor.RecordChanged(true);
    ASSERT_TRUE(editor.HasRecordChanged());

    boxes.answer(ui::vbCancel);
    frmMainView::instance().mnuToolUserDefinedFields_Click();
    EXPECT_EQ(modalsShown(), 0);
    EXPECT_FALSE(setupLockHeld());
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, host->GRS(179, {}, {}, {}, {}, {}, {}, {}, {}, {}));
    EXPECT_TRUE(editor.HasRecordChanged());

    boxes.answer(ui::vbNo);                        // the changes are dropped, the setup opens
    frmMainView::instance().mnuToolUserDefinedFields_Click();
    EXPECT_EQ(modalsShown(), 1);
    EXPECT_FALSE(editor.HasRecordChanged());
    EXPECT_FALSE(setupLockHeld());
}

TEST_F(UdfSetupEntryTest, AfterOkThePeopleListsHeadingsFollowTheNewCaptions)
{
    boxes.onModal = [&](QDialog* d) {
        auto& setup = *static_cast<frmUDFSetup*>(d);
        setup.show();
        setup.grdTable->setRow(1);
        // Row 1 is field 1, so the caption typed next belongs to the column with the key UDF1
        // checked below.
        EXPECT_TRUE(testsupport::clickCell(*setup.grdTable, 1, 1));
        setup.txtCaption->setText(QStringLiteral("Staff number"));
        setup.OKButton_Click();
        return 0;
    };
    frmMainView::instance().mnuToolUserDefinedFields_Click();
    EXPECT_EQ(modalsShown(), 1);
    EXPECT_FALSE(setupLockHeld());
    EXPECT_EQ(frmMainView::instance().lvwPeople->ColumnHeaders().Item(QStringLiteral("UDF1")).Text(), QStringLiteral("Staff number"));
    EXPECT_TRUE(testsupport::reportedProcedures(boxes).isEmpty());
}

} // namespace
