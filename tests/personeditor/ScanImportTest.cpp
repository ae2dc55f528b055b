// The ID scanner of the panel and the import of a scan: the scanner's creation under its sub-permission
// and its failures, the Scan button, the automatic window, and what a scan writes into the shown record
// (names, General-tab fields, tab-grid fields, name splitting, face and signature, the pending
// certificate), with the question before a stored record is touched.
#include "PersonEditorFixture.h"
#include "PersonImagesFixture.h"

#include "core/Customization.h"
#include "core/Preferences.h"
#include "core/Reports.h"
#include "host/StandInIdScanner.h"
#include "host/demo/IdScanDemo.h"
#include "hostapi/OutsideObjects.h"
#include "person/UdfValues.h"
#include "setup/UdfTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace personeditor_test;
using namespace setup;

namespace {

// One entry of a scan description's "fields" array. Ids 1 to 5 are last name, first name, middle
// name, title and suffix; from 6 on the id is the number of the user-defined field plus 5, so 6
// reaches field 1 and 20 reaches field 15. The value is read as UTF-8.
struct Field {
    int id;
    const char* value;
};

class ScanImportTest : public PersonEditorTest, protected TestPictures {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before dir and host are used.
        if (HasFatalFailure()) return;
        scanDir = dir->filePath(QStringLiteral("scans"));
        photoDir = dir->filePath(QStringLiteral("photos"));
        QDir().mkpath(scanDir);
        QDir().mkpath(photoDir);
        host->settings().scannerFolder = scanDir;
        defineField(1, UDFT_Text);
        // The entries of a list field are separated by CR LF. Field 2 is the pick-only list and
        // field 3 the editable one; the first test relies on that difference.
        defineField(2, UDFT_DropDownList, QStringLiteral("Red\r\nGreen\r\nBlue"));
        defineField(3, UDFT_DropDown, QStringLiteral("North\r\nSouth"));
        defineField(4, UDFT_Text);
        // Fields above 14 are rebuilt from nothing, values first and then their setup, so that the
        // grids list exactly field 15 on tab 1 and field 16 on tab 3. Tests that scan for field 30
        // depend on it having no row.
        hostDb().Execute(QStringLiteral("delete from UserDefinedFields where FieldNo > 14"));
        hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > 14"));
        for (const auto& [no, tab] : {std::pair{15, 1}, std::pair{16, 3}})
            hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab,"
                                            " ListDefaults, AutoSequentialValue) values (?, ?, -1, 0, 0, ?, '', 0)"),
                             {no, QStringLiteral("Field %1").arg(no), tab});
        mary = addPerson(QStringLiteral("Smith"), QStringLiteral("Mary"), {}, {}, {{1, "M-1"}});
        // With "0" the names stay as scanned. Any other value used in these tests is the number of
        // the field whose text is split into the names.
        mPublic::SavePreference(QStringLiteral("AutoUDFNameParse"), QStringLiteral("0"));
        // Taken last, so that what the set-up itself traced does not count as output of the test.
        traceStart = traceText().size();
    }

    // A panel as the dialog hosts make it, with its photo folder set before its form load.
    std::unique_ptr<frmPerson> makeScanningPanel()
    {
        auto p = std::make_unique<frmPerson>();
        p->setParentForm(&editorParent);
        p->setPhotoFolder(photoDir);
        p->Load();
        p->ReassignParentWindow(container.get());
        // The panel starts hidden, and the scanner may not open its window by itself until a test
        // shows a record with AddNewPerson or LoadPerson.
        p->HidePerson();
        p->InitTabContainers();
        return p;
    }
    // Call it only while the panel has a scanner, since the pointer is dereferenced unchecked. A
    // scanner of another class makes the reference cast throw std::bad_cast.
    host::StandInIdScanner& scanner() { return dynamic_cast<host::StandInIdScanner&>(*panel().ScannerObject()); }

    // Writes a description and returns its path without importing it. The extra object carries the
    // top-level keys beside the fields: faceImage, signatureImage, certificate and
    // certificateType. The file is closed when the function returns, so its content is on disk
    // before a scanner reads it.
    QString writeScan(const QString& name, const QVector<Field>& fields, const QJsonObject& extra = {})
    {
        QJsonArray items;
        for (const Field& f : fields) items.append(QJsonObject{{"id", f.id}, {"value", QString::fromUtf8(f.value)}});
        QJsonObject o = extra;
        // Inserted after the copy of extra, so the field list wins should extra hold a key of the
        // same name.
        o.insert(QStringLiteral("fields"), items);
        const QString path = QDir(scanDir).filePath(name + QStringLiteral(".json"));
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(o).toJson());
        return path;
    }
    // Hands a scan straight to the scanner without its window. The counter gives each call a file
    // of its own (scan1, scan2 and so on), so an earlier description is not overwritten within a
    // test.
    void scan(const QVector<Field>& fields, const QJsonObject& extra = {})
    {
        scanner().Import(writeScan(QStringLiteral("scan%1").arg(++scans), fields, extra));
    }

    // Replaces an existing file whole; the stale pictures are overwritten this way from case to
    // case. The file is closed on return and can be read at once.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }
    QString work() { return panel().WorkingFolder(); }

    static QString traceText()
    {
        QFile trace(core::TraceFilePath());
        // A trace that cannot be opened counts as empty, which makes traceStart 0 and newTrace the
        // whole text.
        return trace.open(QIODevice::ReadOnly) ? QString::fromUtf8(trace.readAll()) : QString();
    }
    // The trace written since the test began.
    std::string newTrace() const { return traceText().mid(traceStart).toStdString(); }

    // Title, first, middle, last, suffix as shown.
    QStringList names()
    {
        // The control indexes do not follow the shown order: text box 0 is the first name, 1 the
        // last and 2 the middle name, while combo 0 is the title and combo 1 the suffix.
        return {panel().cmbPersonName[0]->Text(), panel().txtPersonName[0]->text(), panel().txtPersonName[2]->text(),
                panel().txtPersonName[1]->text(), panel().cmbPersonName[1]->Text()};
    }
    // Meant for the list fields 2 and 3. For a field shown in another kind of control the cast
    // gives null, which must not be dereferenced.
    controls::ComboBox& combo(int field) { return *qobject_cast<controls::ComboBox*>(panel().UDFControl(field)); }
    // Reads the value column (3) of the grid on tab t. A missing row gives "<no row>", so a test
    // can tell a field without a row from one whose value is empty.
    QString gridValue(int t, int field)
    {
        const int row = frmPerson::rowOfField(*panel().grdUDF[t], field);
        return row > 0 ? panel().grdUDF[t]->TextMatrix(row, 3) : QStringLiteral("<no row>");
    }

    QString scanDir, photoDir;
    int32_t mary = 0;
    int scans = 0;
    // Counted in characters of the decoded text, not in bytes of the file, to match the mid() in
    // newTrace. A test that runs several cases moves it forward for each.
    qsizetype traceStart = 0;
};

