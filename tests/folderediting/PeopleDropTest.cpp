// Persons dragged from the people list onto the tree: the drag data and its refusals, the feedback over
// each kind of node, the move or copy by where the nodes stand, and the lock test at the drop.
#include "FolderEditingFixture.h"

#include "host/Operators.h"
#include "host/StandInHost.h"
#include "mainview/PeopleDrop.h"
#include "platform/controls/DataObject.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gmock/gmock.h>

namespace {

// The fixture puts a people list beside the tree and calls the drag functions directly, with no
// real mouse events. Tests fill the list with listRows, pack an entry with dataFor, and turn a
// node key into tree coordinates with at, which over and drop pass on to PeopleDragOver and
// PeopleDragDrop.
class PeopleDropTest : public FolderEditingFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the tree used below comes from it. A fatal failure there
        // only leaves the base's SetUp, so without the check this one would carry on with a
        // half-built fixture.
        FolderEditingFixture::SetUp();
        if (HasFatalFailure()) return;
        // The tree needs a size, a layout and open branches: a row under a collapsed parent has no
        // rectangle, and at() could not aim at it.
        tree->resize(400, 900);
        tree->show();
        // Node numbers run from 1 up to and including Count.
        for (int i = 1; i <= tree->Nodes().Count(); ++i) tree->Nodes().Item(i).setExpanded(true);
        people = std::make_unique<controls::ListView>();
        people->setMultiSelect(true);
        // The choice of move or copy answers what the test queued.
        onOtherModal = [this](QDialog* dialog) {
            // Each prompt uses up one queued answer. With nothing queued button 0 is clicked, the
            // answer the cancel case below uses, so an unexpected prompt cannot hang the test.
            if (auto* w = qobject_cast<frmMultiChoice*>(dialog)) {
                choicePrompts << w->windowTitle();
                w->cmdbutton_Click(choices.isEmpty() ? 0 : choices.takeFirst());
            }
            return 1;
        };
    }
    void TearDown() override
    {
        // The list goes before the base takes its own fixture down.
        people.reset();
        FolderEditingFixture::TearDown();
    }

    // Rows with these Tags; the selected ones marked.
    void listRows(const QVector<int32_t>& tags, const QVector<int32_t>& selected)
    {
        // Clearing first lets a test call this again for a fresh list, without rows or selections
        // left over.
        people->ListItems().Clear();
        for (const int32_t tag : tags) {
            controls::ListItem item = people->ListItems().Add(0, {}, QStringLiteral("Row %1").arg(tag));
            item.setTag(tag);
            item.setSelected(selected.contains(tag));
        }
    }

    // The middle of a node's row, in twips of the tree.
    QPointF at(const QString& key)
    {
        QTreeWidget* v = tree->view();
        const QString text = node(key).Text();
        for (QTreeWidgetItemIterator it(v); *it; ++it) {
            // Rows are matched by their text, not their key, so a node tested here needs a text no
            // earlier row has.
            if ((*it)->text(0) != text) continue;
            // visualItemRect is relative to the viewport, while the drag functions take positions
            // in the tree. The centre is therefore mapped to the tree first and only then turned
            // into twips: at 15 twips per pixel, pixel 100 becomes 1500.
            const QPoint centre = v->viewport()->mapTo(tree.get(), v->visualItemRect(*it).center());
            return {centre.x() * platform::window::twipsPerPixelX(), centre.y() * platform::window::twipsPerPixelY()};
        }
        // This failure is not fatal. The caller goes on with the point 0,0, so later failures in
        // the same test may only follow from this one.
        ADD_FAILURE() << "no row for " << key.toStdString();
        return {};
    }

    // The entry is one string with the source node's key first and the person numbers after it, as
    // in "PF1,1044,1051". It travels as a file name, though it names no file.
    controls::DataObject dataFor(const QString& entry)
    {
        controls::DataObject data;
        // The empty value only declares the format; the content goes into Files afterwards.
        data.SetData(QVariant(), controls::vbCFFiles);
        data.Files().append(entry);
        return data;
    }
    int over(controls::DataObject& data, const QString& key)
    {
        // An empty key stands for a point below the last row. At 15 twips per pixel 17000 is about
        // pixel 1133, beyond the tree's height of 900.
        const QPointF p = key.isEmpty() ? QPointF(100, 17000) : at(key);
        // Starting from -1, which is neither None nor Move, shows up a handler that leaves the
        // effect unset.
        int effect = -1;
        mainview::PeopleDragOver(*tree, data, effect, p.x(), p.y());
        return effect;
    }
    void drop(const QString& entry, const QString& key)
    {
        controls::DataObject data = dataFor(entry);
        const QPointF p = at(key);
        int effect = controls::vbDropEffectMove;
        mainview::PeopleDragDrop(*tree, data, effect, p.x(), p.y());
    }

    std::unique_ptr<controls::ListView> people;
    // Answers for the move or copy prompt, taken from the front: 1 moves, 2 copies, 0 cancels.
    QVector<int16_t> choices;
    QStringList choicePrompts;
};

