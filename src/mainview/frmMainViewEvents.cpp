// The main window's answers to the host's events: person and credential changes made on other
// workstations, the tree changes they send, and the operator's own refresh (F5).
#include "mainview/frmMainView.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "folders/FolderEditing.h"
#include "folders/mPersonFolderSupport.h"
#include "mainview/CredentialList.h"
#include "mainview/HostEvents.h"
#include "mainview/PeopleList.h"
#include "platform/ui/Ui.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace mainview {

int32_t EventWorkstation(const QString& value)
{
    const double number = std::round(core::LeadingNumber(value));
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
    return static_cast<int32_t>(number);
}

int32_t StrictPersonId(const QString& value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw platform::ComError(13, QStringLiteral("Type mismatch"), QStringLiteral("Tessivar"));
    const double rounded = std::nearbyint(number);   // halves to even, as the conversion rounds
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
        throw platform::ComError(6, QStringLiteral("Overflow"), QStringLiteral("Tessivar"));
    return static_cast<int32_t>(rounded);
}

bool IsOwnWorkstation(const QVariant& sender, const QVariant& workstationId)
{
    // Compared as values: the text " 2" or "2.0" is workstation 2.
    bool okSender = false, okOwn = false;
    const double a = sender.toString().trimmed().toDouble(&okSender);
    const double b = workstationId.toString().trimmed().toDouble(&okOwn);
    if (okSender && okOwn) return a == b;
    return sender.toString() == workstationId.toString();
}

} // namespace mainview

namespace {

[[noreturn]] void subscriptOutOfRange()
{
    throw platform::ComError(9, QStringLiteral("Subscript out of range"), QStringLiteral("Tessivar"));
}

} // namespace

void frmMainView::OnSoftwareEvent(int32_t eventNumber, const QString& text)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.OnSoftwareEvent"));
    frame.run([&](core::Step& step) {
        step(1);
        namespace ev = mainview::SoftwareEvent;
        // Persons deleted together are announced as 1181 each; the others drop their rows as for 1041.
        if ((eventNumber < ev::First || eventNumber > ev::Last) && eventNumber != ev::PersonDeletedInBatch) return;
        step(2);
        const QStringList values = text.split(QLatin1Char(','));
        if (values.size() < 5) subscriptOutOfRange();
        step(3);
        if (mainview::EventWorkstation(values.at(4)) == mainview::EventWorkstation(core::Host().WorkstationId().toString()))
            return;
        step(4);
        QString action;
        switch (eventNumber) {
        case ev::CredentialAdded: OnExternalCredentialChange(QStringLiteral("ADD"), 0); return;
        case ev::CredentialDeleted: OnExternalCredentialChange(QStringLiteral("DELETE"), 0); return;
        case ev::CredentialChanged: OnExternalCredentialChange(QStringLiteral("MODIFY"), 0); return;
        case ev::CredentialAssigned: OnExternalCredentialChange(QStringLiteral("ASSIGNED"), 0); return;
        case ev::CredentialUnassigned: OnExternalCredentialChange(QStringLiteral("UNASSIGNED"), 0); return;
        case ev::PersonAdded: action = QStringLiteral("ADD"); break;
        case ev::PersonDeleted:
        case ev::PersonDeletedInBatch: action = QStringLiteral("DELETE"); break;
        case ev::PersonChanged: action = QStringLiteral("MODIFY"); break;
        default: return;
        }
        step(5);
        if (values.size() < 8) subscriptOutOfRange();
        int32_t hostUserId = mainview::StrictPersonId(values.at(7));
        // Persons have positive ids. Zero would ask the person query for every person of the scope (a
        // second row for the first of them), and the negative ones are the list's own rows (add a
        // person, the ownerless credentials): no event is about them.
        if (hostUserId <= 0) return;
        OnExternalPersonChange(action, hostUserId);
    });
}

void frmMainView::OnExternalPersonChange(const QString& Action, int32_t& HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.OnExternalPersonChange"));
    frame.run([&](core::Step& step) {
        step(1);
        const QString action = Action.toUpper();
        if (action == QLatin1String("ADD")) {
            // A person listed already (the list was refilled after the change) gets its row refreshed,
            // not a second one.
            if (lvwPeople->ListItems().FindByTag(HostUserId))
                mPublic::UpdatePersonInPersonList(*lvwPeople, HostUserId);
            else
                mPublic::AddPersonToPersonList(*lvwPeople, HostUserId);
        } else if (action == QLatin1String("DELETE")) {
            mPublic::DeletePersonFromPersonList(*lvwPeople, HostUserId);
        } else if (action == QLatin1String("MODIFY")) {
            mPublic::UpdatePersonInPersonList(*lvwPeople, HostUserId);
        } else if (action == QLatin1String("REFRESH")) {
            LoadPeoplePaneV3(QString());
        }
        step(2);
        mPublic::UpdateStatusBar();
    });
}

void frmMainView::OnExternalCredentialChange(const QString&, int32_t)
{
    mPublic::UpdateStatusBar();
}

void frmMainView::onRefreshEvent()
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.onRefreshEvent"));
    frame.run([&](core::Step& step) {
        step(1);
        // The refill hides the editor: its unsaved changes are asked about first, and Cancel keeps them.
        if (SavePersonDataIfRequired() == ui::vbCancel) return;
        step(2);
        int32_t none = 0;
        OnExternalPersonChange(QStringLiteral("REFRESH"), none);
    });
}

void frmMainView::OnSyncData(const QString&, int32_t lData, const QVariant& vData, const QString& Sender,
                             const QString&)
{
    core::ErrorFrame frame(QStringLiteral("frmMainView.OnSyncData"));
    frame.run([&](core::Step& step) {
        step(1);
        if (mainview::IsOwnWorkstation(Sender, core::Host().WorkstationId())) return;
        step(2);
        const QStringList parts = vData.toString().split(QLatin1Char(','));
        step(3);
        auto need = [&](int count) {
            if (parts.size() < count) subscriptOutOfRange();
        };
        controls::TreeView& tree = *tvwPersonFolders;
        switch (lData) {
        case 1:
            need(2);
            mPublic::WriteTraceLog(QStringLiteral("OnSyncData: MOVENODE"));
            mPersonFolderSupport::OnSyncMoveNode(tree, parts.at(0), parts.at(1));
            break;
        case 2:
            need(1);
            mPublic::WriteTraceLog(QStringLiteral("OnSyncData: DELETENODE"));
            mPersonFolderSupport::OnSyncDeleteNode(tree, parts.at(0));
            break;
        case 3:
            need(3);
            mPublic::WriteTraceLog(QStringLiteral("OnSyncData: ADDNODE"));
            mPersonFolderSupport::LoadPersonGroupPermissions();
            mPersonFolderSupport::OnSyncAddNode(tree, parts.at(0), parts.at(1), parts.at(2));
            break;
        case 4:
            need(2);
            mPublic::WriteTraceLog(QStringLiteral("OnSyncData: RENAMENODE"));
            mPersonFolderSupport::OnSyncRenameNode(tree, parts.at(0), parts.at(1));
            break;
        default:
            return;
        }
        step(4);
        // The node listed is listed again; when the change removed it, the selected node is listed, and
        // when that went too there is nothing to list again.
        if (const controls::Node listed = ListedNode())
            SelectNode(listed);
        else if (const controls::Node selected = tree.SelectedItem())
            SelectNode(selected);
    });
}
