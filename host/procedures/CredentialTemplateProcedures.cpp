// Stored procedures of the credential templates: a new credential made from a template, and the list of
// templates the template picker shows.
#include "host/Registrars.h"
#include "host/SchemaWords.h"

#include <QHash>
#include <QStringList>

namespace host {

namespace {

// Columns a credential made from a template gets from the call or sets afresh; every other column is the
// template's.
const QStringList& ownColumns()
{
    static const QStringList columns = {
        QStringLiteral("credentialid"),     QStringLiteral("hostuserid"),       QStringLiteral("kpcode"),
        QStringLiteral("vorkacode"),        QStringLiteral("hostcarddata"),     QStringLiteral("hostcardstamp"),
        QStringLiteral("istemplate"),       QStringLiteral("isdefaulttemplate"), QStringLiteral("templateid"),
        QStringLiteral("islinked"),         QStringLiteral("linkedtemplateid"), QStringLiteral("linknew"),
        QStringLiteral("issuecontrolcount"), QStringLiteral("printcontrolcount"), QStringLiteral("printcontrolattempts"),
    };
    return columns;
}

// The template columns a new credential copies, as a list for SQL: the table's columns once per
// database (a batch makes thousands of credentials in a row).
QString copiedColumns(adodb::Connection& c)
{
    static QHash<QString, QString> lists;
    const QString key = c.connectionName() + QLatin1Char('|') + c.ConnectionString();
    auto it = lists.find(key);
    if (it != lists.end()) return it.value();
    auto probe = c.Execute(QStringLiteral("select * from UserCredentials where 1 = 0"));
    QStringList copied;
    for (int i = 0; i < probe.FieldCount(); ++i) {
        const QString name = probe.FieldName(i);
        if (!ownColumns().contains(name.toLower())) copied << name;
    }
    probe.Close();
    return lists.insert(key, copied.join(QStringLiteral(", "))).value();
}

// SQLite copies the rows an INSERT … SELECT reads from its own target table through a temporary table,
// made and dropped again on every call, which costs more than the copy (a batch makes thousands of
// credentials in a row). There the template's rows are read first and written back by value: the same
// rows, in the same order. The new credential's id, or 0 when there is no such template.
int32_t copyByValue(adodb::Connection& c, int32_t fromId, const QString& list, const QVariantList& own)
{
    const QVector<QVariantList> found = c.ExecuteRows(
        QStringLiteral("select LinkNew, %1 from UserCredentials where CredentialId = ? and IsTemplate = 1").arg(list), {fromId});
    if (found.isEmpty()) return 0;
    const bool linkNew = found[0][0].toInt() != 0;
    QVariantList values = found[0].mid(1);
    values << own << 0 << 0 << fromId << (linkNew ? 1 : 0) << (linkNew ? fromId : 0) << 0 << 0 << 0 << 0;
    QString marks = QStringLiteral("?");
    for (int i = 1; i < values.size(); ++i) marks += QStringLiteral(", ?");
    const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (%1, HostUserId, KPCode, VorkaCode, HostCardData,"
                                                      " HostCardStamp, IsTemplate, IsDefaultTemplate, TemplateID, IsLinked,"
                                                      " LinkedTemplateId, LinkNew, IssueControlCount, PrintControlCount,"
                                                      " PrintControlAttempts) values (%2) returning CredentialId")
                                           .arg(list, marks),
                                       values)
                           .toInt();
    // The functions by id, each with its controller rows (none: a function without controllers).
    const QVector<QVariantList> rows = c.ExecuteRows(QStringLiteral("select f.CredentialFunctionId, f.Function, f.HostZone, f.MasterDoorGroupID,"
                                              " p.CredentialFunctionId, p.ControllerID, p.Zone, p.EntryFlags, p.DeadmanTime"
                                              " from UserCredentialFunctions f left join PanelCredentials p"
                                              " on p.CredentialFunctionId = f.CredentialFunctionId"
                                              " where f.CredentialId = ? order by f.CredentialFunctionId, p.ControllerID"),
                               {fromId});
    QVariant templateFunction;
    int32_t newFunction = 0;
    for (const QVariantList& row : rows) {
        if (row[0] != templateFunction) {
            templateFunction = row[0];
            newFunction = c.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                         " MasterDoorGroupID) values (?, ?, ?, ?) returning CredentialFunctionId"),
                                          {id, row[1], row[2], row[3]})
                              .toInt();
        }
        if (row[4].isNull()) continue;   // no controller rows
        c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags, DeadmanTime)"
                                 " values (?, ?, ?, ?, ?)"),
                  {newFunction, row[5], row[6], row[7], row[8]});
    }
    return id;
}

