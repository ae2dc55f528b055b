// The list dialog and the Save As dialog.
#include "CoreDialogsFixture.h"

#include "core/CommonDlgs.h"
#include "core/ErrorFrame.h"
#include "core/frmShowList.h"
#include "platform/controls/ListView.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace coredialogs_test;

namespace {

// Checks the list window from filling to unloading, and the Save As dialog with its replace
// question. The list tests add rows through the window and read them back from its list view;
// closing unloads the window, and the next instance() call supplies one to use again. The Save As
// tests queue the operator's answers before the call and afterwards examine the path and the
// recorded boxes. A failure is sent through an error frame to show that it differs from a cancel.
class ShowList : public CoreDialogsTest {};

// Items count from 1. Text() is the first column and SubItems 1 to 3 are the rest, so the result
// has the same order as the arguments of AddRow.
QStringList row(const controls::ListView& list, int i)
{
    const controls::ListItem item = list.ListItems().Item(i);
    return {item.Text(), item.SubItems(1), item.SubItems(2), item.SubItems(3)};
}

} // namespace

TEST_F(ShowList, ListsTheRowsAndClosesLikeItsButton)
{
    frmShowList& w = frmShowList::instance();
    EXPECT_EQ(w.ListView1->ColumnHeaders().Count(), 4);
    EXPECT_EQ(w.ListView1->ColumnHeaders().Item(4).Text(), QStringLiteral("Reason"));
    w.ClearRows();   // nothing to remove
    w.SetTitleAndLabel(QStringLiteral("Person"), QStringLiteral("These fields stop the save:"));
    w.AddRow(QStringLiteral("General"), QStringLiteral("3"), QStringLiteral("Badge number"), QStringLiteral("A value is required."));
    w.AddRow(QStringLiteral("TAB 1"), QStringLiteral("17"), QStringLiteral("Car plate"), QStringLiteral("Not unique."));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Person"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("These fields stop the save:"));
    ASSERT_EQ(w.ListView1->ListItems().Count(), 2);
    EXPECT_EQ(row(*w.ListView1, 2), (QStringList{"TAB 1", "17", "Car plate", "Not unique."}));

    // A second check while the window is open uses the same window with new rows.
    w.SetTitleAndLabel(QStringLiteral("Person 2"), QStringLiteral("Again:"));
    // Removes the two earlier rows but keeps the window. Without it the count below would be 3.
    w.ClearRows();
    w.AddRow(QStringLiteral("TAB 2"), QStringLiteral("20"), QStringLiteral("Locker"), QStringLiteral("A value is required."));
    EXPECT_EQ(&frmShowList::instance(), &w);
    EXPECT_EQ(w.ListView1->ListItems().Count(), 1);

    QWidget owner;
    owner.show();
    w.ShowModeless(&owner);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());

    struct Case { const char* how; } closes[] = {{"button"}, {"esc"}, {"close box"}};
    for (const auto& c : closes) {
        // Fetched again in each round, because the previous round unloaded the window and ran its
        // deletion, which ends the use of the old reference.
        frmShowList& shown = frmShowList::instance();
        shown.AddRow(QStringLiteral("General"), QStringLiteral("1"), QStringLiteral("Title"), QStringLiteral("x"));
        shown.ShowModeless(&owner);
        // The key press needs an active window, so the test stops here if the window does not
        // become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
        const std::string how = c.how;
        // Esc is sent to the view inside the list, so closing also depends on the key getting from
        // there to the window.
        if (how == "button") QTest::mouseClick(shown.cmdClose, Qt::LeftButton);
        else if (how == "esc") QTest::keyClick(shown.ListView1->view(), Qt::Key_Escape);
        else shown.close();
        // The window counts as unloaded at once, while its deletion is still pending. That is why
        // `shown` can be read here, and why the deferred deletes must run after these checks.
        EXPECT_FALSE(frmShowList::isLoaded()) << c.how;
        EXPECT_EQ(shown.ListView1->ListItems().Count(), 0) << c.how;   // unloading removes the rows
        processDeferredDeletes();
    }
    EXPECT_TRUE(boxes.records().isEmpty());
}

TEST_F(ShowList, SaveAsAnswersThePathOrNothing)
{
    QTemporaryDir dir;
    // This file is never created, so saving to it must not raise the replace question. Only
    // old.jpg exists on disk.
    const QString fresh = dir.filePath(QStringLiteral("photo.jpg"));
    const QString existing = dir.filePath(QStringLiteral("old.jpg"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString filter = QStringLiteral("JPEG pictures|*.jpg|All files|*.*");

    // An empty replaceAnswer means that no question is expected. Answering No gives the same empty
    // path as cancelling the dialog.
    struct Case { ui::SaveFileResult dialog; std::optional<int> replaceAnswer; QString expected; } cases[] = {
        {{true, false, fresh, {}}, std::nullopt, fresh},
        {{false, true, {}, {}}, std::nullopt, QString()},                 // cancelled: nothing saved
        {{true, false, existing, {}}, ui::vbYes, existing},               // an existing file is replaced only when confirmed
        {{true, false, existing, {}}, ui::vbNo, QString()},
    };
    for (const auto& c : cases) {
        // A new script for each case keeps the records and the message count below to that case
        // alone.
        ui::BoxScript script;
        script.answerSaveFile(c.dialog);
        // Queued after the file dialog's answer, since the question comes only once a path has
        // been chosen.
        if (c.replaceAnswer) script.answer(*c.replaceAnswer);
        EXPECT_EQ(CommonDlgs::ShowSaveFileDialog(dir.path(), QStringLiteral("photo.jpg"), filter, QStringLiteral("jpg")), c.expected)
            << c.dialog.path.toStdString();
        // Stops the test before first() is called on an empty list.
        ASSERT_FALSE(script.records().isEmpty());
        EXPECT_EQ(script.records().first().kind, ui::BoxRecord::SaveFile);
        EXPECT_EQ(script.records().first().title, QStringLiteral("Save As"));
        EXPECT_EQ(script.messages().size(), c.replaceAnswer ? 1 : 0);
    }
}

TEST_F(ShowList, SaveAsFailureIsReportedNotTakenForACancel)
{
    boxes.answerSaveFile({false, false, {}, QStringLiteral("The folder /nowhere cannot be written.")});
    core::ErrorFrame frame(QStringLiteral("frmPerson.mnuSavePictureAs_Click"));
    // A cancel would assign an empty text here. The value survives only if the call throws before
    // the assignment.
    QString path = QStringLiteral("unchanged");
    // The frame catches the exception and reports it under the name it was given, so the test
    // continues after run().
    frame.run([&](core::Step& step) {
        step(1);
        path = CommonDlgs::ShowSaveFileDialog(QStringLiteral("/nowhere"), QStringLiteral("photo.jpg"), QStringLiteral("JPEG|*.jpg"), QString());
    });
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("frmPerson.mnuSavePictureAs_Click")});
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("cannot be written")));

    // A proposed name longer than the dialog's buffer is refused before anything is shown.
    ui::BoxScript script;
    // There is no error frame around this call, so the exception reaches the test directly.
    EXPECT_THROW(CommonDlgs::ShowSaveFileDialog(QString(), QString(261, QLatin1Char('a')), QString(), QString()), platform::ComError);
    EXPECT_TRUE(script.records().isEmpty());
}
