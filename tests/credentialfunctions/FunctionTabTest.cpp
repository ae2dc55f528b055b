// The functions tab: the two summaries, Add, Edit and Delete through the function definition dialog
// with the operator's rights on the function's group or controllers, and the keys of new functions.
#include "CredentialFunctionsFixture.h"

#include "core/AppState.h"
#include "lifecycle/frmDefineFunction.h"
#include "platform/controls/FlexGrid.h"
#include "support/ComponentHelpers.h"
#include "support/FlexGridInput.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QTableWidget>

namespace credentialfunctions_test {
namespace {

using host::operators::setAllowedObjects;
namespace HostObjectListType = hostapi::HostObjectListType;

// Turns a grid into one string per data row, cells joined by a bar, as in "Toggle Door
// Group|Office Doors|0". Row 0 is the header and is skipped. The last cell is the key of the
// function the row belongs to.
QStringList rowsOf(const controls::FlexGrid& grid)
{
    QStringList out;
    for (int r = 1; r < grid.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c) cells << grid.TextMatrix(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class FunctionTabTest : public CredentialFunctionsTest {
protected:
    void TearDown() override
    {
        // The dialog goes first and pending deletions are carried out at once, so that no widget
        // outlives the fixture the base class takes down next.
        frmDefineFunction::Unload();
        testsupport::processDeferredDeletes();
        CredentialFunctionsTest::TearDown();
    }
    // Picks an entry as the operator does, which the dialog forwards.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int i = combo->findText(text);
        // A missing text ends this helper, not the test that called it: the choice is simply not
        // made and the test goes on with a recorded failure.
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        // Qt emits activated() for a choice made by the user but not for setCurrentIndex(), so it
        // is emitted by hand; otherwise the dialog would not react.
        emit combo->activated(i);
    }
    // Selects a data row of a grid the way the operator does: the grid takes the focus and the row.
    void select(controls::FlexGrid& grid, int row)
    {
        // The grids lie on the second tab; a widget on a hidden page cannot take the focus.
        editor()->sstabCredential->setCurrentIndex(1);
        // Focus changes reach a widget only in the active window, and the editor remembers the
        // grid that had the focus last. Events are processed before the row is set so that this
        // has already happened.
        QApplication::setActiveWindow(editor());
        grid.table()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        grid.setRow(row);
    }
    // Null unless the dialog is both loaded and visible. isLoaded() is asked first, so instance()
    // is not called for a dialog that is not there.
    frmDefineFunction* dialog() { return frmDefineFunction::isLoaded() && frmDefineFunction::instance().isVisible() ? &frmDefineFunction::instance() : nullptr; }
};

TEST_F(FunctionTabTest, SummariesListEachKindOfFunctionInItsGrid)
{
    const int32_t id = credential();
    addFunction(id, 20, 2);                                   // door group
    addFunction(id, 1, -1, 1);                                // master door group
    addFunction(id, 32, 2);                                   // function group
    // One function gives one row per controller, and both rows carry the function's key 3. Zone
    // 192 on controller 3 is shown as "Office Wing All Doors".
    addFunction(id, 30, -1, -1, {{1, 1}, {3, 192}});          // control zones
    addFunction(id, 29, -1, -1, {{2, 3}});                    // indexed command
    addFunction(id, 41, -1, -1, {{1, 4}});                    // threat level
    // A control function without controllers still gets a row, with zone and controller left
    // blank, so that it can be selected and deleted.
    addFunction(id, 31);                                      // no controller entries
    edit(id);
    frmCredential& f = *editor();
    // The last column holds the keys 0 to 2 here and 3 to 6 in the other grid: both grids draw on
    // one collection, and the kind of function decides which of them shows it.
    EXPECT_EQ(rowsOf(*f.grdAccess), (QStringList{QStringLiteral("Toggle Door Group|Office Doors|0"),
                                                 QStringLiteral("Access|Site Wide|1"),
                                                 QStringLiteral("Execute Function Group|Open All Doors|2")}));
    EXPECT_EQ(rowsOf(*f.grdControl), (QStringList{QStringLiteral("Unlock Zone|Main Entrance Front Door|Main Entrance|3"),
                                                  QStringLiteral("Unlock Zone|Office Wing All Doors|Office Wing|3"),
                                                  QStringLiteral("Indexed Command|Indexed Command 3|Warehouse|4"),
                                                  QStringLiteral("Set Threat Level|High|Main Entrance|5"),
                                                  QStringLiteral("Lock Zone|||6")}));
    EXPECT_TRUE(f.cmdFunction[1]->isEnabled());
    EXPECT_TRUE(f.cmdFunction[2]->isEnabled());
}

TEST_F(FunctionTabTest, EditAndDeleteNeedASelectedRow)
{
    const int32_t id = credential();
    addFunction(id, 20, 2);
    edit(id);
    frmCredential& f = *editor();
    // No grid has had the focus yet.
    f.cmdFunction[1]->click();
    f.cmdFunction[2]->click();
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Invalid Function entry detected: missing function data"),
                                          QStringLiteral("Invalid Function entry detected: missing function data."
                                                         " Cannot delete function.")}));
    EXPECT_TRUE(s().m_DataChanged);
    // The grid's header row is current: nothing happens at all.
    boxes.clear();
    // Taking the focus marks this grid as the selected one even though the header is its current
    // row, so the clicks no longer report missing data but have no function to act on.
    select(*f.grdAccess, 0);
    EXPECT_EQ(s().m_SelectedSummaryGrid, 1);
    f.cmdFunction[1]->click();
    f.cmdFunction[2]->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(function(1)->IsDeleted());
    select(*f.grdControl, 0);
    EXPECT_EQ(s().m_SelectedSummaryGrid, 2);
}

