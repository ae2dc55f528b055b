/*
 * Opens the credential editor for credentials and templates, deletes and unassigns records, and
 * reports each outcome to the Parent that asked. InitializeObject puts the database connection and
 * host object into shared use and InitializeObject2 stores the Parent, so they come before the
 * other calls. A request to open checks the host's rights, fills an EditorRequest and goes through
 * open to RaiseForm, which shows the form from the shared frmCredential state. With an editor
 * already open, a new request is answered "CANCEL". Deletions lock the record, delete it, release
 * the lock and then write the log.
 */
#include "typelib/Credential.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "core/Startup.h"
#include "credential/frmCredential.h"
#include "credentialops/ControllerOps.h"
#include "credentialops/IDFStrings.h"
#include "lifecycle/CredentialTemplates.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

namespace typelib {

namespace {

const QString kCancel = QStringLiteral("CANCEL");

// A static inside the function is built on first use, so the reset hook and LastEditorRequest can
// rely on it whatever the order of start-up.
Credential::EditorRequest& lastRequest()
{
    static Credential::EditorRequest request;
    return request;
}

// Exists for its initialiser, which runs at program start and registers the hook that empties the
// remembered request on a reset.
const bool registered = [] {
    core::AddResetHook([] { lastRequest() = Credential::EditorRequest(); });
    return true;
}();

// The component type is set on the host's security object itself, so read the rights you need
// before calling this again for another type.
hostapi::Security& rightsOf(int16_t componentType)
{
    hostapi::Security& security = core::Host().security();
    security.setComponentType(componentType);
    return security;
}

void refusalBox(int32_t message)
{
    ui::MsgBox(mPublic::GetResourceString(message), ui::vbInformation, core::ProductBoxTitle);
}

// The host's parent object as a parent of the editor: it has no busy relay.
class HostParent : public CredentialParent {
public:
    explicit HostParent(hostapi::ParentPtr parent) : parent_(std::move(parent)) {}
    void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) override
    {
        // A host may pass no parent: callbacks are then dropped and hwnd gives null, which leaves
        // the editor without an owner window.
        if (parent_) parent_->Callback(component, id, operation, data);
    }
    void SetAppBusy(bool) override {}
    QWidget* hwnd() override { return parent_ ? parent_->hwnd() : nullptr; }

private:
    hostapi::ParentPtr parent_;
};

} // namespace

const Credential::EditorRequest& Credential::LastEditorRequest() { return lastRequest(); }

// Without a Parent the outcome goes nowhere, so callers need not test for one.
void Credential::answer(const QString& kind, int32_t id, const QString& operation)
{
    if (m_Parent) m_Parent->Callback(kind, id, operation, QString());
}

void Credential::InitializeObject(hostapi::NTConnectionPtr NTConnection, const QString& DBConnectionstring,
                                  hostapi::ParentPtr Parent)
{
    core::ErrorFrame frame(QStringLiteral("Credential.InitializeObject"));
    frame.run([&](core::Step& step) {
        step(2);
        // The new connection replaces the one in use only once it works, so a failure leaves every open
        // window on a live connection.
        adodb::ConnectionPtr connection = adodb::Connection::Create();
        connection->Open(DBConnectionstring, QString(), QString());
        step(3);
        // The role is activated while the connection is still private to this call, so a failure
        // here also leaves the shared connection unchanged.
        core::ActivateApplicationRole(*connection);
        step(4);
        core::g_NTConnection = NTConnection;
        core::g_DBConnection = connection;
        step(5);
        // The support objects get the same connection as the globals; left out, they would go on
        // using the one just replaced.
        auto support = core::CredentialSupportObject();
        support->setDBConnection(connection);
        support->setNTConnection(NTConnection);
        core::FunctionSupportObject()->Initialize(connection, NTConnection);
        step(6);
        InitializeObject2(std::make_shared<HostParent>(std::move(Parent)));
    });
}

// The caller must keep Parent alive for as long as this object or an editor may report to it. A
// null pointer gives an empty Parent, and answer then does nothing.
void Credential::InitializeObject2(CredentialParent* Parent)
{
    // The component's windows outlive the request; the object only borrows them.
    InitializeObject2(std::shared_ptr<CredentialParent>(Parent, [](CredentialParent*) {}));
}

