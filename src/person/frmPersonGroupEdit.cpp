// Group edit: one blank record whose marked values go to several persons at once, under group locks;
// and the footer and shortcut bar of the dialog hosts, which group edit shares with the template window.
//
// A value reaches the persons only when it is marked: a General-tab field by its tick box, a grid row by
// its "X", a photo or signature by having been taken, an additional image by its "image" icon, a
// membership node by its bold mark. Names, ids and the unique and automatic fields never change.
//
// Each person is stored in a transaction of its own, so a person whose save fails is left exactly as it
// was while the others are stored; the host hears of each person after its commit.
#include "person/frmPerson.h"

#include "core/Dates.h"
#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "person/PanelLayout.h"
#include "person/PersonRecord.h"
#include "person/UdfDependentCredentials.h"
#include "person/mUserImageSupport.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/TabStrip.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"
#include "setup/UdfTypes.h"
#include "typelib/DetailLogger.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>

namespace {

using person_layout::place;

const QString kGroupEditRegion = QStringLiteral("TSGROUPEDIT");
const QString kLineBreak = QStringLiteral("\r\n");
// The audit name of a person takes this much of its name.
constexpr int kAuditNameLength = 50;
// The band of the credential shortcut bar on the General tab, and the tick boxes' size.
constexpr int kTickWidth = 200, kTickHeight = 255;
// Group edit's mark column of the field tabs' grids.
constexpr int kMarkColumnTwips = 250;
// The banner stands centred over the fields, where the record's id is shown otherwise.
constexpr int kBannerLineX1 = 120, kBannerLineX2 = 8150, kBannerTop = 60;

platform::ComError imageNotStored(const QString& path)
{
    return platform::ComError(3002, QStringLiteral("The image file %1 could not be stored.").arg(path), QStringLiteral("Tessivar"));
}

// The file stored as a new image row of its own; a file that cannot be stored fails the person's save.
int32_t storeAsNewImage(const QString& path)
{
    int32_t imageId = mUserImageSupport::InsertUserImageRecord();
    if (imageId <= 0 || mUserImageSupport::UpdateUserImage(imageId, path) == 0) throw imageNotStored(path);
    return imageId;
}

} // namespace

// ---- Windows ----

void frmPerson::buildGroupEditWindows(QWidget* general)
{
    lblGroupEditBanner = new QLabel(QStringLiteral("Changes apply to all persons being edited"), general);
    lblGroupEditBanner->setObjectName(QStringLiteral("lblGroupEditBanner"));
    lblGroupEditBanner->adjustSize();
    lblGroupEditBanner->hide();
    lblGroupEditFooter = new QLabel(QStringLiteral("Edit aplies to: n Person records selected"), general);
    lblGroupEditFooter->setObjectName(QStringLiteral("lblGroupEditFooter"));
    lblGroupEditFooter->hide();
    // The model of the tick boxes made when group edit starts.
    auto* model = new QCheckBox(general);
    model->setObjectName(QStringLiteral("chkPersonFieldOverlay0"));
    place(*model, 4200, 4920, kTickWidth, kTickHeight);
    model->hide();
    chkPersonFieldOverlay[0] = model;
}

// ---- Starting group edit ----

