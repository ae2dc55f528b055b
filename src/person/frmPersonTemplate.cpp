/*
 * Shows a person editor panel under a name box and relays what the panel reports to the host.
 * Callers first leave the parent and photo folder in a pending slot; instance() then builds the
 * shared window and loads the panel. The add and edit calls settle unsaved changes, let the panel
 * load its record and show the window last. The panel answers through Callback, which can unload
 * the window in the middle of such a call, so callers test a QPointer and m_ClosedMeanwhile before
 * touching members again.
 */
#include "person/frmPersonTemplate.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "hostapi/Parent.h"
#include "person/PanelLayout.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Control.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

namespace {

// Values that must be known before the window exists. instance() does not empty the slot, so a
// window built later starts with the same parent and folder until a setter or the reset hook
// changes them.
struct Pending {
    hostapi::ParentPtr parent;
    QString photoPath;
};

Pending& pending()
{
    // Built on the first call, so the slot is ready whichever static initialiser asks for it
    // first.
    static Pending p;
    return p;
}

// The initialiser does the work: it registers the reset hook at start-up, and the hook lets go of
// the held parent.
const bool registered = [] {
    core::AddResetHook([] { pending() = Pending(); });
    return true;
}();

const QString kComponent = QStringLiteral("PersonTemplate");
constexpr int kNameLength = 32;

// One test serves typed keys and pasted text, so both entry paths refuse the same characters.
bool refusedInName(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('%'); }

} // namespace

frmPersonTemplate& frmPersonTemplate::instance()
{
    if (!s_instance) {
        // The pointer is set before Form_Load, so code that asks for the window during loading
        // gets this one and does not build a second.
        s_instance = new frmPersonTemplate;
        s_instance->Form_Load();
    }
    // Done on each call, so a window that is already open answers to the latest parent. An empty
    // slot leaves the earlier parent in place.
    if (pending().parent) s_instance->m_Parent = pending().parent;
    return *s_instance;
}

bool frmPersonTemplate::isLoaded() { return !s_instance.isNull(); }

void frmPersonTemplate::Unload()
{
    frmPersonTemplate* w = s_instance.data();
    if (!w) return;
    // Cleared before the unload steps: a nested Unload then returns at once, and instance() builds
    // a fresh window while this one waits for deletion.
    s_instance = nullptr;
    w->Form_Unload();
    // The caller may be the window's own handler, or its panel's.
    w->deleteLater();
}

void frmPersonTemplate::setPendingParent(hostapi::ParentPtr Parent) { pending().parent = std::move(Parent); }
void frmPersonTemplate::setPhotoPath(const QString& path) { pending().photoPath = path; }

frmPersonTemplate::frmPersonTemplate()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmPersonTemplate"));
    setWindowTitle(QStringLiteral("Person Template"));
    setModal(false);
    resize(platform::window::twipsToPixelsX(9075), platform::window::twipsToPixelsY(6075));
    Label1 = new QLabel(QStringLiteral("Template Name:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    person_layout::place(*Label1, 120, 240, 1335, 315);
    txtTemplateName = new controls::TextBox(this);
    txtTemplateName->setObjectName(QStringLiteral("txtTemplateName"));
    txtTemplateName->setMaxLength(kNameLength);
    person_layout::place(*txtTemplateName, 1560, 225, 3855, 315);
    picContainer = new controls::Control(this);
    picContainer->setObjectName(QStringLiteral("picContainer"));
    picContainer->Move(75, 750, 8220, 4335);
    // The key travels by pointer, so the handler can swallow it by setting it to 0.
    connect(txtTemplateName, &controls::TextBox::KeyPress, this, [this](int* key) { txtTemplateName_KeyPress(*key); });
    connect(txtTemplateName, &controls::TextBox::Change, this, [this] { txtTemplateName_Change(); });
    Customization = new core::ScreenCustomization(this, QStringLiteral("frmPersonTemplate"),
                                                  core::CustomizationFormId::frmPersonTemplate);
    Customization->addLabel(Label1);
    Customization->addControl(txtTemplateName);
}

void frmPersonTemplate::Form_Load()
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplate.Form_Load"));
    frame.run([&](core::Step& step) {
        step(1);
        Customization->LoadCustomResources(core::CustomizationFormId::frmPersonTemplate);
        step(2);
        m_PersonPanel = std::make_unique<frmPerson>();
        m_PersonPanel->setParentForm(this);
        // The folder is read from the slot here alone; a path set while the window is loaded waits
        // for the next window.
        m_PersonPanel->setPhotoFolder(pending().photoPath);
        m_PersonPanel->Load();
        step(3);
        m_PersonPanel->ReassignParentWindow(picContainer);
        step(4);
        m_PersonPanel->HidePerson();
        frmPerson* panel = m_PersonPanel.get();
        // The relays hold a bare pointer to the panel, so m_PersonPanel must not be replaced after
        // this point.
        Customization->setDesignModeRelay([panel] { panel->EnterDesignMode(); }, [panel] { panel->ExitDesignMode(); });
        person_layout::fitHostToPanel(*this, *picContainer, *m_PersonPanel);
    });
}

