// The function definition dialog around a controller that records what the dialog asks of it: the
// order of the hand-over, the forwarded clicks, the answers to the editor and the deadman-time box.
#include "core/AppState.h"
#include "core/FormUtils.h"
#include "host/StandInFunctionDefinition.h"
#include "hostapi/OutsideObjects.h"
#include "lifecycle/frmDefineFunction.h"
#include "platform/controls/ListView.h"
#include "platform/window/Window.h"
#include "support/ComponentHelpers.h"
#include "support/HostFixture.h"
#include "support/RecordingEditor.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::processDeferredDeletes;
using testsupport::reportedProcedures;
using Answer = RecordingEditor::DefineFunction;

namespace {

// Stands where the host's controller would and does no work. The overrides, except the IsNew
// getter, pass their name to call(), which logs it and then raises if throwIn names it, so one
// list shows both the order of the calls and which of them were made.
class RecordingController : public hostapi::FunctionDefinitionController {
public:
    QStringList calls;
    // Set by the dialog during the hand-over and read back when it answers the editor. A test may
    // change it in between to see which value the answer carries.
    bool isNew = false;
    QVector<bool> applyResults;   // taken in order; then true
    // Compared with the text as logged, so a call with arguments must be named in full, for
    // example "Initialize(0,0)". It stays in force until it is replaced.
    QString throwIn;              // a member that raises
    // Holds pointers to the dialog's own controls, so it may be read only while that dialog
    // exists.
    hostapi::FunctionDefinitionControls bound;
    // Kept apart from form because the dialog hands itself over twice, once through setForm and
    // once with the controls.
    QWidget* boundForm = nullptr;
    QWidget* form = nullptr;

    void setCurrentFunction(hostapi::CredentialFunctionPtr) override { call("CurrentFunction"); }
    void setExistingFunctionCollection(std::shared_ptr<hostapi::CredentialFunctionCollection>) override { call("ExistingFunctionCollection"); }
    void setIsNew(bool value) override { call("IsNew"); isNew = value; }
    bool IsNew() const override { return isNew; }
    // A null connection is logged under another name, so a lost connection fails the same
    // comparison that checks the order.
    void setDBConnection(adodb::ConnectionPtr c) override { call(c ? "DBConnection" : "DBConnection(null)"); }
    void setNTConnection(hostapi::NTConnectionPtr h) override { call(h ? "NTConnection" : "NTConnection(null)"); }
    void setForm(QWidget* f) override { call("Form"); form = f; }
    void BindControls(QWidget* f, const hostapi::FunctionDefinitionControls& c) override
    {
        call("BindControls");
        boundForm = f;
        bound = c;
    }
    bool Initialize(bool isFunctionGroup, int32_t groupId) override
    {
        call(QStringLiteral("Initialize(%1,%2)").arg(isFunctionGroup).arg(groupId));
        return true;
    }
    void FunctionCategoryClick() override { call("FunctionCategoryClick"); }
    void FunctionClick() override { call("FunctionClick"); }
    void ControllerClick() override { call("ControllerClick"); }
    void OptionalParmClick() override { call("OptionalParmClick"); }
    void AddZone() override { call("AddZone"); }
    void RemoveZone() override { call("RemoveZone"); }
    void SelectControllers() override { call("SelectControllers"); }
    void DeselectControllers() override { call("DeselectControllers"); }
    bool Apply() override
    {
        call("Apply");
        // Each press of OK uses up one result. With {false, true} the first press is refused and
        // the second accepted, and later ones are accepted too.
        return applyResults.isEmpty() ? true : applyResults.takeFirst();
    }
    void Callback(QVariant& component, QVariant& id, QVariant& action, QVariant& name) override
    {
        call(QStringLiteral("Callback(%1,%2,%3,%4)").arg(component.toString(), id.toString(), action.toString(), name.toString()));
        // Written back through the reference, so the caller can tell that its own variable was
        // passed on and not a copy.
        action = QStringLiteral("seen");
    }

private:
    void call(const QString& name)
    {
        // Logged before the raise, so a call that fails is still in the list.
        calls << name;
        if (name == throwIn)
            throw platform::ComError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("controller"));
    }
    void call(const char* name) { call(QString::fromLatin1(name)); }
};

