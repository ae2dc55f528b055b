// Putting a record into the panel: a stored person or template under its record lock, the blank record
// of a new person, the Users row of a new record, and the check marks of the membership tree.
#include "person/frmPerson.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "person/UdfValues.h"
#include "platform/controls/TabStrip.h"
#include "platform/imaging/Imaging.h"
#include "platform/ui/Ui.h"
#include "setup/UdfTypes.h"

#include <QLabel>

namespace {

// Follows the default locale of the program, so the text is for labels only and must not be stored
// or read back as a date.
QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

// A name or image column read as the record needs it; a NULL there is an error of the load.
QVariant required(const adodb::Recordset& rs, const char* column)
{
    const QVariant v = rs.Fields(QString::fromLatin1(column));
    // 94 is Visual Basic's own number for this error. Within LoadPerson the throw leaves the step
    // lambda, so the load ends in fail with the record hidden and unlocked.
    if (v.isNull())
        throw platform::ComError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Tessivar"));
    return v;
}

// LoadPerson takes this one error from CanView or LockPerson as a plain "no"; any other number is
// thrown on and reported as a failed load.
bool isAutomationException(const platform::ComError& e) { return e.Number() == platform::errnum::AutomationException; }

} // namespace

// Empties the panel but leaves the record id, the lock and the image references alone; the callers
// set those. It serves before a load, after a failed one and for the blank record.
void frmPerson::ClearRecordControls()
{
    lblIdentity->clear();
    lblLastUpdated->clear();
    for (auto& box : txtPersonName) box->clear();
    for (auto& combo : cmbPersonName) combo->setEditText(QString());
    for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) {
        RestoreDefinedListItems(n);
        if (auto* combo = qobject_cast<controls::ComboBox*>(UDFControl(n))) {
            // A pure dropdown list has no free text, so its empty state has to be selected as an
            // item; the other combo styles take an empty edit text.
            if (combo->Style() == controls::vbComboDropdownList)
                mPublic::SelectListItemByText(*combo, QString());
            else
                combo->setEditText(QString());
        } else {
            setUDFControlText(n, QString());
        }
    }
    tvwGroupFolderAccess->Nodes().Clear();
    // The pending node belongs to the tree just emptied, so it must not wait for the next mouse
    // release.
    m_PendingRecheckNode = controls::Node();
    clearUDFGrids();
    // SaveUDF puts kept date texts back by field number alone, so one left over from the previous
    // record could be stored for the next person.
    keptUdfTexts_.clear();
    for (auto& box : ltxCapture) box->ClearImage();
    s_.DisplayedPhotoFile.clear();
    ClearAdditionalImagesList();
}

