// The panel in template mode: a blank template, a stored one under its lock, the template window's name
// and its save. A template is a Users row with IsPersonTemplate = 1 whose name is unique among templates
// without regard to letter case; its rights are those of component type 52, its lock a person's.
#include "person/frmPerson.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "platform/controls/TabStrip.h"
#include "platform/ui/Ui.h"

bool frmPerson::AddNewPersonTemplate(int32_t PersonGroupId, int32_t PersonFolderId)
{
    Load();
    core::ErrorFrame frame(QStringLiteral("frmPerson.AddNewPersonTemplate"));
    return frame.run(false, [&](core::Step& step) {
        step(2);
        // Undo of a template never saved starts the blank record again with these.
        s_.NewRecordGroupId = mPersonFolderSupport::EveryoneGroupId;
        s_.NewRecordFolderId = 0;
        step(3);
        s_.IsTemplateMode = true;
        ShowCredentialShortcuts(true);
        ArrangeDialogButtons();
        RecordChanged(false);
        step(7);
        mPublic::UnlockPerson(s_.CurrentHostUserId);
        step(8);
        ReInitTabs(*tabsPerson);
        step(9);
        LoadDefaultUser(PersonGroupId, PersonFolderId, true);
        step(10);
        EnableAdditionalImageTab(false);
        step(11);
        if (ApplyTabstripPermissionsEx(*tabsPerson, TabPermissionNames) < 1) {
            ui::MsgBox(mPublic::GetResourceString(1358), ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        step(12);
        if (m_ScannerObject) m_ScannerObject->AutoShow(true);
        return true;
    });
}

bool frmPerson::EditPersonTemplate(int32_t HostUserId)
{
    Load();
    core::ErrorFrame frame(QStringLiteral("frmPerson.EditPersonTemplate"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        s_.IsTemplateMode = true;
        ShowCredentialShortcuts(true);
        ArrangeDialogButtons();
        RecordChanged(false);
        step(2);
        if (!LoadPerson(HostUserId, false)) {
            step(4);
            if (parent_) parent_->Callback(QStringLiteral("PersonTemplate"), HostUserId, QStringLiteral("CANCEL"), QString());
            return false;
        }
        step(3);
        EnableAdditionalImageTab(true);
        // The template is on view: the scanner may open its window by itself again.
        if (m_ScannerObject) m_ScannerObject->AutoShow(true);
        return true;
    });
}

void frmPerson::TemplateRecordChanged(bool Changed) { RecordChanged(Changed); }

bool frmPerson::ValidateTemplateName(const QString& Name)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ValidateTemplateName"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        const QString refusal = mPublic::GetResourceString(3383);
        step(2);
        if (Name.isEmpty()) {
            ui::MsgBox(refusal, ui::vbInformation);
            return false;
        }
        step(3);
        // The same comparison as the unique index over the templates' names.
        const int others = core::DB()
                               .ExecuteScalar(QStringLiteral("select count(*) from Users where IsPersonTemplate = 1"
                                                             " and HostUserId <> ? and lower(TemplateName) = lower(?)"),
                                              {s_.CurrentHostUserId, Name})
                               .toInt();
        step(4);
        if (others == 0) return true;
        ui::MsgBox(refusal, ui::vbInformation);
        return false;
    });
}

bool frmPerson::ApplyTemplateChanges(bool* NameAccepted)
{
    if (NameAccepted) *NameAccepted = false;
    if (!parent_ || !LeaveAllCellEdits()) return false;
    const QString name = parent_->Callback_GetTemplateName().trimmed();
    if (!ValidateTemplateName(name)) return false;
    if (NameAccepted) *NameAccepted = true;
    s_.CurrentTemplateName = name;
    return ApplyChanges();
}
