/*
 * Hosts a person editor panel of its own in a dialog for editing several persons at once.
 * instance() creates and loads the window, moving the panel's tabs and footer into picContainer;
 * GroupEdit then checks the save right, starts the panel and shows the window. The panel answers
 * through Callback, which hides the window, tells the parent and unloads. Esc and the close box go
 * through the panel's Cancel and so take the same path.
 */
#include "person/frmGroupEdit.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "lifecycle/DialogLayout.h"
#include "person/PanelLayout.h"
#include "platform/controls/Control.h"
#include "platform/controls/TabStrip.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QCloseEvent>

namespace {

// Kept outside the window so that it can be set before one exists and outlives each of them.
// Form_Load reads it once.
QString& photoPath()
{
    static QString path;
    return path;
}

// Initialising this constant is what registers the hook, which empties the path on a reset.
const bool registered = [] {
    core::AddResetHook([] { photoPath().clear(); });
    return true;
}();

constexpr int kContainerLeft = 75, kContainerTop = 90;

} // namespace

frmGroupEdit& frmGroupEdit::instance()
{
    if (!s_instance) {
        // Stored before Form_Load runs, so that a call to instance() during loading finds this
        // window and does not build a second.
        s_instance = new frmGroupEdit;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmGroupEdit::isLoaded() { return !s_instance.isNull(); }

// The caller may be one of the window's (or its panel's) own handlers.
void frmGroupEdit::Unload() { lifecycle::unloadShared(s_instance, &frmGroupEdit::Form_Unload); }

void frmGroupEdit::setPhotoPath(const QString& path) { photoPath() = path; }

frmGroupEdit::frmGroupEdit()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("frmGroupEdit"));
    setWindowTitle(QStringLiteral("Multiple Person Edit"));
    setModal(false);
    picContainer = new controls::Control(this);
    picContainer->setObjectName(QStringLiteral("picContainer"));
    // The size is zero only until Form_Resize fits the container and the dialog to the panel.
    picContainer->Move(kContainerLeft, kContainerTop, 0, 0);
    Customization = new core::ScreenCustomization(this, QStringLiteral("frmGroupEdit"), core::CustomizationFormId::frmGroupEdit);
}

void frmGroupEdit::Form_Load()
{
    core::ErrorFrame frame(QStringLiteral("frmGroupEdit.Form_Load"));
    frame.run([&](core::Step& step) {
        step(1);
        Customization->LoadCustomResources(core::CustomizationFormId::frmGroupEdit);
        step(2);
        m_PersonPanel = std::make_unique<frmPerson>();
        m_PersonPanel->setParentForm(this);
        m_PersonPanel->setPhotoFolder(photoPath());
        m_PersonPanel->Load();
        step(3);
        m_PersonPanel->ReassignParentWindow(picContainer);
        // The move keeps each window's shown or hidden state, so the strip and footer are hidden
        // here until a group edit starts.
        m_PersonPanel->HidePerson();
        // Design mode passes on to the panel, whose footer buttons then only select themselves.
        frmPerson* panel = m_PersonPanel.get();
        // The relays hold a bare pointer, so they may run only while m_PersonPanel keeps the panel
        // alive.
        Customization->setDesignModeRelay([panel] { panel->EnterDesignMode(); }, [panel] { panel->ExitDesignMode(); });
        step(4);
        Form_Resize();
    });
}

void frmGroupEdit::Form_Unload()
{
    // An error here is swallowed so that the panel is still unloaded, which frees its scanner and
    // its person lock.
    core::IgnoreErrors([&] { Customization->ReleaseLocalizer(); });
    if (m_PersonPanel) {
        m_PersonPanel->Form_Unload();
        m_PersonPanel->ShowPersonTab(false);
    }
}

void frmGroupEdit::Form_Resize()
{
    if (m_PersonPanel) person_layout::fitHostToPanel(*this, *picContainer, *m_PersonPanel);
}

void frmGroupEdit::GroupEdit(const QStringList& ColPersonIDs)
{
    ui::MousePointerGuard pointer(ui::vbHourglass);
    core::ErrorFrame frame(QStringLiteral("frmGroupEdit.GroupEdit"));
    frame.run([&](core::Step& step) {
        step(1);
        if (isVisible()) {
            // The group being edited stays: its values and marks are the operator's work.
            raise();
            activateWindow();
            return;
        }
        step(2);
        hostapi::Security& security = core::Host().security();
        // The component type comes first because CanSave takes no argument saying what is to be
        // saved.
        security.setComponentType(hostapi::HostComponentType::Person);
        if (!security.CanSave()) {
            ui::MsgBox(mPublic::GetResourceString(563), ui::vbInformation, core::ProductBoxTitle);
            // The window is on its way out from here on, so the method returns without touching
            // its members again.
            Unload();
            return;
        }
        step(3);
        if (!m_PersonPanel) return;
        m_PersonPanel->GroupEdit(ColPersonIDs);
        step(4);
        person_layout::showHostWindow(*this, dynamic_cast<QWidget*>(m_Parent));
    });
}

void frmGroupEdit::Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data)
{
    core::ErrorFrame frame(QStringLiteral("frmGroupEdit.Callback"));
    frame.run([&](core::Step& step) {
        step(1);
        if (Component.toUpper() != QLatin1String("GROUPEDIT")) return;
        step(2);
        hide();
        step(3);
        // The main window acts before the window goes.
        if (m_Parent) m_Parent->Callback(Component, Id, Operation, Data);
        step(4);
        // The parent may have unloaded this window, or opened a new one, during its callback. Only
        // a window that is still the shared instance is unloaded.
        if (s_instance == this) Unload();
    });
}

// Esc where the panel does not see it.
void frmGroupEdit::reject()
{
    // The base reject is not called: closing is left to Callback. In design mode Cancel does
    // nothing, so Esc leaves the window open.
    if (m_PersonPanel) m_PersonPanel->cmdCancel_Click();
}

// The close box answers as Cancel does, and the window closes in any case.
void frmGroupEdit::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Cancel normally ends in Callback, which unloads the window and may destroy it. The guarded
    // pointer shows whether it still exists, and the unload below covers the cases where Cancel
    // did nothing, such as design mode.
    QPointer<frmGroupEdit> self(this);
    if (m_PersonPanel) m_PersonPanel->cmdCancel_Click();
    if (self && s_instance == this) Unload();
}