// Edit and Delete of a group function ask the operator's door groups or master door groups; Delete of a
// control function asks every one of its controllers, Edit of it asks nothing.
TEST_F(FunctionTabTest, RightsOnTheGroupOrControllersDecideEditAndDelete)
{
    struct Case {
        const char* what;
        int function, hostZone, master;
        std::initializer_list<Entry> entries;
        // What the operator may use in this case. The lists that should not matter are filled
        // differently on purpose: the refused door group 2 has every controller allowed, and the
        // refused master door group 1 has door group 1 allowed.
        QVector<int32_t> doorGroups, masterGroups, controllers;
        bool editOpens;
        QString deleteRefusal;   // empty: deleted
    };
    const QString controllerRefusal =
        QStringLiteral("Your Role does not have permission to delete one or more controllers defined for this function");
    const QString text3549 = QStringLiteral("Your Role does not have permission to edit functions of this door group.");
    const QString text3550 = QStringLiteral("Your Role does not have permission to delete functions of this door group.");
    // For "one controller refused" Edit opens and Delete is refused, since one forbidden
    // controller is enough. "no controllers" can be deleted with an empty list of allowed
    // controllers, as there is none to ask about.
    const Case cases[] = {
        {"door group allowed", 20, 2, -1, {}, {2}, {}, {}, true, {}},
        {"door group refused", 20, 2, -1, {}, {1, 3}, {1}, {1, 2, 3}, false, text3550},
        {"master door group allowed", 1, -1, 1, {}, {}, {1}, {}, true, {}},
        {"master door group refused", 1, -1, 1, {}, {1}, {}, {}, false, text3550},
        {"all controllers allowed", 30, -1, -1, {{1, 1}, {2, 1}}, {}, {}, {1, 2}, true, {}},
        {"one controller refused", 30, -1, -1, {{1, 1}, {2, 1}}, {}, {}, {1}, true, controllerRefusal},
        {"no controllers", 31, -1, -1, {}, {}, {}, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three lists are written in every case and before the editor opens, so no rights
        // carry over from the case before.
        setAllowedObjects(hostDb(), 1, HostObjectListType::DoorGroups, c.doorGroups);
        setAllowedObjects(hostDb(), 1, HostObjectListType::MasterDoorGroups, c.masterGroups);
        setAllowedObjects(hostDb(), 1, HostObjectListType::Controllers, c.controllers);
        const int32_t id = credential();
        addFunction(id, c.function, c.hostZone, c.master, c.entries);
        edit(id);
        frmCredential& f = *editor();
        // Functions with a group are listed in the access grid, the others in the control grid;
        // the GroupId of the loaded function tells which.
        controls::FlexGrid& grid = function(1)->GroupId > 0 ? *f.grdAccess : *f.grdControl;
        select(grid, 1);
        boxes.clear();
        f.cmdFunction[1]->click();
        if (c.editOpens) {
            ASSERT_NE(dialog(), nullptr);
            EXPECT_TRUE(boxes.texts().isEmpty());
            // The editor is disabled while the dialog is open, so it has to be closed before
            // Delete can be clicked.
            dialog()->CancelButton->click();
        } else {
            EXPECT_EQ(dialog(), nullptr);
            EXPECT_EQ(boxes.texts(), QStringList{text3549});
        }
        // Edit makes the function current even if it is then refused.
        EXPECT_EQ(s().m_CurrentFunction, function(1));
        boxes.clear();
        const int rows = grid.Rows();
        f.cmdFunction[2]->click();
        if (c.deleteRefusal.isEmpty()) {
            EXPECT_TRUE(function(1)->IsDeleted());
            // Just the header is left. The function on two controllers had two rows, and both must
            // go with it.
            EXPECT_EQ(grid.Rows(), 1);
            // With no function left to show, Edit and Delete are disabled and Add stays available.
            EXPECT_FALSE(f.cmdFunction[1]->isEnabled());
            EXPECT_FALSE(f.cmdFunction[2]->isEnabled());
            EXPECT_TRUE(f.cmdFunction[0]->isEnabled());
            EXPECT_EQ(s().m_CurrentFunction, nullptr);
        } else {
            EXPECT_EQ(boxes.texts(), QStringList{c.deleteRefusal});
            EXPECT_FALSE(function(1)->IsDeleted());
            EXPECT_EQ(grid.Rows(), rows);
        }
        // Closes the editor and carries out its deferred deletion, so that the next case opens a
        // new one with its own rights.
        frmCredential::Unload();
        testsupport::processDeferredDeletes();
    }
}

// Add opens the dialog over a disabled editor; the accepted definition joins the functions under the
// next key, deleted functions counted, and OK stores it.
TEST_F(FunctionTabTest, AddThroughTheDialogGivesTheNextKeyAndIsStored)
{
    const int32_t id = credential();
    addFunction(id, 20, 2);
    addFunction(id, 21, 3);
    edit(id);
    frmCredential& f = *editor();
    select(*f.grdAccess, 1);
    // Delete marks the function and takes its row out of the grid, but it stays in the collection
    // until the save and keeps its key.
    f.cmdFunction[2]->click();
    ASSERT_TRUE(function(1)->IsDeleted());

    // Cancelled: nothing joins, the editor is enabled again.
    f.cmdFunction[0]->click();
    ASSERT_NE(dialog(), nullptr);
    // The click returns while the dialog is still open, so the state of the busy application and
    // the disabled editor can be checked here and must be undone by both Cancel and OK.
    EXPECT_TRUE(core::AppBusy);
    EXPECT_FALSE(f.sstabCredential->isEnabled());
    dialog()->CancelButton->click();
    EXPECT_FALSE(core::AppBusy);
    EXPECT_TRUE(f.sstabCredential->isEnabled());
    // The deleted function is still one of the two.
    EXPECT_EQ(s().m_CredentialFunctions->Count(), 2);

    f.cmdFunction[0]->click();
    frmDefineFunction* w = dialog();
    ASSERT_NE(w, nullptr);
    // Chosen from the general to the particular: kind, function, controller, zone. Each text has
    // to be in its list by the time it is chosen.
    choose(w->CmbFunctionDef[0], QStringLiteral("Control"));
    choose(w->CmbFunctionDef[1], QStringLiteral("Unlock Zone"));
    choose(w->cmbController, QStringLiteral("Warehouse"));
    choose(w->cmbControlZone, QStringLiteral("Warehouse Rear Door"));
    // Puts the chosen controller and zone into the definition; OK then accepts the definition as a
    // whole.
    w->cmdAdd->click();
    w->OKButton->click();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(core::AppBusy);
    EXPECT_TRUE(f.sstabCredential->isEnabled());
    ASSERT_EQ(s().m_CredentialFunctions->Count(), 3);
    // Two functions were in the collection, one of them deleted, so the next key is 2. Counting
    // just the visible one would give 1, which the remaining function already holds.
    EXPECT_EQ(function(3)->Key, QStringLiteral("2"));
    EXPECT_EQ(function(3)->CredentialId, id);
    EXPECT_EQ(rowsOf(*f.grdAccess), QStringList{QStringLiteral("Unlock Door Group|Warehouse Doors|1")});
    EXPECT_EQ(rowsOf(*f.grdControl), QStringList{QStringLiteral("Unlock Zone|Warehouse Rear Door|Warehouse|2")});

    const int batches = batchCount();
    ASSERT_TRUE(ok());
    const auto rows = functionRows(id);
    // The deleted function's row is gone, leaving the stored 21 and the new 30.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].function, 21);
    EXPECT_EQ(rows[1].function, 30);
    EXPECT_EQ(panelRows(rows[1].id), (QVector<QVector<int>>{{2, 2, 0, 0}}));
    // The door group functions have no controller entries, so controller 2 gets the credential for
    // the first time: an ADD, and nothing for any other controller.
    EXPECT_EQ(sentSince(batches), (QVector<Sent>{{2, QStringLiteral("ADD_CREDENTIAL"), id}}));
}

// Edit works on the function itself: the changed definition is shown and stored in the same row.
TEST_F(FunctionTabTest, EditChangesTheFunctionInPlace)
{
    const int32_t id = credential();
    const int32_t stored = addFunction(id, 20, 2);
    edit(id);
    frmCredential& f = *editor();
    select(*f.grdAccess, 1);
    f.cmdFunction[1]->click();
    frmDefineFunction* w = dialog();
    ASSERT_NE(w, nullptr);
    choose(w->CmbOptionalParm, QStringLiteral("Warehouse Doors"));
    w->OKButton->click();
    // No second function was added: the dialog changed the existing one, which also keeps its key
    // 0 in the grid below.
    EXPECT_EQ(s().m_CredentialFunctions->Count(), 1);
    EXPECT_EQ(rowsOf(*f.grdAccess), QStringList{QStringLiteral("Toggle Door Group|Warehouse Doors|0")});
    ASSERT_TRUE(ok());
    // The row id is the one from before the edit, and the group in the host zone went from 2 to 3.
    EXPECT_EQ(functionRows(id), (QVector<FunctionRow>{{stored, 20, 3, -1}}));
}

} // namespace
} // namespace credentialfunctions_test