void Credential::InitializeObject2(std::shared_ptr<CredentialParent> Parent)
{
    core::ErrorFrame frame(QStringLiteral("Credential.InitializeObject2"));
    frame.run([&](core::Step& step) {
        step(1);
        // An open editor keeps the Parent of the credential it shows.
        if (!frmCredential::isLoaded()) frmCredential::state().Parent = Parent;
        step(2);
        // Parent is moved only now, after the editor's state has taken its copy; moved earlier,
        // that copy would be empty.
        m_Parent = std::move(Parent);
        step(3);
        mPublic::InitSharedData(nullptr);
    });
}

// refusedId is the id the Parent hears when the request is turned away. It is passed separately
// because for a new credential request.CredentialId holds the template's id: adding from template
// 12 is refused with -1, not 12.
void Credential::open(const EditorRequest& request, int32_t refusedId)
{
    if (frmCredential* open = frmCredential::loaded()) {
        // One editor at a time: the open one stays with its own record, lock and Parent, and comes to
        // the front; the new request ends at once.
        open->show();
        open->raise();
        open->activateWindow();
        answer(request.IsTemplate ? TemplateKind : Kind, refusedId, kCancel);
        return;
    }
    // Recorded only past the check above, so a refused request does not replace the one the open
    // editor came from.
    lastRequest() = request;
    frmCredential::BeginOpening();
    frmCredentialState& s = frmCredential::state();
    s.Parent = m_Parent;
    s.FormIsReadOnly = request.FormIsReadOnly;
    s.AddNew = request.AddNew;
    s.IsTemplate = request.IsTemplate;
    s.CredentialId = request.CredentialId;
    s.HostUserId = request.HostUserId;
    s.OperatorId = request.OperatorId;
    s.CredentialCaption = request.CredentialCaption;
    // The state must be complete by now: RaiseForm takes the Parent, the kind and the id for its
    // answers from it, not from the request.
    RaiseForm();
}

// Loads the editor and shows it, or answers "CANCEL" and unloads it. This covers both a load that
// was cancelled and an error that left the form loaded but hidden.
void Credential::RaiseForm()
{
    core::ErrorFrame frame(QStringLiteral("Credential.RaiseForm"));
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        frmCredential& form = frmCredential::Load();
        step(2);
        // Loading can end without an error and still be called off; this flag is how that shows.
        if (!core::CredentialLoadCanceled) {
            form.show();
            if (auto parent = frmCredential::state().Parent; parent && parent->hwnd())
                platform::window::setOwner(&form, parent->hwnd());
            return;
        }
        step(3);
        const frmCredentialState& s = frmCredential::state();
        // The kind and id come from the shared state, so the answer is sent before the form is
        // unloaded.
        answer(s.IsTemplate ? TemplateKind : Kind, s.CredentialId, kCancel);
        frmCredential::Unload();
    });
    // An editor that could not be shown is not left loaded and hidden.
    if (!completed && frmCredential::isLoaded() && !frmCredential::loaded()->isVisible()) {
        const frmCredentialState& s = frmCredential::state();
        answer(s.IsTemplate ? TemplateKind : Kind, s.CredentialId, kCancel);
        frmCredential::Unload();
    }
}

namespace {
// A form that is loaded but hidden does not count, since the user cannot close it and so end the
// request.
bool editorShown()
{
    const frmCredential* form = frmCredential::loaded();
    return form && form->isVisible();
}
} // namespace

void Credential::AddCredential(int32_t HostUserId, int32_t CredentialTemplateId, const QString& caption)
{
    core::ErrorFrame frame(QStringLiteral("Credential.AddCredential"));
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        if (!rightsOf(hostapi::HostComponentType::Credential).CanAddNew()) {
            refusalBox(1324);
            answer(Kind, -1, kCancel);
            return;
        }
        step(2);
        EditorRequest request;
        request.AddNew = true;
        // For a new credential this field names the template to start from, not a record to edit.
        request.CredentialId = CredentialTemplateId;
        request.HostUserId = HostUserId;
        request.OperatorId = core::Host().UserID();
        request.CredentialCaption = caption;
        open(request, -1);
    });
    // An error before the editor was shown ends the request as a refusal does: the Parent, which
    // disabled itself for the editor, hears "CANCEL" and is usable again.
    if (!completed && !editorShown()) answer(Kind, -1, kCancel);
}

