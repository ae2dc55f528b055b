#include "host/HostParent.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QPlainTextEdit>

namespace host {

HostWindow::HostWindow()
{
    setWindowTitle(QStringLiteral("Tessivar host"));
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setObjectName(QStringLiteral("txtCallbackLog"));
    setCentralWidget(log_);
    resize(640, 320);
}

void HostWindow::appendLog(const QString& line)
{
    log_->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + line);
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    if (onCloseRequested && !onCloseRequested()) {
        appendLog(QStringLiteral("The component is busy and cannot close now."));
        event->ignore();
        return;
    }
    event->accept();
}

HostParent::HostParent() : window_(new HostWindow) {}

HostParent::~HostParent() { delete window_.data(); }

void HostParent::Callback(const QString& component, int32_t id, const QString& operation, const QString& data)
{
    if (window_)
        window_->appendLog(QStringLiteral("Callback(\"%1\", %2, \"%3\", \"%4\")").arg(component).arg(id).arg(operation, data));
    if (component.compare(QStringLiteral("TESSIVAR"), Qt::CaseInsensitive) == 0 && id == 0 &&
        operation.compare(QStringLiteral("Close"), Qt::CaseInsensitive) == 0 && onComponentClosed)
        onComponentClosed();
}

} // namespace host
