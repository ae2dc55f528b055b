// The panel's tab strip: the tabs an operator may see per kind of record, the additional-images tab,
// the site's captions and their fallbacks, switching tabs, and the panel's share of screen customisation.
#include "PersonEditorFixture.h"

#include "core/Customization.h"
#include "host/Operators.h"
#include "support/DesignerInput.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace personeditor_test;

namespace {

// No panel is built in SetUp. Each test calls makePanel itself once its rights, captions or field
// definitions are in the database, and some build a second one to see what a fresh panel picks up.
class TabsTest : public PersonEditorTest {
protected:
    // The option is set in the constructor because GoogleTest constructs the fixture before it
    // calls SetUp, so the base SetUp already finds customisation switched on.
    TabsTest() { options.settings.enableCustomize = true; }
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // addPerson would go on against a fixture that is half set up.
        if (HasFatalFailure()) return;
        mary = addPerson(QStringLiteral("Smith"), QStringLiteral("Mary"));
    }
    QStringList keys()
    {
        QStringList out;
        // The tab collection counts from 1, so the loop runs up to and including Count(). Item
        // also takes a key such as "k2", which the later tests use.
        for (int i = 1; i <= panel().tabsPerson->Tabs().Count(); ++i) out << panel().tabsPerson->Tabs().Item(i).Key();
        return out;
    }
    QStringList captions()
    {
        QStringList out;
        for (int i = 1; i <= panel().tabsPerson->Tabs().Count(); ++i) out << panel().tabsPerson->Tabs().Item(i).Caption();
        return out;
    }
    // The key is a tab's designed name, or "*" for all of them; a named row wins over "*". Type 16
    // decides for ordinary persons and type 52 for person templates.
    void subPermission(int16_t type, const QString& key, bool canView)
    {
        host::operators::setSubPermission(hostDb(), options.settings.operatorId, type, key, canView);
    }
    void caption(int index, const QVariant& newValue, const QString& resourceDefault)
    {
        // ResourceIndex is one higher than the number given to GetCustomizedTabCaption: row 1
        // serves number 0 and row 14 serves number 13. The row carries the running program's
        // version text.
        hostDb().Execute(QStringLiteral("insert into PersonFormTabCaptions (ResourceIndex, ProgramVersion, NewValue, ResourceDefault)"
                                        " values (?, ?, ?, ?)"),
                         {index, core::AppVersionText(), newValue, resourceDefault});
    }
    void resetRights()
    {
        // The old rows go first, so that a denial left by the previous case cannot outlive the
        // grant that follows.
        hostDb().Execute(QStringLiteral("delete from HostOperatorSubPermissions where OperatorId = ?"), {options.settings.operatorId});
        host::operators::grantEverything(hostDb(), options.settings.operatorId);
    }
    // Both ends are included: range(0, 12) gives the thirteen keys k0 to k12.
    static QStringList range(int from, int to)
    {
        QStringList out;
        for (int n = from; n <= to; ++n) out << QStringLiteral("k%1").arg(n);
        return out;
    }

    int32_t mary = 0;
};

