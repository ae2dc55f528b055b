// The customised captions of the person editor's tabs, by caption index (1 General, 2 to 11 the field
// tabs 1 to 10, 14 the additional images) and program version.
#include "host/Registrars.h"

namespace host {

namespace {

// qrv_FetchPersonFormTabCaption(ResourceIndex, ProgramVersion): the tab's caption row, or no row.
adodb::Recordset fetchPersonFormTabCaption(adodb::ProcedureCall& call)
{
    auto rs = call.connection.Execute(QStringLiteral("select NewValue, ResourceDefault from PersonFormTabCaptions"
                                                     " where ResourceIndex = ? and ProgramVersion = ?"),
                                      {call.arg(0).toInt(), call.arg(1).toString()});
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

const Procedure fetchCaption{QStringLiteral("qrv_FetchPersonFormTabCaption"), fetchPersonFormTabCaption};

} // namespace

} // namespace host
