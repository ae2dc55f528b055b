// The credential editor's screen customisation: layouts stored apart for credentials and templates, the
// designer offered only over every tab, and the design-mode hand-over of its controls.
#include "BiometricsFixture.h"

#include "core/Customization.h"
#include "platform/controls/TabControl.h"
#include "platform/window/Window.h"
#include "support/DesignerInput.h"

#include "platform/controls/UpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QRadioButton>
#include <QTest>

namespace credentialbiometrics_test {
namespace {

using platform::window::pixelsToTwipsX;

// Plays the part of someone rearranging the credential editor: enter design mode, click a control,
// drag its handle, leave, and open the form again to see whether the place was kept. Layouts are
// rows in LocalizerCustomizations under a form id, 8 for credentials and 373 for templates, and
// are applied at the opening. In design mode a mouse click goes to the Localizer, which remembers
// the selected control, and the control's own command must not run. The customisation object
// belongs to the open editor, so custom() may be called only while one is open.
class EditorCustomizationTest : public BiometricsTest {
protected:
    void SetUp() override
    {
        BiometricsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the next line would run with a fixture that is not ready.
        if (HasFatalFailure()) return;
        host->settings().enableCustomize = true;
    }
    void storeLeft(int formId, const QString& control, int left)
    {
        exec(QStringLiteral("insert into LocalizerCustomizations (FormId, ControlName, Caption, LeftTwips, TopTwips, WidthTwips,"
                            " HeightTwips, AppVersion) values (?, ?, null, ?, 120, null, null, '1.0.0')"),
             {formId, control, left});
    }
    frmCredential& editTemplate(int32_t id)
    {
        request([&](auto& c) { c.EditCredentialTemplate(id); }, parentWindow);
        EXPECT_TRUE(editorShown());
        return *editor();
    }
    // Looked up anew at each call so that it follows the current editor. A reference kept across a
    // close would point into a form that is gone.
    core::ScreenCustomization& custom() { return *editor()->Customization; }
};

TEST_F(EditorCustomizationTest, CredentialsAndTemplatesKeepTheirOwnLayouts)
{
    // The same control gets two different places, 3000 twips for credentials and 6000 for
    // templates, so a layout loaded under the wrong form id shows at once.
    storeLeft(8, QStringLiteral("lblCredentialID"), 3000);
    storeLeft(373, QStringLiteral("lblCredentialID"), 6000);
    const int32_t id = addCredential();
    {
        frmCredential& f = edit(id);
        EXPECT_EQ(custom().Localizer->FormId(), 8);
        // Places are stored in twips but widgets sit on whole pixels. At 96 dpi a pixel is 15
        // twips, so 3000 twips is pixel 200, and the tolerance allows for one pixel of rounding.
        EXPECT_NEAR(pixelsToTwipsX(f.lblCredentialID->x()), 3000, 15);
        EXPECT_TRUE(custom().Localizer->Active());
        close();
    }
    frmCredential& t = editTemplate(1);
    EXPECT_EQ(custom().Localizer->FormId(), 373);
    EXPECT_NEAR(pixelsToTwipsX(t.lblCredentialID->x()), 6000, 15);
    close();

    // Switched off in the host: nothing is loaded, the designer is off, the tab shown is still kept.
    host->settings().enableCustomize = false;
    frmCredential& plain = edit(id);
    // The row with 3000 is still in the table, but with customising off the label stays at its
    // built-in place of 120 twips, and the Localizer has no form id.
    EXPECT_NEAR(pixelsToTwipsX(plain.lblCredentialID->x()), 120, 15);
    EXPECT_FALSE(custom().Localizer->Active());
    EXPECT_EQ(custom().Localizer->FormId(), 0);
    EXPECT_EQ(plain.m_SavedTab, 0);
}

TEST_F(EditorCustomizationTest, TheDesignerIsOffWhileATabIsHiddenFromTheOperator)
{
    storeLeft(8, QStringLiteral("lblCredentialID"), 3000);
    const int32_t id = addCredential();
    setSubPermission(hostapi::HostComponentType::Credential, QStringLiteral("&Limits"), false);
    frmCredential& f = edit(id);
    EXPECT_FALSE(f.sstabCredential->isTabVisible(2));
    EXPECT_NEAR(pixelsToTwipsX(f.lblCredentialID->x()), 3000, 15);   // the layout is still applied
    // A tab hidden by a permission turns the designer off but not the layout, so the two must be
    // decided separately.
    EXPECT_FALSE(custom().Localizer->Active());
    close();

    // The Biometrics tab hidden because biometrics are off does not count.
    setSubPermission(hostapi::HostComponentType::Credential, QStringLiteral("&Limits"), true);
    // The permission was given back just before, which leaves the Biometrics tab as the one hidden
    // tab. The designer must stay available in that case.
    setBiometrics(QStringLiteral("0"));
    frmCredential& g = edit(id);
    EXPECT_FALSE(g.sstabCredential->isTabVisible(4));
    EXPECT_TRUE(custom().Localizer->Active());
}

TEST_F(EditorCustomizationTest, InDesignModeTheControlsAreOnlyPickedAndTheEditorStaysOpen)
{
    const int32_t id = addCredential();
    frmCredential& f = edit(id);
    f.sstabCredential->setCurrentIndex(0);
    custom().Localizer->BeginDesign();
    ASSERT_TRUE(f.DesignMode());

    // This goes through real mouse events, which design mode takes over to pick the button.
    QTest::mouseClick(f.CmdOK, Qt::LeftButton);
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.CmdOK);
    // Calling click() passes by the mouse handling, so the command itself has to notice design
    // mode and do nothing; otherwise the editor would save and close here.
    f.CmdOK->click();   // also the command itself
    QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.cmdCancel);
    // Escape and the direct call of Cancel are two more ways out of the form. Neither may close it
    // or send an answer to the parent while design mode is on.
    QTest::keyClick(&f, Qt::Key_Escape);
    f.cmdCancel->click();
    EXPECT_TRUE(frmCredential::isLoaded());
    EXPECT_TRUE(parentWindow.answers.isEmpty());

