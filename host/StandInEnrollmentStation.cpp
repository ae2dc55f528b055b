/*
 * Reads card codes from a serial port and shows the state of the reader as a small light. Bytes
 * arriving on the port go from readAvailable() into ReaderLines::take(), which cuts them into
 * classified lines; a code is emitted as CardData, and each line changes the status. Later status
 * texts go through setStatus(), which keeps the text and repaints the control if there is one. The
 * control and the station can be destroyed in either order: a QPointer covers one case, detach()
 * the other.
 */
#include "host/StandInEnrollmentStation.h"

#include "host/StandInHost.h"
#include "platform/ui/Ui.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace host {

namespace {

constexpr int kMaxCodeLength = ReaderLines::MaxCodeLength;
const QString kCaption = QStringLiteral("Enrollment Station Status.  Double click for Diagnostics");

// A rejected line as the status shows it: printable ASCII as it is, anything else as <hex>, cut short.
QString shownLine(const QByteArray& line)
{
    QString out;
    for (char ch : line.left(24)) {
        // Plain char may be signed; the cast keeps a byte such as 0xe9 at 233, so it shows as
        // <e9>.
        const auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x20 && b < 0x7f) ? QString(QLatin1Char(ch)) : QStringLiteral("<%1>").arg(b, 2, 16, QLatin1Char('0'));
    }
    if (line.size() > 24) out += QStringLiteral("…");
    return out;
}

bool isCode(const QByteArray& line)
{
    if (line.isEmpty() || line.size() > kMaxCodeLength) return false;
    for (char ch : line)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// The reader's status light: green while the port is open, red while it is not. The windows give the
// control the room of a small picture, too little for the status text, which its tip and a double click
// (the diagnostics) tell.
class StatusControl : public QLabel {
public:
    explicit StatusControl(StandInEnrollmentStation& station) : station_(&station)
    {
        setObjectName(QStringLiteral("EnrollmentStationStatus"));
        setFrameShape(QFrame::StyledPanel);
        setAlignment(Qt::AlignCenter);
    }
    void detach() { station_ = nullptr; }
    void showStatus(const QString& status, bool connected)
    {
        QPixmap light(12, 12);
        light.fill(Qt::transparent);
        QPainter painter(&light);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.setBrush(connected ? QColor(0x2e, 0xa0, 0x43) : QColor(0xc8, 0x32, 0x32));
        painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
        // Painting must end before the pixmap is handed to the label.
        painter.end();
        setPixmap(light);
        setToolTip(status + QLatin1Char('\n') + kCaption);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        if (station_) station_->showDiagnostics();
    }

private:
    StandInEnrollmentStation* station_;
};

} // namespace

