#pragma once
#include <QString>

namespace host {

// Writes the demo's scan folder for the stand-in ID scanner: two scan descriptions with their face and
// signature images (one face as JPEG 2000) and a certificate. Existing files are replaced. False when the folder cannot be written.
bool WriteDemoScans(const QString& folder);

} // namespace host
