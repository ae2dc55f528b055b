#pragma once
// The credential editor. For now only the photo folder it is given at each start; the editor window
// itself comes with its own subsystem.
#include <QString>

class frmCredential {
public:
    // The folder in which the editor keeps its temporary images. Setting it does nothing else: the
    // editor is not loaded by it.
    static void setPhotoPath(const QString& path);
    static QString PhotoPath();
};
