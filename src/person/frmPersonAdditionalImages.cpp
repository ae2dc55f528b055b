// The additional-images tab: one list item per image placeholder with the person's image and its
// description, the image of the selected item, taking, replacing, describing and removing images, and
// storing the list's changes when the person is saved.
//
// Working files are named by placeholder id, never by caption: two placeholders may share a caption,
// and a caption is free text that must not name a path. A taken image belongs to the item it was taken
// for, and the save stores the file recorded in that item.
#include "person/frmPerson.h"

#include "core/Customization.h"
#include "core/ErrorFrame.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "hostapi/ImagePreview.h"
#include "person/PanelLayout.h"
#include "person/mUserImageSupport.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/imaging/Imaging.h"
#include "platform/ui/Ui.h"
#include "typelib/DetailLogger.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

namespace {

// These values are positions in ImageList1, where buildAdditionalImagesTab adds "image" first and
// "blank" second. The two must stay in step, because loading, removing and saving all decide by
// this number whether an item has an image.
constexpr int kIconImage = 1;
constexpr int kIconBlank = 2;
const QString kTempPrefix = QStringLiteral("$tempAFI-");

// An item that never had an image has no icon set and gives 0, while a removed image gives
// kIconBlank. Callers therefore compare with kIconImage and treat both other values as no image.
int smallIconOf(const controls::ListItem& item)
{
    const QVariant icon = item.SmallIcon();
    return icon.isValid() && !icon.isNull() ? icon.toInt() : 0;
}

// The placeholder id: the leading number of the item's key ("12K" is placeholder 12).
int32_t placeholderIdOf(const QString& key)
{
    // Only the leading digits are read, so this works on item keys and on the tail of a capture
    // file name alike: "12K" and "12.jpg" both give 12. Text that does not start with a digit
    // gives 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\d+")).match(key);
    return m.hasMatch() ? m.captured(0).toInt() : 0;
}

// The inverse of placeholderIdOf: 12 becomes "12K" and reads back as 12. Items are found by this
// key rather than by position, since sorting the list changes the positions.
QString itemKeyOf(int32_t placeholderId) { return QString::number(placeholderId) + QLatin1Char('K'); }

// The file the capture object writes a new image of the placeholder to, and the stored image's copy.
QString captureFileName(int32_t placeholderId) { return kTempPrefix + QString::number(placeholderId) + QStringLiteral(".jpg"); }
// For placeholder 12 the capture goes to "$tempAFI-12.jpg" and the copy of the stored image to
// "$tempAFI-12". The differing names keep a fetch of the stored image from overwriting a new image
// that has not been saved yet.
QString cacheFileName(int32_t placeholderId) { return kTempPrefix + QString::number(placeholderId); }

// Shows a file of an item in the image box; a failed load is told with the file's full path.
void showAdditionalImageFile(imaging::ImageBox& box, const QString& path)
{
    box.setAutoRepaint(false);
    const int16_t result = box.Load(path, 24, 0, 1);
    // Repainting is switched back on before the result is looked at, so that a failed load does
    // not leave the box frozen behind the message.
    box.setAutoRepaint(true);
    if (result != 0)
        ui::MsgBox(QStringLiteral("Error Loading ") + path + QStringLiteral(". Error: ") + mPublic::GetImageErrorText(result),
                   ui::vbInformation, QStringLiteral("Image Load Error"));
}

QPixmap listIcon(bool image)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content, so it is cleared first. The blank icon is just this
    // transparent square, which takes the same room as the drawn one.
    pixmap.fill(Qt::transparent);
    if (image) {
        // The painter lives only inside this block, so it has finished with the pixmap before the
        // pixmap is returned.
        QPainter p(&pixmap);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(QColor(0x9c, 0xc8, 0xf0));
        p.drawRect(1, 2, 13, 11);
        p.setBrush(QColor(0x3c, 0x8c, 0x3c));
        p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(6, 6), QPoint(9, 10), QPoint(11, 8), QPoint(14, 12)}));
    }
    return pixmap;
}

} // namespace

// ---- Windows ----

