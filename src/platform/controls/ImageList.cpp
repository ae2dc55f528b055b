/*
 * Keeps a list of equally sized pictures that controls look up by key or by 1-based position.
 * Additions end in ListImagesCollection::Add, which checks, scales and stores the picture with a
 * ready-made icon; the collection holds nothing itself and works on its owner's entries. Positions
 * are 1-based for callers and 0-based inside, and indexOf turns a key or a number into the inner
 * form. The size should be set before the first picture goes in, because it is fixed while the
 * list holds any.
 */
#include "platform/controls/ImageList.h"

#include "platform/controls/Control.h"

#include <QFileInfo>
#include <QImageReader>

namespace controls {

namespace {
const QString kSource = QStringLiteral("ImageList");
}

ImageList::ImageList(QObject* parent) : QObject(parent) {}
ImageList::~ImageList() = default;

void ImageList::setImageWidth(int pixels)
{
    // Setting the present size again is accepted even when the list holds pictures.
    if (pixels <= 0 || (!entries_.empty() && pixels != width_)) throwError(err::InvalidPropertyValue, kSource);
    width_ = pixels;
}

void ImageList::setImageHeight(int pixels)
{
    if (pixels <= 0 || (!entries_.empty() && pixels != height_)) throwError(err::InvalidPropertyValue, kSource);
    height_ = pixels;
}

QPixmap ImageList::LoadPicture(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw platform::ComError(err::FileNotFound, QStringLiteral("File not found: ") + path, kSource);
    QImageReader reader(path);
    // The format is taken from the file's bytes, so a picture with a misleading extension still
    // loads.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) throw platform::ComError(err::InvalidPicture, QStringLiteral("Invalid picture: ") + path, kSource);
    return QPixmap::fromImage(image);
}

int ImageList::indexOf(const QVariant& keyOrIndex) const
{
    // Answers -1 instead of raising, which lets iconOf fall back to a null icon while the Item and
    // Remove overloads raise their own error.
    if (!keyOrIndex.isValid() || keyOrIndex.isNull()) return -1;
    const auto type = keyOrIndex.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short || type == QMetaType::UInt
        || type == QMetaType::Double || type == QMetaType::Long || type == QMetaType::ULongLong) {
        // Position 3 becomes 2, and 0 becomes -1, which the range check turns down. Only numeric
        // types count as positions: the text "3" is looked up as a key.
        const int i = keyOrIndex.toInt() - 1;
        return i >= 0 && i < static_cast<int>(entries_.size()) ? i : -1;
    }
    const QString key = keyOrIndex.toString();
    if (key.isEmpty()) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key) return static_cast<int>(i);
    return -1;
}

QIcon ImageList::iconOf(const QVariant& keyOrIndex) const
{
    const int i = indexOf(keyOrIndex);
    return i < 0 ? QIcon() : entries_[static_cast<size_t>(i)].icon;
}

ListImage ListImagesCollection::Add(int index, const QString& key, const QPixmap& picture)
{
    auto& e = owner_->entries_;
    if (index < 0 || index > static_cast<int>(e.size()) + 1) throwError(err::IndexOutOfBounds, kSource);
    if (!key.isEmpty() && Exists(key)) throwError(err::KeyNotUnique, kSource);
    QPixmap scaled = picture;
    // The aspect ratio is given up to fill the list's size exactly: a 32 x 16 picture in a 16 x 16
    // list is squeezed to half its width. A null picture is stored as it is.
    if (!scaled.isNull() && (scaled.width() != owner_->width_ || scaled.height() != owner_->height_))
        scaled = scaled.scaled(owner_->width_, owner_->height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With three pictures, index 0 and index 4 both give 3, the end; index 2 gives 1, and the
    // pictures from there on move up one position.
    const size_t at = index == 0 ? e.size() : static_cast<size_t>(index - 1);
    e.insert(e.begin() + static_cast<std::ptrdiff_t>(at), ImageList::Entry{key, scaled, QIcon(scaled)});
    emit owner_->changed();
    return ListImage{static_cast<int>(at) + 1, key, scaled};
}

ListImage ListImagesCollection::AddFile(int index, const QString& key, const QString& path)
{
    // Icon files may hold several sizes: take the one that matches the list, else the first.
    if (path.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive) && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        QImage best;
        do {
            const QImage img = reader.read();
            if (img.isNull()) break;
            // The first image is only a fallback; a later one of the list's exact size replaces
            // it, and of several such the last is kept.
            if (best.isNull() || (img.width() == owner_->width_ && img.height() == owner_->height_)) best = img;
        } while (reader.jumpToNextImage());
        if (!best.isNull()) return Add(index, key, QPixmap::fromImage(best));
    }
    // An .ico file that is missing or gave no image also comes here, so LoadPicture raises the
    // error before anything is added.
    return Add(index, key, ImageList::LoadPicture(path));
}

ListImage ListImagesCollection::Item(int index) const
{
    const auto& e = owner_->entries_;
    if (index < 1 || index > static_cast<int>(e.size())) throwError(err::IndexOutOfBounds, kSource);
    const auto& entry = e[static_cast<size_t>(index - 1)];
    return ListImage{index, entry.key, entry.picture};
}

ListImage ListImagesCollection::Item(const QString& key) const
{
    const int i = owner_->indexOf(key);
    if (key.isEmpty() || i < 0) throwError(err::ElementNotFound, kSource);
    // indexOf is 0-based and Item(int) 1-based, hence the added one.
    return Item(i + 1);
}

bool ListImagesCollection::Exists(const QString& key) const
{
    return !key.isEmpty() && owner_->indexOf(key) >= 0;
}

int ListImagesCollection::Count() const { return static_cast<int>(owner_->entries_.size()); }

void ListImagesCollection::Remove(int index)
{
    auto& e = owner_->entries_;
    if (index < 1 || index > static_cast<int>(e.size())) throwError(err::IndexOutOfBounds, kSource);
    // Later pictures move down one position, so positions callers have kept for them no longer
    // fit; keys still do.
    e.erase(e.begin() + (index - 1));
    emit owner_->changed();
}

void ListImagesCollection::Remove(const QString& key)
{
    const int i = owner_->indexOf(key);
    if (key.isEmpty() || i < 0) throwError(err::ElementNotFound, kSource);
    Remove(i + 1);
}

void ListImagesCollection::Clear()
{
    owner_->entries_.clear();
    emit owner_->changed();
}

} // namespace controls
