/*
 * Writes operators and their rights into the host's tables, using the connection it is given. Most
 * setters replace what was stored for the same operator and key, so they can be repeated without
 * piling up rows. grantEverything() is built on the others: it takes the known component and list
 * types, reads the ids of all existing objects, and stores the full set for one operator.
 */
#include "host/Operators.h"

#include "hostapi/NTConnection.h"

namespace host::operators {

namespace {
// Flags are bound as the numbers 1 and 0, not as booleans.
int bit(bool b) { return b ? 1 : 0; }

// One insert of many rows: far fewer round trips to a database server.
void insertRows(adodb::Connection& c, const QString& head, int columns, const QVariantList& params)
{
    // The length of params must be a multiple of columns, because all of it is bound: 300 values
    // in 3 columns make 100 rows.
    const int rows = params.size() / columns;
    // Without rows the statement would end after "values", which is not valid SQL.
    if (rows == 0) return;
    // For 3 columns this gives "(?, ?, ?)".
    const QString row = QLatin1Char('(') + QStringLiteral("?, ").repeated(columns - 1) + QStringLiteral("?)");
    QStringList all;
    for (int i = 0; i < rows; ++i) all << row;
    c.Execute(head + all.join(QStringLiteral(", ")), params);
}

// Expects a count query: no row or a count of 0 means false.
bool exists(adodb::Connection& c, const QString& sql, const QVariantList& params)
{
    auto rs = c.Execute(sql, params);
    return !rs.EOF_() && rs.Fields(0).toInt() > 0;
}
} // namespace

// Updates the operator if the id is known and inserts it otherwise. The two statements list their
// columns in different orders, so the parameters differ too.
void addOperator(adodb::Connection& c, int32_t operatorId, const QString& name, bool administrator, int32_t userId)
{
    if (exists(c, QStringLiteral("select count(*) from HostOperators where OperatorId = ?"), {operatorId}))
        c.Execute(QStringLiteral("update HostOperators set OperatorName = ?, IsAdministrator = ?, UserID = ? where OperatorId = ?"),
                  {name, bit(administrator), userId, operatorId});
    else
        c.Execute(QStringLiteral("insert into HostOperators (OperatorId, UserID, OperatorName, IsAdministrator) values (?, ?, ?, ?)"),
                  {operatorId, userId, name, bit(administrator)});
}

// Changes nothing if the operator does not exist.
void setAdministrator(adodb::Connection& c, int32_t operatorId, bool administrator)
{
    c.Execute(QStringLiteral("update HostOperators set IsAdministrator = ? where OperatorId = ?"), {bit(administrator), operatorId});
}

// A permission already held is left alone, so granting it twice leaves one row.
void grantPermission(adodb::Connection& c, int32_t operatorId, int32_t permission, int32_t category)
{
    if (exists(c, QStringLiteral("select count(*) from HostOperatorPermissions where OperatorId = ? and Category = ? and Permission = ?"),
               {operatorId, category, permission}))
        return;
    c.Execute(QStringLiteral("insert into HostOperatorPermissions (OperatorId, Category, Permission) values (?, ?, ?)"),
              {operatorId, category, permission});
}

void revokePermission(adodb::Connection& c, int32_t operatorId, int32_t permission, int32_t category)
{
    c.Execute(QStringLiteral("delete from HostOperatorPermissions where OperatorId = ? and Category = ? and Permission = ?"),
              {operatorId, category, permission});
}

// Deleting first leaves exactly one row for the operator and component type, whether or not there
// was one before.
void setRights(adodb::Connection& c, int32_t operatorId, int16_t componentType, Rights r)
{
    c.Execute(QStringLiteral("delete from HostOperatorSecurity where OperatorId = ? and ComponentType = ?"),
              {operatorId, componentType});
    c.Execute(QStringLiteral("insert into HostOperatorSecurity (OperatorId, ComponentType, CanView, CanSave, CanAddNew, CanDelete)"
                             " values (?, ?, ?, ?, ?, ?)"),
              {operatorId, componentType, bit(r.canView), bit(r.canSave), bit(r.canAddNew), bit(r.canDelete)});
}

// Keys are compared without regard to case, so a new "Photo" replaces an old "photo" and is stored
// as now spelled. Rows for other keys stay as they are.
void setSubPermission(adodb::Connection& c, int32_t operatorId, int16_t componentType, const QString& key, bool canView)
{
    c.Execute(QStringLiteral("delete from HostOperatorSubPermissions where OperatorId = ? and ComponentType = ?"
                             " and lower(PermissionKey) = lower(?)"),
              {operatorId, componentType, key});
    c.Execute(QStringLiteral("insert into HostOperatorSubPermissions (OperatorId, ComponentType, PermissionKey, CanView)"
                             " values (?, ?, ?, ?)"),
              {operatorId, componentType, key, bit(canView)});
}

// Replaces the whole list of one type. The row in HostOperatorObjectLists is written even when ids
// is empty, so an empty list can be told from one that was never set.
void setAllowedObjects(adodb::Connection& c, int32_t operatorId, int32_t listType, const QVector<int32_t>& ids, bool allObjects)
{
    c.Execute(QStringLiteral("delete from HostOperatorObjects where OperatorId = ? and ListType = ?"), {operatorId, listType});
    c.Execute(QStringLiteral("delete from HostOperatorObjectLists where OperatorId = ? and ListType = ?"), {operatorId, listType});
    c.Execute(QStringLiteral("insert into HostOperatorObjectLists (OperatorId, ListType, AllObjects) values (?, ?, ?)"),
              {operatorId, listType, bit(allObjects)});
    // Drops repeated ids and keeps the first of each: 1, 5, 1 gives two rows, for 1 and 5.
    QVector<int32_t> seen;
    QVariantList params;
    for (int32_t id : ids) {
        if (seen.contains(id)) continue;
        seen.append(id);
        params << operatorId << listType << id;
    }
    insertRows(c, QStringLiteral("insert into HostOperatorObjects (OperatorId, ListType, ObjectId) values "), 3, params);
}

// grantEverything() covers only the types named here, so a new component type must be added to
// reach full operators.
QVector<int16_t> knownComponentTypes()
{
    namespace T = hostapi::HostComponentType;
    return {T::Person, T::Credential, T::CredentialTemplate, T::PersonTemplate, T::BadgePrinting,
            T::EnrollmentFeatures, T::UserDefinedFieldSetup, T::PersonFilter};
}

// A list type added here also needs its query in allObjectIds(), or its list is stored without
// ids.
QVector<int32_t> knownListTypes()
{
    namespace L = hostapi::HostObjectListType;
    return {L::BadgeTemplates, L::CredentialTemplates, L::DoorGroups, L::PersonGroups, L::Controllers,
            L::PersonTemplates, L::MasterDoorGroups};
}

QVector<int32_t> allObjectIds(adodb::Connection& c, int32_t listType)
{
    namespace L = hostapi::HostObjectListType;
    QString sql;
    switch (listType) {
    case L::BadgeTemplates: sql = QStringLiteral("select CanvasId from DRW_Canvases order by CanvasId"); break;
    case L::CredentialTemplates:
        sql = QStringLiteral("select CredentialId from UserCredentials where IsTemplate = 1 order by CredentialId");
        break;
    case L::DoorGroups: sql = QStringLiteral("select DoorGroupId from DoorGroups order by DoorGroupId"); break;
    case L::PersonGroups: sql = QStringLiteral("select PersonGroupId from PersonGroups order by PersonGroupId"); break;
    case L::Controllers: sql = QStringLiteral("select Controller_Id from Controllers order by Controller_Id"); break;
    case L::PersonTemplates:
        sql = QStringLiteral("select HostUserId from Users where IsPersonTemplate = 1 order by HostUserId");
        break;
    case L::MasterDoorGroups:
        sql = QStringLiteral("select MasterDoorGroupId from MasterDoorGroups order by MasterDoorGroupId");
        break;
    // An unknown list type gives an empty list without touching the database.
    default: return {};
    }
    QVector<int32_t> ids;
    // The end is tested before the first read, so an empty table gives an empty list.
    for (auto rs = c.Execute(sql); !rs.EOF_(); rs.MoveNext()) ids.append(rs.Fields(0).toInt());
    return ids;
}

void grantEverything(adodb::Connection& c, int32_t operatorId)
{
    // insertRows() does not look for existing rows, so the old ones go first. Other categories are
    // left alone.
    c.Execute(QStringLiteral("delete from HostOperatorPermissions where OperatorId = ? and Category = ?"),
              {operatorId, FeatureCategory});
    QVariantList params;
    // Permissions 1 to 100 are granted by number, in one statement with 300 parameters.
    for (int32_t p = 1; p <= 100; ++p) params << operatorId << FeatureCategory << p;
    insertRows(c, QStringLiteral("insert into HostOperatorPermissions (OperatorId, Category, Permission) values "), 3, params);
    for (int16_t type : knownComponentTypes()) {
        setRights(c, operatorId, type, Rights::all());
        setSubPermission(c, operatorId, type, QStringLiteral("*"), true);
    }
    // Stores the present ids as well as the all-objects flag. It reads the tables now, so the
    // objects must be there before this call.
    for (int32_t listType : knownListTypes()) setAllowedObjects(c, operatorId, listType, allObjectIds(c, listType), true);
}

} // namespace host::operators