QString EnrollmentStationDevice(int16_t port)
{
    if (StandInHost* h = StandInHost::current()) {
        const QString device = h->settings().enrollmentStationDevices.value(port);
        if (!device.isEmpty()) return device;
    }
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

StandInEnrollmentStation::StandInEnrollmentStation()
{
    connect(&serial_, &QSerialPort::readyRead, this, &StandInEnrollmentStation::readAvailable);
    status_ = QStringLiteral("not connected");
}

StandInEnrollmentStation::~StandInEnrollmentStation()
{
    // A control that its window has already deleted reads as null here. One that lives on must
    // forget the station, or a double click would call into a destroyed object.
    if (control_) {
        static_cast<StatusControl*>(control_.data())->detach();
        // A control no window took is the station's to free.
        if (!control_->parent()) delete control_.data();
    }
}

QWidget* StandInEnrollmentStation::widget()
{
    // Made at the first call, with the status reached so far; later calls return the same control
    // as long as it lives.
    if (!control_) {
        control_ = new StatusControl(*this);
        static_cast<StatusControl*>(control_.data())->showStatus(status_, serial_.isOpen());
    }
    return control_;
}

void StandInEnrollmentStation::setStatus(const QString& text)
{
    status_ = text;
    // The light follows serial_.isOpen(), so the port must be opened or closed before this is
    // called.
    if (control_) static_cast<StatusControl*>(control_.data())->showStatus(text, serial_.isOpen());
}

void StandInEnrollmentStation::OpenPort(int16_t& Port)
{
    // Comes before port_ changes, so that the closing status names the old port.
    ClosePort();
    port_ = Port;
    const QString device = EnrollmentStationDevice(Port);
    serial_.setPortName(device);
    serial_.setBaudRate(QSerialPort::Baud9600);
    serial_.setDataBits(QSerialPort::Data8);
    serial_.setParity(QSerialPort::NoParity);
    serial_.setStopBits(QSerialPort::OneStop);
    serial_.setFlowControl(QSerialPort::NoFlowControl);
    if (!serial_.open(QIODevice::ReadOnly)) {
        // port_ keeps the number that failed, and showDiagnostics() offers it again.
        setStatus(QStringLiteral("Port %1 (%2): not connected. %3").arg(Port).arg(device, serial_.errorString()));
        return;
    }
    setStatus(QStringLiteral("Port %1 (%2): connected, waiting for a card.").arg(Port).arg(device));
}

void StandInEnrollmentStation::ClosePort()
{
    if (serial_.isOpen()) serial_.close();
    // Drops a half-read line, which would otherwise be joined to the first bytes of the next port.
    lines_.clear();
    if (port_ > 0) setStatus(QStringLiteral("Port %1: not connected.").arg(port_));
}

void StandInEnrollmentStation::readAvailable()
{
    for (const ReaderLines::Line& line : lines_.take(serial_.readAll())) {
        switch (line.kind) {
        case ReaderLines::Line::TooLong:
            setStatus(QStringLiteral("Port %1: a line longer than %2 characters was ignored.").arg(port_).arg(kMaxCodeLength));
            break;
        case ReaderLines::Line::NotACode:
            setStatus(QStringLiteral("Port %1: not a card code, ignored: %2").arg(port_).arg(shownLine(line.text)));
            break;
        case ReaderLines::Line::Code: {
            const QString code = QString::fromLatin1(line.text);
            setStatus(QStringLiteral("Port %1: card %2 read.").arg(port_).arg(code));
            emit CardData(code);
            break;
        }
        }
    }
}

QVector<ReaderLines::Line> ReaderLines::take(const QByteArray& bytes)
{
    QVector<Line> lines;
    // Whatever follows the last line end stays in pending_ for the next call: 12 and then 34 with
    // a CR give the one code 1234.
    pending_ += bytes;
    for (;;) {
        int end = -1;
        for (int i = 0; i < pending_.size(); ++i)
            if (pending_[i] == '\r' || pending_[i] == '\n') {
                end = i;
                break;
            }
        if (end < 0) break;
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        // Tested before the empty line, since the tail of a dropped line may be empty: after 17
        // digits without an end pending_ is cleared, and a CR alone must still yield TooLong.
        if (overlong_) {
            overlong_ = false;
            lines.append(Line{Line::TooLong, QByteArray()});
            continue;
        }
        if (line.isEmpty()) continue;   // CR LF ends one line, not two
        lines.append(Line{isCode(line) ? Line::Code : Line::NotACode, line});
    }
    // Exactly 16 waiting characters are kept, as their end may come next.
    if (pending_.size() > MaxCodeLength) {
        overlong_ = true;
        pending_.clear();
    }
    return lines;
}

void ReaderLines::clear()
{
    pending_.clear();
    overlong_ = false;
}

void StandInEnrollmentStation::showDiagnostics()
{
    const QString answer = ui::InputBox(status_ + QStringLiteral("\n\nSerial port number of the reader station:"),
                                        QStringLiteral("Enrollment Station"), port_ > 0 ? QString::number(port_) : QString())
                               .trimmed();
    if (answer.isEmpty()) return;   // cancelled
    bool ok = false;
    const int n = answer.toInt(&ok);
    if (!ok || n < 1 || n > 255) {
        setStatus(status_ + QStringLiteral(" (\"%1\" is not a port number)").arg(answer.left(20)));
        return;
    }
    // The same number on a closed port goes on and tries to open it again.
    if (n == port_ && serial_.isOpen()) return;
    int16_t port = int16_t(n);
    OpenPort(port);
    // Sent whether or not the port could be opened.
    emit PortAddressChanged(port);
}

} // namespace host
