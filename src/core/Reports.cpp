#include "core/Reports.h"

#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/Startup.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kBoxTitle = QStringLiteral("Pelmark Electronics");

struct TraceState {
    bool started = false;        // the file of this process has been started
    bool failureShown = false;   // one box per process for a trace file that cannot be written
    QString folder;              // a folder set by the program; else the environment, else the executable's
    int holds = 0;               // HeldTraceLines alive
    QByteArray held;             // their entries, ready to be written
    QString firstHeld;           // the first of them, for the box of a file that cannot be written
};
TraceState& trace()
{
    static TraceState state;
    return state;
}

// The time of an entry: the system's short date and long time. Worked out again only when the second
// or the locale changes (a batch writes entries by the thousand; the local time costs a look at the
// time zone each time), and always when the time format shows parts of a second.
QString traceLineTime()
{
    static struct {
        qint64 second = -1;
        QString locale;
        QString text;
    } last;
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    const QLocale locale = QLocale::system();
    const QString name = locale.name();
    if (second == last.second && name == last.locale) return last.text;
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    const bool bySecond = !locale.timeFormat(QLocale::LongFormat).contains(QLatin1Char('z'));
    last = {bySecond ? now.toSecsSinceEpoch() : -1, name, text};
    return text;
}

// The hidden window that passes one audit event to the host a moment after it was asked for.
class frmDelayTimer : public QObject {
public:
    static frmDelayTimer& instance()
    {
        if (!s_instance) s_instance = new frmDelayTimer;
        return *s_instance;
    }

    void DelayedLogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                         int32_t eventCode)
    {
        core::ErrorFrame frame(QStringLiteral("frmDelayTimer.DelayedLogEvent"));
        frame.run([&](core::Step& step) {
            step(1);
            action_ = action;
            objectType_ = objectType;
            objectId_ = objectId;
            objectName_ = objectName;
            eventCode_ = eventCode;
            step(2);
            Timer1.setInterval(100);
            Timer1.start();
        });
    }

private:
    frmDelayTimer()
    {
        Timer1.setSingleShot(true);
        connect(&Timer1, &QTimer::timeout, this, [this]() { Timer1_Timer(); });
    }

    void Timer1_Timer()
    {
        core::ErrorFrame frame(QStringLiteral("frmDelayTimer.Timer1_Timer"));
        frame.run([&](core::Step& step) {
            step(1);
            Timer1.stop();
            step(2);
            if (core::g_NTConnection)
                core::g_NTConnection->LogEvent(action_, objectType_, objectId_, objectName_, eventCode_);
        });
        // Unload: the next request makes a new hidden window.
        s_instance = nullptr;
        deleteLater();
    }

    static inline frmDelayTimer* s_instance = nullptr;
    QTimer Timer1;
    QString action_, objectType_, objectName_;
    int32_t objectId_ = 0;
    int32_t eventCode_ = 0;
};

} // namespace

namespace core {

void SetTraceFolder(const QString& folder) { trace().folder = folder; }

QString TraceFilePath()
{
    QString folder = trace().folder;
    if (folder.isEmpty()) folder = qEnvironmentVariable("TESSIVAR_TRACE_DIR");
    if (folder.isEmpty()) folder = ComponentFolder();
    return QDir(folder).filePath(ui::applicationTitle() + QStringLiteral("_log.txt"));
}

void ResetTraceForTests()
{
    trace().started = false;
    trace().failureShown = false;
}

} // namespace core

