/*
 * Builds the host's window and passes the component's notifications on to it. HostParent receives
 * each callback, has the window log it, and recognises the one that reports the component closed.
 * In the other direction, the window asks onCloseRequested before it lets itself be closed. Both
 * hooks are optional and are tested before they are called.
 */
#include "host/HostParent.h"
#include "platform/window/Window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStringList>
#include <QVBoxLayout>

namespace host {

namespace {
const QString kDeliveryWarning = QStringLiteral(
    "Changes of other workstations are not arriving: this workstation has lost its connection to the database"
    " and is opening it again.");
}

HostWindow::HostWindow()
{
    platform::window::useDesignFont(this);
    setWindowTitle(QStringLiteral("Tessivar host"));
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Wrapped, so that the whole text shows at any width of the window.
    deliveryWarning_ = new QLabel(kDeliveryWarning, central);
    deliveryWarning_->setObjectName(QStringLiteral("lblDeliveryWarning"));
    deliveryWarning_->setWordWrap(true);
    deliveryWarning_->setMargin(6);
    deliveryWarning_->setStyleSheet(QStringLiteral("QLabel { background: #fff3b0; color: #000000; }"));
    // Delivery is taken to work until deliveryStopped() is called; a hidden label takes no room in
    // the layout.
    deliveryWarning_->hide();
    column->addWidget(deliveryWarning_);
    auto* split = new QSplitter(central);
    // The stretch of 1 gives all spare height to the logs, so the warning takes only what its text
    // needs.
    column->addWidget(split, 1);
    log_ = new QPlainTextEdit(split);
    log_->setReadOnly(true);
    log_->setObjectName(QStringLiteral("txtCallbackLog"));
    commandSets_ = new QPlainTextEdit(split);
    commandSets_->setReadOnly(true);
    commandSets_->setObjectName(QStringLiteral("txtCommandSets"));
    commandSets_->setPlaceholderText(QStringLiteral("Command sets sent to the controllers"));
    setCentralWidget(central);
    resize(960, 320);
}

// The label keeps its fixed text; the reason goes to the log only, with one line for each call.
void HostWindow::deliveryStopped(const QString& reason)
{
    deliveryWarning_->show();
    appendLog(kDeliveryWarning + QStringLiteral(" ") + reason);
}

void HostWindow::deliveryResumed()
{
    deliveryWarning_->hide();
    appendLog(QStringLiteral("Changes of other workstations arrive again."));
}

void HostWindow::appendLog(const QString& line)
{
    log_->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + line);
}

void HostWindow::logHelpRequest(int32_t helpContext) { appendLog(QStringLiteral("ShowHelp(%1)").arg(helpContext)); }

QString HostWindow::logText() const { return log_->toPlainText(); }

void HostWindow::appendCommandSets(const QStringList& lines)
{
    // Taken once, so that all lines of a batch carry the same time even if the second changes
    // between them.
    const QString at = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
    // An empty batch still leaves a line, which tells it apart from no batch at all.
    if (lines.isEmpty()) commandSets_->appendPlainText(at + QStringLiteral("  Batch without command sets"));
    for (const QString& line : lines) commandSets_->appendPlainText(at + QStringLiteral("  ") + line);
}

// With no hook set the window simply closes; a hook that answers false keeps it open.
void HostWindow::closeEvent(QCloseEvent* event)
{
    if (onCloseRequested && !onCloseRequested()) {
        appendLog(QStringLiteral("The component is busy and cannot close now."));
        event->ignore();
        return;
    }
    event->accept();
}

// The window has no Qt parent, so this object owns it and deletes it.
HostParent::HostParent() : window_(new HostWindow) {}

// The QPointer turns null if the window was destroyed earlier, and deleting null does nothing.
HostParent::~HostParent() { delete window_.data(); }

void HostParent::Callback(const QString& component, int32_t id, const QString& operation, const QString& data)
{
    if (window_)
        window_->appendLog(QStringLiteral("Callback(\"%1\", %2, \"%3\", \"%4\")").arg(component).arg(id).arg(operation, data));
    // Logged first, so the closing is on record before the handler runs. Case is ignored in both
    // names, the id must be 0, and data is not looked at.
    if (component.compare(QStringLiteral("TESSIVAR"), Qt::CaseInsensitive) == 0 && id == 0 &&
        operation.compare(QStringLiteral("Close"), Qt::CaseInsensitive) == 0 && onComponentClosed)
        onComponentClosed();
}

} // namespace host