// The editor as it opens the dialog and takes its answer: AppBusy set and the editor disabled while the
// dialog is open; enabled and AppBusy cleared by the answer.
class Editor : public RecordingEditor {
public:
    Editor()
    {
        // A child of the editor's window whose enabled state shows whether the form is locked.
        field = new QPushButton(hwnd());
        // Runs when the dialog answers. The state names read the other way round from what one
        // expects: "ACTIVE", set in open(), disables the editor's fields, and "INACTIVE" enables
        // them again.
        onDefineFunction = [this](bool, bool) {
            mPublic::SetFormActiveState(*hwnd(), QStringLiteral("INACTIVE"));
            core::AppBusy = false;
        };
    }
    QPushButton* field;
};

// Runs the dialog against a RecordingController. SetUp registers a factory for it, open() plays
// the editor's part, and TearDown puts the host's class back so that later tests get the real
// controller.
class DefineFunctionDialog : public HostFixture {
protected:
    // Set in the constructor because the options must be in place before HostFixture::SetUp()
    // runs.
    DefineFunctionDialog() { options.demoData = false; }
    void SetUp() override
    {
        HostFixture::SetUp();
        core::ResetAppStateForTests();
        connectComponent();
        hostapi::RegisterClass<hostapi::FunctionDefinitionController>([this] {
            auto c = std::make_shared<RecordingController>();
            // The shared pointer kept here lets a test read the calls after the dialog has closed
            // and let go of its controller.
            made.append(c);
            return c;
        });
    }
    void TearDown() override
    {
        // The dialog is closed and its deferred deletion carried out before the class registration
        // and the application state are reset, so nothing of it reaches into the next test.
        frmDefineFunction::Unload();
        processDeferredDeletes();
        host::RegisterFunctionDefinitionClass();
        core::ResetAppStateForTests();
        HostFixture::TearDown();
    }
    // What the editor does to open the dialog.
    frmDefineFunction& open(bool isNew = true)
    {
        // The dialog is reached through one shared instance, so the members must be set anew for
        // each opening, and before ShowModeless() passes them to the controller.
        frmDefineFunction& w = frmDefineFunction::instance();
        w.setNTConnection(core::g_NTConnection);
        w.setDBConnection(core::g_DBConnection);
        w.setParent(&editor);
        w.setCurrentFunction(nullptr);
        w.setExistingFunctionCollection(nullptr);
        w.setIsNew(isNew);
        w.setIsFunctionGroup(false);
        // Busy is set before the dialog shows and the editor is locked after it. The answer
        // handler in Editor undoes both.
        core::AppBusy = true;
        w.ShowModeless();
        mPublic::SetFormActiveState(*editor.hwnd(), QStringLiteral("ACTIVE"));
        return w;
    }
    // The controller of the latest opening; the list must not be empty, so open() has to come
    // first.
    RecordingController& controller() { return *made.last(); }

    QVector<std::shared_ptr<RecordingController>> made;
    Editor editor;
};

} // namespace

