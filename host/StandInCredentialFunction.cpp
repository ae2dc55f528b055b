/*
 * Writes a credential function with its controller entries to the database and reads one back with
 * the names that go with its ids. Save() and Load() take their connection from
 * OutsideObjectConnection(), so an open connection or a current host must exist before either gets
 * to work. Both use the same mapping: the function number and the master flag decide which column
 * holds the group, and the deadman time is folded into a signed 16-bit value on the way out and
 * unfolded on the way in. Save() only inserts, it does not update.
 */
#include "host/StandInCredentialFunction.h"

#include "host/StandInHost.h"
#include "host/StandInSupport.h"

#include <memory>

namespace host {

namespace {

constexpr int16_t kFunctionGroupFunction = 32;
constexpr int kFirstMasterZone = 192;

// A weak pointer does not keep the connection alive after its owners let it go; a lost or closed
// one makes OutsideObjectConnection() fall back to the host's.
std::weak_ptr<adodb::Connection>& outsideConnection()
{
    static std::weak_ptr<adodb::Connection> connection;
    return connection;
}

QString nameOf(adodb::Connection& c, const QString& sql, const QVariantList& ids)
{
    auto rs = c.Execute(sql, ids);
    return rs.EOF_() ? QString() : rs.Fields(0).toString();
}

} // namespace

void SetOutsideObjectConnection(const adodb::ConnectionPtr& connection) { outsideConnection() = connection; }

adodb::Connection& OutsideObjectConnection()
{
    // The lock ends when the function returns, so the reference holds only as long as some other
    // owner keeps the connection.
    if (auto c = outsideConnection().lock(); c && c->State() == adodb::ObjectState::adStateOpen) return *c;
    if (StandInHost* h = StandInHost::current()) return h->connection();
    throw platform::ComError(platform::errnum::AutomationException, QStringLiteral("DBConnection is not set."),
                             QStringLiteral("CredentialFunction"));
}

bool StandInCredentialFunction::Save()
{
    // An object that already has an id is refused with false and nothing is written.
    if (CredentialFunctionId != 0) return false;
    adodb::Connection& c = OutsideObjectConnection();
    // -1 in masterDoorGroup means no master door group; Load() takes only a value above 0 as one.
    int32_t hostZone = GroupId, masterDoorGroup = -1;
    if (FunctionIndex == kFunctionGroupFunction) {
        hostZone = HostZone;
    } else if (IsMasterDoorGroup) {
        hostZone = -1;
        masterDoorGroup = GroupId;
    }
    c.BeginTrans();
    try {
        const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                          " MasterDoorGroupID) values (?, ?, ?, ?) returning CredentialFunctionId"),
                                           {CredentialId, FunctionIndex, hostZone, masterDoorGroup})
                               .toInt();
        for (const auto& entry : controllers_) {
            // Values above 32767 wrap into the negative half: 40000 is stored as -25536, and
            // Load() adds 65536 to get 40000 back.
            const int32_t deadman = entry->DeadmanTime > 32767 ? entry->DeadmanTime - 65536 : entry->DeadmanTime;
            c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, EntryFlags,"
                                     " DeadmanTime) values (?, ?, ?, 0, ?)"),
                      {id, entry->ControllerID, int(entry->Zone), deadman});
        }
        c.CommitTrans();
        // Set only after the commit, so a failed Save() leaves the id at 0 and can be tried again.
        CredentialFunctionId = id;
    } catch (...) {
        if (c.TransactionDepth() > 0) c.RollbackTrans();
        throw;
    }
    return true;
}