void frmPerson::buildAdditionalImagesTab(QWidget* tab)
{
    Label3[0] = new QLabel(QStringLiteral("Image Placeholders"), tab);
    Label3[0]->setObjectName(QStringLiteral("lblImagePlaceholders"));
    person_layout::place(*Label3[0], 60, 60, 3000, 270);
    ImageList1 = new controls::ImageList(this);
    // The order of these two calls gives the images the numbers in kIconImage and kIconBlank.
    // Swapping them would show the picture on items whose image was removed.
    ImageList1->ListImages().Add(0, QStringLiteral("image"), listIcon(true));
    ImageList1->ListImages().Add(0, QStringLiteral("blank"), listIcon(false));
    lvwImageCaptions = new controls::ListView(tab);
    lvwImageCaptions->setObjectName(QStringLiteral("lvwImageCaptions"));
    lvwImageCaptions->setView(controls::lvwReport);
    lvwImageCaptions->setFullRowSelect(true);
    // Keeps the selected item marked while the focus is in the description box, so the operator
    // still sees which item the text belongs to.
    lvwImageCaptions->setHideSelection(false);
    lvwImageCaptions->setSmallIcons(ImageList1);
    lvwImageCaptions->ColumnHeaders().Add(0, QStringLiteral("Caption"), QStringLiteral("Caption"), 2000);
    lvwImageCaptions->ColumnHeaders().Add(0, QStringLiteral("Description"), QStringLiteral("Description"), 2400);
    // The zero-width column carries the path of a newly taken image, read elsewhere as
    // SubItems(2). Empty means that no image was taken since the list was loaded. The description
    // is SubItems(1), so the order of the columns matters to all code that reads the items.
    lvwImageCaptions->ColumnHeaders().Add(0, QStringLiteral("Filepath"), QStringLiteral("Filepath"), 0);
    connect(lvwImageCaptions, &controls::ListView::ItemClick, this,
            [this](controls::ListItem item) { lvwImageCaptions_ItemClick(item); });
    connect(lvwImageCaptions, &controls::ListView::ColumnClick, this,
            [this](controls::ColumnHeader column) { lvwImageCaptions_ColumnClick(column); });

    fraAdditionaImage = new QGroupBox(QStringLiteral("Current Image"), tab);
    fraAdditionaImage->setObjectName(QStringLiteral("fraAdditionaImage"));
    ltxAdditionalImage = new imaging::ImageBox(fraAdditionaImage);
    ltxAdditionalImage->setObjectName(QStringLiteral("ltxAdditionalImage"));
    Label3[1] = new QLabel(QStringLiteral("Description:"), fraAdditionaImage);
    Label3[1]->setObjectName(QStringLiteral("lblImageDescription"));
    txtImageDescription = new controls::TextBox(fraAdditionaImage);
    txtImageDescription->setObjectName(QStringLiteral("txtImageDescription"));
    connect(txtImageDescription, &controls::TextBox::KeyPress, this, [this](int* key) { txtImageDescription_KeyPress(*key); });
    // Storing the text on loss of focus covers an operator who leaves the box without pressing
    // Enter, the only key on which the KeyPress handler stores it.
    connect(txtImageDescription, &controls::TextBox::LostFocus, this, [this] { txtImageDescription_Validate(); });
    cmdUpdateAdditionalImage = new QPushButton(QStringLiteral("&Update Image..."), fraAdditionaImage);
    cmdUpdateAdditionalImage->setObjectName(QStringLiteral("cmdUpdateAdditionalImage"));
    cmdDelete = new QPushButton(QStringLiteral("&Remove Image"), fraAdditionaImage);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    connect(cmdUpdateAdditionalImage, &QPushButton::clicked, this, [this] { cmdUpdateAdditionalImage_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { CmdDelete_Click(); });
    txtImageDescription->setEnabled(false);
    cmdUpdateAdditionalImage->setEnabled(false);
    cmdDelete->setEnabled(false);
    // Must come last, since the layout dereferences the list, the frame, the image box, the
    // description box and both buttons.
    layoutAdditionalImagesTab(person_layout::TabStripWidth - person_layout::ContainerWidthLoss,
                              person_layout::TabStripHeight - person_layout::ContainerHeightLoss);
}

void frmPerson::registerImageDesignControls()
{
    // What stands inside the frame first: the frame takes every click inside it that nothing registered
    // before it takes.
    Customization->addLabel(lblImageHint);
    for (const auto& label : Label3) Customization->addLabel(label);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdUpdateAdditionalImage, cmdDelete, txtImageDescription,
                                                      fraAdditionaImage, lvwImageCaptions})
        Customization->addControl(w);
}

