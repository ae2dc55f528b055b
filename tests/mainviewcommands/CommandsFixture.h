/*
 * Collects what the command tests share: event texts phrased by a chosen workstation's host,
 * people written straight into the host database, and lookups of menu actions, list rows and
 * reported errors. Foreign hosts are created on first request and kept in others_, so asking twice
 * for workstation 2 gives the same host with the locks it holds. insertPerson tells the window
 * nothing, which lets tests take a new person's row as proof that the list was filled again.
 */
#pragma once
// The running main window with its menus, its person menu and the host's events, as an operator and
// other workstations drive it.
#include "mainviewinteraction/InteractionFixture.h"

#include "host/Operators.h"
#include "mainview/MainMenus.h"

#include <QAction>
#include <QMenu>

namespace commands_test {

using namespace interaction_test;

class CommandsTest : public InteractionTest {
protected:
    // Given this workstation's own number, the text comes from host itself, so the window meets it
    // as its own echo.
    QString eventText(int32_t code, int32_t objectId, int32_t workstation = 2)
    {
        // Only the text is wanted: the host is not asked to log anything.
        const auto raising = workstation == host->WorkstationId().toInt() ? host : otherHost(workstation);
        return raising->SoftwareEventText(code, QStringLiteral("Changed"), QStringLiteral("Person"), objectId,
                                                         QStringLiteral("Some One"), QDateTime::currentDateTime());
    }
    std::shared_ptr<host::StandInHost> otherHost(int32_t workstation)
    {
        if (!others_.contains(workstation))
            others_.insert(workstation, otherWorkstation(QStringLiteral("WS-%1").arg(workstation + 100), workstation));
        return others_.value(workstation);
    }
    int32_t insertPerson(const QString& last, const QString& first, int32_t groupId)
    {
        // The next id is taken by hand: with 815 as the highest, the new person gets 816.
        const int32_t id = hostDb().ExecuteScalar(QStringLiteral("select max(HostUserId) from Users")).toInt() + 1;
        hostDb().Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, IsPersonTemplate, TemplateName)"
                                        " values (?, ?, ?, '', 0, '')"),
                         {id, last, first});
        hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?)"), {id});
        // Group 1 was entered just above, so naming it must not insert the same membership twice.
        if (groupId != 1)
            hostDb().Execute(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (?, ?)"),
                             {groupId, id});
        return id;
    }
    QAction* tool(int index) { return menuItems(QStringLiteral("mnuToolchild")).value(index); }
    QList<QAction*> menuItems(const QString& prefix)
    {
        QList<QAction*> items;
        // The search stops at the first number without an action, so a gap in the numbering would
        // hide the items behind it.
        for (int i = 0;; ++i) {
            auto* item = window().findChild<QAction*>(prefix + QString::number(i));
            if (!item) break;
            items << item;
        }
        return items;
    }
    QStringList reports() { return reportedProcedures(boxes); }
    int rowCountOf(int32_t tag)
    {
        int n = 0;
        for (int i = 1; i <= people().ListItems().Count(); ++i)
            if (people().ListItems().Item(i).Tag().toInt() == tag) ++n;
        return n;
    }

    QMap<int32_t, std::shared_ptr<host::StandInHost>> others_;
};

} // namespace commands_test