void frmPersonTemplate::Form_Unload()
{
    hide();
    if (m_PersonPanel) {
        // The panel releases the template's lock.
        m_PersonPanel->Form_Unload();
        m_PersonPanel->ShowPersonTab(false);
    }
    // Errors are swallowed here so that the owner is still put back below.
    core::IgnoreErrors([&] { Customization->ReleaseLocalizer(); });
    // m_PreviousOwner means something only after showOwned has run; a window that was never shown
    // skips this.
    if (isWindow() && property("ownerSet").toBool()) platform::window::setOwner(this, m_PreviousOwner);
}

void frmPersonTemplate::showOwned()
{
    if (!property("ownerSet").toBool()) {
        // Forces the native window into being, so there is a handle whose owner can be read.
        winId();
        m_PreviousOwner = platform::window::ownerOf(this);
        // The owner is recorded once. After showHostWindow has run, a second reading could return
        // the host's window, and Form_Unload would then restore the wrong one.
        setProperty("ownerSet", true);
    }
    person_layout::showHostWindow(*this, m_Parent ? m_Parent->hwnd() : nullptr);
}

bool frmPersonTemplate::MayReplaceShownTemplate()
{
    if (!isVisible() || !m_PersonPanel || !m_PersonPanel->HasRecordChanged()) return true;
    const int answer = ui::MsgBox(mPublic::GetResourceString(179), ui::vbYesNoCancel | ui::vbQuestion, mPublic::GetResourceString(180));
    // No does not undo anything here; the edits are lost when the caller loads the next record
    // into the panel.
    if (answer == ui::vbNo) return true;
    if (answer != ui::vbYes) return false;
    // Only a template that was stored may give way; a refused name or save keeps it on view.
    return m_PersonPanel->ApplyTemplateChanges() && isLoaded() && s_instance == this;
}

bool frmPersonTemplate::AddNewPersonTemplate(int32_t PersonGroupId, int32_t PersonFolderId)
{
    QPointer<frmPersonTemplate> self(this);
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplate.AddNewPersonTemplate"));
    return frame.run(false, [&](core::Step& step) {
        step(0);
        if (!MayReplaceShownTemplate()) return false;
        step(1);
        setWindowTitle(QStringLiteral("Add new Person Template"));
        step(2);
        // Cleared after the question, whose save may itself send callbacks, so the flag tells only
        // of the panel call that follows.
        m_ClosedMeanwhile = false;
        step(3);
        const bool result = m_PersonPanel && m_PersonPanel->AddNewPersonTemplate(PersonGroupId, PersonFolderId);
        step(4);
        // A window that closed itself meanwhile is neither shown nor touched again.
        if (!self || m_ClosedMeanwhile) return result;
        // A refused new template closes the window without a callback from here; the host learns
        // of it from the returned false.
        if (result) showOwned();
        else Unload();
        return result;
    });
}

frmPersonTemplate::EditOutcome frmPersonTemplate::EditPersonTemplate(int32_t PersonTemplateId, bool ReadOnly,
                                                                     const QString& TemplateName)
{
    // No error frame: an error reaches PersonTemplate.EditPersonTemplate, which reports it.
    QPointer<frmPersonTemplate> self(this);
    if (!MayReplaceShownTemplate()) return EditOutcome::Refused;
    m_PersonPanel->setReadOnly(ReadOnly);
    setWindowTitle(ReadOnly ? mPublic::GetResourceString(548) + QStringLiteral(" Person Template: ") + TemplateName
                            : QStringLiteral("Person Template: ") + TemplateName);
    m_ClosedMeanwhile = false;
    m_PersonPanel->EditPersonTemplate(PersonTemplateId);
    // Checked before showOwned, which would otherwise bring back a window that is already unloaded
    // and waiting for deletion.
    if (!self || m_ClosedMeanwhile) return EditOutcome::Closed;
    showOwned();
    return EditOutcome::Shown;
}

