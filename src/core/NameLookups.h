#pragma once
// Names of the objects the change log and the credential editor write about: a row's name column by
// its id, function names and categories, control zone names and badge template names.
#include <QString>
#include <cstdint>

namespace mPublic {

// The name column of the row whose id column equals the id; empty text when there is no row. Table
// and column names are always constants of the program; the id is bound.
QString GetObjectNameFromTable(const QString& tableName, const QString& nameColumn, const QString& idColumn,
                               int32_t id);
// The function's category and name; with no row both keep what the caller put in them.
void GetFunctionNameAndCategory(int16_t functionIndex, QString& category, QString& functionName);
// The function's name, one blank and its category.
QString GetFunctionNameAndCategoryString(int16_t functionIndex);
// The control zone's name: zones below 192 are control zones, 192 and above master control zones
// under the same number.
QString GetCZName(int32_t controllerId, int16_t zone);
QString GetBadgeTemplateName(int32_t canvasId);

} // namespace mPublic
