// The schema steps run once each, the demo data keeps the membership rule, and the application role's
// password travels sealed from the set-up to the start-up.
#include "support/HostFixture.h"

#include "core/AppState.h"
#include "host/Schema.h"
#include "host/SchemaWords.h"
#include "host/StandInAubrin.h"
#include "platform/registry/Registry.h"
#include "setup/UdfTypes.h"

#include <QFile>
#include <QSettings>
#include <gmock/gmock.h>

namespace {

// One counter for the whole process, and nothing here sets it back. A test must compare it with a
// value taken earlier, not with a fixed number.
int g_testStepRuns = 0;
// Nothing below uses this object by name: constructing it during static initialisation is what
// puts version 9901 among the steps a schema run applies. Its create table has no "if not exists",
// so running the step again while the table is still there would fail.
const host::Migration testStep{9901, QStringLiteral("test step"), [](adodb::Connection& c) {
                                   ++g_testStepRuns;
                                   c.Execute(QStringLiteral("create table TSTestUpgradeStep (Id INTEGER)"));
                               }};

const QString kRolePath = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Pelmark Electronics\\Aubrin\\Client\\ApplicationRole");

// Leaves the fixture's options as they are, so these tests find the demo rows; BareSchemaTest
// below switches them off.
class SchemaTest : public HostFixture {};

// QVariant::toInt gives 0 for Null and for text that is not a number. An expected 0 therefore
// proves something only when the query is a count, which returns a number even when no row
// matches.
int scalar(adodb::Connection& c, const QString& sql, const QVariantList& params = {})
{
    return c.ExecuteScalar(sql, params).toInt();
}

TEST_F(SchemaTest, EachStepRunsOnceAndAMissingStepIsAppliedToAnExistingDatabase)
{
    auto& c = hostDb();
    // The fixture's set-up has already run the step for this database, so the baseline is taken
    // here and the later checks look at the difference: unchanged after a second run, one higher
    // after the step is applied again.
    const int runsAfterSetUp = g_testStepRuns;
    EXPECT_THAT(host::AppliedSchemaVersions(c), ::testing::Contains(1));
    EXPECT_THAT(host::AppliedSchemaVersions(c), ::testing::Contains(9901));

    EXPECT_TRUE(host::CreateOrUpgradeSchema(c).isEmpty()) << "a second run adds nothing";
    EXPECT_EQ(g_testStepRuns, runsAfterSetUp);
    const int persons = scalar(c, QStringLiteral("select count(*) from Users"));

    // A database made before the step existed: the step, and only it, is applied; the data stays.
    c.Execute(QStringLiteral("drop table TSTestUpgradeStep"));
    // The table and its version row have to go together. With the row alone removed, the step
    // would meet its own table; with the table alone dropped, the step would count as applied and
    // be skipped.
    c.Execute(QStringLiteral("delete from TSSchemaVersions where Version = 9901"));
    // ElementsAre demands the exact list, so an older step running again beside 9901 would fail
    // here too.
    EXPECT_THAT(host::CreateOrUpgradeSchema(c), ::testing::ElementsAre(9901));
    EXPECT_EQ(g_testStepRuns, runsAfterSetUp + 1);
    EXPECT_TRUE(host::sql::tableExists(c, QStringLiteral("TSTestUpgradeStep")));
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from Users")), persons);
}

TEST_F(SchemaTest, NullTextsOfCredentialsStoredBeforeBecomeEmptyTexts)
{
    auto& c = hostDb();
    // The row goes in after set-up, when step 739 has already run, so its Nulls stay until the
    // step is made to run again. Seven text columns are Null, HostExpirationOffset holds a text,
    // and KPCodeLength is a Null number.
    const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                                      " KPCode, VorkaCode, HostCardStamp, HostCardData, HostStatusComment,"
                                                      " HostActivationOffset, HostExpirationOffset, KPCodeLength)"
                                                      " values (-1, 0, 2, null, null, null, null, null, null, null, 'kept', null)"
                                                      " returning CredentialId"))
                           .toInt();
    // A site upgraded to the step: its texts become empty, a text and a Null number stay as they were.
    c.Execute(QStringLiteral("delete from TSSchemaVersions where Version = 739"));
    EXPECT_THAT(host::CreateOrUpgradeSchema(c), ::testing::ElementsAre(739));
    // One count checks all nine columns. In SQL a Null is not equal to '', so a single column left
    // Null, or a changed 'kept', drops the row from the result and gives 0 instead of 1.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from UserCredentials where CredentialId = ? and HostDescription = ''"
                                       " and KPCode = '' and VorkaCode = '' and HostCardStamp = '' and HostCardData = ''"
                                       " and HostStatusComment = '' and HostActivationOffset = ''"
                                       " and HostExpirationOffset = 'kept' and KPCodeLength is null"),
                     {id}),
              1);
}

