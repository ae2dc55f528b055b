// The main window's Tools "&Preferences..." command: the dialog, then the quick-find list size.
#include "core/AppState.h"
#include "host/Operators.h"
#include "mainview/frmMainView.h"
#include "person/frmPerson.h"
#include "platform/controls/quickfind/PelmarkQuickFind.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "setup/frmPreferences.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"
#include "typelib/Tessivar.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

// Opens the component through ShowEx as a host would, then calls the main window's preferences
// command directly. The boxes object stands in for modal display: its onModal callback receives
// the dialog, fills it in and ends it, after which the test looks at the quick-find control. Setup
// and teardown mirror each other, with the host outliving the component.
class MainWindowPreferences : public HostFixture {
protected:
    void SetUp() override
    {
        // Goes first, because ShowEx needs the host, the parent and the connection string.
        HostFixture::SetUp();
        tessivar = std::make_unique<typelib::Tessivar>();
        tessivar->ShowEx(host, connectionString(), parent, dir->filePath(QStringLiteral("Photos")), QString());
        // Lets queued events run before the main window is checked.
        QCoreApplication::processEvents();
        ASSERT_TRUE(frmMainView::exists());
    }
    void TearDown() override
    {
        core::AppBusy = false;
        frmPreferences::Unload();
        if (frmPerson::exists()) frmPerson::instance().HidePerson();
        if (frmMainView::exists()) frmMainView::Unload();
        frmPerson::Unload();
        // Unloaded forms may still be waiting for deletion; they have to go while the component
        // and the host still exist.
        testsupport::processDeferredDeletes();
        tessivar.reset();
        HostFixture::TearDown();
    }
    std::unique_ptr<typelib::Tessivar> tessivar;
};

} // namespace

TEST_F(MainWindowPreferences, TheQuickFindListTakesTheSizeStoredInTheDialog)
{
    frmMainView& window = frmMainView::instance();
    ASSERT_EQ(window.PelmarkQuickFind1->QuerySize(), 10);
    // Recorded inside the callback, since the dialog is gone once the command returns.
    QWidget* owner = nullptr;
    boxes.onModal = [&](QDialog* d) {
        auto* p = qobject_cast<frmPreferences*>(d);
        EXPECT_NE(p, nullptr);
        if (!p) return 0;
        owner = platform::window::ownerOf(p);
        p->txtQuickFindQuerySize->setText("25");
        p->OKButton->click();
        return 0;
    };
    // The callback runs within this call, so by the next line the dialog has been answered with
    // 25.
    window.mnuToolPreferences_Click();
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(window.PelmarkQuickFind1->QuerySize(), 25);

    // Cancel leaves the size stored before.
    boxes.onModal = [](QDialog* d) {
        auto* p = qobject_cast<frmPreferences*>(d);
        p->txtQuickFindQuerySize->setText("40");
        p->CancelButton->click();
        return 0;
    };
    window.mnuToolPreferences_Click();
    EXPECT_EQ(window.PelmarkQuickFind1->QuerySize(), 25);
    EXPECT_TRUE(testsupport::reportedProcedures(boxes).isEmpty());
}

TEST_F(MainWindowPreferences, WithoutTheRightNothingOpens)
{
    host::operators::revokePermission(hostDb(), options.settings.operatorId, 88);
    frmMainView::instance().mnuToolPreferences_Click();
    // Checked together with isLoaded: the dialog must be neither shown nor created in the
    // background.
    for (const auto& r : boxes.records()) EXPECT_NE(r.kind, ui::BoxRecord::Modal);
    EXPECT_FALSE(frmPreferences::isLoaded());
}
