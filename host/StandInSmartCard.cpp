/*
 * Plays smart-card readers with folders: each subfolder of the host's smart-card folder is a
 * reader, card.json in it is the card lying there, and a finger image is the finger placed on it.
 * SetReader picks the reader, and ReadData, WriteData and EnrollTemplate look its folder up anew
 * on each call, so a removed reader is noticed. SaveData is separate from the card and stores a
 * record in the Biometric_Credentials table. Failures come back as a text in ErrorText; a null
 * record without a text means that there was no card or no record to write.
 */
#include "host/StandInSmartCard.h"

#include "host/StandInCardFormats.h"
#include "host/StandInCredentialFunction.h"
#include "host/StandInHost.h"
#include "hostapi/OutsideObjects.h"
#include "platform/ComError.h"
#include "platform/window/Window.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

namespace host {

namespace {

// Registers the factory for the SmartCardHelper interface while the program's statics are
// initialised; the value itself is not used.
const bool registered = [] {
    hostapi::RegisterClass<hostapi::SmartCardHelper>([] { return std::make_shared<StandInSmartCardHelper>(); });
    return true;
}();

const QString kCardFile = QStringLiteral("card.json");

// Asked of the current host on every call, so a changed setting takes effect at once. Without a
// host the result is empty, which callers treat as having no reader.
QString readersFolder()
{
    const StandInHost* h = StandInHost::current();
    return h ? h->settings().smartCardFolder : QString();
}

// An invalid date becomes empty text, which CardValues::date reads back as an invalid date without
// an error.
QString dateText(const QDateTime& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }
QString base64(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }

// Reads the values of a card strictly: a value that is there but not of its kind makes the whole card
// unreadable, so that damaged data never replace what is stored for a credential. An absent key (or a
// null) reads as empty, as does the empty text the writer leaves for a date or template it has not.
class CardValues {
public:
    // Keeps a reference to the card, not a copy, so the object passed in must outlive this reader.
    explicit CardValues(const QJsonObject& card) : card_(card) {}

    QString text(const char* key)
    {
        const QJsonValue v = card_.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return {};
        if (!v.isString()) {
            fail(key, QStringLiteral("is not a text"));
            return {};
        }
        return v.toString();
    }
    // A value of the wrong JSON type is already recorded by text(), which then returns empty text,
    // so it is not reported a second time here.
    QDateTime date(const char* key)
    {
        const QString t = text(key);
        if (t.isEmpty()) return {};
        const QDateTime d = QDateTime::fromString(t, Qt::ISODate);
        if (!d.isValid()) fail(key, QStringLiteral("is not a date and time in the form 2027-01-02T09:00:00"));
        return d;
    }
    QByteArray bytes(const char* key)
    {
        const QString t = text(key);
        if (t.isEmpty()) return {};
        // The strict option matters: by default Qt skips characters outside the alphabet and would
        // return bytes from damaged text.
        const auto decoded = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // toLatin1 cannot represent every character, so the original text is tested too; one
        // character above 0x7F refuses the value.
        bool latin1 = true;
        for (const QChar c : t)
            if (c.unicode() > 0x7f) latin1 = false;
        if (!decoded || !latin1) {
            fail(key, QStringLiteral("is not base64"));
            return {};
        }
        return *decoded;
    }
    // The first value found damaged, or empty.
    const QString& error() const { return error_; }

private:
    // Only the first damage is kept. Reading goes on with empty values, which lets the caller
    // fetch everything and test error() once at the end.
    void fail(const char* key, const QString& why)
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("The card cannot be read: its value \"%1\" %2. Nothing was taken from it.")
                         .arg(QLatin1String(key), why);
    }
    const QJsonObject& card_;
    QString error_;
};

// The serial number is always entered, but Vorka only when the conversion reports Done; otherwise
// it keeps its default. A serial that cannot be converted is therefore no error.
std::shared_ptr<hostapi::SmartCardInfo> cardInfoOf(const QString& serial)
{
    auto info = std::make_shared<hostapi::SmartCardInfo>();
    info->CSN = serial;
    QString code;
    if (!serial.isEmpty() && GenerateVorkaCode(kSmartCardSerialFormat, serial, code) == CardFormatStatus::Done)
        info->Vorka = code;
    return info;
}

// Reads the card file; false with the reason when it cannot be read.
bool readCard(const QString& file, QJsonObject& card, QString& error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The card cannot be read: %1").arg(f.errorString());
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("The card cannot be read: its data are damaged.");
        return false;
    }
    // card is assigned only here, so after a failure the caller's object is unchanged.
    card = doc.object();
    return true;
}

