// The operator's rights: feature rights, sub-permissions, tabs, the allowed-object lists and whether a
// person is within the operator's groups.
#include "CoreServicesFixture.h"

#include "core/Permissions.h"
#include "host/Operators.h"

#include <QTabWidget>
#include <QWidget>

namespace {

namespace ops = host::operators;

// Operator 3 starts with no right at all; each test grants what it needs.
class PermissionsTest : public CoreServicesFixture {
protected:
    void SetUp() override
    {
        CoreServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        ops::addOperator(hostDb(), 3, QStringLiteral("Clerk"), false, 3);
        host->settings().operatorId = 3;
    }
};

TEST_F(PermissionsTest, FeatureRightsAreAskedInCategory10)
{
    ops::grantPermission(hostDb(), 3, 76);
    EXPECT_TRUE(mPublic::FindCredentialByPINAllowed());
    EXPECT_FALSE(mPublic::DisplayKPCodesAllowed());

    ops::revokePermission(hostDb(), 3, 76);
    ops::grantPermission(hostDb(), 3, 13);
    ops::grantPermission(hostDb(), 3, 76, 11);   // the same number in another category is another right
    EXPECT_FALSE(mPublic::FindCredentialByPINAllowed());
    EXPECT_TRUE(mPublic::DisplayKPCodesAllowed());
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(PermissionsTest, SubPermissionsBelongToTheirComponentType)
{
    ops::setSubPermission(hostDb(), 3, 92, QStringLiteral("FindCardCredentials"), true);
    ops::setSubPermission(hostDb(), 3, 92, QStringLiteral("TSUseScanners"), false);
    ops::setSubPermission(hostDb(), 3, 92, QStringLiteral("BadgesOverridePrintControl"), true);

    struct Case {
        int32_t type;
        const char* key;
        bool expected;
    } cases[] = {
        {92, "FindCardCredentials", true},
        {92, "TSUseScanners", false},
        {92, "CredentialIssueControl", false},   // no row: refused
        {16, "FindCardCredentials", false},      // the key of another component type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(mPublic::MyPermissionGranted(c.type, QString::fromUtf8(c.key)), c.expected);
    }

    // Badge printing is component type 89: a right of type 92 under the same key does not count.
    EXPECT_FALSE(mPublic::IsPermissionGranted(QStringLiteral("BadgesOverridePrintControl")));
    ops::setSubPermission(hostDb(), 3, 89, QStringLiteral("BadgesOverridePrintControl"), true);
    EXPECT_TRUE(mPublic::IsPermissionGranted(QStringLiteral("BadgesOverridePrintControl")));
    // The security object answers for the type written last; the wrappers always write theirs first.
    host->security().setComponentType(16);
    EXPECT_TRUE(mPublic::MyPermissionGranted(92, QStringLiteral("FindCardCredentials")));
}

TEST_F(PermissionsTest, LoadersFillTheListOfTheirTypeAndTraceTheCount)
{
    using Loader = void (*)(QVector<int32_t>&);
    struct Case {
        const char* name;
        Loader load;
        int32_t listType;
        QVector<int32_t> granted;
    } cases[] = {
        {"LoadAllowedBadgeTemplates", mPublic::LoadAllowedBadgeTemplates, 1, {2}},
        {"LoadAllowedDoorGroups", mPublic::LoadAllowedDoorGroups, 5, {1, 3}},
        {"LoadAllowedControllers", mPublic::LoadAllowedControllers, 19, {1, 2, 3}},
        {"LoadAllowedPersonTemplates", mPublic::LoadAllowedPersonTemplates, 29, {13}},
        {"LoadAllowedMasterDoorGroups", mPublic::LoadAllowedMasterDoorGroups, 31, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ops::setAllowedObjects(hostDb(), 3, c.listType, c.granted);
        QVector<int32_t> ids{99};   // whatever the caller had is replaced
        c.load(ids);
        EXPECT_EQ(ids, c.granted);
        EXPECT_TRUE(traceText().contains(QString::fromUtf8(c.name) + QStringLiteral(": Permission count = ") +
                                         QString::number(c.granted.size())));
        for (int32_t id : c.granted) EXPECT_TRUE(mPublic::IsIDAllowed(id, ids));
        EXPECT_FALSE(mPublic::IsObjectAllowed(99, ids));
    }
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(PermissionsTest, IdListsAllowOnlyTheirOwnIdsWhateverTheirLength)
{
    QVector<int32_t> longList;
    for (int32_t i = 1; i <= 40000; ++i) longList.append(i * 2);   // far beyond 32767 positions

    struct Case {
        const char* name;
        QVector<int32_t> ids;
        int32_t id;
        bool expected;
    } cases[] = {
        {"never filled", {}, 1, false},
        {"only id", {5}, 5, true},
        {"not in the list", {5, 6}, 7, false},
        {"last of several", {4, 9, -2}, -2, true},
        {"past position 32767", longList, 80000, true},
        {"missing from a long list", longList, 79999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mPublic::IsIDAllowed(c.id, c.ids), c.expected);
        EXPECT_EQ(mPublic::IsObjectAllowed(c.id, c.ids), c.expected);
        EXPECT_EQ(mPublic::IsArrayDimensioned(c.ids), !c.ids.isEmpty());
    }
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(PermissionsTest, TabsTheOperatorMayNotSeeAreHidden)
{
    QWidget window;
    QTabWidget tabs(&window);
    for (const char* caption : {"&General", "&Function", "&Limits", "&Options"})
        tabs.addTab(new QWidget, QString::fromUtf8(caption));

    ops::setSubPermission(hostDb(), 3, 17, QStringLiteral("*"), true);
    ops::setSubPermission(hostDb(), 3, 17, QStringLiteral("&Function"), false);
    EXPECT_EQ(mPublic::ApplyTabPermissions(17, tabs), 3);
    EXPECT_TRUE(tabs.isTabVisible(0));
    EXPECT_FALSE(tabs.isTabVisible(1));
    EXPECT_TRUE(tabs.isTabVisible(3));
    EXPECT_FALSE(tabs.isHidden());

    // A template is type 24, with rights of its own: none here, so every tab and the control go.
    EXPECT_EQ(mPublic::ApplyTabPermissions(24, tabs), 0);
    for (int i = 0; i < tabs.count(); ++i) EXPECT_FALSE(tabs.isTabVisible(i));
    EXPECT_TRUE(tabs.isHidden());

    // Every tab is shown again before the rights are applied.
    ops::setSubPermission(hostDb(), 3, 17, QStringLiteral("&Function"), true);
    EXPECT_EQ(mPublic::ApplyTabPermissions(17, tabs), 4);
    EXPECT_TRUE(tabs.isTabVisible(1));

    // An unexpected error answers 0, so that the editor cancels its load.
    core::g_NTConnection.reset();
    EXPECT_EQ(mPublic::ApplyTabPermissions(17, tabs), 0);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("mPublic.ApplyTabPermissions")));
}

TEST_F(PermissionsTest, APersonIsAllowedWhenInAGroupTheOperatorMaySee)
{
    exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate) values (500, 'Inside', 'Ann', 0)"));
    exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate) values (501, 'Outside', 'Bob', 0)"));
    exec(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate) values (502, 'Nowhere', 'Cy', 0)"));
    exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (5, 500)"));
    exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (6, 500)"));
    exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (3, 501)"));

    struct Case {
        const char* name;
        QVector<int32_t> allowedGroups;
        int32_t person;
        bool expected;
    } cases[] = {
        {"member of an allowed group", {5}, 500, true},
        {"member of two allowed groups", {5, 6}, 500, true},
        {"member of another group only", {5}, 501, false},
        {"member of no group", {1, 2, 3, 4, 5, 6}, 502, false},
        {"no group allowed", {}, 500, false},
        {"no such person", {5}, 9999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::AllowedPersonGroupIds = c.allowedGroups;
        EXPECT_EQ(mPublic::IsPersonAllowed(c.person), c.expected);
    }
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(PermissionsTest, AdministratorsAreToldByTheOutsideObject)
{
    EXPECT_FALSE(mPublic::IsCurrentOperatorAdminitratorsMember());
    ops::setAdministrator(hostDb(), 3, true);
    EXPECT_TRUE(mPublic::IsCurrentOperatorAdminitratorsMember());
    EXPECT_EQ(boxTexts(), QStringList());
}

} // namespace
