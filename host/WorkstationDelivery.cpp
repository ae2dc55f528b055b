#include "host/WorkstationDelivery.h"

#include "host/StandInHost.h"

#include <algorithm>

namespace host {

namespace {
constexpr int kNotifiedPollInterval = 5000;   // ms

bool connectionGone(const platform::ComError& e)
{
    return e.Number() == platform::errnum::ConnectionFailure || e.Number() == platform::errnum::ObjectClosed;
}
} // namespace

bool SessionAnswers(adodb::Connection& connection)
{
    if (connection.State() != adodb::ObjectState::adStateOpen) return false;
    try {
        connection.ExecuteScalar(QStringLiteral("select 1"));
        return true;
    } catch (const platform::ComError& e) {
        return !connectionGone(e);
    }
}

WorkstationDelivery::WorkstationDelivery(StandInHost& host, int pollInterval)
    : host_(host), connection_(adodb::Connection::Create()), pollInterval_(pollInterval)
{
    connection_->Open(host.connectionString());
    poll_.setInterval(pollInterval_);
    connect(&poll_, &QTimer::timeout, this, [this] { deliverPending(); });
    reopenTimer_.setSingleShot(true);
    connect(&reopenTimer_, &QTimer::timeout, this, [this] { reopen(); });
}

WorkstationDelivery::~WorkstationDelivery() = default;

void WorkstationDelivery::start()
{
    if (started_) return;
    lastEvent_ = connection_->ExecuteScalar(QStringLiteral("select coalesce(max(SoftwareEventId), 0) from HostSoftwareEvents")).toLongLong();
    lastSync_ = connection_->ExecuteScalar(QStringLiteral("select coalesce(max(SyncId), 0) from HostSyncData")).toLongLong();
    started_ = true;
    notified_ = subscribe();
    // With notifications a slow read still runs, so that a notification missed delays the rows only
    // for a while.
    poll_.setInterval(notified_ ? kNotifiedPollInterval : pollInterval_);
    poll_.start();
}

bool WorkstationDelivery::subscribe()
{
    // A notification only says that something was written: the rows are read as on SQLite, so that a
    // notification lost or merged with another never loses a row.
    return connection_->Subscribe(
        QString::fromLatin1(Channel), this,
        [this] {
            // Handed over after the current event, never inside the call that wrote the row.
            QTimer::singleShot(0, this, [this] { deliverPending(); });
        },
        // The read meets the ended session and opens a new one.
        [this] { deliverPending(); });
}

void WorkstationDelivery::stop()
{
    started_ = false;
    poll_.stop();
    reopenTimer_.stop();
}

void WorkstationDelivery::deliverPending()
{
    // While the session is lost the reopen reads the rows.
    if (!started_ || lost_) return;
    if (delivering_) {
        again_ = true;
        return;
    }
    delivering_ = true;
    QString lostBecause;
    try {
        deliverRows();
    } catch (const platform::ComError& e) {
        if (notified_ && connectionGone(e))
            lostBecause = e.Description().isEmpty() ? QStringLiteral("The connection to the database was lost.") : e.Description();
        else
            // The database is out of reach for now: the rows are delivered at the next chance.
            qWarning("Messages between workstations not read: %s", qPrintable(e.Description()));
    }
    delivering_ = false;
    if (!lostBecause.isEmpty()) sessionLost(lostBecause);
}

void WorkstationDelivery::sessionLost(const QString& reason)
{
    // The subscription ended with the session (a server restart, an administrator): a new session
    // subscribes again and reads the rows written meanwhile by their ids, so none is lost or handed
    // over twice.
    lost_ = true;
    poll_.stop();
    reopenWait_ = ShortestReopenWait;
    qWarning("Messages between workstations not read: %s", qPrintable(reason));
    if (onStopped) onStopped(reason);
    reopen();
}

void WorkstationDelivery::reopen()
{
    if (!started_ || !lost_) return;
    try {
        connection_->Close();
        connection_->Open(host_.connectionString());
        subscribe();
    } catch (const platform::ComError&) {
        // The server is still away.
        connection_->Close();
        reopenTimer_.start(reopenWait_);
        reopenWait_ = std::min(reopenWait_ * 2, LongestReopenWait);
        return;
    }
    lost_ = false;
    qWarning("Messages between workstations are read again");
    // What ended this session most likely ended the host's own too.
    host_.ReopenIfLost();
    if (onResumed) onResumed();
    poll_.start();
    deliverPending();
}

void WorkstationDelivery::deliverRows()
{
    do {
        again_ = false;
        // Each table by its key, which is indexed: an idle workstation reads one row range of each.
        const auto events = connection_->Execute(
            QStringLiteral("select SoftwareEventId, EventNumber, EventText from HostSoftwareEvents"
                           " where SoftwareEventId > ? order by SoftwareEventId"),
            {lastEvent_}).ReadAll();
        const auto messages = connection_->Execute(
            QStringLiteral("select SyncId, Component, Action, Data, Sender from HostSyncData where SyncId > ? order by SyncId"),
            {lastSync_}).ReadAll();
        for (const QVariantList& row : events) {
            if (!started_) break;
            lastEvent_ = row.value(0).toLongLong();
            if (onSoftwareEvent) onSoftwareEvent(row.value(1).toInt(), row.value(2).toString());
        }
        for (const QVariantList& row : messages) {
            if (!started_) break;
            lastSync_ = row.value(0).toLongLong();
            if (onSyncData) onSyncData(row.value(1).toString(), row.value(2).toInt(), row.value(3).toString(), row.value(4).toString());
        }
    } while (again_ && started_);
}

} // namespace host
