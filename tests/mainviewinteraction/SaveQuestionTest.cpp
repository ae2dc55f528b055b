// The save question before the person shown in the docked editor changes, asked by every way of
// going elsewhere, and what stays shown after each answer.
#include "mainviewinteraction/InteractionFixture.h"

#include "platform/controls/Toolbar.h"
#include "platform/window/Window.h"

#include <functional>

using namespace interaction_test;

namespace {

// Checks that unsaved edits in the docked person editor are asked about before the operator's
// navigation replaces them, and that the editor, lists, current node and database agree with the
// answer. A test shows a person, changes the last name and queues the answer in boxes before it
// navigates, because the question comes up during the navigation. The first test crosses six ways
// of leaving with six situations. The others follow single sequences in which an earlier answer
// affects what the next press does.
class SaveQuestionTest : public InteractionTest {};

TEST_F(SaveQuestionTest, EveryWayElsewhereAsksAndOnlyCancelOrAYesThatCannotStoreStays)
{
    startOnGroup();
    const int32_t first = persons.at(0);
    const int32_t other = persons.at(1);

    // The two functions capture by reference and read the window when called, so wentOn has a
    // meaning only after go has run.
    struct Way {
        const char* name;
        std::function<void()> go;
        std::function<bool()> wentOn;   // the navigation happened
    };
    // The proof of arrival differs by way: the current node for the tree press and the search
    // results, the person shown for the three ways to another person, and an empty editor for the
    // Search button.
    const Way ways[] = {
        {"a press on another tree node", [&] { pressNode(folderKey()); },
         [&] { return window().CurrentNodeKey() == folderKey(); }},
        {"a press on another person", [&] { clickRow(other); }, [&] { return shownPerson() == other; }},
        {"Enter on another person", [&] { enterOnRow(other); }, [&] { return shownPerson() == other; }},
        {"a quick-find result", [&] { emit window().PelmarkQuickFind1->OnResult(QString::number(other)); },
         [&] { return shownPerson() == other; }},
        {"the Search button",
         [&] { emit window().tbrSearch->ButtonClick(window().tbrSearch->Buttons().Item(QStringLiteral("SEARCH"))); },
         [&] { return shownPerson() == 0; }},
        {"search results", [&] { window().QueryBuilderCallback(QStringLiteral("ResultsReady"), QString()); },
         [&] { return window().CurrentNodeKey() == QStringLiteral("SEARCH"); }},
    };
    // A row describes the edit, the reply and the expected outcome. A Yes that cannot store must
    // end like Cancel, with goesOn and stored both false.
    struct Answer {
        const char* name;
        bool change;
        int button;          // 0: no question expected
        bool missingName;
        bool personGone;     // another workstation removed the person meanwhile: the save fails
        bool goesOn;
        bool stored;
    };
    const Answer answers[] = {
        {"nothing changed", false, 0, false, false, true, false},
        {"Yes stored", true, ui::vbYes, false, false, true, true},
        {"No", true, ui::vbNo, false, false, true, false},
        {"Cancel", true, ui::vbCancel, false, false, false, false},
        {"Yes with the last name missing", true, ui::vbYes, true, false, false, false},
        {"Yes whose save fails", true, ui::vbYes, false, true, false, false},
    };
    // Read before the first round, since later rounds put this name back after a save.
    const QString storedName = hostDb().ExecuteScalar(QStringLiteral("select LastName from Users where HostUserId = ?"), {first}).toString();
    // An id that no person has, so the row can be moved there without a clash: a highest id of 240
    // gives 1240.
    const int32_t away = hostDb().ExecuteScalar(QStringLiteral("select max(HostUserId) from Users")).toInt() + 1000;
    for (const Way& way : ways) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(way.name) + ", " + answer.name);
            // A round that stayed leaves its edits in the editor. They have to go before the node
            // is pressed, or that press would ask a question for which no answer is queued.
            editor().HidePerson();
            pressNode(groupKey());
            clickRow(first);
            ASSERT_EQ(shownPerson(), first);
            if (answer.change) editor().txtPersonName[1]->setText(answer.missingName ? QString() : QStringLiteral("Changed"));
            // Cleared after the starting position is reached, so the count below covers the
            // navigation alone.
            boxes.clear();
            if (answer.button) boxes.answer(answer.button);
            // Moving the row to another id makes the save find nobody under the old one, while the
            // person's data is kept and can be moved back.
            if (answer.personGone) hostDb().Execute(QStringLiteral("update Users set HostUserId = ? where HostUserId = ?"), {away, first});

