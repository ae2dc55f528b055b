// Screen customisation: stored changes, design mode and its hand-over of clicked controls.
#include "CoreDialogsFixture.h"

#include "core/Customization.h"
#include "core/Prompts.h"
#include "core/frmShowList.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace coredialogs_test;
using platform::window::pixelsToTwipsX;
using platform::window::pixelsToTwipsY;

namespace {

// Drives core::ScreenCustomization through real windows: rows in LocalizerCustomizations, keyed by
// form id and control name, change a window as it loads, and in design mode a click selects a
// control instead of running its command. The tests switch the host setting on first, then create
// the window, then call BeginDesign and EndDesign on its Localizer and read back DesignMode,
// SelectedControl and MhStretch1. The list and prompt windows are shared instances, so a fresh
// load needs the old one closed or unloaded and its deferred deletes run. An empty boxes record at
// the end shows that no message appeared on the way.
class Customization : public HostedTest {
protected:
    // Positions are in twips. A left or top that is not passed arrives as an invalid QVariant and
    // is bound as a typed integer null, so the row says nothing about the position. The caption is
    // bound as given, so a caller who wants none must pass a typed null string.
    void storeRow(int formId, const QString& control, const QVariant& caption, const QVariant& left = {}, const QVariant& top = {})
    {
        connection->Execute(QStringLiteral("insert into LocalizerCustomizations (FormId, ControlName, Caption, LeftTwips, TopTwips, "
                                           "WidthTwips, HeightTwips, AppVersion) values (?, ?, ?, ?, ?, null, null, '1.0.0')"),
                            {formId, control, caption, left.isValid() ? left : QVariant(QMetaType(QMetaType::Int)),
                             top.isValid() ? top : QVariant(QMetaType(QMetaType::Int))});
    }
    // The reference is good until the window is closed or unloaded and the deferred deletes have
    // run. The wait for activation comes first because the callers send simulated clicks and keys.
    // It uses EXPECT because ASSERT cannot be used in a function that returns a value.
    frmShowList& openList()
    {
        frmShowList& w = frmShowList::instance();
        w.ShowModeless(nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
};

} // namespace

// The rows are stored once and the window is loaded twice, so only the host's switch differs
// between the two halves.
TEST_F(Customization, StoredChangesApplyOnlyWhenTheHostSwitchesThemOn)
{
    storeRow(368, QStringLiteral("Label1"), QStringLiteral("Fields to correct:"));
    // The control name "." addresses the window itself, so this caption must turn up as the window
    // title.
    storeRow(368, QStringLiteral("."), QStringLiteral("Checked fields"));
    storeRow(368, QStringLiteral("cmdClose"), QVariant(QMetaType(QMetaType::QString)), 4500, 3300);
    // Same control name under another form id: if rows were matched by control name alone, this
    // text could land on Label1 of form 368.
    storeRow(361, QStringLiteral("Label1"), QStringLiteral("Another window's text"));

    {
        frmShowList& w = frmShowList::instance();
        EXPECT_EQ(w.Label1->text(), QString());
        EXPECT_FALSE(w.Customization->Localizer->Attached());
        w.Customization->Localizer->BeginDesign();   // the designer cannot start on this window
        EXPECT_FALSE(w.Customization->DesignMode);
        // Unloading and running the deferred deletes ends this window, so the next instance() call
        // builds a new one that meets the changed switch.
        frmShowList::Unload();
        processDeferredDeletes();
    }

    enableCustomize(true);
    frmShowList& w = frmShowList::instance();
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Fields to correct:"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Checked fields"));
    EXPECT_EQ(w.cmdClose->text(), QStringLiteral("&Close"));   // a Null caption keeps the window's own
    // The stored twips become whole pixels, so the way back may be off by one pixel, which is 15
    // twips at 96 dpi (1440 / 15 = 96).
    EXPECT_NEAR(pixelsToTwipsX(w.cmdClose->x()), 4500, 15);
    EXPECT_TRUE(w.Customization->Localizer->Active());
    EXPECT_EQ(w.Customization->Localizer->FormId(), 368);
    EXPECT_EQ(w.Customization->Localizer->AppVersion(), QStringLiteral("1.0.0"));
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(Customization, DesignModeClickHandsTheControlToTheDesigner)
{
    enableCustomize(true);
    // The label flag marks the case whose target is a QLabel, which the handle treats differently.
    // The "esc" case clicks nothing: it sends Escape to the list and expects the Close button to
    // be selected.
    struct Case { const char* control; bool label; } cases[] = {{"cmdClose", false}, {"Label1", true}, {"ListView1", false}, {"esc", false}};
    for (const auto& c : cases) {
        frmShowList& w = openList();
        core::ScreenCustomization& custom = *w.Customization;
        custom.Localizer->BeginDesign();
        ASSERT_TRUE(custom.DesignMode);

        const std::string name = c.control;
        QWidget* expected = name == "Label1" ? static_cast<QWidget*>(w.Label1)
                          : name == "ListView1" ? static_cast<QWidget*>(w.ListView1)
                                                : static_cast<QWidget*>(w.cmdClose);
        // The list's rows are drawn in the viewport of its inner view, so the click has to go
        // there, while the control expected as selected is still the outer ListView1.
        if (name == "ListView1") QTest::mouseClick(w.ListView1->view()->viewport(), Qt::LeftButton);
        else if (name == "esc") QTest::keyClick(w.ListView1->view(), Qt::Key_Escape);
        else QTest::mouseClick(expected, Qt::LeftButton);

        EXPECT_TRUE(frmShowList::isLoaded()) << c.control;   // the Close button's command did not run
        EXPECT_EQ(custom.Localizer->SelectedControl(), expected) << c.control;
        // Fatal on purpose, since the lines below dereference the handle.
        ASSERT_NE(custom.MhStretch1, nullptr);
        EXPECT_EQ(custom.MhStretch1->target(), expected) << c.control;
        EXPECT_TRUE(custom.MhStretch1->isVisible() && custom.MhStretch1->isEnabled()) << c.control;
        EXPECT_EQ(custom.MhStretch1->Container(), expected->parentWidget());
        // LabelMode is 0 for the label and something else for the other controls. SelectedLabel
        // follows the same split: it points at the target only in the Label1 case.
        EXPECT_EQ(custom.MhStretch1->LabelMode() == 0, c.label) << c.control;
        EXPECT_EQ(custom.SelectedLabel.data() == expected, c.label) << c.control;

        // After design mode the handle is parked and the same click runs the command.
        custom.Localizer->EndDesign();
        EXPECT_FALSE(custom.DesignMode);
        EXPECT_FALSE(custom.MhStretch1->isVisible() || custom.MhStretch1->isEnabled());
        EXPECT_NEAR(custom.MhStretch1->Left(), -700000, 30);
        // This click also ends the pass: it closes the window, and the deferred deletes after it
        // let the next case open a new one.
        QTest::mouseClick(w.cmdClose, Qt::LeftButton);
        EXPECT_FALSE(frmShowList::isLoaded()) << c.control;
        processDeferredDeletes();
    }
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(Customization, DesignersChangesAreStoredAndComeBack)
{
    enableCustomize(true);
    // Kept outside the block because the window it is read from is gone by the time the new one is
    // compared with it.
    QPoint moved;
    {
        frmShowList& w = openList();
        core::ScreenCustomization& custom = *w.Customization;
        custom.Localizer->BeginDesign();
        QTest::mouseClick(w.Label1, Qt::LeftButton);
        custom.Localizer->ChangeCaption(w.Label1, QStringLiteral("Please correct:"));

        // The second click moves the selection, and the handle with it, from the label to the
        // button, so the drag below acts on cmdClose.
        QTest::mouseClick(w.cmdClose, Qt::LeftButton);
        StretchLib::MhStretch* handle = custom.MhStretch1;
        const QPoint start = w.cmdClose->pos();
        // The drag starts in the middle of the handle and ends 60 pixels left and 20 up, so the
        // button must move by exactly (-60, -20) from start.
        const QPoint inside(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, inside);
        QTest::mouseMove(handle, inside + QPoint(-60, -20));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, inside + QPoint(-60, -20));
        moved = w.cmdClose->pos();
        EXPECT_EQ(moved, start + QPoint(-60, -20));

        custom.Localizer->EndDesign();
        frmShowList::Unload();
        processDeferredDeletes();
    }
    auto rs = connection->Execute(QStringLiteral("select count(*) from LocalizerCustomizations where FormId = 368"));
    // Two controls were changed, the label's caption and the button's position, and two rows are
    // expected. The clicks that only selected them add none.
    EXPECT_EQ(rs.Fields(0).toInt(), 2);

    frmShowList& again = frmShowList::instance();
    EXPECT_EQ(again.Label1->text(), QStringLiteral("Please correct:"));
    // The position was stored in twips and converted back, so a pixel of rounding in each
    // direction is allowed.
    EXPECT_LE((again.cmdClose->pos() - moved).manhattanLength(), 2);
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(Customization, PromptInDesignModeSelectsInsteadOfAnswering)
{
    enableCustomize(true);
    // The script below runs inside GetInput, so it only collects results in these flags and the
    // checks follow once the call has returned.
    bool stayedOpen = false, commaKept = false, typedCommaRefused = false;
    QWidget* selectedOnChange = nullptr;
    boxes.onModal = [&](QDialog* dialog) {
        auto& p = *qobject_cast<dlgPrompt*>(dialog);
        p.show();
        p.Customization->Localizer->BeginDesign();
        QTest::mouseClick(p.OKButton, Qt::LeftButton);
        // Return in the text box is a second way to answer a prompt. Neither it nor the OK click
        // may close the dialog, and the OK button must still be the selected control afterwards.
        QTest::keyClick(p.Text1, Qt::Key_Return);
        stayedOpen = p.isVisible() && p.Customization->Localizer->SelectedControl() == p.OKButton;
        QApplication::clipboard()->setText(QStringLiteral("a,b"));
        p.Text1->selectAll();
        // Pasting gets round the key filter, which is how a comma can enter the box at all.
        p.Text1->paste();
        commaKept = p.Text1->text() == QStringLiteral("a,b");   // the change selects the box; no clean-up
        selectedOnChange = p.Customization->Localizer->SelectedControl();
        QTest::keyClicks(p.Text1, QStringLiteral(","));
        typedCommaRefused = p.Text1->text() == QStringLiteral("a,b");   // the key filter stays on
        p.Customization->Localizer->EndDesign();
        // The typed letter makes the text "a,bc", and the clean-up that now runs again removes the
        // comma, which gives "abc". The OK click after it answers the prompt as usual.
        QTest::keyClicks(p.Text1, QStringLiteral("c"));
        QTest::mouseClick(p.OKButton, Qt::LeftButton);
        return 0;
    };
    const QString answer = dlgPrompt::instance().GetInput(nullptr, QStringLiteral("Name:"), QString());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(commaKept);
    EXPECT_EQ(selectedOnChange, dlgPrompt::instance().Text1);
    EXPECT_TRUE(typedCommaRefused);
    EXPECT_EQ(answer, QStringLiteral("abc"));   // the first change after design mode cleans the text again
}

TEST_F(Customization, ClosingInDesignModeDetachesFromTheDesigner)
{
    enableCustomize(true);
    frmShowList& w = openList();
    // QPointers turn null when their objects are destroyed, so the checks after the close can tell
    // a detached object from a deleted one.
    QPointer<core::ScreenCustomization> custom = w.Customization;
    QPointer<PelmarkLocalizer::Localizer> localizer = custom->Localizer;
    localizer->BeginDesign();
    ASSERT_TRUE(custom->DesignMode);
    // The window closes without EndDesign, so the close itself has to leave design mode and detach
    // the localizer.
    w.close();
    EXPECT_FALSE(frmShowList::isLoaded());
    ASSERT_TRUE(custom && localizer);   // destroyed once the close has left the stack
    EXPECT_FALSE(custom->DesignMode);
    EXPECT_FALSE(localizer->Attached());
    EXPECT_FALSE(localizer->Designing());
    processDeferredDeletes();
    EXPECT_FALSE(custom);
}

TEST_F(Customization, WindowsDifferInTheirShareOfDesignMode)
{
    enableCustomize(true);
    // The activate field is what the callback given to LoadCustomResources answers, while
    // designMode and handle are the results expected from it and from the form id.
    struct Case { int32_t formId; bool activate; bool designMode; bool handle; } cases[] = {
        {core::CustomizationFormId::frmCredential, false, false, true},   // loaded, but not made Active: no designer
        {core::CustomizationFormId::frmCredential, true, true, true},
        {core::CustomizationFormId::frmCredentialPopupMenu, true, false, false},   // no design mode at all
        {core::CustomizationFormId::frmMainView, true, true, false},               // design mode without a handle
    };
    for (const auto& c : cases) {
        storeRow(c.formId, QStringLiteral("cmdOK"), QStringLiteral("Accept"));
        QWidget form;
        form.setObjectName(QStringLiteral("form"));
        auto* ok = new QPushButton(QStringLiteral("OK"), &form);
        // The object name must equal the ControlName of the stored row, or the caption would not
        // find its button.
        ok->setObjectName(QStringLiteral("cmdOK"));
        int commands = 0;
        QObject::connect(ok, &QPushButton::clicked, [&] { ++commands; });
        auto* custom = new core::ScreenCustomization(&form, QStringLiteral("frmTest"), c.formId);
        // Registered before LoadCustomResources, the call after which the stored caption is
        // expected on the button.
        custom->addControl(ok);
        custom->LoadCustomResources(c.formId, [&] { return c.activate; });
        form.show();

        EXPECT_EQ(ok->text(), QStringLiteral("Accept")) << c.formId;   // stored changes apply either way
        EXPECT_EQ(custom->Localizer->Active(), c.activate) << c.formId;
        EXPECT_EQ(custom->MhStretch1 != nullptr, c.handle) << c.formId;
        custom->Localizer->BeginDesign();
        EXPECT_EQ(custom->DesignMode, c.designMode) << c.formId;
        QTest::mouseClick(ok, Qt::LeftButton);
        // The same click either selects the button or runs its command, never both: 0 commands in
        // design mode, 1 otherwise.
        EXPECT_EQ(commands, c.designMode ? 0 : 1) << c.formId;
        EXPECT_EQ(custom->Localizer->SelectedControl() == ok, c.designMode) << c.formId;
        custom->Localizer->EndDesign();
        // frmCredential comes twice in the table, so its row is removed before the next case
        // stores it again.
        connection->Execute(QStringLiteral("delete from LocalizerCustomizations"));
    }
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(Customization, EmbeddedPanelFollowsItsHostWindowsDesignMode)
{
    enableCustomize(true);
    // A main window with a person editor panel docked in it, each with its own customisation.
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("frmMainView"));
    auto* panel = new QWidget(&mainWindow);
    panel->setObjectName(QStringLiteral("frmPerson"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), panel);
    apply->setObjectName(QStringLiteral("cmdApply"));
    int saves = 0;
    QObject::connect(apply, &QPushButton::clicked, [&] { ++saves; });

    auto* panelCustom = new core::ScreenCustomization(panel, QStringLiteral("frmPerson"), core::CustomizationFormId::frmPerson);
    panelCustom->addControl(apply);
    panelCustom->LoadCustomResources(core::CustomizationFormId::frmPerson);
    auto* mainCustom = new core::ScreenCustomization(&mainWindow, QStringLiteral("frmMainView"), core::CustomizationFormId::frmMainView);
    // The relay passes the main window's entering and leaving of design mode on to the panel. The
    // test never calls BeginDesign or EndDesign on the panel's own localizer, so its changes of
    // mode below come through here.
    mainCustom->setDesignModeRelay([&] { panelCustom->Localizer_EnterDesignMode(); },
                                   [&] { panelCustom->Localizer_ExitDesignMode(); });
    mainCustom->LoadCustomResources(core::CustomizationFormId::frmMainView);
    mainWindow.show();

    mainCustom->Localizer->BeginDesign();
    EXPECT_TRUE(mainCustom->DesignMode);
    EXPECT_TRUE(panelCustom->DesignMode);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(saves, 0);
    // The selection belongs to the panel's localizer and the panel's own handle, not to those of
    // the main window where design mode was started.
    EXPECT_EQ(panelCustom->Localizer->SelectedControl(), apply);
    EXPECT_EQ(panelCustom->MhStretch1->target(), apply);

    mainCustom->Localizer->EndDesign();
    EXPECT_FALSE(panelCustom->DesignMode);
    EXPECT_FALSE(panelCustom->Localizer->Designing());
    EXPECT_FALSE(panelCustom->MhStretch1->isVisible());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(boxes.records().isEmpty());
}
