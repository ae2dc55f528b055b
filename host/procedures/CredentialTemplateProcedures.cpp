// Stored procedures of the credential templates: a new credential made from a template, and the list of
// templates the template picker shows.
#include "host/Registrars.h"
#include "host/SchemaWords.h"

#include <QHash>
#include <QStringList>

#include <optional>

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

// The two halves of the INSERT … SELECT that copies a template's credential row: the template columns a
// new credential copies come from the table's columns, read once per database (a batch makes thousands
// of credentials in a row).
struct CredentialCopy {
    QString insert, select;
    // The template's own values of the copy, after the call's (see TemplateValues).
    QString read;
};

CredentialCopy credentialCopy(adodb::Connection& c)
{
    static QHash<QString, CredentialCopy> copies;
    const QString key = c.connectionName() + QLatin1Char('|') + c.ConnectionString();
    auto it = copies.constFind(key);
    if (it != copies.constEnd()) return it.value();
    auto probe = c.Execute(QStringLiteral("select * from UserCredentials where 1 = 0"));
    QStringList copied;
    for (int i = 0; i < probe.FieldCount(); ++i) {
        const QString name = probe.FieldName(i);
        if (!ownColumns().contains(name.toLower())) copied << name;
    }
    probe.Close();
    const QString list = copied.join(QStringLiteral(", "));
    return copies
        .insert(key, {QStringLiteral("insert into UserCredentials (%1, HostUserId, KPCode, VorkaCode, HostCardData, HostCardStamp,"
                                     " IsTemplate, IsDefaultTemplate, TemplateID, IsLinked, LinkedTemplateId, LinkNew,"
                                     " IssueControlCount, PrintControlCount, PrintControlAttempts)")
                          .arg(list),
                      QStringLiteral("select %1, ?, ?, ?, ?, ?, 0, 0, CredentialId, case when LinkNew <> 0 then 1 else 0 end,"
                                     " case when LinkNew <> 0 then CredentialId else 0 end, 0, 0, 0, 0"
                                     " from UserCredentials where CredentialId = ? and IsTemplate = 1")
                          .arg(list),
                      QStringLiteral("select %1, CredentialId, case when LinkNew <> 0 then 1 else 0 end,"
                                     " case when LinkNew <> 0 then CredentialId else 0 end"
                                     " from UserCredentials where CredentialId = ? and IsTemplate = 1")
                          .arg(list)})
        .value();
}

// What a copy takes from a template, read by value: the credential's copied columns (then its own id and
// its link), its functions by id and their controller rows in function and controller order.
struct TemplateValues {
    QVariantList credential;
    QVector<QVariantList> functions;     // CredentialFunctionId, Function, HostZone, MasterDoorGroupID
    QVector<QVariantList> controllers;   // CredentialFunctionId, ControllerID, Zone, EntryFlags, DeadmanTime
};

// The template as last read on a connection, kept while the connection's write mark says that nothing
// can have changed it: a batch makes thousands of credentials from one template in one transaction. The
// copies' own rows leave the template as it was, so the mark taken after a copy keeps it too.
struct KeptTemplate {
    int32_t templateId = 0;
    adodb::Connection::WriteMark mark;
    TemplateValues values;
};

// The template's values, nothing when there is no such template.
std::optional<TemplateValues> readTemplate(adodb::Connection& c, const CredentialCopy& copy, int32_t fromId)
{
    const QVector<QVariantList> credential = c.ExecuteRows(copy.read, {fromId});
    if (credential.isEmpty()) return std::nullopt;
    TemplateValues values;
    values.credential = credential.first();
    values.functions = c.ExecuteRows(QStringLiteral("select CredentialFunctionId, Function, HostZone, MasterDoorGroupID"
                                                    " from UserCredentialFunctions where CredentialId = ? order by CredentialFunctionId"),
                                     {fromId});
    if (!values.functions.isEmpty())
        values.controllers = c.ExecuteRows(QStringLiteral("select f.CredentialFunctionId, p.ControllerID, p.Zone, p.EntryFlags, p.DeadmanTime"
                                                          " from UserCredentialFunctions f inner join PanelCredentials p"
                                                          " on p.CredentialFunctionId = f.CredentialFunctionId where f.CredentialId = ?"
                                                          " order by f.CredentialFunctionId, p.ControllerID"),
                                           {fromId});
    return values;
}

