// The function objects: Save and Load round trips with their controller entries.
#include "CredentialOpsFixture.h"

#include "core/AppState.h"
#include "hostapi/CredentialFunction.h"
#include "hostapi/OutsideObjects.h"
#include "support/ComponentHelpers.h"

namespace {

// Drives the credential function object against a real database: a function is filled in, saved,
// then loaded into a second object and compared, with direct queries in between for the columns
// whose stored form differs from the object's. SetUp supplies the controllers, zones and groups
// whose names Load has to find, and the tests add the credential themselves. The support objects
// are process-wide state, so SetUp gives them the connection and TearDown releases them.
class CredentialFunctionTest : public CredentialOpsFixture {
protected:
    void SetUp() override
    {
        CredentialOpsFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // inserts below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // As the start-up does: the support objects work on the component's connection.
        core::CredentialSupportObject()->setDBConnection(core::g_DBConnection);
        // The ids differ from table to table, so a name read from the wrong table or by the wrong
        // id cannot match by chance. Controller 3 gets an ordinary control zone (2) and controller
        // 9 a master control zone (200).
        exec(QStringLiteral("insert into Controllers (Controller_Id, Address, Name) values (3, 12, 'Lobby'), (9, 14, 'Dock')"));
        exec(QStringLiteral("insert into ControllerControlZones (ControllerID, ControlZoneIndex, Name) values (3, 2, 'Front door')"));
        exec(QStringLiteral("insert into ControllerMasterControlZones (ControllerID, MasterControlZoneIndex, Name)"
                            " values (9, 200, 'All doors')"));
        exec(QStringLiteral("insert into DoorGroups (DoorGroupId, DoorGroupName) values (7, 'Offices')"));
        exec(QStringLiteral("insert into MasterDoorGroups (MasterDoorGroupId, MasterDoorGroupName) values (4, 'Site Wide')"));
        exec(QStringLiteral("insert into FunctionGroups (FunctionGroupID, FunctionGroupName) values (5, 'Night shift')"));
    }
    void TearDown() override
    {
        // Released before the base teardown, because these objects were given a connection that
        // belongs to the running test.
        core::ReleaseSupportObjects();
        CredentialOpsFixture::TearDown();
    }
    // The deadman time is passed as 32 bits so that 65535 arrives as a positive number; as a
    // signed 16-bit value it would already be -1.
    static hostapi::FunctionControllerEntryPtr entry(int32_t controller, uint8_t zone, int32_t deadman)
    {
        auto e = hostapi::CreateObject<hostapi::FunctionControllerEntry>();
        e->ControllerID = controller;
        e->Zone = zone;
        e->DeadmanTime = deadman;
        return e;
    }
};

TEST_F(CredentialFunctionTest, ANewObjectStartsEmptyAndKeepsWhatIsWritten)
{
    auto f = hostapi::CreateObject<hostapi::CredentialFunction>();
    EXPECT_EQ(f->CredentialFunctionId, 0);
    EXPECT_TRUE(f->Controllers().isEmpty());
    EXPECT_FALSE(f->IsDeleted());
    // Delete only sets the mark that IsDeleted reports; the count below shows that no row appears.
    f->Delete();
    EXPECT_TRUE(f->IsDeleted());
    // Marking writes nothing.
    EXPECT_EQ(count(QStringLiteral("UserCredentialFunctions"), QStringLiteral("1 = 1"), {}), 0);
}

TEST_F(CredentialFunctionTest, SaveAndLoadGiveTheSameFunctionWithItsControllerEntries)
{
    const int32_t credential = addCredential({});
    // The HostZone column serves two fields. For function 1 it holds the group id, so GroupId 7 is
    // stored as HostZone 7 and must come back as GroupId 7 with HostZone 0. For function 32 it
    // holds the zone itself, so 5 comes back as HostZone 5 with GroupId 0. A master door group
    // goes to MasterDoorGroupID instead and leaves HostZone at -1.
    struct Case {
        const char* name;
        int16_t function;
        int32_t groupId;
        bool master;
        int32_t hostZone;
        const char* groupName;
        // What the two columns must contain after Save; -1 in MasterDoorGroupID marks a function
        // without a master door group.
        int storedHostZone, storedMaster;
    } cases[] = {
        {"door group", 1, 7, false, 0, "Offices", 7, -1},
        {"master door group", 2, 4, true, 0, "Site Wide", -1, 4},
        {"function group", 32, 0, false, 5, "Night shift", 5, -1},
        {"controller function", 28, 0, false, 0, "", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = hostapi::CreateObject<hostapi::CredentialFunction>();
        f->CredentialId = credential;
        f->FunctionIndex = c.function;
        f->GroupId = c.groupId;
        f->IsMasterDoorGroup = c.master;
        f->HostZone = c.hostZone;
        f->Controllers().append(entry(3, 2, 65535));   // stored as -1
        f->Controllers().append(entry(9, 200, 90));
        EXPECT_TRUE(f->Save());
        // Save writes the new id back into the object; everything below looks the row up by it.
        ASSERT_GT(f->CredentialFunctionId, 0);
        EXPECT_EQ(scalar(QStringLiteral("select HostZone from UserCredentialFunctions where CredentialFunctionId = ?"),
                         {f->CredentialFunctionId}).toInt(), c.storedHostZone);
        EXPECT_EQ(scalar(QStringLiteral("select MasterDoorGroupID from UserCredentialFunctions where CredentialFunctionId = ?"),
                         {f->CredentialFunctionId}).toInt(), c.storedMaster);
        EXPECT_EQ(scalar(QStringLiteral("select DeadmanTime from PanelCredentials where CredentialFunctionId = ? and ControllerID = 3"),
                         {f->CredentialFunctionId}).toInt(), -1);

        // A stored function is not stored again.
        EXPECT_FALSE(f->Save());
        // Rows of earlier cases stay in the table, so the count goes by function number. This
        // needs a different number in each case.
        EXPECT_EQ(count(QStringLiteral("UserCredentialFunctions"), QStringLiteral("Function = ?"), {c.function}), 1);

        auto loaded = hostapi::CreateObject<hostapi::CredentialFunction>();
        loaded->Load(f->CredentialFunctionId, QStringLiteral("3"), true);
        EXPECT_EQ(loaded->CredentialFunctionId, f->CredentialFunctionId);
        // The key is the caller's own value, kept as it was passed to Load; it is not the row id.
        EXPECT_EQ(loaded->Key, QStringLiteral("3"));
        EXPECT_EQ(loaded->CredentialId, credential);
        EXPECT_EQ(loaded->FunctionIndex, c.function);
        EXPECT_EQ(loaded->GroupId, c.groupId);
        EXPECT_EQ(loaded->IsMasterDoorGroup, c.master);
        EXPECT_EQ(loaded->HostZone, c.hostZone);
        EXPECT_EQ(loaded->GroupName, QString::fromUtf8(c.groupName));
        EXPECT_FALSE(loaded->FunctionName.isEmpty());
        // Fatal, because the lines below index both entries.
        ASSERT_EQ(loaded->Controllers().size(), 2);
        const auto& a = *loaded->Controllers()[0];
        EXPECT_EQ(a.ControllerID, 3);
        EXPECT_EQ(a.ControllerName, QStringLiteral("Lobby"));
        EXPECT_EQ(a.Zone, 2);
        EXPECT_EQ(a.ZoneName, QStringLiteral("Front door"));
        // The stored -1 is turned back into 65535 on loading, while an ordinary value such as 90
        // passes through unchanged.
        EXPECT_EQ(a.DeadmanTime, 65535);
        const auto& b = *loaded->Controllers()[1];
        EXPECT_EQ(b.ControllerID, 9);
        EXPECT_EQ(b.Zone, 200);
        // Zone 200 gets its name from the master control zones, whereas zone 2 above got its name
        // from the ordinary ones.
        EXPECT_EQ(b.ZoneName, QStringLiteral("All doors"));
        EXPECT_EQ(b.DeadmanTime, 90);
    }
}

TEST_F(CredentialFunctionTest, ASaveThatFailsStoresNothing)
{
    const int32_t credential = addCredential({});
    auto f = hostapi::CreateObject<hostapi::CredentialFunction>();
    f->CredentialId = credential;
    f->FunctionIndex = 1;
    f->GroupId = 7;
    f->Controllers().append(entry(3, 2, 0));
    f->Controllers().append(entry(3, 2, 0));   // a second row for the same controller is refused
    // The function row and the first controller row are valid by themselves, so the zero counts
    // below hold only if the failing second row undoes them too. The object also keeps id 0, as if
    // never saved.
    EXPECT_NE(testsupport::errorOf([&] { f->Save(); }), 0);
    EXPECT_EQ(f->CredentialFunctionId, 0);
    EXPECT_EQ(count(QStringLiteral("UserCredentialFunctions"), QStringLiteral("1 = 1"), {}), 0);
    EXPECT_EQ(count(QStringLiteral("PanelCredentials"), QStringLiteral("1 = 1"), {}), 0);

    auto missing = hostapi::CreateObject<hostapi::CredentialFunction>();
    // Loading an id without a row raises an error instead of leaving an empty object.
    EXPECT_NE(testsupport::errorOf([&] { missing->Load(12345, QStringLiteral("1"), true); }), 0);
}

} // namespace
