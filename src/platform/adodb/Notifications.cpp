// Notifications between the sessions of one database, where the engine has them.
#include "platform/adodb/Adodb.h"
#include "platform/adodb/AdodbPrivate.h"

#include <QObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>

namespace adodb {

namespace {

constexpr int kSessionWatchInterval = 200;   // ms

// Channel names are identifiers of the engine: only letters, digits and underscores, so that the name
// can stand in the statement as it is.
QString checkedChannel(const QString& channel)
{
    bool plain = !channel.isEmpty();
    for (const QChar ch : channel)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != QLatin1Char('_')) plain = false;
    if (!plain)
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("Invalid notification channel name"),
                                 QStringLiteral("adodb.Connection"));
    return channel.toLower();
}

} // namespace

bool Connection::Subscribe(const QString& channel, QObject* context, std::function<void()> fn,
                           std::function<void()> onSessionLost)
{
    const QString name = checkedChannel(channel);
    if (engine() != Engine::PostgreSQL) return false;
    QSqlDriver* driver = database().driver();
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications)) return false;
    if (!driver->subscribedToNotifications().contains(name) && !driver->subscribeToNotification(name))
        throw platform::ComError(platform::errnum::DatabaseError,
                                 QStringLiteral("The notifications of the channel cannot be received: ") +
                                     driver->lastError().text(),
                                 QStringLiteral("adodb.Connection"));
    QObject::connect(driver, qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(&QSqlDriver::notification),
                     context, [name, fn = std::move(fn)](const QString& received, QSqlDriver::NotificationSource, const QVariant&) {
                         if (received.compare(name, Qt::CaseInsensitive) == 0) fn();
                     });
    if (onSessionLost) {
        // The driver reads the session's socket whenever the server sends something, to take the
        // notifications, so the client library learns at once when the server ends the session (its
        // last message and the closed socket). Asking the library costs no statement; the watch lives
        // with the driver, that is with this session.
        auto* watch = new QTimer(driver);
        watch->setInterval(kSessionWatchInterval);
        const std::weak_ptr<Connection> self = weak_from_this();
        QObject::connect(watch, &QTimer::timeout, context, [self, watch, context, onSessionLost = std::move(onSessionLost)] {
            const auto c = self.lock();
            if (!c || !c->d->open || !c->d->sessionLost()) return;
            watch->stop();
            // After this timer's own event: the caller may close the connection, and the watch with it.
            QTimer::singleShot(0, context, onSessionLost);
        });
        watch->start();
    }
    return true;
}

void Connection::Notify(const QString& channel)
{
    const QString name = checkedChannel(channel);
    if (engine() != Engine::PostgreSQL) return;
    Execute(QStringLiteral("NOTIFY ") + name);
}

} // namespace adodb
