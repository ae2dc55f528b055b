// Issue control and print control in the credential editor: when a reissue is offered, the reissue and
// the change of a log entry through the reissue dialog, the log's table, the maxima, the badge preview's
// refusals and the counts the print dialog hands back.
#include "LinkingFixture.h"

#include "core/Reports.h"
#include "lifecycle/frmReIssueCredential.h"
#include "platform/controls/ListView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>
#include <gmock/gmock.h>

namespace credentiallinking_test {
namespace {

// Checks the editor's issue and print counts from the stored record to the form and back. Most
// tests write a credential, open it with edit(), act on the form and compare the count boxes, the
// log table and the message boxes; several then press OK and read the columns again. Questions are
// answered from a queue filled beforehand, while dialogs are answered by the boxes.onModal hook.
// That hook must be set before the action that opens the dialog and is cleared straight after it.
class IssuePrintControlTest : public LinkingTest {
protected:
    // Stores a credential with issue control on and one log row for each issue, so that count and
    // log agree. issued(2, 3) gives "Reason 1" and "Reason 2", dated 1 and 2 January 2027. The
    // issue number is also the day of the month, so count must not exceed 31. A max of 0 means
    // unlimited.
    int32_t issued(int count, int max)
    {
        const int32_t id = credential();
        set(id, QStringLiteral("IssueControlEnable"), 1);
        set(id, QStringLiteral("IssueControlCount"), count);
        set(id, QStringLiteral("IssueControlMax"), max);
        for (int n = 1; n <= count; ++n)
            exec(QStringLiteral("insert into TSCredentialReissueLog (CredentialID, IssueNumber, Reason, Comment, Date)"
                                " values (?, ?, ?, ?, ?)"),
                 {id, n, QStringLiteral("Reason %1").arg(n), QString(), QDateTime(QDate(2027, 1, n), QTime(0, 0))});
        return id;
    }
    // The reissue dialog answered with OK, its comment set.
    void dialogAnswers(const QString& comment)
    {
        // The comment is captured by value because the hook runs when the dialog opens, after
        // dialogAnswers() has returned.
        boxes.onModal = [comment](QDialog* d) {
            if (auto* r = qobject_cast<frmReIssueCredential*>(d)) {
                // Picks the first reason only when none is selected, so an entry being changed
                // keeps the reason it has.
                if (r->cmbReason->currentIndex() < 0) r->cmbReason->setCurrentIndex(0);
                r->txtComment->setPlainText(comment);
                r->OKButton_Click();
            }
            // Any other dialog that opens while the hook is set is accepted as well, without being
            // touched.
            return int(QDialog::Accepted);
        };
    }
    // Rows count from 1. The result holds issue number, reason, date and comment at indexes 0 to
    // 3.
    QStringList logRow(int i)
    {
        const controls::ListItem item = editor()->lvwIssueLog->ListItems().Item(i);
        return {item.Text(), item.SubItems(1), item.SubItems(2), item.SubItems(3)};
    }
    int logCount() { return editor()->lvwIssueLog->ListItems().Count(); }
};

TEST_F(IssuePrintControlTest, ReissueIsOfferedOnlyBelowTheMaximumOfAStoredCredential)
{
    struct Case {
        const char* what;
        int count, max;
        bool isTemplate, isNew;
        bool offered;
    };
    // A reissue needs a count below the maximum: 2 of 3 is offered, 3 of 3 is not, and 5 with a
    // maximum of 0 is. In the last two cases the kind of record decides, and their count and max
    // are not used.
    const Case cases[] = {
        {"below the maximum", 2, 3, false, false, true},  {"at the maximum", 3, 3, false, false, false},
        {"no maximum", 5, 0, false, false, true},         {"a template", 0, 0, true, false, false},
        {"a new credential", 0, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Issue control is switched on for the template too, so that the refusal cannot come from
        // a disabled issue control.
        if (c.isTemplate) {
            const int32_t t = credentialTemplate(QString::fromLatin1(c.what));
            set(t, QStringLiteral("IssueControlEnable"), 1);
            editTemplate(t);
        } else if (c.isNew) {
            const int32_t t = credentialTemplate(QString::fromLatin1(c.what));
            set(t, QStringLiteral("IssueControlEnable"), 1);
            addFromTemplate(t);
        } else {
            edit(issued(c.count, c.max));
        }
        EXPECT_EQ(editor()->cmdReissue->isEnabled(), c.offered);
        // The button and the method must give the same answer, since either could be changed
        // without the other.
        EXPECT_EQ(editor()->CanReissue(), c.offered);
        frmCredential::Unload();
    }
}

TEST_F(IssuePrintControlTest, AReissueAddsAnEntryRaisesTheCountAndIsStoredWithItsApostrophe)
{
    // Two of three issues are used, which leaves room for exactly one more; the button has to
    // close after it.
    const int32_t id = issued(2, 3);
    edit(id);
    dialogAnswers(QStringLiteral("Lost at the 'Grand' hotel"));
    editor()->cmdReissue->click();
    // Left in place, the hook would also answer dialogs opened by the later steps.
    boxes.onModal = nullptr;
    EXPECT_EQ(editor()->txtIssueCount->text(), QStringLiteral("3"));
    ASSERT_EQ(logCount(), 3);
    const QStringList last = logRow(3);
    EXPECT_EQ(last[0], QStringLiteral("3"));
    // The new entry is dated 15 March 2027 and the stored ones January, so the date tells them
    // apart.
    EXPECT_EQ(last[2], QLocale().toString(QDate(2027, 3, 15), QLocale::ShortFormat));
    EXPECT_EQ(last[3], QStringLiteral("Lost at the 'Grand' hotel"));
    EXPECT_FALSE(editor()->cmdReissue->isEnabled());
    ASSERT_TRUE(ok());
    EXPECT_EQ(column(id, QStringLiteral("IssueControlCount")).toInt(), 3);

    // Opening the record again reads the log from the database, which shows that the apostrophes
    // were stored unchanged and the older entries kept their dates.
    edit(id);
    ASSERT_EQ(logCount(), 3);
    EXPECT_EQ(logRow(3), last);
    EXPECT_EQ(logRow(1)[2], QLocale().toString(QDate(2027, 1, 1), QLocale::ShortFormat));
    EXPECT_EQ(scalar(QStringLiteral("select Date from TSCredentialReissueLog where CredentialID = ? and IssueNumber = 3"), {id})
                  .toDateTime()
                  .date(),
              QDate(2027, 3, 15));
}

TEST_F(IssuePrintControlTest, ChangingALogEntryKeepsItsDateAndTheCount)
{
    const int32_t id = issued(3, 0);
    edit(id);
    const QStringList before = logRow(1);
    // The signal names no row, so the entry to change has to be selected before it is emitted.
    editor()->lvwIssueLog->setSelectedItem(editor()->lvwIssueLog->ListItems().Item(1));
    dialogAnswers(QStringLiteral("Found again"));
    emit editor()->lvwIssueLog->DblClick();
    boxes.onModal = nullptr;
    // Number, reason and date must equal the row read before the change; only the comment differs.
    EXPECT_EQ(logRow(1), (QStringList{before[0], before[1], before[2], QStringLiteral("Found again")}));
    EXPECT_EQ(editor()->txtIssueCount->text(), QStringLiteral("3"));
}

TEST_F(IssuePrintControlTest, AStoredCredentialWithoutLogRowsShowsAndStoresTheInitialIssue)
{
    const int32_t id = credential();
    edit(id);
    // credential() leaves the log empty, so this one entry is supplied by the editor when it opens
    // the record.
    ASSERT_EQ(logCount(), 1);
    EXPECT_EQ(logRow(1), (QStringList{QStringLiteral("1"), mPublic::GetResourceString(3104),
                                      QLocale().toString(QDate(2027, 3, 15), QLocale::ShortFormat), QString()}));
    ASSERT_TRUE(ok());
    // OK writes the entry that was shown, and exactly once.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TSCredentialReissueLog where CredentialID = ?"), {id}).toInt(), 1);
}

TEST_F(IssuePrintControlTest, AMaximumOfZeroAsksWhetherToResetTheCounts)
{
    for (const int answer : {int(ui::vbYes), int(ui::vbNo)}) {
        SCOPED_TRACE(answer == ui::vbYes ? "Yes" : "No");
        // Both counts start above their reset values and below the maximum of 6, so a reset is
        // visible and the 0 is a real change.
        const int32_t id = issued(5, 6);
        set(id, QStringLiteral("PrintControlEnable"), 1);
        set(id, QStringLiteral("PrintControlCount"), 3);
        set(id, QStringLiteral("PrintControlMax"), 6);
        edit(id);
        frmCredential& f = *editor();
        boxes.clear();
        // Each setText raises its own question at once, so one answer is queued before each of
        // them.
        boxes.answer(answer);
        f.txtIssueMax->setText(QStringLiteral("0"));
        boxes.answer(answer);
        f.txtPrintMax->setText(QStringLiteral("0"));
        // The order follows the edits: the issue question first, then the print question.
        EXPECT_EQ(boxes.texts(), (QStringList{mPublic::GetResourceString(3106), mPublic::GetResourceString(3105)}));
        const bool yes = answer == ui::vbYes;
        // Yes takes the issue count back to 1, not 0, because the initial issue remains and the
        // log keeps one entry for it. The print count goes back to 0.
        EXPECT_EQ(f.txtIssueCount->text(), yes ? QStringLiteral("1") : QStringLiteral("5"));
        EXPECT_EQ(logCount(), yes ? 1 : 5);
        EXPECT_EQ(f.txtPrintCount->text(), yes ? QStringLiteral("0") : QStringLiteral("3"));
        // The answer decides only about the counts; the maximum becomes 0 either way.
        EXPECT_EQ(f.txtIssueMax->text(), QStringLiteral("0"));
        EXPECT_EQ(f.txtPrintMax->text(), QStringLiteral("0"));
        frmCredential::Unload();
    }
}

TEST_F(IssuePrintControlTest, TheMaximaRefuseValuesOutsideTheirRange)
{
    edit(credential());
    frmCredential& f = *editor();
    struct Case {
        const char* text;
        bool refused;
    };
    // 9999 is the last accepted value and 10000 the first refused one. An empty box is refused
    // too, not read as 0.
    for (const Case& c : {Case{"", true}, Case{"10000", true}, Case{"0", false}, Case{"9999", false}}) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        // "0" asks about the counts; the answer does not matter here.
        boxes.answer(ui::vbNo);
        boxes.answer(ui::vbNo);
        f.txtIssueMax->setText(QString::fromLatin1(c.text));
        f.txtPrintMax->setText(QString::fromLatin1(c.text));
        // Drops the questions raised by setting the texts, so that only the boxes of the two
        // Validate calls are compared.
        boxes.clear();
        // Validate reports a refusal by setting the flag it is given, so both start as false and
        // must stay false for accepted values.
        bool issueCancel = false, printCancel = false;
        f.txtIssueMax_Validate(issueCancel);
        f.txtPrintMax_Validate(printCancel);
        EXPECT_EQ(issueCancel, c.refused);
        EXPECT_EQ(printCancel, c.refused);
        const QStringList refusals{QStringLiteral("Maximum issue count must be in the range of 0 to 9999"),
                                   QStringLiteral("Maximum print count must be in the range of 0 (unlimited) to 9999")};
        EXPECT_EQ(boxes.texts(), c.refused ? refusals : QStringList());
    }
}

// A maximum typed out of range and OK pressed at once: one box, the Options tab in front with the focus in
// the refused box, and nothing stored; the value put right, the same OK stores it.
TEST_F(IssuePrintControlTest, OkChecksBothMaximaFirstAndARefusedOneStoresNothing)
{
    struct Case {
        const char* what;
        // A pointer to member lets one loop serve both boxes; f.*c.box yields the box of the
        // editor opened in that round.
        QLineEdit* frmCredential::*box;
        const char* typed;
        const char* column;
        const char* refusal;
    } cases[] = {
        {"issue maximum", &frmCredential::txtIssueMax, "22222", "IssueControlMax",
         "Maximum issue count must be in the range of 0 to 9999"},
        {"print maximum", &frmCredential::txtPrintMax, "99999", "PrintControlMax",
         "Maximum print count must be in the range of 0 (unlimited) to 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t id = credential();
        set(id, QStringLiteral("IssueControlEnable"), 1);
        set(id, QStringLiteral("PrintControlEnable"), 1);
        set(id, QString::fromLatin1(c.column), 5);
        edit(id);
        frmCredential& f = *editor();
        // Qt gives keyboard focus only to widgets in the active window, and the steps below depend
        // on the box having it.
        QApplication::setActiveWindow(&f);
        QLineEdit* box = f.*c.box;
        // The tab has to be in front first, because a box on a hidden page cannot take the focus.
        f.sstabCredential->setTab(3);
        box->setFocus();
        // Without the selection the typed digits would be added to the stored 5 instead of
        // replacing it.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        // Leaves the tab of the box, so that finding tab 3 in front later proves that OK switched
        // back to it.
        f.sstabCredential->setTab(0);
        boxes.clear();
        QTest::mouseClick(f.CmdOK, Qt::LeftButton);
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromLatin1(c.refusal)});
        // Stops here if OK has closed the editor, because the following lines still use f and box.
        ASSERT_TRUE(frmCredential::isLoaded());
        EXPECT_EQ(f.sstabCredential->Tab(), 3);
        EXPECT_EQ(f.focusWidget(), box);
        EXPECT_EQ(column(id, QString::fromLatin1(c.column)).toInt(), 5);

        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("7"));
        boxes.clear();
        QTest::mouseClick(f.CmdOK, Qt::LeftButton);
        // A closed editor means that OK went through; from here on only the database is read.
        EXPECT_FALSE(frmCredential::isLoaded()) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(column(id, QString::fromLatin1(c.column)).toInt(), 7);
    }
}

