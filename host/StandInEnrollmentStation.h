#pragma once
// The stand-in reader station on a serial line (Qt SerialPort).
//
// Port n is the device that the host's settings name for it ([EnrollmentStation] Port<n>=/dev/…), by
// default /dev/ttyS<n-1> (the first serial port is port 1). The line runs at 9600 baud, 8 data bits, no
// parity, 1 stop bit, no flow control. The reader sends one card per line: 1 to 16 ASCII digits, ended by
// CR or LF (CR LF counts as one end). Any other line (letters, more than 16 characters, control bytes)
// raises no CardData and shows in the control's status. A port that cannot be opened shows
// "not connected" there.
//
// A double click on the control shows its status and asks for another port number; a new number
// raises PortAddressChanged and the reader moves to that port.
#include "hostapi/EnrollmentStation.h"

#include <QByteArray>
#include <QLabel>
#include <QPointer>
#include <QSerialPort>
#include <QVector>

namespace host {

// The device of port n by the current host's settings.
QString EnrollmentStationDevice(int16_t port);

// The reader's lines out of the bytes as the line brings them, in pieces of any size: each CR or LF
// ends a line (an empty line, as between CR and LF, is none). A line that grows past 16 characters is
// not kept: what it brings until its end is dropped, and its end gives one TooLong.
class ReaderLines {
public:
    static constexpr int MaxCodeLength = 16;
    struct Line {
        enum Kind { Code, NotACode, TooLong } kind;
        QByteArray text;   // Code: the digits; NotACode: the line; TooLong: empty
    };
    QVector<Line> take(const QByteArray& bytes);
    void clear();

private:
    QByteArray pending_;
    bool overlong_ = false;   // the line being read has passed 16 characters
};

class StandInEnrollmentStation : public hostapi::EnrollmentStation {
    Q_OBJECT
public:
    StandInEnrollmentStation();
    ~StandInEnrollmentStation() override;

    void OpenPort(int16_t& Port) override;
    void ClosePort() override;
    QWidget* widget() override;

    // What the control shows.
    QString status() const { return status_; }
    bool isOpen() const { return serial_.isOpen(); }
    int16_t port() const { return port_; }
    // The line itself, for tests that drive its reads.
    QSerialPort& serialPort() { return serial_; }

    // The double click on the control: the status, and a prompt for another port.
    void showDiagnostics();

private:
    void readAvailable();
    void setStatus(const QString& text);

    QSerialPort serial_;
    ReaderLines lines_;
    int16_t port_ = 0;
    QString status_;
    QPointer<QLabel> control_;
};

} // namespace host
