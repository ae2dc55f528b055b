// The reissue dialog: one entry of a credential's issue list, shown or edited through its variables.
#include "CredentialDialogsFixture.h"

#include "platform/window/Window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace credentialdialogs_test;

namespace {

// Issue number 1 is the first issue, whose reason appears as fixed text; higher numbers offer the
// list of reasons.
struct Entry {
    int16_t issueNumber;
    const char* reason;
    const char* comment;
    bool readonly;
};

// Drives the modal dialog from inside its own ShowModal call: the test's steps run in the
// callback, and the results are read from the dialog's variables afterwards.
class Reissue : public CredentialDialogsTest {
protected:
    // Sets the variables as the editor does and shows the dialog, worked by `act`.
    frmReIssueCredential& open(const Entry& e, std::function<void(frmReIssueCredential&)> act)
    {
        frmReIssueCredential& d = frmReIssueCredential::instance();
        // The variables must be set before ShowModal, because the callback already sees the
        // controls filled from them.
        d.m_Readonly = e.readonly;
        d.m_IssueNumber = e.issueNumber;
        d.m_Reason = QString::fromUtf8(e.reason);
        d.m_Comment = QString::fromUtf8(e.comment);
        d.m_Date = QStringLiteral("3/15/2027");
        // Takes the place of the modal loop, which would otherwise wait for a user. It holds its
        // own copy of `act`.
        boxes.onModal = [act](QDialog* dialog) {
            auto* r = qobject_cast<frmReIssueCredential*>(dialog);
            EXPECT_NE(r, nullptr);
            if (r) {
                // Shown here so that the visibility checks in `act` mean something; they would
                // fail on a dialog that never appeared.
                r->show();
                act(*r);
            }
            return 0;
        };
        d.ShowModal(editor.hwnd());
        // The dialog is closed by now but still loaded, so its variables can be read. A test that
        // opens another one calls Unload first, after which this reference is dead.
        return d;
    }
    // Gives the offered reasons in list order, empty ones included.
    static QStringList reasons(const frmReIssueCredential& d)
    {
        QStringList texts;
        for (int i = 0; i < d.cmbReason->count(); ++i) texts << d.cmbReason->itemText(i);
        return texts;
    }
};

} // namespace

TEST_F(Reissue, ShowsTheEntryAsTheEditorSetIt)
{
    struct Case {
        const char* what;
        Entry entry;
        bool listShown, listEnabled, commentEnabled;
        const char* selected;   // nullptr: none
        const char* fixedReason;
    };
    // Only the issue number decides between list and fixed text; view only disables the controls
    // but still shows the values. A stored reason must match an entry exactly: "Left behind" is
    // not offered and "stolen" differs from "Stolen" in case, so both leave the list without a
    // selection.
    const Case cases[] = {
        {"first issue", {1, "Initial issue", "first", false}, false, false, true, nullptr, "Initial issue"},
        {"first issue, view only", {1, "Initial issue", "first", true}, false, false, false, nullptr, "Initial issue"},
        {"new reissue", {4, "", "", false}, true, true, true, nullptr, ""},
        {"stored reason", {2, "Stolen", "at the station", false}, true, true, true, "Stolen", ""},
        {"stored reason, view only", {3, "Damaged", "bent", true}, true, false, false, "Damaged", ""},
        {"reason no longer offered, view only", {3, "Left behind", "", true}, true, false, false, nullptr, ""},
        {"case counts", {3, "stolen", "", false}, true, true, true, nullptr, ""},
    };
    for (const Case& c : cases) {
        open(c.entry, [&](frmReIssueCredential& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Reissue Credential"));
            EXPECT_EQ(platform::window::ownerOf(&d), editor.hwnd()) << c.what;
            EXPECT_EQ(d.txtIssueNumber->text(), QString::number(c.entry.issueNumber)) << c.what;
            EXPECT_FALSE(d.txtIssueNumber->isEnabled()) << c.what;
            EXPECT_EQ(d.lblDate->text(), QStringLiteral("3/15/2027")) << c.what;
            EXPECT_EQ(d.txtComment->toPlainText(), QString::fromUtf8(c.entry.comment)) << c.what;
            EXPECT_EQ(d.cmbReason->isVisible(), c.listShown) << c.what;
            EXPECT_EQ(d.cmbReasonReadOnly->isVisible(), !c.listShown) << c.what;
            EXPECT_FALSE(d.cmbReasonReadOnly->isEnabled()) << c.what;
            EXPECT_EQ(d.cmbReason->isEnabled(), c.listEnabled) << c.what;
            EXPECT_EQ(d.txtComment->isEnabled(), c.commentEnabled) << c.what;
            if (c.selected) {
                EXPECT_EQ(d.cmbReason->currentText(), QString::fromUtf8(c.selected)) << c.what;
            } else if (c.listShown) {
                // Checked only while the list is shown; for a first issue the fixed text is what
                // counts.
                EXPECT_EQ(d.cmbReason->currentIndex(), -1) << c.what;
            }
            if (!c.listShown) {
                EXPECT_EQ(d.cmbReasonReadOnly->text(), QString::fromUtf8(c.fixedReason)) << c.what;
            }
            // The two reason controls share one place and width, so swapping them does not shift
            // the form.
            EXPECT_EQ(d.cmbReasonReadOnly->geometry().topLeft(), d.cmbReason->geometry().topLeft());
            EXPECT_EQ(d.cmbReasonReadOnly->width(), d.cmbReason->width());
            d.CancelButton->click();
        });
        // The next case needs a fresh instance, filled from its own variables.
        frmReIssueCredential::Unload();
        processDeferredDeletes();
    }
}