TEST_F(PeopleDropTest, TheDragCarriesTheListedNodeAndTheSelectedPersonsOnly)
{
    select("PF1");
    // Row 1045 is listed but not selected and -99 is selected but special, so both must be missing
    // from the entry.
    listRows({-99, -98, 1044, 1045, 1051}, {-99, 1044, 1051});
    controls::DataObject data;
    int allowed = -1;
    mainview::StartPeopleDrag(*people, tree->SelectedItem(), data, allowed);
    EXPECT_EQ(allowed, controls::vbDropEffectMove);
    EXPECT_TRUE(data.GetFormat(controls::vbCFFiles));
    EXPECT_EQ(data.Files(), QStringList{"PF1,1044,1051"});
    EXPECT_FALSE(people->ListItems().Item(1).Selected()) << "the special row is unselected";

    // Special rows only: no drag.
    listRows({-99, -98, 1044}, {-99, -98});
    controls::DataObject none;
    // allowed still holds Move from the first call, so the None expected next must be written by
    // this one.
    mainview::StartPeopleDrag(*people, tree->SelectedItem(), none, allowed);
    EXPECT_EQ(allowed, controls::vbDropEffectNone);
    EXPECT_TRUE(none.Files().isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(PeopleDropTest, NoDragWithoutTheRightsOrWithALockedPerson)
{
    const int32_t a = addPerson("A", {"PG2"});
    const int32_t b = addPerson("B", {"PG2"});
    const int32_t c = addPerson("C", {"PG2"});
    select("PG2");
    listRows({a, b, c}, {a, b, c});

    auto other = otherWorkstation();
    // Only the last of the three persons is locked, yet the whole drag is refused and the box
    // names just that one.
    other->LockComponent(16, c);
    controls::DataObject data;
    int allowed = -1;
    mainview::StartPeopleDrag(*people, tree->SelectedItem(), data, allowed);
    EXPECT_EQ(allowed, controls::vbDropEffectNone);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("The following people are currently locked. Drag cancelled.\r\n"
                                                        "\r\nPersonID %1 is in-use by %2 on WS-TWO")
                                             .arg(c)
                                             .arg(other->OperatorName())});
    // With the lock gone, only the missing right can stop the second attempt.
    other->ReleaseAllLocks();

    boxes.clear();
    host::operators::setSubPermission(hostDb(), options.settings.operatorId, 16, "Groups", false);
    mainview::StartPeopleDrag(*people, tree->SelectedItem(), data, allowed);
    EXPECT_EQ(allowed, controls::vbDropEffectNone);
    // Both attempts used the same data object, so an entry left by either would show here.
    EXPECT_TRUE(data.Files().isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty()) << "missing rights stop the drag silently";
}

TEST_F(PeopleDropTest, FeedbackOffersTheMoveOnlyOverOtherGroupsAndFolders)
{
    struct Case {
        const char* entry;
        const char* over;   // "" for empty tree space
        int effect;
    } cases[] = {
        {"PF1,9001", "PF9", controls::vbDropEffectMove}, {"PF1,9001", "PG3", controls::vbDropEffectMove},
        {"PG1,9001", "PF1", controls::vbDropEffectMove}, {"PF1,9001", "PF1", controls::vbDropEffectNone},
        {"PF1,9001", "PG1", controls::vbDropEffectNone}, {"PF1,9001", "ROOT", controls::vbDropEffectNone},
        {"PF1,9001", "SEARCH", controls::vbDropEffectNone}, {"PF1,9001", "", controls::vbDropEffectNone},
        {"SEARCH,9001", "PF9", controls::vbDropEffectNone}, {"ROOT,9001", "PF9", controls::vbDropEffectNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " over " + c.over);
        controls::DataObject data = dataFor(c.entry);
        EXPECT_EQ(over(data, c.over), c.effect);
        // The highlight must follow the effect, and the cases share one tree. The third leaves PF1
        // highlighted; the fourth points at PF1 again, now as its own source, and must clear it.
        EXPECT_EQ(tree->DropHighlight() ? tree->DropHighlight().Key() : QString(),
                  c.effect == controls::vbDropEffectMove ? QString(c.over) : QString());
    }
    // Data of another kind is never offered.
    controls::DataObject text;
    // The text is a valid entry, so only its format can be the reason for the refusal.
    text.SetData(QStringLiteral("PF1,9001"), controls::vbCFText);
    EXPECT_EQ(over(text, "PF9"), controls::vbDropEffectNone);
}

