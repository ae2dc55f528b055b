#pragma once
// The stand-in ID document scanner: it replays scans described in a folder named in the host's settings.
// Each description is a small JSON file:
//
//   { "fields": [ {"id": 1, "value": "Smith"}, {"id": 2, "value": "Anna"}, {"id": 6, "value": "D-1234"} ],
//     "faceImage": "anna-face.jp2", "signatureImage": "anna-signature.jpg",
//     "certificate": "anna.cer", "certificateType": "X509" }
//
// Image and certificate names without a folder are files beside the description. As a document scanner
// writes its images into the folder it is given, a bare image name is copied into PhotoPath and handed
// back by name; a name with a folder is handed back as a path. The certificate goes back as a path.
// The window ("dlgIdScanner") lists the descriptions; Import hands the chosen one to the panel. While
// AutoShow is on, a description that appears in the folder opens the window by itself.
#include "hostapi/IdScanner.h"

#include <QDialog>
#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QListWidget;

namespace host {

class IdScannerDialog : public QDialog {
    Q_OBJECT
public:
    IdScannerDialog(const QStringList& scans, const QString& preselected, QWidget* owner = nullptr);
    // The description chosen, "" for none.
    QString chosen() const;
    QListWidget* lstScans = nullptr;
};

// One scan read from its description.
struct ScanDescription {
    hostapi::ScannedFields fields;
    QString fullImage, faceImage, signatureImage, certificateFile, certificateType;
};
// Reads a description; False with the reason in `error`.
bool ReadScanDescription(const QString& file, ScanDescription& scan, QString& error);

class StandInIdScanner : public QObject, public hostapi::IdScanner {
    Q_OBJECT
public:
    bool Init(PersonEditorParent*& parent, hostapi::ScanReceiver*& panel, hostapi::NTConnectionPtr& host,
              adodb::ConnectionPtr& connection) override;
    void ShowScannerForm() override;
    void AutoShow(bool show) override;
    void Release() override;
    void setPhotoPath(const QString& path) override { photoPath_ = path; }

    QString folder() const { return folder_; }
    bool autoShow() const { return autoShow_; }
    // Looks for descriptions that appeared since the last look; with AutoShow on, the first opens the
    // window. The folder's watcher calls it.
    void checkForNewScans();
    // Hands one description to the panel, as choosing it in the window does.
    void Import(const QString& descriptionFile);

private:
    QStringList scanFiles() const;
    void showWindow(const QString& preselected);

    hostapi::ScanReceiver* panel_ = nullptr;
    QString folder_, photoPath_;
    bool autoShow_ = false;
    bool showing_ = false;
    QSet<QString> known_;
    QFileSystemWatcher watcher_;
};

} // namespace host