            way.go();

            // The move back has to come before the check of the name, which looks the person up by
            // the original id.
            if (answer.personGone) hostDb().Execute(QStringLiteral("update Users set HostUserId = ? where HostUserId = ?"), {first, away});
            const QString lastName =
                hostDb().ExecuteScalar(QStringLiteral("select LastName from Users where HostUserId = ?"), {first}).toString();
            EXPECT_EQ(lastName, answer.stored ? QStringLiteral("Changed") : storedName);
            // Puts the name back for the next round, which again compares with storedName.
            hostDb().Execute(QStringLiteral("update Users set LastName = ? where HostUserId = ?"), {storedName, first});

            // Exactly one question is allowed, even where a way involves both a press and a change
            // of selection.
            EXPECT_EQ(saveQuestions(), answer.button ? 1 : 0);
            EXPECT_EQ(boxes.texts().contains(text(1359)), answer.missingName);
            EXPECT_EQ(way.wentOn(), answer.goesOn);
            if (!answer.goesOn) {
                // The person stays with the edits, its credentials and its row selected.
                EXPECT_EQ(shownPerson(), first);
                // This holds after a failed Yes as well as after Cancel: an attempt to save must
                // not mark the edits as stored.
                EXPECT_TRUE(editor().HasRecordChanged());
                EXPECT_TRUE(credentials().Visible());
                ASSERT_EQ(people().SelectedItems().size(), 1);
                EXPECT_EQ(people().SelectedItem().Tag().toInt(), first);
            }
            // Even the save that finds no person must not end in a reported procedure error.
            EXPECT_TRUE(reportedProcedures(boxes).isEmpty()) << reportedProcedures(boxes).join(QStringLiteral(", ")).toStdString();
            if (answer.stored) {
                editor().HidePerson();
                pressNode(groupKey());
            }
        }
    }
}

TEST_F(SaveQuestionTest, NoDropsTheEditsBeforeGoingOn)
{
    startOnGroup();
    const int32_t first = persons.at(0);
    // The row's text is the last name, so one value serves for the check of the database and of
    // the list.
    const QString stored = rowOf(first).Text();
    showChangedPerson(first);
    boxes.answer(ui::vbNo);
    clickRow(persons.at(1));
    EXPECT_EQ(shownPerson(), persons.at(1));
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select LastName from Users where HostUserId = ?"), {first}).toString(), stored);
    // The list must not have taken over the edited name either.
    EXPECT_EQ(rowOf(first).Text(), stored);
}

TEST_F(SaveQuestionTest, CancelOnATreePressKeepsTheListedNodeUntilTheNextPress)
{
    startOnGroup();
    const QString caption = window().windowTitle();
    const QVector<int32_t> listed = [&] {
        QVector<int32_t> tags;
        for (int i = 1; i <= people().ListItems().Count(); ++i) tags << people().ListItems().Item(i).Tag().toInt();
        return tags;
    }();
    showChangedPerson(persons.at(0));

    boxes.answer(ui::vbCancel);
    // The right button is used because it would otherwise bring up the node's menu, which the loop
    // over the box records rules out.
    pressNode(folderKey(), Qt::RightButton);
    // The tree moved its selection, nothing else did; no menu.
    EXPECT_EQ(tree().SelectedItem().Key(), folderKey());
    // From here on the node selected in the tree and the node listed differ, and the rest of the
    // test depends on that difference.
    EXPECT_EQ(window().CurrentNodeKey(), groupKey());
    EXPECT_EQ(window().windowTitle(), caption);
    EXPECT_EQ(people().ListItems().Count(), listed.size());
    EXPECT_EQ(shownPerson(), persons.at(0));
    for (const auto& record : boxes.records()) EXPECT_NE(record.kind, ui::BoxRecord::Popup);

    // Other callers cannot change the node either until the next press.
    window().SelectNode(tree().Nodes().Item(folderKey()));
    // The folder is already the tree's selected node, yet selecting it from code must not list it.
    EXPECT_EQ(window().CurrentNodeKey(), groupKey());
    EXPECT_EQ(people().ListItems().Count(), listed.size());

    // A new person from the add row belongs to the group listed, not to the folder pressed.
    boxes.answer(ui::vbCancel);
    // The edits survived the first Cancel, so the add row asks again and needs an answer of its
    // own.
    clickRow(mPublic::PRT_AddPerson);
    EXPECT_EQ(shownPerson(), persons.at(0));
    // Undo drops the edits, so the second click on the add row goes through without a question.
    editor().cmdUndo_Click();
    clickRow(mPublic::PRT_AddPerson);
    EXPECT_EQ(shownPerson(), -99);
    EXPECT_EQ(editor().State().NewRecordGroupId, group);
    // A folder of 0 shows that the group listed was used, although the tree has the folder
    // selected.
    EXPECT_EQ(editor().State().NewRecordFolderId, 0);
    // An edit of the blank person gives the next press something to ask about.
    editor().txtPersonName[1]->setText(QStringLiteral("Newcomer"));

    // The next press, answered No, lists the node pressed.
    boxes.answer(ui::vbNo);
    pressNode(folderKey());
    EXPECT_EQ(window().CurrentNodeKey(), folderKey());
    EXPECT_EQ(shownPerson(), 0);
    EXPECT_FALSE(credentials().Visible());
}