TEST_F(SchemaTest, ASecondSetUpKeepsTheRoleAndTheData)
{
    auto& c = hostDb();
    const int persons = scalar(c, QStringLiteral("select count(*) from Users"));
    host::SetUpOptions again;
    // Naming the fixture's own registry file lets the second set-up meet the secret sealed by the
    // first. The connection further down depends on that secret still matching the role.
    again.registryFile = registryFile();
    const auto result = host::SetUpDatabase(connectionString(), again);
    EXPECT_FALSE(result.firstSetUp);
    EXPECT_TRUE(result.versionsApplied.isEmpty());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from Users")), persons);
    connectComponent();   // the sealed password still opens the role
    EXPECT_EQ(core::g_DBConnection->ActiveRole(), host::kApplicationRole);
}

TEST_F(SchemaTest, MessageTextsFollowTheRegisteredOnesAndKeepCustomisations)
{
    auto& c = hostDb();
    c.Execute(QStringLiteral("update ResourceStrings set DefaultValue = 'old', Value = 'mine' where ResourceID = 221"));
    c.Execute(QStringLiteral("delete from ResourceStrings where ResourceID = 193"));
    // Two states are put right in one call. Message 221 has an outdated default beside a
    // customised text, so DefaultValue must change and Value must stay; message 193 has no row at
    // all and must get one.
    host::SyncMessageTexts(c);
    auto rs = c.Execute(QStringLiteral("select Value, DefaultValue from ResourceStrings where ResourceID = 221"));
    // An assertion that ends the test, because the field reads below need a current row.
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields(0).toString(), QStringLiteral("mine"));
    EXPECT_EQ(rs.Fields(1).toString(), QStringLiteral("You do not have permission to open the enrolment window."));
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from ResourceStrings where ResourceID = 193")), 1);
}

TEST_F(SchemaTest, KeysMadeByTheDatabaseFollowTheDemoRows)
{
    // The demo rows carry their own ids; the next key handed out must not collide with them.
    auto& c = hostDb();
    const int group = c.ExecuteScalar(QStringLiteral("insert into PersonGroups (GroupName) values ('New') returning PersonGroupId")).toInt();
    // The demo groups use the ids 1 to 6, so a key counter still at its start would hand out 1 and
    // collide.
    EXPECT_GT(group, 6);
    const int person = c.ExecuteScalar(QStringLiteral("insert into Users (LastName) values ('New') returning HostUserId")).toInt();
    EXPECT_GT(person, 12);
    // Index is an SQL keyword, so the column name needs its quotes in both statements. The row
    // brings its own value here, and the read shows that 1 was stored as given.
    c.Execute(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display) values (1, 2, '3', 'x')"));
    EXPECT_EQ(scalar(c, QStringLiteral("select \"Index\" from TSCredentialRelativetimes order by \"Index\"")), 1);
}

