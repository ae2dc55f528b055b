/*
 * Gathers what the static registrar objects announce: schema steps, procedures, message texts and
 * demo fillers. The constructors append to the lists while the program's statics are built; the
 * functions further down read them later. All of these but procedures sort their result, because
 * the order of registration depends on the order in which the files' statics are built.
 */
#include "host/Registrars.h"

#include <QHash>
#include <QtGlobal>
#include <algorithm>

namespace host {

// Function-local lists: the registrars are static objects of many files, constructed in no fixed order.
namespace {
QVector<const Migration*>& migrationList()
{
    static QVector<const Migration*> list;
    return list;
}
QVector<std::pair<QString, adodb::ProcedureFn>>& procedureList()
{
    static QVector<std::pair<QString, adodb::ProcedureFn>> list;
    return list;
}
QVector<MessageText>& messageList()
{
    static QVector<MessageText> list;
    return list;
}
QVector<std::pair<int, std::function<void(adodb::Connection&, const DemoOptions&)>>>& fillerList()
{
    static QVector<std::pair<int, std::function<void(adodb::Connection&, const DemoOptions&)>>> list;
    return list;
}
} // namespace

Migration::Migration(int version, QString name, std::function<void(adodb::Connection&)> apply)
    : version(version), name(std::move(name)), apply(std::move(apply))
{
    // The list keeps the address, so a Migration has to live as long as the list is read, as a
    // static does.
    migrationList().append(this);
}

Procedure::Procedure(QString name, adodb::ProcedureFn fn) { procedureList().append({std::move(name), std::move(fn)}); }

Messages::Messages(std::initializer_list<MessageText> texts)
{
    for (const auto& t : texts) messageList().append(t);
}

DemoFiller::DemoFiller(int order, std::function<void(adodb::Connection&, const DemoOptions&)> fill)
{
    fillerList().append({order, std::move(fill)});
}

const QVector<const Migration*>& migrations()
{
    auto& list = migrationList();
    // Sorts the shared list in place and hands out a reference to it. Equal versions become
    // neighbours, which CreateOrUpgradeSchema needs for its duplicate check.
    std::stable_sort(list.begin(), list.end(), [](const Migration* a, const Migration* b) { return a->version < b->version; });
    return list;
}

QVector<std::pair<QString, adodb::ProcedureFn>> procedures() { return procedureList(); }

// Each text is compared with the first one of its number, and a number is listed once: texts A, A,
// B, B under 5 give a single 5.
QVector<int32_t> conflictingMessageIds()
{
    QVector<int32_t> result;
    QHash<int32_t, const char*> first;
    for (const auto& t : messageList()) {
        auto it = first.constFind(t.id);
        if (it == first.constEnd())
            first.insert(t.id, t.text);
        else if (qstrcmp(*it, t.text) != 0 && !result.contains(t.id))
            result.append(t.id);
    }
    std::sort(result.begin(), result.end());
    return result;
}

QVector<MessageText> messageTexts()
{
    // One text per number: the first registration wins, a second one is a mistake worth seeing.
    QVector<MessageText> result;
    // Maps a number to its position in result, so the sort by number has to wait until the loop is
    // done.
    QHash<int32_t, int> seen;
    for (const auto& t : messageList()) {
        auto it = seen.constFind(t.id);
        if (it != seen.constEnd()) {
            if (qstrcmp(result[*it].text, t.text) != 0)
                qWarning("Message %d is registered twice with different texts; the first one is kept", int(t.id));
            continue;
        }
        seen.insert(t.id, result.size());
        result.append(t);
    }
    std::sort(result.begin(), result.end(), [](const MessageText& a, const MessageText& b) { return a.id < b.id; });
    return result;
}

QVector<std::pair<int, std::function<void(adodb::Connection&, const DemoOptions&)>>> demoFillers()
{
    // A copy, so sorting leaves the shared list as it was; fillers of equal order keep their order
    // of registration.
    auto list = fillerList();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return list;
}

} // namespace host
