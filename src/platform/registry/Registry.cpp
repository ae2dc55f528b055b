/*
 * Maps registry-style paths onto keys of one INI file and reads or writes single values through a
 * QSettings opened for each call. The file is chosen anew each time, so a changed setting or
 * environment variable counts from the next call. A failed read gives an empty QVariant, a failed
 * write gives false.
 */
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace Registry {

namespace {
QString& chosenFile()
{
    static QString file;
    return file;
}
} // namespace

QString settingsFile()
{
    if (!chosenFile().isEmpty()) return chosenFile();
    const QString fromEnv = qEnvironmentVariable("TESSIVAR_REGISTRY_FILE");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QDir::homePath() + QStringLiteral("/.config/tessivar/registry.ini");
}

void setSettingsFile(const QString& path) { chosenFile() = path; }

QString settingsKey(const QString& path)
{
    // QSettings separates groups with slashes, so "\HKLM\\Soft\App\" becomes "HKLM/Soft/App"; a
    // path of separators alone ends up empty, which both callers turn away.
    QString key = path.trimmed();
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.contains(QStringLiteral("//"))) key.replace(QStringLiteral("//"), QStringLiteral("/"));
    while (key.startsWith(QLatin1Char('/'))) key.remove(0, 1);
    while (key.endsWith(QLatin1Char('/'))) key.chop(1);
    return key;
}

QVariant RegReadValue(const QString& path)
{
    try {
        const QString file = settingsFile();
        const QString key = settingsKey(path);
        if (key.isEmpty() || !QFileInfo(file).isReadable()) return {};
        QSettings settings(file, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError) return {};
        return settings.value(key);
    } catch (...) {
        return {};
    }
}

bool RegWriteValue(const QString& path, const QVariant& value)
{
    const QString file = settingsFile();
    const QString key = settingsKey(path);
    if (key.isEmpty()) return false;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(key, value);
    // setValue only changes the copy in memory; sync writes it out, so the status read next covers
    // the write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace Registry
