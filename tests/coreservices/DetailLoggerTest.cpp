// The detail change log: the texts of its entries, the switch read once per logger, and the single
// flush to the host at the logger's release.
#include "CoreServicesFixture.h"

#include "core/NameLookups.h"
#include "typelib/DetailLogger.h"

#include <memory>

namespace {

using typelib::DetailLogger;

// Seeds the host database so that the expected texts can be traced to rows: resource texts,
// functions with their categories, and one controller with named zones. Logging is switched on for
// every test; a test that wants it off calls setLogging before it makes its logger, because a
// logger keeps the first reading.
class DetailLoggerTest : public CoreServicesFixture {
protected:
    void SetUp() override
    {
        CoreServicesFixture::SetUp();
        // An ASSERT that fails inside the base SetUp only leaves that function, so without this
        // check the inserts below would run against a fixture that is not ready.
        if (HasFatalFailure()) return;
        setLogging(QStringLiteral("1"));

        // Names of categories and functions.
        const struct { int id; const char* text; } texts[] = {
            {90101, "Special"}, {90102, "Door Group"}, {90103, "Control Zone"}, {90104, "Elevator"},
            {90105, "Output"}, {90106, "Controller"}, {90028, "Deadman"}, {90029, "Indexed Command"},
            {90030, "Unlock"}, {90041, "Threat Level"}, {95060, "Access"}, {95061, "Timed Access"},
            {95062, "Alarm Shunt"}, {95063, "Special Thing"}, {95064, "Odd Function"}};
        for (const auto& t : texts) setResourceText(t.id, QString::fromUtf8(t.text));
        // Each row ties a function index to a category and to the text of its name. Function 60
        // has category 0 and resource 95060, so it reads "Access" and, with the category's text,
        // "Access Door Group". Category 9 has no text here on purpose, and -1 is the category
        // FunctionChangesAreNamedByTheirCategory expects to stay silent unless the index is 32.
        const struct { int index, category, resource; } functions[] = {
            {60, 0, 95060}, {61, 3, 95061}, {62, 4, 95062}, {63, -1, 95063}, {64, 9, 95064}};
        for (const auto& f : functions)
            exec(QStringLiteral("insert into HostUserFunctions (FunctionIndex, FunctionCategory, Resourceid) values (?, ?, ?)"),
                 {f.index, f.category, f.resource});

        // A controller at address 12 with a control zone, a last control zone and a master control zone.
        exec(QStringLiteral("insert into Controllers (Controller_Id, Address, Name) values (12, 12, 'Lobby')"));
        exec(QStringLiteral("insert into ControllerControlZones (ControllerID, ControlZoneIndex, Name) values (12, 3, 'Front Door')"));
        // Zones 191 and 192 sit on either side of a boundary: 191 is named in the control zone
        // table, 192 in the master control zone table. The name lookups must pick the right table
        // for each.
        exec(QStringLiteral("insert into ControllerControlZones (ControllerID, ControlZoneIndex, Name) values (12, 191, 'Last Door')"));
        exec(QStringLiteral("insert into ControllerMasterControlZones (ControllerID, MasterControlZoneIndex, Name)"
                            " values (12, 192, 'All Doors')"));
    }