// qrv_CreateUserCredentialFromTemplate(FromId, NewId out, HostUserId, KPCode, VorkaCode, CardData, CardRef):
// a new credential with the template's settings, functions and controller rows, owned by HostUserId, with
// the codes given (the card reference is the card's stamp). It is linked to the template when the
// template links new credentials. NewId is 0 when there is no such template.
adodb::Recordset createUserCredentialFromTemplate(adodb::ProcedureCall& call)
{
    auto& c = call.connection;
    const int32_t fromId = call.arg(0).toInt();
    call.setOutput(1, 0);
    const QString list = copiedColumns(c);
    auto text = [&](int i) { return QVariant(sql::storedText(call.arg(i).toString())); };
    if (c.engine() == adodb::Engine::SQLite) {
        const int32_t id = copyByValue(c, fromId, list, {call.arg(2).toInt(), text(3), text(4), text(5), text(6)});
        call.setOutput(1, id);
        return adodb::Recordset();
    }
    const QVariant newId = c.ExecuteScalar(
        QStringLiteral("insert into UserCredentials (%1, HostUserId, KPCode, VorkaCode, HostCardData, HostCardStamp,"
                       " IsTemplate, IsDefaultTemplate, TemplateID, IsLinked, LinkedTemplateId, LinkNew,"
                       " IssueControlCount, PrintControlCount, PrintControlAttempts)"
                       " select %1, ?, ?, ?, ?, ?, 0, 0, CredentialId, case when LinkNew <> 0 then 1 else 0 end,"
                       " case when LinkNew <> 0 then CredentialId else 0 end, 0, 0, 0, 0"
                       " from UserCredentials where CredentialId = ? and IsTemplate = 1 returning CredentialId")
            .arg(list),
        {call.arg(2).toInt(), text(3), text(4), text(5), text(6), fromId});
    if (newId.isNull()) return adodb::Recordset();   // no such template
    const int32_t id = newId.toInt();
    // The functions and their controller rows in two statements, whatever their number: the new functions
    // are inserted in the template's order, so the n-th function of each (by id) is a pair.
    c.Execute(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                             " select ?, Function, HostZone, MasterDoorGroupID from UserCredentialFunctions"
                             " where CredentialId = ? order by CredentialFunctionId"),
              {id, fromId});
    c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags, DeadmanTime)"
                             " select n.CredentialFunctionId, p.ControllerID, p.Zone, p.EntryFlags, p.DeadmanTime"
                             " from (select CredentialFunctionId, row_number() over (order by CredentialFunctionId) as k"
                             " from UserCredentialFunctions where CredentialId = ?) n"
                             " inner join (select CredentialFunctionId, row_number() over (order by CredentialFunctionId) as k"
                             " from UserCredentialFunctions where CredentialId = ?) t on t.k = n.k"
                             " inner join PanelCredentials p on p.CredentialFunctionId = t.CredentialFunctionId"),
              {id, fromId});
    call.setOutput(1, id);
    return adodb::Recordset();
}

// qrv_FetchCredentialTemplateList: one row per credential template, by id, with the number of credentials
// linked to it and its default flag.
adodb::Recordset fetchCredentialTemplateList(adodb::ProcedureCall& call)
{
    auto rs = call.connection.Execute(QStringLiteral(
        "select t.CredentialId, t.IDF, t.HostDescription,"
        " (select count(*) from UserCredentials l where l.IsTemplate = 0 and l.IsLinked = 1"
        " and l.LinkedTemplateId = t.CredentialId) as HasLinkedCredentials, t.IsDefaultTemplate"
        " from UserCredentials t where t.IsTemplate = 1 order by t.CredentialId"));
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

const Procedure createFromTemplate{QStringLiteral("qrv_CreateUserCredentialFromTemplate"), createUserCredentialFromTemplate};
const Procedure templateList{QStringLiteral("qrv_FetchCredentialTemplateList"), fetchCredentialTemplateList};

} // namespace

} // namespace host
