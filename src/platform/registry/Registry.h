#pragma once
// The registry values the component reads, kept in a settings file (INI format) in place of the system
// registry. A value is named by its full path, beginning with the root key's name:
//   "HKEY_LOCAL_MACHINE\Software\Pelmark Electronics\Aubrin\Client\ApplicationRole"
// The file is the one set with setSettingsFile, else the one named by the environment variable
// TESSIVAR_REGISTRY_FILE, else ~/.config/tessivar/registry.ini.
#include <QString>
#include <QVariant>

namespace Registry {

// The value at the full path; any failure (no file, no such value) gives an empty value and no error.
QVariant RegReadValue(const QString& path);

// Writes a value (used by set-up and tests, never by the component).
bool RegWriteValue(const QString& path, const QVariant& value);

// The settings file in use, and the way to choose another (an empty text goes back to the default).
QString settingsFile();
void setSettingsFile(const QString& path);

// The settings key of a full registry path ("HKEY_LOCAL_MACHINE/Software/…/ApplicationRole").
QString settingsKey(const QString& path);

} // namespace Registry
