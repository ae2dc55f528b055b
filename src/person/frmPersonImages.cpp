// The photo and the signature of the General tab: their boxes and the hint, the panel's working image
// files, the capture through the capture object and the routing of its result, the photo and signature of
// a stored person and of the blank record, the JPEG 2000 conversion, and the photo's export menu (save as
// a JPEG file, hand a copy to the mail program).
#include "person/frmPerson.h"

#include "core/AppState.h"
#include "core/CommonDlgs.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "hostapi/ImagePreview.h"
#include "hostapi/OutsideObjects.h"
#include "person/PanelLayout.h"
#include "person/mUserImageSupport.h"
#include "platform/imaging/Imaging.h"
#include "platform/process/Process.h"
#include "platform/mail/Mail.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

const QString kImageLoadError = QStringLiteral("Image Load Error");
constexpr int16_t kUnsavedPersonId = -99;

// Each panel's working files live in a folder of their own, so that two panels (or two workstations on
// one photo folder) never read each other's captures.
int nextPanelSerial()
{
    static int serial = 0;
    return ++serial;
}

// Working folders are named by computer and process ("$panel-<computer>-<process>-<serial>"): several
// workstations may share one photo folder, and each removes only what its own ended processes left.
QString workingFolderPrefix()
{
    QString computer = mPublic::GetLocalComputerName();
    for (QChar& c : computer)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'.' && c != u'-') c = u'_';
    return QStringLiteral("$panel-") + computer + QLatin1Char('-');
}

// Once per process and photo folder: the working folders of this computer's processes that have ended
// (a workstation killed or cut off) go; those of live processes stay.
void removeLeftWorkingFolders(const QString& base, const QString& prefix)
{
    static QSet<QString> cleaned;
    if (cleaned.contains(base)) return;
    cleaned.insert(base);
    static const QRegularExpression rest(QStringLiteral("^(\\d+)-\\d+$"));
    const QDir dir(base);
    for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch m = rest.match(name.mid(prefix.size()));
        if (!m.hasMatch()) continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid != QCoreApplication::applicationPid() && !platform::process::IsRunning(pid))
            QDir(dir.filePath(name)).removeRecursively();
    }
}

void removeIfThere(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw platform::ComError(75, QStringLiteral("Path/File access error: %1").arg(path), QStringLiteral("Tessivar"));
}

// Copies a file over another, which is replaced.
void copyReplacing(const QString& from, const QString& to)
{
    removeIfThere(to);
    if (!QFile::copy(from, to))
        throw platform::ComError(75, QStringLiteral("Path/File access error: %1").arg(to), QStringLiteral("Tessivar"));
}

// The bytes of a JPEG file of the image, whatever the type of the file it is stored in.
QByteArray readAsJpeg(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) throw platform::ComError(53, QStringLiteral("File not found"), QStringLiteral("Tessivar"));
    const QByteArray bytes = in.readAll();
    return mPublic::GetImageFileType(path) == QLatin1String("JPG") ? bytes : imaging::EncodeJpeg(imaging::DecodeImage(bytes));
}

// Writes the bytes as the whole file; False when they are not all written.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    const bool written = !bytes.isEmpty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         out.write(bytes) == bytes.size() && out.flush();
    out.close();
    return written;
}

int16_t roundedTwips(int twips) { return int16_t(std::lround(double(twips))); }

// Loads the file into the box with its painting held meanwhile; the load's code.
int16_t loadHeld(imaging::ImageBox& box, const QString& path)
{
    box.setAutoRepaint(false);
    const int16_t result = box.Load(path, 24, 0, 1);
    box.setAutoRepaint(true);
    return result;
}

void tellLoadFailure(const QString& prefix, int16_t code, const QString& title = kImageLoadError)
{
    ui::MsgBox(prefix + QStringLiteral(". Error: ") + mPublic::GetImageErrorText(code), ui::vbInformation, title);
}

} // namespace

// ---- Windows ----