void StandInCredentialFunction::Load(int32_t credentialFunctionId, const QString& key, bool withControllers)
{
    adodb::Connection& c = OutsideObjectConnection();
    auto rs = c.Execute(QStringLiteral("select CredentialId, Function, HostZone, MasterDoorGroupID from UserCredentialFunctions"
                                       " where CredentialFunctionId = ?"),
                        {credentialFunctionId});
    if (rs.EOF_())
        throw platform::ComError(platform::errnum::AutomationException,
                                 QStringLiteral("The credential function %1 does not exist.").arg(credentialFunctionId),
                                 QStringLiteral("CredentialFunction.Load"));
    CredentialFunctionId = credentialFunctionId;
    Key = key;
    CredentialId = rs.Fields(0).toInt();
    FunctionIndex = int16_t(rs.Fields(1).toInt());
    const int32_t hostZone = rs.Fields(2).toInt();
    const int32_t masterDoorGroup = rs.Fields(3).toInt();
    rs.Close();

    IsMasterDoorGroup = masterDoorGroup > 0;
    if (FunctionIndex == kFunctionGroupFunction) {
        HostZone = hostZone;
        GroupId = 0;
        GroupName = nameOf(c, QStringLiteral("select FunctionGroupName from FunctionGroups where FunctionGroupID = ?"), {hostZone});
    } else if (IsMasterDoorGroup) {
        HostZone = 0;
        GroupId = masterDoorGroup;
        GroupName = nameOf(c, QStringLiteral("select MasterDoorGroupName from MasterDoorGroups where MasterDoorGroupId = ?"),
                           {masterDoorGroup});
    } else {
        HostZone = 0;
        GroupId = hostZone;
        // A function defined by controllers gets GroupId 0 from the definition form, so its row
        // holds HostZone 0 and no name is looked up.
        GroupName = hostZone > 0 ? nameOf(c, QStringLiteral("select DoorGroupName from DoorGroups where DoorGroupId = ?"), {hostZone})
                                 : QString();
    }
    StandInFunctionSupport names;
    // The empty deleter lets a shared pointer be made from a connection that has other owners;
    // without it the connection would be deleted with the last copy.
    names.Initialize(std::shared_ptr<adodb::Connection>(&c, [](adodb::Connection*) {}), nullptr);
    FunctionName = names.GetFunctionName(FunctionIndex);

    controllers_.clear();
    if (!withControllers) return;
    // The left join keeps an entry whose controller has no row in Controllers.
    for (auto entries = c.Execute(QStringLiteral("select p.ControllerID, p.Zone, p.DeadmanTime, k.Name from PanelCredentials p"
                                                 " left join Controllers k on k.Controller_Id = p.ControllerID"
                                                 " where p.CredentialFunctionId = ? order by p.ControllerID"),
                                  {credentialFunctionId});
         !entries.EOF_(); entries.MoveNext()) {
        auto entry = std::make_shared<hostapi::FunctionControllerEntry>();
        entry->ControllerID = entries.Fields(0).toInt();
        entry->Zone = uint8_t(entries.Fields(1).toInt());
        const int32_t deadman = entries.Fields(2).toInt();
        entry->DeadmanTime = deadman < 0 ? deadman + 65536 : deadman;
        entry->ControllerName = entries.Fields(3).toString();
        controllers_.append(entry);
    }
    // The zone byte of an indexed command or threat level function names the command or the level.
    for (auto& entry : controllers_) {
        if (FunctionIndex == kIndexedCommandFunction) {
            entry->ZoneName = IndexedCommandName(StandInHost::current(), entry->Zone);
            continue;
        }
        if (FunctionIndex == kThreatLevelFunction) {
            entry->ZoneName = nameOf(c, QStringLiteral("select Name from ThreatLevels where ThreatID = ?"), {int(entry->Zone)});
            continue;
        }
        // Zone numbers from 192 up are master control zones and have their own table; a name that
        // is not found comes out empty.
        entry->ZoneName = entry->Zone < kFirstMasterZone
            ? nameOf(c, QStringLiteral("select Name from ControllerControlZones where ControllerID = ? and ControlZoneIndex = ?"),
                     {entry->ControllerID, int(entry->Zone)})
            : nameOf(c, QStringLiteral("select Name from ControllerMasterControlZones where ControllerID = ?"
                                       " and MasterControlZoneIndex = ?"),
                     {entry->ControllerID, int(entry->Zone)});
    }
}

} // namespace host
