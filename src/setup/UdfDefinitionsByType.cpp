/*
 * Reads the whole result of a parameterised query into a vector and closes the recordset before
 * returning; no matching rows give an empty vector.
 */
#include "setup/UdfDefinitionsByType.h"

#include "core/HostAccess.h"

namespace setup {

QVector<UdfDefinition> UdfDefinitionsOfType(int16_t type)
{
    QVector<UdfDefinition> fields;
    adodb::Recordset rs = core::DB().Execute(
        QStringLiteral("select FieldNo, caption from UserDefinedFieldSetup where Type = ? order by FieldNo"), {type});
    for (; !rs.EOF_(); rs.MoveNext()) fields.append({rs.Fields(0).toInt(), rs.Fields(1).toString()});
    rs.Close();
    return fields;
}

} // namespace setup
