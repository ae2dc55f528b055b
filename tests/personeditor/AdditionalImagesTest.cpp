// The additional-images tab: the list and its items, showing an item, taking an image for the item it
// was started for, removing and describing, the six item states stored by a save with their rows and
// change-log lines, and the working files named by placeholder.
#include "PersonImagesFixture.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "support/DesignerInput.h"
#include "platform/controls/ListView.h"
#include "typelib/DetailLogger.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using namespace personeditor_test;

namespace {

// Two colours far apart, so the picture shown can be told as stored or newly taken even after JPEG
// loss. That is why shown colours are compared with near and not for equality.
const QColor kStored(0x20, 0x40, 0xd0);
const QColor kTaken(0xe0, 0x30, 0x30);

// An item's state is spread over its parts. The icon is 0 for no image, 1 for an image and 2 for a
// removed one. The tag holds the id of the stored image, or 0. Subitem 1 is the description and
// subitem 2 the path of a newly taken file, empty for a stored image. The tests read these parts
// first and then the rows and log lines a save makes of them.
class AdditionalImagesTest : public PersonImagesTest {
protected:
    void SetUp() override
    {
        PersonImagesTest::SetUp();
        // Stops here when the base could not be set up; its fatal failure does not end this
        // function by itself.
        if (HasFatalFailure()) return;
        // Both tables are emptied so the tests can count on exactly nine placeholders and three
        // links. The links go first because they refer to placeholders.
        hostDb().Execute(QStringLiteral("delete from UsersToAdditionalImages"));
        hostDb().Execute(QStringLiteral("delete from ImagePlaceHolders"));
        // Two placeholders share a caption; one caption looks like a path.
        const std::pair<int, const char*> holders[] = {{31, "Kept"},    {32, "Replaced"}, {33, "Removed"}, {34, "New"},
                                                       {35, "Dropped"}, {36, "Empty"},    {37, "Same"},    {38, "Same"},
                                                       {39, "../Plate"}};
        for (const auto& [id, caption] : holders)
            hostDb().Execute(QStringLiteral("insert into ImagePlaceHolders (ImagePlaceHolderId, caption) values (?, ?)"),
                             {id, QString::fromLatin1(caption)});
        // Only 31 to 33 start with a stored image and a description. 34 to 39 begin empty, so a
        // test picks its number by the state it needs.
        for (int id : {31, 32, 33}) {
            const int32_t image = storeImage(jpeg(kStored));
            storedIds[id] = image;
            hostDb().Execute(QStringLiteral("insert into UsersToAdditionalImages (UserID, ImagePlaceHolderId, UserImageID, Description)"
                                            " values (?, ?, ?, ?)"),
                             {person, id, image, QStringLiteral("about %1").arg(id)});
        }
        // A real file outside the list, handed over as the result of a capture. Its bytes are
        // compared with the stored ones later.
        picked = sourceFile(QStringLiteral("taken.jpg"), jpeg(kTaken));
    }
    controls::ListView& list() { return *panel().lvwImageCaptions; }
    // Items are keyed by the placeholder number followed by K, such as "31K". A bare number passed
    // to Item, as some tests do, means the position in the sorted list instead.
    controls::ListItem item(int placeholder) { return list().ListItems().Item(QStringLiteral("%1K").arg(placeholder)); }
    // Sets the selection first and then calls the click handler directly, as a click in the list
    // would leave things.
    void select(int placeholder)
    {
        list().setSelectedItem(item(placeholder));
        panel().lvwImageCaptions_ItemClick(item(placeholder));
    }
    // An item without an icon holds an invalid value, which counts as 0 here.
    static int icon(const controls::ListItem& i) { return i.SmallIcon().isValid() ? i.SmallIcon().toInt() : 0; }
    // Takes an image for the selected item, delivered while the capture window is open.
    void take(int placeholder)
    {
        select(placeholder);
        pickInCaptureWindow(picked);
        panel().cmdUpdateAdditionalImage_Click();
    }
    // Setting the text alone does not put it into the item; the validate handler does.
    void describe(const QString& text)
    {
        panel().txtImageDescription->setText(text);
        panel().txtImageDescription_Validate();
    }
    // Works on whatever is selected. The answer is queued beforehand, since CmdDelete_Click asks
    // before it removes.
    void removeSelected()
    {
        boxes.answer(ui::vbYes);
        panel().CmdDelete_Click();
    }
    // The list's changes stored as the save stores them, in one transaction; the change log's lines.
    QStringList save()
    {
        {
            // The inner block ends the logger's life and the transaction before the log is read
            // below.
            typelib::DetailLogger logger;
            logger.setObjectType(QStringLiteral("Person"));
            logger.setObjectID(person);
            adodb::Connection& db = *core::g_DBConnection;
            db.BeginTrans();
            panel().SaveAdditionalImages(person, logger);
            db.CommitTrans();
        }
        QStringList lines;
        for (const auto& e : host->detailLog()) lines << e.actionTaken;
        return lines;
    }
    struct Link { int placeholder; int32_t image; QString description; };
    // Sorted by placeholder, so a test can address rows by index: with 31, 32 and 34 linked, index
    // 2 is 34.
    QVector<Link> links()
    {
        QVector<Link> rows;
        adodb::Recordset rs = hostDb().Execute(QStringLiteral("select ImagePlaceHolderId, UserImageID, Description from UsersToAdditionalImages"
                                                              " where UserID = ? order by ImagePlaceHolderId"),
                                               {person});
        for (; !rs.EOF_(); rs.MoveNext()) rows.append({rs.Fields(0).toInt(), rs.Fields(1).toInt(), rs.Fields(2).toString()});
        return rows;
    }
    // Counts the images of all people. It is useful as a difference between before and after, not
    // as an absolute number.
    int imageRows() { return hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserImages")).toInt(); }
    QString work() { return panel().WorkingFolder(); }

    // Maps a placeholder to its image id. Reading with [] adds a 0 entry for a missing key, so ask
    // for 31 to 33 only.
    QMap<int, int32_t> storedIds;
    QString picked;
};

TEST_F(AdditionalImagesTest, TheListShowsEveryPlaceholderWithThePersonsImagesSortedByCaption)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    ASSERT_EQ(list().ListItems().Count(), 9);
    // By position, not key: "../Plate" sorts ahead of the captions that begin with a letter.
    EXPECT_EQ(list().ListItems().Item(1).Text(), QStringLiteral("../Plate"));
    EXPECT_EQ(icon(item(31)), 1);
    EXPECT_EQ(item(31).Tag().toInt(), storedIds[31]);
    EXPECT_EQ(item(31).SubItems(1), QStringLiteral("about 31"));
    EXPECT_EQ(icon(item(36)), 0);
    EXPECT_EQ(item(36).Tag().toInt(), 0);
    // Nothing is selected after a load, so there is no item to take an image for or to delete.
    EXPECT_FALSE(panel().cmdUpdateAdditionalImage->isEnabled());
    EXPECT_FALSE(panel().cmdDelete->isEnabled());

