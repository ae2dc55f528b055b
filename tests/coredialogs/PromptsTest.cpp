// The text prompt and the two-choice prompt.
#include "CoreDialogsFixture.h"

#include "core/Customization.h"
#include "core/Prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace coredialogs_test;

namespace {

// Drives the text prompt and the two-choice window with simulated keys, clicks and pastes. The
// helpers `ask` and `choose` first install a callback in boxes.onModal and then call the window's
// own entry point. The callback receives the dialog, shows it and plays the operator's part, after
// which the entry point returns the answer to the test. Both windows are reached through
// instance(), so what one question leaves behind can meet the next, and some checks look for
// exactly that.
class Prompts : public CoreDialogsTest {
protected:
    // Shows the text prompt; `act` is what the operator does while it is open.
    QString ask(const std::function<void(dlgPrompt&)>& act, const QString& defaultText = {})
    {
        // Reset first, so a result from an earlier prompt is not read if the callback does not
        // run.
        stillOpen = false;
        boxes.onModal = [&](QDialog* dialog) {
            auto* prompt = qobject_cast<dlgPrompt*>(dialog);
            EXPECT_NE(prompt, nullptr);
            // EXPECT_NE records the failure but goes on, so the null case has to leave here before
            // the pointer is used.
            if (!prompt) return 0;
            prompt->show();
            act(*prompt);
            // Read before hide(), which would make the answer false in every case.
            stillOpen = prompt->isVisible();
            prompt->hide();
            // The same 0 goes back for OK and for Cancel, so the answer has to come from what the
            // dialog itself noted.
            return 0;
        };
        return dlgPrompt::instance().GetInput(nullptr, QStringLiteral("Name of the new group:"), defaultText);
    }
    // Goes through the real clipboard, replacing its content, and inserts at the cursor in one
    // piece, unlike typed keys, which arrive one by one.
    static void paste(QLineEdit* edit, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        edit->paste();
    }
    // Unlike `ask`, this does not hide the window afterwards, so it stays as the action left it.
    int16_t choose(const std::function<void(frmMultiChoice&)>& act, const QString& title = {})
    {
        boxes.onModal = [&](QDialog* dialog) {
            auto* w = qobject_cast<frmMultiChoice*>(dialog);
            EXPECT_NE(w, nullptr);
            if (!w) return 0;
            w->show();
            act(*w);
            return 0;
        };
        return frmMultiChoice::instance().Prompt(QStringLiteral("Move or copy the persons?"), QStringLiteral("Move"),
                                                 QStringLiteral("Copy"), title);
    }
    // Describes the most recent `ask` only.
    bool stillOpen = false;
};

} // namespace

TEST_F(Prompts, TypedAndPastedCharacters)
{
    struct Case { const char* typed; const char* pasted; const char* expected; } cases[] = {
        {"North,Wing", "", "NorthWing"},   // a typed comma is refused
        {"50%", "", "50"},                 // so is a percent sign
        {"", "a,b", "ab"},                 // a pasted comma is removed
        {"", "a%b", "ab"},                 // and a pasted percent sign
        {"x", ",,%,", "x"},
        {"", "Lobby 2", "Lobby 2"},
    };
    for (const auto& c : cases) {
        const QString answer = ask([&](dlgPrompt& p) {
            p.Text1->clear();
            QTest::keyClicks(p.Text1, QString::fromUtf8(c.typed));
            // An empty text skips the paste, so those cases test typing alone.
            if (*c.pasted) paste(p.Text1, QString::fromUtf8(c.pasted));
            // Removing refused characters must leave the cursor at the end: after pasting "a,b"
            // the text is "ab" and the position 2.
            EXPECT_EQ(p.Text1->cursorPosition(), p.Text1->text().size()) << c.pasted;
            QTest::mouseClick(p.OKButton, Qt::LeftButton);
        });
        EXPECT_EQ(answer, QString::fromUtf8(c.expected)) << c.typed << "|" << c.pasted;
    }
}

