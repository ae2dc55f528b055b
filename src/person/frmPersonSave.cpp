// Storing the record shown, and the footer commands that lead there: Apply of the docked editor, OK and
// Apply of the dialog hosts, Help.
//
// Every write of one save runs in one database transaction: the Users row, the images, the certificate,
// the field values, the memberships and the credentials made of the field values are stored together or
// not at all. The host hears of the save (audit event, the "APPLY" answer, the change log, the command
// sets of changed credentials) only after the commit; the reports of a failed write are shown after the
// rollback, never while the transaction holds the database.
#include "person/frmPerson.h"

#include "core/Dates.h"
#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Locks.h"
#include "core/Reports.h"
#include "folders/mPersonFolderSupport.h"
#include "person/PersonRecord.h"
#include "person/UdfDependentCredentials.h"
#include "person/UdfValueCodec.h"
#include "person/UdfValues.h"
#include "person/mUserImageSupport.h"
#include "platform/controls/FlexGrid.h"
#include "platform/ui/Ui.h"
#include "setup/UdfTypes.h"
#include "typelib/DetailLogger.h"

#include <QLabel>
#include <QLocale>

namespace {

// The title and suffix columns hold this many characters.
constexpr int kNameColumnLength = 32;
// The audit name of a person takes this much of the first name.
constexpr int kAuditFirstNameLength = 50;
// Help contexts.
constexpr int32_t kPersonHelp = 104, kGroupEditHelp = 377;

QVariant textColumn(const adodb::Recordset& rs, const char* column)
{
    const QVariant v = rs.Fields(QString::fromLatin1(column));
    if (v.isNull()) throw platform::ComError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Tessivar"));
    return v;
}

// Stores a pending image file under the reference, which first gets a row of its own when it names the
// shared picture. A file that cannot be stored fails the save.
void storePendingImage(int32_t& imageId, int32_t sharedId, const QString& path)
{
    if (imageId == sharedId) imageId = mUserImageSupport::InsertUserImageRecord();
    if (imageId <= 0 || mUserImageSupport::UpdateUserImage(imageId, path) == 0)
        throw platform::ComError(3002, QStringLiteral("The image file %1 could not be stored.").arg(path),
                                 QStringLiteral("Tessivar"));
}

} // namespace