void frmPerson::GroupEdit(const QStringList& ColPersonIDs)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.GroupEdit"));
    frame.run([&](core::Step& step) {
        step(1);
        s_.ReadOnly = false;
        s_.IsGroupEditMode = true;
        m_GroupEditList.clear();
        for (const QString& id : ColPersonIDs)
            if (!m_GroupEditList.contains(id)) m_GroupEditList.append(id);
        step(2);
        ShowCredentialShortcuts(true);
        step(3);
        ShowNameFields(true);
        step(4);
        ArrangeDialogButtons();
        step(5);
        OverlayGroupEditLabels(int(m_GroupEditList.size()));
        step(6);
        ShowFieldCheckBoxes();
        step(7);
        RecordChanged(false);
        step(8);
        ReInitTabs(*tabsPerson);
        EnableAdditionalImageTab(true);
        const int16_t tabsLeft = ApplyTabstripPermissionsEx(*tabsPerson, TabPermissionNames);
        if (tabsLeft >= 1) {
            step(9);
            LoadDefaultUser(mPersonFolderSupport::EveryoneGroupId, 0, false);
            LoadAdditionalImagesTab(0);
            // Filling the blank record ticked boxes through the change handlers; a group started again
            // in the same window keeps no mark of the one before.
            UndoAllCheckMarks();
            SyncFieldCheckBoxes();
            RecordChanged(false);
            // The scanner must not open its window over the group record by itself.
            if (m_ScannerObject) m_ScannerObject->AutoShow(false);
        } else {
            step(10);
            ui::MsgBox(mPublic::GetResourceString(1358), ui::vbInformation, core::ProductBoxTitle);
        }
    });
}

void frmPerson::ShowNameFields(bool Hide)
{
    for (auto& label : lblNameCaption)
        if (label) label->setVisible(!Hide);
    if (Label1.value(0)) Label1[0]->setVisible(!Hide);
    for (auto& box : txtPersonName) box->setVisible(!Hide);
    for (auto& combo : cmbPersonName) combo->setVisible(!Hide);
}

void frmPerson::OverlayGroupEditLabels(int Count)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.OverlayGroupEditLabels"));
    frame.run([&](core::Step& step) {
        step(1);
        for (QWidget* w : {static_cast<QWidget*>(Label1.value(2).data()), static_cast<QWidget*>(lblIdentity.data()),
                           static_cast<QWidget*>(Label1.value(13).data()), static_cast<QWidget*>(lblLastUpdated.data())})
            if (w) w->hide();
        step(2);
        const QRect banner = platform::window::geometryTwips(lblGroupEditBanner);
        place(*lblGroupEditBanner, kBannerLineX1 + (kBannerLineX2 - kBannerLineX1) / 2 - banner.width() / 2, kBannerTop,
              banner.width(), banner.height());
        lblGroupEditBanner->show();
        step(3);
        lblGroupEditFooter->setText(QString::number(Count) + QStringLiteral("  Person records selected"));
        lblGroupEditFooter->adjustSize();
        const QRect band = platform::window::geometryTwips(Shape1);
        const QRect footer = platform::window::geometryTwips(lblGroupEditFooter);
        place(*lblGroupEditFooter, band.left(), band.top() + band.height() / 2 - footer.height() / 2, footer.width(),
              footer.height());
        lblGroupEditFooter->show();
        lblGroupEditFooter->raise();
    });
}

void frmPerson::ShowFieldCheckBoxes()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ShowFieldCheckBoxes"));
    frame.run([&](core::Step& step) {
        step(1);
        for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) {
            controls::TextBox* field = txtPersonField[n];
            // Made once per panel: a second group edit in the same window finds them.
            if (!chkPersonFieldOverlay[n]) {
                auto* tick = new QCheckBox(field->parentWidget());
                tick->setObjectName(QStringLiteral("chkPersonFieldOverlay%1").arg(n));
                connect(tick, &QCheckBox::clicked, this, [this, n] { chkPersonFieldOverlay_Click(n); });
                watchKeys(tick);
                chkPersonFieldOverlay[n] = tick;
            }
            QCheckBox* tick = chkPersonFieldOverlay[n];
            const QRect at = platform::window::geometryTwips(field);
            place(*tick, at.left() - kTickWidth * 5 / 4, at.top(), kTickWidth, kTickHeight);
            tick->show();
            tick->raise();
        }
        step(2);
        for (int t = 1; t <= UDFTabCount; ++t) grdUDF[t]->setColWidth(UDFGridMarkCol, kMarkColumnTwips);
    });
}