    // An empty placeholder can take an image, but there is nothing yet to describe or delete.
    select(36);
    EXPECT_FALSE(panel().ltxAdditionalImage->HasImage());
    EXPECT_FALSE(panel().txtImageDescription->isEnabled());
    EXPECT_TRUE(panel().cmdUpdateAdditionalImage->isEnabled());
    EXPECT_FALSE(panel().cmdDelete->isEnabled());

    // With an image the description and the delete button open up too.
    select(31);
    EXPECT_TRUE(near(shownColour(*panel().ltxAdditionalImage), kStored));
    EXPECT_TRUE(panel().txtImageDescription->isEnabled());
    EXPECT_EQ(panel().txtImageDescription->text(), QStringLiteral("about 31"));
    EXPECT_TRUE(panel().cmdDelete->isEnabled());
    // The stored image's copy is named by the placeholder.
    EXPECT_TRUE(QFile::exists(work() + QStringLiteral("/$tempAFI-31")));

    // Clicking the caption column again reverses the order; a reload keeps the direction.
    panel().lvwImageCaptions_ColumnClick(list().ColumnHeaders().Item(1));
    EXPECT_EQ(list().SortOrder(), controls::lvwDescending);
    ASSERT_TRUE(panel().LoadPerson(person, false));
    EXPECT_EQ(list().SortOrder(), controls::lvwDescending);
    // Without the kept direction this would be "../Plate" again.
    EXPECT_EQ(list().ListItems().Item(1).Text(), QStringLiteral("Same"));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(AdditionalImagesTest, EveryItemStateIsStoredWithItsRowsAndChangeLogLines)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // Both values are noted before the save: the row count to see how many images it adds, the
    // bytes because the new picture goes into the same row.
    const int imagesBefore = imageRows();
    const QByteArray replaced = storedImage(storedIds[32]);
    // stored, description edited
    select(31);
    // The outer spaces are expected to be gone in both the row and the log line, while the inner
    // quotes must survive.
    describe(QStringLiteral("  it's the 'front'  "));
    // stored and replaced
    take(32);
    // stored and removed
    select(33);
    removeSelected();
    // new
    take(34);
    // Unlike the edited description above, this one is expected to be stored with its outer
    // spaces.
    describe(QStringLiteral(" new one's "));
    // new and removed
    take(35);
    // Taken and removed before any save, so this item must leave neither a row nor a log line.
    removeSelected();
    EXPECT_EQ(icon(item(31)), 1);
    EXPECT_EQ(icon(item(32)), 1);
    EXPECT_EQ(icon(item(33)), 2);
    // The removed item keeps the id of its stored image; only the icon marks it as removed.
    EXPECT_EQ(item(33).Tag().toInt(), storedIds[33]);
    EXPECT_EQ(icon(item(34)), 1);
    EXPECT_EQ(item(34).SubItems(2), work() + QStringLiteral("/$tempAFI-34.jpg"));
    EXPECT_EQ(icon(item(35)), 2);
    EXPECT_EQ(icon(item(36)), 0);
    EXPECT_TRUE(panel().HasRecordChanged());