void frmPersonTemplate::Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data)
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplate.Callback"));
    frame.run([&](core::Step& step) {
        step(1);
        if (Component != kComponent) return;
        step(2);
        mPublic::WriteTraceLog(QStringLiteral("frmPersonTemplate.Callback: ") + Component + QStringLiteral("  ") +
                               QString::number(Id) + QStringLiteral("  ") + Operation + QStringLiteral("  ") + Data);
        // The host is told before the window unloads. Operations other than the two tested below
        // also reach it as "CLOSE", but leave the window open.
        step(3);
        // The host hears "CLOSE" for every outcome; what the panel reported shows in the trace only.
        if (m_Parent) m_Parent->Callback(Component, Id, QStringLiteral("CLOSE"), Data);
        step(4);
        if (Operation == hostapi::CallbackOperation::Cancel || Operation == QLatin1String("CLOSE")) {
            // Set before Unload, so an add or edit call further up the stack sees it on return
            // even though the object is not yet deleted.
            m_ClosedMeanwhile = true;
            // The host's callback may already have unloaded this window or opened another. Unload
            // acts on s_instance, so without the test it could close the wrong one.
            if (s_instance == this) Unload();
        }
    });
}

QString frmPersonTemplate::Callback_GetTemplateName()
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplate.Callback_GetTemplateName"));
    return frame.run(QString(), [&](core::Step&) { return txtTemplateName->text(); });
}

void frmPersonTemplate::Callback_SetTemplateName(const QString& name)
{
    core::ErrorFrame frame(QStringLiteral("frmPersonTemplate.Callback_SetTemplateName"));
    // Setting the text raises Change just as typing does: commas and percent signs are dropped,
    // and the panel is told that the record changed.
    frame.run([&](core::Step&) { txtTemplateName->setText(name); });
}

// This and the next three calls go straight to the panel, so Form_Load must have built it first.
bool frmPersonTemplate::HasTemplateChanged() { return m_PersonPanel->HasRecordChanged(); }
bool frmPersonTemplate::VerifyRequiredPersonTemplateData() { return m_PersonPanel->VerifyRequiredPersonData(); }
void frmPersonTemplate::UndoTemplateChanges() { m_PersonPanel->cmdUndo_Click(); }
bool frmPersonTemplate::SavePersonTemplate(bool Unloading) { return m_PersonPanel->SavePerson(Unloading); }

void frmPersonTemplate::txtTemplateName_KeyPress(int& KeyAscii)
{
    if (KeyAscii > 0 && refusedInName(QChar(KeyAscii))) {
        QApplication::beep();
        KeyAscii = 0;
        return;
    }
    if (KeyAscii == 13) {
        KeyAscii = 0;
        // Enter is Apply: the template is checked and stored, the window stays.
        m_PersonPanel->CmdOK_Click(1);
    }
}

void frmPersonTemplate::txtTemplateName_Change()
{
    // A pasted comma or percent sign goes, as a typed one is refused.
    const QString text = txtTemplateName->text();
    // The setText below raises Change again, but with a clean text, so the nesting ends after one
    // round.
    if (std::any_of(text.begin(), text.end(), refusedInName)) {
        QString kept = text;
        kept.removeIf(refusedInName);
        // Read before setText, which moves the cursor. With "Smith, J%" and the cursor at 9, the
        // kept text "Smith J" has 7 characters, so the cursor goes to 7.
        const int at = txtTemplateName->cursorPosition();
        txtTemplateName->setText(kept);
        txtTemplateName->setCursorPosition(std::min(int(kept.size()), at));
        return;   // the change of the setText above marks the record
    }
    if (m_PersonPanel) m_PersonPanel->TemplateRecordChanged(true);
}

// Esc where the panel does not see it (the name box).
void frmPersonTemplate::reject()
{
    // QDialog::reject is not called, since it would only hide the window; closing is left to the
    // panel's answer through Callback.
    if (m_PersonPanel) m_PersonPanel->cmdCancel_Click();
}

void frmPersonTemplate::closeEvent(QCloseEvent* event)
{
    event->accept();
    QPointer<frmPersonTemplate> self(this);
    if (m_PersonPanel && m_PersonPanel->DesignMode())
        // The panel's Cancel only picks its button in design mode; the host is told all the same.
        Callback(kComponent, m_PersonPanel->State().CurrentHostUserId, hostapi::CallbackOperation::Cancel, QString());
    else if (m_PersonPanel)
        m_PersonPanel->cmdCancel_Click();
    // If the cancel already unloaded the window through Callback, s_instance no longer points here
    // and nothing is done twice.
    if (self && s_instance == this) Unload();
}