void frmPerson::buildImageControls(QWidget* general)
{
    using person_layout::place;
    // At the right edge of the General tab, the photo above the signature.
    const int left = person_layout::ImageColumnLeft;
    for (int i = 0; i < 2; ++i) {
        auto* box = new imaging::ImageBox(general);
        box->setObjectName(QStringLiteral("ltxCapture%1").arg(i));
        ltxCapture[i] = box;
        connect(box, &imaging::ImageBox::DblClick, this, [this, i] { ltxCapture_DblClick(int16_t(i)); });
        connect(box, &imaging::ImageBox::MouseDown, this,
                [this, i](int button, int shift, int x, int y) { ltxCapture_MouseDown(int16_t(i), button, shift, x, y); });
    }
    place(*ltxCapture[0], left, 120, 2145, 2565);
    place(*ltxCapture[1], left, 2745, 2145, 525);
    lblImageHint = new QLabel(QStringLiteral("Double-click images to edit"), general);
    lblImageHint->setObjectName(QStringLiteral("lblImageHint"));
    lblImageHint->setAlignment(Qt::AlignCenter);
    place(*lblImageHint, left, 3300, 2145, 270);
    ImageViewerCPX = std::make_unique<imaging::ImageViewer>();

    mnuExportImages = new QMenu(QStringLiteral("Export"), this);
    mnuExportImages->setObjectName(QStringLiteral("mnuExportImages"));
    mnuSaveImage = mnuExportImages->addAction(QStringLiteral("Save Picture As..."));
    mnuSaveImage->setObjectName(QStringLiteral("mnuSaveImage"));
    mnuEmailImage = mnuExportImages->addAction(QStringLiteral("Email Picture..."));
    mnuEmailImage->setObjectName(QStringLiteral("mnuEmailImage"));
    connect(mnuSaveImage, &QAction::triggered, this, [this] { mnuSaveImage_Click(); });
    connect(mnuEmailImage, &QAction::triggered, this, [this] { EmailCurrentImage(); });
}

void frmPerson::CreateImageObjects()
{
    m_Preview = hostapi::CreateObject<hostapi::ImagePreview>();
    connect(m_Preview.get(), &hostapi::ImagePreview::ImagePreviewReady, this,
            [this](const QString& name) { m_Preview_ImagePreviewReady(name); });
}

void frmPerson::ReleaseImageObjects()
{
    if (m_Preview) m_Preview->disconnect(this);
    m_Preview.reset();
    if (!m_WorkFolder.isEmpty()) QDir(m_WorkFolder).removeRecursively();
    m_WorkFolder.clear();
}

QString frmPerson::WorkingFolder()
{
    if (m_WorkFolder.isEmpty() || m_WorkFolderBase != photoFolder_) {
        if (!m_WorkFolder.isEmpty()) QDir(m_WorkFolder).removeRecursively();
        m_WorkFolderBase = photoFolder_;
        const QString base = photoFolder_.isEmpty() ? QDir::tempPath() : photoFolder_;
        const QString prefix = workingFolderPrefix();
        removeLeftWorkingFolders(base, prefix);
        m_WorkFolder = QDir(base).filePath(prefix + QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(nextPanelSerial()));
    }
    // Made again when something removed it meanwhile.
    QDir().mkpath(m_WorkFolder);
    return m_WorkFolder;
}

// ---- Photo and signature of a record ----

void frmPerson::LoadPersonImages()
{
    const QString P = WorkingFolder();
    ltxCapture[0]->ClearImage();
    ltxCapture[1]->ClearImage();
    // The export commands act only on a photo this load shows.
    s_.DisplayedPhotoFile.clear();
    const QString F = P + QStringLiteral("/UserImage.tmp");
    if (!mUserImageSupport::FetchUserImage(s_.PhotoImageId, F)) {
        ui::MsgBox(mPublic::GetResourceString(3388), ui::vbInformation, kImageLoadError);
    } else {
        const QString type = mPublic::GetImageFileType(F).toLower();
        if (!type.isEmpty()) {
            if (type == QLatin1String("jp2")) ConvertJPEG2000Image(F);
            ltxCapture[0]->show();
            const int16_t result = loadHeld(*ltxCapture[0], F);
            s_.DisplayedPhotoFile = F;
            if (result != 0) tellLoadFailure(mPublic::GetResourceString(3387) + QLatin1Char(' ') + F, result);
        }
    }
    const QString G = P + QStringLiteral("/SignatureImage.tmp");
    if (!mUserImageSupport::FetchUserImage(s_.SignatureImageId, G)) {
        ui::MsgBox(mPublic::GetResourceString(3390), ui::vbInformation, kImageLoadError);
        return;
    }
    const int16_t result = loadHeld(*ltxCapture[1], G);
    if (result != 0) tellLoadFailure(mPublic::GetResourceString(3389) + QLatin1Char(' ') + G, result);
}

