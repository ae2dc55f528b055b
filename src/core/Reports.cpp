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
#include <QTextStream>
#include <QTimer>

namespace {

const QString kBoxTitle = QStringLiteral("Pelmark Electronics");

struct TraceState {
    bool started = false;        // the file of this process has been started
    bool failureShown = false;   // one box per process for a trace file that cannot be written
    QString folder;              // a folder set by the program; else the environment, else the executable's
};
TraceState& trace()
{
    static TraceState state;
    return state;
}

QString traceLineTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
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

void WriteTraceLines(const QStringList& lines)
{
    if (lines.isEmpty()) return;
    TraceState& state = trace();
    const QString path = core::TraceFilePath();
    if (!state.started) {
        state.started = true;
        QFile::remove(path);   // a missing file is no error
    }
    QFile file(path);
    QString error;
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&file);
        const QString time = traceLineTime();
        for (const QString& text : lines) out << time << ": " << text << '\n';
        out.flush();
        if (out.status() != QTextStream::Ok) error = file.errorString();
        file.close();
    } else {
        error = file.errorString();
    }
    // Every entry is tried; the operator hears of an unwritable trace file once per process.
    if (!error.isEmpty() && !state.failureShown) {
        state.failureShown = true;
        ui::MsgBox(QStringLiteral("Error writing to log file: ") + error + QStringLiteral("\n\nOriginal log msg: ") + lines.first(),
                   ui::vbCritical, kBoxTitle);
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