namespace mPublic {

void WriteTraceLog(const QString& text) { WriteTraceLines({text}); }

namespace {

// Appends the entries to the file; `first` is the first of them, for the box.
void writeTraceBytes(const QByteArray& out, const QString& first)
{
    TraceState& state = trace();
    const QString path = core::TraceFilePath();
    if (!state.started) {
        state.started = true;
        QFile::remove(path);   // a missing file is no error
    }
    QString error;
    // Opened, appended to and closed for every call, so that a file moved or removed in between is
    // started afresh; straight through the system, without a QFile's work per call.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        qsizetype written = 0;
        while (written < out.size()) {
            const ssize_t n = ::write(fd, out.constData() + written, size_t(out.size() - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = qt_error_string(errno);
                break;
            }
            written += n;
        }
        ::close(fd);
    } else {
        error = qt_error_string(errno);
    }
    // Every entry is tried; the operator hears of an unwritable trace file once per process.
    if (!error.isEmpty() && !state.failureShown) {
        state.failureShown = true;
        ui::MsgBox(QStringLiteral("Error writing to log file: ") + error + QStringLiteral("\n\nOriginal log msg: ") + first,
                   ui::vbCritical, kBoxTitle);
    }
}

} // namespace

void WriteTraceLines(const QStringList& lines)
{
    if (lines.isEmpty()) return;
    TraceState& state = trace();
    const QByteArray time = traceLineTime().toUtf8();
    QByteArray out;
    for (const QString& text : lines) out += time + ": " + text.toUtf8() + '\n';
    if (state.holds > 0) {
        if (state.held.isEmpty()) state.firstHeld = lines.first();
        state.held += out;
        return;
    }
    writeTraceBytes(out, lines.first());
}

HeldTraceLines::HeldTraceLines() { ++trace().holds; }

HeldTraceLines::~HeldTraceLines()
{
    TraceState& state = trace();
    if (--state.holds > 0 || state.held.isEmpty()) return;
    const QByteArray out = std::exchange(state.held, QByteArray());
    const QString first = std::exchange(state.firstHeld, QString());
    try {
        writeTraceBytes(out, first);
    } catch (...) {
        // nothing may leave a destructor
    }
}

namespace {

struct ConnectionLossState {
    int scopes = 0;         // OneConnectionLossReport objects alive
    bool reported = false;  // a loss that could not be mended was shown within them
};
ConnectionLossState& connectionLoss()
{
    static ConnectionLossState state;
    return state;
}

} // namespace

void DisplayError(const platform::ComError& error, const QString& reportName, const QString& step)
{
    try {
        const QString number = QString::number(error.Number());
        const QStringList lines = {
            QStringLiteral("The following unexpected application error occurred..."),
            QStringLiteral("Function Name: ") + reportName,
            QStringLiteral("FunctionSubItem: ") + step,
            QStringLiteral("Number: ") + number,
            QStringLiteral("Description: ") + error.Description(),
            QStringLiteral("Source: ") + error.Source(),
        };
        WriteTraceLog(lines.join(QLatin1Char('\n')));

        if (error.Number() == platform::errnum::ConnectionFailure || error.Number() == platform::errnum::ObjectClosed) {
            ConnectionLossState& loss = connectionLoss();
            if (loss.scopes > 0 && loss.reported) {
                WriteTraceLog(QStringLiteral("DisplayError: the connection is still lost; the report is not shown again."));
                return;
            }
            if (!ReconnectDB()) {
                const QString text = QStringLiteral("The Tessivar disconnected from the database and was unable to reconnect. Please close and restart.");
                WriteTraceLog(QStringLiteral("DisplayError: ") + text);
                ui::MsgBox(text, ui::vbExclamation, ui::applicationTitle());
                if (loss.scopes > 0) loss.reported = true;
            }
        }
        if (core::ShuttingDown) return;

        const QString boxText = lines[0] + QStringLiteral("\n\n") + lines[1] + QStringLiteral("\n\n") + lines[2] +
                                QStringLiteral("\n\n") + lines[3] + QLatin1Char('\n') + lines[4];
        ui::MsgBox(boxText, ui::vbCritical, kBoxTitle);
    } catch (...) {
        // The reporter reports nothing of its own.
    }
}

QString GetResourceString(int32_t id, const QString& s1, const QString& s2, const QString& s3, const QString& s4,
                          const QString& s5, const QString& s6, const QString& s7, const QString& s8, const QString& s9)
{
    int step = 0;
    try {
        step = 1;
        if (!core::g_NTConnection)
            throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"), QStringLiteral("Tessivar"));
        step = 2;
        return core::g_NTConnection->GRS(id, s1, s2, s3, s4, s5, s6, s7, s8, s9);
    } catch (...) {
        const platform::ComError error = core::toComError(std::current_exception());
        core::IgnoreErrors([&] {
            if (core::g_NTConnection) core::g_NTConnection->LogError(0, error, QStringLiteral("GRS"), QString::number(step), 0);
        });
        return QString();
    }
}

void DelayedLogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                     int32_t eventCode)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.DelayedLogEvent"));
    frame.run([&](core::Step& step) {
        step(1);
        frmDelayTimer::instance().DelayedLogEvent(action, objectType, objectId, objectName, eventCode);
    });
}

bool ReconnectDB()
{
    int step = 0;
    try {
        step = 1;
        if (!core::g_DBConnection)
            throw platform::ComError(91, QStringLiteral("Object variable or With block variable not set"), QStringLiteral("Tessivar"));
        const QString connectionString = core::g_DBConnection->ConnectionString();
        step = 2;
        core::g_DBConnection->Close();
        step = 3;
        core::g_DBConnection->Open(connectionString, QString(), QString());
        step = 4;
        core::ActivateApplicationRole(*core::g_DBConnection);
        step = 5;
        return core::g_DBConnection->State() == adodb::ObjectState::adStateOpen;
    } catch (...) {
        const platform::ComError error = core::toComError(std::current_exception());
        WriteTraceLog(QStringLiteral("mPublic.ReconnectDB") + QString::number(step) + QStringLiteral(" - ") + error.Description());
        return false;
    }
}

} // namespace mPublic

namespace core {

OneConnectionLossReport::OneConnectionLossReport()
{
    auto& loss = mPublic::connectionLoss();
    if (loss.scopes++ == 0) loss.reported = false;
}

OneConnectionLossReport::~OneConnectionLossReport()
{
    auto& loss = mPublic::connectionLoss();
    if (--loss.scopes == 0) loss.reported = false;
}

} // namespace core
