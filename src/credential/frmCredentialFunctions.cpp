// The functions tab: Add, Edit and Delete of the credential's functions through the function
// definition dialog, the operator's rights on the function's door group or controllers, and the
// dialog's answer. The functions are kept in memory only; the save stores them.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Permissions.h"
#include "core/Reports.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/frmDefineFunction.h"
#include "lifecycle/mV25Support.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Ui.h"

#include <QEvent>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Turns a button click into work on one function: the grid that last took the focus gives the row,
// the row gives the key, and the key finds the function in the editor's shared state. Add and Edit
// put that function in m_CurrentFunction and open a modeless dialog, so the click ends before the
// operator has answered. The answer comes later through Callback_DefineFunction, which adds a new
// function to the collection and redraws the summaries. m_CurrentFunction must therefore stay set
// between the two. Delete needs no dialog and finishes within the click.
constexpr int kAdd = 0;
constexpr int kEdit = 1;
constexpr int kDelete = 2;

// The grids take the focus in their table: the editor learns from it which grid Edit and Delete act on.
class FocusWatcher : public QObject {
public:
    FocusWatcher(QObject* parent, std::function<void()> gotFocus) : QObject(parent), gotFocus_(std::move(gotFocus)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is only noted and then passed on, so the table still handles its own focus
        // change.
        if (event->type() == QEvent::FocusIn) gotFocus_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> gotFocus_;
};

QString appTitle() { return core::ProductBoxTitle; }

// The operator may use the function's door group or master door group.
bool groupAllowed(const hostapi::CredentialFunction& function)
{
    // Group ids and master group ids are checked against separate lists, so IsMasterDoorGroup must
    // be right before GroupId means anything here.
    QVector<int32_t> allowed;
    if (function.IsMasterDoorGroup) mPublic::LoadAllowedMasterDoorGroups(allowed);
    else mPublic::LoadAllowedDoorGroups(allowed);
    return mPublic::IsObjectAllowed(function.GroupId, allowed);
}

// The function under the key; a key the collection does not hold is an unexpected error.
hostapi::CredentialFunctionPtr functionUnder(const QString& key)
{
    const auto& functions = frmCredential::state().m_CredentialFunctions;
    hostapi::CredentialFunctionPtr f = functions ? functions->Find(key) : nullptr;
    // Throwing here spares the callers a null check: Edit and Delete use the returned pointer at
    // once.
    if (!f)
        throw platform::ComError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Collection"));
    return f;
}

} // namespace

void frmCredential::connectFunctionTab()
{
    // The position in cmdFunction is the Index that cmdFunction_Click switches on, so the buttons
    // must stay in the order Add, Edit, Delete. The lambda takes i by value because the loop
    // variable is gone when the click comes.
    for (int i = 0; i < int(cmdFunction.size()); ++i)
        connect(cmdFunction[i], &QPushButton::clicked, this, [this, i] { cmdFunction_Click(i); });
    // Each watcher has its grid as parent and is deleted with it, so no pointer to it is kept.
    grdAccess->table()->installEventFilter(new FocusWatcher(grdAccess, [this] { grdAccess_GotFocus(); }));
    grdControl->table()->installEventFilter(new FocusWatcher(grdControl, [this] { grdControl_GotFocus(); }));
}

