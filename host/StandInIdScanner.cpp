/*
 * Replays document scans from JSON descriptions in a folder and hands them to a panel through its
 * ScannerCallback. Init takes the folder from the host's settings, notes the descriptions already
 * there and starts a watcher on the folder. A description reaches Import through the dialog, which
 * ShowScannerForm opens on request and checkForNewScans opens for a new file while AutoShow is on.
 * Import reads the description, places the images and calls the panel. After Release there is no
 * panel, so neither the window nor Import does anything until Init runs again.
 */
#include "host/StandInIdScanner.h"

#include "host/StandInHost.h"
#include "hostapi/OutsideObjects.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

namespace {

// The variable exists so that its initialiser runs with the program's statics; that run registers
// the factory for the IdScanner interface.
const bool registered = [] {
    hostapi::RegisterClass<hostapi::IdScanner>([] { return std::make_shared<StandInIdScanner>(); });
    return true;
}();

// Both separators count on every platform: "anna.cer" is a bare name, "certs/anna.cer" and
// "certs\anna.cer" are not.
bool hasFolder(const QString& name) { return name.contains(u'/') || name.contains(u'\\'); }

} // namespace

// Fills the list from full paths and selects the preselected one. The comparison is on the exact
// text, so preselected must be spelled as in scans.
IdScannerDialog::IdScannerDialog(const QStringList& scans, const QString& preselected, QWidget* owner) : QDialog(owner)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("dlgIdScanner"));
    setWindowTitle(QStringLiteral("ID Scanner"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Scanned documents:"), this));
    lstScans = new QListWidget(this);
    lstScans->setObjectName(QStringLiteral("lstScans"));
    for (const QString& scan : scans) {
        // The row shows the name without its last suffix ("/scans/anna.json" reads "anna"), while
        // the full path travels in UserRole for chosen() to return.
        auto* item = new QListWidgetItem(QFileInfo(scan).completeBaseName(), lstScans);
        item->setData(Qt::UserRole, scan);
        if (scan == preselected) lstScans->setCurrentItem(item);
    }
    // Without a match the first row becomes current, so that Import has something to act on. An
    // empty list has no current row, and its Import button is disabled below.
    if (!lstScans->currentItem() && lstScans->count() > 0) lstScans->setCurrentRow(0);
    layout->addWidget(lstScans);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    import->setObjectName(QStringLiteral("cmdImport"));
    import->setEnabled(lstScans->count() > 0);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstScans, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString IdScannerDialog::chosen() const
{
    const QListWidgetItem* item = lstScans->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// scan is reset only once the file has parsed, so an unreadable file leaves it as it was. A bad
// field id stops later, with the fields before it already in scan; callers must use scan only
// after true.
bool ReadScanDescription(const QString& file, ScanDescription& scan, QString& error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    // Well-formed JSON with an array at the top gives no parse error, hence the separate object
    // test and its own text.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject o = doc.object();
    scan = {};
    // A missing "fields" key reads as an empty array, so a description with images alone is
    // accepted.
    for (const QJsonValue& v : o.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject field = v.toObject();
        const int id = field.value(QStringLiteral("id")).toInt();
        // The range is checked before the narrowing below; an id of 40000 would otherwise wrap to
        // -25536 and name another field.
        if (id < INT16_MIN || id > INT16_MAX) {
            error = QStringLiteral("field id %1 out of range").arg(id);
            return false;
        }
        const QJsonValue value = field.value(QStringLiteral("value"));
        // Values need not be quoted: the number 1234 arrives as the text "1234", and a null as
        // empty text.
        scan.fields.append({static_cast<int16_t>(id), value.isString() ? value.toString() : value.toVariant().toString()});
    }
    scan.fullImage = o.value(QStringLiteral("fullImage")).toString();
    scan.faceImage = o.value(QStringLiteral("faceImage")).toString();
    scan.signatureImage = o.value(QStringLiteral("signatureImage")).toString();
    scan.certificateFile = o.value(QStringLiteral("certificate")).toString();
    scan.certificateType = o.value(QStringLiteral("certificateType")).toString();
    return true;
}

// Returns false, with no watcher started, when the host is of another class, names no scanner
// folder, or names one that is not a directory. The panel is kept as a plain pointer without
// ownership, so it must stay alive until Release.
bool StandInIdScanner::Init(PersonEditorParent*& /*parent*/, hostapi::ScanReceiver*& panel, hostapi::NTConnectionPtr& host,
                            adodb::ConnectionPtr& /*connection*/)
{
    const auto standIn = std::dynamic_pointer_cast<StandInHost>(host);
    if (!standIn || standIn->settings().scannerFolder.isEmpty()) return false;
    folder_ = standIn->settings().scannerFolder;
    if (!QFileInfo(folder_).isDir()) return false;
    panel_ = panel;
    const QStringList scans = scanFiles();
    // The files present now are recorded before watching starts, so that only later arrivals count
    // as new.
    known_ = QSet<QString>(scans.cbegin(), scans.cend());
    watcher_.addPath(folder_);
    // The signal says that the folder changed but not which file, so the handler compares the
    // folder with known_.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { checkForNewScans(); });
    return true;
}

QStringList StandInIdScanner::scanFiles() const
{
    QStringList files;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) files << dir.filePath(name);
    return files;
}

void StandInIdScanner::ShowScannerForm() { showWindow({}); }

// The modal window keeps handling events, so the watcher can call in here while it is open;
// showing_ turns that second call away. The flag is cleared before Import runs.
void StandInIdScanner::showWindow(const QString& preselected)
{
    if (!panel_ || showing_) return;
    showing_ = true;
    IdScannerDialog dialog(scanFiles(), preselected);
    const int result = ui::ShowModal(&dialog);
    showing_ = false;
    if (result == QDialog::Accepted && !dialog.chosen().isEmpty()) Import(dialog.chosen());
}

void StandInIdScanner::AutoShow(bool show) { autoShow_ = show; }

// Each new file enters known_ even when AutoShow is off or the window is already open, so it does
// not open the window later. If a.json and b.json appear together, a.json is preselected, because
// the list is sorted by name.
void StandInIdScanner::checkForNewScans()
{
    QString appeared;
    for (const QString& file : scanFiles()) {
        if (known_.contains(file)) continue;
        known_.insert(file);
        if (appeared.isEmpty()) appeared = file;
    }
    if (autoShow_ && !appeared.isEmpty()) showWindow(appeared);
}

// Works without the window too, but needs a panel. A description that cannot be read is reported
// in a message box and the panel is not called.
void StandInIdScanner::Import(const QString& descriptionFile)
{
    if (!panel_) return;
    ScanDescription scan;
    QString error;
    if (!ReadScanDescription(descriptionFile, scan, error)) {
        ui::MsgBox(QStringLiteral("The scan %1 cannot be read: %2").arg(QFileInfo(descriptionFile).fileName(), error),
                   ui::vbExclamation, QStringLiteral("ID Scanner"));
        return;
    }
    const QDir scans(folder_);
    // A bare image name: the scanner writes that image into its photo folder. The folder is the panel's
    // working folder, so the copy gets a name of the scanner's own: a scan whose image is called like one
    // of the panel's files (its "UserImage.tmp") must not replace it.
    auto deliverImage = [&](QString& name) {
        if (name.isEmpty() || hasFolder(name) || photoPath_.isEmpty()) return;
        const QString own = QStringLiteral("IdScan-") + name;
        const QString target = QDir(photoPath_).filePath(own);
        // QFile::copy does not overwrite, so the copy of an earlier scan has to go first.
        // "anna-face.jp2" ends up as "IdScan-anna-face.jp2", and that new name is what the panel
        // gets.
        QFile::remove(target);
        QFile::copy(scans.filePath(name), target);
        name = own;
    };
    deliverImage(scan.faceImage);
    deliverImage(scan.signatureImage);
    // The certificate is not copied: a bare name is completed to a path in the scan folder.
    if (!scan.certificateFile.isEmpty() && !hasFolder(scan.certificateFile))
        scan.certificateFile = scans.filePath(scan.certificateFile);
    panel_->ScannerCallback(scan.fields, scan.fullImage, scan.faceImage, scan.signatureImage, scan.certificateFile,
                            scan.certificateType);
}

// Clearing panel_ is what makes later calls harmless to the panel, since showWindow and Import
// both test it first.
void StandInIdScanner::Release()
{
    autoShow_ = false;
    // Qt warns when removePaths gets an empty list, which would be the case if Init had failed or
    // Release ran twice.
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    panel_ = nullptr;
}

} // namespace host