void frmPerson::SyncFieldCheckBoxes()
{
    for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) {
        QCheckBox* tick = chkPersonFieldOverlay[n];
        if (!tick) continue;
        QWidget* control = UDFControl(n);
        // A field without a definition shows no box; a field that cannot be edited cannot be applied.
        tick->setVisible(control != nullptr);
        tick->setEnabled(control && control->isEnabled());
    }
}

void frmPerson::ClearAllFieldCheckBoxes()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ClearAllFieldCheckBoxes"));
    frame.run([&](core::Step&) {
        for (int n = 1; n <= setup::GeneralTabUDFCount; ++n)
            if (chkPersonFieldOverlay[n]) chkPersonFieldOverlay[n]->setChecked(false);
    });
}

void frmPerson::SetFieldCheckBox(int FieldNo, bool Checked)
{
    // Outside group edit the boxes do not exist and nothing happens.
    if (FieldNo < 1 || FieldNo > setup::GeneralTabUDFCount || !chkPersonFieldOverlay[FieldNo]) return;
    chkPersonFieldOverlay[FieldNo]->setChecked(Checked);
}

void frmPerson::chkPersonFieldOverlay_Click(int) { RecordChanged(true); }

void frmPerson::UndoAllCheckMarks()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.UndoAllCheckMarks"));
    frame.run([&](core::Step& step) {
        step(1);
        ClearAllFieldCheckBoxes();
        step(2);
        for (int t = 1; t <= UDFTabCount; ++t) {
            controls::FlexGrid& grid = *grdUDF[t];
            for (int r = 0; r < grid.Rows(); ++r) grid.setTextMatrix(r, UDFGridMarkCol, QStringLiteral(" "));
        }
    });
}

// ---- Applying ----

bool frmPerson::GroupEditMayWrite(int type, int tab) const
{
    // Decided by the field itself: a box or mark may have been set by a scan or a program, and a control's
    // enabled state also follows its containers.
    return !setup::IsUniqueOrAutomaticFieldType(type)
           && core::Host().PermissionGranted(10, hostapi::HostPermission::GeneralTabUDFs + tab);
}

bool frmPerson::ApplyGroupEditChanges()
{
    ui::MousePointerGuard hourglass(ui::vbHourglass);
    QString refusalBox, failureBox;
    bool result = false;
    {
        // The reports of a failed person wait too: every person of the group stays locked while a box is
        // read, so no box is shown before the locks are gone.
        core::HeldReports reports;
        // The group's locks go on every way out, before any box is read.
        core::OnExit release([&] { ReleaseGroupEditLocks(); });
        core::ErrorFrame frame(QStringLiteral("frmPerson.ApplyGroupEditChanges"));
        frame.run([&](core::Step& step) {
            step(2);
            if (!LeaveAllCellEdits()) return;
            step(3);
            QString refusals;
            if (!ObtainGroupEditLocks(m_GroupEditList, refusals)) {
                step(5);
                // An error while locking has been reported; it leaves no line to list.
                if (!refusals.isEmpty())
                    refusalBox = mPublic::GetResourceString(3384) + kLineBreak + kLineBreak + refusals;
                return;
            }
            step(4);
            int saved = 0;
            QStringList failed;
            for (const QString& item : m_GroupEditList) {
                QString name;
                const GroupEditSave outcome = SaveGroupEditPerson(item.toInt(), name);
                if (outcome == GroupEditSave::Saved) ++saved;
                else if (outcome == GroupEditSave::Failed) failed << name;
            }
            if (saved > 0)
                core::Host().LogEvent(mPublic::GetResourceString(661), QStringLiteral("Persons"), 0, QString::number(saved),
                                      PersonEventCode::GroupEditTotal);
            if (!failed.isEmpty()) {
                failureBox = QStringLiteral("The changes could not be stored for these persons:") + kLineBreak + kLineBreak +
                             failed.join(kLineBreak);
                return;
            }
            // Only a group stored whole leaves the record clean; after a partial failure Apply stays on.
            RecordChanged(false);
            result = true;
        });
    }
    if (!refusalBox.isEmpty()) ui::MsgBox(refusalBox, ui::vbExclamation);
    if (!failureBox.isEmpty()) ui::MsgBox(failureBox, ui::vbExclamation);
    return result;
}