// Three colours far enough apart to tell which picture is on view even after lossy JPEG
// compression, hence the comparisons with near(). kStale marks files that must not be picked up.
const QColor kFace(40, 70, 200), kSignature(30, 150, 60), kStale(210, 40, 40);

TEST_F(ScanImportTest, ABlankRecordIsFilledByFieldIdWithoutAQuestion)
{
    panel_ = makeScanningPanel();
    panel().AddNewPerson(1, 0);
    ASSERT_NE(panel().ScannerObject(), nullptr);
    EXPECT_FALSE(panel().cmdScan->isHidden());
    // By the offset of 5, id 7 reaches field 2, 8 field 3, 20 field 15 and 21 field 16; 35 would
    // be field 30, which has no row and is passed over without a message. Ids 0 and -2 name
    // nothing and are skipped with a trace line each.
    scan({{1, "Jones"}, {2, "Anna"}, {3, "Maria"}, {4, "Dr."}, {5, "Jr."},
          {0, "nothing"}, {-2, "nothing"},
          {6, "D-1234"}, {7, "Green"}, {8, "West"},
          {20, "L-7"}, {21, "on tab 3"}, {35, "no such row"}});
    // The record is new, so there is nothing stored to protect and no question may come up.
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_THAT(names(), ElementsAre("Dr.", "Anna", "Maria", "Jones", "Jr."));
    EXPECT_EQ(panel().txtPersonField[1]->text(), QStringLiteral("D-1234"));
    EXPECT_EQ(combo(2).currentText(), QStringLiteral("Green"));
    EXPECT_EQ(combo(3).Text(), QStringLiteral("West"));   // an editable list takes any text
    EXPECT_EQ(gridValue(1, 15), QStringLiteral("L-7"));
    EXPECT_EQ(gridValue(3, 16), QStringLiteral("on tab 3"));
    // The filled values count as an edit the user still has to apply.
    EXPECT_TRUE(panel().State().IsDirty);
    EXPECT_THAT(newTrace(), HasSubstr("field id 0 skipped"));
    EXPECT_THAT(newTrace(), HasSubstr("field id -2 skipped"));

    // A pick-only list without the scanned entry ends with none chosen.
    scan({{7, "Purple"}});
    EXPECT_EQ(combo(2).currentIndex(), -1);
    EXPECT_EQ(combo(2).Text(), QString());
}