    // A label, then a control: the label is forgotten.
    QTest::mouseClick(f.Label1[1], Qt::LeftButton);
    // A picked label is held in SelectedLabel as well as in the Localizer. Picking another kind of
    // control has to set it back to null, or the label would still count as selected.
    EXPECT_EQ(custom().SelectedLabel.data(), f.Label1[1]);
    QTest::mouseClick(f.txtCredentialDescription, Qt::LeftButton);
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.txtCredentialDescription);
    EXPECT_EQ(custom().SelectedLabel.data(), nullptr);

    // A frame is picked by a click on itself; the expiration button inside its frame keeps its command.
    QTest::mouseClick(f.fraCard, Qt::LeftButton, {}, QPoint(4, f.fraCard->height() - 4));
    // The click lands 4 pixels from the lower left corner, on the frame itself and not on a
    // control inside it.
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.fraCard);

    // The up-down arrows are picked and do not step.
    f.sstabCredential->setCurrentIndex(2);
    const QString count = f.txtCount->text();
    // The arrow is a button inside the up-down control. The pick must name the whole control, and
    // the count noted before must not change.
    QTest::mouseClick(f.updCount->upButton(), Qt::LeftButton);
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.updCount);
    EXPECT_EQ(f.txtCount->text(), count);

    // The two-person options and "Apply Credential Management Globally" are picked and still mark the
    // editor changed.
    frmCredential::state().m_DataChanged = false;
    // The click is near the left edge, at the indicator, because Qt ignores clicks on a radio
    // button that fall outside its indicator and text.
    QTest::mouseClick(f.opt2Person[2], Qt::LeftButton, {}, QPoint(6, f.opt2Person[2]->height() / 2));
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.opt2Person[2]);
    EXPECT_TRUE(frmCredential::state().m_DataChanged);
    // Reset so that the check box has to set the flag by itself; it would otherwise still be set
    // from the option button.
    frmCredential::state().m_DataChanged = false;
    QTest::mouseClick(f.chkApplyGlobally, Qt::LeftButton);
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.chkApplyGlobally);
    EXPECT_TRUE(frmCredential::state().m_DataChanged);

    // The Biometrics tab's controls are never picked.
    f.sstabCredential->setCurrentIndex(4);
    QTest::mouseClick(f.Generate_Button, Qt::LeftButton);
    // The selection is still the check box from the step before, which shows that the click on
    // Generate went past the designer.
    EXPECT_EQ(custom().Localizer->SelectedControl(), f.chkApplyGlobally);

    // The end of design mode shows the tab of the load again; OK then saves.
    custom().Localizer->EndDesign();
    EXPECT_FALSE(f.DesignMode());
    // The tab at index 4 was in front when design mode ended, so the return to 0 is a real change.
    EXPECT_EQ(f.sstabCredential->currentIndex(), 0);
    // The same call that had no effect in design mode now closes the editor and sends the one
    // answer.
    f.cmdCancel->click();
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_EQ(parentWindow.answers.size(), 1);
}