    // Drops the questions asked by the two removals, so the check for no messages further down is
    // about the save alone.
    boxes.clear();
    const QStringList log = save();
    // The order counts as well. The lines follow 31, 32, 33, 34 and not the captions, where New
    // would come before Removed and Replaced. The texts must match letter for letter.
    EXPECT_THAT(log, ElementsAre(QStringLiteral("Additional image description changed from 'about 31' to 'it's the 'front''"),
                                 QStringLiteral("Additional image 'about 32' changed"),
                                 QStringLiteral("Additional imgage 'about 33' deleted"),
                                 QStringLiteral("Additional image ' new one's ' added")));
    const QVector<Link> rows = links();
    // 33 has lost its link and 35 never got one, which leaves 31, 32 and 34.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].placeholder, 31);
    EXPECT_EQ(rows[0].image, storedIds[31]);
    EXPECT_EQ(rows[0].description, QStringLiteral("it's the 'front'"));
    EXPECT_EQ(rows[1].placeholder, 32);
    // Still the old id: replacing an image keeps the link and changes the picture behind it. The
    // description is kept too.
    EXPECT_EQ(rows[1].image, storedIds[32]);
    EXPECT_EQ(rows[1].description, QStringLiteral("about 32"));
    EXPECT_EQ(rows[2].placeholder, 34);
    EXPECT_EQ(rows[2].description, QStringLiteral(" new one's "));
    // Replaced in place, one new row, the removed one's row stays.
    EXPECT_NE(storedImage(storedIds[32]), replaced);
    // The file's bytes are stored unchanged, so plain equality works here.
    EXPECT_EQ(storedImage(storedIds[32]), jpeg(kTaken));
    EXPECT_EQ(storedImage(rows[2].image), jpeg(kTaken));
    // Only 34 adds a row. 32 is overwritten, 35 is never stored, and 33 loses its link but not its
    // image.
    EXPECT_EQ(imageRows(), imagesBefore + 1);
    EXPECT_FALSE(storedImage(storedIds[33]).isEmpty());
    EXPECT_TRUE(boxes.messages().isEmpty());