bool frmPerson::ObtainGroupEditLocks(const QStringList& PersonIds, QString& Refusals)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ObtainGroupEditLocks"));
    const bool completed = frame.run([&](core::Step& step) {
        hostapi::NTConnection& host = core::Host();
        const auto refuse = [&](const QString& line) {
            if (!Refusals.isEmpty()) Refusals += kLineBreak;
            Refusals += line;
        };
        for (const QString& item : PersonIds) {
            const int32_t id = item.toInt();
            step(1);
            QString user, computer;
            // Whoever holds it, this computer included: the group is refused.
            if (host.ComponentIsLocked(hostapi::HostComponentType::Person, id, user, computer)) {
                refuse(user + QStringLiteral(" in use at ") + computer);
                continue;
            }
            step(2);
            // The host answers False when it took the lock; a take it refuses is a refusal too.
            if (host.LockComponent(hostapi::HostComponentType::Person, id, kGroupEditRegion)) {
                if (host.ComponentIsLocked(hostapi::HostComponentType::Person, id, user, computer))
                    refuse(user + QStringLiteral(" in use at ") + computer);
                else
                    refuse(QStringLiteral("Unable to obtain lock for PersonID = %1").arg(id));
                continue;
            }
            if (!LockDependentCredentials(id, kGroupEditRegion))
                refuse(QStringLiteral("Unable to obtain lock for dependent credentials of PersonID = %1").arg(id));
        }
    });
    // After an error no person counts as locked.
    return completed && Refusals.isEmpty();
}

bool frmPerson::LockDependentCredentials(int32_t HostUserId, const QString& CodeRegion)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LockDependentCredentials"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        QVector<int32_t> credentials;
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select CredentialID from UserCredentials where HostUserID = ? order by CredentialID"), {HostUserId});
        for (; !rs.EOF_(); rs.MoveNext()) credentials << rs.Fields(0).toInt();
        rs.Close();
        step(2);
        hostapi::NTConnection& host = core::Host();
        for (const int32_t credentialId : credentials) {
            QString user, computer;
            // The credentials locked before stay under the region until it is released.
            if (host.ComponentIsLocked(hostapi::HostComponentType::Credential, credentialId, user, computer)) return false;
            if (host.LockComponent(hostapi::HostComponentType::Credential, credentialId, CodeRegion)) return false;
        }
        return true;
    });
}

void frmPerson::ReleaseGroupEditLocks()
{
    for (const int16_t type : {hostapi::HostComponentType::Person, hostapi::HostComponentType::Credential}) {
        core::ErrorFrame frame(QStringLiteral("frmPerson.ReleaseGroupEditLocks"));
        frame.run([&](core::Step& step) {
            step(1);
            core::Host().ReleaseCodeRegion(type, kGroupEditRegion);
        });
    }
}