TEST_F(Prompts, AnswerIsTrimmedAndLimitedTo32Characters)
{
    // The last text has 36 characters: 26 letters and the digits 0 to 5 make up the 32 that
    // remain.
    struct Case { const char* text; const char* expected; } cases[] = {
        {"  Visitors  ", "Visitors"},
        {"     ", ""},   // spaces only answer like Cancel
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const auto& c : cases) {
        const QString typed = ask([&](dlgPrompt& p) {
            p.Text1->clear();
            QTest::keyClicks(p.Text1, QString::fromUtf8(c.text));
            QTest::mouseClick(p.OKButton, Qt::LeftButton);
        });
        EXPECT_EQ(typed, QString::fromUtf8(c.expected)) << c.text;
        // Runs the same text again as a paste, because the limit must hold for text arriving at
        // once as well as key by key.
        const QString pasted = ask([&](dlgPrompt& p) {
            p.Text1->clear();
            paste(p.Text1, QString::fromUtf8(c.text));
            QTest::mouseClick(p.OKButton, Qt::LeftButton);
        });
        EXPECT_EQ(pasted, QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST_F(Prompts, EnterConfirmsEscAndCancelGiveNothing)
{
    // Nothing is typed, so the default text itself is the answer, and Enter in the field has to
    // act like OK.
    EXPECT_EQ(ask([](dlgPrompt& p) { QTest::keyClick(p.Text1, Qt::Key_Return); }, QStringLiteral("Night shift")),
              QStringLiteral("Night shift"));
    EXPECT_FALSE(stillOpen);
    // The field still holds "Night shift", so an empty answer shows that the text was discarded.
    // Qt treats null and empty strings as equal, so this does not tell them apart.
    EXPECT_EQ(ask([](dlgPrompt& p) { QTest::keyClick(p.Text1, Qt::Key_Escape); }, QStringLiteral("Night shift")), QString());
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(ask([](dlgPrompt& p) { QTest::mouseClick(p.CancelButton, Qt::LeftButton); }, QStringLiteral("Night shift")), QString());

    // The same window serves the next question, with its new prompt and default text.
    dlgPrompt& prompt = dlgPrompt::instance();
    EXPECT_EQ(ask([](dlgPrompt& p) { QTest::mouseClick(p.OKButton, Qt::LeftButton); }, QStringLiteral("Day shift")),
              QStringLiteral("Day shift"));
    // Comparing addresses shows that the window was not rebuilt between the questions.
    EXPECT_EQ(&dlgPrompt::instance(), &prompt);
    EXPECT_EQ(prompt.Label1->text(), QStringLiteral("Name of the new group:"));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Tessivar"));
    EXPECT_FALSE(prompt.windowFlags() & Qt::WindowCloseButtonHint);   // no close box
}

TEST_F(Prompts, TwoChoicePromptAnswers)
{
    // The digits are button indexes, and each button answers its own index. Closing the window
    // gives 0, the same as button 0.
    struct Case { const char* action; int16_t expected; } cases[] = {{"1", 1}, {"2", 2}, {"0", 0}, {"close", 0}, {"esc-then-2", 2}};
    for (const auto& c : cases) {
        // A std::string makes the comparisons below compare text rather than pointers.
        const std::string action = c.action;
        const int16_t answer = choose([&](frmMultiChoice& w) {
            if (action == "close") w.close();
            else if (action == "esc-then-2") {
                QTest::keyClick(&w, Qt::Key_Escape);   // no cancel button: Esc does nothing
                EXPECT_TRUE(w.isVisible());
                QTest::mouseClick(w.cmdbutton[2], Qt::LeftButton);
            } else QTest::mouseClick(w.cmdbutton[std::stoi(action)], Qt::LeftButton);
        });
        EXPECT_EQ(answer, c.expected) << c.action;
    }
    frmMultiChoice& w = frmMultiChoice::instance();
    EXPECT_EQ(w.cmdbutton[1]->text(), QStringLiteral("Move"));
    EXPECT_EQ(w.cmdbutton[2]->text(), QStringLiteral("Copy"));
    EXPECT_EQ(w.lblPrompt->text(), QStringLiteral("Move or copy the persons?"));
    // No title was passed so far, so the window falls back to the application's title. The next
    // call passes one and gets it.
    EXPECT_EQ(w.windowTitle(), ui::applicationTitle());
    // None of the buttons may be the default, so no choice is marked in advance for the Enter key.
    EXPECT_FALSE(w.cmdbutton[0]->isDefault() || w.cmdbutton[1]->isDefault() || w.cmdbutton[2]->isDefault());

    choose([](frmMultiChoice& w) { QTest::mouseClick(w.cmdbutton[1], Qt::LeftButton); }, QStringLiteral("Drop"));
    EXPECT_EQ(frmMultiChoice::instance().windowTitle(), QStringLiteral("Drop"));

    // After an answer of 1 the close box of the same window still answers 0.
    EXPECT_EQ(choose([](frmMultiChoice& w) { w.close(); }), 0);
    frmMultiChoice::Unload();
    // Runs the pending deletions, so the window is really gone before the test ends.
    processDeferredDeletes();
    EXPECT_FALSE(frmMultiChoice::isLoaded());
}