    // Read back, the new image is a stored one.
    panel().LoadAdditionalImagesTab(person);
    // The item now carries an id in its tag and no working path, just like those loaded at the
    // start. The removed 33 has become an empty placeholder.
    EXPECT_EQ(icon(item(34)), 1);
    EXPECT_EQ(item(34).Tag().toInt(), rows[2].image);
    EXPECT_EQ(item(34).SubItems(2), QString());
    EXPECT_EQ(icon(item(33)), 0);
}

TEST_F(AdditionalImagesTest, ATakenImageBelongsToTheItemItWasStartedForAndWorkingFilesAreNamedByPlaceholder)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    select(37);
    // The empty name opens the capture window without delivering anything, so the capture for 37
    // stays pending after the click.
    pickInCaptureWindow(QString());
    panel().cmdUpdateAdditionalImage_Click();
    // The file name is settled when the capture starts, from the placeholder and not from the
    // selection at delivery.
    EXPECT_EQ(preview().fileName(), QStringLiteral("$tempAFI-37.jpg"));
    EXPECT_EQ(preview().photoPath(), work());
    EXPECT_FALSE(preview().lastWasSignature());
    // The operator moves on while the capture window is still busy.
    select(38);
    ASSERT_TRUE(preview().Deliver(picked));
    // The result goes to 37 although 38 is selected by now. The picture area stays empty because
    // it shows the selected item, which still has no image.
    EXPECT_EQ(icon(item(37)), 1);
    EXPECT_EQ(item(37).SubItems(2), work() + QStringLiteral("/$tempAFI-37.jpg"));
    EXPECT_EQ(icon(item(38)), 0);
    EXPECT_EQ(item(38).SubItems(2), QString());
    EXPECT_FALSE(panel().ltxAdditionalImage->HasImage());

    // The same caption, and a caption that looks like a path: files of their own in the panel's folder.
    take(38);
    take(39);
    EXPECT_EQ(item(38).SubItems(2), work() + QStringLiteral("/$tempAFI-38.jpg"));
    EXPECT_EQ(item(39).SubItems(2), work() + QStringLiteral("/$tempAFI-39.jpg"));
    EXPECT_TRUE(near(shownColour(*panel().ltxAdditionalImage), kTaken));
    EXPECT_TRUE(panel().txtImageDescription->isEnabled());
    // A name built from "../Plate" would climb out of the working folder, so neither place may
    // hold such a file.
    EXPECT_FALSE(QFileInfo::exists(photos + QStringLiteral("/Plate.jpg")));
    EXPECT_FALSE(QFileInfo::exists(dir->filePath(QStringLiteral("Plate.jpg"))));

    save();
    const QVector<Link> rows = links();
    // The three links from SetUp plus 37, 38 and 39. Sorted by placeholder, the new ones are at
    // index 3 to 5.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[3].placeholder, 37);
    EXPECT_EQ(rows[4].placeholder, 38);
    EXPECT_EQ(rows[5].placeholder, 39);
    // Two placeholders with one caption still get an image each.
    EXPECT_NE(rows[3].image, rows[4].image);
}