// Empty bytes are stored as a database null. The variant is null but still typed as a byte array,
// so the kind of the parameter is not lost.
QVariant bytesOrNull(const QByteArray& b)
{
    return b.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(b);
}
// An invalid date is likewise passed as a typed null.
QVariant dateOrNull(const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDateTime)); }

// Sorting by name settles which image counts when there are several: finger.jpeg comes before
// finger.jpg, and that before finger.png. No image gives an empty path.
QString fingerImageFile(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("finger.png"), QStringLiteral("finger.jpg"),
                                             QStringLiteral("finger.jpeg")},
                                            QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : dir.filePath(names.first());
}

} // namespace

// Shrinks the picture to 16 × 16 grey values behind a four-byte mark, which makes 4 + 256 = 260
// bytes whatever the size of the source. Proportions are not kept. The image must not be null;
// EnrollTemplate checks that before calling.
QByteArray FingerTemplateOf(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8)
                            .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray t("FPT1");
    // Copied row by row, because QImage aligns its scan lines and the pixels need not be
    // contiguous for every width.
    for (int y = 0; y < grey.height(); ++y)
        t.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
    return t;
}

// Gives the folder of a reader, or empty text when no root is set, the name is empty (no reader
// selected yet), contains '/', is one of the two dot names, or has no directory. Callers need only
// test for empty.
QString StandInSmartCardHelper::readerFolder(const QString& name) const
{
    const QString root = readersFolder();
    if (root.isEmpty() || name.isEmpty() || name.contains(u'/') || name == QStringLiteral("..") || name == QStringLiteral("."))
        return {};
    const QString folder = QDir(root).filePath(name);
    return QFileInfo(folder).isDir() ? folder : QString();
}

// The subfolder names are the reader names, sorted. A missing root and a root without subfolders
// give the same message, since for the operator both mean that there is no reader.
QStringList StandInSmartCardHelper::GetReaders(QString& ErrorText)
{
    const QString root = readersFolder();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        ErrorText = QStringLiteral("No smart-card reader is attached to this workstation.");
        return {};
    }
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty()) ErrorText = QStringLiteral("No smart-card reader is attached to this workstation.");
    return names;
}

// An unknown name returns false and leaves the reader selected before in place.
bool StandInSmartCardHelper::SetReader(const QString& ReaderName)
{
    if (readerFolder(ReaderName).isEmpty()) return false;
    reader_ = ReaderName;
    return true;
}

QString StandInSmartCardHelper::GetGUID() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// Has three outcomes: a record, null with a text for a missing reader or damaged card, and null
// without a text for an empty reader. Callers must tell the last two apart by ErrorText, which is
// not cleared here.
hostapi::SmartCardRecordPtr StandInSmartCardHelper::ReadData(QString& ErrorText)
{
    const QString folder = readerFolder(reader_);
    if (folder.isEmpty()) {
        ErrorText = QStringLiteral("The smart-card reader is not available.");
        return nullptr;
    }
    const QString file = QDir(folder).filePath(kCardFile);
    if (!QFileInfo::exists(file)) return nullptr;   // no card on the reader
    QJsonObject card;
    if (!readCard(file, card, ErrorText)) return nullptr;
    auto r = std::make_shared<hostapi::SmartCardRecord>();
    // The card object is declared before this reader and so outlives it, as its reference
    // requires.
    CardValues values(card);
    r->FirstName = values.text("firstName");
    r->LastName = values.text("lastName");
    r->Guid = values.text("guid");
    r->SiteID = values.text("siteId");
    r->PanelID = values.text("panelId");
    r->PIN = values.text("pin");
    r->IssueDate = values.date("issueDate");
    r->ExpirationDate = values.date("expirationDate");
    r->CSN = values.text("serial");
    r->Template1 = values.bytes("template1");
    r->Template2 = values.bytes("template2");
    // Checked after all values are read: one damaged value discards the whole record, so a caller
    // never gets a half-filled one.
    if (!values.error().isEmpty()) {
        ErrorText = values.error();
        return nullptr;
    }
    r->CardInfo = cardInfoOf(r->CSN);
    return r;
}