// SQLite: the copy written by value from the template's values, read once for as long as the connection
// keeps them true. The new credential's id, 0 when there is no such template.
int32_t copyByValue(adodb::Connection& c, const CredentialCopy& copy, int32_t fromId, const QVariantList& own)
{
    static QHash<QString, KeptTemplate> kept;
    const QString key = c.connectionName();
    const std::optional<adodb::Connection::WriteMark> before = c.CurrentWriteMark();
    auto it = kept.find(key);
    if (it != kept.end() && !(before && it->templateId == fromId && it->mark == *before)) {
        kept.erase(it);
        it = kept.end();
    }
    std::optional<TemplateValues> read;
    if (it == kept.end()) {
        read = readTemplate(c, copy, fromId);
        if (!read) return 0;
    }
    const TemplateValues& values = it != kept.end() ? it->values : *read;
    // The template's copied columns, the call's own values, then what the select of the copy sets afresh.
    const qsizetype copied = values.credential.size() - 3;
    QVariantList row = values.credential.mid(0, copied);
    row += own;
    row << 0 << 0 << values.credential[copied] << values.credential[copied + 1] << values.credential[copied + 2] << 0 << 0 << 0 << 0;
    const QVector<QVariant> made = c.InsertValues(copy.insert, {row}, QStringLiteral("CredentialId"));
    const int32_t id = made.value(0).toInt();
    if (!values.functions.isEmpty()) {
        QVector<QVariantList> functions;
        for (const QVariantList& f : values.functions) functions.append({id, f[1], f[2], f[3]});
        const QVector<QVariant> newFunctions =
            c.InsertValues(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"),
                           functions, QStringLiteral("CredentialFunctionId"));
        QHash<qlonglong, QVariant> newOf;
        for (qsizetype i = 0; i < values.functions.size(); ++i) newOf.insert(values.functions[i][0].toLongLong(), newFunctions.value(i));
        QVector<QVariantList> controllers;
        for (const QVariantList& p : values.controllers) controllers.append({newOf.value(p[0].toLongLong()), p[1], p[2], p[3], p[4]});
        c.InsertValues(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags, DeadmanTime)"),
                       controllers);
    }
    if (const std::optional<adodb::Connection::WriteMark> after = c.CurrentWriteMark()) {
        if (read) kept.insert(key, {fromId, *after, std::move(*read)});
        else it->mark = *after;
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
    auto text = [&](int i) { return QVariant(sql::storedText(call.arg(i).toString())); };
    if (c.engine() == adodb::Engine::SQLite) {
        const int32_t id = copyByValue(c, credentialCopy(c), fromId, {call.arg(2).toInt(), text(3), text(4), text(5), text(6)});
        if (id > 0) call.setOutput(1, id);
        return adodb::Recordset();
    }
    // The copies are INSERT … SELECTs (see Connection::InsertSelect): four statements whatever the template
    // holds.
    const CredentialCopy copy = credentialCopy(c);
    const QVector<QVariant> made = c.InsertSelect(copy.insert, copy.select,
                                                  {call.arg(2).toInt(), text(3), text(4), text(5), text(6), fromId},
                                                  QStringLiteral("CredentialId"));
    if (made.isEmpty() || made[0].isNull()) return adodb::Recordset();   // no such template
    const int32_t id = made[0].toInt();
    // The template's functions by id; the new ones are inserted in that order, so the n-th new function
    // (its id answered n-th) takes the n-th one's controller rows.
    const QVector<QVariantList> from = c.ExecuteRows(
        QStringLiteral("select CredentialFunctionId from UserCredentialFunctions where CredentialId = ? order by CredentialFunctionId"),
        {fromId});
    if (!from.isEmpty()) {
        const QVector<QVariant> functions = c.InsertSelect(
            QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"),
            QStringLiteral("select ?, Function, HostZone, MasterDoorGroupID from UserCredentialFunctions"
                           " where CredentialId = ? order by CredentialFunctionId"),
            {id, fromId}, QStringLiteral("CredentialFunctionId"));
        // Another workstation changed the template's functions in between: nothing of the copy is kept.
        if (functions.size() != from.size())
            throw platform::ComError(platform::errnum::DatabaseError,
                                     QStringLiteral("The functions of the credential template changed while they were copied."),
                                     QStringLiteral("qrv_CreateUserCredentialFromTemplate"));
        QString newFunction = QStringLiteral("case f.CredentialFunctionId");
        QVariantList params;
        for (qsizetype i = 0; i < from.size(); ++i) {
            newFunction += QStringLiteral(" when ? then cast(? as integer)");
            params << from[i][0] << functions[i];
        }
        newFunction += QStringLiteral(" end");
        params << fromId;
        c.InsertSelect(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags, DeadmanTime)"),
                       QStringLiteral("select %1, p.ControllerID, p.Zone, p.EntryFlags, p.DeadmanTime from UserCredentialFunctions f"
                                      " inner join PanelCredentials p on p.CredentialFunctionId = f.CredentialFunctionId"
                                      " where f.CredentialId = ? order by f.CredentialFunctionId, p.ControllerID")
                           .arg(newFunction),
                       params);
    }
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