TEST_F(PeopleDropTest, WhereTheNodesStandDecidesBetweenMoveAndCopy)
{
    // A row uses either answers with a question number, or choice with question 0. The after lists
    // can hold more than the target: a copy to PF9 also brings PG3, and one to PF3 also brings
    // PF1. They are compared in order, so they stand sorted by key whatever the order in start.
    struct Case {
        const char* what;
        QStringList start;
        const char* source;
        const char* target;
        QVector<int> answers;    // message box answers
        QVector<int16_t> choice; // the two-choice prompt's answer
        int question;            // the Yes/No question asked, 0 for the two-choice prompt
        QStringList after;
        bool logged;
    } cases[] = {
        {"from everyone: copy", {}, "PG1", "PF9", {ui::vbYes}, {}, 3354, {"PF9", "PG3"}, true},
        {"from everyone, No", {}, "PG1", "PF9", {ui::vbNo}, {}, 3354, {}, false},
        {"from a group to its folder: copy", {"PG2"}, "PG2", "PF3", {ui::vbYes}, {}, 3354, {"PF1", "PF3", "PG2"}, true},
        {"from a folder up to its group: move", {"PG2", "PF1", "PF3"}, "PF3", "PG2", {ui::vbYes}, {}, 3353,
         {"PF1", "PG2"}, true},
        {"siblings, move", {"PG2", "PF1", "PF2"}, "PF2", "PF3", {}, {1}, 0, {"PF1", "PF3", "PG2"}, true},
        {"siblings, copy", {"PG2", "PF1", "PF2"}, "PF2", "PF3", {}, {2}, 0, {"PF1", "PF2", "PF3", "PG2"}, true},
        {"siblings, cancel", {"PG2", "PF1", "PF2"}, "PF2", "PF3", {}, {0}, 0, {"PF1", "PF2", "PG2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        choicePrompts.clear();
        // Two new persons per case keep the memberships of one case out of the next, and show that
        // a drop treats everyone it carries alike.
        const int32_t first = addPerson(c.what, c.start);
        const int32_t second = addPerson(c.what, c.start);
        for (const int a : c.answers) boxes.answer(a);
        choices = c.choice;
        // Events pile up over the cases, so only the growth counts.
        const int before = events({1211}).size();
        drop(QStringLiteral("%1,%2,%3").arg(c.source).arg(first).arg(second), c.target);

        // The two ways of asking exclude each other: a drop that shows the Yes/No box must not
        // open the prompt, and the reverse.
        if (c.question) {
            EXPECT_EQ(boxes.texts(), QStringList{text(c.question)});
            EXPECT_EQ(ui::buttonsOf(boxes.messages()[0].style), ui::vbYesNo);
            EXPECT_EQ(ui::iconOf(boxes.messages()[0].style), 0);
            EXPECT_TRUE(choicePrompts.isEmpty());
        } else {
            EXPECT_EQ(choicePrompts, QStringList{ui::applicationTitle()});
            EXPECT_TRUE(boxes.texts().isEmpty());
        }
        EXPECT_EQ(membershipsOf(first), c.after);
        EXPECT_EQ(membershipsOf(second), c.after);
        // One event covers the whole drop, though two persons were carried. A No or a cancel logs
        // nothing.
        EXPECT_EQ(events({1211}).size(), before + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_EQ(lastOf(events({1211})), QStringLiteral("1211|%1|Persons|0|2").arg(text(661)));
        }
        // The highlight must also go when the user declined.
        EXPECT_FALSE(tree->DropHighlight());
    }
}

TEST_F(PeopleDropTest, ThePersonsAreTestedForLocksAgainAtTheDrop)
{
    const int32_t a = addPerson("A", {"PG2", "PF1", "PF2"});
    const int32_t b = addPerson("B", {"PG2", "PF1", "PF2"});
    // Since the drag began, another workstation has opened one of them.
    auto other = otherWorkstation();
    other->LockComponent(16, b);
    // Move is queued although no prompt should come. If the lock were overlooked, the drop would
    // go through to PF3 and the checks below would fail.
    choices = {1};
    drop(QStringLiteral("PF2,%1,%2").arg(a).arg(b), "PF3");

    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("The following people are currently locked. Drag cancelled.\r\n"
                                                        "\r\nPersonID %1 is in-use by %2 on WS-TWO")
                                             .arg(b)
                                             .arg(other->OperatorName())});
    // The lock test comes before the question, so nobody is asked about a drop that cannot happen.
    EXPECT_TRUE(choicePrompts.isEmpty());
    // The first person is not locked but stays put too: one lock stops the drop for all.
    EXPECT_EQ(membershipsOf(a), QStringList({"PF1", "PF2", "PG2"}));
    EXPECT_EQ(membershipsOf(b), QStringList({"PF1", "PF2", "PG2"}));
    EXPECT_TRUE(events({1211, 1213}).isEmpty());
}

} // namespace