TEST_F(SchemaTest, DemoMembershipsKeepTheFolderRule)
{
    // The membership rules are checked by counting the rows that break them, so 0 means the rule
    // holds. An empty table would give 0 as well; for the group rule, the count of twelve persons
    // rules that out.
    auto& c = hostDb();
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from Users where IsPersonTemplate = 0")), 12);
    // Fourteen General-tab fields and five on the field tabs, each with a value row per person and template.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from UserDefinedFieldSetup")), 19);
    // Twelve persons and one template make 13 owners, each with 19 fields: 247 rows.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from UserDefinedFields")), 13 * 19);
    // Everyone in group 1.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from Users u where not exists (select 1 from PersonGroupsToPersons m"
                                       " where m.HostUserID = u.HostUserId and m.PersonGroupID = 1) and u.IsPersonTemplate = 0")),
              0);
    // A member of a folder is a member of its parent folder and of the folder's group.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from PersonFoldersToPersons m inner join PersonFolders f"
                                       " on f.PersonFolderID = m.PersonFolderID where (f.ParentFolderID <> 0 and not exists"
                                       " (select 1 from PersonFoldersToPersons p where p.PersonFolderID = f.ParentFolderID"
                                       " and p.HostUserID = m.HostUserID)) or not exists (select 1 from PersonGroupsToPersons g"
                                       " where g.PersonGroupID = f.GroupID and g.HostUserID = m.HostUserID)")),
              0);
    // Folders of a parent belong to the parent's group.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from PersonFolders f inner join PersonFolders p"
                                       " on p.PersonFolderID = f.ParentFolderID where p.GroupID <> f.GroupID")),
              0);
}

TEST_F(SchemaTest, DemoFieldColoursAreOnesTheSetupDialogNames)
{
    // A colour outside the dialog's palette shows there under the first name of the list.
    QList<int> palette;
    // The dialog's own table supplies the palette, so a colour added there is accepted here
    // without changing the test.
    for (const auto& entry : setup::UDFColors) palette << entry.value;
    int coloured = 0;
    for (const QVariantList& row : hostDb().Execute(QStringLiteral("select FieldNo, color from UserDefinedFieldSetup")).ReadAll()) {
        EXPECT_TRUE(palette.contains(row.value(1).toInt())) << "field " << row.value(0).toInt() << " colour " << row.value(1).toInt();
        if (row.value(1).toInt() != 0) ++coloured;
    }
    // Without this check the loop would also pass with no rows, or with the value 0 in every
    // field.
    EXPECT_GT(coloured, 0);
}

TEST_F(SchemaTest, TheSealedPasswordOpensTheRoleAndNothingElseDoes)
{
    // The fixture sealed the role's password in its registry file: the start-up's way opens the role.
    connectComponent();
    EXPECT_EQ(core::g_DBConnection->ActiveRole(), host::kApplicationRole);
    // Reading a table shows that the active role has rights on the data, beyond its name being
    // reported.
    EXPECT_GT(scalar(*core::g_DBConnection, QStringLiteral("select count(*) from Users")), 0);

    // Another seal with another password: the same reading gives that password, which the role refuses.
    host::WriteApplicationRoleSecret(registryFile(), QStringLiteral("it's not the role's"));
    const QString value = Registry::RegReadValue(kRolePath).toString();
    ASSERT_FALSE(value.isEmpty());
    // The seal itself works, apostrophes included, so the refusal below comes from the role's
    // password check and not from a failed decryption.
    EXPECT_EQ(host::StandInAubrin().DecryptApplicationRole(value), QStringLiteral("it's not the role's"));
    // A separate connection is used because the component's own already has the role active.
    auto refused = db->open();
    EXPECT_THROW(refused->SetApplicationRole(host::kApplicationRole, host::StandInAubrin().DecryptApplicationRole(value)),
                 platform::ComError);
}

