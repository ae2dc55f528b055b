// The host's function definition controller behind the dialog, over the demo site: the catalogue it
// offers, the frame each kind of function shows, the definition it writes into the function, the
// definitions it refuses, and an existing function shown as it stands.
#include "TestFunctions.h"
#include "core/AppState.h"
#include "lifecycle/frmDefineFunction.h"
#include "platform/controls/ListView.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"
#include "support/RecordingEditor.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace functiondefinition_test;
using testsupport::processDeferredDeletes;

namespace {

// Returns the entries in the order shown, so a comparison checks order and repeats as well as
// content.
QStringList texts(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
    return out;
}

// Takes every row, selected or not, in the order shown.
QStringList texts(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
}

// A plain copy of one controller entry of a function. Zone and zoneName do not always hold a zone:
// for an indexed command or a threat level they carry its number and its text.
struct Entry {
    int32_t controller;
    QString controllerName;
    int zone;
    QString zoneName;
    int32_t deadman;
    // Lets whole vectors of entries be compared in one expectation, order included.
    bool operator==(const Entry& o) const
    {
        return controller == o.controller && controllerName == o.controllerName && zone == o.zone && zoneName == o.zoneName &&
               deadman == o.deadman;
    }
    // GoogleTest finds this by argument lookup and uses it when a comparison fails; otherwise it
    // would print the raw bytes.
    friend void PrintTo(const Entry& e, std::ostream* os)
    {
        *os << "{" << e.controller << " " << e.controllerName.toStdString() << ", " << e.zone << " " << e.zoneName.toStdString()
            << ", " << e.deadman << "}";
    }
};

// Keeps the order of the function's collection, so the expected entries must be listed in the
// order in which Apply writes them.
QVector<Entry> entriesOf(const hostapi::CredentialFunction& f)
{
    QVector<Entry> out;
    for (const auto& e : f.Controllers()) out.append({e->ControllerID, e->ControllerName, int(e->Zone), e->ZoneName, e->DeadmanTime});
    return out;
}

// Drives the dialog with the controller the host registers itself, so choices pass through the
// real lists and Apply writes into a real function object. A test opens the dialog with a
// function, operates its controls, presses OK through ok(), and then reads the function and the
// recorded answers.
class FunctionDefinition : public HostFixture {
public:
    void SetUp() override
    {
        HostFixture::SetUp();
        core::ResetAppStateForTests();
        connectComponent();
        // A new collection for each test; within one test it is shared by all openings, which is
        // what the check for repeats works on.
        functions = std::make_shared<hostapi::CredentialFunctionCollection>();
    }
    void TearDown() override
    {
        // The dialog must be gone before the state it uses is reset.
        frmDefineFunction::Unload();
        processDeferredDeletes();
        core::ResetAppStateForTests();
        HostFixture::TearDown();
    }
    frmDefineFunction& open(std::shared_ptr<TestFunction> f, bool isNew = true)
    {
        // Kept by the fixture so that a test can read what was written after the dialog has
        // closed. Each opening replaces it.
        function = std::move(f);
        frmDefineFunction& w = frmDefineFunction::instance();
        w.setNTConnection(core::g_NTConnection);
        w.setDBConnection(core::g_DBConnection);
        w.setParent(&editor);
        w.setCurrentFunction(function);
        w.setExistingFunctionCollection(functions);
        w.setIsNew(isNew);
        w.setIsFunctionGroup(false);
        w.ShowModeless();
        return w;
    }
    // Picks an entry as the operator does, which the dialog forwards.
    static void choose(QComboBox* combo, const QString& text)
    {
        // The match is exact and takes case into account. When it fails, the assertion leaves only
        // this helper, so the calling test runs on with the old choice.
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString() << " in " << combo->objectName().toStdString();
        // Setting the index does not send activated, which Qt keeps for the user's own choices.
        // The signal is therefore emitted by hand, after the index, so that the handler finds the
        // new entry.
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
    void chooseFunction(frmDefineFunction& w, const QString& category, const QString& name)
    {
        // The category comes first because choosing it fills the function list; before that the
        // list is empty and the second choice would fail.
        choose(w.CmbFunctionDef[0], category);
        choose(w.CmbFunctionDef[1], name);
    }
    void addPair(frmDefineFunction& w, const QString& controller, const QString& zone)
    {
        // The controller comes first because the zones on offer are those of the chosen
        // controller. The pair counts only after the click on Add.
        choose(w.cmbController, controller);
        choose(w.cmbControlZone, zone);
        w.cmdAdd->click();
    }
    static void selectControllers(frmDefineFunction& w, const QStringList& names)
    {
        // Each name must be in the list of all controllers, as first() on an empty result is not
        // allowed. A name already moved to the selection is no longer found there.
        for (const QString& name : names) w.lstControllers[1]->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        // One click moves all the rows selected above.
        w.cmdMoveController[0]->click();
    }
    // OK: true when the dialog closed with the definition accepted.
    bool ok(frmDefineFunction& w)
    {
        // Clears older messages, so any text found afterwards comes from this press.
        boxes.clear();
        // The editor is answered only when a definition is accepted, so one more answer than
        // before means success. Comparing counts works even if earlier answers were not cleared.
        const int before = editor.defineFunctions.size();
        w.OKButton->click();
        return editor.defineFunctions.size() > before;
    }

    std::shared_ptr<hostapi::CredentialFunctionCollection> functions;
    std::shared_ptr<TestFunction> function;
    RecordingEditor editor;
};

} // namespace

TEST_F(FunctionDefinition, OffersTheSitesCategoriesAndFunctions)
{
    // Function index 0 means that no function has been chosen yet.
    frmDefineFunction& w = open(makeFunction("0", 0, {}));
    // Only categories that hold a function; none is chosen for a new function.
    EXPECT_EQ(texts(*w.CmbFunctionDef[0]), (QStringList{"Special", "Access", "Control", "Advanced"}));
    EXPECT_EQ(w.CmbFunctionDef[0]->currentIndex(), -1);
    EXPECT_EQ(w.CmbFunctionDef[1]->count(), 0);
    // isVisibleTo asks for the state relative to the dialog, so the result does not depend on
    // whether the window itself is on screen.
    for (QFrame* f : {w.fraControlZone, w.fraSingleParm, w.fraSingleParmController}) EXPECT_FALSE(f->isVisibleTo(&w));
    choose(w.CmbFunctionDef[0], QStringLiteral("Advanced"));
    EXPECT_EQ(texts(*w.CmbFunctionDef[1]), (QStringList{"Deadman", "Indexed Command", "Set Threat Level"}));

    // Several functions share a frame, and the label tells them apart. It is null for the zone
    // frame, where the deadman box is checked instead.
    struct Case { const char* category; const char* function; QFrame* frame; const char* label; } cases[] = {
        {"Access", "Access", w.fraSingleParm, "Door Group:"},
        {"Special", "Execute Function Group", w.fraSingleParm, "Function Group:"},
        {"Control", "Unlock Zone", w.fraControlZone, nullptr},
        {"Advanced", "Deadman", w.fraControlZone, nullptr},
        {"Advanced", "Indexed Command", w.fraSingleParmController, "Indexed Command:"},
        {"Advanced", "Set Threat Level", w.fraSingleParmController, "Threat Level:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        chooseFunction(w, QString::fromUtf8(c.category), QString::fromUtf8(c.function));
        // True for one frame and false for the other two, so a frame left over from the case
        // before is caught.
        for (QFrame* f : {w.fraControlZone, w.fraSingleParm, w.fraSingleParmController}) EXPECT_EQ(f->isVisibleTo(&w), f == c.frame);
        if (c.frame == w.fraSingleParm) {
            EXPECT_EQ(w.lblOptionalParm->text(), QString::fromUtf8(c.label));
        } else if (c.frame == w.fraSingleParmController) {
            EXPECT_EQ(w.lblSingleParm->text(), QString::fromUtf8(c.label));
        } else {
            // Unlock Zone and Deadman use the same frame; the time box belongs to Deadman alone
            // and must be hidden again for the others.
            EXPECT_EQ(w.txtDeadmantime->isVisibleTo(&w), std::string(c.function) == "Deadman");
        }
    }
    // The loop ended on another function, so Access is chosen again to fill this combo with door
    // groups. A master group is marked by the prefix in its text.
    chooseFunction(w, QStringLiteral("Access"), QStringLiteral("Access"));
    EXPECT_EQ(texts(*w.CmbOptionalParm), (QStringList{"All Doors", "Office Doors", "Warehouse Doors", "(Master) Site Wide"}));
    chooseFunction(w, QStringLiteral("Advanced"), QStringLiteral("Set Threat Level"));
    EXPECT_EQ(texts(*w.cmbsingleParmThreatLevel), (QStringList{"Low", "Guarded", "Elevated", "High", "Severe"}));
    EXPECT_EQ(texts(*w.lstControllers[1]), (QStringList{"Main Entrance", "Office Wing", "Warehouse"}));   // sorted
    chooseFunction(w, QStringLiteral("Control"), QStringLiteral("Unlock Zone"));
    // Only the zones of this controller are offered, with the entry for all its doors last.
    choose(w.cmbController, QStringLiteral("Warehouse"));
    EXPECT_EQ(texts(*w.cmbControlZone), (QStringList{"Warehouse Front Door", "Warehouse Rear Door", "Warehouse Side Door",
                                                     "Warehouse Loading Bay", "Warehouse All Doors"}));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(FunctionDefinition, ApplyWritesEachKindOfDefinition)
{
    // The functions below capture nothing and get the fixture and the dialog as arguments, since
    // the dialog is opened only inside the loop. The remaining members are what the function must
    // hold afterwards, and those a kind does not use must be zero, false or empty.
    struct Case {
        const char* what;
        std::function<void(FunctionDefinition&, frmDefineFunction&)> operate;
        int16_t index;
        const char* name;
        int32_t groupId;
        // Needed beside the group id because the two kinds of door group are numbered separately:
        // "All Doors" and the master group "Site Wide" both have id 1.
        bool master;
        // A function group is stored here and not in the group id. "Open All Doors" gives host
        // zone 2 and leaves the group id at 0.
        int32_t hostZone;
        const char* groupName;
        QVector<Entry> entries;
    } cases[] = {
        {"door group", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Access", "Access with Escort");
             choose(w.CmbOptionalParm, "Office Doors");
         }, 2, "Access with Escort", 2, false, 0, "Office Doors", {}},
        {"master door group", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Access", "Access");
             // The prefix is only part of the list text. It becomes the master flag, and the
             // stored name is plain "Site Wide".
             choose(w.CmbOptionalParm, "(Master) Site Wide");
         }, 1, "Access", 1, true, 0, "Site Wide", {}},
        {"function group", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Special", "Execute Function Group");
             choose(w.CmbOptionalParm, "Open All Doors");
         }, 32, "Execute Function Group", 0, false, 2, "Open All Doors", {}},
        {"controller and zone pairs", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Control", "Unlock Zone");
             // The Warehouse pair is added first with the rear door and later again with all
             // doors. The second add replaces the zone in place, so the result has two entries and
             // Warehouse stays ahead of Main Entrance.
             t.addPair(w, "Warehouse", "Warehouse Rear Door");
             t.addPair(w, "Main Entrance", "Main Entrance Front Door");
             t.addPair(w, "Warehouse", "Warehouse All Doors");   // a controller takes one zone: the last one chosen
         }, 30, "Unlock Zone", 0, false, 0, "",
         {{2, "Warehouse", 192, "Warehouse All Doors", 0}, {1, "Main Entrance", 1, "Main Entrance Front Door", 0}}},
        {"a pair removed", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Control", "Lock Zone");
             t.addPair(w, "Warehouse", "Warehouse Rear Door");
             t.addPair(w, "Office Wing", "Office Wing Side Door");
             // Rows are counted from 1, so this is the Warehouse pair, and the Office Wing pair is
             // the one left.
             w.lvwZones->ListItems().Item(1).setSelected(true);
             w.cmdRemove->click();
         }, 31, "Lock Zone", 0, false, 0, "", {{3, "Office Wing", 3, "Office Wing Side Door", 0}}},
        {"deadman", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Deadman");
             t.addPair(w, "Office Wing", "Office Wing Front Door");
             // The highest time allowed. It is typed once for the dialog and written into the
             // controller entry.
             w.txtDeadmantime->setText("65000");
         }, 28, "Deadman", 0, false, 0, "", {{3, "Office Wing", 1, "Office Wing Front Door", 65000}}},
        {"indexed command", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Indexed Command");
             // Selected here with Office Wing first, but the entries come out with Main Entrance
             // first: the order of selection is not kept.
             selectControllers(w, {"Office Wing", "Main Entrance"});
             // The number of the command goes into the zone field, here 3, and its text into the
             // zone name.
             choose(w.cmbSingleParmIndexedCmd, "Indexed Command 3");
         }, 29, "Indexed Command", 0, false, 0, "",
         {{1, "Main Entrance", 3, "Indexed Command 3", 0}, {3, "Office Wing", 3, "Indexed Command 3", 0}}},
        {"threat level, one controller taken back", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Set Threat Level");
             selectControllers(w, {"Warehouse", "Main Entrance"});
             // Moves one of the two controllers back, so only Warehouse may be written.
             w.lstControllers[0]->findItems("Main Entrance", Qt::MatchExactly).first()->setSelected(true);
             w.cmdMoveController[1]->click();
             // The fourth of the five levels, hence 4 in the zone field.
             choose(w.cmbsingleParmThreatLevel, "High");
         }, 41, "Set Threat Level", 0, false, 0, "", {{2, "Warehouse", 4, "High", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor.defineFunctions.clear();
        // A new function for each case, so no value written by the case before can hide one that
        // Apply failed to set.
        frmDefineFunction& w = open(makeFunction("3", 0, {}));
        c.operate(*this, w);
        ASSERT_TRUE(ok(w));
        EXPECT_TRUE(boxes.messages().isEmpty());
        // Not cancelled, and still new.
        EXPECT_EQ(editor.defineFunctions.last(), (RecordingEditor::DefineFunction{false, true}));
        EXPECT_EQ(function->FunctionIndex, c.index);
        EXPECT_EQ(function->FunctionName, QString::fromUtf8(c.name));
        EXPECT_EQ(function->GroupId, c.groupId);
        EXPECT_EQ(function->IsMasterDoorGroup, c.master);
        EXPECT_EQ(function->HostZone, c.hostZone);
        EXPECT_EQ(function->GroupName, QString::fromUtf8(c.groupName));
        EXPECT_EQ(entriesOf(*function), c.entries);
        // Apply fills in the definition but must leave the key as it was.
        EXPECT_EQ(function->Key, QStringLiteral("3"));
        processDeferredDeletes();
    }
}