TEST_F(ScanImportTest, AStoredPersonIsChangedOnlyAfterYes)
{
    panel_ = makeScanningPanel();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    // The answer has to be queued before the scan, because the question is asked and answered
    // inside Import.
    boxes.answer(ui::vbYes);
    scan({{1, "Jones"}, {6, "D-1"}}, {{"certificate", "mary.cer"}, {"certificateType", "X509"}});
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, text(3386));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Confirm Data Import"));
    // The low three bits of a message box style hold the button set; the mask drops the icon and
    // default-button bits.
    EXPECT_EQ(boxes.messages()[0].style & 7, ui::vbYesNo);
    EXPECT_EQ(panel().txtPersonName[1]->text(), QStringLiteral("Jones"));
    EXPECT_TRUE(panel().State().IsDirty);
    ASSERT_TRUE(panel().LoadPerson(mary, false));

    // No: the record, its dirty state and a pending certificate stay as they were.
    panel().ReloadPerson();
    // Sets up the state that No must preserve: a scan answered with Yes leaves mary.cer pending,
    // and clearing the dirty flag afterwards makes any later change to it visible.
    boxes.answer(ui::vbYes);
    scan({}, {{"certificate", "mary.cer"}, {"certificateType", "X509"}});
    panel().RecordChanged(false);
    // Drops the earlier question, so the count of one below belongs to the refused scan alone.
    boxes.clear();
    boxes.answer(ui::vbNo);
    writeFile(QDir(scanDir).filePath(QStringLiteral("zoe.jpg")), jpeg(kFace));
    const QColor shown = shownColour(*panel().ltxCapture[0]);
    // This scan touches every kind of target at once: names, a General-tab field, a grid field and
    // both images. It carries no certificate, which after Yes would have dropped the pending one.
    scan({{1, "Brown"}, {2, "Zoe"}, {6, "D-2"}, {20, "L-9"}}, {{"faceImage", "zoe.jpg"}, {"signatureImage", "zoe.jpg"}});
    // One question covers the whole scan, images included.
    EXPECT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(panel().State().NewPhotoFile, QString());
    EXPECT_EQ(panel().State().NewSignatureFile, QString());
    EXPECT_EQ(shownColour(*panel().ltxCapture[0]), shown);
    EXPECT_THAT(names(), ElementsAre("", "Mary", "", "Smith", ""));
    EXPECT_EQ(panel().txtPersonField[1]->text(), QStringLiteral("M-1"));
    // Empty, not "<no row>": field 15 has its row, but the refused value L-9 did not reach it.
    EXPECT_EQ(gridValue(1, 15), QString());
    EXPECT_FALSE(panel().State().IsDirty);
    // A bare certificate name is resolved against the scanner folder, unlike a bare image name,
    // which is delivered into the working folder.
    EXPECT_EQ(panel().State().ScannedCertificateFile, QDir(scanDir).filePath(QStringLiteral("mary.cer")));
    EXPECT_EQ(panel().State().ScannedCertificateType, QStringLiteral("X509"));
}

// Each case runs one face and one signature through the import and follows them to the picture
// boxes and to the files in the working folder. The cases cross bare names and full paths with
// formats that are kept (JPEG, BMP) and one that is converted (JPEG 2000).
TEST_F(ScanImportTest, TheFaceAndSignatureAreShownAndPendingFromTheWorkingFolder)
{
    const QString other = dir->filePath(QStringLiteral("reader-output"));
    QDir().mkpath(other);
    struct Case {
        const char* what;
        QString folder;   // "" for a bare name the scanner delivers into its PhotoPath
        const char* face;
        QByteArray faceBytes;
        const char* shownType;   // of the working copy
    } cases[] = {
        {"bare names", {}, "face.jpg", jpeg(kFace), "JPG"},
        {"a BMP by bare name", {}, "face.bmp", bmp(kFace), "BMP"},
        {"full paths in another folder", other, "face.jpg", jpeg(kFace), "JPG"},
        {"a JPEG 2000 face in another folder", other, "face.jp2", jp2(kFace), "JPG"},
        {"a JPEG 2000 face by bare name", {}, "face.jp2", jp2(kFace), "JPG"},
    };
    panel_ = makeScanningPanel();
    for (const Case& c : cases) {
        // A blank record for each case, so that the pictures of the case before cannot satisfy the
        // checks.
        panel().AddNewPerson(1, 0);
        const QString from = c.folder.isEmpty() ? scanDir : c.folder;
        writeFile(QDir(from).filePath(c.face), c.faceBytes);
        writeFile(QDir(from).filePath(QStringLiteral("sig.jpg")), jpeg(kSignature));
        // Files of the same names elsewhere must not be what is shown or stored.
        for (const QString& stale : {photoDir, work()}) {
            // These are JPEGs in kStale whatever the extension says. Should the panel read the
            // wrong folder or skip the copy, the colour checks below would fail.
            writeFile(QDir(stale).filePath(c.face), jpeg(kStale));
            writeFile(QDir(stale).filePath(QStringLiteral("sig.jpg")), jpeg(kStale));
        }
        // Without a folder the description carries the bare name; with one it carries a full path,
        // for instance the reader-output folder followed by /face.jp2.
        const QString prefix = c.folder.isEmpty() ? QString() : c.folder + QLatin1Char('/');
        scan({{1, "Jones"}}, {{"faceImage", prefix + QString::fromLatin1(c.face)}, {"signatureImage", prefix + QStringLiteral("sig.jpg")}});

        EXPECT_THAT(boxes.texts(), IsEmpty()) << c.what;
        // What the scanner delivers by bare name it delivers under a name of its own.
        const QString own = c.folder.isEmpty() ? QStringLiteral("IdScan-") : QString();
        // The pending file is kept as a name relative to the working folder. A bare face.jpg
        // becomes IdScan-face.jpg, while a face given by full path is copied under its own name,
        // face.jpg.
        EXPECT_EQ(panel().State().NewPhotoFile, own + QString::fromLatin1(c.face)) << c.what;
        EXPECT_EQ(panel().State().NewSignatureFile, own + QStringLiteral("sig.jpg")) << c.what;
        EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kFace)) << c.what;
        EXPECT_TRUE(near(shownColour(*panel().ltxCapture[1]), kSignature)) << c.what;
        const QString copy = work() + QLatin1Char('/') + own + QString::fromLatin1(c.face);
        // The type comes from the content, not from the extension: a JPEG 2000 face keeps its name
        // face.jp2 in the working folder but holds JPEG data after the conversion.
        EXPECT_EQ(mPublic::GetImageFileType(copy), QString::fromLatin1(c.shownType)) << c.what;
        QImage stored;
        EXPECT_EQ(imaging::ReadImageFile(copy, stored), 0) << c.what;
        // The centre pixel is enough to identify the picture, with tolerance because a converted
        // face has been compressed again.
        EXPECT_TRUE(near(stored.pixelColor(stored.width() / 2, stored.height() / 2), kFace)) << c.what;
        // The signature is copied byte for byte, not re-encoded.
        EXPECT_EQ(readFile(work() + QLatin1Char('/') + own + QStringLiteral("sig.jpg")), jpeg(kSignature)) << c.what;
        // The scanner's own files in another folder are left as it wrote them.
        if (!c.folder.isEmpty()) {
            // Matters most for the JPEG 2000 case, where converting in place would have replaced
            // the reader's file with a JPEG.
            EXPECT_EQ(readFile(QDir(other).filePath(c.face)), c.faceBytes) << c.what;
        }
        boxes.clear();
    }
}

