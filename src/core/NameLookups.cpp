/*
 * Looks up display names in the shared database, one query per call, without caching. Each lookup
 * binds its ids as parameters, reads at most the first row and closes the recordset before
 * returning. A missing row is a normal result, while a Null name is raised as an error inside the
 * lookup's ErrorFrame.
 */
#include "core/NameLookups.h"

#include "core/ErrorFrame.h"
#include "core/HostAccess.h"

namespace {

// A null QVariant would turn into empty text and look just like a missing row, so Null is raised
// as error 94 instead.
QString textOf(const QVariant& value)
{
    if (value.isNull()) throw platform::ComError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Tessivar"));
    return value.toString();
}

} // namespace

namespace mPublic {

// Identifiers cannot be bound like values, so the table and column names are joined into the
// statement and only the id is a parameter. The alias ObjectName lets one field read serve
// whichever column was asked for.
QString GetObjectNameFromTable(const QString& tableName, const QString& nameColumn, const QString& idColumn, int32_t id)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetObjectNameFromTable"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(QStringLiteral("select ") + nameColumn + QStringLiteral(" as ObjectName from ") +
                                                     tableName + QStringLiteral(" where ") + idColumn + QStringLiteral(" = ?"),
                                                 {id});
        step(2);
        QString name;
        if (!rs.EOF_()) name = textOf(rs.Fields(QStringLiteral("ObjectName")));
        rs.Close();
        return name;
    });
}

// ResourceStrings is joined twice, the second time under an alias, because the function and its
// category each have their own resource id. The joins are inner ones, so a function lacking its
// category or either string gives no row at all.
void GetFunctionNameAndCategory(int16_t functionIndex, QString& category, QString& functionName)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetFunctionNameAndCategory"));
    frame.run([&](core::Step& step) {
        step(1);
        adodb::Recordset rs = core::DB().Execute(
            QStringLiteral("select HostUserFunctions.FunctionIndex, ResourceStrings.DefaultValue as FunctionName,"
                           " ResourceStrings2.DefaultValue as CategoryName from HostUserFunctions"
                           " inner join ResourceStrings on HostUserFunctions.Resourceid = ResourceStrings.ResourceID"
                           " inner join HostUSerFunctionCategories"
                           " on HostUSerFunctionCategories.CategoryIndex = HostUserFunctions.FunctionCategory"
                           " inner join ResourceStrings as ResourceStrings2"
                           " on HostUSerFunctionCategories.Resourceid = ResourceStrings2.ResourceID"
                           " where HostUserFunctions.FunctionIndex = ?"),
            {static_cast<int>(functionIndex)});
        step(2);
        if (!rs.EOF_()) {
            // Both are read before either output changes, so a failure leaves the caller's values.
            const QString newCategory = textOf(rs.Fields(QStringLiteral("CategoryName")));
            const QString newName = textOf(rs.Fields(QStringLiteral("FunctionName")));
            category = newCategory;
            functionName = newName;
        }
        rs.Close();
    });
}

QString GetFunctionNameAndCategoryString(int16_t functionIndex)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetFunctionNameAndCategoryString"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        // Both start empty, so a function without a row comes back as a single blank, not as empty
        // text.
        QString category, name;
        GetFunctionNameAndCategory(functionIndex, category, name);
        return name + QLatin1Char(' ') + category;
    });
}

// The zone number picks the table but is not rebased: 191 is looked up among the control zones,
// and 192 among the master control zones as index 192, not 0.
QString GetCZName(int32_t controllerId, int16_t zone)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.GetCZName"));
    return frame.run(QString(), [&](core::Step& step) {
        step(1);
        const QString sql = zone < 192
            ? QStringLiteral("select Name from ControllerControlZones where ControllerID = ? and ControlZoneIndex = ?")
            : QStringLiteral("select Name from ControllerMasterControlZones where ControllerID = ? and MasterControlZoneIndex = ?");
        adodb::Recordset rs = core::DB().Execute(sql, {controllerId, static_cast<int>(zone)});
        step(2);
        QString name;
        if (!rs.EOF_()) name = textOf(rs.Fields(QStringLiteral("Name")));
        rs.Close();
        return name;
    });
}

// Has no frame of its own; errors are handled in the one GetObjectNameFromTable opens, under that
// procedure's name.
QString GetBadgeTemplateName(int32_t canvasId)
{
    return GetObjectNameFromTable(QStringLiteral("DRW_Canvases"), QStringLiteral("DisplayName"), QStringLiteral("CanvasId"),
                                  canvasId);
}

} // namespace mPublic
