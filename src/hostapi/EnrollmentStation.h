#pragma once
// ZOTEnrollmentStation.EnrollmentStation, the desktop card reader: a small status control that windows
// embed, which reads cards on a serial port and raises the VORKA code of each card presented.
#include <QObject>
#include <QString>
#include <cstdint>

class QWidget;

namespace hostapi {

class EnrollmentStation : public QObject {
    Q_OBJECT
public:
    ~EnrollmentStation() override = default;

    // Starts reading cards on serial port Port; a port already open is closed and opened again. A port
    // that cannot be opened shows so in the control; it raises no error.
    virtual void OpenPort(int16_t& Port) = 0;
    // Stops reading; harmless when the port was never opened.
    virtual void ClosePort() = 0;
    // The status control, to be placed in a window (the window then owns it).
    virtual QWidget* widget() = 0;

signals:
    // The VORKA code of a presented card.
    void CardData(const QString& Code);
    // The reader now uses another port (the operator chose it on the control).
    void PortAddressChanged(int16_t Port);
};

} // namespace hostapi