// Needs the right to view. Without the right to save, the editor still opens, but read only and
// with a prefix on its caption.
void Credential::EditCredential(int32_t HostUserId, int32_t CredentialId, const QString& caption)
{
    core::ErrorFrame frame(QStringLiteral("Credential.EditCredential"));
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        hostapi::Security& rights = rightsOf(hostapi::HostComponentType::Credential);
        if (!rights.CanView()) {
            refusalBox(1325);
            answer(Kind, CredentialId, kCancel);
            return;
        }
        step(2);
        EditorRequest request;
        request.FormIsReadOnly = !rights.CanSave();
        const QString prefix = request.FormIsReadOnly ? mPublic::GetResourceString(548) : QString();
        request.CredentialId = CredentialId;
        request.HostUserId = HostUserId;
        request.OperatorId = core::Host().UserID();
        request.CredentialCaption = prefix + caption;
        open(request, CredentialId);
    });
    // Sent only when no editor is visible; a visible one stays in charge of its own request.
    if (!completed && !editorShown()) answer(Kind, CredentialId, kCancel);
}

void Credential::AddCredentialTemplate()
{
    core::ErrorFrame frame(QStringLiteral("Credential.AddCredentialTemplate"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!rightsOf(hostapi::HostComponentType::CredentialTemplate).CanAddNew()) {
            refusalBox(551);
            answer(TemplateKind, -1, kCancel);
            return;
        }
        step(2);
        EditorRequest request;
        request.AddNew = true;
        request.IsTemplate = true;
        // A new template names no record to start from and belongs to no person, hence -1 here and
        // 0 as the owner.
        request.CredentialId = -1;
        request.HostUserId = 0;
        request.OperatorId = core::Host().UserID();
        request.CredentialCaption = mPublic::GetResourceString(550);
        open(request, -1);
    });
}

// Checks the right to view first, then that the id really is a template's. Both refusals answer
// "CANCEL" so that the Parent is usable again, but only the first shows a message.
void Credential::EditCredentialTemplate(int32_t CredentialTemplateId, const QString& caption)
{
    core::ErrorFrame frame(QStringLiteral("Credential.EditCredentialTemplate"));
    frame.run([&](core::Step& step) {
        step(1);
        hostapi::Security& rights = rightsOf(hostapi::HostComponentType::CredentialTemplate);
        if (!rights.CanView()) {
            refusalBox(556);
            answer(TemplateKind, CredentialTemplateId, kCancel);
            return;
        }
        // Only a template opens as one: a credential's row saved in template mode would become a
        // template and leave its card on the controllers.
        if (!mPublic::IsCredentialTemplate(CredentialTemplateId)) {
            answer(TemplateKind, CredentialTemplateId, kCancel);
            return;
        }
        step(2);
        EditorRequest request;
        // The built-in template is only ever shown.
        request.FormIsReadOnly = !rights.CanSave() || CredentialTemplateId == 1;
        const QString prefix = request.FormIsReadOnly ? mPublic::GetResourceString(548) : QString();
        request.IsTemplate = true;
        request.CredentialId = CredentialTemplateId;
        request.HostUserId = 0;
        request.OperatorId = core::Host().UserID();
        request.CredentialCaption = prefix + caption;
        open(request, CredentialTemplateId);
    });
}

// True means the delete was committed, logged and reported. A missing right, a failed lock or a
// failed delete gives false, with no log entry and no "DELETE" to the Parent.
bool Credential::DeleteCredential(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("Credential.DeleteCredential"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        if (!rightsOf(hostapi::HostComponentType::Credential).CanDelete()) {
            refusalBox(1326);
            return false;
        }
        step(2);
        if (!mPublic::LockCredential(CredentialId, false)) return false;
        // Takes charge of the lock just obtained, so it is given back even if the delete throws.
        // It must not be built when LockCredential has failed, as there is then no lock of ours to
        // release.
        core::HeldLock lock(hostapi::HostComponentType::Credential, CredentialId);
        step(3);
        const bool deleted = mPublic::DeleteCredential2(CredentialId, false, false);
        step(4);
        // Released before the log entry and the callback, so a Parent that reacts to "DELETE" does
        // not run under this lock.
        lock.release();
        // A delete that did not commit is not reported as done.
        if (!deleted) return false;
        step(5);
        core::Host().LogEvent(mPublic::GetResourceString(660), Kind, CredentialId, QString::number(CredentialId), 1038);
        step(6);
        answer(Kind, CredentialId, QStringLiteral("DELETE"));
        step(7);
        return true;
    });
}