// Splits the tab into a list and a frame of equal width. At width 9000 the list gets 9000 / 2 - 90
// = 4410, the frame starts at 60 + 4410 + 60 = 4530 and is 9000 - 4530 - 60 = 4410 wide. The lower
// limits keep the controls usable in a small window, where they may then reach past the tab's
// edge.
void frmPerson::layoutAdditionalImagesTab(int width, int height)
{
    using person_layout::place;
    const int bottom = height - person_layout::FooterHeight - 60;
    const int listWidth = std::max(2000, width / 2 - 90);
    place(*lvwImageCaptions, 60, 360, listWidth, std::max(600, bottom - 360));
    const int frameLeft = 60 + listWidth + 60;
    const int frameWidth = std::max(2000, width - frameLeft - 60);
    const int frameHeight = std::max(1800, bottom - 60);
    place(*fraAdditionaImage, frameLeft, 60, frameWidth, frameHeight);
    const int inner = frameWidth - 240;
    // The frame is filled from the bottom up, and the image takes what is left. At the least
    // height of 1800 the buttons start at 1380 and the description at 1020, and the image is 1020
    // - 360 = 660 high, from 300 to 960.
    const int buttonsTop = frameHeight - 420;
    const int descriptionTop = buttonsTop - 360;
    place(*ltxAdditionalImage, 120, 300, inner, std::max(600, descriptionTop - 360));
    if (auto* label = fraAdditionaImage->findChild<QLabel*>(QStringLiteral("lblImageDescription")))
        place(*label, 120, descriptionTop + 30, 1000, 270);
    // The description ends level with the image: 1150 + (inner - 1030) equals 120 + inner, the
    // image's right edge.
    place(*txtImageDescription, 1150, descriptionTop, std::max(600, inner - 1030), 300);
    place(*cmdUpdateAdditionalImage, 120, buttonsTop, 1500, 330);
    place(*cmdDelete, 1700, buttonsTop, 1500, 330);
}

// ---- Loading the list ----

void frmPerson::ClearAdditionalImagesList()
{
    lvwImageCaptions->ListItems().Clear();
    txtImageDescription->clear();
    txtImageDescription->setEnabled(false);
    ltxAdditionalImage->ClearImage();
    cmdUpdateAdditionalImage->setEnabled(false);
    cmdDelete->setEnabled(false);
    // Forgetting the pending capture matters when another person is loaded: placeholder ids repeat
    // from person to person, so a late result for the former person would otherwise match an item
    // of the new list.
    m_CaptureItemKey.clear();
}

void frmPerson::LoadAdditionalImagesTab(int32_t HostUserId)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadAdditionalImagesTab"));
    frame.run([&](core::Step& step) {
        step(1);
        ClearAdditionalImagesList();
        step(2);
        adodb::Recordset rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchImagePlaceHolderInfoForUser"), {HostUserId});
        // Closes the recordset also when a field read or an item insertion throws before the
        // explicit Close below.
        core::OnExit close([&] { rs.Close(); });
        step(3);
        for (; !rs.EOF_(); rs.MoveNext()) {
            // A placeholder without an image is listed too. A null id reads as 0, so its item gets
            // no icon and a Tag of 0, which is how SaveAdditionalImages later recognises an image
            // that needs a new link.
            const int32_t imageId = rs.Fields(QStringLiteral("UserImageId")).toInt();
            const int32_t placeholderId = rs.Fields(QStringLiteral("ImagePlaceHolderId")).toInt();
            controls::ListItem item = lvwImageCaptions->ListItems().Add(
                0, itemKeyOf(placeholderId), rs.Fields(QStringLiteral("ImagePlaceHolderCaption")).toString());
            if (imageId > 0) item.setSmallIcon(kIconImage);
            item.setTag(imageId);
            item.setSubItems(1, rs.Fields(QStringLiteral("Description")).toString());
            item.setSubItems(2, QString());
        }
        step(4);
        rs.Close();
        lvwImageCaptions->setSortKey(0);
        lvwImageCaptions->setSorted(true);
        cmdUpdateAdditionalImage->setEnabled(false);
        cmdDelete->setEnabled(false);
    });
}

// ---- Showing one item ----