TEST_F(Reissue, OkGivesTheEntryBackOrAsksForAReason)
{
    struct Case {
        const char* what;
        Entry entry;
        std::function<void(frmReIssueCredential&)> act;
        // Whether OK is expected to complain and leave the dialog open.
        bool refused;
        const char* action;    // after the refusal the test cancels
        const char* reason;
        const char* comment;
    };
    // OK needs a selected entry, except on a first issue, where the list is not used. View only
    // makes no difference: "Lost" is in the list and passes, while "Left behind" selects nothing
    // and is refused just like a new reissue without a reason.
    const Case cases[] = {
        {"first issue keeps its reason", {1, "Initial issue", "", false},
         [](auto& d) { d.txtComment->setPlainText("handed over"); }, false, "OK", "Initial issue", "handed over"},
        {"new reissue without a reason", {4, "", "", false}, [](auto&) {}, true, "CANCEL", "", ""},
        {"new reissue with a reason", {4, "", "", false},
         [](auto& d) { d.cmbReason->setCurrentIndex(1); d.txtComment->setPlainText("second card"); }, false, "OK", "Stolen",
         "second card"},
        {"view only, reason in the list", {2, "Lost", "old", true}, [](auto&) {}, false, "OK", "Lost", "old"},
        {"view only, reason not in the list", {2, "Left behind", "old", true}, [](auto&) {}, true, "CANCEL", "Left behind", "old"},
    };
    for (const Case& c : cases) {
        // Messages of the previous case would spoil the count of one or none below.
        boxes.clear();
        bool stayedOpen = false;
        frmReIssueCredential& d = open(c.entry, [&](frmReIssueCredential& dialog) {
            c.act(dialog);
            dialog.OKButton->click();
            // Read straight after OK, since visibility is what tells a refusal from an accepted
            // entry.
            stayedOpen = dialog.isVisible();
            // A refused dialog has to be ended by hand, which is why those cases expect "CANCEL"
            // and unchanged variables.
            if (stayedOpen) dialog.CancelButton->click();
        });
        EXPECT_EQ(stayedOpen, c.refused) << c.what;
        if (c.refused) {
            ASSERT_EQ(boxes.messages().size(), 1) << c.what;
            // Compared with the host's own text for the id, so the wording may change without
            // breaking the test.
            EXPECT_EQ(boxes.messages()[0].text, mPublic::GetResourceString(2670)) << c.what;
            EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), int(ui::vbExclamation)) << c.what;
            EXPECT_EQ(boxes.messages()[0].title, ui::applicationTitle()) << c.what;
        } else {
            EXPECT_TRUE(boxes.messages().isEmpty()) << c.what;
        }
        EXPECT_EQ(d.m_Action, QString::fromLatin1(c.action)) << c.what;
        EXPECT_EQ(d.m_Reason, QString::fromUtf8(c.reason)) << c.what;
        EXPECT_EQ(d.m_Comment, QString::fromUtf8(c.comment)) << c.what;
        EXPECT_EQ(d.m_Date, QStringLiteral("3/15/2027")) << c.what;
        EXPECT_EQ(d.m_IssueNumber, c.entry.issueNumber) << c.what;
        frmReIssueCredential::Unload();
        processDeferredDeletes();
    }
}

