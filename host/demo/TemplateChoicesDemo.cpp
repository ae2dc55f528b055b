// The demo site's choice of credential templates for new credentials, beside the built-in one and the
// card template of batch enrolment: a contractor badge whose activation and expiration follow the day it
// is issued, a two-building card with a function on two controllers, and a visitor badge under issue and
// print control; and the relative-time shortcuts that the editor's list beside "Activate:" offers.
#include "host/Registrars.h"

#include <QDateTime>

namespace host {
namespace {

void fillShortcuts(adodb::Connection& c)
{
    auto rs = c.Execute(QStringLiteral("select count(*) from TSCredentialRelativetimes"));
    if (!rs.EOF_() && rs.Fields(0).toInt() > 0) return;
    rs.Close();
    // Interval 1 is a time of day today, 2 to 5 a number of days, weeks, months or years from now.
    const struct { int interval; const char* offset; const char* display; } shortcuts[] = {
        {1, "07:00", "Today at 07:00"}, {2, "1", "Tomorrow"},          {3, "1", "In one week"},
        {2, "30", "In 30 days"},        {4, "6", "In six months"},     {5, "1", "In one year"},
    };
    int index = 0;
    for (const auto& s : shortcuts)
        c.Execute(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display)"
                                 " values (?, ?, ?, ?)"),
                  {++index, s.interval, QString::fromUtf8(s.offset), QString::fromUtf8(s.display)});
}

bool templateExists(adodb::Connection& c, const QString& description)
{
    auto rs = c.Execute(QStringLiteral("select CredentialId from UserCredentials where IsTemplate = 1"
                                       " and lower(HostDescription) = lower(?)"),
                        {description});
    return !rs.EOF_();
}

// A card template with its own settings (assignments of UserCredentials columns, fixed texts of this file)
// and, when doorGroup is above 0, function 1 on that door group.
int32_t addTemplate(adodb::Connection& c, const QString& description, int badgeTemplate, const char* settings, int doorGroup)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                                      " HostIsActivated, HostCardType, HostBadgeTemplate, HostActivationDate,"
                                                      " HostExpirationDate) values (0, 1, 2, ?, 1, 1, ?, ?, ?) returning CredentialId"),
                                       {description, badgeTemplate, now, now})
                           .toInt();
    if (settings && *settings)
        c.Execute(QStringLiteral("update UserCredentials set %1 where CredentialId = ?").arg(QLatin1String(settings)), {id});
    if (doorGroup > 0)
        c.Execute(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                                 " values (?, 1, ?, -1)"),
                  {id, doorGroup});
    return id;
}

void fillTemplates(adodb::Connection& c, const DemoOptions& options)
{
    // The tests' small site keeps to the rows each test arranges itself.
    if (options.small) return;
    fillShortcuts(c);

    const struct { const char* description; int badgeTemplate; const char* settings; } withSettings[] = {
        // Active from 07:00 of the day it is made, expiring 30 days later: the first and fourth shortcuts.
        {"Contractor Badge (30 days)", 1,
         "HostActivationInterval = 1, HostActivationOffset = '07:00', HostExpirationUsed = 1,"
         " HostExpirationInterval = 2, HostExpirationOffset = '30'"},
        // Three issues and two confirmed prints at most, each print confirmed by the operator.
        {"Visitor Badge (controlled)", 2,
         "IssueControlEnable = 1, IssueControlMax = 3, PrintControlEnable = 1, PrintControlMax = 2,"
         " PrintControlConfirmation = 1"},
    };
    for (const auto& t : withSettings)
        if (!templateExists(c, QString::fromUtf8(t.description)))
            addTemplate(c, QString::fromUtf8(t.description), t.badgeTemplate, t.settings, 2);

    // Unlock Zone on the front doors of two controllers: one function, a controller row each.
    const QString twoBuildings = QStringLiteral("Main Entrance and Warehouse");
    if (!templateExists(c, twoBuildings)) {
        const int32_t id = addTemplate(c, twoBuildings, 1, "", 0);
        const int32_t function = c.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function,"
                                                                " HostZone, MasterDoorGroupID) values (?, 30, -1, -1)"
                                                                " returning CredentialFunctionId"),
                                                 {id})
                                     .toInt();
        for (int controller : {1, 2})
            c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags,"
                                     " DeadmanTime) values (?, ?, 1, 0, 0)"),
                      {function, controller});
    }
}

// After the card template of batch enrolment (155), which looks for a card template of its own.
const DemoFiller templateChoices{156, fillTemplates};

} // namespace
} // namespace host