void frmPerson::LoadDefaultUserImages()
{
    const QString P = WorkingFolder();
    s_.DisplayedPhotoFile.clear();
    ltxCapture[0]->show();
    ltxCapture[0]->ClearImage();
    ltxCapture[1]->ClearImage();
    // The shared pictures, without a type test.
    const struct { int32_t imageId; QString file; int box; int32_t loadMessage, fetchMessage; } shared[] = {
        {mUserImageSupport::NoPhotoImageId, P + QStringLiteral("/userImage"), 0, 3387, 3388},
        {mUserImageSupport::NoSignatureImageId, P + QStringLiteral("/signature.jpg"), 1, 3389, 3390},
    };
    for (const auto& image : shared) {
        if (!mUserImageSupport::FetchUserImage(image.imageId, image.file)) {
            ui::MsgBox(mPublic::GetResourceString(image.fetchMessage), ui::vbInformation, kImageLoadError);
            continue;
        }
        const int16_t result = loadHeld(*ltxCapture[image.box], image.file);
        if (result != 0) tellLoadFailure(mPublic::GetResourceString(image.loadMessage) + QLatin1Char(' ') + image.file, result);
    }
}

void frmPerson::ConvertJPEG2000Image(const QString& F)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ConvertJPEG2000Image"));
    const QString jp2 = F + QStringLiteral(".jp2");
    const QString jpg = F + QStringLiteral(".jpg");
    frame.run([&](core::Step& step) {
        step(1);
        mPublic::WriteTraceLog(QStringLiteral("ConvertJPEG2000Image ") + F);
        step(2);
        copyReplacing(F, jp2);
        ImageViewerCPX->setFileName(jp2);
        step(3);
        ImageViewerCPX->Save(F, QStringLiteral("JPG"));
        ImageViewerCPX->setFileName(QString());
        step(4);
        removeIfThere(F);
        copyReplacing(jpg, F);
        removeIfThere(jp2);
        removeIfThere(jpg);
    });
    core::IgnoreErrors([&] { ImageViewerCPX->setFileName(QString()); });
}

// ---- Capture ----

QString frmPerson::GetCaptureFileName(bool IsPhoto)
{
    return (IsPhoto ? QStringLiteral("photo") : QStringLiteral("signature")) + QStringLiteral(".jpg");
}

void frmPerson::ltxCapture_DblClick(int16_t Index)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.ltxCapture_DblClick"));
    frame.run([&](core::Step& step) {
        step(1);
        if (s_.CurrentHostUserId == kUnsavedPersonId) {
            ui::MsgBox(mPublic::GetResourceString(1364), ui::vbInformation, core::ProductBoxTitle);
            return;
        }
        step(2);
        RecordChanged(true);
        step(3);
        if (!m_Preview) throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                                 QStringLiteral("Tessivar"));
        m_Preview->setPhotoPath(WorkingFolder());
        m_Preview->setFileName(GetCaptureFileName(Index == 0));
        int16_t width = roundedTwips(ltxCapture[Index]->Width());
        int16_t height = roundedTwips(ltxCapture[Index]->Height());
        m_Preview->Size(width, height);
        int32_t signature = Index == 0 ? 0 : -1;
        m_Preview->Show(core::g_NTConnection, core::g_DBConnection, parent_, signature);
    });
}

void frmPerson::ImageViewerCPX_DblClick() { ltxCapture_DblClick(0); }

