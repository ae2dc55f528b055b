#pragma once
// The host product's window in small: the owner of the component's main window and the parent object
// that receives its notifications, each shown in a log.
#include "hostapi/Parent.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QPlainTextEdit;


namespace host {

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow();
    void appendLog(const QString& line);
    // The command sets of one batch submitted to the controllers, listed beside the callback log.
    void appendCommandSets(const QStringList& lines);
    // A help request of the component, with its topic, logged as the callbacks are.
    void logHelpRequest(int32_t helpContext);
    QString logText() const;
    // Asked when the operator closes the window: answers whether the host may close (the component agreed).
    std::function<bool()> onCloseRequested;
    // While this workstation cannot read the other workstations' changes, the window says so above its
    // logs; the log records when delivery stopped (with the database's reason) and when it came back.
    void deliveryStopped(const QString& reason);
    void deliveryResumed();
    // The warning line (hidden while delivery reads).
    QLabel* deliveryWarning() const { return deliveryWarning_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* deliveryWarning_;
    QPlainTextEdit* log_;
    QPlainTextEdit* commandSets_;
};

class HostParent : public hostapi::Parent {
public:
    HostParent();
    ~HostParent() override;
    QWidget* hwnd() override { return window_; }
    void Callback(const QString& component, int32_t id, const QString& operation, const QString& data) override;

    HostWindow* window() { return window_; }
    // Called once the component says it has closed ("TESSIVAR", 0, "Close", "").
    std::function<void()> onComponentClosed;

private:
    QPointer<HostWindow> window_;
};

} // namespace host