TEST_F(AdditionalImagesTest, ResultsForNoPendingCaptureOrThatCannotBeLoadedLeaveTheItemsAsTheyWere)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // Nothing was started for this placeholder.
    QFile::copy(picked, work() + QStringLiteral("/$tempAFI-36.jpg"));
    // The file is there and can be read, so the missing capture is the only thing that can make
    // the panel ignore this call.
    panel().m_Preview_ImagePreviewReady(QStringLiteral("$tempAFI-36.jpg"));
    EXPECT_EQ(icon(item(36)), 0);

    // This time a capture really is pending, so the panel goes on to load the file.
    select(36);
    pickInCaptureWindow(QString());
    panel().cmdUpdateAdditionalImage_Click();
    QFile bad(work() + QStringLiteral("/$tempAFI-36.jpg"));
    // Truncate replaces the good copy made above with 600 bytes that are no picture.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write(QByteArray(600, 'x'));
    bad.close();
    panel().m_Preview_ImagePreviewReady(QStringLiteral("$tempAFI-36.jpg"));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Error Loading $tempAFI-36.jpg. Error: Invalid file format"));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Additional Image Load Error"));
    // The item stays empty after the failed load, yet the record counts as changed.
    EXPECT_EQ(icon(item(36)), 0);
    EXPECT_EQ(item(36).SubItems(2), QString());
    EXPECT_TRUE(panel().HasRecordChanged());

    // A stored image whose row is missing.
    hostDb().Execute(QStringLiteral("delete from UserImages where UserImageId = ?"), {storedIds[31]});
    // Clears the load error from above, so the one message expected next comes from showing 31.
    boxes.clear();
    select(31);
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Error loading image: Image Id=%1 not found").arg(storedIds[31]));
}

TEST_F(AdditionalImagesTest, RemovingAsksFirstAndAStoredRemovedItemShowsItsPictureWithAnEmptyDescription)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    select(32);
    // Declined first: the question must appear, and the item and the record must stay as they
    // were.
    boxes.answer(ui::vbNo);
    panel().CmdDelete_Click();
    ASSERT_EQ(boxes.messages().size(), 1);
    // The item's caption is put into the question's text.
    EXPECT_EQ(boxes.messages()[0].text, host->GRS(1876, QStringLiteral("Replaced"), {}, {}, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(boxes.messages()[0].title, text(1877));
    EXPECT_EQ(icon(item(32)), 1);
    EXPECT_FALSE(panel().HasRecordChanged());

    removeSelected();
    // The item stays in the list, marked as removed and without a description, until the save.
    EXPECT_EQ(icon(item(32)), 2);
    EXPECT_EQ(item(32).SubItems(1), QString());
    EXPECT_FALSE(panel().cmdDelete->isEnabled());
    EXPECT_TRUE(panel().HasRecordChanged());
    // Selecting it again still shows the stored picture, because nothing has been deleted yet. The
    // delete button stays off, as the item is already removed.
    select(32);
    EXPECT_TRUE(near(shownColour(*panel().ltxAdditionalImage), kStored));
    EXPECT_TRUE(panel().txtImageDescription->isEnabled());
    EXPECT_EQ(panel().txtImageDescription->text(), QString());
    EXPECT_FALSE(panel().cmdDelete->isEnabled());
}

TEST_F(AdditionalImagesTest, TheBlankRecordEmptiesTheListSoNothingTakenBeforeIsStoredWithIt)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // Leaves an unsaved image in the list, which must not end up with the next person.
    take(36);
    panel().AddNewPerson(1, 0);
    EXPECT_EQ(list().ListItems().Count(), 0);
    EXPECT_FALSE(panel().ltxAdditionalImage->HasImage());
    EXPECT_FALSE(panel().txtImageDescription->isEnabled());
    // A late result of the capture started before belongs to no item now.
    preview().Deliver(picked);
    EXPECT_EQ(list().ListItems().Count(), 0);
}