TEST_F(TabsTest, TheTabsShownFollowTheRightsAndTheKindOfRecord)
{
    // k12 is the additional-images tab, the one key in which the two lists differ.
    const QStringList all = range(0, 12), allButImages = range(0, 11);
    // The list blank holds the keys expected after AddNewPerson, loaded those after LoadPerson.
    // With full rights they still differ, because an unsaved record has no k12 yet.
    struct Case {
        const char* rights;
        std::function<void()> grant;
        QStringList blank, loaded;   // empty: the panel is hidden, with box 1358
    } cases[] = {
        {"all", [] {}, allButImages, all},
        {"none", [&] { subPermission(16, "*", false); }, {}, {}},
        {"all but additional images", [&] { subPermission(16, "Additional Images", false); }, allButImages, allButImages},
        {"only the designed names count", [&] {
             // Everything is closed first, then two tabs are opened by name. Additional images
             // stays closed, so the list must still be k0 and k2 after EnableAdditionalImageTab
             // below.
             subPermission(16, "*", false);
             subPermission(16, "General", true);
             subPermission(16, "TAB 2", true);
         }, {"k0", "k2"}, {"k0", "k2"}},
    };
    for (const auto& c : cases) {
        if (panel_) panel().HidePerson();   // the last case's lock goes
        resetRights();
        c.grant();
        panel_ = makePanel();
        // Cleared after the panel is built, so that only boxes raised by AddNewPerson are
        // compared.
        boxes.clear();
        panel().AddNewPerson(1, 0);
        // isHidden reads the strip's own state, so the result does not depend on whether the
        // surrounding container is on screen.
        EXPECT_EQ(panel().tabsPerson->isHidden(), c.blank.isEmpty()) << c.rights;
        if (!c.blank.isEmpty()) {
            EXPECT_EQ(keys(), c.blank) << c.rights;
        }
        EXPECT_EQ(boxes.texts(), c.blank.isEmpty() ? QStringList{text(1358)} : QStringList{}) << c.rights;

        boxes.clear();
        // With no visible tab the load must report failure as well as hide the strip, so the
        // return value is checked against the same list.
        EXPECT_EQ(panel().LoadPerson(mary, false), !c.loaded.isEmpty()) << c.rights;
        EXPECT_EQ(panel().tabsPerson->isHidden(), c.loaded.isEmpty()) << c.rights;
        if (!c.loaded.isEmpty()) {
            EXPECT_EQ(keys(), c.loaded) << c.rights;
        }
        EXPECT_EQ(boxes.texts(), c.loaded.isEmpty() ? QStringList{text(1358)} : QStringList{}) << c.rights;
        if (c.loaded.isEmpty()) {
            // A refused load must not keep the person locked, or the record would stay blocked
            // although nobody is editing it.
            EXPECT_TRUE(personLocksHere().isEmpty()) << c.rights;
        }

        // A first save gives a blank record the additional-images tab, at the end, when it may be seen.
        panel().AddNewPerson(1, 0);
        panel().EnableAdditionalImageTab(true);
        if (!c.blank.isEmpty()) {
            // With full rights this gives k0 to k11 followed by k12. In the two cases where
            // additional images is denied the blank list stays as it was.
            EXPECT_EQ(keys(), c.loaded.contains("k12") ? c.blank + QStringList{"k12"} : c.blank) << c.rights;
        }
    }

    // In template mode the rights of person templates decide.
    resetRights();
    subPermission(16, "*", false);
    panel_ = makePanel();
    // The row is turned into a template behind the panel's back. The panel still counts as a
    // person panel, so the next load is judged by type 16 and fails.
    hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1, TemplateName = 'Crew' where HostUserId = ?"), {mary});
    EXPECT_FALSE(panel().LoadPerson(mary, false));   // as a person: no tab
    // Type 16 is opened for just one load, which lets the panel read the row and switch to
    // templates. It is closed again afterwards, so the third load can only succeed through type
    // 52.
    subPermission(16, "*", true);
    ASSERT_TRUE(panel().LoadPerson(mary, false));    // the row makes the panel a template panel
    subPermission(16, "*", false);
    subPermission(52, "Additional Images", false);
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    EXPECT_EQ(keys(), allButImages);
}

TEST_F(TabsTest, CaptionsComeFromTheSiteWithTheirFallbacks)
{
    // The table starts empty, so the five rows below are the only captions a look-up can find.
    hostDb().Execute(QStringLiteral("delete from PersonFormTabCaptions"));
    caption(1, QStringLiteral("Person"), QStringLiteral("General"));
    caption(2, QStringLiteral("Site Details"), QStringLiteral("Tab 1"));
    caption(3, QStringLiteral(""), QStringLiteral("Second"));
    // This is a null of string type, as opposed to the empty text in the row before. Both must
    // lead to the ResourceDefault.
    caption(4, QVariant(QMetaType(QMetaType::QString)), QStringLiteral("Third"));
    caption(14, QStringLiteral("Pictures"), QStringLiteral("Additional Images"));
    panel_ = makePanel();

    // The column on is expected with customisation enabled, off without it. Number 1 reads row 2:
    // "Site Details" when on, the row's default "Tab 1" when off. Number 4 has no row and gets a
    // name made from its number.
    struct Case { int tab; const char* on; const char* off; } cases[] = {
        {1, "Site Details", "Tab 1"},
        {2, "Second", "Second"},          // an empty customised caption
        {3, "Third", "Third"},            // a null one
        {0, "Person", "General"},
        {4, "Tab 4", "Tab 4"},            // no row
        {13, "Pictures", "Additional Images"},
        {12, "Tab 12", "Tab 12"},
    };
    for (const auto& c : cases) {
        // The setting is flipped on the same panel between two calls, so the caption must be
        // worked out at each call and not remembered from the first.
        host->settings().enableCustomize = true;
        EXPECT_EQ(panel().GetCustomizedTabCaption(int16_t(c.tab)), c.on) << c.tab;
        host->settings().enableCustomize = false;
        EXPECT_EQ(panel().GetCustomizedTabCaption(int16_t(c.tab)), c.off) << c.tab;
    }
    // Without their rows, numbers 0 and 13 fall back to fixed names, not to "Tab 0" and "Tab 13"
    // as other numbers would.
    hostDb().Execute(QStringLiteral("delete from PersonFormTabCaptions where ResourceIndex in (1, 14)"));
    host->settings().enableCustomize = true;
    EXPECT_EQ(panel().GetCustomizedTabCaption(13), "Additional Images");   // no rows: the built-in names
    EXPECT_EQ(panel().GetCustomizedTabCaption(0), "General");

    // The strip carries the site's captions; the rights still go by the designed names.
    host->settings().enableCustomize = true;
    subPermission(16, "*", false);
    for (const char* name : {"General", "TAB 1", "TAB 2", "Additional Images"}) subPermission(16, name, true);
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    EXPECT_EQ(keys(), (QStringList{"k0", "k1", "k2", "k12"}));
    // The strip's k12 shows the caption of number 13, "Pictures", not that of number 12. Tab k2
    // has a row with an empty new value and keeps its designed "TAB 2"; the row's default "Second"
    // is not used on the strip.
    EXPECT_EQ(captions(), (QStringList{"Person", "Site Details", "TAB 2", "Pictures"}));
    EXPECT_TRUE(panel().Customization->Localizer->Active());

    // Without customisation the localizer is never given a connection and the designed captions stay.
    host->settings().enableCustomize = false;
    panel_ = makePanel();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    // The rights set above still hold, so the first tab is k0 again, now as "General" where the
    // customised strip said "Person".
    EXPECT_EQ(captions().first(), "General");
    EXPECT_EQ(panel().Customization->Localizer->Connection(), nullptr);
}