TEST_F(FunctionDefinition, ApplyRefusesAnIncompleteDefinitionOrARepeatAndSaysWhy)
{
    // The first two functions are what later cases repeat or only just miss: door group 1 without
    // the master flag, and zone 2 of Warehouse.
    functions->Add(makeFunction("1", 1, "Access", 1, "All Doors"), "1");
    functions->Add(makeFunction("2", 30, "Unlock Zone", 0, {}, {{2, "Warehouse", 2, "Warehouse Rear Door"}}), "2");
    auto deleted = makeFunction("3", 32, "Execute Function Group");
    deleted->HostZone = 1;
    // Deleted yet still added to the collection, so the check for repeats comes across it and has
    // to pass over it.
    deleted->Delete();
    functions->Add(deleted, "3");

    // Each refused case leaves out or repeats one thing, so the message names that thing.
    struct Case {
        const char* what;
        std::function<void(FunctionDefinition&, frmDefineFunction&)> operate;
        const char* refusal;   // nullptr: accepted
    } cases[] = {
        {"no function", [](FunctionDefinition&, frmDefineFunction&) {}, "Select a function."},
        {"a category only", [](FunctionDefinition&, frmDefineFunction& w) { choose(w.CmbFunctionDef[0], "Control"); },
         "Select a function."},
        {"no door group", [](FunctionDefinition& t, frmDefineFunction& w) { t.chooseFunction(w, "Access", "Access"); },
         "Select a door group."},
        {"no function group", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Special", "Execute Function Group");
         }, "Select a function group."},
        {"no pairs", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Control", "Unlock Zone");
             choose(w.cmbController, "Warehouse");   // chosen, never added
         }, "Add at least one controller and zone."},
        {"a deadman time that is no number", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Deadman");
             t.addPair(w, "Warehouse", "Warehouse Rear Door");
             // The box lets this text stand because it begins with digits, so it is Apply that has
             // to refuse it.
             w.txtDeadmantime->setText("12ab");
         }, "Enter a deadman time of 0 to 65000 seconds."},
        {"no deadman time", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Deadman");
             t.addPair(w, "Warehouse", "Warehouse Rear Door");
             // An empty box does not count as 0, although 0 itself lies in the range.
             w.txtDeadmantime->clear();
         }, "Enter a deadman time of 0 to 65000 seconds."},
        {"no controllers", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Indexed Command");
             // The command is chosen, so the lack of a controller is the only reason to refuse.
             choose(w.cmbSingleParmIndexedCmd, "Indexed Command 1");
         }, "Select at least one controller."},
        {"no indexed command", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Indexed Command");
             selectControllers(w, {"Warehouse"});
         }, "Select an indexed command."},
        {"no threat level", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Advanced", "Set Threat Level");
             selectControllers(w, {"Warehouse"});
         }, "Select a threat level."},
        {"the same door group again", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Access", "Access");
             choose(w.CmbOptionalParm, "All Doors");
         }, "The credential already has this function for the same group or controller and zone."},
        {"the same controller and zone again", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Control", "Unlock Zone");
             // Only the second of the two pairs repeats an existing one. One match is enough to
             // refuse the whole definition.
             t.addPair(w, "Main Entrance", "Main Entrance Front Door");
             t.addPair(w, "Warehouse", "Warehouse Rear Door");
         }, "The credential already has this function for the same group or controller and zone."},
        {"the same function on another group", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Access", "Access");
             // Has the same id as the existing "All Doors", which is 1, and differs by the master
             // flag, so the comparison must take the flag into account.
             choose(w.CmbOptionalParm, "(Master) Site Wide");
         }, nullptr},
        {"another zone of the same controller", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Control", "Unlock Zone");
             // Zone 1 of Warehouse against the existing zone 2: the controller alone makes no
             // repeat.
             t.addPair(w, "Warehouse", "Warehouse Front Door");
         }, nullptr},
        {"a function deleted before does not count", [](FunctionDefinition& t, frmDefineFunction& w) {
             t.chooseFunction(w, "Special", "Execute Function Group");
             // The same host zone as the deleted function, 1, so the case would be refused if
             // deleted functions counted.
             choose(w.CmbOptionalParm, "Lockdown");
         }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the recorded answers to those of this case.
        editor.defineFunctions.clear();
        frmDefineFunction& w = open(makeFunction("9", 0, {}));
        c.operate(*this, w);
        const bool accepted = ok(w);
        if (c.refusal) {
            EXPECT_FALSE(accepted);
            // Exactly one message, so a definition is refused for its first fault and not with a
            // list.
            EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.refusal)});
            EXPECT_TRUE(frmDefineFunction::isLoaded());
            EXPECT_EQ(function->FunctionIndex, 0);   // nothing written
            EXPECT_TRUE(function->Controllers().isEmpty());
            // A refusal leaves the dialog open. It must be closed here so that the next case
            // starts from a new dialog without the old choices.
            frmDefineFunction::Unload();
        } else {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(boxes.messages().isEmpty());
        }
        processDeferredDeletes();
    }
}

