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
    // After a lost session: the first reopen is tried at once, the next after the shortest wait, each
    // wait twice the one before up to the longest, for as long as the server stays away.
    static constexpr int ShortestReopenWait = 125;    // ms
    static constexpr int LongestReopenWait = 1000;    // ms

    // Opens its own connection to the host's database.
    explicit WorkstationDelivery(StandInHost& host, int pollInterval = DefaultPollInterval);
    ~WorkstationDelivery() override;

    std::function<void(int32_t eventNumber, const QString& text)> onSoftwareEvent;
    std::function<void(const QString& component, int32_t action, const QString& data, const QString& sender)> onSyncData;
    // The delivery has lost its session to the server and cannot read the other workstations' changes;
    // reason is the database's own text.
    std::function<void(const QString& reason)> onStopped;
    // The delivery reads again, on a new session; told before the rows written meanwhile are handed
    // over, so that the workstation's other connections can be brought back first.
    std::function<void()> onResumed;

    // The rows present now count as delivered; from here on new rows are handed over.
    void start();
    void stop();
    // Reads and hands over the rows written since the last delivery. Runs from the event loop; a call
    // made while one is handing over rows (a box opened by a receiver) is taken up when it returns.
    void deliverPending();
    bool usesNotifications() const { return notified_; }
    // False from a lost session until the delivery reads again.
    bool reading() const { return !lost_; }

private:
    void deliverRows();
    bool subscribe();
    void sessionLost(const QString& reason);
    void reopen();

    StandInHost& host_;
    adodb::ConnectionPtr connection_;
    QTimer poll_;
    QTimer reopenTimer_;
    int pollInterval_;
    int reopenWait_ = ShortestReopenWait;
    bool notified_ = false;
    bool started_ = false;
    bool delivering_ = false;
    bool again_ = false;
    bool lost_ = false;
    qlonglong lastEvent_ = 0;
    qlonglong lastSync_ = 0;
};

// Whether the connection's session still answers the server: false when it is closed or the server has
// ended it. Runs a statement, so only for a connection that has no transaction open.
bool SessionAnswers(adodb::Connection& connection);

} // namespace host