frmPerson::GroupEditSave frmPerson::SaveGroupEditPerson(int32_t HostUserId, QString& Name)
{
    typelib::DetailLogger logger;
    bool committed = false;
    // The entries of a person whose writes were undone never reach the host.
    core::OnExit dropUncommitted([&] {
        if (!committed) logger.ClearCache();
    });
    Name = QStringLiteral("ID=%1").arg(HostUserId);
    QString auditName;
    GroupEditSave outcome = GroupEditSave::Failed;
    core::ErrorFrame frame(QStringLiteral("frmPerson.SaveGroupEditPerson"));
    frame.run([&](core::Step& step) {
        // Declared before the transaction, so that the reports of failed writes are shown after its rollback.
        core::HeldReports held;
        adodb::Connection& db = core::DB();
        core::DbTransaction transaction(db);
        step(1);
        adodb::Recordset rs = db.Execute(QStringLiteral("select FirstName, LastName from Users where HostUserId = ?"), {HostUserId});
        if (rs.EOF_()) {
            // Removed meanwhile: nothing to store, nothing to count.
            outcome = GroupEditSave::Gone;
            return;
        }
        step(2);
        const QString fullName = rs.Fields(0).toString() + QLatin1Char(' ') + rs.Fields(1).toString();
        rs.Close();
        Name = fullName.trimmed() + QStringLiteral(" (ID=%1)").arg(HostUserId);
        auditName = fullName.left(kAuditNameLength);
        step(3);
        logger.setObjectType(QStringLiteral("Person"));
        logger.setObjectID(HostUserId);
        logger.setObjectName(fullName);
        logger.setReason(QStringLiteral("Group Edit"));
        step(4);
        // Each person gets image rows of its own: changing one person's photo later leaves the others'.
        QString columns;
        QVariantList values;
        if (!s_.NewPhotoFile.isEmpty()) {
            columns += QStringLiteral("PhotoID = ?, ");
            values << storeAsNewImage(WorkingFolder() + QLatin1Char('/') + s_.NewPhotoFile);
        }
        step(5);
        if (!s_.NewSignatureFile.isEmpty()) {
            columns += QStringLiteral("SignatureId = ?, ");
            values << storeAsNewImage(WorkingFolder() + QLatin1Char('/') + s_.NewSignatureFile);
        }
        step(6);
        SaveUDFs(HostUserId, logger);
        step(7);
        values << QDateTime(core::Now().date(), QTime(0, 0)) << HostUserId;
        db.Execute(QStringLiteral("update Users set ") + columns + QStringLiteral("LastUpdated = ? where HostUserId = ?"), values);
        step(8);
        GroupEdit_SaveAdditionalImages(HostUserId, logger);
        step(9);
        mPersonFolderSupport::SaveGroupFolderAccess(*tvwGroupFolderAccess, HostUserId, true);
        step(11);
        mPublic::UpdateUDFDependentCredentials(logger, HostUserId, false, 0);
        // A write that failed has been reported (held until after the rollback).
        if (held.any()) return;
        transaction.commit();
        committed = true;
        outcome = GroupEditSave::Saved;
    });
    if (!committed) return outcome;
    core::ErrorFrame after(QStringLiteral("frmPerson.SaveGroupEditPerson"));
    after.run([&](core::Step& step) {
        step(12);
        core::Host().LogEvent(mPublic::GetResourceString(661), QStringLiteral("Person"), HostUserId, auditName,
                              PersonEventCode::GroupEditPerson);
    });
    return GroupEditSave::Saved;
}

// ---- The footer of the dialog hosts ----

void frmPerson::ArrangeDialogButtons()
{
    m_DialogButtons = true;
    placeDialogButtons();
    cmdApply->hide();
    cmdUndo->hide();
    for (QPushButton* b : {cmdOK[1].data(), cmdCancel.data(), cmdOK[0].data(), cmdHelp.data()}) b->show();
    cmdOK[1]->setDefault(true);
}

// OK, Cancel and Apply stand where Undo and Apply stand in the main window's footer, OK left of Cancel at
// the spacing of those two; Help at the left, beside Scan when the panel has a scanner.
void frmPerson::placeDialogButtons()
{
    const QRect apply = cmdApply->geometry(), undo = cmdUndo->geometry(), scan = cmdScan->geometry();
    cmdOK[1]->setGeometry(apply);
    cmdCancel->setGeometry(undo);
    cmdOK[0]->setGeometry(undo.translated(-(apply.left() - undo.left()), 0));
    const int helpLeft = m_ScannerObject ? scan.right() + 1 + (apply.left() - undo.right() - 1) : scan.left();
    cmdHelp->setGeometry(QRect(QPoint(helpLeft, undo.top()), undo.size()));
}
