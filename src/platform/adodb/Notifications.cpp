// Notifications between the sessions of one database, where the engine has them.
#include "platform/adodb/Adodb.h"
#include "platform/adodb/AdodbPrivate.h"

#include <QObject>
#include <QSqlDriver>
#include <QSqlError>

namespace adodb {

namespace {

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

bool Connection::Subscribe(const QString& channel, QObject* context, std::function<void()> fn)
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
    return true;
}

void Connection::Notify(const QString& channel)
{
    const QString name = checkedChannel(channel);
    if (engine() != Engine::PostgreSQL) return;
    Execute(QStringLiteral("NOTIFY ") + name);
}

} // namespace adodb