bool frmPerson::SavePerson(bool Unloading)
{
    typelib::DetailLogger logger;
    bool committed = false;
    // The entries of a save that stored nothing never reach the host.
    core::OnExit dropUncommitted([&] {
        if (!committed) logger.ClearCache();
    });
    core::ErrorFrame frame(QStringLiteral("frmPerson.SavePerson"));
    bool answer = false;
    bool newRecord = false;
    int32_t createdId = 0;
    const bool completed = frame.run([&](core::Step& step) { answer = [&]() -> bool {
        step(1);
        hostapi::Security& security = core::Host().security();
        security.setComponentType(s_.IsTemplateMode ? hostapi::HostComponentType::PersonTemplate
                                                    : hostapi::HostComponentType::Person);
        if (!security.CanSave()) {
            ui::MsgBox(mPublic::GetResourceString(563), ui::vbInformation, core::ProductBoxTitle);
            return false;
        }
        step(2);
        const QString firstName = txtPersonName[0]->text();
        const QString lastName = txtPersonName[1]->text();
        const QString auditName = s_.IsTemplateMode ? s_.CurrentTemplateName
                                                    : firstName.left(kAuditFirstNameLength) + QLatin1Char(' ') + lastName;
        QString action;
        int32_t eventCode = 0;
        step(3);
        if (s_.CurrentHostUserId == mPublic::UnsavedPersonId) {
            newRecord = true;
            logger.setReason(QStringLiteral("Add"));
            logger.setAlternateLogValueMsg(QStringLiteral("added"));
            createdId = CreateNewPersonRecord();
            // The failure has been reported; there is no record to lock or to name.
            if (createdId <= 0) return false;
            s_.CurrentHostUserId = createdId;
            if (!mPublic::LockPerson(createdId)) return false;
            lblIdentity->setText(QString::number(createdId));
            action = mPublic::GetResourceString(659);
            eventCode = s_.IsTemplateMode ? PersonEventCode::TemplateAdded : PersonEventCode::Added;
        } else {
            logger.setReason(QStringLiteral("Edit"));
            if (s_.MadeFromTemplate) {
                action = mPublic::GetResourceString(659);
                eventCode = PersonEventCode::Added;
            } else {
                action = mPublic::GetResourceString(661);
                eventCode = s_.IsTemplateMode ? PersonEventCode::TemplateChanged : PersonEventCode::Changed;
            }
        }
        const int32_t id = s_.CurrentHostUserId;
        // The image references change in the panel only once they are stored.
        int32_t photoId = s_.PhotoImageId;
        int32_t signatureId = s_.SignatureImageId;
        bool rowFound = false;
        const auto writeAll = [&]() {
            step(4);
            // Declared before the transaction, so that the held reports are shown after its rollback.
            core::HeldReports held;
            adodb::Connection& db = core::DB();
            core::DbTransaction transaction(db);
            adodb::Recordset rs = db.Execute(QStringLiteral("select * from Users where HostUserId = ?"), {id});
            rowFound = !rs.EOF_();
            if (!rowFound) return;
            step(5);
            logger.setObjectType(QStringLiteral("Person"));
            logger.setObjectID(id);
            logger.setObjectName(firstName + QLatin1Char(' ') + lastName.trimmed());
            struct NameColumn {
                const char* column;
                const char* valueName;
                QString value;
            };
            const NameColumn names[] = {
                {"LastName", "LastName", lastName.trimmed()},
                {"FirstName", "FirstName", firstName.trimmed()},
                {"MiddleName", "MiddleName", txtPersonName[2]->text().trimmed()},
                {"Title", "NameTitle", cmbPersonName[0]->currentText().left(kNameColumnLength).trimmed()},
                {"Suffix", "NameSuffix", cmbPersonName[1]->currentText().left(kNameColumnLength).trimmed()},
            };
            for (const NameColumn& c : names)
                logger.LogValue(QString::fromLatin1(c.valueName), textColumn(rs, c.column).toString(), c.value);
            rs.Close();
            step(6);
            if (!s_.NewPhotoFile.isEmpty()) {
                logger.LogAction(QStringLiteral("Photo image was changed"));
                storePendingImage(photoId, mUserImageSupport::NoPhotoImageId, WorkingFolder() + QLatin1Char('/') + s_.NewPhotoFile);
            }
            step(7);
            if (!s_.NewSignatureFile.isEmpty()) {
                logger.LogAction(QStringLiteral("Signature image was changed"));
                storePendingImage(signatureId, mUserImageSupport::NoSignatureImageId,
                                  WorkingFolder() + QLatin1Char('/') + s_.NewSignatureFile);
            }
            // Each step below reports its own failure (held until after the rollback); the save stops at
            // the first one, as nothing after it could be stored anyway, so the operator hears one cause.
            step(8);
            if (!s_.ScannedCertificateFile.isEmpty()) {
                logger.LogAction(s_.ScannedCertificateType + QStringLiteral(" stored"));
                mPublic::SaveCertificate(s_.ScannedCertificateFile, s_.ScannedCertificateType, id);
                if (held.any()) return;
            }
            step(9);
            SaveUDFs(id, logger);
            if (held.any()) return;
            step(10);
            db.Execute(QStringLiteral("update Users set LastName = ?, FirstName = ?, MiddleName = ?, Title = ?, Suffix = ?,"
                                      " PhotoID = ?, SignatureId = ?, LastUpdated = ?, TemplateName = ? where HostUserId = ?"),
                       {names[0].value, names[1].value, names[2].value, names[3].value, names[4].value, photoId, signatureId,
                        QDateTime(core::Now().date(), QTime(0, 0)), s_.IsTemplateMode ? s_.CurrentTemplateName : QString(), id});
            step(11);
            SaveAdditionalImages(id, logger);
            if (held.any()) return;
            mPersonFolderSupport::SaveGroupFolderAccess(*tvwGroupFolderAccess, id, s_.IsGroupEditMode);
            if (held.any()) return;
            step(12);
            // Credentials made of the values just written change with them, in the same transaction; their
            // controllers and the scheduler hear of it after the commit, the warnings come after its end.
            mPublic::UpdateUDFDependentCredentials(logger, id, false, 0);
            // A write that failed has been reported (held until after the rollback).
            if (held.any()) return;
            transaction.commit();
            committed = true;
        };
        writeAll();
        if (!rowFound) {
            // Removed meanwhile by another workstation: nothing of it is stored again.
            ui::MsgBox(QStringLiteral("ID=%1 ").arg(id) + mPublic::GetResourceString(197), ui::vbInformation,
                       core::ProductBoxTitle);
            return false;
        }
        if (!committed) return false;
        step(13);
        s_.PhotoImageId = photoId;
        s_.SignatureImageId = signatureId;
        RecordChanged(false);
        s_.MadeFromTemplate = false;
        EnableAdditionalImageTab(true);
        if (newRecord) EnableCredentialShortcuts(true);
        // The list shows what is stored now.
        if (!s_.IsGroupEditMode) LoadAdditionalImagesTab(id);
        lblLastUpdated->setText(QLocale().toString(core::Now().date(), QLocale::ShortFormat));
        // The values just stored are the old values of the next change log.
        CacheGeneralTabUDFs();
        for (int tab = 1; tab <= UDFTabCount; ++tab)
            if (grdUDF[tab]) CacheInitialUDFGridValues(int16_t(tab), *grdUDF[tab]);
        forgetReplacedKeptTexts();
        step(14);
        core::Host().LogEvent(action, QStringLiteral("Person"), id, auditName, eventCode);
        step(15);
        if (!Unloading && parent_)
            parent_->Callback(s_.IsTemplateMode ? QStringLiteral("PersonTemplate") : QStringLiteral("Person"), id,
                              QStringLiteral("APPLY"), QString());
        return true;
    }(); });
    // A new record whose first save does not complete goes again: its row, its lock, its id. This runs
    // after the failure was reported, so after the reconnect that a lost connection brings.
    if (newRecord && !committed) DiscardCreatedRecord(createdId);
    // A record that was stored stays stored, whatever went wrong while the host was told.
    return completed ? answer : committed;
}