TEST_F(FunctionDefinition, AnExistingFunctionIsShownAsItStandsAndEditedInPlace)
{
    // Both entries carry the same time, as the dialog has only one box for it.
    auto deadman = makeFunction("4", 28, "Deadman", 0, {},
                                {{1, "Main Entrance", 2, "Main Entrance Rear Door", 300}, {3, "Office Wing", 192, "Office Wing All Doors", 300}});
    // The function is in the collection the dialog checks, as it would be for a credential being
    // edited, so the check meets the function itself.
    functions->Add(deadman, "4");
    // The dialog gets this very object, so the changes are read from deadman later on.
    frmDefineFunction& w = open(deadman, false);
    EXPECT_EQ(w.CmbFunctionDef[0]->currentText(), QStringLiteral("Advanced"));
    EXPECT_EQ(w.CmbFunctionDef[1]->currentText(), QStringLiteral("Deadman"));
    EXPECT_TRUE(w.fraControlZone->isVisibleTo(&w));
    EXPECT_EQ(w.txtDeadmantime->text(), QStringLiteral("300"));
    ASSERT_EQ(w.lvwZones->ListItems().Count(), 2);
    // Row 2 is the second pair, counted from 1; the row's own text is the controller, and its
    // first sub-item is the zone.
    EXPECT_EQ(w.lvwZones->ListItems().Item(2).SubItems(1), QStringLiteral("Office Wing All Doors"));
    // Its own entries are no repeat of itself.
    w.txtDeadmantime->setText(QStringLiteral("30"));
    // Would fail if the function were compared with itself, as its pairs have not changed.
    ASSERT_TRUE(ok(w));
    // The second flag is false because the dialog was opened for an existing function.
    EXPECT_EQ(editor.defineFunctions.last(), (RecordingEditor::DefineFunction{false, false}));
    // The single new time replaces 300 in both entries, while controllers, zones and their order
    // stay the same.
    EXPECT_EQ(entriesOf(*deadman), (QVector<Entry>{{1, "Main Entrance", 2, "Main Entrance Rear Door", 30},
                                                  {3, "Office Wing", 192, "Office Wing All Doors", 30}}));
    processDeferredDeletes();

    // One function for each kind of choice not covered above. Where makeFunction has no argument
    // for a member, such as the master flag or the host zone, a small lambda sets it and is called
    // on the spot. The combo must then show the matching entry, with the prefix for a master
    // group.
    struct Case { std::shared_ptr<TestFunction> f; std::function<void(frmDefineFunction&)> check; } shown[] = {
        {makeFunction("5", 2, "Access with Escort", 3, "Warehouse Doors"),
         [](frmDefineFunction& w) { EXPECT_EQ(w.CmbOptionalParm->currentText(), QStringLiteral("Warehouse Doors")); }},
        {[] { auto f = makeFunction("6", 1, "Access", 1, "Site Wide"); f->IsMasterDoorGroup = true; return f; }(),
         [](frmDefineFunction& w) { EXPECT_EQ(w.CmbOptionalParm->currentText(), QStringLiteral("(Master) Site Wide")); }},
        {[] { auto f = makeFunction("7", 32, "Execute Function Group", 0, "Lockdown"); f->HostZone = 1; return f; }(),
         [](frmDefineFunction& w) { EXPECT_EQ(w.CmbOptionalParm->currentText(), QStringLiteral("Lockdown")); }},
        {makeFunction("8", 41, "Set Threat Level", 0, {}, {{2, "Warehouse", 5, "Severe"}}),
         [](frmDefineFunction& w) {
             // The stored number 5 is the fifth level, so the zone field is read back as the
             // level.
             EXPECT_EQ(w.cmbsingleParmThreatLevel->currentText(), QStringLiteral("Severe"));
             EXPECT_EQ(texts(*w.lstControllers[0]), QStringList{QStringLiteral("Warehouse")});
             // A controller already chosen is taken out of the list of those still on offer.
             EXPECT_EQ(texts(*w.lstControllers[1]), (QStringList{"Main Entrance", "Office Wing"}));
         }},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.f->FunctionName.toStdString());
        frmDefineFunction& again = open(c.f, false);
        c.check(again);
        // OK is never pressed here, so the dialog has to be closed by hand before the next
        // function is shown.
        frmDefineFunction::Unload();
        processDeferredDeletes();
    }
    // Showing a function that already exists must not raise any message by itself.
    EXPECT_TRUE(boxes.messages().isEmpty());
}
