/*
 * Builds the workstation's settings in layers and writes them back to an INI file. defaults()
 * fills in the machine's values, load() lays a file's values over a base, and save() stores the
 * result under the same keys. A key renamed in load() must therefore be renamed in save() too.
 */
#include "host/HostSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace host {

HostSettings HostSettings::defaults()
{
    HostSettings s;
    s.computerName = QSysInfo::machineHostName().toUpper();
    // An empty host name must not pass through, as record locks are held under the computer name.
    if (s.computerName.isEmpty()) s.computerName = QStringLiteral("WORKSTATION");
    s.serverName = QStringLiteral("localhost");
    return s;
}

HostSettings HostSettings::load(const QString& file, const HostSettings& base)
{
    HostSettings s = base;
    // An empty path or a missing file is not an error; the caller gets base unchanged.
    if (file.isEmpty() || !QFileInfo::exists(file)) return s;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Host"));
    // Here and below, the current value is passed as the fallback, so an absent key changes
    // nothing. A number that is present but unreadable becomes 0, not the base's value.
    s.computerName = ini.value(QStringLiteral("ComputerName"), s.computerName).toString();
    s.userId = ini.value(QStringLiteral("UserID"), s.userId).toInt();
    s.operatorId = ini.value(QStringLiteral("OperatorId"), s.operatorId).toInt();
    s.workstationId = ini.value(QStringLiteral("WorkstationId"), s.workstationId).toInt();
    s.serverName = ini.value(QStringLiteral("ServerName"), s.serverName).toString();
    s.enableCustomize = ini.value(QStringLiteral("EnableCustomize"), s.enableCustomize).toBool();
    s.dateFormat = ini.value(QStringLiteral("DateFormat"), s.dateFormat).toString();
    s.use24HourTime = ini.value(QStringLiteral("24HourTimeFormat"), s.use24HourTime).toBool();
    s.scannerFolder = ini.value(QStringLiteral("ScannerFolder"), s.scannerFolder).toString();
    s.deviceConfigPlugin = ini.value(QStringLiteral("DeviceConfigPlugin"), s.deviceConfigPlugin).toBool();
    s.smartCardFolder = ini.value(QStringLiteral("SmartCardFolder"), s.smartCardFolder).toString();
    ini.endGroup();
    ini.beginGroup(QStringLiteral("EnrollmentStation"));
    // Accepts keys such as "Port3" in any case and takes the number after the four letters, here
    // 3. Keys without a number, or with one below 1, are skipped. Ports from base stay unless the
    // file names them again.
    for (const QString& key : ini.childKeys()) {
        bool ok = false;
        const int port = key.startsWith(QStringLiteral("Port"), Qt::CaseInsensitive) ? key.mid(4).toInt(&ok) : 0;
        if (ok && port > 0) s.enrollmentStationDevices.insert(port, ini.value(key).toString());
    }
    ini.endGroup();
    return s;
}

bool HostSettings::save(const QString& file) const
{
    // Opens the existing file if there is one; keys not set below keep their place in it.
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Host"));
    ini.setValue(QStringLiteral("ComputerName"), computerName);
    ini.setValue(QStringLiteral("UserID"), userId);
    ini.setValue(QStringLiteral("OperatorId"), operatorId);
    // 0 means that the number comes from the workstation table, so it is not written as if it were
    // a fixed one.
    if (workstationId > 0) ini.setValue(QStringLiteral("WorkstationId"), workstationId);
    ini.setValue(QStringLiteral("ServerName"), serverName);
    ini.setValue(QStringLiteral("EnableCustomize"), enableCustomize);
    ini.setValue(QStringLiteral("DateFormat"), dateFormat);
    ini.setValue(QStringLiteral("24HourTimeFormat"), use24HourTime);
    if (!scannerFolder.isEmpty()) ini.setValue(QStringLiteral("ScannerFolder"), scannerFolder);
    ini.setValue(QStringLiteral("DeviceConfigPlugin"), deviceConfigPlugin);
    if (!smartCardFolder.isEmpty()) ini.setValue(QStringLiteral("SmartCardFolder"), smartCardFolder);
    ini.endGroup();
    ini.beginGroup(QStringLiteral("EnrollmentStation"));
    for (auto it = enrollmentStationDevices.cbegin(); it != enrollmentStationDevices.cend(); ++it)
        ini.setValue(QStringLiteral("Port%1").arg(it.key()), it.value());
    ini.endGroup();
    // Writes the file now, so that the status below covers the writing and not just the calls
    // above.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace host