void frmCredential::cmdFunction_Click(int Index)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.cmdFunction_Click"));
    frame.run([&](core::Step& step) {
        step(2);
        // Set before the row and rights checks, so a click that ends in a message also marks the
        // credential as changed.
        if (!s.m_Loading) s.m_DataChanged = true;
        step(3);
        // 1 is the access grid and 2 the control grid. With any other value grid stays null and
        // key stays empty, which Edit and Delete answer with their missing data message.
        controls::FlexGrid* grid = s.m_SelectedSummaryGrid == 1 ? grdAccess : s.m_SelectedSummaryGrid == 2 ? grdControl : nullptr;
        // The hidden link from row to function is the key text, held in column 2 of the access
        // grid and column 3 of the control grid.
        const int keyColumn = s.m_SelectedSummaryGrid == 1 ? 2 : 3;
        step(4);
        QString key;
        if ((Index == kEdit || Index == kDelete) && grid) {
            // Without a current row above 0 the click ends silently, before any message.
            if (grid->Row() <= 0) return;
            key = grid->TextMatrix(grid->Row(), keyColumn);
        }
        if (!s.m_CredentialFunctions) s.m_CredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
        switch (Index) {
        case kAdd: {
            step(5);
            auto function = hostapi::CreateObject<hostapi::CredentialFunction>();
            // The key is the count before the add: with three functions held, the new one gets
            // "3". Taking entries out of the collection would break this, since keys 0, 1, 2
            // without 0 give a count of 2, a key still in use.
            function->Key = QString::number(s.m_CredentialFunctions->Count());
            function->CredentialId = s.CredentialId;
            // The new function is not in the collection yet. Callback_DefineFunction adds it from
            // here if the dialog is not cancelled.
            s.m_CurrentFunction = function;
            ShowDefineCredentialFunctionDialog(s.m_CurrentFunction, s.m_CredentialFunctions, this, true);
            break;
        }
        case kEdit: {
            step(6);
            if (key.isEmpty()) {
                ui::MsgBox(QStringLiteral("Invalid Function entry detected: missing function data"), ui::vbExclamation,
                           appTitle());
                return;
            }
            s.m_CurrentFunction = functionUnder(key);
            // A control function is edited whatever the controllers: the dialog offers only allowed ones.
            if (s.m_CurrentFunction->GroupId >= 1 && !groupAllowed(*s.m_CurrentFunction)) {
                ui::MsgBox(mPublic::GetResourceString(3549), ui::vbInformation, appTitle());
                return;
            }
            // The dialog gets the very object the collection holds, so an accepted edit needs no
            // second add.
            ShowDefineCredentialFunctionDialog(s.m_CurrentFunction, s.m_CredentialFunctions, this, false);
            break;
        }
        case kDelete: {
            step(7);
            if (key.isEmpty()) {
                ui::MsgBox(QStringLiteral("Invalid Function entry detected: missing function data. Cannot delete function."),
                           ui::vbExclamation, appTitle());
                return;
            }
            s.m_CurrentFunction = functionUnder(key);
            const hostapi::CredentialFunction& function = *s.m_CurrentFunction;
            // A GroupId below 1 means the function names its controllers itself, so the right is
            // checked controller by controller instead of on a group.
            if (function.GroupId < 1) {
                QVector<int32_t> allowed;
                mPublic::LoadAllowedControllers(allowed);
                // One controller that is not allowed refuses the whole delete: with controllers 4
                // and 7 and a right to 4 alone, nothing is deleted. A function without controllers
                // passes.
                for (const auto& entry : function.Controllers())
                    if (!mPublic::IsObjectAllowed(entry->ControllerID, allowed)) {
                        ui::MsgBox(QStringLiteral("Your Role does not have permission to delete one or more controllers"
                                                  " defined for this function"),
                                   ui::vbInformation, appTitle());
                        return;
                    }
            } else if (!groupAllowed(function)) {
                ui::MsgBox(mPublic::GetResourceString(3550), ui::vbInformation, appTitle());
                return;
            }
            step(8);
            s.m_CurrentFunction->Delete();
            // grid cannot be null here, because a key that is not empty was read from it.
            mV25Support::RemoveSummaryFunctionFromGrid(*grid, keyColumn, key);
            EnableFunctionButtons();
            // Delete drops the pointer at once, while Add and Edit leave it set for the dialog's
            // callback.
            s.m_CurrentFunction.reset();
            break;
        }
        default:
            break;
        }
    });
}

void frmCredential::ShowDefineCredentialFunctionDialog(const hostapi::CredentialFunctionPtr& Function,
                                                       const std::shared_ptr<hostapi::CredentialFunctionCollection>& Functions,
                                                       CredentialEditorCallbacks* Parent, bool IsNew)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.ShowDefineCredentialFunctionDialog"));
    frame.run([&](core::Step& step) {
        step(1);
        // The dialog is one shared instance, so all its inputs are set again before it is shown;
        // one left out would keep its value from the last use.
        frmDefineFunction& dialog = frmDefineFunction::instance();
        dialog.setNTConnection(core::g_NTConnection);
        dialog.setDBConnection(core::g_DBConnection);
        dialog.setParent(Parent);
        dialog.setCurrentFunction(Function);
        dialog.setExistingFunctionCollection(Functions);
        dialog.setIsNew(IsNew);
        dialog.setIsFunctionGroup(false);
        step(2);
        // Stays set while the dialog is open and is cleared in Callback_DefineFunction, not at the
        // end of this method.
        core::AppBusy = true;
        step(3);
        // Returns while the dialog is still open, so nothing after this line may rely on the
        // operator's answer.
        dialog.ShowModeless();
        step(4);
        mPublic::SetFormActiveState(*this, QStringLiteral("ACTIVE"));
    });
}

void frmCredential::Callback_DefineFunction(bool& formCanceled, bool& isNew)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.Callback_DefineFunction"));
    frame.run([&](core::Step& step) {
        step(1);
        // Undone before the cancel check, so that a cancelled dialog releases the editor too.
        mPublic::SetFormActiveState(*this, QStringLiteral("INACTIVE"));
        core::AppBusy = false;
        step(2);
        if (formCanceled) return;
        step(3);
        if (isNew) {
            if (!s.m_CredentialFunctions) s.m_CredentialFunctions = std::make_shared<hostapi::CredentialFunctionCollection>();
            // Stored under its own Key, the same text functionUnder later looks up from the grid.
            s.m_CredentialFunctions->Add(s.m_CurrentFunction, s.m_CurrentFunction ? s.m_CurrentFunction->Key : QString());
        }
        step(4);
        // Reached after an add and after an edit alike, since both can change what the grids show.
        DisplayFunctionSummaries();
    });
}
