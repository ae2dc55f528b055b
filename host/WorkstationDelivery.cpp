#include "host/WorkstationDelivery.h"

#include "host/StandInHost.h"

namespace host {

namespace {
constexpr int kNotifiedPollInterval = 5000;   // ms
}

WorkstationDelivery::WorkstationDelivery(const StandInHost& host, int pollInterval)
    : connection_(adodb::Connection::Create()), pollInterval_(pollInterval)
{
    connection_->Open(host.connectionString());
    poll_.setInterval(pollInterval_);
    connect(&poll_, &QTimer::timeout, this, [this] { deliverPending(); });
}

WorkstationDelivery::~WorkstationDelivery() = default;

void WorkstationDelivery::start()
{
    if (started_) return;
    lastEvent_ = connection_->ExecuteScalar(QStringLiteral("select coalesce(max(SoftwareEventId), 0) from HostSoftwareEvents")).toLongLong();
    lastSync_ = connection_->ExecuteScalar(QStringLiteral("select coalesce(max(SyncId), 0) from HostSyncData")).toLongLong();
    started_ = true;
    // A notification only says that something was written: the rows are read as on SQLite, so that a
    // notification lost or merged with another never loses a row.
    notified_ = connection_->Subscribe(QString::fromLatin1(Channel), this, [this] {
        // Handed over after the current event, never inside the call that wrote the row.
        QTimer::singleShot(0, this, [this] { deliverPending(); });
    });
    // With notifications a slow read still runs, so that a notification missed (a lost session) delays
    // the rows only for a while.
    poll_.setInterval(notified_ ? kNotifiedPollInterval : pollInterval_);
    poll_.start();
}

void WorkstationDelivery::stop()
{
    started_ = false;
    poll_.stop();
}

void WorkstationDelivery::deliverPending()
{
    if (!started_) return;
    if (delivering_) {
        again_ = true;
        return;
    }
    delivering_ = true;
    try {
        deliverRows();
    } catch (const platform::ComError& e) {
        // The database is out of reach for now: the rows are delivered at the next chance.
        qWarning("Messages between workstations not read: %s", qPrintable(e.Description()));
    }
    delivering_ = false;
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
