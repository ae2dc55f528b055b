#pragma once
// The demo's smart-card reader: a folder with a card and a finger lying on it.
#include <QImage>
#include <QString>

namespace host {

// A drawn fingerprint: ridges as nested arcs, `seed` varies the whorl.
QImage FingerprintImage(int width, int height, int seed);
// Writes the reader "Desk Reader 1" into the folder: a card with serial number 3051207788 and a finger.
bool WriteDemoSmartCardReaders(const QString& folder);

} // namespace host