TEST_F(IssuePrintControlTest, TheBadgeSymbolShowsAPictureAndItsClickOpensThePreview)
{
    const int32_t id = credential();
    set(id, QStringLiteral("HostBadgeTemplate"), 1);
    edit(id);
    frmCredential& f = *editor();
    // isVisible() is true only while the page holding the symbol is in front.
    f.sstabCredential->setTab(0);
    ASSERT_TRUE(f.imgPrintBadge->isVisible());
    EXPECT_FALSE(f.imgPrintBadge->pixmap().isNull());
    // A click on the symbol opens the print engine's preview window.
    boxes.clear();
    QStringList shown;
    boxes.onModal = [&shown](QDialog* d) {
        // The class name is enough to recognise the preview, so its type need not be included
        // here.
        shown << QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(f.imgPrintBadge, Qt::LeftButton);
    // The hook holds a reference to the local list, so it must be gone before the test ends.
    boxes.onModal = nullptr;
    // Looks for the preview among all dialogs shown, so another one opening beside it does no
    // harm.
    EXPECT_TRUE(shown.contains(QStringLiteral("QPrintPreviewDialog"))) << shown.join(' ').toStdString() << " / "
                                                                      << boxes.texts().join('\n').toStdString();
    frmCredential::Unload();

    // A template shows no symbol.
    editTemplate(credentialTemplate());
    EXPECT_FALSE(editor()->imgPrintBadge->isVisible());
}

TEST_F(IssuePrintControlTest, UntickingPrintControlClosesItsMaximumAndConfirmation)
{
    const int32_t id = credential();
    set(id, QStringLiteral("PrintControlEnable"), 1);
    edit(id);
    frmCredential& f = *editor();
    EXPECT_TRUE(f.txtPrintMax->isEnabled());
    EXPECT_TRUE(f.chkDisplayPrintConfirmation->isEnabled());
    // Unticking must close all the print controls at once, the count and attempts boxes included,
    // without a save or a reload.
    f.chkEnablePrintControl->setChecked(false);
    EXPECT_FALSE(f.txtPrintMax->isEnabled());
    EXPECT_FALSE(f.chkDisplayPrintConfirmation->isEnabled());
    EXPECT_FALSE(f.txtPrintCount->isEnabled());
    EXPECT_FALSE(f.txtPrintAttempts->isEnabled());
}

TEST_F(IssuePrintControlTest, ThePreviewNeedsABadgeTemplateAndTheCallbackFollowsOnlyThisCredential)
{
    const int32_t id = credential();
    set(id, QStringLiteral("PrintControlCount"), 2);
    set(id, QStringLiteral("PrintControlAttempts"), 4);
    edit(id);
    frmCredential& f = *editor();
    boxes.clear();
    // This credential was given no badge template, so the click ends in a message box.
    f.imgPrintBadge_Click();
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(1756)});
    // first() must not be called on an empty list, so the test stops here if no box came up.
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().first().title, mPublic::GetResourceString(1757));

    // The id belongs to another credential, so both values of 9 are ignored.
    f.TSPrintObjectCallback(id + 1, true, 9, 9);
    EXPECT_EQ(f.txtPrintCount->text(), QStringLiteral("2"));
    EXPECT_EQ(f.txtPrintAttempts->text(), QStringLiteral("4"));
    // With the flag false only the attempts are taken over, from 4 to 5; the 9 passed as print
    // count is ignored.
    f.TSPrintObjectCallback(id, false, 9, 5);
    EXPECT_EQ(f.txtPrintCount->text(), QStringLiteral("2"));
    EXPECT_EQ(f.txtPrintAttempts->text(), QStringLiteral("5"));
    // With the flag true both values are taken over. They are new totals, not increments: the
    // count becomes 3, not 2 + 3.
    f.TSPrintObjectCallback(id, true, 3, 6);
    EXPECT_EQ(f.txtPrintCount->text(), QStringLiteral("3"));
    EXPECT_EQ(f.txtPrintAttempts->text(), QStringLiteral("6"));
    // The callback changes the form, and OK then stores these values in the record.
    ASSERT_TRUE(ok());
    EXPECT_EQ(column(id, QStringLiteral("PrintControlCount")).toInt(), 3);
    EXPECT_EQ(column(id, QStringLiteral("PrintControlAttempts")).toInt(), 6);
}

} // namespace
} // namespace credentiallinking_test