void frmPerson::m_Preview_ImagePreviewReady(const QString& FileName)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.m_Preview_ImagePreviewReady"));
    frame.run([&](core::Step& step) {
        step(1);
        core::IgnoreErrors([&] {
            if (tabsPerson && tabsPerson->window()) tabsPerson->window()->activateWindow();
        });
        step(2);
        int target = 0;
        if (FileName == QLatin1String("<nophoto>")) {
            s_.PhotoImageId = mUserImageSupport::NoPhotoImageId;
            s_.NewPhotoFile.clear();
            target = 0;
        } else if (FileName == QLatin1String("<nosignature>")) {
            s_.SignatureImageId = mUserImageSupport::NoSignatureImageId;
            s_.NewSignatureFile.clear();
            target = 1;
        } else if (FileName.left(9) == QLatin1String("$tempAFI-")) {
            AdditionalImagePreviewReady(FileName);
            return;
        } else if (FileName.left(3) == QLatin1String("sig")) {
            s_.NewSignatureFile = FileName;
            target = 1;
        } else {
            s_.NewPhotoFile = FileName;
            target = 0;
        }
        step(3);
        ltxCapture[target]->show();
        if (FileName.startsWith(QLatin1Char('<'))) {
            // The record's picture stays on view until the record is loaded again.
            return;
        }
        step(4);
        const QString path = WorkingFolder() + QLatin1Char('/') + FileName;
        if (target == 0 && mPublic::GetImageFileType(path).toLower() == QLatin1String("jp2")) ConvertJPEG2000Image(path);
        step(5);
        const int16_t result = ltxCapture[target]->Load(path, 24, 0, 1);
        if (result != 0) tellLoadFailure(QStringLiteral("Error Loading ") + FileName, result);
    });
}

// ---- The export menu ----

void frmPerson::ltxCapture_MouseDown(int16_t Index, int Button, int, int, int)
{
    if (Index == 0 && Button == controls::vbRightButton) mnuExportImages->popup(QCursor::pos());
}

void frmPerson::mnuSaveImage_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.mnuSaveImage_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        // Nothing to save while no stored photo is on view.
        if (s_.DisplayedPhotoFile.isEmpty() || !QFileInfo(s_.DisplayedPhotoFile).isFile()) return;
        QString path = CommonDlgs::ShowSaveFileDialog(core::AppPath, QStringLiteral("image.jpg"),
                                                      QStringLiteral("JPEG (*.jpg)"), QString());
        step(2);
        if (path.isEmpty()) return;
        step(3);
        const QString lower = path.toLower();
        if (!lower.endsWith(QLatin1String(".jpg")) && !lower.endsWith(QLatin1String(".jpeg"))) path += QStringLiteral(".jpg");
        step(4);
        // The file is a JPEG whatever the stored photo's type.
        if (!writeWhole(path, readAsJpeg(s_.DisplayedPhotoFile))) {
            ui::MsgBox(QStringLiteral("The picture could not be saved as ") + path + QStringLiteral("."), ui::vbExclamation,
                       QStringLiteral("Save Picture As"));
            return;
        }
        step(5);
        ui::MsgBox(QStringLiteral("Image saved"), ui::vbOKOnly);
    });
}

void frmPerson::EmailCurrentImage()
{
    try {
        const QFileInfo shown(s_.DisplayedPhotoFile);
        if (s_.DisplayedPhotoFile.isEmpty() || !shown.isFile()) {
            mPublic::WriteTraceLog(QStringLiteral("Missing image to email"));
            return;
        }
        if (!shown.fileName().contains(QLatin1Char('.'))) {
            mPublic::WriteTraceLog(QStringLiteral("Temp image file missing extension"));
            return;
        }
        // The attachment is a JPEG under its JPEG name, converted as "Save Picture As" converts.
        const QString copyName = shown.completeBaseName() + QStringLiteral(".jpg");
        if (!writeWhole(shown.dir().filePath(copyName), readAsJpeg(shown.filePath())))
            throw platform::ComError(75, QStringLiteral("Path/File access error: %1").arg(copyName), QStringLiteral("Tessivar"));
        mail::SendToDefaultEmail(shown.dir().path() + QLatin1Char('/'), copyName);
    } catch (...) {
        mPublic::WriteTraceLog(QStringLiteral("Missing required dependencies for automatically emailing images"));
    }
}