// The failures tried here all end in an empty text and not in an exception. After each one the
// test changes a single thing, so the empty result can be put down to it.
TEST_F(SchemaTest, AnUnreadableSecretGivesNoPassword)
{
    host::WriteApplicationRoleSecret(registryFile(), QStringLiteral("secret"));
    const QString value = Registry::RegReadValue(kRolePath).toString();
    const QString keyFile = host::ApplicationRoleKeyFile(registryFile());
    // The untouched value has to open first; otherwise the empty results below would prove
    // nothing.
    ASSERT_EQ(host::StandInAubrin().DecryptApplicationRole(value), QStringLiteral("secret"));
    // The mask leaves out the owner's bits, so the comparison with an empty set says that neither
    // group nor others may read or write the key file.
    EXPECT_EQ(QFile::permissions(keyFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                             QFileDevice::WriteOther),
              QFileDevice::Permissions());

    QString garbled = value;
    // The swap is sure to change the character: an A becomes B, anything else becomes A. Both
    // letters belong to the base64 alphabet, so the damage lies in the content and not in the
    // spelling.
    garbled[garbled.size() / 2] = garbled[garbled.size() / 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(host::StandInAubrin().DecryptApplicationRole(garbled), QString());
    EXPECT_EQ(host::StandInAubrin().DecryptApplicationRole(QStringLiteral("not base64 at all!")), QString());
    EXPECT_EQ(host::StandInAubrin().DecryptApplicationRole(QString()), QString());

    // A key file that others may read is refused.
    QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(host::StandInAubrin().DecryptApplicationRole(value), QString());

    // Another key, named by the settings file: the old value no longer opens.
    QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        // QSettings writes its changes out at the latest when it is destroyed. The inner block
        // ends its life before the lines below read the file again.
        QSettings settings(registryFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Tessivar/ApplicationRoleKeyFile"), QStringLiteral("other.key"));
    }
    // The setting holds a bare file name, which resolves to the fixture's folder.
    EXPECT_EQ(host::ApplicationRoleKeyFile(registryFile()), dir->filePath(QStringLiteral("other.key")));
    EXPECT_EQ(host::StandInAubrin().DecryptApplicationRole(value), QString());
}

TEST_F(SchemaTest, RegistryValuesAreReadFromTheSettingsFile)
{
    // isValid tells a missing value from a stored 0, which toInt would not.
    EXPECT_FALSE(Registry::RegReadValue(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Nothing\\Here")).isValid());
    ASSERT_TRUE(Registry::RegWriteValue(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Pelmark Electronics\\Test Value"), 7));
    EXPECT_EQ(Registry::RegReadValue(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Pelmark Electronics\\Test Value")).toInt(), 7);

    // This redirects a static setting for all later reads, so it comes last: the checks above need
    // the fixture's own file.
    Registry::setSettingsFile(dir->filePath(QStringLiteral("missing/none.ini")));
    EXPECT_FALSE(Registry::RegReadValue(kRolePath).isValid()) << "a missing file gives an empty value, no error";
}

} // namespace

namespace {

class BareSchemaTest : public HostFixture {
protected:
    // GoogleTest runs the constructor before SetUp, so the option is already off when the
    // fixture's set-up starts.
    BareSchemaTest() { options.demoData = false; }
};

TEST_F(BareSchemaTest, ADatabaseWithoutDemoDataHoldsTheRowsTheComponentReliesOn)
{
    auto& c = hostDb();
    // The rows listed here must come from the schema steps themselves, since no demo data is
    // loaded. The last case, with no persons, confirms that the demo rows really are absent.
    struct Case { const char* what; const char* sql; int expected; } cases[] = {
        {"the group of all persons", "select count(*) from PersonGroups where PersonGroupId = 1", 1},
        {"the shared no-photo and no-signature images", "select count(*) from UserImages where UserImageId in (1, 2)", 2},
        {"the built-in credential template", "select count(*) from UserCredentials where CredentialId = 1 and IsTemplate = 1", 1},
        {"user-defined fields 1 to 14", "select count(*) from UserDefinedFieldSetup where FieldNo between 1 and 14", 14},
        {"the quick-find size", "select count(*) from TSPreferences where Name = 'QuickFindQuerySize'", 1},
        {"the credential type names", "select count(*) from HostIDFStrings", 8},
        {"no persons", "select count(*) from Users", 0},
    };
    // EXPECT and not ASSERT: one missing row is reported by its description and the remaining
    // cases still run.
    for (const auto& k : cases) EXPECT_EQ(scalar(c, QString::fromUtf8(k.sql)), k.expected) << k.what;

    // New keys follow the fixed rows.
    const int group = c.ExecuteScalar(QStringLiteral("insert into PersonGroups (GroupName) values ('Staff') returning PersonGroupId")).toInt();
    // Group 1 is a fixed row with its own id, so the first generated key must be at least 2.
    EXPECT_GT(group, 1);
}

} // namespace
