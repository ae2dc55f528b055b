// Stored procedures of the user-defined field setup: adding and removing field definitions with their
// values, the person form's tab captions, and new image placeholders.
#include "host/Registrars.h"

#include <QMap>

namespace host {

namespace {

constexpr int kGeneralTabFields = 14;
constexpr int kMostFields = 999;

[[noreturn]] void refuse(const QString& text, const QString& procedure)
{
    throw platform::ComError(platform::errnum::DatabaseError, text, procedure);
}

int fieldCount(adodb::Connection& c)
{
    return c.ExecuteScalar(QStringLiteral("select coalesce(max(FieldNo), 0) from UserDefinedFieldSetup")).toInt();
}

// qrv_AddUDfs(k): appends k definitions after the last one. A new field is captioned with its number,
// takes text, a black caption and the first field tab (the General tab for fields 1 to 14), and every
// person and person template gets an empty value row for it, as the person side only updates value rows.
adodb::Recordset addUDFs(adodb::ProcedureCall& call)
{
    const QString name = QStringLiteral("qrv_AddUDfs");
    bool ok = false;
    const int k = call.arg(0).toInt(&ok);
    if (!ok || k < 1) refuse(QStringLiteral("qrv_AddUDfs: the number of fields to add must be 1 or more."), name);
    const int last = fieldCount(call.connection);
    if (last + k > kMostFields)
        refuse(QStringLiteral("qrv_AddUDfs: at most %1 user-defined fields can be defined.").arg(kMostFields), name);
    for (int field = last + 1; field <= last + k; ++field)
        call.connection.Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab,"
                                               " ListDefaults, AutoSequentialValue) values (?, ?, -1, 0, 0, ?, '', 0)"),
                                {field, QString::number(field), field <= kGeneralTabFields ? 0 : 1});
    call.connection.Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value)"
                                           " select Users.HostUserId, UserDefinedFieldSetup.FieldNo, ''"
                                           " from Users, UserDefinedFieldSetup where UserDefinedFieldSetup.FieldNo > ?"
                                           " and not exists (select 1 from UserDefinedFields v where v.UserID = Users.HostUserId"
                                           " and v.FieldNo = UserDefinedFieldSetup.FieldNo)"),
                            {last});
    return adodb::Recordset();
}

// qrv_deleteUDFs(n): removes the definitions numbered above n and the values persons held in them.
// Fields 1 to 14 always stay.
adodb::Recordset deleteUDFs(adodb::ProcedureCall& call)
{
    bool ok = false;
    const int n = call.arg(0).toInt(&ok);
    if (!ok || n < kGeneralTabFields)
        refuse(QStringLiteral("qrv_deleteUDFs: fields 1 to %1 cannot be removed.").arg(kGeneralTabFields),
               QStringLiteral("qrv_deleteUDFs"));
    call.connection.Execute(QStringLiteral("delete from UserDefinedFields where FieldNo > ?"), {n});
    call.connection.Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > ?"), {n});
    return adodb::Recordset();
}

// The person form's designed tab captions by ResourceIndex (the tab's number + 1).
QMap<int, QString> designedTabCaptions()
{
    QMap<int, QString> captions;
    captions.insert(1, QStringLiteral("General"));
    for (int tab = 1; tab <= 10; ++tab) captions.insert(tab + 1, QStringLiteral("TAB %1").arg(tab));
    captions.insert(12, QStringLiteral("Groups"));
    captions.insert(14, QStringLiteral("Additional Images"));
    return captions;
}

// qrv_FetchPersonFormTabCaptions(version): one row per tab of the person form (ResourceIndex, NewValue,
// ResourceDefault) in ResourceIndex order: the site's stored caption for this program version where
// there is one, the designed caption as ResourceDefault, so every tab is listed.
adodb::Recordset fetchPersonFormTabCaptions(adodb::ProcedureCall& call)
{
    QMap<int, QVariantList> rows;
    const QMap<int, QString> designed = designedTabCaptions();
    for (auto it = designed.constBegin(); it != designed.constEnd(); ++it)
        rows.insert(it.key(), {it.key(), QVariant(), it.value()});
    auto rs = call.connection.Execute(QStringLiteral("select ResourceIndex, NewValue, ResourceDefault from PersonFormTabCaptions"
                                                     " where ProgramVersion = ?"),
                                      {call.arg(0).toString()});
    for (; !rs.EOF_(); rs.MoveNext()) {
        const int index = rs.Fields(0).toInt();
        QString fallback = rs.Fields(2).toString();
        if (fallback.isEmpty()) fallback = designed.value(index);
        rows.insert(index, {index, rs.Fields(1), fallback});
    }
    return adodb::Recordset({QStringLiteral("ResourceIndex"), QStringLiteral("NewValue"), QStringLiteral("ResourceDefault")},
                            QVector<QVariantList>(rows.begin(), rows.end()));
}

// qrv_AddPlaceHolderCaption(caption): a new image placeholder; answers its ImagePlaceHolderId.
adodb::Recordset addPlaceHolderCaption(adodb::ProcedureCall& call)
{
    const QVariant id = call.connection.ExecuteScalar(
        QStringLiteral("insert into ImagePlaceHolders (caption) values (?) returning ImagePlaceHolderId"), {call.arg(0).toString()});
    return adodb::Recordset({QStringLiteral("ImagePlaceHolderId")}, {{id}});
}

const Procedure addUdfs{QStringLiteral("qrv_AddUDfs"), addUDFs};
const Procedure deleteUdfs{QStringLiteral("qrv_deleteUDFs"), deleteUDFs};
const Procedure tabCaptions{QStringLiteral("qrv_FetchPersonFormTabCaptions"), fetchPersonFormTabCaptions};
const Procedure addPlaceHolder{QStringLiteral("qrv_AddPlaceHolderCaption"), addPlaceHolderCaption};

} // namespace

} // namespace host