// The IdScan- prefix is what keeps the two apart: a scanned UserImage.tmp arrives in the working
// folder as IdScan-UserImage.tmp, beside the panel's file of that name. Both names are sent as
// faces, since the collision depends on the name and not on the kind of image.
TEST_F(ScanImportTest, AScannedImageNamedLikeAPanelFileLeavesThePanelFileAlone)
{
    panel_ = makeScanningPanel();
    panel().AddNewPerson(1, 0);
    for (const char* name : {"UserImage.tmp", "SignatureImage.tmp"}) {
        SCOPED_TRACE(name);
        const QString panelFile = work() + QLatin1Char('/') + QString::fromLatin1(name);
        writeFile(panelFile, jpeg(kStale));
        writeFile(QDir(scanDir).filePath(QString::fromLatin1(name)), jpeg(kFace));
        scan({{1, "Jones"}}, {{"faceImage", name}});
        EXPECT_EQ(readFile(panelFile), jpeg(kStale));
        EXPECT_EQ(panel().State().NewPhotoFile, QStringLiteral("IdScan-") + QString::fromLatin1(name));
        EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kFace));
    }
    EXPECT_THAT(boxes.texts(), IsEmpty());
}

TEST_F(ScanImportTest, AFaceOfUnknownTypeIsNeitherShownNorPending)
{
    writeFile(QDir(scanDir).filePath(QStringLiteral("face.jpg")), jpeg(kFace));
    // Bytes that match no image format, so the type found for the file is empty, as the brackets
    // in the expected trace line show.
    writeFile(QDir(scanDir).filePath(QStringLiteral("face.dat")), QByteArray(600, 'x'));
    panel_ = makeScanningPanel();

    // A blank record gets no photo from it.
    panel().AddNewPerson(1, 0);
    // The colour of the empty picture box, taken before the scan as the value to compare with.
    const QColor blank = shownColour(*panel().ltxCapture[0]);
    scan({{1, "Jones"}}, {{"faceImage", "face.dat"}});
    EXPECT_EQ(panel().State().NewPhotoFile, QString());
    EXPECT_EQ(shownColour(*panel().ltxCapture[0]), blank);
    EXPECT_THAT(newTrace(), HasSubstr("Scannercallback: Facial Image type = []"));
    EXPECT_THAT(newTrace(), HasSubstr("ScannerCallback: Unknown facial image type. Image not loaded."));

    // After an earlier scan's photo, that photo stays on view and pending; so does a missing file's.
    scan({}, {{"faceImage", "face.jpg"}});
    // One face exists but has no known type, the other does not exist. Either way the import
    // leaves the earlier photo alone and shows no message box.
    for (const char* face : {"face.dat", "/nowhere/face.jpg"}) {
        scan({}, {{"faceImage", face}});
        EXPECT_EQ(panel().State().NewPhotoFile, QStringLiteral("IdScan-face.jpg")) << face;
        EXPECT_TRUE(near(shownColour(*panel().ltxCapture[0]), kFace)) << face;
    }
    EXPECT_THAT(boxes.texts(), IsEmpty());

    // A signature that is not there is told and not made pending.
    scan({}, {{"signatureImage", "/nowhere/sig.jpg"}});
    // A missing signature is reported to the user, while the missing face above passed without a
    // box.
    EXPECT_THAT(boxes.texts(), ElementsAre(QStringLiteral("Error Loading /nowhere/sig.jpg. Error: ") +
                                           mPublic::GetImageErrorText(imaging::code::FileNotFound)));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Image Load Error"));
    EXPECT_EQ(panel().State().NewSignatureFile, QString());
}

