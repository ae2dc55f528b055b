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