// The controls are changed before each ending, and the variables must still hold what the caller
// put in: they take over the controls' values on OK, not while the user types.
TEST_F(Reissue, CancelEscapeAndTheCloseBoxKeepTheCallersValues)
{
    const std::function<void(frmReIssueCredential&)> endings[] = {
        [](auto& d) { d.CancelButton->click(); },
        [](auto& d) { QTest::keyClick(d.cmbReason, Qt::Key_Escape); },
        [](auto& d) { d.close(); },
    };
    for (const auto& end : endings) {
        frmReIssueCredential& d = open({3, "Lost", "kept", false}, [&](frmReIssueCredential& dialog) {
            // Index 2 is "Damaged", so a reason written back by mistake would differ from "Lost".
            dialog.cmbReason->setCurrentIndex(2);
            dialog.txtComment->setPlainText("typed");
            // Each ending has to close the dialog by itself; the check after it would catch one
            // that leaves it open.
            end(dialog);
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(d.m_Action, QStringLiteral("CANCEL"));
        EXPECT_EQ(d.m_Reason, QStringLiteral("Lost"));
        EXPECT_EQ(d.m_Comment, QStringLiteral("kept"));
        frmReIssueCredential::Unload();
        processDeferredDeletes();
    }
}

TEST_F(Reissue, ReasonsComeFromTheHostsTexts)
{
    // Texts starting with "<reserved" in any mix of case are left out, which removes 3051, 3053
    // and 3056. "<Reserve" is one letter short and " <reserved" starts with a blank, so both stay.
    // Two texts are emptied here, but only one empty entry is expected, at the head of the list.
    setMessage(656, "");
    setMessage(3050, "");
    setMessage(3051, "<RESERVED for later>");
    setMessage(3052, "Name change");
    setMessage(3053, "<reserved>");
    setMessage(3054, "<Reserve");
    setMessage(3055, " <reserved");
    setMessage(3056, "<ReSeRvEd 7");
    // Opened after the texts are changed, so the list is built from the new ones.
    open({5, "", "", false}, [&](frmReIssueCredential& d) {
        EXPECT_EQ(reasons(d), (QStringList{"", "Stolen", "Damaged", "Name change", "<Reserve", " <reserved"}));
        d.CancelButton->click();
    });
}

TEST_F(Reissue, TheCommentHoldsAtMost1023Characters)
{
    // "Lost" is an offered reason, so OK goes through and the comment is handed back. Of the 1030
    // characters set, the last seven are over the limit and 1023 remain.
    frmReIssueCredential& d = open({2, "Lost", "", false}, [](frmReIssueCredential& dialog) {
        dialog.txtComment->setPlainText(QString(1030, QLatin1Char('x')));
        dialog.OKButton->click();
    });
    EXPECT_EQ(d.m_Comment.size(), 1023);
}

// Cancel is tested as well as OK, because a click that still cancelled would close the dialog in
// the middle of designing.
TEST_F(Reissue, InDesignModeOkAndCancelSelectThemselves)
{
    host->settings().enableCustomize = true;
    frmReIssueCredential& d = open({2, "Lost", "", false}, [](frmReIssueCredential& dialog) {
        // From here until EndDesign a mouse click selects the button it hits instead of working
        // it, so the dialog stays visible through both clicks.
        dialog.Customization->Localizer->BeginDesign();
        QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
        EXPECT_EQ(dialog.Customization->Localizer->SelectedControl(), dialog.OKButton);
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
        EXPECT_EQ(dialog.Customization->Localizer->SelectedControl(), dialog.CancelButton);
        EXPECT_TRUE(dialog.isVisible());
        dialog.Customization->Localizer->EndDesign();
        // With design mode over, the same mouse click ends the dialog, and the action turns to
        // "OK".
        QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
    });
    EXPECT_EQ(d.m_Action, QStringLiteral("OK"));
}
