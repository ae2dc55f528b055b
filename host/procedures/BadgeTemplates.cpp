// Stored procedures of the badge designer's templates.
#include "host/Registrars.h"

namespace host {

namespace {

// sp_FetchAllBadgeTemplates: every badge template with CanvasId and DisplayName, by name.
adodb::Recordset fetchAllBadgeTemplates(adodb::ProcedureCall& call)
{
    auto rs = call.connection.Execute(
        QStringLiteral("select CanvasId, DisplayName from DRW_Canvases order by lower(DisplayName), CanvasId"));
    QStringList columns;
    for (int i = 0; i < rs.FieldCount(); ++i) columns << rs.FieldName(i);
    return adodb::Recordset(columns, rs.ReadAll());
}

const Procedure fetchAll{QStringLiteral("sp_FetchAllBadgeTemplates"), fetchAllBadgeTemplates};

} // namespace

} // namespace host