TEST_F(TabsTest, LeavingAFieldTabCommitsItsEditorAndShowsTheNextContainer)
{
    // The definition must exist before the panel is made and loaded, because it gives the grid on
    // tab 2 the row that is edited below.
    hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Tab) values (20, 'Locker', -1, 2)"));
    panel_ = makePanel();
    // isVisible is true only when all parents are shown, and the mouse clicks need widgets that
    // are laid out.
    container->show();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    EXPECT_FALSE(panel().picContainer[0]->isHidden());   // the first tab's container
    auto& strip = *panel().tabsPerson;
    strip.setSelectedItem(strip.Tabs().Item("k2"));
    EXPECT_FALSE(panel().picContainer[2]->isHidden());
    EXPECT_TRUE(panel().picContainer[0]->isHidden());
    auto& grid = *panel().grdUDF[2];
    const int row = frmPerson::rowOfField(grid, 20);
    QPoint at;
    // Column 3 holds the value. The grid returns the widget that receives the mouse for that cell
    // and the point within it, since the click has to go to that widget.
    QWidget* target = grid.mouseTargetOf(row, 3, &at);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    ASSERT_TRUE(panel().txtUDFOverlay->isVisible());
    panel().txtUDFOverlay->setText(QStringLiteral("L-12"));
    // No Enter key is sent, so the click on the first tab is the only thing that can carry the
    // typed text from the overlay into the grid.
    QTest::mouseClick(strip.bar(), Qt::LeftButton, {}, strip.bar()->tabRect(0).center());
    EXPECT_EQ(grid.TextMatrix(row, 3), "L-12");
    EXPECT_FALSE(panel().txtUDFOverlay->isVisible());
    EXPECT_FALSE(panel().picContainer[0]->isHidden());
    EXPECT_EQ(panel().GetUDFValue(20), "L-12");
}

