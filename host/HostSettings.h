#pragma once
// What the stand-in host knows about the workstation it runs on and the operator logged on to it.
#include <QMap>
#include <QString>
#include <cstdint>

namespace host {

struct HostSettings {
    QString computerName;               // this workstation's name; locks are held under it
    int32_t userId = 1;                 // the operator's user id
    int32_t operatorId = 1;             // the operator (HostOperators) and the key of the operator's profiles
    // This workstation; echoes of its own messages are told by it. 0: the computer's row in the
    // workstation table (made on its first log-on).
    int32_t workstationId = 0;
    QString serverName;                 // the database server's name (root text of the folder tree)
    bool enableCustomize = false;       // customised texts and screen customisation
    QString dateFormat = QStringLiteral("M/d/yyyy");
    bool use24HourTime = false;         // ReadDBReg(…, "Client", "24HourTimeFormat") answers 1
    // The serial device of each reader-station port ([EnrollmentStation] Port<n>=/dev/…); a port not
    // named here is /dev/ttyS<n-1>.
    QMap<int, QString> enrollmentStationDevices;
    // The folder of scan descriptions the stand-in ID scanner replays ([Host] ScannerFolder); none: no
    // scanner on this workstation.
    QString scannerFolder;
    // The device-configuration plug-in is installed ([Host] DeviceConfigPlugin=false leaves it out).
    bool deviceConfigPlugin = true;
    // The folder of the stand-in smart-card readers ([Host] SmartCardFolder): each folder in it is one
    // reader; none: no smart-card reader on this workstation.
    QString smartCardFolder;

    // The machine's own name as computer name, the rest as above.
    static HostSettings defaults();
    // Reads the [Host] section of an INI file over `base` (the defaults unless given): what the file leaves
    // out keeps base's value, and a missing file gives base.
    static HostSettings load(const QString& file, const HostSettings& base = defaults());
    bool save(const QString& file) const;
};

} // namespace host