TEST_F(DefineFunctionDialog, HandsTheControllerItsMembersAndControlsInOrderAndForwardsTheClicks)
{
    frmDefineFunction& w = open();
    ASSERT_EQ(made.size(), 1);
    RecordingController& c = controller();
    // This order is the dialog's own: open() sets the NT connection first and the function later,
    // yet the controller gets the function first. Initialize comes last because it needs the
    // members and controls before it. Its arguments are the false group flag, logged as 0, and
    // group id 0.
    EXPECT_EQ(c.calls, (QStringList{"CurrentFunction", "ExistingFunctionCollection", "IsNew", "DBConnection", "NTConnection",
                                    "Form", "BindControls", "Initialize(0,0)"}));
    EXPECT_EQ(c.form, &w);
    EXPECT_EQ(c.boundForm, &w);
    EXPECT_EQ(c.bound.CmbFunction, w.CmbFunctionDef[1]);   // the function combo before the category combo
    EXPECT_EQ(c.bound.CmbCategory, w.CmbFunctionDef[0]);
    // In the list array index 0 holds the chosen controllers and index 1 all that can be chosen.
    EXPECT_EQ(c.bound.lstSelectedControllers, w.lstControllers[0]);
    EXPECT_EQ(c.bound.lstAllControllers, w.lstControllers[1]);
    EXPECT_EQ(c.bound.txtDeadmantime, w.txtDeadmantime);
    EXPECT_EQ(c.bound.fraSingleParmThreatLevel, w.fraSingleParmThreatLevel);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Define Function"));
    EXPECT_EQ(platform::window::ownerOf(&w), editor.hwnd());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());

    // The hand-over calls are dropped, so the next comparison holds only what the clicks cause.
    c.calls.clear();
    // Qt sends activated only for a choice made by the user, so the test emits it instead of
    // setting the index.
    emit w.CmbFunctionDef[0]->activated(0);
    emit w.CmbFunctionDef[1]->activated(0);
    emit w.cmbController->activated(0);
    emit w.CmbOptionalParm->activated(0);
    emit w.cmbControlZone->activated(0);   // not forwarded
    QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
    QTest::mouseClick(w.cmdRemove, Qt::LeftButton);
    // Button 0 moves controllers into the selection and button 1 takes them back out.
    w.cmdMoveController[0]->click();
    w.cmdMoveController[1]->click();
    // Callback takes non-const references, so the values have to be variables rather than
    // literals.
    QVariant component = QStringLiteral("Credential"), id = 7, action = QStringLiteral("OK"), name = QStringLiteral("x");
    w.Callback(component, id, action, name);
    EXPECT_EQ(c.calls, (QStringList{"FunctionCategoryClick", "FunctionClick", "ControllerClick", "OptionalParmClick", "AddZone",
                                    "RemoveZone", "SelectControllers", "DeselectControllers", "Callback(Credential,7,OK,x)"}));
    EXPECT_EQ(action.toString(), QStringLiteral("seen"));   // passed by reference
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // The help button goes to the host with its context number and gives the editor no answer.
    EXPECT_EQ(host->helpContexts(), QVector<int32_t>{41});
    EXPECT_TRUE(editor.defineFunctions.isEmpty());
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(DefineFunctionDialog, AnswersTheEditorOnceWithTheControllersIsNew)
{
    // In the answer the first flag is true when the dialog was cancelled and the second is IsNew.
    // Escape and the close box must count as a cancel, and refusals before the end must not add
    // answers.
    struct Case {
        const char* how;
        QVector<bool> applies;    // OK presses' results, in order
        Answer answer;
    } cases[] = {
        {"ok", {true}, {false, false}},
        {"refused ok, then ok", {false, false, true}, {false, false}},
        {"refused ok, then cancel", {false}, {true, false}},
        {"cancel", {}, {true, false}},
        {"escape", {}, {true, false}},
        {"close box", {}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The editor lives through all the cases, so its earlier answers are removed to let the
        // check below demand exactly one.
        editor.defineFunctions.clear();
        frmDefineFunction& w = open(true);
        // Turns null when the widget is destroyed, which the raw reference could not show.
        QPointer<frmDefineFunction> dialog(&w);
        RecordingController& controller = this->controller();
        controller.isNew = false;   // the controller's own value at the answer, not the one the editor set
        controller.applyResults = c.applies;
        const std::string how = c.how;
        // For {false, false, true} two presses leave the dialog open and the third closes it. The
        // state is checked only after a refusal, because an accepted press has already unloaded
        // the dialog.
        for (int i = 0; i < c.applies.size(); ++i) {
            QTest::mouseClick(w.OKButton, Qt::LeftButton);
            if (!c.applies[i]) {
                // Refused: nothing answered, the editor still disabled and AppBusy set, the dialog open.
                EXPECT_TRUE(editor.defineFunctions.isEmpty());
                EXPECT_TRUE(core::AppBusy);
                EXPECT_FALSE(editor.field->isEnabled());
                EXPECT_TRUE(frmDefineFunction::isLoaded());
            }
        }
        // The cases that end in an accepted OK match none of these branches, as their dialog is
        // closed by now.
        if (how == "refused ok, then cancel" || how == "cancel") QTest::mouseClick(w.CancelButton, Qt::LeftButton);
        else if (how == "escape") QTest::keyClick(w.CmbFunctionDef[0], Qt::Key_Escape);
        else if (how == "close box") w.close();
        EXPECT_EQ(editor.defineFunctions, QVector<Answer>{c.answer});
        EXPECT_FALSE(frmDefineFunction::isLoaded());
        EXPECT_FALSE(core::AppBusy);
        EXPECT_TRUE(editor.field->isEnabled());
        // Closing marks the dialog as not loaded at once, but the widget itself is destroyed only
        // when deferred deletions run. Without this step the pointer would not yet be null.
        processDeferredDeletes();
        EXPECT_TRUE(dialog.isNull());
    }
    // Every opening worked with a controller of its own.
    EXPECT_EQ(made.size(), int(std::size(cases)));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(DefineFunctionDialog, TheDeadmanTimeStaysWithinItsBounds)
{
    frmDefineFunction& w = open();
    QLineEdit& box = *w.txtDeadmantime;
    EXPECT_EQ(box.text(), QStringLiteral("0"));
    EXPECT_EQ(box.maxLength(), 5);
    // A case uses either typed or pasted, with the other null. For "65001" the first four digits
    // stand, and the last one takes the value over the limit, so the text becomes 65000. Pasting
    // "9999" before "9" gives 99999, which is cut to 65000 with the caret still at 4.
    struct Case { const char* start; int caret; const char* typed; const char* pasted; const char* text; int caretAfter; } cases[] = {
        {"", 0, "123", nullptr, "123", 3},
        {"", 0, "65001", nullptr, "65000", 5},
        {"", 0, "65000", nullptr, "65000", 5},
        {"", 0, "0", nullptr, "0", 1},
        {"", 0, "123456", nullptr, "12345", 5},     // a sixth digit cannot be typed
        {"", 0, "1a2-", nullptr, "12", 2},          // letters and signs cannot be typed
        {"", 0, nullptr, "-5", "0", 1},
        {"", 0, nullptr, "12ab", "12ab", 4},        // pasted text that starts with digits stays as pasted
        {"9", 0, nullptr, "9999", "65000", 4},       // the caret stays where the paste left it
        {"100", 1, nullptr, "0", "1000", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : c.pasted);
        // setText moves the caret to the end, so the starting position has to be set after it.
        box.setText(QString::fromLatin1(c.start));
        box.setCursorPosition(c.caret);
        // Typing sends key events one character at a time, which the box can turn down. The insert
        // below adds its text in one go as a paste does, so only the check on the changed text
        // sees it.
        if (c.typed) QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        else box.insert(QString::fromLatin1(c.pasted));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(box.cursorPosition(), c.caretAfter);
    }
}

TEST_F(DefineFunctionDialog, AControllerErrorInAClickIsReportedAndTheDialogStaysOpen)
{
    frmDefineFunction& w = open();
    // Pairs the call that raises with the handler that must report it. The handlers have to catch
    // the error themselves, since an exception must not leave a Qt slot.
    struct Case { const char* member; std::function<void()> click; const char* report; } cases[] = {
        {"AddZone", [&] { w.cmdAdd->click(); }, "frmDefineFunction.cmdAdd_Click"},
        {"SelectControllers", [&] { w.cmdMoveController[0]->click(); }, "frmDefineFunction.cmdMoveController_Click"},
        {"FunctionClick", [&] { emit w.CmbFunctionDef[1]->activated(0); }, "frmDefineFunction.CmbFunctionDef_Click"},
        {"Apply", [&] { w.OKButton->click(); }, "frmDefineFunction.OKButton_Click"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        // Replaces the name of the round before, so just one call raises in each round.
        controller().throwIn = QString::fromLatin1(c.member);
        c.click();
        // A single report under the dialog's handler, not under the controller where the error
        // arose.
        EXPECT_EQ(reportedProcedures(boxes), QStringList{QString::fromLatin1(c.report)});
        EXPECT_TRUE(frmDefineFunction::isLoaded());
    }
    // Holds for the OK click as well: an Apply that raises is no acceptance, so the editor is not
    // told anything.
    EXPECT_TRUE(editor.defineFunctions.isEmpty());

    // An editor that has gone is answered no more; the dialog still closes.
    editor.destroyWindow();
    // throwIn still names Apply at this point, so the empty box list below also shows that Cancel
    // does not go through Apply.
    boxes.clear();
    w.CancelButton->click();
    EXPECT_FALSE(frmDefineFunction::isLoaded());
    EXPECT_TRUE(editor.defineFunctions.isEmpty());
    EXPECT_TRUE(boxes.messages().isEmpty());
}