void frmPerson::DiscardCreatedRecord(int32_t HostUserId)
{
    s_.CurrentHostUserId = mPublic::UnsavedPersonId;
    lblIdentity->setText(mPublic::GetResourceString(136));
    if (HostUserId <= 0) return;
    core::ErrorFrame frame(QStringLiteral("frmPerson.DiscardCreatedRecord"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Connection& db = core::DB();
        core::DbTransaction transaction(db);
        db.Execute(QStringLiteral("delete from UserDefinedFields where UserID = ?"), {HostUserId});
        db.Execute(QStringLiteral("delete from Users where HostUserId = ?"), {HostUserId});
        transaction.commit();
    });
    mPublic::UnlockPerson(HostUserId);
}

void frmPerson::SaveUDFs(int32_t HostUserId, typelib::DetailLogger& Logger)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.SaveUDFs"));
    // The values are written in one transaction: after the first reported failure the rest would be
    // rolled back with it, so they are not tried (and not reported once each).
    core::HeldReports failed;
    frame.run([&](core::Step& step) {
        step(1);
        for (int n = 1; n <= setup::GeneralTabUDFCount; ++n) {
            if (!GeneralTabUDFApplied(n)) continue;
            const QString value = UDFControlText(n).left(setup::MaxUDFValueLength);
            if (SaveUDF(HostUserId, int16_t(n), value))
                Logger.LogUDFValue(int16_t(n), lblUserdefined[n]->text(), m_GeneralTabUDFCache.value(n), value, QString());
            if (failed.any()) return;
        }
        step(2);
        for (int tab = 1; tab <= UDFTabCount; ++tab) {
            const controls::FlexGrid* grid = grdUDF[tab];
            if (!grid) continue;
            for (int row = 1; row < grid->Rows(); ++row) {
                if (!UDFGridRowApplied(tab, row)) continue;
                const int16_t fieldNo = int16_t(grid->TextMatrix(row, UDFGridFieldCol).toInt());
                const QString value = grid->TextMatrix(row, UDFGridValueCol).left(setup::MaxUDFValueLength);
                if (SaveUDF(HostUserId, fieldNo, value))
                    Logger.LogUDFValue(fieldNo, grid->TextMatrix(row, UDFGridCaptionCol), InitialUDFGridValue(tab, fieldNo),
                                       value, QString());
                if (failed.any()) return;
            }
        }
    });
}