void frmPerson::lvwImageCaptions_ItemClick(const controls::ListItem& Item)
{
    if (DesignMode() || !Item) return;
    // A path in the item means an image was taken since loading, and that file takes precedence
    // over the stored one, which the database still holds until the save. Without a path the
    // stored image is fetched by the id in Tag.
    if (!Item.SubItems(2).isEmpty())
        LoadAdditionalImageFromCache(smallIconOf(Item), Item.SubItems(2), Item.SubItems(1));
    else
        LoadAdditionalImageFromDB(Item.Tag().toInt(), Item, Item.SubItems(1));
    cmdDelete->setEnabled(smallIconOf(Item) == kIconImage);
    cmdUpdateAdditionalImage->setEnabled(true);
}

void frmPerson::LoadAdditionalImageFromDB(int32_t ImageId, const controls::ListItem& Item, const QString& Description)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadAdditionalImageFromDB"));
    frame.run([&](core::Step& step) {
        step(1);
        // Clearing comes before the id test, so that selecting a placeholder without an image does
        // not leave the previous item's picture and text standing. The description then stays
        // disabled, as there is no image to describe.
        ltxAdditionalImage->ClearImage();
        txtImageDescription->clear();
        txtImageDescription->setEnabled(false);
        if (ImageId <= 0) return;
        step(2);
        txtImageDescription->setText(Description);
        txtImageDescription->setEnabled(true);
        step(3);
        const QString path = WorkingFolder() + QLatin1Char('/') + cacheFileName(placeholderIdOf(Item.Key()));
        if (!mUserImageSupport::FetchUserImage(ImageId, path)) {
            ui::MsgBox(QStringLiteral("Error loading image: Image Id=%1 not found").arg(ImageId), ui::vbOKOnly);
            return;
        }
        step(4);
        showAdditionalImageFile(*ltxAdditionalImage, path);
    });
}

void frmPerson::LoadAdditionalImageFromCache(int SmallIcon, const QString& FilePath, const QString& Description)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.LoadAdditionalImageFromCache"));
    frame.run([&](core::Step& step) {
        step(1);
        ltxAdditionalImage->ClearImage();
        txtImageDescription->clear();
        txtImageDescription->setEnabled(false);
        // An item can have a path and still no image: CmdDelete_Click changes the icon but leaves
        // the path. The icon decides, so a removed image is not shown again from its file.
        if (SmallIcon != kIconImage) return;
        step(2);
        txtImageDescription->setText(Description);
        txtImageDescription->setEnabled(true);
        step(3);
        showAdditionalImageFile(*ltxAdditionalImage, FilePath);
    });
}

void frmPerson::lvwImageCaptions_ColumnClick(const controls::ColumnHeader& Column)
{
    if (!Column) return;
    // Column indexes start at 1 and sort keys at 0, so the Caption column with index 1 has key 0.
    // Clicking the column already sorted by reverses the direction and returns; another column
    // takes over the key and keeps the current direction.
    const int key = Column.Index() - 1;
    if (!lvwImageCaptions->Sorted()) {
        lvwImageCaptions->setSorted(true);
    } else if (lvwImageCaptions->SortKey() == key) {
        lvwImageCaptions->setSortOrder(lvwImageCaptions->SortOrder() == controls::lvwAscending ? controls::lvwDescending
                                                                                               : controls::lvwAscending);
        return;
    }
    lvwImageCaptions->setSortKey(key);
}

// ---- Taking, removing and describing ----

void frmPerson::cmdUpdateAdditionalImage_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.cmdUpdateAdditionalImage_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (DesignMode()) return;
        const controls::ListItem item = lvwImageCaptions->SelectedItem();
        if (!item) return;
        step(2);
        if (!m_Preview) throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                                 QStringLiteral("Tessivar"));
        // Recorded before the preview is shown, because AdditionalImagePreviewReady accepts a
        // result only for this key. The operator may select another item meanwhile, so the
        // selection at that time could not tell whom the image is for.
        m_CaptureItemKey = item.Key();
        // The folder and file name must be the ones AdditionalImagePreviewReady puts together
        // again, since it receives only the file name and rebuilds the path from WorkingFolder().
        m_Preview->setPhotoPath(WorkingFolder());
        m_Preview->setFileName(captureFileName(placeholderIdOf(item.Key())));
        int16_t width = int16_t(std::lround(double(ltxAdditionalImage->Width())));
        int16_t height = int16_t(std::lround(double(ltxAdditionalImage->Height())));
        m_Preview->Size(width, height);
        step(3);
        int32_t signature = 0;
        m_Preview->Show(core::g_NTConnection, core::g_DBConnection, parent_, signature);
    });
}

