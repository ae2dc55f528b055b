#pragma once
// Delivery of the host's software events and sync messages to every running workstation of the
// database, the sender included. Each workstation hands over, in the order they were written, the rows
// after the last it delivered, starting after those present when it started, always from the event
// loop. On PostgreSQL the writer notifies a channel with its commit; on SQLite each workstation reads the
// two tables at an interval.
#include "platform/adodb/Adodb.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace host {

class StandInHost;

class WorkstationDelivery : public QObject {
    Q_OBJECT
public:
    // The channel that the host notifies after writing a row of either table.
    static constexpr const char* Channel = "tessivar_delivery";
    static constexpr int DefaultPollInterval = 250;   // ms, SQLite

    // Opens its own connection to the host's database.
    explicit WorkstationDelivery(const StandInHost& host, int pollInterval = DefaultPollInterval);
    ~WorkstationDelivery() override;

    std::function<void(int32_t eventNumber, const QString& text)> onSoftwareEvent;
    std::function<void(const QString& component, int32_t action, const QString& data, const QString& sender)> onSyncData;

    // The rows present now count as delivered; from here on new rows are handed over.
    void start();
    void stop();
    // Reads and hands over the rows written since the last delivery. Runs from the event loop; a call
    // made while one is handing over rows (a box opened by a receiver) is taken up when it returns.
    void deliverPending();
    bool usesNotifications() const { return notified_; }

private:
    void deliverRows();

    adodb::ConnectionPtr connection_;
    QTimer poll_;
    int pollInterval_;
    bool notified_ = false;
    bool started_ = false;
    bool delivering_ = false;
    bool again_ = false;
    qlonglong lastEvent_ = 0;
    qlonglong lastSync_ = 0;
};

} // namespace host
