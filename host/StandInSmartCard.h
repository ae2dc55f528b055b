#pragma once
// The stand-in smart-card helper: readers, cards and fingers are files, so it works the same on every
// machine and without card hardware.
//
// - The readers are the folders of the folder the host's settings name ([Host] SmartCardFolder), listed
//   in name order. No folder named, or none there: no reader list (an error text).
// - A card lying on a reader is the file "card.json" in the reader's folder:
//     { "serial": "3051207788", "firstName": "Anna", "lastName": "Jones", "guid": "{…}",
//       "panelId": "12", "siteId": "7", "pin": "482913",
//       "issueDate": "2027-01-02T09:00:00", "expirationDate": "2028-01-02T09:00:00",
//       "template1": "<base64>", "template2": "<base64>" }
//   "serial" is the card's serial number (CSN): the chip's own, kept by every write; a card file without
//   one is a card that cannot be written. The card's VORKA code is format 43's code of the serial.
// - A finger lying on a reader is the image "finger.png", "finger.jpg" or "finger.jpeg" there.
// - The data of a credential are stored in Biometric_Credentials, one row per credential.
#include "hostapi/SmartCard.h"

#include <QImage>
#include <QString>

namespace host {

// The template the stand-in derives from a finger image: "FPT1" and a 16 by 16 grey thumbnail.
QByteArray FingerTemplateOf(const QImage& image);

class StandInSmartCardHelper : public hostapi::SmartCardHelper {
public:
    QStringList GetReaders(QString& ErrorText) override;
    bool SetReader(const QString& ReaderName) override;
    QString GetGUID() override;
    hostapi::SmartCardRecordPtr ReadData(QString& ErrorText) override;
    hostapi::SmartCardRecordPtr WriteData(hostapi::SmartCardRecordPtr& Record, QString& ErrorText) override;
    QByteArray EnrollTemplate(int32_t TemplateNumber, hostapi::SmartCardRecordPtr& Record, bool& Success,
                              QString& ErrorText) override;
    void ClearData() override {}
    bool SaveData(hostapi::SmartCardRecordPtr& Record, bool& IsNew, QString& ErrorText) override;
    QByteArray ResizeImageBytes(const QByteArray& Bytes) override;

    QString currentReader() const { return reader_; }

private:
    QString readerFolder(const QString& name) const;
    QString reader_;
};

// The finger images smaller than this on either side give a template with a warning.
inline constexpr int kSmallFingerImage = 120;

} // namespace host