TEST_F(ScanImportTest, AScanWithoutACertificateDropsThePendingOne)
{
    panel_ = makeScanningPanel();
    panel().AddNewPerson(1, 0);
    scan({}, {{"certificate", "/elsewhere/anna.cer"}, {"certificateType", "X509"}});
    // A full path is kept as given, and the file need not exist at this point: the scan merely
    // records the name and type.
    EXPECT_EQ(panel().State().ScannedCertificateFile, QStringLiteral("/elsewhere/anna.cer"));
    EXPECT_EQ(panel().State().ScannedCertificateType, QStringLiteral("X509"));
    EXPECT_THAT(newTrace(), HasSubstr("ScannerCallback: Certificate Type = X509 filename= /elsewhere/anna.cer"));
    // Each imported scan sets the certificate anew, so one that carries none clears file and type
    // together. Otherwise the certificate of one document could be stored with the data of the
    // next.
    scan({{1, "Jones"}});
    EXPECT_EQ(panel().State().ScannedCertificateFile, QString());
    EXPECT_EQ(panel().State().ScannedCertificateType, QString());
}

// The cases use id 9 for field 4 and id 20 for field 15. "Smith, John A" is read as last name,
// comma, first and middle; "Mr. Paul Baker III." as title, first, last and suffix.
TEST_F(ScanImportTest, TheNameFieldIsSplitIntoTheNamesWhenThePreferenceNamesOne)
{
    struct Case {
        const char* preference;
        QVector<Field> fields;
        QStringList expected;   // title, first, middle, last, suffix
    } cases[] = {
        // Off: the names as scanned.
        {"0", {{1, "Jones"}, {2, "Anna"}, {9, "Smith, John A"}}, {"", "Anna", "", "Jones", ""}},
        // On: the field's value replaces whatever ids 1 to 5 carried, the empty parts included.
        {"4", {{1, "Jones"}, {2, "Anna"}, {4, "Dr."}, {5, "Jr."}, {9, "Smith, John A"}}, {"", "John", "A", "Smith", ""}},
        // On with the field empty: the names as scanned.
        {"4", {{1, "Jones"}, {2, "Anna"}, {9, ""}}, {"", "Anna", "", "Jones", ""}},
        // A field on a tab grid.
        {"15", {{1, "Jones"}, {20, "Mr. Paul Baker III."}}, {"Mr.", "Paul", "", "Baker", "III."}},
        // A field that no grid lists.
        {"30", {{1, "Jones"}, {2, "Anna"}}, {"", "Anna", "", "Jones", ""}},
    };
    panel_ = makeScanningPanel();
    for (const Case& c : cases) {
        panel().AddNewPerson(1, 0);
        // Saved after the panel was made and the record opened, so the test also holds the panel
        // to the preference as it stands when the scan arrives.
        mPublic::SavePreference(QStringLiteral("AutoUDFNameParse"), QString::fromUtf8(c.preference));
        scan(c.fields);
        EXPECT_EQ(names(), c.expected) << c.preference;
    }
    // The parts are traced in the order title, first, middle, last, suffix, so the empty title and
    // suffix leave the bare commas at both ends.
    EXPECT_THAT(newTrace(), HasSubstr("Auto parsed UDF value [Smith, John A] to: , John, A, Smith, "));
    // The field's value as it stands is split, also when this scan carried none for it.
    panel().AddNewPerson(1, 0);
    mPublic::SavePreference(QStringLiteral("AutoUDFNameParse"), QStringLiteral("4"));
    // Typed into field 4 by hand. The scan brings just the last name Jones, yet the split of "Ada
    // King" runs after it and King replaces Jones.
    panel().txtPersonField[4]->setText(QStringLiteral("Ada King"));
    scan({{1, "Jones"}});
    EXPECT_THAT(names(), ElementsAre("", "Ada", "", "King", ""));
}