TEST_F(AdditionalImagesTest, ANewImageThatCannotBeStoredIsReportedAndWritesNoLinkToImageZero)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    take(36);
    // The item still says it has a new image, but its file is gone by the time of the save.
    ASSERT_TRUE(QFile::remove(work() + QStringLiteral("/$tempAFI-36.jpg")));
    // This helper commits even so, which makes the check below meaningful: a link written for the
    // failed image would still be there.
    const QStringList log = save();
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre(QStringLiteral("frmPerson.SaveNewAdditionalImage")));
    // Just the three links from SetUp. The item had no description, so its log line would have had
    // empty quotes.
    EXPECT_EQ(links().size(), 3);
    EXPECT_FALSE(log.contains(QStringLiteral("Additional image '' added")));
}

} // namespace

namespace {

TEST_F(AdditionalImagesTest, ApplyStoresTheListInTheSaveAndShowsItAgainAsStored)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    take(36);
    describe(QStringLiteral("O'Brien's pass"));
    select(33);
    removeSelected();
    // Goes through the panel's whole save, unlike the helper above, which stores just the list in
    // a transaction of its own.
    ASSERT_TRUE(panel().SavePerson(false));
    const QVector<Link> rows = links();
    // 31 and 32 remain, 33 is unlinked and 36 is added, so the new one is at index 2.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].placeholder, 36);
    EXPECT_EQ(rows[2].description, QStringLiteral("O'Brien's pass"));
    EXPECT_EQ(storedImage(rows[2].image), jpeg(kTaken));
    QStringList log;
    for (const auto& e : host->detailLog()) log << e.actionTaken;
    EXPECT_TRUE(log.contains(QStringLiteral("Additional image 'O'Brien's pass' added")));
    EXPECT_TRUE(log.contains(QStringLiteral("Additional imgage 'about 33' deleted")));
    // The list was read again after the save.
    EXPECT_EQ(icon(item(36)), 1);
    // A tag with the new image id shows that the list was reloaded; before the save this item had
    // only a working file.
    EXPECT_EQ(item(36).Tag().toInt(), rows[2].image);
    EXPECT_EQ(icon(item(33)), 0);
    EXPECT_FALSE(panel().HasRecordChanged());
}

TEST_F(AdditionalImagesTest, AnAdditionalImageThatCannotBeStoredFailsTheWholeSave)
{
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // A change outside this tab, to show that the failing image takes the rest of the save down
    // with it. The stored name is Mary.
    panel().txtPersonName[0]->setText(QStringLiteral("Maria"));
    take(36);
    select(33);
    removeSelected();
    ASSERT_TRUE(QFile::remove(work() + QStringLiteral("/$tempAFI-36.jpg")));
    const int images = imageRows();
    EXPECT_FALSE(panel().SavePerson(false));
    EXPECT_THAT(reportedProcedures(boxes), ::testing::Contains(QStringLiteral("frmPerson.SaveNewAdditionalImage")));
    // Nothing of the save is stored: the name, the removal, the image.
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select FirstName from Users where HostUserId = ?"), {person}).toString(),
              QStringLiteral("Mary"));
    // Three links again: the removal of 33 has been undone along with everything else.
    EXPECT_EQ(links().size(), 3);
    EXPECT_EQ(imageRows(), images);
    EXPECT_TRUE(host->detailLog().isEmpty());
    // The operator's changes are still pending in the panel after the failure.
    EXPECT_TRUE(panel().HasRecordChanged());
}

// The tab lays its controls out again whenever the panel is sized; what a site stored for them wins.
class AdditionalImagesDesignTest : public AdditionalImagesTest {
protected:
    // Done in the constructor because gtest calls SetUp only afterwards, so the option is in place
    // before the base classes prepare anything.
    AdditionalImagesDesignTest() { options.settings.enableCustomize = true; }
    // The tab shown with an item that has an image, so its description and both buttons can be used.
    void openTab()
    {
        ASSERT_TRUE(panel().LoadPerson(person, false));
        container->show();
        panel().tabsPerson->setSelectedItem(panel().tabsPerson->Tabs().Item(QStringLiteral("k12")));
        // 31 has a stored image, which is what enables the description and both buttons. Without
        // it the assertion below would fail.
        select(31);
        ASSERT_TRUE(panel().cmdDelete->isEnabled());
    }
    // Looks the controls up in the current panel at each call, so the list must be asked for again
    // after the panel is replaced.
    QVector<QWidget*> designable()
    {
        return {panel().lvwImageCaptions, panel().fraAdditionaImage, panel().Label3[0], panel().Label3[1],
                panel().txtImageDescription, panel().cmdUpdateAdditionalImage, panel().cmdDelete};
    }
    // The designer's handle around the control, picked by a click as the operator picks it.
    StretchLib::MhStretch& pick(QWidget* control)
    {
        QTest::mouseClick(control, Qt::LeftButton);
        StretchLib::MhStretch& handle = *panel().Customization->MhStretch1;
        EXPECT_EQ(handle.target(), control);
        return handle;
    }
};

