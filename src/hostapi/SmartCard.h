#pragma once
// SmartCardHelper and its record SmartCardRecord: the smart-card readers of this workstation, reading
// and writing a card on the current reader, fingerprint enrolment on it, and the store of one
// credential's smart-card and fingerprint data. The credential editor creates one helper by class and
// keeps it while the editor is open; records travel between the editor and the helper.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace hostapi {

// The card's own identity, as the helper reports it after a read or a write: its serial number as card
// data, and the VORKA code that serial makes.
struct SmartCardInfo {
    QString CSN;
    QString Vorka;
};

// Finger codes of LeftFingerIndex and RightFingerIndex.
namespace FingerCode {
inline constexpr uint8_t None = 0, Pinky = 1, Ring = 2, Middle = 3, Index = 4, Thumb = 5;
}

// The size of the editor's large finger pictures, which ResizeImageBytes scales a stored picture to.
inline constexpr int FingerPictureWidthTwips = 1815;
inline constexpr int FingerPictureHeightTwips = 1215;

class SmartCardRecord {
public:
    QString FirstName, LastName;
    QString Guid;
    QString PanelID, SiteID, PIN;
    QDateTime IssueDate, ExpirationDate;
    QString CSN;
    int32_t CredentialId = 0;
    uint8_t LeftFingerIndex = FingerCode::None;
    uint8_t RightFingerIndex = FingerCode::None;
    QByteArray LeftFinger, RightFinger;   // the bytes of the finger pictures' image files
    QByteArray Template1, Template2;      // 1 enrolled with the left hand, 2 with the right
    std::shared_ptr<SmartCardInfo> CardInfo;   // set by a read or a write
};
using SmartCardRecordPtr = std::shared_ptr<SmartCardRecord>;

class SmartCardHelper {
public:
    virtual ~SmartCardHelper() = default;
    // The readers present, in display order; a non-empty ErrorText means there is no list.
    virtual QStringList GetReaders(QString& ErrorText) = 0;
    // True when that reader is now the one the reads, writes and enrolments use.
    virtual bool SetReader(const QString& ReaderName) = 0;
    virtual QString GetGUID() = 0;
    // The card lying on the current reader; none (and no error text) when no card lies there.
    virtual SmartCardRecordPtr ReadData(QString& ErrorText) = 0;
    // Writes the record to the card on the current reader and answers it with the card's CSN and
    // CardInfo; an empty CSN or none means nothing was written.
    virtual SmartCardRecordPtr WriteData(SmartCardRecordPtr& Record, QString& ErrorText) = 0;
    // Captures template 1 or 2 on the current reader: the record comes back with the template and its
    // finger picture (LeftFinger for 1, RightFinger for 2); the answer is the picture's image bytes.
    virtual QByteArray EnrollTemplate(int32_t TemplateNumber, SmartCardRecordPtr& Record, bool& Success,
                                      QString& ErrorText) = 0;
    virtual void ClearData() = 0;
    // Stores the record as the Biometric_Credentials row of its CredentialId.
    virtual bool SaveData(SmartCardRecordPtr& Record, bool& IsNew, QString& ErrorText) = 0;
    // The picture scaled to the size the editor's large finger pictures show.
    virtual QByteArray ResizeImageBytes(const QByteArray& Bytes) = 0;
};

} // namespace hostapi