TEST_F(ScanImportTest, TheScanButtonOpensTheWindowAndTheChosenScanArrivesInsideIt)
{
    writeScan(QStringLiteral("a-first"), {{1, "First"}});
    writeScan(QStringLiteral("b-second"), {{1, "Second"}, {2, "Sue"}});
    panel_ = makeScanningPanel();
    panel().AddNewPerson(1, 0);
    QStringList listed;
    QString nameWhileOpen;
    // The handler stands in for the user while the window is open: it gets the dialog, picks a
    // row, and its return value becomes the dialog's result.
    boxes.onModal = [&](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstScans"));
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        // Read before a row is chosen, to show that opening and listing import nothing.
        nameWhileOpen = panel().txtPersonName[1]->text();
        list->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    panel().cmdScan->click();
    EXPECT_THAT(listed, ElementsAre("a-first", "b-second"));
    EXPECT_EQ(nameWhileOpen, QString());
    EXPECT_EQ(panel().txtPersonName[1]->text(), QStringLiteral("Second"));
    EXPECT_EQ(panel().txtPersonName[0]->text(), QStringLiteral("Sue"));

    // Closed without a choice: nothing is imported.
    boxes.onModal = [](QDialog*) { return int(QDialog::Rejected); };
    // Cleared first, because a leftover "Second" could not be told from a repeated import.
    panel().txtPersonName[1]->setText(QString());
    panel().cmdScan->click();
    EXPECT_EQ(panel().txtPersonName[1]->text(), QString());

    // In design mode the button only goes to the designer.
    int opened = 0;
    boxes.onModal = [&](QDialog*) { ++opened; return int(QDialog::Rejected); };
    panel().Customization->DesignMode = true;
    // The handler is called directly. In design mode it must return without opening any modal
    // window, which the counter would record.
    panel().cmdScan_Click();
    panel().Customization->DesignMode = false;
    EXPECT_EQ(opened, 0);
}

TEST_F(ScanImportTest, ANewScanOpensTheWindowOnlyWhileTheScannerMayShowIt)
{
    panel_ = makeScanningPanel();
    QStringList opened;
    boxes.onModal = [&](QDialog* dialog) {
        // Accepts the window as it opened, without choosing a row, so the recorded text is the
        // entry the scanner selected itself.
        opened << dialog->findChild<QListWidget*>(QStringLiteral("lstScans"))->currentItem()->text();
        return int(QDialog::Accepted);
    };
    // Hidden panel: the scanner keeps quiet.
    writeScan(QStringLiteral("one"), {{1, "One"}});
    // The check marks "one" as seen although no window opens, so it does not come up later when
    // the panel is shown.
    scanner().checkForNewScans();
    EXPECT_THAT(opened, IsEmpty());
    // A blank record allows it; the new description is the one chosen.
    panel().AddNewPerson(1, 0);
    EXPECT_TRUE(scanner().autoShow());
    writeScan(QStringLiteral("two"), {{1, "Two"}});
    scanner().checkForNewScans();
    EXPECT_THAT(opened, ElementsAre("two"));
    EXPECT_EQ(panel().txtPersonName[1]->text(), QStringLiteral("Two"));
    // The main window stops it (device configuration) and allows it again.
    panel().AutoShowScannerForm(false);
    // Arrives while the window is held back. The check notes it as seen, and allowing the window
    // again does not bring it up afterwards.
    writeScan(QStringLiteral("three"), {{1, "Three"}});
    scanner().checkForNewScans();
    EXPECT_THAT(opened, ElementsAre("two"));
    panel().AutoShowScannerForm(true);
    scanner().checkForNewScans();   // "three" was seen already
    EXPECT_THAT(opened, ElementsAre("two"));
    panel().HidePerson();
    // Hiding the panel withdraws the permission that AddNewPerson gave, since there is no record
    // left to fill.
    EXPECT_FALSE(scanner().autoShow());
}

// Each case takes away one condition for the scanner before the panel loads. The panel must then
// come up complete but without a scanner object or Scan button, and report no error.
TEST_F(ScanImportTest, WithoutAScannerThePanelGoesOnWithoutTheScanButton)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* trace;   // "" for none
    } cases[] = {
        {"no scanner folder", [this] { host->settings().scannerFolder.clear(); },
         "frmPerson.Form_Load: Scanners not installed or disabled. Disabling scanner support"},
        {"no right to scan",
         [this] { host::operators::setSubPermission(hostDb(), options.settings.operatorId, 92, QStringLiteral("TSUseScanners"), false); },
         ""},
        {"the class cannot be created",
         [] { hostapi::RegisterClass<hostapi::IdScanner>([]() -> std::shared_ptr<hostapi::IdScanner> {
                  throw platform::ComError(429, QStringLiteral("ActiveX component can't create object"), QStringLiteral("test"));
              }); },
         "PelmarkTSScanner object not created. Disabling scanner support."},
        {"Init raises an error",
         [] {
             // Here the object is created and fails on its first use. Just Init is overridden, and
             // the outcome must be the same as for a failed creation, with the half-made scanner
             // dropped.
             struct Failing : host::StandInIdScanner {
                 bool Init(PersonEditorParent*&, hostapi::ScanReceiver*&, hostapi::NTConnectionPtr&, adodb::ConnectionPtr&) override
                 {
                     throw platform::ComError(5, QStringLiteral("no device"), QStringLiteral("test"));
                 }
             };
             hostapi::RegisterClass<hostapi::IdScanner>([] { return std::make_shared<Failing>(); });
         },
         "PelmarkTSScanner object not created. Disabling scanner support."},
    };
    for (const Case& c : cases) {
        const QString folder = host->settings().scannerFolder;
        // Has to run before the panel is made; a change after the load would come too late to
        // affect the creation.
        c.arrange();
        // Moved forward for each case. Without it, the "Disabling scanner support" line of the
        // first case would still be in view and fail the second, which expects none.
        traceStart = traceText().size();
        panel_ = makeScanningPanel();
        panel().AddNewPerson(1, 0);
        EXPECT_EQ(panel().ScannerObject(), nullptr) << c.what;
        EXPECT_TRUE(panel().cmdScan->isHidden()) << c.what;
        EXPECT_FALSE(panel().tabsPerson->isHidden()) << c.what;
        EXPECT_THAT(reportedProcedures(boxes), IsEmpty()) << c.what;
        if (*c.trace) EXPECT_THAT(newTrace(), HasSubstr(c.trace)) << c.what;
        else EXPECT_THAT(newTrace(), ::testing::Not(HasSubstr("scanner support"))) << c.what;
        panel().cmdScan_Click();   // nothing without a scanner
        panel().AutoShowScannerForm(true);
        EXPECT_THAT(reportedProcedures(boxes), IsEmpty()) << c.what;
        // The panel goes before the settings are restored. All three conditions are then put back
        // whichever one the case changed, so that the next case fails for its own reason and not
        // for a leftover.
        panel_.reset();
        host->settings().scannerFolder = folder;
        host::operators::setSubPermission(hostDb(), options.settings.operatorId, 92, QStringLiteral("TSUseScanners"), true);
        hostapi::RegisterClass<hostapi::IdScanner>([] { return std::make_shared<host::StandInIdScanner>(); });
    }
}

