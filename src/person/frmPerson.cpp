#include "person/frmPerson.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QTabWidget>

namespace {

QPointer<frmPerson>& theInstance()
{
    static QPointer<frmPerson> instance;
    return instance;
}

QString& photoPath()
{
    static QString path;
    return path;
}

// The tab strip's height as designed: the main window makes its editor pane this high below the banner.
constexpr int kTabStripHeightTwips = 4815;
constexpr int kTabStripWidthTwips = 8400;

const bool registered = [] {
    core::AddResetHook([] { photoPath().clear(); });
    return true;
}();

} // namespace

frmPerson& frmPerson::instance()
{
    auto& instance = theInstance();
    if (!instance) instance = new frmPerson;
    return *instance;
}

bool frmPerson::exists() { return !theInstance().isNull(); }

void frmPerson::Unload()
{
    frmPerson* editor = theInstance();
    if (!editor) return;
    theInstance() = nullptr;
    editor->Form_Unload();
    if (editor->tabsPerson) editor->tabsPerson->hide();
    // The caller may still be inside one of the editor's own calls.
    editor->deleteLater();
}

void frmPerson::setPhotoPath(const QString& path) { photoPath() = path; }
QString frmPerson::PhotoPath() { return photoPath(); }

frmPerson::frmPerson()
{
    setObjectName(QStringLiteral("frmPerson"));
    tabsPerson = new QTabWidget(this);
    tabsPerson->setObjectName(QStringLiteral("tabsPerson"));
    tabsPerson->resize(platform::window::twipsToPixelsX(kTabStripWidthTwips),
                       platform::window::twipsToPixelsY(kTabStripHeightTwips));
    tabsPerson->hide();
}

frmPerson::~frmPerson()
{
    // The tab strip lives in the embedding window's pane once it was re-parented.
    if (tabsPerson && tabsPerson->parent() != this) delete tabsPerson.data();
}

void frmPerson::Form_Unload()
{
    core::IgnoreErrors([this] { HidePerson(); });
    parent_ = nullptr;
}

void frmPerson::ReassignParentWindow(QWidget* container)
{
    if (!tabsPerson) return;
    const bool shown = !tabsPerson->isHidden();
    tabsPerson->setParent(container ? container : this);
    tabsPerson->setVisible(shown);
}

void frmPerson::InitTabContainers()
{
    // The tab containers and the footer come with the editor proper; the strip alone needs nothing.
}

void frmPerson::HidePerson()
{
    if (tabsPerson) tabsPerson->hide();
    const int32_t locked = lockedPersonId_;
    lockedPersonId_ = 0;
    record_ = ShownRecord();
    if (locked > 0) mPublic::UnlockPerson(locked);
}

bool frmPerson::LoadPerson(int32_t HostUserId, bool MadeFromTemplate)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadPerson"));
    bool loaded = false;
    frame.run([&](core::Step& step) {
        step(1);
        HidePerson();
        step(2);
        hostapi::Security& security = core::Host().security();
        security.setComponentType(hostapi::HostComponentType::Person);
        if (!security.CanView()) {
            ui::MsgBox(mPublic::GetResourceString(1357), ui::vbInformation, QStringLiteral("Pelmark Electronics"));
            return;
        }
        step(3);
        // The person stays locked from here until the editor hides it again.
        if (!mPublic::LockPerson(HostUserId)) return;
        lockedPersonId_ = HostUserId;
        step(4);
        adodb::Recordset rs = core::g_DBConnection->Execute(
            QStringLiteral("select FirstName, LastName from Users where HostUserId = ?"), {HostUserId});
        ShownRecord record;
        record.HostUserId = HostUserId;
        if (!rs.EOF_()) {
            record.FirstName = rs.Fields(QStringLiteral("FirstName")).toString();
            record.LastName = rs.Fields(QStringLiteral("LastName")).toString();
        }
        record.Changed = MadeFromTemplate;
        record_ = record;
        loaded = true;
    });
    return loaded;
}

void frmPerson::AddNewPerson(int32_t, int32_t) {}

bool frmPerson::HasRecordChanged() const { return record_.HostUserId != 0 && record_.Changed; }

bool frmPerson::LeaveAllCellEdits() { return true; }

bool frmPerson::VerifyRequiredPersonData()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.VerifyRequiredPersonData"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        record_.FirstName = record_.FirstName.trimmed();
        record_.LastName = record_.LastName.trimmed();
        step(2);
        if (record_.FirstName.isEmpty() || record_.LastName.isEmpty()) {
            ui::MsgBox(mPublic::GetResourceString(1359), ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        return true;
    });
}

bool frmPerson::SavePerson(bool Unloading)
{
    if (record_.HostUserId == 0 || !record_.Storable) return false;
    record_.Changed = false;
    if (!Unloading && parent_)
        parent_->Callback(QStringLiteral("Person"), record_.HostUserId, QStringLiteral("APPLY"), QString());
    return true;
}

void frmPerson::cmdUndo_Click() { record_.Changed = false; }

void frmPerson::Callback(const QString& Component, int32_t Id, const QString& Operation, const QString& Data)
{
    if (Component == QLatin1String("Credential") && parent_) parent_->Callback(Component, Id, Operation, Data);
}

void frmPerson::SetAppBusy(bool busy)
{
    core::IgnoreErrors([&] {
        if (parent_) parent_->SetAppBusy(busy);
    });
}

void frmPerson::EnterDesignMode() { designMode_ = true; }
void frmPerson::ExitDesignMode() { designMode_ = false; }

void frmPerson::ShowRecord(const ShownRecord& record)
{
    record_ = record;
    if (tabsPerson) tabsPerson->setVisible(record.HostUserId != 0);
}
