/*
 * Carries out the host's requests to add, edit and delete person templates, each inside an
 * ErrorFrame whose step numbers mark how far the call got. InitializeObject has to succeed first:
 * it builds a connection and a person search, then puts the connection into the component-wide
 * globals. Add and edit check the operator's rights, set the photo folder and the parent, and then
 * hand over to the one template window. Delete does its own work here under a person lock. A
 * refused add or edit is reported to the host through answer(), while a refused delete sends the
 * host nothing.
 */
#include "typelib/PersonTemplate.h"

#include "core/AppState.h"
#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "core/Startup.h"
#include "folders/mPersonFolderSupport.h"
#include "hostapi/OutsideObjects.h"
#include "person/PersonRecord.h"
#include "person/frmPersonTemplate.h"
#include "platform/ui/Ui.h"

namespace typelib {

namespace {

void information(int32_t message, const QString& s1 = {}, const QString& s2 = {})
{
    ui::MsgBox(mPublic::GetResourceString(message, s1, s2), ui::vbInformation, core::ProductBoxTitle);
}

// Sets the component type on the host's own Security object and returns that object by reference,
// so the setting outlasts the call. Fetch it again before a later rights question, as
// EditPersonTemplate does before CanSave, because code run in between may have set another type.
hostapi::Security& templateRights()
{
    hostapi::Security& security = core::Host().security();
    security.setComponentType(hostapi::HostComponentType::PersonTemplate);
    return security;
}

// Whether the id names a person template; message 197 when it names none (a missing row or a person).
bool isPersonTemplate(int32_t id, QString* name = nullptr)
{
    adodb::Recordset rs =
        core::DB().Execute(QStringLiteral("select TemplateName, IsPersonTemplate from Users where HostUserId = ?"), {id});
    // The end-of-set test has to come first: without a row there is no field to read, and the
    // short circuit skips Fields(1).
    const bool found = !rs.EOF_() && rs.Fields(1).toInt() == 1;
    // Written only on success, so after a refusal the caller's string is unchanged.
    if (found && name) *name = rs.Fields(0).toString();
    rs.Close();
    if (!found)
        ui::MsgBox(QStringLiteral("ID=%1 ").arg(id) + mPublic::GetResourceString(197), ui::vbInformation, core::ProductBoxTitle);
    return found;
}

} // namespace

// The object's person search only needs a receiver for results it never asks for.
class PersonTemplate::SearchParent : public hostapi::QueryBuilderParent {
public:
    explicit SearchParent(hostapi::ParentPtr parent) : parent_(std::move(parent)) {}
    QWidget* hwnd() override { return parent_ ? parent_->hwnd() : nullptr; }
    void QueryBuilderCallback(const QString&, const QString&) override {}

private:
    hostapi::ParentPtr parent_;
};

PersonTemplate::PersonTemplate() = default;
// Defaulted here and not in the header because the unique_ptr needs the complete SearchParent type
// to delete it.
PersonTemplate::~PersonTemplate() = default;

void PersonTemplate::InitializeObject(hostapi::NTConnectionPtr NTConnection, const QString& DBConnectionstring,
                                      hostapi::ParentPtr Parent, const QString& PhotoPath, const QString& AppPath)
{
    // Cleared before anything can fail, so a repeated call that cannot open its connection leaves
    // the object refusing work even if an earlier call had succeeded.
    m_Initialized = false;
    core::ErrorFrame frame(QStringLiteral("PersonTemplate.InitializeObject"));
    frame.run([&](core::Step& step) {
        step(2);
        m_Parent = std::move(Parent);
        m_PhotoPath = PhotoPath;
        m_AppPath = AppPath;
        step(3);
        // One attempt. The connection replaces the one in use only once it is open with the role active,
        // so a failure leaves every open window on a live connection and this object on none.
        adodb::ConnectionPtr connection = adodb::Connection::Create();
        connection->Open(DBConnectionstring, QString(), QString());
        step(4);
        core::ActivateApplicationRole(*connection);
        step(5);
        // Search and receiver are built in locals first; if Initialize throws, the globals and the
        // members still hold their earlier values.
        auto search = hostapi::CreateObject<hostapi::PersonSearch>();
        auto searchParent = std::make_unique<SearchParent>(m_Parent);
        search->Initialize(NTConnection, connection, searchParent.get());
        core::g_NTConnection = NTConnection;
        core::g_DBConnection = connection;
        // The search was given a raw pointer to its receiver, so the receiver is kept as a member
        // beside it. On a repeated call the old search is let go before the old receiver is
        // destroyed.
        m_PersonSearch = std::move(search);
        m_SearchParent = std::move(searchParent);
        m_Initialized = true;
        step(6);
        mPersonFolderSupport::LoadPersonGroupPermissions();
        step(7);
        m_PersonSearch->setAllowedPersonGroupIds(core::AllowedPersonGroupIds);
    });
}

void PersonTemplate::requireInitialized() const
{
    if (!m_Initialized)
        throw platform::ComError(91, QStringLiteral("The person template object has no connection to the database."),
                                 QStringLiteral("Tessivar"));
}

// Without a parent the host is simply not told; the operation itself goes on.
void PersonTemplate::answer(int32_t id, const QString& operation)
{
    if (m_Parent) m_Parent->Callback(Kind, id, operation, QString());
}

// With PhotoPath "/" and AppPath "/srv/app", the first is only one character long and is passed
// over, giving "/srv/app/Photos".
QString PersonTemplate::TemplatePhotoFolder() const
{
    if (m_PhotoPath.size() >= 2) return m_PhotoPath;
    if (m_AppPath.size() >= 2) return m_AppPath + QStringLiteral("/Photos");
    return core::ComponentFolder() + QStringLiteral("/Photos");
}

void PersonTemplate::AddNewPersonTemplate()
{
    core::ErrorFrame frame(QStringLiteral("PersonTemplate.AddNewPersonTemplate"));
    // On an object that was never initialized the body ends at requireInitialized, before any
    // answer was sent, so the check after the frame sends the one CANCEL.
    const bool completed = frame.run([&](core::Step& step) {
        step(0);
        requireInitialized();
        step(1);
        if (!templateRights().CanAddNew()) {
            information(3065);
            answer(-1, hostapi::CallbackOperation::Cancel);
            return;
        }
        step(3);
        frmPersonTemplate::setPendingParent(m_Parent);
        frmPersonTemplate::setPhotoPath(TemplatePhotoFolder());
        step(4);
        // The id is -1 because a refused add has no template row to name.
        if (!frmPersonTemplate::instance().AddNewPersonTemplate(mPersonFolderSupport::EveryoneGroupId, 0))
            answer(-1, hostapi::CallbackOperation::Cancel);
    });
    // Refused, the host is told so.
    if (!completed && !m_Initialized) answer(-1, hostapi::CallbackOperation::Cancel);
}

void PersonTemplate::EditPersonTemplate(int32_t PersonTemplateID, const QString& TemplateName)
{
    core::ErrorFrame frame(QStringLiteral("PersonTemplate.EditPersonTemplate"));
    const bool completed = frame.run([&](core::Step& step) {
        step(0);
        requireInitialized();
        step(1);
        hostapi::Security& security = templateRights();
        step(2);
        if (!security.CanView()) {
            information(3066);
            answer(PersonTemplateID, hostapi::CallbackOperation::Cancel);
            return;
        }
        // Only a person template opens in the template window.
        if (!isPersonTemplate(PersonTemplateID)) {
            answer(PersonTemplateID, hostapi::CallbackOperation::Cancel);
            return;
        }
        step(3);
        // The lock is looked up under Person although the rights are asked for PersonTemplate:
        // templates are rows of Users, and DeletePersonTemplate locks them through LockPerson too.
        QString user, computer;
        // Whoever holds it, this workstation included.
        if (core::Host().ComponentIsLocked(hostapi::HostComponentType::Person, PersonTemplateID, user, computer)) {
            information(193, user, computer);
            answer(PersonTemplateID, hostapi::CallbackOperation::Cancel);
            return;
        }
        step(4);
        // Lacking the save right does not refuse the call; the template opens read-only.
        const bool readOnly = !templateRights().CanSave();
        step(5);
        frmPersonTemplate::setPhotoPath(TemplatePhotoFolder());
        frmPersonTemplate::setPendingParent(m_Parent);
        step(6);
        // Only Refused is answered here. Other outcomes are left to the window, which reports them
        // itself.
        if (frmPersonTemplate::instance().EditPersonTemplate(PersonTemplateID, readOnly, TemplateName) ==
            frmPersonTemplate::EditOutcome::Refused)
            answer(PersonTemplateID, hostapi::CallbackOperation::Cancel);
    });
    if (!completed && !m_Initialized) answer(PersonTemplateID, hostapi::CallbackOperation::Cancel);
}

void PersonTemplate::DeletePersonTemplate(int32_t PersonTemplateID)
{
    core::ErrorFrame frame(QStringLiteral("PersonTemplate.DeletePersonTemplate"));
    frame.run([&](core::Step& step) {
        step(0);
        requireInitialized();
        step(1);
        if (!templateRights().CanDelete()) {
            information(3069);
            return;
        }
        step(3);
        // Read before the deletion because the event log needs the name once the row is gone.
        QString name;
        // A person is never deleted here.
        if (!isPersonTemplate(PersonTemplateID, &name)) return;
        if (!mPublic::LockPerson(PersonTemplateID)) return;
        // Released on every way out, an error included.
        core::OnExit unlock([&] { mPublic::UnlockPerson(PersonTemplateID); });
        step(5);
        {
            adodb::Connection& db = core::DB();
            core::DbTransaction transaction(db);
            // The condition on IsPersonTemplate repeats the earlier check inside the statement
            // itself, so a row that stopped being a template in between is left alone.
            db.Execute(QStringLiteral("delete from Users where HostUserId = ? and IsPersonTemplate = 1"), {PersonTemplateID});
            transaction.commit();
        }
        step(6);
        // Released before the log entry and the callback, so a host that reacts to DELETE at once
        // does not meet this lock. The exit guard still runs afterwards, so UnlockPerson has to
        // bear a second call for the same id.
        mPublic::UnlockPerson(PersonTemplateID);
        step(7);
        core::Host().LogEvent(mPublic::GetResourceString(660), Kind, PersonTemplateID, name, PersonEventCode::TemplateDeleted);
        step(8);
        answer(PersonTemplateID, QStringLiteral("DELETE"));
    });
}

// The result does not depend on the window. The connection and m_Initialized stay as they are, so
// later calls are still accepted.
bool PersonTemplate::Shutdown()
{
    frmPersonTemplate::Unload();
    return true;
}

} // namespace typelib
