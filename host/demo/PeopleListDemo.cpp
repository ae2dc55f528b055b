// Demo credentials of the site's persons, the unassigned and the guest owner, their functions, and the
// door access events that give the credential list its last access and last door.
#include "host/Registrars.h"
#include "host/SchemaWords.h"

#include <QDateTime>

namespace host {
namespace {

void exec(adodb::Connection& c, const char* sql, const QVariantList& params = {}) { c.Execute(QString::fromUtf8(sql), params); }

struct DemoCredential {
    int32_t owner;
    int idf;
    QString description;
    bool activated;
    bool deactivated;
    QString comment;
    QVariant expires;   // null: no expiration
    bool tag, alert;
    QString stamp;
};

int32_t addCredential(adodb::Connection& c, const DemoCredential& d, int32_t cardNumber)
{
    const QVariant id = c.ExecuteScalar(
        QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription, HostIsActivated,"
                       " fDeactivated, HostStatusComment, HostExpirationUsed, HostExpirationDate, HostActivationDate,"
                       " fTagUser, fAlertUser, HostCardStamp, HostCardType, HostCardData, VorkaCode, KPCodeLength)"
                       " values (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning CredentialId"),
        {d.owner, d.idf, sql::storedText(d.description), d.activated ? 1 : 0, d.deactivated ? 1 : 0, sql::storedText(d.comment),
         d.expires.isNull() ? 0 : 1, d.expires, QDateTime(QDate(2024, 1, 2), QTime(8, 0)), d.tag ? 1 : 0, d.alert ? 1 : 0,
         sql::storedText(d.stamp), d.idf >= 2 ? 1 : 0, sql::storedText(d.idf >= 2 ? QString::number(cardNumber) : QString()),
         sql::storedText(d.idf >= 2 ? QStringLiteral("%1").arg(cardNumber, 12, 10, QLatin1Char('0')) : QString()),
         d.idf == 1 || d.idf >= 3 ? 4 : 0});
    return id.toInt();
}

void addFunction(adodb::Connection& c, int32_t credentialId, int function, int doorGroup)
{
    exec(c, "insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID) values (?, ?, ?, -1)",
         {credentialId, function, doorGroup});
}

void fillCredentials(adodb::Connection& c, const DemoOptions& options)
{
    // The persons the person filler made, in id order (templates excluded).
    QVector<int32_t> persons;
    auto rs = c.Execute(QStringLiteral("select HostUserId from Users where IsPersonTemplate = 0 order by HostUserId"));
    for (; !rs.EOF_(); rs.MoveNext()) persons.append(rs.Fields(0).toInt());
    rs.Close();

    uint32_t seed = 140u;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };

    const QDateTime now = QDateTime(QDate::currentDate(), QTime(0, 0));
    int32_t cardNumber = 40000;
    QVector<int32_t> withCards;
    auto add = [&](const DemoCredential& d) {
        const int32_t id = addCredential(c, d, ++cardNumber);
        if (d.idf > 0) {
            // Most cards open the site's doors; some also carry a second function.
            addFunction(c, id, 1, 1 + int(next(3)));
            if (next(5) == 0) addFunction(c, id, 20, 2);
            withCards.append(id);
        }
        return id;
    };

    const char* comments[] = {"", "", "", "Issued", "Replacement", "Lost once"};
    for (int32_t person : persons) {
        if (person % 4 == 0) continue;   // a quarter of the site carries nothing yet
        DemoCredential card{person, 2, QStringLiteral("Badge"), true, person % 23 == 0, QString::fromUtf8(comments[next(6)]),
                            person % 9 == 0 ? QVariant(now.addDays(30 + int(next(700)))) : QVariant(), person % 31 == 0,
                            person % 37 == 0, QStringLiteral("S%1").arg(person)};
        add(card);
        if (person % 5 == 0) add({person, 3, QStringLiteral("Badge and PIN"), person % 10 != 0, false, QString(), QVariant(),
                                  false, false, QString()});
        if (person % 17 == 0) add({person, 0, QStringLiteral("Parking permit"), false, false, QString(), QVariant(), false,
                                   false, QString()});
    }
    const int spare = options.small ? 3 : 12;
    for (int i = 0; i < spare; ++i)
        add({-1, 2, QStringLiteral("Spare card %1").arg(i + 1), i % 3 != 0, false, QString(), QVariant(), false, false, QString()});
    for (int i = 0; i < spare / 2; ++i)
        add({-2, 2, QStringLiteral("Visitor pass %1").arg(i + 1), true, false, QStringLiteral("Visitor"),
             QVariant(now.addDays(1 + i)), false, false, QString()});

    // Access events of the last weeks at the site's doors (three controllers, four doors each); a few
    // were reported by a door the controller does not name.
    const int events = options.small ? 2 : 6;
    for (int32_t id : withCards) {
        if (next(3) == 0) continue;
        for (int e = 0; e < events; ++e) {
            const int controller = 1 + int(next(3));
            const QVariant door = next(20) == 0 ? QVariant() : QVariant(1 + int(next(4)));
            exec(c, "insert into HostAccessEvents (CredentialId, ControllerId, DoorIndex, EventTime, Granted) values (?, ?, ?, ?, ?)",
                 {id, controller, door, now.addSecs(-qint64(next(30 * 24 * 3600))), next(15) == 0 ? 0 : 1});
        }
    }
}

// After the persons (10) and the site (2), before the operators' lists (1000).
const DemoFiller credentials{140, fillCredentials};

} // namespace
} // namespace host
