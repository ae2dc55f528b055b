// The ID scanner of the panel and the import of a scan into the shown record. Nothing is stored here: a
// scan fills the controls and the pending image and certificate state, which the next save stores.
#include "person/frmPerson.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/FormUtils.h"
#include "core/Permissions.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "hostapi/OutsideObjects.h"
#include "person/UdfValues.h"
#include "person/mNameParsing.h"
#include "person/mUserImageSupport.h"
#include "platform/imaging/Imaging.h"
#include "platform/ui/Ui.h"
#include "setup/UdfTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

constexpr int32_t ConfirmDataImportMessage = 3386;
constexpr int16_t LastNameFieldId = 5, LastGeneralTabFieldId = 19;

const QString kImageLoadError = QStringLiteral("Image Load Error");

// A scanner's image name with a folder in it is a path; any other name is a file the scanner wrote into
// the folder it was given.
bool hasFolder(const QString& name) { return name.contains(u'\\') || name.contains(u'/'); }

// Puts the scanner's image into the panel's working folder under its file name, where it is shown and
// from where the next save stores it. A file already there is the scanner's own delivery. False when the
// working copy could not be made.
bool copyIntoWorkingFolder(const QString& source, const QString& target)
{
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) return QFileInfo::exists(target);
    if (!QFileInfo::exists(source)) return false;
    if (QFileInfo::exists(target) && !QFile::remove(target)) return false;
    return QFile::copy(source, target);
}

void tellLoadFailure(const QString& file, int16_t code)
{
    ui::MsgBox(QStringLiteral("Error Loading ") + file + QStringLiteral(". Error: ") + mPublic::GetImageErrorText(code),
               ui::vbInformation, kImageLoadError);
}

// The code a load of the scanner's file reports when its working copy could not be made.
int16_t copyFailureCode(const QString& source)
{
    return QFileInfo::exists(source) ? imaging::code::CannotOpen : imaging::code::FileNotFound;
}

} // namespace

void frmPerson::CreateScanner()
{
    const QString notCreated = QStringLiteral("PelmarkTSScanner object not created. Disabling scanner support.");
    std::shared_ptr<hostapi::IdScanner> scanner;
    bool available = false;
    try {
        scanner = hostapi::CreateObject<hostapi::IdScanner>();
        PersonEditorParent* parent = parent_;
        hostapi::ScanReceiver* self = this;
        // A scanner that fails inside its set-up is as absent as one that cannot be made: the panel goes
        // on without it.
        available = scanner->Init(parent, self, core::g_NTConnection, core::g_DBConnection);
    } catch (...) {
        mPublic::WriteTraceLog(notCreated);
        return;
    }
    if (!available) {
        mPublic::WriteTraceLog(QStringLiteral("frmPerson.Form_Load: Scanners not installed or disabled. Disabling scanner support"));
        return;
    }
    m_ScannerObject = std::move(scanner);
    m_ScannerObject->setPhotoPath(WorkingFolder());
    cmdScan->show();
}

void frmPerson::cmdScan_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.cmdScan_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // In design mode the button goes to the designer and runs nothing.
        if (DesignMode()) return;
        step(2);
        LeaveAllCellEdits();
        step(3);
        if (m_ScannerObject) m_ScannerObject->ShowScannerForm();
    });
}

void frmPerson::AutoShowScannerForm(bool ShowForm)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.AutoShowScannerForm"));
    frame.run([&](core::Step& step) {
        step(1);
        if (m_ScannerObject) m_ScannerObject->AutoShow(ShowForm);
    });
}

bool frmPerson::groupRecordTakes(int fieldNo) const
{
    if (fieldNo <= setup::GeneralTabUDFCount) return UDFControl(fieldNo) && GroupEditMayWrite(m_UDFType[fieldNo], 0);
    const GridCell cell = findGridRow(fieldNo);
    return cell.row > 0 && GroupEditMayWrite(grdUDF[cell.tab]->RowData(cell.row), cell.tab);
}