    // Writes the switch as a row. An invalid QVariant leaves no row at all, while a valid but null
    // one stores a row whose value is NULL. The tests depend on that difference: no row means off
    // without a report, NULL means off with one.
    void setLogging(const QVariant& value)
    {
        // The old row goes first so that there is never more than one switch row, however often a
        // test changes it.
        exec(QStringLiteral("delete from MiscProperties where Name = 'EnableDetailedLogging'"));
        if (value.isValid()) exec(QStringLiteral("insert into MiscProperties (Name, Value) values ('EnableDetailedLogging', ?)"), {value});
    }
    // Replaces a text by id. Value stays NULL and the text goes into DefaultValue, so the names
    // the tests expect are read from the default.
    void setResourceText(int id, const QString& text)
    {
        exec(QStringLiteral("delete from ResourceStrings where ResourceID = ?"), {id});
        exec(QStringLiteral("insert into ResourceStrings (ResourceID, Value, DefaultValue) values (?, NULL, ?)"), {id, text});
    }
    // Adds one function of a credential. The name of the door group comes from hostZone unless a
    // master door group is given: hostZone 2 alone reads "Office Doors", the same zone with master
    // group 1 reads "Site Wide". The default of -1 stands for no master group.
    void addFunction(int32_t credentialFunctionId, int function, int hostZone, int masterDoorGroup = -1)
    {
        exec(QStringLiteral("insert into UserCredentialFunctions (CredentialFunctionId, CredentialId, Function, HostZone,"
                            " MasterDoorGroupID) values (?, 1, ?, ?, ?)"),
             {credentialFunctionId, function, hostZone, masterDoorGroup});
    }
    // Adds one controller entry under a credential function. The deadman time shows up in the log
    // only for function index 28.
    void addEntry(int32_t credentialFunctionId, int32_t controller, int zone, int deadman = 0)
    {
        exec(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime) values (?, ?, ?, ?)"),
             {credentialFunctionId, controller, zone, deadman});
    }
    // Returns a logger that already has its identity, since an entry made before the object id is
    // set is reported and dropped. Destroying the logger sends what it has cached to the host, so
    // a test that does not want that calls ClearCache first.
    std::unique_ptr<DetailLogger> newLogger()
    {
        auto logger = std::make_unique<DetailLogger>();
        logger->setObjectType(QStringLiteral("Credential"));
        logger->setObjectID(5);
        logger->setObjectName(QStringLiteral("Card 5"));
        logger->setReason(QStringLiteral("Edit"));
        return logger;
    }
    // Reads the texts still waiting in the cache, in recording order. This does not flush
    // anything, so a test can look at entries before the release.
    static QStringList actions(const DetailLogger& logger)
    {
        QStringList list;
        for (const auto& item : logger.Cache()) list << item.ActionTaken();
        return list;
    }
    // Takes a numbered message from the host itself, so that expected texts follow the host's
    // wording instead of repeating it.
    QString message(int id) { return host->GRS(id, {}, {}, {}, {}, {}, {}, {}, {}, {}); }
};

