#pragma once
// PelmarkTSScanner.IdScanner, the ID document scanner of one person editor panel. The panel creates it by
// class, initialises it once (False: no scanning here) and, after True, tells it the folder for a scan's
// image files. Each scan comes back through the panel's ScannerCallback, on the user-interface thread,
// during ShowScannerForm or later (while AutoShow allows the scanner to open its window by itself).
#include "hostapi/NTConnection.h"
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QVector>
#include <cstdint>

class PersonEditorParent;

namespace hostapi {

// One field read from a document. Ids 1 to 5 are the name fields, 6 to 19 the General-tab fields 1 to 14,
// 20 and above the field Id - 5 on the field tabs.
struct ScannedField {
    int16_t Id = 0;
    QString Value;
};
using ScannedFields = QVector<ScannedField>;

// What the scanner calls back: the person editor panel. FullImage is not used; the other texts are empty
// when the scan has no such item. Face and signature images are file names in the scanner's PhotoPath or
// paths; the certificate is a path.
class ScanReceiver {
public:
    virtual ~ScanReceiver() = default;
    virtual void ScannerCallback(ScannedFields& c, QString& FullImage, QString& FaceImage, QString& SignatureImage,
                                 QString& CertificateFile, QString& CertificateType) = 0;
};

class IdScanner {
public:
    virtual ~IdScanner() = default;
    // The parent, the panel called back, the host object and the connection go by reference.
    virtual bool Init(PersonEditorParent*& parent, ScanReceiver*& panel, NTConnectionPtr& host,
                      adodb::ConnectionPtr& connection) = 0;
    virtual void ShowScannerForm() = 0;
    virtual void AutoShow(bool show) = 0;
    virtual void Release() = 0;
    virtual void setPhotoPath(const QString& path) = 0;
};

} // namespace hostapi