TEST_F(TabsTest, InDesignModeAClickPicksTheControlAndDoesNothingElse)
{
    panel_ = makePanel();
    container->show();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    panel().txtPersonName[0]->setText(QStringLiteral("Maria"));   // Apply and Undo become enabled
    ASSERT_TRUE(panel().cmdUndo->isEnabled());
    auto& customization = *panel().Customization;

    panel().EnterDesignMode();
    EXPECT_TRUE(panel().DesignMode());
    // The button is enabled and would normally restore "Mary". In design mode the click has to be
    // taken before it reaches the handler.
    QTest::mouseClick(panel().cmdUndo, Qt::LeftButton);
    EXPECT_EQ(customization.Localizer->SelectedControl(), panel().cmdUndo.data());
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Maria");            // Undo did not run
    EXPECT_TRUE(panel().HasRecordChanged());
    QTest::mouseClick(panel().cmdApply, Qt::LeftButton);
    EXPECT_EQ(customization.Localizer->SelectedControl(), panel().cmdApply.data());
    // Apply was clicked too, and the parent must have received no call from it.
    EXPECT_TRUE(editorParent.calls.isEmpty());
    for (QLabel* label : {panel().lblUserdefined[3].data(), panel().Label1[2].data()}) {
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(customization.Localizer->SelectedControl(), label);
        EXPECT_EQ(customization.SelectedLabel.data(), label);
        // The stretch handle moves into the label's own parent, so that both use the same
        // coordinates. The loop ends with Label1[2], which the checks after design mode rely on.
        EXPECT_EQ(customization.MhStretch1->Container(), label->parentWidget());
    }
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);          // the title and suffix boxes: on focus
    // sendEvent delivers the focus event at once, without needing real keyboard focus. Picking a
    // combo box changes SelectedControl but leaves SelectedLabel on Label1[2].
    QCoreApplication::sendEvent(panel().cmbPersonName[1], &focus);
    EXPECT_EQ(customization.Localizer->SelectedControl(), panel().cmbPersonName[1].data());

    // Leaving: the handle parked, the tab strip first in the panel's tab order, the label kept.
    auto firstTabStop = [&]() -> QWidget* {
        for (QWidget* w = container->nextInFocusChain(); w != container.get(); w = w->nextInFocusChain())
            if (w == panel().tabsPerson.data()
                || ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(container.get()) && !panel().tabsPerson->isAncestorOf(w)))
                return w;
        return nullptr;
    };
    // The strip is pushed back on purpose. Without this the check after ExitDesignMode could pass
    // even if leaving did not restore the order.
    QWidget::setTabOrder(panel().txtPersonName[1], panel().tabsPerson);
    ASSERT_NE(firstTabStop(), panel().tabsPerson.data());         // the strip moved behind a box
    panel().ExitDesignMode();
    EXPECT_FALSE(panel().DesignMode());
    EXPECT_TRUE(customization.MhStretch1->isHidden());
    EXPECT_NEAR(customization.MhStretch1->Left(), -700000, 20);
    EXPECT_EQ(customization.SelectedLabel.data(), panel().Label1[2].data());
    EXPECT_EQ(firstTabStop(), panel().tabsPerson.data());
    QTest::mouseClick(panel().cmdUndo, Qt::LeftButton);              // Undo runs again
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Mary");

    // The unload leaves design mode and lets the label go.
    panel().EnterDesignMode();
    // Called with design mode still on. Unlike ExitDesignMode, which keeps the selected label,
    // unloading must clear it.
    panel().Form_Unload();
    EXPECT_FALSE(panel().DesignMode());
    EXPECT_EQ(customization.SelectedLabel.data(), nullptr);
}

TEST_F(TabsTest, TheNameImageAndAdditionalImageCaptionsArePickedMovedAndStored)
{
    panel_ = makePanel();
    container->show();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    auto& strip = *panel().tabsPerson;
    // A function rather than a stored list, because the second panel has labels of its own and
    // pointers taken from the first would no longer fit.
    const auto labels = [this] {
        QVector<QPair<int, QLabel*>> out;   // the tab each stands on, the label
        for (const auto& label : panel().lblNameCaption) out.append({0, label.data()});
        out.append({0, panel().lblImageHint.data()});
        for (const auto& label : panel().Label3) out.append({12, label.data()});
        return out;
    };
    // Dragged 20 pixels to the right, each in turn, and stored when design mode ends.
    QMap<QString, int> moved;
    panel().EnterDesignMode();
    for (const auto& [tab, label] : labels()) {
        SCOPED_TRACE(label->text().toStdString());
        // The label's tab has to be in front, or the label would be hidden and could not be
        // clicked.
        strip.setSelectedItem(strip.Tabs().Item(QStringLiteral("k%1").arg(tab)));
        ASSERT_TRUE(label->isVisible());
        QTest::mouseClick(label, Qt::LeftButton);
        auto& customization = *panel().Customization;
        EXPECT_EQ(customization.Localizer->SelectedControl(), label);
        EXPECT_EQ(customization.SelectedLabel.data(), label);
        StretchLib::MhStretch* handle = customization.MhStretch1;
        // Fatal on purpose: dragging a handle that is attached to something else would move the
        // wrong control and confuse the labels that follow.
        ASSERT_EQ(handle->target(), label);
        const int before = label->x();
        testsupport::dragDesignHandle(*handle, QPoint(20, 0));
        EXPECT_EQ(label->x(), before + 20);
        moved[label->objectName()] = label->x();
    }
    panel().ExitDesignMode();

    // A new panel shows them where they were left; "Description:" moves with the frame's layout, which
    // places it again whenever the tab is sized.
    panel_ = makePanel();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    // Label3[1] is the label left out for the reason above; the others must stand exactly at the
    // recorded x.
    for (const auto& [tab, label] : labels())
        if (label != panel().Label3[1]) EXPECT_EQ(label->x(), moved.value(label->objectName())) << label->text().toStdString();
}

} // namespace
