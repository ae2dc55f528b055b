/*
 * Brings a database to the current schema and keeps its message texts in step with the program.
 * CreateOrUpgradeSchema checks the registered migrations for double numbers, makes sure
 * TSSchemaVersions exists, runs each migration not yet recorded there in a transaction of its own,
 * and ends with SyncMessageTexts. Step 1, registered here, builds the base tables through run,
 * which fills in the engine's words for automatic keys and byte columns. Its tables declare no
 * foreign keys, so code that deletes a row has to remove the rows that refer to it.
 */
#include "host/Schema.h"

#include "host/Registrars.h"
#include "host/SchemaWords.h"

#include <QDateTime>
#include <QSet>

namespace host {

namespace {

// Runs a list of statements; {KEY} and {BYTES} become the engine's words.
void run(adodb::Connection& c, std::initializer_list<const char*> statements)
{
    // Asked for once per list, since the statements all go to the same connection. The marker lets
    // one literal serve different engines: in "CanvasId {KEY}" it gives way to whatever
    // sql::autoKey answers for this one.
    const QString key = sql::autoKey(c.engine());
    const QString bytes = sql::bytes(c.engine());
    // Statements run in the order listed, so a table has to stand before the indexes on it. An
    // exception ends the list there, and the rollback in CreateOrUpgradeSchema deals with what was
    // already created.
    for (const char* s : statements) {
        QString text = QString::fromUtf8(s);
        // replace changes each occurrence, which matters for {BYTES} below: Biometric_Credentials
        // holds it four times. A statement without a marker, such as a create index, passes
        // through unchanged.
        text.replace(QStringLiteral("{KEY}"), key);
        text.replace(QStringLiteral("{BYTES}"), bytes);
        // The text is made of this file's literals and the engine's words; no outside value enters
        // it, which is why nothing is bound here.
        c.Execute(text);
    }
}

// Bits are SMALLINT 0/1 (the component reads them as numbers); texts without a stated limit are TEXT;
// the name columns that are compared or ordered by name carry an index on lower(...), as every look-up
// by name compares without regard to case. Columns are nullable where the component reports a NULL as
// an error, so that such a row can still be stored and the report be seen.
void createCatalogue(adodb::Connection& c)
{
    // Persons and images.
    run(c, {
        "create table Users (HostUserId {KEY}, LastName VARCHAR(80) DEFAULT '', FirstName VARCHAR(32) DEFAULT '',"
        " MiddleName VARCHAR(32) DEFAULT '', Title VARCHAR(32) DEFAULT '', Suffix VARCHAR(32) DEFAULT '',"
        " PhotoID INTEGER DEFAULT 1, SignatureId INTEGER DEFAULT 2, LastUpdated TIMESTAMP,"
        " IsPersonTemplate SMALLINT DEFAULT 0, TemplateName VARCHAR(32) DEFAULT '')",
        "create index ix_Users_LastName on Users (lower(LastName), lower(FirstName))",
        "create index ix_Users_Template on Users (IsPersonTemplate, lower(TemplateName))",
        "create table UserImages (UserImageId {KEY}, Image {BYTES})",
        "create table UsersToAdditionalImages (UserID INTEGER NOT NULL, ImagePlaceHolderId INTEGER NOT NULL,"
        " UserImageID INTEGER, Description TEXT DEFAULT '')",
        "create index ix_UsersToAdditionalImages_User on UsersToAdditionalImages (UserID, ImagePlaceHolderId)",
        "create index ix_UsersToAdditionalImages_Holder on UsersToAdditionalImages (ImagePlaceHolderId)",
        "create table UserCertificates (HostUserID INTEGER NOT NULL, CertificateType VARCHAR(100) NOT NULL,"
        " Certificate {BYTES})",
        "create unique index ux_UserCertificates on UserCertificates (HostUserID, CertificateType)",
    });

    // Groups and folders. A member of a folder is also a member of its ancestors and its group; the
    // component keeps that rule by its walks, the tables hold one row per person and group or folder.
    run(c, {
        "create table PersonGroups (PersonGroupId {KEY}, GroupName VARCHAR(50) DEFAULT '')",
        "create index ix_PersonGroups_Name on PersonGroups (lower(GroupName))",
        "create table PersonFolders (PersonFolderID {KEY}, FolderName VARCHAR(50) DEFAULT '',"
        " ParentFolderID INTEGER DEFAULT 0, GroupID INTEGER DEFAULT 0)",
        "create index ix_PersonFolders_Parent on PersonFolders (GroupID, ParentFolderID, lower(FolderName))",
        "create index ix_PersonFolders_ParentId on PersonFolders (ParentFolderID)",
        "create table PersonGroupsToPersons (PersonGroupID INTEGER NOT NULL, HostUserID INTEGER NOT NULL)",
        "create unique index ux_PersonGroupsToPersons on PersonGroupsToPersons (PersonGroupID, HostUserID)",
        "create index ix_PersonGroupsToPersons_User on PersonGroupsToPersons (HostUserID)",
        "create table PersonFoldersToPersons (PersonFolderID INTEGER NOT NULL, HostUserID INTEGER NOT NULL)",
        "create unique index ux_PersonFoldersToPersons on PersonFoldersToPersons (PersonFolderID, HostUserID)",
        "create index ix_PersonFoldersToPersons_User on PersonFoldersToPersons (HostUserID)",
    });

    // User-defined fields.
    run(c, {
        "create table UserDefinedFieldSetup (FieldNo INTEGER PRIMARY KEY, caption VARCHAR(32) DEFAULT '',"
        " Type SMALLINT DEFAULT -1, Required SMALLINT DEFAULT 0, color INTEGER DEFAULT 0, Tab SMALLINT DEFAULT 0,"
        " ListDefaults TEXT DEFAULT '', AutoSequentialValue INTEGER DEFAULT 0)",
        "create index ix_UserDefinedFieldSetup_Tab on UserDefinedFieldSetup (Tab, FieldNo)",
        "create table UserDefinedFields (UserID INTEGER NOT NULL, FieldNo INTEGER NOT NULL, Value VARCHAR(50) DEFAULT '')",
        "create unique index ux_UserDefinedFields on UserDefinedFields (UserID, FieldNo)",
        "create index ix_UserDefinedFields_Value on UserDefinedFields (FieldNo, Value)",
        "create table ImagePlaceHolders (ImagePlaceHolderId {KEY}, caption VARCHAR(50) DEFAULT '')",
        "create table TSCancatenatedUDFCardData (CredentialID INTEGER NOT NULL, UDFNumber INTEGER NOT NULL,"
        " OrderIndex INTEGER NOT NULL)",
        "create index ix_TSCancatenatedUDFCardData on TSCancatenatedUDFCardData (CredentialID, OrderIndex)",
    });

    // Credentials and their functions. Every column but the two dates holds a value: the defaults are
    // those of a blank credential (unassigned owner, no expiration door group).
    run(c, {
        "create table UserCredentials (CredentialId {KEY}, HostUserId INTEGER DEFAULT -1,"
        " KPCodeLength SMALLINT DEFAULT 0, DuressDigit SMALLINT DEFAULT 0, KPCode VARCHAR(32) DEFAULT '',"
        " VorkaCode VARCHAR(17) DEFAULT '', count SMALLINT DEFAULT 0, LimitingRule SMALLINT DEFAULT 0,"
        " fReservedFlag0_2 SMALLINT DEFAULT 0, fGlobalize SMALLINT DEFAULT 0, IDF SMALLINT DEFAULT 0,"
        " fCardField SMALLINT DEFAULT 0, fDeactivated SMALLINT DEFAULT 0, fAutoDelete SMALLINT DEFAULT 0,"
        " fAlertUser SMALLINT DEFAULT 0, fTagUser SMALLINT DEFAULT 0, TwoPersonRule SMALLINT DEFAULT 0,"
        " fSNUXEnabled SMALLINT DEFAULT 0, fScrambleNormal SMALLINT DEFAULT 0, fReservedFlag2_5 SMALLINT DEFAULT 0,"
        " fPBExecutiveOverride SMALLINT DEFAULT 0, fOwner SMALLINT DEFAULT 0, fReservedFlag3_2 SMALLINT DEFAULT 0,"
        " fReservedFlag3_3 SMALLINT DEFAULT 0, fDormant SMALLINT DEFAULT 0, fReservedFlag3_5 SMALLINT DEFAULT 0,"
        " fReservedFlag3_6 SMALLINT DEFAULT 0, fReservedFlag3_7 SMALLINT DEFAULT 0, SecurityLevel SMALLINT DEFAULT 0,"
        " PBZone SMALLINT DEFAULT 0, HostCardType INTEGER DEFAULT 0, HostCardStamp VARCHAR(50) DEFAULT '',"
        " HostCardData VARCHAR(50) DEFAULT '', HostBadgeTemplate INTEGER DEFAULT 0, HostActivationDate TIMESTAMP,"
        " HostExpirationDate TIMESTAMP, HostExpirationUDF INTEGER DEFAULT 0, HostExpirationUsed SMALLINT DEFAULT 0,"
        " HostExpirationFunction INTEGER DEFAULT 0, HostExpirationGAZ INTEGER DEFAULT -1,"
        " HostIsActivated SMALLINT DEFAULT 0, HostExpirationTaskCompleted SMALLINT DEFAULT 0,"
        " IsTemplate SMALLINT DEFAULT 0, HostDescription VARCHAR(50) DEFAULT '', HostIssueNumber INTEGER DEFAULT 0,"
        " HostStatusComment VARCHAR(50) DEFAULT '', HostActivationInterval SMALLINT DEFAULT 0,"
        " HostActivationOffset VARCHAR(50) DEFAULT '', HostExpirationInterval SMALLINT DEFAULT 0,"
        " HostExpirationOffset VARCHAR(50) DEFAULT '', IsLinked SMALLINT DEFAULT 0, LinkedTemplateId INTEGER DEFAULT 0,"
        " LinkNew SMALLINT DEFAULT 0, IssueControlEnable SMALLINT DEFAULT 0, IssueControlMax SMALLINT DEFAULT 0,"
        " IssueControlCount SMALLINT DEFAULT 0, PrintControlEnable SMALLINT DEFAULT 0, PrintControlMax SMALLINT DEFAULT 0,"
        " PrintControlCount SMALLINT DEFAULT 0, PrintControlAttempts SMALLINT DEFAULT 0,"
        " PrintControlConfirmation SMALLINT DEFAULT 0, IsDefaultTemplate SMALLINT DEFAULT 0, TemplateID INTEGER DEFAULT 0,"
        " DownloadRequired SMALLINT DEFAULT 0, DisabledByCodeTamper SMALLINT DEFAULT 0)",
        "create index ix_UserCredentials_Owner on UserCredentials (HostUserId)",
        "create index ix_UserCredentials_Vorka on UserCredentials (VorkaCode)",
        "create index ix_UserCredentials_KPCode on UserCredentials (KPCode)",
        "create index ix_UserCredentials_CardStamp on UserCredentials (HostCardStamp)",
        "create index ix_UserCredentials_Template on UserCredentials (IsTemplate, lower(HostDescription))",
        "create index ix_UserCredentials_Linked on UserCredentials (LinkedTemplateId)",
        "create index ix_UserCredentials_TemplateID on UserCredentials (TemplateID)",
        "create table UserCredentialFunctions (CredentialFunctionId {KEY}, CredentialId INTEGER NOT NULL,"
        " Function SMALLINT DEFAULT 0, HostZone INTEGER DEFAULT -1, MasterDoorGroupID INTEGER DEFAULT -1)",
        "create index ix_UserCredentialFunctions_Credential on UserCredentialFunctions (CredentialId)",
        // EntryFlags takes the fixed fourth argument of the controller-entry procedure.
        "create table PanelCredentials (CredentialFunctionId INTEGER NOT NULL, ControllerID INTEGER NOT NULL,"
        " Zone INTEGER DEFAULT 0, EntryFlags SMALLINT DEFAULT 0, DeadmanTime SMALLINT DEFAULT 0)",
        "create unique index ux_PanelCredentials on PanelCredentials (CredentialFunctionId, ControllerID)",
        "create index ix_PanelCredentials_Controller on PanelCredentials (ControllerID)",
        "create table TSCredentialReissueLog (CredentialID INTEGER NOT NULL, IssueNumber INTEGER DEFAULT 0,"
        " Reason TEXT DEFAULT '', Comment TEXT DEFAULT '', Date TIMESTAMP)",
        "create index ix_TSCredentialReissueLog on TSCredentialReissueLog (CredentialID, IssueNumber)",
        "create table Biometric_Credentials (CredentialID INTEGER NOT NULL, FirstName TEXT DEFAULT '',"
        " LastName TEXT DEFAULT '', Guid TEXT DEFAULT '', PanelID TEXT DEFAULT '', PIN TEXT DEFAULT '',"
        " SiteID TEXT DEFAULT '', CSN TEXT DEFAULT '', IssueDate TIMESTAMP, ExpirationDate TIMESTAMP,"
        " LeftFingerIndex SMALLINT DEFAULT 0, RightFingerIndex SMALLINT DEFAULT 0, LeftFinger {BYTES},"
        " RightFinger {BYTES}, TemplateData1 {BYTES}, TemplateData2 {BYTES})",
        "create index ix_Biometric_Credentials on Biometric_Credentials (CredentialID)",
    });

    // The host product's controllers, zones, door groups and functions.
    run(c, {
        "create table Controllers (Controller_Id {KEY}, Address INTEGER DEFAULT 0, Name VARCHAR(50) DEFAULT '')",
        "create table ControllerControlZones (ControllerID INTEGER NOT NULL, ControlZoneIndex INTEGER NOT NULL,"
        " Name VARCHAR(50) DEFAULT '')",
        "create unique index ux_ControllerControlZones on ControllerControlZones (ControllerID, ControlZoneIndex)",
        "create table ControllerMasterControlZones (ControllerID INTEGER NOT NULL,"
        " MasterControlZoneIndex INTEGER NOT NULL, Name VARCHAR(50) DEFAULT '')",
        "create unique index ux_ControllerMasterControlZones on ControllerMasterControlZones"
        " (ControllerID, MasterControlZoneIndex)",
        "create table ThreatLevels (ThreatID {KEY}, Name VARCHAR(50) DEFAULT '')",
        "create table FunctionGroups (FunctionGroupID {KEY}, FunctionGroupName VARCHAR(50) DEFAULT '')",
        "create table DoorGroups (DoorGroupId {KEY}, DoorGroupName VARCHAR(50) DEFAULT '')",
        "create table MasterDoorGroups (MasterDoorGroupId {KEY}, MasterDoorGroupName VARCHAR(50) DEFAULT '')",
        "create table HostUserFunctions (FunctionIndex INTEGER PRIMARY KEY, FunctionCategory INTEGER DEFAULT 0,"
        " Resourceid INTEGER)",
        "create table HostUSerFunctionCategories (CategoryIndex INTEGER PRIMARY KEY, Resourceid INTEGER)",
        "create table DRW_Canvases (CanvasId {KEY}, DisplayName VARCHAR(50) DEFAULT '')",
    });

    // Settings and profiles. Profile_Details is read by column position: ProfileID, ObjectID, Property, Value.
    run(c, {
        "create table TSPreferences (Name VARCHAR(50) NOT NULL, Value TEXT)",
        "create unique index ux_TSPreferences on TSPreferences (lower(Name))",
        "create table MiscProperties (Name VARCHAR(50) NOT NULL, Value TEXT)",
        "create unique index ux_MiscProperties on MiscProperties (lower(Name))",
        "create table TSCredentialRelativetimes (\"Index\" INTEGER, Interval INTEGER, OffsetOrTime VARCHAR(50),"
        " Display VARCHAR(100))",
        "create table Profiles (ProfileId {KEY}, OperatorID INTEGER, defaultprofile SMALLINT DEFAULT 0)",
        "create index ix_Profiles_Operator on Profiles (OperatorID)",
        "create table Profile_Details (ProfileID INTEGER NOT NULL, ObjectID INTEGER NOT NULL,"
        " Property VARCHAR(50) NOT NULL, Value TEXT)",
        "create index ix_Profile_Details on Profile_Details (ProfileID, ObjectID, lower(Property))",
        "create table Registry (Application VARCHAR(50), Property VARCHAR(50), Value TEXT)",
        "create index ix_Registry on Registry (lower(Application), lower(Property))",
    });

    // The host's stores that the component reads or reaches through procedures.
    run(c, {
        // One lock per record, whoever holds it: the unique key makes a second taker fail.
        "create table ComponentLocks (ComponentID SMALLINT NOT NULL, RowID INTEGER NOT NULL,"
        " OperatorName VARCHAR(50) DEFAULT '', WorkStationName VARCHAR(64) DEFAULT '',"
        " CodeRegion VARCHAR(50) DEFAULT '', LockedAt TIMESTAMP)",
        "create unique index ux_ComponentLocks on ComponentLocks (ComponentID, RowID)",
        "create index ix_ComponentLocks_Holder on ComponentLocks (WorkStationName, ComponentID, CodeRegion)",
        "create table HostIDFStrings (IDF SMALLINT PRIMARY KEY, ResourceID INTEGER)",
        "create table ResourceStrings (ResourceID INTEGER PRIMARY KEY, Value TEXT, DefaultValue TEXT DEFAULT '')",
        "create table Workstations (WorkstationId {KEY}, ComputerName VARCHAR(64) NOT NULL,"
        " EnrollmentStationPort INTEGER DEFAULT 0)",
        "create unique index ux_Workstations_Name on Workstations (lower(ComputerName))",
        // Customised captions of the person editor's tabs, by tab (1 General … 14 additional images)
        // and program version.
        "create table PersonFormTabCaptions (ResourceIndex INTEGER NOT NULL, ProgramVersion VARCHAR(20) NOT NULL,"
        " NewValue TEXT, ResourceDefault TEXT DEFAULT '')",
        "create unique index ux_PersonFormTabCaptions on PersonFormTabCaptions (ResourceIndex, ProgramVersion)",
    });
}

// The stand-in host's own records: operators and their rights, and what the host object is asked to do.
void createHostTables(adodb::Connection& c)
{
    // The unique indexes carry rules for whoever writes these tables: an operator has one rights
    // row per component type and one list row per list type, and a second insert fails instead of
    // adding a contradicting row. Sub-permissions are unique by lower(PermissionKey), so 'Edit'
    // and 'EDIT' collide for the same operator and type. The index on HostCommandSets is not
    // unique: the database accepts two rows with the same Sequence in a batch, so the writer has
    // to number them.
    run(c, {
        "create table HostOperators (OperatorId {KEY}, UserID INTEGER DEFAULT 0, OperatorName VARCHAR(50) DEFAULT '',"
        " IsAdministrator SMALLINT DEFAULT 0)",
        // Feature rights: PermissionGranted(Category, Permission).
        "create table HostOperatorPermissions (OperatorId INTEGER NOT NULL, Category INTEGER NOT NULL,"
        " Permission INTEGER NOT NULL)",
        "create unique index ux_HostOperatorPermissions on HostOperatorPermissions (OperatorId, Category, Permission)",
        // Rights per component type, and named sub-permissions; the key '*' stands for every key.
        "create table HostOperatorSecurity (OperatorId INTEGER NOT NULL, ComponentType SMALLINT NOT NULL,"
        " CanView SMALLINT DEFAULT 0, CanSave SMALLINT DEFAULT 0, CanAddNew SMALLINT DEFAULT 0,"
        " CanDelete SMALLINT DEFAULT 0)",
        "create unique index ux_HostOperatorSecurity on HostOperatorSecurity (OperatorId, ComponentType)",
        "create table HostOperatorSubPermissions (OperatorId INTEGER NOT NULL, ComponentType SMALLINT NOT NULL,"
        " PermissionKey VARCHAR(64) NOT NULL, CanView SMALLINT DEFAULT 0)",
        "create unique index ux_HostOperatorSubPermissions on HostOperatorSubPermissions"
        " (OperatorId, ComponentType, lower(PermissionKey))",
        // Allowed objects: the listed ids, and for a list marked AllObjects every object of the type,
        // also those added later.
        "create table HostOperatorObjectLists (OperatorId INTEGER NOT NULL, ListType INTEGER NOT NULL,"
        " AllObjects SMALLINT DEFAULT 0)",
        "create unique index ux_HostOperatorObjectLists on HostOperatorObjectLists (OperatorId, ListType)",
        "create table HostOperatorObjects (OperatorId INTEGER NOT NULL, ListType INTEGER NOT NULL,"
        " ObjectId INTEGER NOT NULL)",
        "create unique index ux_HostOperatorObjects on HostOperatorObjects (OperatorId, ListType, ObjectId)",

        "create table HostAuditEvents (EventId {KEY}, EventTime TIMESTAMP, OperatorId INTEGER, UserID INTEGER,"
        " WorkstationId INTEGER, ComputerName VARCHAR(64), Action TEXT, ObjectType TEXT, ObjectId INTEGER,"
        " ObjectName TEXT, EventCode INTEGER)",
        "create table HostDetailLog (EntryId {KEY}, EntryTime TIMESTAMP, OperatorId INTEGER, WorkstationId INTEGER,"
        " ComputerName VARCHAR(64), ActionTaken TEXT, ObjectType TEXT, ObjectId INTEGER, ObjectName TEXT, Reason TEXT)",
        "create table HostErrorLog (EntryId {KEY}, EntryTime TIMESTAMP, WorkstationId INTEGER, ComputerName VARCHAR(64),"
        " ContextId INTEGER, ErrorNumber INTEGER, Description TEXT, Source TEXT, ProcedureName TEXT, Step TEXT)",
        // Controller command sets, one batch per BeginTran … EndTran; Delivered is for the delivery to
        // the controllers.
        "create table HostCommandBatches (BatchId {KEY}, SubmittedAt TIMESTAMP, OperatorId INTEGER,"
        " WorkstationId INTEGER, ComputerName VARCHAR(64), ControllerCount INTEGER DEFAULT 0,"
        " CommandCount INTEGER DEFAULT 0, Delivered SMALLINT DEFAULT 0)",
        "create table HostCommandSets (CommandSetId {KEY}, BatchId INTEGER NOT NULL, Sequence INTEGER NOT NULL,"
        " ControllerId INTEGER NOT NULL, Command VARCHAR(64) NOT NULL, CredentialId INTEGER NOT NULL)",
        "create index ix_HostCommandSets_Batch on HostCommandSets (BatchId, Sequence)",
        // Messages between workstations, kept for their delivery.
        "create table HostSyncData (SyncId {KEY}, SentAt TIMESTAMP, Component VARCHAR(50), Action INTEGER,"
        " Data TEXT, Sender VARCHAR(50), ComputerName VARCHAR(64))",
        "create table HostSoftwareEvents (SoftwareEventId {KEY}, RaisedAt TIMESTAMP, EventNumber INTEGER,"
        " EventText TEXT, WorkstationId INTEGER)",
        // Help shown, schedule refreshes and marked downloads asked for.
        "create table HostRequests (RequestId {KEY}, RequestedAt TIMESTAMP, WorkstationId INTEGER,"
        " ComputerName VARCHAR(64), Request VARCHAR(50), Argument INTEGER)",
        "create table HostProperties (Name VARCHAR(50) PRIMARY KEY, Value TEXT)",
    });
}

// Registers itself as step 1 when this file's statics are built. Once a database has recorded
// version 1, this step does not run on it again, so a column added to the lists above would appear
// in new databases and be missing from existing ones. A change to a table that is already in use
// belongs in a new migration with its own number.
const Migration catalogue{1, QStringLiteral("catalogue and host records"), [](adodb::Connection& c) {
                              // Both halves belong to one step and one transaction, so a failure
                              // among the host tables also takes back the catalogue, on an engine
                              // whose transactions cover create table.
                              createCatalogue(c);
                              createHostTables(c);
                          }};

// Runs before the first step and outside the steps' transactions, because each step writes its own
// row here. If the first step then fails, an empty table remains, which reads the same as a
// database with nothing applied.
void ensureVersionTable(adodb::Connection& c)
{
    if (sql::tableExists(c, QStringLiteral("TSSchemaVersions"))) return;
    // Version as the primary key lets a number be recorded once. A second insert of it fails
    // inside the step's transaction, and the rollback takes the step back with it.
    c.Execute(QStringLiteral("create table TSSchemaVersions (Version INTEGER PRIMARY KEY, Name VARCHAR(100),"
                             " AppliedAt TIMESTAMP)"));
}

} // namespace

// Can be asked of a database that has not been set up yet: a missing version table counts as
// nothing applied and gives an empty list, where the select would fail. The versions come in
// ascending order.
QVector<int> AppliedSchemaVersions(adodb::Connection& connection)
{
    QVector<int> versions;
    if (!sql::tableExists(connection, QStringLiteral("TSSchemaVersions"))) return versions;
    auto rs = connection.Execute(QStringLiteral("select Version from TSSchemaVersions order by Version"));
    for (; !rs.EOF_(); rs.MoveNext()) versions.append(rs.Fields(0).toInt());
    return versions;
}

// Answers the versions applied by this call, in ascending order, or an empty list when the
// database was up to date. Each registered version is looked up on its own and not measured
// against the highest one applied: with 1, 110 and 130 recorded and a new 115 registered, the loop
// skips the three and applies 115, although 130 ran before it. A step must therefore not count on
// higher-numbered ones being absent.
QVector<int> CreateOrUpgradeSchema(adodb::Connection& connection)
{
    const auto& steps = migrations();
    // The list is sorted by version, so one pass over neighbours finds a double number: 1, 110,
    // 110 stops at the third entry. The check comes before the first write to the database.
    // Without it the second step of a pair would fail on the primary key of TSSchemaVersions at
    // the latest, with the first already committed.
    for (int i = 1; i < steps.size(); ++i)
        if (steps[i]->version == steps[i - 1]->version)
            throw platform::ComError(platform::errnum::InvalidProcedureCall,
                                     QStringLiteral("Schema step %1 is registered twice (\"%2\", \"%3\")")
                                         .arg(steps[i]->version)
                                         .arg(steps[i - 1]->name, steps[i]->name),
                                     QStringLiteral("host.CreateOrUpgradeSchema"));

    ensureVersionTable(connection);
    // Kept in a named variable because the two iterators given to the set must come from one and
    // the same list; two calls would give iterators of two different ones.
    const QVector<int> appliedList = AppliedSchemaVersions(connection);
    const QSet<int> applied(appliedList.begin(), appliedList.end());

    QVector<int> appliedNow;
    for (const Migration* m : steps) {
        if (applied.contains(m->version)) continue;
        // One transaction per step, not one for the whole upgrade: if 130 fails after 120 was
        // committed, the database keeps 120 with its tables and its row, and the next call takes
        // up at 130.
        connection.BeginTrans();
        try {
            // The step runs inside the transaction opened above and should leave BeginTrans and
            // CommitTrans to this loop; a commit of its own would part its tables from their
            // version row.
            m->apply(connection);
            // Written in the same transaction as the step's changes, so that both are kept or
            // neither. If the row were written after the commit, a failure in between would leave
            // the changes unrecorded and the step would run a second time.
            connection.Execute(QStringLiteral("insert into TSSchemaVersions (Version, Name, AppliedAt) values (?, ?, ?)"),
                               {m->version, m->name, QDateTime::currentDateTime()});
            connection.CommitTrans();
        } catch (...) {
            // Whatever was thrown goes on to the caller after the rollback. The later steps do not
            // run, as they may build on this one, and the message texts are not synchronised.
            connection.RollbackTrans();
            throw;
        }
        // Reached after the commit, so the answer names no step that was taken back.
        appliedNow.append(m->version);
    }
    // Runs even when no step was due, because a message text can change without a new schema
    // version. It has to follow the loop, as step 1 creates the ResourceStrings table it reads. If
    // it throws, the steps stay committed but the caller gets no list of them.
    SyncMessageTexts(connection);
    return appliedNow;
}

// Brings DefaultValue in line with the registered texts. Value is NULL in a new row and is left
// alone in an existing one, so a text stored there outlasts a change of the default. Rows whose
// number is no longer registered stay as they are.
void SyncMessageTexts(adodb::Connection& connection)
{
    // One text per number, as messageTexts has already dropped repeats; two entries for the same
    // new number would break the primary key on the insert.
    const auto texts = messageTexts();
    // Filled before the transaction starts, so the comparison needs one query instead of one per
    // text. A NULL DefaultValue reads as an empty text and is updated when the registered one is
    // not empty.
    QHash<int32_t, QString> stored;
    auto rs = connection.Execute(QStringLiteral("select ResourceID, DefaultValue from ResourceStrings"));
    for (; !rs.EOF_(); rs.MoveNext()) stored.insert(rs.Fields(0).toInt(), rs.Fields(1).toString());

    // New numbers go in by a few statements of many rows each (a fresh database takes every text).
    constexpr int kRowsPerInsert = 200;
    // params is a flat list of number, text, number, text, so half its size is the count of rows.
    // Three texts make six entries and three groups "(?, NULL, ?)", whose placeholders take the
    // entries in that order. The list is emptied afterwards, so the caller goes on filling the
    // same one.
    auto insertBatch = [&](QVariantList& params) {
        // The last call may come with nothing pending, when no number is new or their count is a
        // multiple of 200; without this return the statement would end after "values".
        if (params.isEmpty()) return;
        QStringList rows;
        for (int i = 0; i < params.size() / 2; ++i) rows << QStringLiteral("(?, NULL, ?)");
        connection.Execute(QStringLiteral("insert into ResourceStrings (ResourceID, Value, DefaultValue) values ") +
                               rows.join(QStringLiteral(", ")),
                           params);
        params.clear();
    };
    // The texts change together or not at all, and a single commit spares the cost of one per
    // statement.
    connection.BeginTrans();
    try {
        QVariantList pending;
        for (const auto& t : texts) {
            const QString text = QString::fromUtf8(t.text);
            auto it = stored.constFind(t.id);
            if (it == stored.constEnd()) {
                pending << t.id << text;
                // Each text adds two entries, so a batch goes out at 400. With 450 new texts, two
                // inserts of 200 rows run here and the remaining 50 wait for the call after the
                // loop. The limit also bounds the placeholders in one statement, for which engines
                // have a maximum.
                if (pending.size() >= 2 * kRowsPerInsert) insertBatch(pending);
            } else if (*it != text) {
                // A text that is already the same is not written again. The text is bound first
                // and the number second, the reverse of the insert.
                connection.Execute(QStringLiteral("update ResourceStrings set DefaultValue = ? where ResourceID = ?"),
                                   {text, t.id});
            }
        }
        // Sends the last, partly filled batch; it has to come before the commit, or those texts
        // would be missing.
        insertBatch(pending);
        connection.CommitTrans();
    } catch (...) {
        // Takes back inserts and updates alike; the next call compares anew and repeats them.
        connection.RollbackTrans();
        throw;
    }
}

} // namespace host