// Values are compared with the blanks around them ignored but with letter case respected, and are
// then written exactly as passed. So " Smith" against "Smith " gives no entry, while " Smith"
// against "Smyth" gives one that still shows the leading blank. Equal values give no entry even
// when an alternate message is set.
TEST_F(DetailLoggerTest, ValueChangesAreWrittenInTheirOwnWords)
{
    struct Case {
        const char* name;
        const char* valueName;
        const char* oldValue;
        const char* newValue;
        const char* alternate;
        const char* loggerAlternate;
        const char* expected;   // "" for no entry
    } cases[] = {
        {"a change", "LastName", "Smith", "Smyth", "", "", "LastName changed from 'Smith' to 'Smyth'"},
        {"blanks around equal values", "LastName", " Smith", "Smith ", "", "", ""},
        {"equal values with a message", "LastName", "Smith", "Smith", "reset", "added", ""},
        {"letter case counts", "LastName", "smith", "Smith", "", "", "LastName changed from 'smith' to 'Smith'"},
        {"values written as passed", "LastName", " Smith", "Smyth", "", "", "LastName changed from ' Smith' to 'Smyth'"},
        {"the logger's message", "Title", "", "Dr", "", "added", "Title added"},
        {"the call's message wins", "Title", "", "Dr", "set by template", "added", "Title set by template"},
        {"an apostrophe in a value", "LastName", "OBrien", "O'Brien", "", "", "LastName changed from 'OBrien' to 'O'Brien'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto logger = newLogger();
        // The logger's own message replaces the "changed from" wording, and the message passed
        // with the call goes before it. Empty text counts as no message: with "added" on the
        // logger and "set by template" in the call the entry reads "Title set by template".
        logger->setAlternateLogValueMsg(QString::fromUtf8(c.loggerAlternate));
        logger->LogValue(QString::fromUtf8(c.valueName), QString::fromUtf8(c.oldValue), QString::fromUtf8(c.newValue),
                         QString::fromUtf8(c.alternate));
        const QString expected = QString::fromUtf8(c.expected);
        // An empty expectation means an empty cache, not one entry with empty text.
        EXPECT_EQ(actions(*logger), expected.isEmpty() ? QStringList() : QStringList{expected});
        logger->ClearCache();
    }

    auto logger = newLogger();
    // A user-defined field is named by its number as well as its caption: number 3 and "Shift"
    // become "UDF(3) 'Shift'".
    logger->LogUDFValue(3, QStringLiteral("Shift"), QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_EQ(actions(*logger), QStringList{QStringLiteral("UDF(3) 'Shift' changed from 'A' to 'B'")});
    // Errors in the component surface as message boxes, so an empty list shows that none of the
    // calls above reported one.
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(DetailLoggerTest, EntriesReachTheHostOnceAtReleaseInRecordingOrder)
{
    {
        // The inner block matters: its end destroys the logger, and that is the moment the two
        // entries go to the host. The log can only be checked after it.
        auto logger = std::make_unique<DetailLogger>();
        logger->setObjectType(QStringLiteral("Person"));
        logger->setObjectID(3);
        logger->setObjectName(QStringLiteral("Ann Smyth"));
        logger->setReason(QStringLiteral("Edit"));
        logger->LogValue(QStringLiteral("LastName"), QStringLiteral("Smith"), QStringLiteral("Smyth"));
        // Each entry keeps the values that held when it was made.
        logger->setReason(QStringLiteral("Group Edit"));
        logger->LogAction(QStringLiteral("Added to group Visitors"));
        EXPECT_TRUE(host->detailLog().isEmpty());   // nothing before the release
    }

    const auto log = host->detailLog();
    // Must stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].actionTaken, QStringLiteral("LastName changed from 'Smith' to 'Smyth'"));
    EXPECT_EQ(log[0].objectType, QStringLiteral("Person"));
    EXPECT_EQ(log[0].objectId, 3);
    EXPECT_EQ(log[0].objectName, QStringLiteral("Ann Smyth"));
    EXPECT_EQ(log[0].reason, QStringLiteral("Edit"));
    EXPECT_EQ(log[1].actionTaken, QStringLiteral("Added to group Visitors"));
    EXPECT_EQ(log[1].reason, QStringLiteral("Group Edit"));

    const QString trace = traceText();
    // Setting a property leaves a trace line of its own, besides the lines written for each event
    // at the release.
    EXPECT_TRUE(trace.contains(QStringLiteral("Property Let ObjectName = Ann Smyth")));
    const qsizetype first = trace.indexOf(
        QStringLiteral("g_NTConnectionDetailLogEvent(LastName changed from 'Smith' to 'Smyth', Person, 3, Ann Smyth, Edit)"));
    const qsizetype second =
        trace.indexOf(QStringLiteral("g_NTConnectionDetailLogEvent(Added to group Visitors, Person, 3, Ann Smyth, Group Edit)"));
    // indexOf answers -1 for a text it cannot find. Without this check a missing first line would
    // still pass the order test below, since any found position is greater than -1.
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(boxTexts(), QStringList());
}

// Covers two ways to have nothing to send: a cache that was emptied and a logger that never
// recorded.
TEST_F(DetailLoggerTest, AnEmptiedOrUnusedLoggerSendsNothing)
{
    {
        auto logger = newLogger();
        logger->LogAction(QStringLiteral("one"));
        logger->LogAction(QStringLiteral("two"));
        logger->LogAction(QStringLiteral("three"));
        logger->ClearCache();
        EXPECT_TRUE(logger->Cache().isEmpty());
    }
    { auto logger = newLogger(); }
    EXPECT_TRUE(host->detailLog().isEmpty());
    // Checks the trace as well, which would show an attempt to send even if the host had kept
    // nothing.
    EXPECT_FALSE(traceText().contains(QStringLiteral("g_NTConnectionDetailLogEvent")));

    // An emptied logger records again, and only what came after the emptying is sent.
    {
        // ClearCache drops the waiting entries but does not close the logger: it goes on recording
        // under the same identity and still flushes at its release.
        auto logger = newLogger();
        logger->LogAction(QStringLiteral("dropped"));
        logger->ClearCache();
        logger->LogAction(QStringLiteral("kept"));
    }
    const auto log = host->detailLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].actionTaken, QStringLiteral("kept"));
}

TEST_F(DetailLoggerTest, TheReleaseIgnoresAMissingHost)
{
    auto logger = newLogger();
    logger->LogAction(QStringLiteral("orphan"));
    // The host is taken away before the logger is released, so the flush finds no connection. The
    // fixture's own pointer keeps the host object alive, which is why its log can still be read
    // below.
    core::g_NTConnection.reset();
    logger.reset();
    EXPECT_TRUE(host->detailLog().isEmpty());
    EXPECT_EQ(boxTexts(), QStringList());
    // The trace line for the event is written even though no host could receive it, so the lost
    // entry leaves a mark.
    EXPECT_TRUE(traceText().contains(QStringLiteral("g_NTConnectionDetailLogEvent(orphan, Credential, 5, Card 5, Edit)")));
}

// Codes are masked when the entry is recorded, so neither the cache, the trace nor the host sees
// the digits. The free text of LogAction is masked too: "Keypad Code changed from '1111' to
// '2222'" is kept as "Keypad Code Changed".
TEST_F(DetailLoggerTest, KeypadCodesNeverReachTheTraceOrTheHost)
{
    {
        auto logger = newLogger();
        logger->LogValue(QStringLiteral("PIN"), QStringLiteral("1234"), QStringLiteral("5678"));
        logger->LogValue(QStringLiteral("KPCode"), QStringLiteral("4321"), QStringLiteral("8765"));
        logger->LogAction(QStringLiteral("Keypad Code changed from '1111' to '2222'"));
        // An explicit message gives the same text as the masking does, so the masking must not add
        // a second "Changed".
        logger->LogValue(QStringLiteral("PIN"), QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("Changed"));
        // Shows that the masking does not go by the first letters alone: this name also starts
        // with PIN, yet its values 4 and 6 are kept.
        logger->LogValue(QStringLiteral("PINLength"), QStringLiteral("4"), QStringLiteral("6"));   // not a code
        EXPECT_EQ(actions(*logger), (QStringList{QStringLiteral("PIN Changed"), QStringLiteral("KPCode Changed"),
                                                 QStringLiteral("Keypad Code Changed"), QStringLiteral("PIN Changed"),
                                                 QStringLiteral("PINLength changed from '4' to '6'")}));
    }
    // Read after the block has ended, so the trace holds the lines from the flush as well as those
    // from the recording calls.
    const QString trace = traceText();
    for (const char* code : {"1234", "5678", "4321", "8765", "1111", "2222"}) {
        EXPECT_FALSE(trace.contains(QString::fromUtf8(code))) << code;
        for (const auto& entry : host->detailLog()) EXPECT_FALSE(entry.actionTaken.contains(QString::fromUtf8(code))) << code;
    }
    // Also proves that the loop over the host's entries above had something to check.
    EXPECT_EQ(host->detailLog().size(), 5);
}

// Every operation that compares values or looks up names is silent while the switch is off;
// LogAction records regardless. A missing row and a stored 0 must act alike, and neither may raise
// a box.
TEST_F(DetailLoggerTest, TheSwitchGatesTheComparingOperationsOnly)
{
    for (const QVariant& off : {QVariant(), QVariant(QStringLiteral("0"))}) {
        SCOPED_TRACE(off.isValid() ? "switch 0" : "no switch row");
        setLogging(off);
        // Gives LogFunctionChange a real function to name. With the switch on, function 60 would
        // be logged, so its absence below comes from the switch and not from a missing row.
        addFunction(2000, 60, 2);
        {
            auto logger = newLogger();
            EXPECT_FALSE(logger->IsLogginOn());
            logger->LogValue(QStringLiteral("LastName"), QStringLiteral("A"), QStringLiteral("B"));
            logger->LogUDFValue(1, QStringLiteral("Dept"), QStringLiteral("A"), QStringLiteral("B"));
            logger->LogFunctionChange(QStringLiteral("Added"), 2000, 0);
            logger->LogControllerZonePairs(QStringLiteral("Added"), 30, 2000, 0);
            // The deadman time really changes from 30 to 45 here, a change that
            // ZoneChangesAndZoneNames shows is logged when the switch is on.
            logger->LogZoneChange(28, 12, 3, 30, 3, 45);
            logger->LogZoneAction(QStringLiteral("Added"), 30, 12, 3, 0);
            logger->LogAction(QStringLiteral("always recorded"));
            EXPECT_EQ(actions(*logger), QStringList{QStringLiteral("always recorded")});
        }
        // Lets the next round add function 2000 afresh.
        exec(QStringLiteral("delete from UserCredentialFunctions"));
    }
    // One entry per round: each logger sent its single LogAction entry when its block ended.
    ASSERT_EQ(host->detailLog().size(), 2);
    EXPECT_EQ(boxTexts(), QStringList());
}

// A logger holds on to its first reading in both directions: the first goes on recording after the
// switch is turned off, the second stays silent after it is turned on. Only a new logger sees the
// new value.
TEST_F(DetailLoggerTest, TheSwitchIsReadOncePerLogger)
{
    auto first = newLogger();
    // This call makes sure the switch has been read as on before the row is changed below.
    first->LogValue(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"));
    setLogging(QStringLiteral("0"));
    first->LogValue(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(first->Cache().size(), 2);

    auto second = newLogger();
    second->LogValue(QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_TRUE(second->Cache().isEmpty());
    setLogging(QStringLiteral("-1"));
    EXPECT_FALSE(second->IsLogginOn());
    EXPECT_TRUE(newLogger()->IsLogginOn());   // any number but 0 switches it on
    // Drops the two entries so that the logger has nothing to send when it goes out of scope.
    first->ClearCache();
}

TEST_F(DetailLoggerTest, AnUnreadableSwitchIsReportedOnceAndLeavesLoggingOff)
{
    // The second value is a typed null: it counts as valid, so setLogging stores a NULL row for
    // it. A plain QVariant() would store no row, which is the quiet "off" and raises no report.
    for (const QVariant& value : {QVariant(QStringLiteral("yes")), QVariant(QMetaType(QMetaType::QString))}) {
        SCOPED_TRACE(value.isNull() ? "NULL" : "not a number");
        // Boxes pile up over the rounds, so they are cleared for the count of one below to hold.
        boxes.clear();
        setLogging(value);
        auto logger = newLogger();
        logger->LogValue(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"));
        // The second call must not raise a second box. A failed reading counts as the one reading
        // of this logger, and the result stays off.
        logger->LogValue(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("2"));
        EXPECT_TRUE(logger->Cache().isEmpty());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Function Name: DetailLogger.IsLogginOn(Get)")));
    }
}

// The object id is the one property an entry cannot do without; the reason and the name are left
// unset here and the second entry is still kept.
TEST_F(DetailLoggerTest, AnEntryBeforeTheObjectIdIsReportedAndNotKept)
{
    DetailLogger logger;
    logger.setObjectType(QStringLiteral("Person"));
    logger.LogAction(QStringLiteral("too early"));
    EXPECT_TRUE(logger.Cache().isEmpty());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Function Name: DetailLogger.LogAction")));
    // Zero is a proper id and must not be mistaken for "not set": the entry that follows is kept
    // with object id 0.
    logger.setObjectID(0);   // a record not yet saved
    logger.LogAction(QStringLiteral("in time"));
    ASSERT_EQ(logger.Cache().size(), 1);
    EXPECT_EQ(logger.Cache()[0].ObjectID(), 0);
}

// The category decides how a function is worded, with exceptions by index. Category 0 names a door
// group, 3 and 4 name the function, its category and the target, and 1 hands over to the
// controller entries. Index 28 does so as well although its category is 4.
TEST_F(DetailLoggerTest, FunctionChangesAreNamedByTheirCategory)
{
    addFunction(1001, 60, 2);       // category 0, door group "Office Doors"
    addFunction(1002, 60, 2, 1);    // the same on master door group "Site Wide"
    // The target is found by hostZone: 3 is the door group "Warehouse Doors", so the entry reads
    // "Function Timed Access Output 'Warehouse Doors'".
    addFunction(1003, 61, 3);       // category 3
    addFunction(1004, 62, 1);       // category 4, not 28, 29 or 41
    addFunction(1005, 32, 1);       // execute function group "Lockdown"
    addFunction(1006, 63, 1);       // category -1, not 32
    addFunction(1007, 64, 1);       // a category without a text
    addFunction(1008, 30, 0);       // category 1: its controller entries
    addEntry(1008, 12, 3);
    // Added after controller 12 but expected before it: the entries come out ordered by
    // controller, not by insertion.
    addEntry(1008, 1, 2);
    addFunction(1010, 28, 0);       // category 4, index 28: its controller entries
    addEntry(1010, 12, 3, 30);

    struct Case {
        int32_t credentialFunctionId;
        const char* change;
        int32_t controller;
        QStringList expected;
    } cases[] = {
        {1001, "Added", 0, {QStringLiteral("Function Access: Door Group 'Office Doors' was Added")}},
        {1002, "Added", 0, {QStringLiteral("Function Access: Door Group 'Site Wide' was Added")}},
        {1003, "Deleted", 0, {QStringLiteral("Function Timed Access Output 'Warehouse Doors' was Deleted")}},
        {1004, "Added", 0, {QStringLiteral("Function Alarm Shunt Controller 'All Doors' was Added")}},
        {1005, "Added", 0, {QStringLiteral("Function Execute Function Group: 'Lockdown' was Added")}},
        {1006, "Added", 0, {}},
        {1007, "Added", 0, {}},
        {1008, "Added", 0,
         {QStringLiteral("1 CZ (2) Main Entrance Rear Door Added"), QStringLiteral("12 CZ (3) Front Door Added")}},
        {1008, "Deleted", 12, {QStringLiteral("12 CZ (3) Front Door Deleted")}},
        {1010, "Added", 0, {QStringLiteral("DeadmanTime (30) 12 Added")}},
        {9999, "Added", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credentialFunctionId);
        auto logger = newLogger();
        // Controller 0 means all controllers and any other number narrows the entries to that one.
        // Function 1008 gives two entries for 0 but only "12 CZ (3) Front Door" for 12.
        logger->LogFunctionChange(QString::fromUtf8(c.change), c.credentialFunctionId, c.controller);
        EXPECT_EQ(actions(*logger), c.expected);
        logger->ClearCache();
    }
    // A category that is not logged, a category without a text and an id without a row (9999) are
    // ordinary outcomes, so none of them may report an error.
    EXPECT_EQ(boxTexts(), QStringList());
}

// Here the function index is passed in directly and chooses the wording, so the same rows can be
// read in two ways. Under index 28 the rows of 1010 give one deadman entry; under index 30 they
// give two control zone entries, the unknown zone 99 among them with an empty name, hence the two
// blanks in "(99)  Added".
TEST_F(DetailLoggerTest, ControllerEntriesAreNamedByTheirFunction)
{
    addEntry(1010, 12, 3, 30);
    addEntry(1010, 1, 99, 10);      // a zone its controller does not have: not named for index 28
    addEntry(1011, 12, 5);
    addEntry(1012, 2, 3);
    // Zone 192 takes its name from the master control zones, so "All Doors" is expected.
    addEntry(1013, 12, 192);

    struct Case {
        int32_t functionIndex;
        int32_t credentialFunctionId;
        int32_t controller;
        QStringList expected;
    } cases[] = {
        {28, 1010, 0, {QStringLiteral("DeadmanTime (30) 12 Added")}},
        {29, 1011, 0, {QStringLiteral("IndexedCommand (5) 12 Added")}},
        {41, 1012, 0, {QStringLiteral("ThreatLevel (3) 2 Added")}},
        {30, 1013, 0, {QStringLiteral("12 CZ (192) All Doors Added")}},
        {30, 1010, 0, {QStringLiteral("1 CZ (99)  Added"), QStringLiteral("12 CZ (3) Front Door Added")}},
        {30, 1010, 1, {QStringLiteral("1 CZ (99)  Added")}},
        {30, 1010, 7, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.functionIndex);
        auto logger = newLogger();
        // The last argument filters by controller. Controller 7 has no row under 1010, which gives
        // no entry and no placeholder.
        logger->LogControllerZonePairs(QStringLiteral("Added"), c.functionIndex, c.credentialFunctionId, c.controller);
        EXPECT_EQ(actions(*logger), c.expected);
        logger->ClearCache();
    }
}

// LogZoneChange picks what to compare by function index: 28 compares the deadman times, 29 and 41
// compare the zone numbers as a command and a threat level, and 30 and 0 compare control zones by
// full name. Indexes 2, 20 and 27 log nothing, even though the zone goes from 3 to 4.
TEST_F(DetailLoggerTest, ZoneChangesAndZoneNames)
{
    struct Change {
        int16_t functionIndex;
        int16_t oldZone;
        int32_t oldDeadman;
        int16_t newZone;
        int32_t newDeadman;
        // A QString, not a literal, because some expected texts are put together from the host's
        // messages at run time.
        QString expected;
    } changes[] = {
        {2, 3, 0, 4, 0, {}},
        {20, 3, 0, 4, 0, {}},
        {27, 3, 0, 4, 0, {}},
        {28, 3, 30, 3, 45, QStringLiteral("DeadmanTime changed from '30' to '45'")},
        {28, 3, 30, 3, 30, {}},
        {29, 0, 0, 3, 0, QStringLiteral("IndexedCommand changed from '' to '") + message(1739) + QLatin1Char('\'')},
        {41, 1, 0, 4, 0, QStringLiteral("ThreatLevel changed from '1' to '4'")},
        {30, 3, 0, 191, 0, QStringLiteral("ControlZone changed from '(12 CZ3) 'Front Door'' to '(12 CZ191) 'Last Door''")},
        {0, 3, 0, 192, 0, QStringLiteral("ControlZone changed from '(12 CZ3) 'Front Door'' to '(12 CZ192) 'All Doors''")},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.functionIndex);
        auto logger = newLogger();
        // The controller is 12 in every case, so the zone names resolve to the rows added in
        // SetUp. Index 28 with 30 on both sides gives no entry: equal deadman times are no change.
        logger->LogZoneChange(c.functionIndex, 12, c.oldZone, c.oldDeadman, c.newZone, c.newDeadman);
        EXPECT_EQ(actions(*logger), c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
        logger->ClearCache();
    }

    // For index 29 the zone is a command number whose text is message 1736 plus the zone: zone 1
    // is message 1737, 3 is 1739 and 12 is 1748. Zone 13 lies past the last one and zone 0 before
    // the first, and both read as empty text.
    struct Name {
        int16_t functionIndex;
        int32_t controller;
        int16_t zone;
        int32_t deadman;
        QString expected;
    } names[] = {
        {28, 12, 3, 30, QStringLiteral("(12 CZ3) 'Front Door'(30)")},
        {30, 12, 3, 0, QStringLiteral("(12 CZ3) 'Front Door'")},
        {30, 12, 191, 0, QStringLiteral("(12 CZ191) 'Last Door'")},
        {30, 12, 192, 0, QStringLiteral("(12 CZ192) 'All Doors'")},
        {29, 12, 1, 0, QStringLiteral("12 '") + message(1737) + QLatin1Char('\'')},
        {29, 12, 12, 0, QStringLiteral("12 '") + message(1748) + QLatin1Char('\'')},
        {29, 12, 13, 0, QStringLiteral("12 ''")},
        {41, 12, 2, 0, QStringLiteral("12 'Guarded'")},
        {2, 12, 3, 0, QStringLiteral("(12 CZ3) 'Front Door'")},   // names are given for every index
        {30, 999, 3, 0, QStringLiteral("( CZ3) ''")},
    };
    // No identity is needed here: GetFQZoneName only builds a text and records nothing.
    DetailLogger logger;
    for (const auto& c : names) {
        SCOPED_TRACE(c.expected.toStdString());
        // Unknown parts turn into empty text instead of an error. Controller 999 has no row, so
        // both its address and the zone name are missing and "( CZ3) ''" remains. For index 28 the
        // deadman time is appended, as in "'Front Door'(30)".
        EXPECT_EQ(logger.GetFQZoneName(c.functionIndex, c.controller, c.zone, c.deadman), c.expected);
    }
    EXPECT_EQ(boxTexts(), QStringList());
}

// The text is built from the function's name, its category, the full zone name and then the
// action. Index 30 gives "Unlock Control Zone", and index 28 adds the deadman time 15 behind the
// zone.
TEST_F(DetailLoggerTest, ZoneActionsNameTheFunctionAndTheZone)
{
    auto logger = newLogger();
    logger->LogZoneAction(QStringLiteral("Added"), 30, 12, 3, 0);
    logger->LogZoneAction(QStringLiteral("Removed"), 28, 12, 3, 15);
    logger->LogZoneAction(QStringLiteral("Added"), 22, 12, 3, 0);   // no zone: not logged
    EXPECT_EQ(actions(*logger), (QStringList{QStringLiteral("Unlock Control Zone (12 CZ3) 'Front Door' Added"),
                                             QStringLiteral("Deadman Controller (12 CZ3) 'Front Door'(15) Removed")}));
    logger->ClearCache();
}

TEST_F(DetailLoggerTest, NameLookups)
{
    EXPECT_EQ(mPublic::GetBadgeTemplateName(1), QStringLiteral("Employee Badge"));
    // A row that does not exist gives empty text and, as the later check of the boxes shows, no
    // report.
    EXPECT_EQ(mPublic::GetBadgeTemplateName(77), QString());
    EXPECT_EQ(mPublic::GetObjectNameFromTable(QStringLiteral("DoorGroups"), QStringLiteral("DoorGroupName"),
                                              QStringLiteral("DoorGroupId"), 3),
              QStringLiteral("Warehouse Doors"));
    EXPECT_EQ(mPublic::GetCZName(12, 191), QStringLiteral("Last Door"));
    EXPECT_EQ(mPublic::GetCZName(12, 192), QStringLiteral("All Doors"));
    // The function's own name comes first and its category second, although the method's name has
    // them both in it.
    EXPECT_EQ(mPublic::GetFunctionNameAndCategoryString(60), QStringLiteral("Access Door Group"));

    // With no row the caller's values stay.
    QString category = QStringLiteral("kept"), name = QStringLiteral("kept too");
    // Both texts are passed by reference and are written only when the function exists. A caller
    // therefore has to give them a sensible value first.
    mPublic::GetFunctionNameAndCategory(99, category, name);
    EXPECT_EQ(category, QStringLiteral("kept"));
    EXPECT_EQ(name, QStringLiteral("kept too"));
    EXPECT_EQ(boxTexts(), QStringList());

    // A name that is NULL is reported and reads as empty text.
    exec(QStringLiteral("insert into DoorGroups (DoorGroupId, DoorGroupName) values (40, NULL)"));
    // Unlike a missing row, a row whose name is NULL is treated as an error: one box is shown, and
    // the caller still gets empty text to go on with.
    EXPECT_EQ(mPublic::GetObjectNameFromTable(QStringLiteral("DoorGroups"), QStringLiteral("DoorGroupName"),
                                              QStringLiteral("DoorGroupId"), 40),
              QString());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("mPublic.GetObjectNameFromTable")));
}

} // namespace