// Permissions are asked first, then the old lock is exchanged for the new one, and only then are
// the controls emptied and filled. A refusal returns false from the inner lambda; an exception
// leaves completed false and is cleaned up at the end.
bool frmPerson::LoadPerson(int32_t HostUserId, bool MadeFromTemplate)
{
    // Its many steps each meet a connection that is lost for good: the operator hears of it once.
    const core::OneConnectionLossReport oneLossReport;
    Load();
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadPerson"));
    // Every way out but True leaves the panel hidden.
    bool shown = false;
    core::OnExit hideUnlessShown([&] {
        if (!shown) ShowPersonTab(false);
    });
    // An error while clearing is ignored, so that the loading flag is still reset and the lock
    // still released. It returns false so that callers can leave with its result.
    auto fail = [&] {
        core::IgnoreErrors([&] { ClearRecordControls(); });
        s_.IsLoading = false;
        mPublic::UnlockPerson(s_.CurrentHostUserId);
        return false;
    };
    bool answer = false;
    const bool completed = frame.run([&](core::Step& step) { answer = [&]() -> bool {
        step(1);
        s_.MadeFromTemplate = MadeFromTemplate;
        step(2);
        hostapi::Security& security = core::Host().security();
        try {
            // The component type has to be set before CanSave and CanView, because it decides
            // whether they answer for templates or for persons.
            security.setComponentType(s_.IsTemplateMode ? hostapi::HostComponentType::PersonTemplate
                                                         : hostapi::HostComponentType::Person);
            s_.ReadOnly = !security.CanSave();
        } catch (const platform::ComError&) {
            // Without an answer the record may be looked at, never stored.
            s_.ReadOnly = true;
        }
        step(3);
        bool canView = false;
        try {
            canView = security.CanView();
        } catch (const platform::ComError& e) {
            if (!isAutomationException(e)) throw;
        }
        if (!canView) {
            ui::MsgBox(mPublic::GetResourceString(1357), ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        step(4);
        ReInitTabs(*tabsPerson);
        EnableAdditionalImageTab(true);
        step(5);
        // A result below 1 ends the load before the new record is locked or read.
        if (ApplyTabstripPermissionsEx(*tabsPerson, TabPermissionNames) < 1) {
            mPublic::UnlockPerson(s_.CurrentHostUserId);
            ui::MsgBox(mPublic::GetResourceString(1358), ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        step(6);
        // CurrentHostUserId still names the record shown before; it changes only at step 8.
        // Releasing here keeps the panel from holding two records.
        mPublic::UnlockPerson(s_.CurrentHostUserId);
        step(7);
        // -99 is the id LoadDefaultUser gives a record without a row of its own, so there is
        // nothing to lock.
        if (HostUserId != -99) {
            bool locked = false;
            try {
                locked = mPublic::LockPerson(HostUserId);
            } catch (const platform::ComError& e) {
                if (!isAutomationException(e)) throw;
            }
            // This leaves without fail, since the old lock is already gone and the new one was not
            // obtained.
            if (!locked) return false;
        }
        step(8);
        s_.IsLoading = true;
        // From here on fail releases the new lock, because it unlocks whatever id stands in this
        // field.
        s_.CurrentHostUserId = HostUserId;
        // Nothing of the record shown before may stay on view, whatever happens below.
        ClearRecordControls();
        step(9);
        adodb::Recordset rs = core::DB().Execute(QStringLiteral("select * from Users where HostUserId = ?"), {HostUserId});
        core::OnExit close([&] { rs.Close(); });
        if (rs.EOF_()) {
            // Deleted between the lock and the read.
            ui::MsgBox(QStringLiteral("ID=%1 ").arg(HostUserId) + mPublic::GetResourceString(197), ui::vbInformation,
                       core::ProductBoxTitle);
            return fail();
        }
        step(10);
        // A record made from a template already has its row and id, yet it is labelled like an
        // unsaved one. SavePerson later reports it as added although it only updates the row.
        lblIdentity->setText(MadeFromTemplate ? mPublic::GetResourceString(136)
                                              : QString::number(rs.Fields(QStringLiteral("HostUserId")).toInt()));
        step(11);
        const QVariant lastUpdated = rs.Fields(QStringLiteral("LastUpdated"));
        lblLastUpdated->setText(lastUpdated.isNull() ? QString() : shortDate(lastUpdated.toDateTime().date()));
        step(12);
        // The box indexes do not follow the reading order: 0 is the first name, 1 the last and 2
        // the middle name; combo 0 is the title and 1 the suffix. SavePerson reads them by the
        // same indexes.
        txtPersonName[1]->setText(required(rs, "LastName").toString());
        txtPersonName[0]->setText(required(rs, "FirstName").toString());
        txtPersonName[2]->setText(required(rs, "MiddleName").toString());
        cmbPersonName[0]->setEditText(required(rs, "Title").toString());
        cmbPersonName[1]->setEditText(required(rs, "Suffix").toString());
        step(13);
        s_.PhotoImageId = required(rs, "PhotoID").toInt();
        // SavePerson stores any pending file whose name is not empty, so a name left from the
        // record before would put that person's picture or certificate on this one.
        s_.NewPhotoFile.clear();
        s_.SignatureImageId = required(rs, "SignatureId").toInt();
        s_.NewSignatureFile.clear();
        s_.ScannedCertificateFile.clear();
        s_.ScannedCertificateType.clear();
        step(14);
        LoadPersonImages();
        step(17);
        if (!LoadUDFs(HostUserId)) return fail();
        step(18);
        LoadAdditionalImagesTab(HostUserId);
        step(19);
        if (!mPersonFolderSupport::LoadGroupFolderAccessTree(*tvwGroupFolderAccess, HostUserId, 0, 0)) return fail();
        step(20);
        s_.IsTemplateMode = rs.Fields(QStringLiteral("IsPersonTemplate")).toInt() != 0;
        // Read without the NULL check of the name columns, since SavePerson writes an empty
        // QString here for a record that is no template.
        s_.CurrentTemplateName = rs.Fields(QStringLiteral("TemplateName")).toString();
        if (s_.IsTemplateMode && parent_) parent_->Callback_SetTemplateName(s_.CurrentTemplateName);
        step(21);
        rs.Close();
        s_.IsLoading = false;
        // Comes after all controls are filled. A record made from a template starts as changed, a
        // stored one as unchanged.
        RecordChanged(MadeFromTemplate);
        step(22);
        ShowPersonTab(true);
        selectFirstTab();
        EnableCredentialShortcuts(!MadeFromTemplate);
        // Set last, so that an error in showing the tab or selecting the first one still hides the
        // panel.
        shown = true;
        return true;
    }(); });
    // An unexpected error has been reported: the record is not shown and not held.
    if (!completed) return fail();
    return answer;
}

// The permission is asked before anything is given up: a refused operator keeps the record on view
// together with its lock.
void frmPerson::AddNewPerson(int32_t PersonGroupId, int32_t PersonFolderId)
{
    Load();
    core::ErrorFrame frame(QStringLiteral("frmPerson.AddNewPerson"));
    frame.run([&](core::Step& step) {
        step(1);
        hostapi::Security& security = core::Host().security();
        security.setComponentType(s_.IsTemplateMode ? hostapi::HostComponentType::PersonTemplate
                                                    : hostapi::HostComponentType::Person);
        step(2);
        if (!security.CanAddNew()) {
            ui::MsgBox(mPublic::GetResourceString(1355), ui::vbInformation, core::ProductBoxTitle);
            return;
        }
        step(3);
        s_.NewRecordGroupId = PersonGroupId;
        s_.NewRecordFolderId = PersonFolderId;
        step(4);
        mPublic::UnlockPerson(s_.CurrentHostUserId);
        step(6);
        ReInitTabs(*tabsPerson);
        step(7);
        LoadDefaultUser(PersonGroupId, PersonFolderId, false);
        EnableCredentialShortcuts(false);
        step(8);
        // A record not stored yet has no additional images.
        EnableAdditionalImageTab(false);
        step(9);
        if (ApplyTabstripPermissionsEx(*tabsPerson, TabPermissionNames) < 1) {
            mPublic::UnlockPerson(s_.CurrentHostUserId);
            ui::MsgBox(mPublic::GetResourceString(1358), ui::vbInformation, core::ProductBoxTitle);
        } else if (m_ScannerObject) {
            m_ScannerObject->AutoShow(true);
        }
    });
}

void frmPerson::LoadDefaultUser(int32_t PersonGroupId, int32_t PersonFolderId, bool TemplateMode)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadDefaultUser"));
    const bool done = frame.run([&](core::Step& step) {
        step(1);
        RecordChanged(false);
        s_.IsLoading = true;
        step(2);
        s_.IsTemplateMode = TemplateMode;
        // Group editing keeps the id it has; otherwise the blank record gets -99 until a save
        // creates its row.
        if (!s_.IsGroupEditMode) s_.CurrentHostUserId = -99;
        s_.MadeFromTemplate = false;
        ClearRecordControls();
        step(3);
        lblIdentity->setText(mPublic::GetResourceString(136));
        lblLastUpdated->setText(shortDate(core::Now().date()));
        step(4);
        // The names were emptied with the rest of the record.
        step(5);
        s_.PhotoImageId = 1;
        s_.NewPhotoFile.clear();
        s_.SignatureImageId = 2;
        s_.NewSignatureFile.clear();
        s_.ScannedCertificateFile.clear();
        s_.ScannedCertificateType.clear();
        step(6);
        LoadDefaultUserImages();
        step(9);
        const bool generate = !(s_.IsGroupEditMode || s_.IsTemplateMode);
        for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) {
            QWidget* c = UDFControl(n);
            if (!c) continue;
            bool marker = false;
            // Combo boxes get no initial value and stay empty as ClearRecordControls left them.
            if (!qobject_cast<controls::ComboBox*>(c)) {
                const QString value = mPublic::InitUDFValue(int16_t(n), generate, s_.IsGroupEditMode);
                setUDFControlText(n, value);
                // In template or group edit mode a value such as "<x>" is a marker and its field
                // is locked. For a new person the same text is an ordinary value, and the
                // permission below decides whether the field is enabled.
                marker = value.startsWith(QLatin1Char('<')) && (s_.IsTemplateMode || s_.IsGroupEditMode);
                if (marker) c->setEnabled(false);
            }
            if (!s_.IsTemplateMode && !marker)
                c->setEnabled(core::Host().PermissionGranted(10, hostapi::HostPermission::GeneralTabUDFs));
        }
        // The change log of the new record compares against these values, not the record shown before.
        CacheGeneralTabUDFs();
        step(10);
        for (int t = 1; t <= UDFTabCount; ++t) {
            LoadUDFGrid(0, *grdUDF[t], true);
            // Must follow the filling of the grid, as SaveUDFs logs these cached values as the old
            // ones.
            CacheInitialUDFGridValues(static_cast<int16_t>(t), *grdUDF[t]);
        }
        step(11);
        mPersonFolderSupport::LoadGroupFolderAccessTree(*tvwGroupFolderAccess, -99, PersonGroupId, PersonFolderId);
        // Nothing taken for the record shown before is stored with the blank one.
        ClearAdditionalImagesList();
        step(12);
        s_.IsLoading = false;
        ShowPersonTab(true);
        selectFirstTab();
        step(13);
        if (cmbPersonName[0]->isVisible()) cmbPersonName[0]->setFocus();
    });
    // An error leaves the steps before the flag is reset at step 12, so it is reset here.
    if (!done) s_.IsLoading = false;
}

// SavePerson calls this before it opens its transaction, so a rollback does not remove the row;
// DiscardCreatedRecord deletes it when the save fails.
int32_t frmPerson::CreateNewPersonRecord()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.CreateNewPersonRecord"));
    // The 0 is the result after a reported error. SavePerson takes any id of 0 or less as a
    // failure and stops.
    const int32_t id = frame.run(int32_t(0), [&](core::Step& step) {
        step(1);
        adodb::Command cmd;
        cmd.ActiveConnection = core::g_DBConnection;
        cmd.CommandText = QStringLiteral("sp_CreateNewUser");
        // The output parameter has to stay first, because the new id is read back as
        // Parameters[0].
        cmd.CreateParameter(QStringLiteral("HostUserId"), adodb::adInteger, adodb::adParamOutput);
        cmd.CreateParameter(QStringLiteral("IsPersontemplate"), adodb::adBoolean, adodb::adParamInput, 0, s_.IsTemplateMode);
        cmd.Execute();
        step(2);
        return cmd.Parameters[0].Value.toInt();
    });
    mPublic::WriteTraceLog(QStringLiteral("CreateNewPersonRecord: Returning HostUserID  = %1").arg(id));
    return id;
}

// ---- The membership tree ----

void frmPerson::tvwGroupFolderAccess_NodeCheck(const controls::Node& node)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.tvwGroupFolderAccess_NodeCheck"));
    frame.run([&](core::Step& step) {
        step(1);
        RecordChanged(true);
        step(2);
        mPersonFolderSupport::DecorateNode(node, s_.IsGroupEditMode);
        step(3);
        const QString key = node.Key();
        // The Everyone group cannot stay unchecked. After a mouse click the check is put back on
        // the button's release, not inside this event.
        if (key == mPersonFolderSupport::PersonNodeKey::Group(mPersonFolderSupport::EveryoneGroupId)) {
            if (!node.Checked()) {
                m_PendingRecheckNode = node;
                // From the keyboard no mouse button follows: the node is checked again at once.
                if (!m_MouseDownInTree) tvwGroupFolderAccess_MouseUp();
            }
            return;
        }
        step(4);
        // A checked folder needs every node above it checked, and an unchecked one leaves nothing
        // checked below it. For a group only the unchecking spreads; checking it selects none of
        // its folders.
        if (key.startsWith(mPersonFolderSupport::PersonNodeKey::FolderPrefix)) {
            if (node.Checked())
                mPersonFolderSupport::CheckAllParentNodes(node, s_.IsGroupEditMode);
            else
                mPersonFolderSupport::UnCheckAllChildNodes(node, s_.IsGroupEditMode);
            return;
        }
        step(5);
        if (key.startsWith(mPersonFolderSupport::PersonNodeKey::GroupPrefix) && !node.Checked())
            mPersonFolderSupport::UnCheckAllChildNodes(node, s_.IsGroupEditMode);
    });
}

void frmPerson::tvwGroupFolderAccess_MouseDown() { m_MouseDownInTree = true; }

void frmPerson::tvwGroupFolderAccess_MouseUp()
{
    // Reset even when no node is pending; otherwise a later unchecking from the keyboard would
    // wait for a mouse release that never comes.
    m_MouseDownInTree = false;
    if (!m_PendingRecheckNode) return;
    controls::Node node = m_PendingRecheckNode;
    // Emptied before the node is checked, so that a check event raised by setChecked, or a second
    // release, finds nothing pending.
    m_PendingRecheckNode = controls::Node();
    if (!node.isValid()) return;
    // Checked before the message, so the tree is already right while the box is open.
    node.setChecked(true);
    ui::MsgBox(node.Text() + QLatin1Char(' ') + mPublic::GetResourceString(3385), ui::vbInformation);
}