void frmPerson::ScannerCallback(hostapi::ScannedFields& c, QString& /*FullImage*/, QString& FaceImage,
                                QString& SignatureImage, QString& CertificateFile, QString& CertificateType)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ScannerCallback"));
    frame.run([&](core::Step& step) {
        step(1);
        const QString faceImagePath = hasFolder(FaceImage) ? FaceImage : WorkingFolder() + QLatin1Char('/') + FaceImage;
        mPublic::WriteTraceLog(QStringLiteral("ScannerCallack: faceImagePath = ") + faceImagePath);
        step(2);
        // The group-edit record is a blank record too: it stores nothing of a person until applied.
        const bool groupEdit = s_.IsGroupEditMode;
        if (!groupEdit && s_.CurrentHostUserId != mPublic::UnsavedPersonId) {
            if (ui::MsgBox(mPublic::GetResourceString(ConfirmDataImportMessage), ui::vbYesNo,
                           QStringLiteral("Confirm Data Import")) != ui::vbYes)
                return;
            RecordChanged(true);
        }
        step(3);
        for (const hostapi::ScannedField& item : std::as_const(c)) {
            // Group edit never changes names, so a scan leaves them out there.
            if (groupEdit && item.Id >= 1 && item.Id <= LastNameFieldId) continue;
            switch (item.Id) {
            case 1: txtPersonName[1]->setText(item.Value); continue;
            case 2: txtPersonName[0]->setText(item.Value); continue;
            case 3: txtPersonName[2]->setText(item.Value); continue;
            case 4: cmbPersonName[0]->setText(item.Value); continue;
            case 5: cmbPersonName[1]->setText(item.Value); continue;
            default: break;
            }
            if (item.Id <= 0) {
                // No field of the record answers to it; the rest of the scan still applies.
                mPublic::WriteTraceLog(QStringLiteral("frmPerson.ScannerCallback: field id %1 skipped").arg(item.Id));
                continue;
            }
            const int fieldNo = item.Id - LastNameFieldId;
            // A field group edit may not write keeps its marker, its box or row unmarked.
            if (groupEdit && !groupRecordTakes(fieldNo)) continue;
            if (item.Id <= LastGeneralTabFieldId) {
                auto* combo = qobject_cast<controls::ComboBox*>(UDFControl(fieldNo));
                if (combo && combo->Style() == controls::vbComboDropdownList)
                    mPublic::SelectListItemByText(*combo, item.Value);
                else
                    setUDFControlText(fieldNo, item.Value);
                // Marked as typing marks it, so that the scanned value is applied.
                if (groupEdit) SetFieldCheckBox(fieldNo, true);
            } else if (setGridUDFValue(fieldNo, item.Value) && groupEdit) {
                const GridCell cell = findGridRow(fieldNo);
                grdUDF[cell.tab]->setTextMatrix(cell.row, UDFGridMarkCol, UDFGridMarked);
                RecordChanged(true);
            }
        }
        step(4);
        const int n = mPublic::LoadPreference(QStringLiteral("AutoUDFNameParse"), QStringLiteral("0")).trimmed().toInt();
        if (n > 0 && !groupEdit) {
            const QString value = n <= setup::GeneralTabUDFCount ? UDFControlText(n) : GridUDFValue(n);
            if (!value.isEmpty()) {
                const mNameParsing::NameParts p = mNameParsing::ParseName(value);
                cmbPersonName[0]->setText(p.title);
                txtPersonName[0]->setText(p.first);
                txtPersonName[2]->setText(p.middle);
                txtPersonName[1]->setText(p.last);
                cmbPersonName[1]->setText(p.suffix);
                const QString sep = QStringLiteral(", ");
                mPublic::WriteTraceLog(QStringLiteral("Auto parsed UDF value [") + value + QStringLiteral("] to: ") +
                                       cmbPersonName[0]->Text() + sep + txtPersonName[0]->text() + sep +
                                       txtPersonName[2]->text() + sep + txtPersonName[1]->text() + sep +
                                       cmbPersonName[1]->Text());
            }
        }
        step(5);
        if (!FaceImage.isEmpty()) {
            mPublic::WriteTraceLog(QStringLiteral("frmPerson.ScannerCallback: face image = ") + FaceImage);
            const QString name = mPublic::GetFilenameFromPath(FaceImage);
            const QString type = mPublic::GetImageFileType(faceImagePath).toLower();
            mPublic::WriteTraceLog(QStringLiteral("Scannercallback: Facial Image type = [") + type + QStringLiteral("]"));
            const QString path = WorkingFolder() + QLatin1Char('/') + name;
            if (type.isEmpty()) {
                // Not on view, so not pending either: a save stores only a photo the operator has seen.
                mPublic::WriteTraceLog(QStringLiteral("ScannerCallback: Unknown facial image type. Image not loaded."));
            } else if (!copyIntoWorkingFolder(faceImagePath, path)) {
                tellLoadFailure(path, copyFailureCode(faceImagePath));
            } else {
                s_.NewPhotoFile = name;
                if (type == QLatin1String("jp2")) ConvertJPEG2000Image(path);
                mPublic::WriteTraceLog(QStringLiteral("Loading ltxCapture(0) with ") + path);
                ltxCapture[0]->show();
                const int16_t code = ltxCapture[0]->Load(path, 24, 0, 1);
                if (code != 0) tellLoadFailure(path, code);
            }
        }
        step(6);
        if (!SignatureImage.isEmpty()) {
            const QString name = mPublic::GetFilenameFromPath(SignatureImage);
            const QString source = hasFolder(SignatureImage) ? SignatureImage : WorkingFolder() + QLatin1Char('/') + SignatureImage;
            const QString path = WorkingFolder() + QLatin1Char('/') + name;
            if (!copyIntoWorkingFolder(source, path)) {
                tellLoadFailure(SignatureImage, copyFailureCode(source));
            } else {
                s_.NewSignatureFile = name;
                const int16_t code = ltxCapture[1]->Load(path, 24, 0, 1);
                if (code != 0) tellLoadFailure(SignatureImage, code);
            }
        }
        step(7);
        mPublic::WriteTraceLog(QStringLiteral("ScannerCallback: Certificate Type = ") + CertificateType +
                               QStringLiteral(" filename= ") + CertificateFile);
        s_.ScannedCertificateFile = CertificateFile;
        s_.ScannedCertificateType = CertificateType;
    });
}
