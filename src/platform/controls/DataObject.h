#pragma once
// The data of a drag between controls (the original's OLE drag): values by clipboard format number,
// and the file-list format that carries a list of texts.
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace controls {

inline constexpr int vbCFText = 1;
inline constexpr int vbCFFiles = 15;          // file list: the texts of Files()

inline constexpr int vbDropEffectNone = 0;
inline constexpr int vbDropEffectCopy = 1;
inline constexpr int vbDropEffectMove = 2;

inline constexpr int vbEnter = 0;             // drag states of DragOver / OLEDragOver
inline constexpr int vbLeave = 1;
inline constexpr int vbOver = 2;

enum OLEDragMode { ccOLEDragManual = 0, ccOLEDragAutomatic = 1 };
enum OLEDropMode { ccOLEDropNone = 0, ccOLEDropManual = 1 };

class DataObject {
public:
    // True when the format was declared with SetData (with or without a value) or has files.
    bool GetFormat(int format) const;
    // The value stored for a format; null when none.
    QVariant GetData(int format) const;
    // Stores a value for a format; a null value only declares the format.
    void SetData(const QVariant& value, int format);
    void Clear();

    // The file list of format 15 (vbCFFiles).
    QStringList& Files() { return files_; }
    const QStringList& Files() const { return files_; }

private:
    QMap<int, QVariant> data_;
    QStringList files_;
};

// How a drag between controls is carried out. By default the platform's own drag runs (it loops until
// the button is released over a target); tests install a function that plays the drop instead, for
// instance with TreeView::PlayOLEDrop, and answers the effect. An empty function restores the default.
using DragDriver = std::function<int(DataObject& data, int allowedEffects)>;
void setDragDriver(DragDriver driver);

} // namespace controls