void frmPerson::AdditionalImagePreviewReady(const QString& FileName)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.AdditionalImagePreviewReady"));
    frame.run([&](core::Step& step) {
        step(1);
        RecordChanged(true);
        // The image belongs to the item it was taken for; a result for no pending capture of this
        // list (the record changed meanwhile) is dropped.
        const int32_t placeholderId = placeholderIdOf(FileName.mid(kTempPrefix.size()));
        // For "$tempAFI-12.jpg" the nine characters of the prefix are cut off, "12.jpg" gives 12,
        // and the key is "12K". The whole name is compared again below, because a name with
        // another prefix of that length or another extension could give the same number.
        const QString key = itemKeyOf(placeholderId);
        if (m_CaptureItemKey != key || FileName != captureFileName(placeholderId) ||
            !lvwImageCaptions->ListItems().Exists(key))
            return;
        controls::ListItem item = lvwImageCaptions->ListItems().Item(key);
        const QString path = WorkingFolder() + QLatin1Char('/') + FileName;
        // The image box and the description belong to the selected item. If the selection has
        // moved on, only the item's own data may change, or the picture would appear beside
        // another item's text.
        const bool shown = lvwImageCaptions->SelectedItem() == item;
        step(2);
        int16_t result = 0;
        if (shown) {
            ltxAdditionalImage->setAutoRepaint(false);
            result = ltxAdditionalImage->Load(path, 24, 0, 1);
            ltxAdditionalImage->setAutoRepaint(true);
        } else {
            QImage image;
            // The file is decoded even though it is not displayed, so an unreadable image is
            // reported now and its path never reaches the item.
            result = imaging::ReadImageFile(path, image);
        }
        if (result != 0) {
            ui::MsgBox(QStringLiteral("Error Loading ") + FileName + QStringLiteral(". Error: ") + mPublic::GetImageErrorText(result),
                       ui::vbInformation, QStringLiteral("Additional Image Load Error"));
            return;
        }
        step(3);
        if (shown) {
            // Taken from the item rather than left as it is in the box, so replacing an image
            // keeps the description stored for the placeholder.
            txtImageDescription->setText(item.SubItems(1));
            txtImageDescription->setEnabled(true);
            txtImageDescription->setFocus();
        }
        step(4);
        // These two values together make the save store the file. Tag is left alone: above 0 it
        // marks a replacement of a linked image, while 0 marks a new one. A failed load returned
        // earlier, so it leaves the item as it was.
        item.setSubItems(2, path);
        item.setSmallIcon(kIconImage);
    });
}

void frmPerson::CmdDelete_Click()
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.CmdDelete_Click"));
    frame.run([&](core::Step& step) {
        step(1);
        if (DesignMode()) return;
        controls::ListItem item = lvwImageCaptions->SelectedItem();
        if (!item || smallIconOf(item) != kIconImage) return;
        step(2);
        if (ui::MsgBox(mPublic::GetResourceString(1876, item.Text()), ui::vbYesNo, mPublic::GetResourceString(1877)) != ui::vbYes)
            return;
        step(3);
        ltxAdditionalImage->ClearImage();
        txtImageDescription->clear();
        txtImageDescription->setEnabled(false);
        // The removal is only noted here; the link is deleted by SaveAdditionalImages, which finds
        // the icon no longer kIconImage. For an image taken but never saved, the same icon keeps
        // the file from being stored although its path is still in the item.
        item.setSmallIcon(kIconBlank);
        item.setSubItems(1, QString());
        cmdDelete->setEnabled(false);
        RecordChanged(true);
    });
}

void frmPerson::txtImageDescription_KeyPress(int& keyAscii)
{
    // Any key press marks the record as changed, but the text goes into the item only on Enter
    // (13) or when the box loses the focus.
    RecordChanged(true);
    if (keyAscii != 13) return;
    controls::ListItem item = lvwImageCaptions->SelectedItem();
    if (item) item.setSubItems(1, txtImageDescription->text());
}

void frmPerson::txtImageDescription_Validate()
{
    controls::ListItem item = lvwImageCaptions->SelectedItem();
    // The box is disabled and empty for an item without an image. Without this test, its empty
    // text would be written over the description in the item.
    if (item && txtImageDescription->isEnabled()) item.setSubItems(1, txtImageDescription->text());
}

// ---- Saving ----

