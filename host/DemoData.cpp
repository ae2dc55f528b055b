// The demo site: names for the user-defined fields, the host product's controllers, door groups and
// functions, persons in groups and nested folders, and an operator with every right.
#include "host/Operators.h"
#include "host/Registrars.h"
#include "host/SchemaWords.h"

#include <QDate>

namespace host {
namespace {

// Values in params are bound in the order of the question marks, so a name with an apostrophe such
// as O'Brien needs no quoting.
void exec(adodb::Connection& c, const char* sql, const QVariantList& params = {}) { c.Execute(QString::fromUtf8(sql), params); }

// ---- The demo's names for the rows every database holds (schema step 2 creates them) ----
void fillBase(adodb::Connection& c, const DemoOptions&)
{
    // The choices in list are separated by CR LF; a field without choices has an empty list.
    struct Field { int no; const char* caption; int type; const char* list; };
    const Field fields[] = {
        // An automatic sequential number, a pick-only list, a sorted drop-down and a date among them.
        {1, "Employee ID", 11, ""},
        {2, "Department", 2, "Engineering\r\nFinance\r\nSales\r\nOperations\r\nSecurity"},
        {3, "Job Title", -1, ""},
        {4, "Phone Extension", -1, ""},
        {5, "Building", 3, "Building C\r\nBuilding A\r\nBuilding B"},
        {6, "Floor", -1, ""},
        {7, "Office", -1, ""},
        {8, "Cost Center", -1, ""},
        {9, "Supervisor", -1, ""},
        {10, "Start Date", 7, ""},
        {11, "Vehicle Plate", -1, ""},
        {12, "Emergency Contact", -1, ""},
        {13, "Emergency Phone", -1, ""},
        {14, "Notes", -1, ""},
    };
    // The field rows exist already, so this updates them by number; a FieldNo without a row would
    // be passed over without an error.
    for (const auto& f : fields)
        exec(c, "update UserDefinedFieldSetup set caption = ?, Type = ?, ListDefaults = ? where FieldNo = ?",
             {QString::fromUtf8(f.caption), f.type, QString::fromUtf8(f.list), f.no});

    exec(c, "update MiscProperties set Value = '1' where Name = 'EnableDetailedLogging'");
    exec(c, "insert into ImagePlaceHolders (ImagePlaceHolderId, caption) values (1, 'ID Card Front')");
    exec(c, "insert into ImagePlaceHolders (ImagePlaceHolderId, caption) values (2, 'ID Card Back')");
    // The two ids above were written explicitly, not drawn from the key sequence, so the sequence
    // is synchronised only once the rows are in.
    sql::syncKeySequence(c, QStringLiteral("ImagePlaceHolders"), QStringLiteral("ImagePlaceHolderId"));
}

// ---- The host product's side of the site ----
void fillSite(adodb::Connection& c, const DemoOptions&)
{
    // Position plus one serves as both the id and the address: "Warehouse" is controller 2 at
    // address 2.
    const char* controllers[] = {"Main Entrance", "Warehouse", "Office Wing"};
    for (int i = 0; i < 3; ++i) {
        exec(c, "insert into Controllers (Controller_Id, Address, Name) values (?, ?, ?)",
             {i + 1, i + 1, QString::fromUtf8(controllers[i])});
        const char* zones[] = {"Front Door", "Rear Door", "Side Door", "Loading Bay"};
        // Zone numbers start again at 1 for each controller, so a zone is identified by the pair:
        // controller 2, zone 2 is "Warehouse Rear Door".
        for (int z = 0; z < 4; ++z)
            exec(c, "insert into ControllerControlZones (ControllerID, ControlZoneIndex, Name) values (?, ?, ?)",
                 {i + 1, z + 1, QStringLiteral("%1 %2").arg(QString::fromUtf8(controllers[i]), QString::fromUtf8(zones[z]))});
        // One master zone for each controller, with a fixed index well clear of the door zones 1
        // to 4.
        exec(c, "insert into ControllerMasterControlZones (ControllerID, MasterControlZoneIndex, Name) values (?, 192, ?)",
             {i + 1, QStringLiteral("%1 All Doors").arg(QString::fromUtf8(controllers[i]))});
    }
    // The order of the names sets the ids: "Low" becomes 1 and "Severe" 5.
    const char* threats[] = {"Low", "Guarded", "Elevated", "High", "Severe"};
    for (int i = 0; i < 5; ++i)
        exec(c, "insert into ThreatLevels (ThreatID, Name) values (?, ?)", {i + 1, QString::fromUtf8(threats[i])});
    const char* doorGroups[] = {"All Doors", "Office Doors", "Warehouse Doors"};
    for (int i = 0; i < 3; ++i)
        exec(c, "insert into DoorGroups (DoorGroupId, DoorGroupName) values (?, ?)", {i + 1, QString::fromUtf8(doorGroups[i])});
    exec(c, "insert into MasterDoorGroups (MasterDoorGroupId, MasterDoorGroupName) values (1, 'Site Wide')");
    exec(c, "insert into FunctionGroups (FunctionGroupID, FunctionGroupName) values (1, 'Lockdown')");
    exec(c, "insert into FunctionGroups (FunctionGroupID, FunctionGroupName) values (2, 'Open All Doors')");
    exec(c, "insert into DRW_Canvases (CanvasId, DisplayName) values (1, 'Employee Badge')");
    exec(c, "insert into DRW_Canvases (CanvasId, DisplayName) values (2, 'Visitor Badge')");

    // Category indexes start at -1, and each resource number is 90102 plus the index: -1 gives
    // 90101, the text "Special", and 4 gives 90106, "Advanced".
    const struct { int index, resource; } categories[] = {{-1, 90101}, {0, 90102}, {1, 90103}, {2, 90104}, {3, 90105}, {4, 90106}};
    for (const auto& k : categories)
        exec(c, "insert into HostUSerFunctionCategories (CategoryIndex, Resourceid) values (?, ?)", {k.index, k.resource});
    // Each category used here must be in the list above. Function 32 is the only one in category
    // -1, and categories 2 and 3 have no functions.
    const struct { int index, category; } functions[] = {
        {1, 0}, {2, 0}, {3, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {25, 0}, {26, 0}, {27, 0},
        {28, 4}, {29, 4}, {30, 1}, {31, 1}, {32, -1}, {41, 4}};
    // The text number is 90000 plus the function index, so function 20 shows text 90020, "Toggle
    // Door Group". A new function needs a host message under the matching number.
    for (const auto& f : functions)
        exec(c, "insert into HostUserFunctions (FunctionIndex, FunctionCategory, Resourceid) values (?, ?, ?)",
             {f.index, f.category, 90000 + f.index});

    // These tables received explicit ids above, so their key sequences are synchronised after the
    // last insert.
    for (const char* t : {"Controllers", "ThreatLevels", "DoorGroups", "MasterDoorGroups", "FunctionGroups", "DRW_Canvases"}) {
        const QString table = QString::fromUtf8(t);
        // Built on the first pass only. A table added to the loop needs its key column here too;
        // otherwise value() returns an empty column name.
        static const QHash<QString, QString> keys = {
            {QStringLiteral("Controllers"), QStringLiteral("Controller_Id")},
            {QStringLiteral("ThreatLevels"), QStringLiteral("ThreatID")},
            {QStringLiteral("DoorGroups"), QStringLiteral("DoorGroupId")},
            {QStringLiteral("MasterDoorGroups"), QStringLiteral("MasterDoorGroupId")},
            {QStringLiteral("FunctionGroups"), QStringLiteral("FunctionGroupID")},
            {QStringLiteral("DRW_Canvases"), QStringLiteral("CanvasId")}};
        sql::syncKeySequence(c, table, keys.value(table));
    }
}

// ---- Persons in groups and folders ----
struct FolderSpec {
    const char* name;
    // The PersonGroupId that owns the folder. A subfolder carries the same group as its parent,
    // which lets the membership loop climb the tree without leaving the group.
    int group;
    int parent;   // index into the list, -1 for a top-level folder
};

// The value rows of one person's 14 fields in one statement.
const char* const kFourteenValues =
    "insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?),"
    " (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?), (?, ?, ?)";

// Fills the tables in order: groups, folders, persons with their memberships and field values, the
// employee number counter, and last one person template. Persons take the ids 1 to count and the
// template count + 1. Group 1 is used for memberships but not inserted here.
void fillPersons(adodb::Connection& c, const DemoOptions& options)
{
    const char* groups[] = {"Employees", "Contractors", "Visitors", "Security Staff", "Management"};
    // Ids start at 2 because 1 is the group everyone belongs to: "Employees" is 2 and "Management"
    // 6.
    for (int i = 0; i < 5; ++i)
        exec(c, "insert into PersonGroups (PersonGroupId, GroupName) values (?, ?)", {i + 2, QString::fromUtf8(groups[i])});

    // Positions in this list matter: parent refers to them, and so does the choice of department
    // further down. Add new folders at the end, or adjust both.
    const FolderSpec folders[] = {
        {"Engineering", 2, -1}, {"Software", 2, 0}, {"Hardware", 2, 0}, {"Test Lab", 2, 2},
        {"Finance", 2, -1}, {"Payroll", 2, 4}, {"Sales", 2, -1},
        {"Cleaning", 3, -1}, {"Maintenance", 3, -1}, {"Electrical", 3, 8},
        {"Day Passes", 4, -1}, {"Night Shift", 5, -1},
    };
    const int folderCount = int(std::size(folders));
    // A folder's id is its position plus one, and parents are shifted in the same way. "Test Lab"
    // at position 3 gets id 4 and parent id 3, "Hardware"; a top-level folder stores parent 0.
    for (int i = 0; i < folderCount; ++i)
        exec(c, "insert into PersonFolders (PersonFolderID, FolderName, ParentFolderID, GroupID) values (?, ?, ?, ?)",
             {i + 1, QString::fromUtf8(folders[i].name), folders[i].parent < 0 ? 0 : folders[i].parent + 1, folders[i].group});

    const char* firstNames[] = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David",
                                "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas",
                                "Sarah", "Charles", "Karen", "Daniel", "Nancy", "Matthew", "Lisa", "Anthony", "Betty",
                                "Mark", "Margaret", "Paul", "Sandra", "Steven", "Ashley", "Andrew", "Emily", "Kenneth",
                                "Donna", "Joshua", "Michelle", "Kevin", "Carol"};
    const char* lastNames[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
                               "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor",
                               "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez",
                               "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright",
                               "Scott", "Torres", "Nguyen", "Hill", "O'Brien"};
    // The empty entry stands twice among nine, so about two persons in nine have no middle name.
    const char* middles[] = {"", "A", "B", "C", "J", "L", "M", "R", ""};
    const char* departments[] = {"Engineering", "Finance", "Sales", "Operations", "Security"};

    // A fixed sequence, so that every demo database holds the same site.
    uint32_t seed = 20240601u;
    // Returns a number from 0 to n - 1; n must not be 0. All draws share one seed, so adding,
    // removing or moving a single call changes every value drawn after it.
    auto next = [&seed](uint32_t n) {
        // Unsigned arithmetic wraps at 32 bits, which serves as the modulus of this linear
        // congruential generator.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % n;
    };

    // The small option wins over personCount, and a negative count becomes 0, which leaves the
    // groups, folders and template but no persons.
    const int count = options.small ? 12 : qMax(0, options.personCount);
    const QDate firstStart(2015, 1, 5);
    for (int id = 1; id <= count; ++id) {
        // Each draw has its own statement, which fixes the order; as arguments of one call the
        // draws could be evaluated in any order and the names would depend on the compiler.
        const QString first = QString::fromUtf8(firstNames[next(std::size(firstNames))]);
        const QString last = QString::fromUtf8(lastNames[next(std::size(lastNames))]);
        const QString middle = QString::fromUtf8(middles[next(std::size(middles))]);
        // Photo 1 and signature 2 are the shared "none" pictures. The update date cycles through
        // 300 days: person 1 gets 3 January 2024, person 300 gets 2 January again.
        exec(c, "insert into Users (HostUserId, LastName, FirstName, MiddleName, Title, Suffix, PhotoID, SignatureId,"
                " LastUpdated, IsPersonTemplate, TemplateName) values (?, ?, ?, ?, '', '', 1, 2, ?, 0, '')",
             {id, last, first, middle, QDateTime(QDate(2024, 1, 2).addDays(id % 300), QTime(0, 0))});

        // Everyone belongs to group 1; most to one more group, and many of those to a folder in it.
        exec(c, "insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (1, ?)", {id});
        // Group 0 and folder -1 mean none; the department choice below relies on these values.
        int group = 0, folder = -1;
        // Every seventh person stays in group 1 alone and uses no draws for a group or folder.
        if (id % 7 != 0) {
            // Gives 2 to 6, the ids of the five groups inserted above.
            group = 2 + int(next(5));
            QVector<int> inGroup;
            for (int f = 0; f < folderCount; ++f)
                if (folders[f].group == group) inGroup.append(f);
            // About three in four get a folder of their group. Group 6 has no folders, so the
            // first test fails and the second draw is never made, which also keeps next() from
            // being called with 0.
            if (!inGroup.isEmpty() && next(4) != 0) folder = inGroup[int(next(uint32_t(inGroup.size())))];
            exec(c, "insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (?, ?)", {group, id});
            // Membership is stored for the folder and for each folder above it. A person in "Test
            // Lab" (position 3) gets rows for the ids 4, 3 and 1, and the loop ends at the parent
            // -1.
            for (int f = folder; f >= 0; f = folders[f].parent)
                exec(c, "insert into PersonFoldersToPersons (PersonFolderID, HostUserID) values (?, ?)", {f + 1, id});
        }

        // Slot 0 is unused so that the index equals the field number. Fields not set below keep a
        // null string but still get their row.
        QString values[15];
        values[1] = QString::number(10000 + id);
        // An employee in a folder gets the name of its top-level folder as department: positions 0
        // to 3 give "Engineering", 4 and 5 "Finance", 6 "Sales". So "Payroll", at position 5,
        // yields "Finance". Anyone else draws a department at random.
        values[2] = group == 2 && folder >= 0 ? QString::fromUtf8(folders[folder < 4 ? 0 : folder < 6 ? 4 : 6].name)
                                               : QString::fromUtf8(departments[next(std::size(departments))]);
        // Extensions run from 2000 to 2799.
        values[4] = QString::number(2000 + int(next(800)));
        values[5] = QStringLiteral("Building %1").arg(QChar(QLatin1Char('A' + char(next(3)))));
        values[6] = QString::number(1 + int(next(4)));
        values[8] = QStringLiteral("CC-%1").arg(100 + int(next(20)));
        // The latest possible date is 2999 days after the first, 23 March 2023. It is stored as
        // ISO text, whatever the locale.
        values[10] = firstStart.addDays(int(next(3000))).toString(QStringLiteral("yyyy-MM-dd"));
        QVariantList row;
        // Gives 42 values, three for each field, in the order UserID, FieldNo, Value. A change in
        // the number of fields must be made in kFourteenValues as well.
        for (int field = 1; field <= 14; ++field) row << id << field << values[field];
        exec(c, kFourteenValues, row);
    }

    // The next new person's employee number follows the last one handed out.
    exec(c, "update UserDefinedFieldSetup set AutoSequentialValue = ? where FieldNo = 1", {10000 + count});

    // A person template, with its own value rows.
    const int templateId = count + 1;
    // A template is a Users row marked by IsPersonTemplate. It takes the id after the last person
    // but no employee number: with 12 persons it is id 13, while the counter stays at 10012.
    exec(c, "insert into Users (HostUserId, LastName, FirstName, MiddleName, Title, Suffix, PhotoID, SignatureId,"
            " LastUpdated, IsPersonTemplate, TemplateName) values (?, '', '', '', '', '', 1, 2, NULL, 1, 'Standard Employee')",
         {templateId});
    QVariantList templateValues;
    // Only field 5, the building, is preset; the other 13 rows are written with null strings.
    for (int field = 1; field <= 14; ++field)
        templateValues << templateId << field << (field == 5 ? QStringLiteral("Building A") : QString());
    exec(c, kFourteenValues, templateValues);

    // Has to follow the template's insert, since that row holds the highest explicit user id.
    sql::syncKeySequence(c, QStringLiteral("PersonGroups"), QStringLiteral("PersonGroupId"));
    sql::syncKeySequence(c, QStringLiteral("PersonFolders"), QStringLiteral("PersonFolderID"));
    sql::syncKeySequence(c, QStringLiteral("Users"), QStringLiteral("HostUserId"));
}

// ---- Operators ----
void fillOperators(adodb::Connection& c, const DemoOptions&)
{
    operators::addOperator(c, 1, QStringLiteral("Administrator"), true, 1);
    // Copies the object ids found in the tables at this moment, so rows inserted later are not
    // among them.
    operators::grantEverything(c, 1);

    // A guard who may open the component and look at persons and credentials of two groups.
    operators::addOperator(c, 2, QStringLiteral("Guard"), false, 2);
    operators::grantPermission(c, 2, 27);
    operators::setRights(c, 2, 16, {true, false, false, false});
    operators::setRights(c, 2, 17, {true, false, false, false});
    operators::setSubPermission(c, 2, 16, QStringLiteral("*"), true);
    // Group 5 is "Security Staff", at position 3 in the list of groups; group 1 holds everyone.
    operators::setAllowedObjects(c, 2, 11, {1, 5});

    // Each operator gets one default profile, here with the same number as the operator.
    exec(c, "insert into Profiles (ProfileId, OperatorID, defaultprofile) values (1, 1, 1)");
    exec(c, "insert into Profiles (ProfileId, OperatorID, defaultprofile) values (2, 2, 1)");
    sql::syncKeySequence(c, QStringLiteral("HostOperators"), QStringLiteral("OperatorId"));
    sql::syncKeySequence(c, QStringLiteral("Profiles"), QStringLiteral("ProfileId"));
}

// The number places a filler in the running order, lower first: persons at 10 follow the base rows
// and the site.
const DemoFiller base{1, fillBase};
const DemoFiller site{2, fillSite};
const DemoFiller persons{10, fillPersons};
// After every area's fillers of objects, so that the operator's lists name them all.
const DemoFiller operatorsFiller{1000, fillOperators};

} // namespace
} // namespace host