bool frmPerson::SaveUDF(int32_t UserId, int16_t FieldNo, const QString& Value)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.SaveUDF"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        adodb::Connection& db = core::DB();
        adodb::Recordset rs = db.Execute(QStringLiteral("select s.Type, v.UserID from UserDefinedFieldSetup s"
                                                        " left join UserDefinedFields v on v.FieldNo = s.FieldNo and v.UserID = ?"
                                                        " where s.FieldNo = ?"),
                                         {UserId, int32_t(FieldNo)});
        // A field without a definition has nothing to store.
        if (rs.EOF_()) return false;
        const int type = rs.Fields(0).toInt();
        const bool hasRow = !rs.Fields(1).isNull();
        rs.Close();
        step(2);
        QString stored = Value;
        // The kept text goes back exactly as it was stored, never read as a date of the workstation.
        if (type == setup::UDFT_Date && isKeptUdfText(FieldNo, Value)) {
            stored = keptUdfTexts_.value(FieldNo);
        } else if (type == setup::UDFT_Date) {
            const QDate date = UdfValueCodec::ReadLocalDate(Value);
            if (date.isValid()) stored = UdfValueCodec::StoredDateText(date);
        }
        step(3);
        if (hasRow)
            db.Execute(QStringLiteral("update UserDefinedFields set Value = ? where UserID = ? and FieldNo = ?"),
                       {stored, UserId, int32_t(FieldNo)});
        else
            db.Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, ?)"),
                       {UserId, int32_t(FieldNo), stored});
        return true;
    });
}

bool frmPerson::ApplyChanges()
{
    ui::MousePointerGuard hourglass;
    core::ErrorFrame frame(QStringLiteral("frmPerson.ApplyChanges"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        if (!LeaveAllCellEdits()) return false;
        step(2);
        if (!VerifyRequiredPersonData()) return false;
        step(3);
        return SavePerson(false);
    });
}

void frmPerson::cmdApply_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.cmdApply_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (DesignMode()) return;
        const bool saved = ApplyChanges();
        step(2);
        lblIdentity->setText(s_.CurrentHostUserId == mPublic::UnsavedPersonId ? mPublic::GetResourceString(136)
                                                                               : QString::number(s_.CurrentHostUserId));
        step(4);
        // A refused save keeps the typed values on the panel.
        if (saved) ReloadPerson();
    });
}

void frmPerson::CmdOK_Click(int Index)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.cmdOK_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (DesignMode()) return;
        if (!LeaveAllCellEdits()) return;
        if (s_.IsGroupEditMode) {
            step(2);
            const int answer = ui::MsgBox(mPublic::GetResourceString(3438) + QStringLiteral("\r\n") +
                                              mPublic::GetResourceString(3439),
                                          ui::vbYesNo);
            if (answer != ui::vbYes) return;
            if (!ValidateUDFS()) return;
            if (!ApplyGroupEditChanges()) return;
            if (Index == 0 && parent_) parent_->Callback(QStringLiteral("GroupEdit"), 0, QStringLiteral("CLOSE"), QString());
            return;
        }
        step(3);
        if (!parent_) return;
        bool nameAccepted = false;
        const bool saved = ApplyTemplateChanges(&nameAccepted);
        // A template the operator may not save is closed by OK after the save's refusal; any other
        // refused or failed save keeps the window open with the edits.
        if (Index == 0 && (saved || (nameAccepted && s_.ReadOnly)))
            parent_->Callback(QStringLiteral("PersonTemplate"), s_.CurrentHostUserId, QStringLiteral("CLOSE"), QString());
    });
}

void frmPerson::CmdHelp_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.CmdHelp_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (DesignMode()) return;
        core::Host().ShowHelp(s_.IsGroupEditMode ? kGroupEditHelp : kPersonHelp);
    });
}
