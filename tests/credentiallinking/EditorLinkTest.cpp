// Linking a credential in its editor: "Link to:" with its questions, the governed controls, the reload
// of the template's settings and functions, and OK's reload with a template that is gone.
#include "LinkingFixture.h"

#include "core/Reports.h"
#include "platform/controls/FlexGrid.h"

#include <gmock/gmock.h>

namespace credentiallinking_test {
namespace {

// Drives the credential editor through its link check box and checks what the tick does to the
// form, the message boxes and the stored rows. Each test first writes its templates and
// credentials to the database and then opens the editor with edit(). Answers are queued in boxes
// before a control is changed, because the question comes up while the change is still running.
// Results are read from the open form and, after ok(), from the UserCredentials columns and the
// stored functions.
class EditorLinkTest : public LinkingTest {
protected:
    // A template that uses the Use limit with a count of 7.
    int32_t limitingTemplate(const QString& description = QStringLiteral("Staff"))
    {
        // A count of 7 differs from the 0 that a plain credential shows, so a 7 in the editor's
        // count box means the template's settings were loaded.
        const int32_t t = credentialTemplate(description);
        set(t, QStringLiteral("LimitingRule"), 2);
        set(t, QStringLiteral("Count"), 7);
        return t;
    }
    QString text(int id) { return mPublic::GetResourceString(id); }
    bool governedEnabled()
    {
        // True only when all four are enabled; a false result means that at least one of them is
        // closed.
        frmCredential& f = *editor();
        return f.cmbBadgeTemplate[0]->isEnabled() && f.txtCount->isEnabled() && f.cmbThreatLevel->isEnabled() &&
               f.cmdFunction[0]->isEnabled();
    }
};

TEST_F(EditorLinkTest, TickingAndClearingLinkToFollowTheAnswers)
{
    struct Case {
        const char* what;
        bool templates;       // any template to link to
        bool preselected;     // the record names a template while not linked
        int answer;
        bool ticked;
        bool reloaded;
        // Resource numbers of the expected boxes, in order. 3044 stands for the question, which
        // also carries the text of 3045.
        QVector<int> messages;
    };
    // With a template already chosen, the tick keeps it and reloads nothing, so the count stays 0
    // although the template has 7. Without any template, Yes leads to a second box, 3046, and the
    // tick is taken back.
    const Case cases[] = {
        {"Yes", true, false, ui::vbYes, true, true, {3044}},
        {"No", true, false, ui::vbNo, false, false, {3044}},
        {"no template", false, false, ui::vbYes, false, false, {3044, 3046}},
        {"already chosen", true, true, ui::vbYes, true, false, {3044}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Templates of the earlier cases would otherwise still be there, and "no template" would
        // find one to link to.
        exec(QStringLiteral("delete from UserCredentials where IsTemplate <> 0"));
        const int32_t t = c.templates ? limitingTemplate() : 0;
        const int32_t id = credential();
        if (c.preselected) set(id, QStringLiteral("LinkedTemplateId"), t);
        edit(id);
        frmCredential& f = *editor();
        // Cleared after the fill, so that the flag checked below was set by the tick. It is
        // expected even where the tick is taken back.
        s().m_DataChanged = false;
        boxes.clear();
        boxes.answer(c.answer);
        f.chkLinkTo->setChecked(true);
        QStringList expected;
        // 3044 and 3045 share one box, so {3044, 3046} gives two expected texts, not three.
        for (int m : c.messages) expected << (m == 3044 ? text(3044) + QStringLiteral("\r\n") + text(3045) : text(m));
        EXPECT_EQ(boxes.texts(), expected);
        EXPECT_EQ(f.chkLinkTo->isChecked(), c.ticked);
        EXPECT_TRUE(s().m_DataChanged);
        EXPECT_EQ(f.txtCount->text(), c.reloaded ? QStringLiteral("7") : QStringLiteral("0"));
        EXPECT_EQ(governedEnabled(), !c.ticked);
        if (c.ticked) {
            EXPECT_EQ(f.cmbLinkedTemplate->currentData().toInt(), t);
            EXPECT_TRUE(f.cmbLinkedTemplate->isEnabled());
        }
        frmCredential::Unload();
    }
}

TEST_F(EditorLinkTest, ClearingLinkToKeepsTheValuesShownAndOpensTheControls)
{
    const int32_t t = limitingTemplate();
    const int32_t id = credential();
    set(id, QStringLiteral("IsLinked"), 1);
    set(id, QStringLiteral("LinkedTemplateId"), t);
    set(t, QStringLiteral("PrintControlEnable"), 1);
    set(id, QStringLiteral("PrintControlEnable"), 1);
    set(id, QStringLiteral("IssueControlEnable"), 1);
    edit(id);
    frmCredential& f = *editor();
    // Disabled while linked, also after the fill's own enabling of the maxima and the function buttons.
    EXPECT_FALSE(governedEnabled());
    EXPECT_FALSE(f.txtPrintMax->isEnabled());
    EXPECT_FALSE(f.txtIssueMax->isEnabled());
    EXPECT_FALSE(f.chkEnableIssueControl->isEnabled());
    // Choosing a credential type applies that type's own rule to the controls, and the link has to
    // win over it.
    f.cmbIDF->setCurrentIndex(2);
    EXPECT_FALSE(governedEnabled()) << "the credential type's rule opened governed controls";

    // Answering No puts the tick back, and the governed controls stay closed as before.
    boxes.answer(ui::vbNo);
    f.chkLinkTo->setChecked(false);
    EXPECT_TRUE(f.chkLinkTo->isChecked());
    EXPECT_FALSE(governedEnabled());

    f.cmbIDF->setCurrentIndex(1);
    // 3 differs from the template's 7, so finding it again after the unlink shows that nothing was
    // reloaded over the form.
    f.txtCount->setText(QStringLiteral("3"));
    boxes.answer(ui::vbYes);
    f.chkLinkTo->setChecked(false);
    EXPECT_FALSE(f.chkLinkTo->isChecked());
    EXPECT_EQ(f.cmbLinkedTemplate->currentIndex(), -1);
    EXPECT_FALSE(f.cmbLinkedTemplate->isEnabled());
    EXPECT_TRUE(f.cmbBadgeTemplate[0]->isEnabled());
    // The maxima also depend on their own enable flags, both stored as 1 above, so they open once
    // the link is gone.
    EXPECT_TRUE(f.txtPrintMax->isEnabled());
    EXPECT_TRUE(f.txtIssueMax->isEnabled());
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("3"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(column(id, QStringLiteral("IsLinked")).toInt(), 0);
    EXPECT_EQ(column(id, QStringLiteral("LinkedTemplateId")).toInt(), 0);
}

// The template has an equal function, another one and a function group; the credential has the equal
// one, one the template lacks and a function group of its own.
TEST_F(EditorLinkTest, ChoosingATemplateRebuildsTheFunctionsAndLeavesTheCredentialsOwnBoxes)
{
    const int32_t t = limitingTemplate();
    addFunction(t, 30, -1, -1, {{1, 1}});
    addFunction(t, 20, 2);
    addFunction(t, 32, 7);
    const int32_t id = credential();
    // The ids are kept to tell a function that survives with its own row from one that is created
    // anew.
    const int32_t kept = addFunction(id, 30, -1, -1, {{1, 1}});
    const int32_t dropped = addFunction(id, 31, -1, -1, {{2, 3}});
    addFunction(id, 32, 9);
    set(id, QStringLiteral("PrintControlMax"), 4);
    edit(id);
    frmCredential& f = *editor();
    // Ticked on the form but not stored, so refilling the whole form from the record would lose
    // it.
    f.chkTagAlert[0]->setChecked(true);
    boxes.answer(ui::vbYes);
    f.chkLinkTo->setChecked(true);
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("7"));
    EXPECT_TRUE(f.chkTagAlert[0]->isChecked());
    EXPECT_EQ(f.txtPrintMax->text(), QStringLiteral("4"));
    const auto functions = s().m_CredentialFunctions->functions();
    QVector<QVector<int>> shape;
    for (const auto& fn : functions) shape << QVector<int>{fn->FunctionIndex, fn->CredentialFunctionId, fn->IsDeleted() ? 1 : 0};
    // Function 30 is equal on both sides and keeps its id. 31 is missing in the template and stays
    // listed, marked as deleted. 20 and 32 come from the template as new entries with id 0, and
    // the credential's own group with zone 9 is no longer listed.
    EXPECT_EQ(shape, (QVector<QVector<int>>{{30, kept, 0}, {31, dropped, 1}, {20, 0, 0}, {32, 0, 0}}));
    EXPECT_EQ(functions.last()->HostZone, 7);
    EXPECT_EQ(functions.last()->CredentialId, id);
    // The grids show what will be stored: the dropped function is gone from them.
    EXPECT_EQ(editor()->grdAccess->Rows() + editor()->grdControl->Rows(), 2 + 3);

    ASSERT_TRUE(ok()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(column(id, QStringLiteral("LimitingRule")).toInt(), 2);
    EXPECT_EQ(column(id, QStringLiteral("IsLinked")).toInt(), 1);
    EXPECT_EQ(column(id, QStringLiteral("LinkedTemplateId")).toInt(), t);
    // Each entry is function, zone, then controller and zone pairs. 31 and the group with zone 9
    // have lost their rows.
    EXPECT_THAT(functionsOf(id), ::testing::UnorderedElementsAre(QVector<int>{30, -1, 1, 1}, QVector<int>{20, 2},
                                                                QVector<int>{32, 7}));
}

TEST_F(EditorLinkTest, OkWithATemplateThatIsGoneKeepsTheLinkAndTheFunctions)
{
    // Another template exists, so the empty selection below is not simply the result of an empty
    // list.
    limitingTemplate();
    const int32_t id = credential();
    set(id, QStringLiteral("IsLinked"), 1);
    set(id, QStringLiteral("LinkedTemplateId"), 99999);
    const int32_t own = addFunction(id, 30, -1, -1, {{1, 1}});
    edit(id);
    frmCredential& f = *editor();
    EXPECT_TRUE(f.chkLinkTo->isChecked());
    EXPECT_EQ(f.cmbLinkedTemplate->currentIndex(), -1) << "no other template is chosen for it";
    boxes.clear();
    ASSERT_TRUE(ok()) << boxes.texts().join('\n').toStdString();
    // The failed reload is reported, yet ok() succeeds and the record is still saved.
    EXPECT_THAT(boxes.texts(), ::testing::Contains(QStringLiteral("Error loading non-panel specific Credential information")));
    // The list has no selection at this point, so the stored id must survive without being taken
    // from it.
    EXPECT_EQ(column(id, QStringLiteral("LinkedTemplateId")).toInt(), 99999);
    EXPECT_EQ(column(id, QStringLiteral("IsLinked")).toInt(), 1);
    ASSERT_EQ(functionRows(id).size(), 1);
    EXPECT_EQ(functionRows(id)[0].id, own);
    // The existing template has rule 2; a 0 here shows that its settings were not used in place of
    // the missing one's.
    EXPECT_EQ(column(id, QStringLiteral("LimitingRule")).toInt(), 0);
}

} // namespace
} // namespace credentiallinking_test