TEST_F(AdditionalImagesDesignTest, EveryControlMovedInDesignModeKeepsItsPlaceThroughResizesAndAReopen)
{
    openTab();
    // Dragged 20 pixels right and 10 down, each in turn, and stored when design mode ends.
    QMap<QString, QRect> moved;
    panel().EnterDesignMode();
    for (QWidget* control : designable()) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_TRUE(control->isVisible());
        // Geometry is relative to the parent. Moving the frame later carries its content along on
        // screen without changing the places already noted for it.
        const QRect before = control->geometry();
        testsupport::dragDesignHandle(pick(control), QPoint(20, 10));
        EXPECT_EQ(control->geometry(), before.translated(20, 10));
        moved[control->objectName()] = control->geometry();
    }
    panel().ExitDesignMode();
    // Calls designable() anew each time, so the same check works on the first panel and on the one
    // made later.
    const auto expectMoved = [&](const char* when) {
        for (QWidget* control : designable())
            EXPECT_EQ(control->geometry(), moved.value(control->objectName())) << when << ": " << control->objectName().toStdString();
    };
    // Lays the tab out again in the same panel. The stored places must win over the computed ones
    // here, and again after the reopen.
    panel().InitTabContainers();
    expectMoved("sized again");

    panel_ = makePanel();
    openTab();
    expectMoved("reopened");
    panel().InitTabContainers();
    expectMoved("reopened and sized again");
}

TEST_F(AdditionalImagesDesignTest, TheFramesContentFollowsTheFramesStoredSize)
{
    openTab();
    QGroupBox& frame = *panel().fraAdditionaImage;
    // Bound to the first panel's frame, so the distances of the reopened panel are worked out
    // separately below.
    const auto fromBottom = [&frame](QWidget* w) { return frame.height() - w->y(); };
    const int buttonFromBottom = fromBottom(panel().cmdDelete), descriptionFromBottom = fromBottom(panel().txtImageDescription);
    const int height = frame.height();
    panel().EnterDesignMode();
    StretchLib::MhStretch& handle = pick(&frame);
    // The handle's grip in its lower right corner resizes what it holds.
    const QPoint grip(handle.width() - 3, handle.height() - 3);
    QTest::mousePress(&handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&handle, grip + QPoint(0, 60));
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, grip + QPoint(0, 60));
    // Fatal, because the later checks mean nothing unless the frame really grew by 60.
    ASSERT_EQ(frame.height(), height + 60);
    panel().ExitDesignMode();

    panel_ = makePanel();
    openTab();
    QGroupBox& reopened = *panel().fraAdditionaImage;
    // The new panel has to take the enlarged height from what was stored when design mode ended.
    EXPECT_EQ(reopened.height(), height + 60);
    // The buttons and the description stay at the frame's foot, where they stood before.
    EXPECT_NEAR(reopened.height() - panel().cmdDelete->y(), buttonFromBottom, 1);
    // With the frame 60 pixels taller, a control must also stand 60 lower to keep its distance
    // from the foot. One pixel of rounding is allowed.
    EXPECT_NEAR(reopened.height() - panel().txtImageDescription->y(), descriptionFromBottom, 1);
}

} // namespace