// Reads the card, changes it and writes it back, so the serial number and any keys not set here
// survive. The result is a copy of the record completed with the card's serial; the caller's own
// record is not changed.
hostapi::SmartCardRecordPtr StandInSmartCardHelper::WriteData(hostapi::SmartCardRecordPtr& Record, QString& ErrorText)
{
    const QString folder = readerFolder(reader_);
    if (folder.isEmpty()) {
        ErrorText = QStringLiteral("The smart-card reader is not available.");
        return nullptr;
    }
    const QString file = QDir(folder).filePath(kCardFile);
    if (!Record || !QFileInfo::exists(file)) return nullptr;   // no card on the reader
    QJsonObject card;
    // A damaged card is refused before anything is written, so its file is not replaced.
    if (!readCard(file, card, ErrorText)) return nullptr;
    const QString serial = card.value(QStringLiteral("serial")).toString();
    auto written = std::make_shared<hostapi::SmartCardRecord>(*Record);
    // A card without a serial number cannot be addressed: nothing is written.
    if (serial.isEmpty()) {
        // The empty CSN in the returned copy is the only sign of this case, as ErrorText is not
        // set.
        written->CSN.clear();
        return written;
    }
    // insert replaces the value of a key that is already there. The key names must match those
    // ReadData asks for.
    card.insert(QStringLiteral("firstName"), Record->FirstName);
    card.insert(QStringLiteral("lastName"), Record->LastName);
    card.insert(QStringLiteral("guid"), Record->Guid);
    card.insert(QStringLiteral("panelId"), Record->PanelID);
    card.insert(QStringLiteral("siteId"), Record->SiteID);
    card.insert(QStringLiteral("pin"), Record->PIN);
    card.insert(QStringLiteral("issueDate"), dateText(Record->IssueDate));
    card.insert(QStringLiteral("expirationDate"), dateText(Record->ExpirationDate));
    // Only the templates go onto the card. The finger images and finger indexes are not written
    // here; SaveData stores those in the database.
    card.insert(QStringLiteral("template1"), base64(Record->Template1));
    card.insert(QStringLiteral("template2"), base64(Record->Template2));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure at any of
    // the three steps leaves the old card as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(card).toJson()) < 0 || !out.commit()) {
        ErrorText = QStringLiteral("The card cannot be written: %1").arg(out.errorString());
        return nullptr;
    }
    // The serial belongs to the card, so it replaces whatever CSN the record arrived with.
    written->CSN = serial;
    written->CardInfo = cardInfoOf(serial);
    return written;
}

// Takes the finger image from the selected reader and stores it with its template in the record:
// number 1 fills Template1 and LeftFinger, number 2 fills Template2 and RightFinger. On failure
// Success is false, the result is empty and Record stays as it was.
QByteArray StandInSmartCardHelper::EnrollTemplate(int32_t TemplateNumber, hostapi::SmartCardRecordPtr& Record,
                                                  bool& Success, QString& ErrorText)
{
    Success = false;
    if (TemplateNumber != 1 && TemplateNumber != 2) {
        ErrorText = QStringLiteral("There is no template %1.").arg(TemplateNumber);
        return {};
    }
    const QString folder = readerFolder(reader_);
    if (folder.isEmpty()) {
        ErrorText = QStringLiteral("The smart-card reader is not available.");
        return {};
    }
    const QString file = fingerImageFile(folder);
    if (file.isEmpty()) {
        ErrorText = QStringLiteral("No finger was placed on the reader.");
        return {};
    }
    QFile f(file);
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty, so it ends in the same null image and the
    // same message as a file that is no picture.
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        ErrorText = QStringLiteral("The fingerprint could not be captured: the finger image cannot be read.");
        return {};
    }
    if (!Record) Record = std::make_shared<hostapi::SmartCardRecord>();
    // The changes go into a copy that then takes the place of Record, so others who share the old
    // record object do not see it change.
    auto enrolled = std::make_shared<hostapi::SmartCardRecord>(*Record);
    (TemplateNumber == 1 ? enrolled->Template1 : enrolled->Template2) = FingerTemplateOf(image);
    (TemplateNumber == 1 ? enrolled->LeftFinger : enrolled->RightFinger) = bytes;
    Record = enrolled;
    // A picture with either side below the limit is still accepted. ErrorText then holds a warning
    // although Success is true, so callers must judge by Success and not by the text.
    if (image.width() < kSmallFingerImage || image.height() < kSmallFingerImage)
        ErrorText = QStringLiteral("The fingerprint was captured, but its image is small; the template may match poorly.");
    Success = true;
    // The caller gets the bytes of the file as they are, not a picture encoded again.
    return bytes;
}

