#pragma once
// The stand-in device-configuration plug-in: a dialog ("dlgDeviceConfig") that shows and stores the
// enrolment-station port of this computer, after which it answers its owner "DeviceConfiguration".
// The host's setting DeviceConfigPlugin=false leaves it out (creating it then fails as for a class that
// is not installed).
#include "hostapi/DeviceConfig.h"

#include <QDialog>

class QSpinBox;

namespace host {

class DeviceConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeviceConfigDialog(int port, QWidget* owner = nullptr);
    QSpinBox* txtPort = nullptr;
};

class StandInDeviceConfig : public hostapi::DeviceConfig {
public:
    void ShowConfiguration(hostapi::Parent& Owner, hostapi::NTConnectionPtr& NTConnection,
                           adodb::ConnectionPtr& DBConnection) override;
};

// Registers the class unless the current host leaves it out.
void RegisterDeviceConfig();

} // namespace host
