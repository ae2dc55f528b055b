#pragma once
// An image list: pictures of one size, found by key or by 1-based index, that tree views, list
// views and toolbars show. Pictures are read from files (.ico through Qt's ICO reader, .png, .bmp …).
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace controls {

class ImageList;

// One picture of an image list. A plain value; stays readable after it was removed from its list.
struct ListImage {
    int Index = 0;          // 1-based position when it was looked up
    QString Key;
    QPixmap Picture;
};

// The ListImages collection.
class ListImagesCollection {
public:
    // Adds a picture at 1-based `index` (0: at the end) under `key` ("" for none) and answers it.
    // A duplicate key raises 35602; an index beyond Count + 1 raises 35600.
    ListImage Add(int index, const QString& key, const QPixmap& picture);
    // Loads the file and adds it; a missing file raises 53, an unreadable one 481, and nothing is added.
    ListImage AddFile(int index, const QString& key, const QString& path);

    ListImage Item(int index) const;                // 1-based; 35600 when out of range
    ListImage Item(const QString& key) const;       // exact key; 35601 when unknown
    bool Exists(const QString& key) const;
    int Count() const;
    void Remove(int index);
    void Remove(const QString& key);
    void Clear();

private:
    friend class ImageList;
    explicit ListImagesCollection(ImageList* owner) : owner_(owner) {}
    ImageList* owner_;
};

class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject* parent = nullptr);
    ~ImageList() override;

    // Size of the pictures in pixels; pictures of another size are scaled when added.
    // Changing the size of a list that holds pictures raises 380.
    int ImageWidth() const { return width_; }
    int ImageHeight() const { return height_; }
    void setImageWidth(int pixels);
    void setImageHeight(int pixels);

    ListImagesCollection& ListImages() { return images_; }
    const ListImagesCollection& ListImages() const { return images_; }

    // The icon of a key or 1-based index for the controls that show it; a null icon when the
    // value is empty, 0, or names no picture (controls never fail on a missing picture).
    QIcon iconOf(const QVariant& keyOrIndex) const;

    // Reads a picture file as the original's LoadPicture does: 53 when missing, 481 when unreadable.
    static QPixmap LoadPicture(const QString& path);

signals:
    void changed();   // pictures added, removed or cleared: controls showing them repaint

private:
    friend class ListImagesCollection;
    struct Entry { QString key; QPixmap picture; QIcon icon; };
    int indexOf(const QVariant& keyOrIndex) const;   // 0-based, -1 when none
    std::vector<Entry> entries_;
    ListImagesCollection images_{this};
    int width_ = 16;
    int height_ = 16;
};

} // namespace controls