void frmPerson::SaveAdditionalImages(int32_t HostUserId, typelib::DetailLogger& Logger)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.SaveAdditionalImages"));
    // First brings the existing links in line with the list, then adds new images. A failure in
    // this first part leaves completed false and skips the second part.
    const bool completed = frame.run([&](core::Step& step) {
        step(1);
        adodb::Connection& db = core::DB();
        adodb::Recordset rs = db.Execute(
            QStringLiteral("select UserID, ImagePlaceHolderId, UserImageID, Description from UsersToAdditionalImages"
                           " where UserID = ? order by ImagePlaceHolderId, UserImageID"),
            {HostUserId});
        // The image id stays a QVariant because null has to be told from a number when the row is
        // addressed again. All rows are copied and the recordset closed before the table is
        // updated or deleted from.
        struct Link {
            int32_t placeholderId;
            QVariant imageId;
            QString description;
        };
        QVector<Link> links;
        for (; !rs.EOF_(); rs.MoveNext())
            links.append({rs.Fields(QStringLiteral("ImagePlaceHolderId")).toInt(), rs.Fields(QStringLiteral("UserImageID")),
                          rs.Fields(QStringLiteral("Description")).toString()});
        rs.Close();
        step(2);
        for (const Link& link : links) {
            const QString key = itemKeyOf(link.placeholderId);
            // A link whose placeholder is not in the list is left untouched, since the operator
            // was never shown it and cannot have removed it.
            if (!lvwImageCaptions->ListItems().Exists(key)) continue;
            const controls::ListItem item = lvwImageCaptions->ListItems().Item(key);
            // In SQL a comparison with null is never true, so a link without an image id needs "is
            // null" and one parameter fewer. The old id belongs to the condition because a person
            // may have several rows for one placeholder.
            const QString where = link.imageId.isNull()
                                      ? QStringLiteral(" where UserID = ? and ImagePlaceHolderId = ? and UserImageID is null")
                                      : QStringLiteral(" where UserID = ? and ImagePlaceHolderId = ? and UserImageID = ?");
            QVariantList keyValues{HostUserId, link.placeholderId};
            if (!link.imageId.isNull()) keyValues.append(link.imageId.toInt());
            // A link with a null or zero image id goes to the delete branch even when the item now
            // has an image. With Tag 0 and a path, that image is then added with a fresh link by
            // the loop below.
            if (smallIconOf(item) == kIconImage && link.imageId.toInt() > 0) {
                int32_t imageId = link.imageId.toInt();
                // Without a new file the stored image is left alone, and only the description and
                // the unchanged id are written.
                if (!item.SubItems(2).isEmpty()) {
                    if (mUserImageSupport::UpdateUserImage(imageId, item.SubItems(2)) == 0)
                        throw platform::ComError(3002, QStringLiteral("The image file %1 could not be stored.").arg(item.SubItems(2)),
                                                 QStringLiteral("Tessivar"));
                    Logger.LogAction(QStringLiteral("Additional image '") + link.description + QStringLiteral("' changed"));
                }
                const QString description = item.SubItems(1).trimmed();
                Logger.LogValue(QStringLiteral("Additional image description"), link.description, description);
                QVariantList values{description, imageId};
                // The parameters are positional: the description and image id fill the set part,
                // then the user, placeholder and, if not null, the old image id fill the
                // condition. Changing the statement means changing this order too.
                values.append(keyValues);
                db.Execute(QStringLiteral("update UsersToAdditionalImages set Description = ?, UserImageID = ?") + where, values);
            } else {
                Logger.LogAction(QStringLiteral("Additional imgage '") + link.description + QStringLiteral("' deleted"));
                db.Execute(QStringLiteral("delete from UsersToAdditionalImages") + where, keyValues);
            }
        }
    });
    if (!completed) return;
    // New images, each on its own: one that fails is reported and the others still go.
    for (int i = 1; i <= lvwImageCaptions->ListItems().Count(); ++i) {
        const controls::ListItem item = lvwImageCaptions->ListItems().Item(i);
        // Tag 0 leaves out images whose links were handled above, the path leaves out placeholders
        // for which nothing was taken, and the icon leaves out images taken and then removed
        // before the save.
        if (item.Tag().toInt() == 0 && !item.SubItems(2).isEmpty() && smallIconOf(item) == kIconImage)
            SaveNewAdditionalImage(HostUserId, item, Logger);
    }
}

