/*
 * Answers what the current operator may see or do. Feature and key permissions are asked of the
 * host on each call, while object permissions are loaded from it as id lists, which callers keep
 * and hand to IsIDAllowed or IsObjectAllowed. Persons are checked by a database query built from
 * the operator's allowed groups. The checks that run in an ErrorFrame give it false as their
 * fallback, so a failed check does not grant anything.
 */
#include "core/Permissions.h"

#include "core/Reports.h"
#include "hostapi/OutsideObjects.h"
#include "hostapi/PersonQuery.h"

namespace {

constexpr int32_t kFeatureCategory = 10;
// A component type for the security object, unlike the category above, which goes to
// PermissionGranted.
constexpr int32_t kBadgePrinting = 89;

// The procedure name serves both the error frame and the trace line, as in
// "LoadAllowedControllers: Permission count = 3". The count is only logged; callers work with the
// ids the host puts in the vector.
void loadAllowed(const QString& procedure, int32_t listType, QVector<int32_t>& ids)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.") + procedure);
    frame.run([&](core::Step& step) {
        step(1);
        const int32_t count = core::Host().PermissionsGranted(listType, ids);
        step(2);
        mPublic::WriteTraceLog(procedure + QStringLiteral(": Permission count = ") + QString::number(count));
    });
}

// The caller passes its own full name, so the frame carries the public function's name and not
// this helper's.
bool featureGranted(const QString& reportName, int32_t permission)
{
    core::ErrorFrame frame(reportName);
    return frame.run(false, [&](core::Step& step) {
        step(1);
        return core::Host().PermissionGranted(kFeatureCategory, permission);
    });
}

bool contains(int32_t id, const QVector<int32_t>& ids)
{
    // Positions are counted in the list's own size type, so a list of any length is searched whole.
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return true;
    return false;
}

} // namespace

namespace mPublic {

bool MyPermissionGranted(int32_t componentType, const QString& key)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.MyPermissionGranted"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto& security = core::Host().security();
        // The type is set on the host's security object and not passed along with the key, so it
        // has to come before SubPermissions. Each check sets its own type and does not rely on
        // what an earlier one left there.
        security.setComponentType(static_cast<int16_t>(componentType));
        step(2);
        return security.SubPermissions(key).CanView;
    });
}

// Works like MyPermissionGranted with the component type fixed to badge printing, whatever the
// key.
bool IsPermissionGranted(const QString& key)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsPermissionGranted"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto& security = core::Host().security();
        security.setComponentType(kBadgePrinting);
        step(2);
        return security.SubPermissions(key).CanView;
    });
}

bool FindCredentialByPINAllowed()
{
    return featureGranted(QStringLiteral("mPublic.FindCredentialByPINAllowed"), hostapi::HostPermission::FindCredentialByPIN);
}

bool DisplayKPCodesAllowed()
{
    return featureGranted(QStringLiteral("mPublic.DisplayKPCodesAllowed"), hostapi::HostPermission::ShowKeypadCodes);
}

void LoadAllowedBadgeTemplates(QVector<int32_t>& ids)
{
    loadAllowed(QStringLiteral("LoadAllowedBadgeTemplates"), hostapi::HostObjectListType::BadgeTemplates, ids);
}

void LoadAllowedControllers(QVector<int32_t>& ids)
{
    loadAllowed(QStringLiteral("LoadAllowedControllers"), hostapi::HostObjectListType::Controllers, ids);
}

void LoadAllowedDoorGroups(QVector<int32_t>& ids)
{
    loadAllowed(QStringLiteral("LoadAllowedDoorGroups"), hostapi::HostObjectListType::DoorGroups, ids);
}

void LoadAllowedMasterDoorGroups(QVector<int32_t>& ids)
{
    loadAllowed(QStringLiteral("LoadAllowedMasterDoorGroups"), hostapi::HostObjectListType::MasterDoorGroups, ids);
}

void LoadAllowedPersonTemplates(QVector<int32_t>& ids)
{
    loadAllowed(QStringLiteral("LoadAllowedPersonTemplates"), hostapi::HostObjectListType::PersonTemplates, ids);
}

bool IsIDAllowed(int32_t id, const QVector<int32_t>& ids)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsIDAllowed"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        // An empty list means that nothing is allowed, not that there is no restriction.
        if (!IsArrayDimensioned(ids)) return false;
        step(2);
        return contains(id, ids);
    });
}

// Applies the same test as IsIDAllowed and differs only in the name its frame carries, so a change
// to the rule belongs in both.
bool IsObjectAllowed(int32_t id, const QVector<int32_t>& ids)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsObjectAllowed"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        if (!IsArrayDimensioned(ids)) return false;
        step(2);
        return contains(id, ids);
    });
}

// A QVector has no undimensioned state, so an empty one stands for it; a list never loaded and one
// loaded with no ids look the same.
bool IsArrayDimensioned(const QVector<int32_t>& ids) { return !ids.isEmpty(); }

// PersonQuery supplies only the conditions for the operator's groups; the select and the join are
// written here. Its Where text must be a complete where clause, because the test on the person is
// appended directly with "and".
bool IsPersonAllowed(int32_t hostUserId)
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsPersonAllowed"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto query = hostapi::CreateObject<hostapi::PersonQuery>();
        query->Initialize(core::g_NTConnection, core::g_DBConnection, core::AllowedPersonGroupIds);
        query->setShowUDFSummary(core::ShowUDFSummary);
        query->setScope(hostapi::PQS_AllGroups);
        hostapi::QueryParts parts;
        query->GetQueryParts(parts);
        step(2);
        // Only the scope's conditions are kept: the count is taken over the person's memberships.
        const QString sql = QStringLiteral("select count(Users.HostUserId) as PersonCount ") +
                            QStringLiteral("from Users inner join PersonGroupsToPersons on Users.HostUserId = "
                                           "PersonGroupsToPersons.HostUserId ") +
                            parts.Where + QStringLiteral(" and Users.HostUserId = ?");
        QVariantList parameters = parts.WhereParameters;
        // Placeholders are filled by position, and the person's is the last one in the statement,
        // so the id goes after the scope's own parameters.
        parameters << hostUserId;
        step(3);
        adodb::Recordset rs = core::DB().Execute(sql, parameters);
        // The join yields a row per group membership, so a person in three allowed groups counts
        // 3; anything above 0 is enough.
        const bool allowed = !rs.EOF_() && rs.Fields(QStringLiteral("PersonCount")).toLongLong() > 0;
        rs.Close();
        return allowed;
    });
}

bool IsCurrentOperatorAdminitratorsMember()
{
    core::ErrorFrame frame(QStringLiteral("mPublic.IsCurrentOperatorAdminitratorsMember"));
    return frame.run(false, [&](core::Step& step) {
        step(1);
        auto aubrin = hostapi::CreateObject<hostapi::Aubrin>();
        // A new object is created on each call and needs the shared connection before it can be
        // asked, so the answer is not carried over from an earlier call.
        aubrin->setADODB(core::g_DBConnection);
        step(2);
        return aubrin->IsCurrentOperatorAdminitratorsMember();
    });
}

} // namespace mPublic