// Stores the record under its CredentialId. The table is asked whether the row exists, and IsNew
// is ignored. A database error is caught and turned into ErrorText with the result false.
bool StandInSmartCardHelper::SaveData(hostapi::SmartCardRecordPtr& Record, bool& /*IsNew*/, QString& ErrorText)
{
    if (!Record) {
        ErrorText = QStringLiteral("There are no biometric data to save.");
        return false;
    }
    const hostapi::SmartCardRecord& r = *Record;
    try {
        adodb::Connection& c = OutsideObjectConnection();
        // The order of these 16 values is shared by both statements below. CredentialId must stay
        // last: it fills the where clause of the update and the last column of the insert. A new
        // column has to be added in the same place in all three.
        const QVariantList values = {r.FirstName, r.LastName, r.Guid, r.PanelID, r.PIN, r.SiteID, r.CSN,
                                     dateOrNull(r.IssueDate), dateOrNull(r.ExpirationDate), int(r.LeftFingerIndex),
                                     int(r.RightFingerIndex), bytesOrNull(r.LeftFinger), bytesOrNull(r.RightFinger),
                                     bytesOrNull(r.Template1), bytesOrNull(r.Template2), r.CredentialId};
        // The row of the credential whether it is new or not: a row left by an earlier save is replaced.
        const bool exists =
            !c.Execute(QStringLiteral("select 1 from Biometric_Credentials where CredentialID = ?"), {r.CredentialId}).EOF_();
        if (exists)
            c.Execute(QStringLiteral("update Biometric_Credentials set FirstName = ?, LastName = ?, Guid = ?, PanelID = ?,"
                                     " PIN = ?, SiteID = ?, CSN = ?, IssueDate = ?, ExpirationDate = ?, LeftFingerIndex = ?,"
                                     " RightFingerIndex = ?, LeftFinger = ?, RightFinger = ?, TemplateData1 = ?,"
                                     " TemplateData2 = ? where CredentialID = ?"),
                      values);
        else
            c.Execute(QStringLiteral("insert into Biometric_Credentials (FirstName, LastName, Guid, PanelID, PIN, SiteID,"
                                     " CSN, IssueDate, ExpirationDate, LeftFingerIndex, RightFingerIndex, LeftFinger,"
                                     " RightFinger, TemplateData1, TemplateData2, CredentialID)"
                                     " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      values);
    } catch (const platform::ComError& e) {
        ErrorText = QStringLiteral("The biometric data could not be saved: %1").arg(e.Description());
        return false;
    }
    return true;
}

// Scales a picture to the size of the finger box, converted from twips to pixels of this screen,
// and returns it as PNG whatever format came in. The picture is stretched to fill the box. Bytes
// that are no picture give an empty result.
QByteArray StandInSmartCardHelper::ResizeImageBytes(const QByteArray& Bytes)
{
    const QImage image = QImage::fromData(Bytes);
    if (image.isNull()) return {};
    const QImage scaled = image.scaled(platform::window::twipsToPixelsX(hostapi::FingerPictureWidthTwips),
                                       platform::window::twipsToPixelsY(hostapi::FingerPictureHeightTwips),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before save; it then fills png directly.
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    return png;
}

} // namespace host