void frmPerson::SaveNewAdditionalImage(int32_t HostUserId, const controls::ListItem& Item, typelib::DetailLogger& Logger)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.SaveNewAdditionalImage"));
    frame.run([&](core::Step& step) {
        step(1);
        const int32_t placeholderId = placeholderIdOf(Item.Key());
        const QString description = Item.SubItems(1);
        const QString file = Item.SubItems(2);
        step(2);
        int32_t imageId = 0;
        // The image is stored before the link is added, because the link needs the image's id. A
        // result of 0 means it was not stored, and the throw then prevents a link to nothing.
        if (mUserImageSupport::UpdateUserImage(imageId, file) == 0)
            throw platform::ComError(3002, QStringLiteral("The image file %1 could not be stored.").arg(file), QStringLiteral("Tessivar"));
        step(3);
        core::DB().ExecuteProcedure(QStringLiteral("qrv_AddAdditionalImageUserRecord"), {HostUserId, placeholderId, imageId, description});
        step(4);
        Logger.LogAction(QStringLiteral("Additional image '") + description + QStringLiteral("' added"));
    });
}

// Group edit: every placeholder that got an image in the group record gives each person a new image row
// of its own with that image and the description, replacing the link the person had for the placeholder
// (whose image row stays) or adding one. An image that cannot be stored fails the person's save.
void frmPerson::GroupEdit_SaveAdditionalImages(int32_t HostUserId, typelib::DetailLogger& Logger)
{
    core::ErrorFrame frame(QStringLiteral("frmPerson.GroupEdit_SaveAdditionalImages"));
    frame.run([&](core::Step& step) {
        adodb::Connection& db = core::DB();
        for (int i = 1; i <= lvwImageCaptions->ListItems().Count(); ++i) {
            const controls::ListItem item = lvwImageCaptions->ListItems().Item(i);
            // Only a newly taken image is applied. A placeholder left empty in the group record
            // changes nothing for the person, so group edit never deletes a link here.
            if (smallIconOf(item) != kIconImage || item.SubItems(2).isEmpty()) continue;
            step(1);
            const int32_t placeholderId = placeholderIdOf(item.Key());
            const QString description = item.SubItems(1);
            step(2);
            // Set to 0 anew for each placeholder, so that an id from the previous pass is not
            // handed on and taken as the image to overwrite.
            int32_t imageId = 0;
            if (mUserImageSupport::UpdateUserImage(imageId, item.SubItems(2)) == 0)
                throw platform::ComError(3002, QStringLiteral("The image file %1 could not be stored.").arg(item.SubItems(2)),
                                         QStringLiteral("Tessivar"));
            step(3);
            adodb::Recordset rs = db.Execute(
                QStringLiteral("select UserImageID, Description from UsersToAdditionalImages"
                               " where UserID = ? and ImagePlaceHolderId = ? order by UserImageID"),
                {HostUserId, placeholderId});
            const bool linked = !rs.EOF_();
            // The old values are copied out before the recordset is closed. If the person has
            // several links for the placeholder, only the first row read supplies the old id, and
            // the update is aimed at that id.
            const QVariant oldImageId = linked ? rs.Fields(0) : QVariant();
            const QString oldDescription = linked ? rs.Fields(1).toString() : QString();
            rs.Close();
            if (linked) {
                step(4);
                Logger.LogValue(QStringLiteral("Additional image description"), oldDescription, description);
                Logger.LogAction(QStringLiteral("Additional image '") + description + QStringLiteral("' changed"));
                const QString where = oldImageId.isNull()
                                          ? QStringLiteral(" where UserID = ? and ImagePlaceHolderId = ? and UserImageID is null")
                                          : QStringLiteral(" where UserID = ? and ImagePlaceHolderId = ? and UserImageID = ?");
                // The order follows the question marks: new image id and description for the set
                // part, then user, placeholder and, unless it is null, the old image id for the
                // condition. Here the image id comes first, unlike in SaveAdditionalImages.
                QVariantList values{imageId, description, HostUserId, placeholderId};
                if (!oldImageId.isNull()) values << oldImageId.toInt();
                db.Execute(QStringLiteral("update UsersToAdditionalImages set UserImageID = ?, Description = ?") + where, values);
            } else {
                step(5);
                db.ExecuteProcedure(QStringLiteral("qrv_AddAdditionalImageUserRecord"), {HostUserId, placeholderId, imageId, description});
                Logger.LogAction(QStringLiteral("Additional image '") + description + QStringLiteral("' Added"));
            }
        }
    });
}
