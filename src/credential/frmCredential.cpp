#include "credential/frmCredential.h"

#include "core/AppState.h"

namespace {
QString& photoPath()
{
    static QString path;
    return path;
}
// Put back with the rest of the app-wide state.
const bool registered = [] {
    core::AddResetHook([] { photoPath().clear(); });
    return true;
}();
} // namespace

void frmCredential::setPhotoPath(const QString& path) { photoPath() = path; }
QString frmCredential::PhotoPath() { return photoPath(); }