TEST_F(SaveQuestionTest, SearchResultsReachTheListAfterACancelledPress)
{
    startOnGroup();
    showChangedPerson(persons.at(0));
    boxes.answer(ui::vbCancel);
    pressNode(folderKey());
    ASSERT_EQ(window().CurrentNodeKey(), groupKey());
    // The search's own question answered No: the results are listed although the node stays.
    boxes.answer(ui::vbNo);
    // The reason is in lower case here and in mixed case in the first test, so its comparison must
    // ignore case.
    window().QueryBuilderCallback(QStringLiteral("resultsready"), QString());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tessivar - ") + tree().Nodes().Item(QStringLiteral("SEARCH")).FullPath());
    // Persons have positive tags, so this rules out special rows such as the unassigned row, -1,
    // and the guest row, -2.
    for (int i = 1; i <= people().ListItems().Count(); ++i) EXPECT_GT(people().ListItems().Item(i).Tag().toInt(), 0);
    EXPECT_EQ(shownPerson(), 0);

    // Any other reason does nothing.
    pressNode(groupKey());
    const int rows = people().ListItems().Count();
    window().QueryBuilderCallback(QStringLiteral("Cancelled"), QString());
    EXPECT_EQ(window().CurrentNodeKey(), groupKey());
    EXPECT_EQ(people().ListItems().Count(), rows);
}

} // namespace

namespace {

// On screen the question's box takes the release of the press, so no click follows the press.
TEST_F(SaveQuestionTest, AnAnsweredPressActsWithoutTheClickThatTheBoxTook)
{
    startOnGroup();
    const int32_t other = persons.at(1);
    showChangedPerson(persons.at(0));
    boxes.answer(ui::vbNo);
    const QPoint row = people().view()->viewport()->mapTo(&people(), pointOfRow(other));
    // The signal takes twips relative to the list, so the viewport point is mapped and then
    // scaled: at 96 dpi a pixel is 15 twips and 20 pixels become 300. No release or click follows,
    // so the press alone has to select and load the person.
    emit people().MouseDown(controls::vbLeftButton, 0, row.x() * platform::window::twipsPerPixelX(),
                            row.y() * platform::window::twipsPerPixelY());
    EXPECT_EQ(shownPerson(), other);
    ASSERT_EQ(people().SelectedItems().size(), 1);
    EXPECT_EQ(people().SelectedItem().Tag().toInt(), other);

    // The person is already shown without edits, so this click asks nothing and the new edit
    // prepares the same check for the tree.
    showChangedPerson(other);
    boxes.answer(ui::vbNo);
    const QPoint node = viewportPointOf(folderKey());
    const QPoint inTree = tree().view()->viewport()->mapTo(&tree(), node);
    emit tree().MouseDown(controls::vbLeftButton, 0, inTree.x() * platform::window::twipsPerPixelX(),
                          inTree.y() * platform::window::twipsPerPixelY());
    // The tree's press also has to finish the navigation by itself, with the folder listed and the
    // editor empty.
    EXPECT_EQ(window().CurrentNodeKey(), folderKey());
    EXPECT_EQ(shownPerson(), 0);
}

} // namespace
