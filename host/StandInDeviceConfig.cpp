/*
 * Shows a modal dialog for this computer's enrolment station port and stores the number when it is
 * confirmed. ShowConfiguration() looks the computer up by name through one stored procedure, runs
 * DeviceConfigDialog with the port it found, writes through a second procedure on OK and then
 * reports the outcome to the owner. RegisterDeviceConfig() installs the factory that makes the
 * plug-in object.
 */
#include "host/StandInDeviceConfig.h"

#include "host/StandInHost.h"
#include "hostapi/OutsideObjects.h"
#include "platform/ui/Ui.h"
#include "platform/window/Window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace host {

DeviceConfigDialog::DeviceConfigDialog(int port, QWidget* owner) : QDialog(owner)
{
    platform::window::useDesignFont(this);
    setObjectName(QStringLiteral("dlgDeviceConfig"));
    setWindowTitle(QStringLiteral("Device Configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    txtPort = new QSpinBox(this);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    txtPort->setRange(0, 255);   // 0: no enrolment station on this computer
    // Set after the range, because a spin box clamps to the range it has: with Qt's default
    // maximum of 99 a port of 150 would show as 99.
    txtPort->setValue(port);
    form->addRow(QStringLiteral("Enrolment station port (0 for none):"), txtPort);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void StandInDeviceConfig::ShowConfiguration(hostapi::Parent& Owner, hostapi::NTConnectionPtr& NTConnection,
                                            adodb::ConnectionPtr& DBConnection)
{
    if (!NTConnection || !DBConnection)
        throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"),
                                 QStringLiteral("PelmarkTSDeviceConfig.DeviceConfig"));
    const QString computer = NTConnection->ComputerName();
    int port = 0;
    {
        auto rs = DBConnection->ExecuteProcedure(QStringLiteral("sp_FetchWorkStationByName"), {computer});
        // A computer without a row starts at port 0.
        if (!rs.EOF_()) port = rs.Fields(QStringLiteral("EnrollmentStationPort")).toInt();
    }
    DeviceConfigDialog dialog(port, Owner.hwnd());
    const bool ok = ui::ShowModal(&dialog) == QDialog::Accepted;
    if (ok)
        DBConnection->ExecuteProcedure(QStringLiteral("sp_UpdateEnrollmentStationPortAddress"),
                                       {computer, dialog.txtPort->value()});
    // The owner is answered after Cancel too, and on OK only once the port has been stored.
    Owner.Callback(QStringLiteral("DeviceConfiguration"), 0, ok ? QStringLiteral("OK") : QStringLiteral("CANCEL"), QString());
}

void RegisterDeviceConfig()
{
    hostapi::RegisterClass<hostapi::DeviceConfig>([]() -> std::shared_ptr<hostapi::DeviceConfig> {
        const StandInHost* host = StandInHost::current();
        // Read at each creation, not at registration, so the host current at that time decides;
        // with no current host the class can be created.
        if (host && !host->settings().deviceConfigPlugin) hostapi::detail::raiseCannotCreate("PelmarkTSDeviceConfig.DeviceConfig");
        return std::make_shared<StandInDeviceConfig>();
    });
}

} // namespace host