TEST_F(ScanImportTest, TheUnloadReleasesTheScanner)
{
    // A second owner beside the panel, which keeps the scanner alive after the release so that it
    // can still be asked to import.
    std::shared_ptr<host::StandInIdScanner> made;
    hostapi::RegisterClass<hostapi::IdScanner>([&made] { return made = std::make_shared<host::StandInIdScanner>(); });
    panel_ = makeScanningPanel();
    // The factory above holds a reference to a local variable, so it is replaced as soon as the
    // panel has its scanner and before that variable goes out of scope.
    hostapi::RegisterClass<hostapi::IdScanner>([] { return std::make_shared<host::StandInIdScanner>(); });
    panel().AddNewPerson(1, 0);
    ASSERT_EQ(panel().ScannerObject(), made.get());
    EXPECT_EQ(made->folder(), scanDir);
    panel().Form_Unload();
    EXPECT_EQ(panel().ScannerObject(), nullptr);
    // A scan after the release reaches no panel.
    made->Import(writeScan(QStringLiteral("late"), {{1, "Late"}}));
    EXPECT_EQ(panel().txtPersonName[1]->text(), QString());
}

TEST_F(ScanImportTest, AnUnreadableDescriptionIsReportedAndImportsNothing)
{
    panel_ = makeScanningPanel();
    panel().AddNewPerson(1, 0);
    const QString path = QDir(scanDir).filePath(QStringLiteral("broken.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // JSON cut off inside the first entry. It is written by hand because writeScan produces
    // well-formed documents.
    file.write("{ \"fields\": [ {\"id\": 1, ");
    // Closed explicitly: the QFile is still in scope during the import, and unwritten data would
    // make the scanner see a different file.
    file.close();
    scanner().Import(path);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_THAT(boxes.texts()[0].toStdString(), HasSubstr("broken.json cannot be read"));
    EXPECT_FALSE(panel().State().IsDirty);
}

} // namespace

namespace {

TEST_F(ScanImportTest, TheDemoScansFillABlankRecord)
{
    // The demo files go into the scanner folder before the panel is made, and the window then
    // lists them like scans from a reader.
    ASSERT_TRUE(host::WriteDemoScans(scanDir));
    panel_ = makeScanningPanel();
    panel().AddNewPerson(1, 0);
    QStringList listed;
    boxes.onModal = [&](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstScans"));
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        // Row 1 is the passport, as the list is in alphabetical order and "Driving licence" comes
        // first.
        list->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    panel().cmdScan->click();
    EXPECT_THAT(listed, ElementsAre("Driving licence - Robert King", "Passport - Anna Jones"));
    EXPECT_THAT(names(), ElementsAre("Ms.", "Anna", "Maria", "Jones", ""));
    EXPECT_EQ(panel().txtPersonField[1]->text(), QStringLiteral("P-4471902"));
    EXPECT_EQ(panel().State().ScannedCertificateFile, QDir(scanDir).filePath(QStringLiteral("anna.cer")));
    // The pending certificate stays in the scanner folder and must exist there, since Apply stores
    // its content.
    EXPECT_TRUE(QFileInfo::exists(panel().State().ScannedCertificateFile));
    // The scanner put the images into the panel's working folder, where they are shown from.
    EXPECT_EQ(panel().State().NewPhotoFile, QStringLiteral("IdScan-anna-face.jpg"));
    EXPECT_EQ(panel().State().NewSignatureFile, QStringLiteral("IdScan-anna-signature.jpg"));
    EXPECT_TRUE(QFileInfo::exists(work() + QStringLiteral("/IdScan-anna-face.jpg")));
    EXPECT_TRUE(panel().ltxCapture[0]->HasImage());
    EXPECT_TRUE(panel().ltxCapture[1]->HasImage());

    // The licence's face comes as JPEG 2000 and is shown as JPEG.
    panel().AddNewPerson(1, 0);
    boxes.onModal = [&](QDialog* dialog) {
        dialog->findChild<QListWidget*>(QStringLiteral("lstScans"))->setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    panel().cmdScan->click();
    EXPECT_THAT(names(), ElementsAre("", "Robert", "James", "King", "Jr."));
    // The source in the scanner folder stays JPEG 2000; the conversion touches the working copy
    // alone, which keeps the .jp2 name.
    EXPECT_EQ(mPublic::GetImageFileType(QDir(scanDir).filePath(QStringLiteral("robert-face.jp2"))), QStringLiteral("JP2"));
    EXPECT_EQ(panel().State().NewPhotoFile, QStringLiteral("IdScan-robert-face.jp2"));
    EXPECT_EQ(mPublic::GetImageFileType(work() + QStringLiteral("/IdScan-robert-face.jp2")), QStringLiteral("JPG"));
    EXPECT_TRUE(panel().ltxCapture[0]->HasImage());
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_THAT(reportedProcedures(boxes), IsEmpty());
}

} // namespace

namespace {

// Follows one scan through to the database: names, a General-tab field, a grid field, certificate,
// photo and signature, each read back from its own table.
TEST_F(ScanImportTest, ApplyStoresWhatTheScanFilled)
{
    QFile certificate(QDir(scanDir).filePath(QStringLiteral("anna.cer")));
    // Unlike in the tests that stop at the pending name, the file has to exist here, because its
    // bytes are stored on Apply.
    ASSERT_TRUE(certificate.open(QIODevice::WriteOnly));
    certificate.write("certificate bytes");
    certificate.close();
    panel_ = makeScanningPanel();
    panel().AddNewPerson(1, 0);
    const QString other = dir->filePath(QStringLiteral("reader-output"));
    QDir().mkpath(other);
    writeFile(other + QStringLiteral("/face.jp2"), jp2(kFace));
    writeFile(QDir(scanDir).filePath(QStringLiteral("sig.jpg")), jpeg(kSignature));
    // A decoy with the name of the scanned face. If Apply took the photo from the photo folder,
    // the stored picture would have the stale colour.
    writeFile(QDir(photoDir).filePath(QStringLiteral("face.jp2")), jpeg(kStale));
    scan({{1, "Jones"}, {2, "Anna"}, {6, "P-1"}, {20, "L-7"}},
         {{"certificate", "anna.cer"}, {"certificateType", "X509"}, {"faceImage", other + QStringLiteral("/face.jp2")},
          {"signatureImage", "sig.jpg"}});
    panel().cmdApply->click();
    EXPECT_THAT(reportedProcedures(boxes), IsEmpty());
    // The new person's id is not known to the test, so it is looked up by the scanned names; the
    // later queries all hang on it.
    auto rs = hostDb().Execute(QStringLiteral("select HostUserId from Users where LastName = 'Jones' and FirstName = 'Anna'"));
    ASSERT_FALSE(rs.EOF_());
    const int32_t id = rs.Fields(0).toInt();
    rs.Close();
    rs = hostDb().Execute(QStringLiteral("select FieldNo, Value from UserDefinedFields where UserID = ? and FieldNo in (1, 15)"
                                         " order by FieldNo"), {id});
    QStringList values;
    for (; !rs.EOF_(); rs.MoveNext()) values << rs.Fields(0).toString() + QLatin1Char('=') + rs.Fields(1).toString();
    rs.Close();
    EXPECT_THAT(values, ElementsAre("1=P-1", "15=L-7"));
    rs = hostDb().Execute(QStringLiteral("select CertificateType, Certificate from UserCertificates where HostUserID = ?"), {id});
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields(0).toString(), QStringLiteral("X509"));
    EXPECT_EQ(rs.Fields(1).toByteArray(), QByteArrayLiteral("certificate bytes"));
    rs.Close();
    // The photo as shown (the JPEG 2000 face converted), the signature as scanned.
    rs = hostDb().Execute(QStringLiteral("select p.Image, s.Image from Users u join UserImages p on p.UserImageId = u.PhotoID"
                                         " join UserImages s on s.UserImageId = u.SignatureId where u.HostUserId = ?"), {id});
    // Both joins are inner, so a person stored without a photo or without a signature gives no row
    // and ends the test here.
    ASSERT_FALSE(rs.EOF_());
    const QByteArray photo = rs.Fields(0).toByteArray();
    // FF D8 opens every JPEG stream. The scanned face was JPEG 2000, so this shows that the
    // converted copy was stored and not the reader's file.
    EXPECT_TRUE(photo.startsWith("\xFF\xD8"));
    const QImage image = imaging::DecodeImage(photo);
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, image.height() / 2), kFace));
    EXPECT_EQ(rs.Fields(1).toByteArray(), jpeg(kSignature));
    rs.Close();
}

} // namespace
