#pragma once
// The operators of the stand-in host and their rights: feature permissions, rights per component type
// with named sub-permissions, and the objects of each list type they may use. Used by the demo set-up
// and by tests that need an operator with fewer rights.
#include "platform/adodb/Adodb.h"

#include <QString>
#include <QVector>
#include <cstdint>

namespace host::operators {

inline constexpr int32_t FeatureCategory = 10;   // the category of every PermissionGranted the component asks

struct Rights {
    bool canView = false, canSave = false, canAddNew = false, canDelete = false;
    static Rights all() { return {true, true, true, true}; }
    static Rights none() { return {}; }
};

// Adds or renames an operator.
void addOperator(adodb::Connection& c, int32_t operatorId, const QString& name, bool administrator, int32_t userId = 0);
void setAdministrator(adodb::Connection& c, int32_t operatorId, bool administrator);

void grantPermission(adodb::Connection& c, int32_t operatorId, int32_t permission, int32_t category = FeatureCategory);
void revokePermission(adodb::Connection& c, int32_t operatorId, int32_t permission, int32_t category = FeatureCategory);

void setRights(adodb::Connection& c, int32_t operatorId, int16_t componentType, Rights rights);
// A sub-permission by key (compared without regard to case); the key "*" answers for every key without
// a row of its own.
void setSubPermission(adodb::Connection& c, int32_t operatorId, int16_t componentType, const QString& key, bool canView);

// Replaces the operator's list of one type. allObjects: every object of the type, also those added later.
void setAllowedObjects(adodb::Connection& c, int32_t operatorId, int32_t listType, const QVector<int32_t>& ids,
                       bool allObjects = false);

// Every permission 1 to 100, all rights and sub-permissions of every component type, every object of every
// list type.
void grantEverything(adodb::Connection& c, int32_t operatorId);

// The component types and list types the host knows.
QVector<int16_t> knownComponentTypes();
QVector<int32_t> knownListTypes();
// Every id of the objects of a list type (ordered), or an empty list for a type without a table.
QVector<int32_t> allObjectIds(adodb::Connection& c, int32_t listType);

} // namespace host::operators