// Only a missing right shows a message from here. The other refusals return quietly, and the
// Parent hears nothing unless the delete succeeds.
void Credential::DeleteCredentialTemplate(int32_t CredentialTemplateId)
{
    core::ErrorFrame frame(QStringLiteral("Credential.DeleteCredentialTemplate"));
    frame.run([&](core::Step& step) {
        step(1);
        if (!rightsOf(hostapi::HostComponentType::CredentialTemplate).CanDelete()) {
            refusalBox(558);
            return;
        }
        // Every new template and every credential made from the default starts from template 1.
        if (CredentialTemplateId == 1) return;
        // A credential's id deletes nothing here: its row and its controllers' copies go together
        // through DeleteCredential only.
        if (!mPublic::IsCredentialTemplate(CredentialTemplateId)) return;
        step(2);
        if (!mPublic::LockCredential(CredentialTemplateId, true)) return;
        // Templates are locked under the Credential component type as well, the same type
        // DeleteCredential uses.
        core::HeldLock lock(hostapi::HostComponentType::Credential, CredentialTemplateId);
        step(3);
        const bool deleted = mPublic::DeleteCredential2(CredentialTemplateId, true, false);
        step(4);
        lock.release();
        if (!deleted) return;
        step(5);
        core::Host().LogEvent(mPublic::GetResourceString(660), TemplateKind, CredentialTemplateId,
                              QString::number(CredentialTemplateId), 1098);
        step(6);
        answer(TemplateKind, CredentialTemplateId, QStringLiteral("DELETE"));
    });
}

// Goes on past a credential that cannot be locked or deleted: with the second of three locked
// elsewhere, the first and third still go and the result is false. A person without credentials
// gives true. The Parent is not called.
bool Credential::DeleteCredentialsFromPerson(int32_t PersonId)
{
    core::ErrorFrame frame(QStringLiteral("Credential.DeleteCredentialsFromPerson"));
    bool result = true;
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // The ids are collected and the recordset closed first, because the deletes change the
        // table being read.
        QVector<int32_t> ids;
        {
            auto rs = core::DB().Execute(QStringLiteral("select CredentialId from UserCredentials where HostUserId = ?"),
                                         {PersonId});
            for (; !rs.EOF_(); rs.MoveNext()) ids.append(rs.Fields(QStringLiteral("CredentialId")).toInt());
            rs.Close();
        }
        step(2);
        for (int32_t id : ids) {
            if (!mPublic::LockCredential(id, false)) {
                result = false;
                continue;
            }
            core::HeldLock lock(hostapi::HostComponentType::Credential, id);
            const bool deleted = mPublic::DeleteCredential2(id, false, false);
            // Each lock is released before the next is taken, so this loop holds one at a time.
            lock.release();
            if (!deleted) {
                result = false;
                continue;
            }
            core::Host().LogEvent(mPublic::GetResourceString(660), Kind, id, QString::number(id), 1180);
        }
        step(3);
        return result;
    });
}

// With no editor loaded there is nothing to cancel and the call does nothing.
void Credential::CancelObject()
{
    if (frmCredential* open = frmCredential::loaded()) open->CancelObject();
}

// Keeps the credential's row and changes just its owner, to UnassignedOwnerId.
void Credential::UnassignCredential(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("Credential.UnassignCredential"));
    frame.run([&](core::Step& step) {
        step(1);
        int32_t formerOwner = 0;
        auto rs = core::DB().Execute(QStringLiteral("select HostUserId from UserCredentials where CredentialId = ?"),
                                     {CredentialId});
        step(2);
        if (!rs.EOF_()) {
            // Read before the update overwrites it; the log entry below carries it as the record
            // of who held the credential.
            formerOwner = rs.Fields(QStringLiteral("HostUserId")).toInt();
            core::DB().Execute(QStringLiteral("update UserCredentials set HostUserId = ? where CredentialId = ?"),
                               {UnassignedOwnerId, CredentialId});
        }
        step(3);
        rs.Close();
        answer(Kind, CredentialId, QStringLiteral("UNASSIGN"));
        core::Host().LogEvent(QStringLiteral("Unassign"), Kind, CredentialId, QString::number(formerOwner), 1155);
    });
}

void Credential::DownloadCredential(int32_t CredentialId)
{
    core::ErrorFrame frame(QStringLiteral("Credential.DownloadCredential"));
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::DownloadCredentialToAllControllers(CredentialId);
    });
}

// Closes the editor if there is one. The result is true in every case, so it does not tell whether
// an editor was open.
bool Credential::Shutdown()
{
    frmCredential::Unload();
    return true;
}

} // namespace typelib