TEST_F(EditorCustomizationTest, AMovedControlShowsAtTheNextOpening)
{
    const int32_t id = addCredential();
    int left = 0;
    {
        frmCredential& f = edit(id);
        custom().Localizer->BeginDesign();
        QTest::mouseClick(f.cmdConcatenateUDF, Qt::LeftButton);
        // The handle belongs to the customisation and acts on the control picked just before, so
        // the click on the button has to come first. Its coordinates are relative to the handle,
        // and the drag goes 30 pixels to the left.
        StretchLib::MhStretch* handle = custom().MhStretch1;
        const QPoint inside(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, inside);
        QTest::mouseMove(handle, inside + QPoint(-30, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, inside + QPoint(-30, 0));
        left = f.cmdConcatenateUDF->x();
        custom().Localizer->EndDesign();
        f.cmdCancel->click();
        // The closed form is deleted through the event loop. Running the pending deletes here
        // makes sure that the next opening builds a new form from the stored layout.
        testsupport::processDeferredDeletes();
    }
    frmCredential& again = edit(id);
    EXPECT_EQ(again.cmdConcatenateUDF->x(), left);
    close();
    frmCredential& t = editTemplate(1);
    // The template has no layout row of its own, so its button is at the built-in place. The
    // difference also proves that the drag really moved the credential's button.
    EXPECT_NE(t.cmdConcatenateUDF->x(), left);
}

TEST_F(EditorCustomizationTest, TheCaptionsInTheFramesArePickedMovedAndStoredTheBiometricsOnesNot)
{
    const QStringList names{"lblCard_0", "lblCard_1", "lblCard_2", "lblVorkaDigits", "lblCardType", "lblCode_0",
                            "lblCode_1", "lblCode_2", "lblLengthRange", "lblDuressRange", "lblDuressNote", "lblActivate",
                            "lblOnExpiration", "lblCount", "lblPrint_0", "lblPrint_1", "lblPrint_2", "lblIssueCount",
                            "lblIssueMax"};
    // A card and keypad code: the Code frame is open for the designer as for the operator.
    const int32_t id = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("IDF"), 3}});
    QMap<QString, int> moved;
    {
        frmCredential& f = edit(id);
        f.activateWindow();
        // Key events for the shortcut need an active window, and activateWindow alone may not take
        // effect at once in a test run.
        QApplication::setActiveWindow(&f);
        QTest::keyClick(&f, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(f.DesignMode());
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            auto* label = f.findChild<QLabel*>(name);
            ASSERT_TRUE(label);
            // A label on a page that is not in front cannot be clicked, so the page that contains
            // it is brought forward first. A label outside the tabs would leave the current page
            // as it is.
            for (int t = 0; t < f.sstabCredential->count(); ++t)
                if (f.sstabCredential->widget(t)->isAncestorOf(label)) f.sstabCredential->setCurrentIndex(t);
            ASSERT_TRUE(label->isVisible());
            QTest::mouseClick(label, Qt::LeftButton);
            EXPECT_EQ(custom().Localizer->SelectedControl(), label);
            EXPECT_EQ(custom().SelectedLabel.data(), label);
            const int before = label->x();
            testsupport::dragDesignHandle(*custom().MhStretch1, QPoint(20, 0));
            EXPECT_EQ(label->x(), before + 20);
            moved[name] = label->x();
        }
        // A caption of the Biometrics tab is not picked.
        f.sstabCredential->setCurrentIndex(4);
        QTest::mouseClick(f.lblBiometricStatus, Qt::LeftButton);
        // The last caption of the list is still selected, so the click on the Biometrics caption
        // changed nothing.
        EXPECT_EQ(custom().Localizer->SelectedControl(), f.findChild<QLabel*>(names.last()));
        QTest::keyClick(&f, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_FALSE(f.DesignMode());
        f.cmdCancel->click();
        testsupport::processDeferredDeletes();
    }
    frmCredential& again = edit(id);
    // The labels are looked up in the new form by name. All of them are compared after one
    // reopening, so a place lost when the next label was picked would show here.
    for (const QString& name : names) EXPECT_EQ(again.findChild<QLabel*>(name)->x(), moved.value(name)) << name.toStdString();
}

} // namespace
} // namespace credentialbiometrics_test
