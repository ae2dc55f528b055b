// The values of user-defined fields: the initial value by type and flags, automatic numbers (sequential
// across workstations, unique with an injected draw), the uniqueness test, the date and joined look-ups.
#include "PersonEditorFixture.h"

#include "core/AppState.h"
#include "person/UdfValues.h"
#include "setup/UdfTypes.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using namespace personeditor_test;
using namespace setup;

namespace {

// The tests call the mPublic functions directly and build no panel. They need the fixture for its
// database and its record of message boxes.
class UdfValuesTest : public PersonEditorTest {};

// Stands in for a stored procedure that fails. It always throws, so no recordset is ever returned.
adodb::Recordset refuse(adodb::ProcedureCall&)
{
    throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("the server refused"), QStringLiteral("test"));
}

TEST_F(UdfValuesTest, TheInitialValueFollowsTheTypeAndTheFlags)
{
    // For the two automatic types generate decides: a number when set, otherwise the marker, even
    // with markers off. For the two unique types only markers counts, and without it the value is
    // empty. The remaining types start empty whatever the flags.
    struct Case {
        int type;
        bool generate, markers;
        QString expected;   // "#" for a drawn number
    } cases[] = {
        {UDFT_Text, true, true, ""},
        {UDFT_DropDownList, true, true, ""},
        {UDFT_Date, true, true, ""},
        {UDFT_Numeric, false, true, ""},
        {UDFT_AutoUniqueNumber, true, false, "#"},
        {UDFT_AutoUniqueNumber, false, false, "<Auto-unique>"},
        {UDFT_AutoSequentialNumber, true, false, "#"},
        {UDFT_AutoSequentialNumber, false, true, "<Auto-sequential>"},
        {UDFT_UniqueText, true, true, "<Unique-text>"},
        {UDFT_UniqueText, false, false, ""},
        {UDFT_UniqueNumber, false, true, "<Unique-number>"},
        {UDFT_UniqueNumber, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " generate " << c.generate << " markers " << c.markers);
        // Field 7 is defined anew for each case, so the value must follow the definition as it now
        // stands.
        defineField(7, c.type);
        const QString value = mPublic::InitUDFValue(7, c.generate, c.markers);
        if (c.expected == "#") {
            // The exact number is not fixed, so only its sign is checked. toInt gives 0 for text
            // that is not a number, so a marker would fail here too.
            EXPECT_GT(value.toInt(), 0) << value.toStdString();
        } else {
            EXPECT_EQ(value, c.expected);
        }
    }
    EXPECT_EQ(mPublic::InitUDFValue(900, true, true), "") << "a field without a definition";
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(UdfValuesTest, SequentialNumbersDrawnFromTwoWorkstationsNeverRepeat)
{
    defineField(3, UDFT_AutoSequentialNumber);
    // With the counter at 0, the first number drawn is 1.
    hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set AutoSequentialValue = 0 where FieldNo = 3"));
    auto mine = core::g_DBConnection;
    // A second connection to the same database plays the other workstation.
    auto theirs = adodb::Connection::Create();
    theirs->Open(connectionString());
    QVector<int32_t> drawn;
    for (int i = 0; i < 5; ++i) {
        // Draws 1, 3 and 5 use the first connection, 2 and 4 the second. A counter remembered per
        // connection would hand out the same number twice.
        core::g_DBConnection = i % 2 ? theirs : mine;
        drawn << mPublic::GetUDFAutoSequentialNumber(3);
    }
    // The global connection is put back before the remaining calls, which should not run on the
    // second one.
    core::g_DBConnection = mine;
    EXPECT_THAT(drawn, ElementsAre(1, 2, 3, 4, 5));
    // The table keeps the last number handed out, not the next one.
    EXPECT_EQ(hostDb().Execute(QStringLiteral("select AutoSequentialValue from UserDefinedFieldSetup where FieldNo = 3")).Fields(0).toInt(), 5);
    EXPECT_EQ(mPublic::GetUDFAutoSequentialNumber(900), 0) << "no such field";
}

TEST_F(UdfValuesTest, UniqueNumbersAreDrawnAgainWhileSomeoneHoldsThemAndGiveUpOnAFailingDatabase)
{
    defineField(4, UDFT_AutoUniqueNumber);
    // r = 0 gives 1; just below 1 gives the largest number.
    QVector<double> draws{0.0, 0.0, (1073741822.0 + 0.5) / 1073741823.0};
    int drawsTaken = 0;
    // The hook counts the draws. Past the end of the list it returns 0.5 instead of reading out of
    // range.
    core::SetUdfRandomForTests([&] { return draws.value(drawsTaken++, 0.5); });
    addPerson(QStringLiteral("Holder"), QStringLiteral("One"), {}, {}, {{4, QStringLiteral("1")}});
    EXPECT_EQ(mPublic::GetUDFAutoUniqueNumber(mPublic::UnsavedPersonId, 4), 1073741823);
    EXPECT_EQ(drawsTaken, 3);

    // The holder itself may keep its number.
    const int32_t holder = hostDb().Execute(QStringLiteral("select UserID from UserDefinedFields where FieldNo = 4 and Value = '1'")).Fields(0).toInt();
    drawsTaken = 0;
    // The sequence starts over and draws 1 again. It is accepted at once, since the only person
    // with that number is the one asking.
    EXPECT_EQ(mPublic::GetUDFAutoUniqueNumber(holder, 4), 1);

    // The override stays in force until the test ends, so the InitUDFValue call below meets the
    // same failure.
    ProcedureOverride failing(QStringLiteral("qrv_TSFetchMatchingUDFFieldValues"), refuse);
    drawsTaken = 0;
    boxes.clear();
    EXPECT_EQ(mPublic::GetUDFAutoUniqueNumber(mPublic::UnsavedPersonId, 4), 0);
    // A failing look-up must not keep the loop running: it stops after three draws, returns 0 and
    // reports the error once.
    EXPECT_EQ(drawsTaken, 3);
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre("mPublic.GetUDFAutoUniqueNumber"));
    // The 0 is passed on as the text "0", not as an empty value or a marker.
    EXPECT_EQ(mPublic::InitUDFValue(4, true, false), "0");
}

TEST_F(UdfValuesTest, UniquenessComparesTheTypedTextWithOtherPersonsOnly)
{
    const int32_t owner = addPerson(QStringLiteral("Oh"), QStringLiteral("Ann"), {}, {}, {{6, QStringLiteral("O'Neil's")}});
    const int32_t other = addPerson(QStringLiteral("Other"), QStringLiteral("Bea"));
    const int32_t tmpl = addPerson(QStringLiteral(""), QStringLiteral(""), {}, {}, {{6, QStringLiteral("Template Value")}});
    // addPerson creates an ordinary person, so the template flag is set afterwards. The value of
    // field 6 stays stored under that id.
    hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1 where HostUserId = ?"), {tmpl});
    EXPECT_FALSE(mPublic::IsUniqueUDF(other, 6, QStringLiteral("O'Neil's")));
    EXPECT_FALSE(mPublic::IsUniqueUDF(-99, 6, QStringLiteral("o'neil'S"))) << "compared without regard to case";
    EXPECT_TRUE(mPublic::IsUniqueUDF(owner, 6, QStringLiteral("O'Neil's"))) << "the person's own value";
    // The whole value is compared: "O'Neil" is only the beginning of the stored "O'Neil's" and so
    // counts as unique.
    EXPECT_TRUE(mPublic::IsUniqueUDF(other, 6, QStringLiteral("O'Neil")));
    EXPECT_TRUE(mPublic::IsUniqueUDF(other, 6, QStringLiteral("Template Value"))) << "templates hold no values of persons";
    // The text must be compared as a plain value. If it became part of the SQL condition, it would
    // match every row and the answer would be false.
    EXPECT_TRUE(mPublic::IsUniqueUDF(other, 6, QStringLiteral("x' or '1'='1")));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(UdfValuesTest, ADateFieldTellsADateNoDateAndAFailedLookUpApart)
{
    // Field 10 holds a date, 11 is empty and 12 holds text that is no date. Field 300, used below,
    // has no value at all.
    const int32_t dated = addPerson(QStringLiteral("D"), QStringLiteral("A"), {}, {},
                                    {{10, QStringLiteral("2027-02-28")}, {11, QStringLiteral("")}, {12, QStringLiteral("soon")}});
    const mPublic::UdfDate date = mPublic::FetchUDFDate(dated, 10);
    EXPECT_EQ(date.kind, mPublic::UdfDate::Date);
    // The stored day is returned as its last minute, so 28 February 2027 becomes 23:59 on that
    // day.
    EXPECT_EQ(date.value, QDateTime(QDate(2027, 2, 28), QTime(23, 59)));
    for (int field : {11, 12, 300}) {
        SCOPED_TRACE(field);
        const mPublic::UdfDate none = mPublic::FetchUDFDate(dated, int16_t(field));
        EXPECT_EQ(none.kind, mPublic::UdfDate::NoDate);
        // NoDate still carries a valid date-time, midnight on 1 January 2000. Callers have to look
        // at kind to tell it from a real date.
        EXPECT_EQ(none.value, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    }
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Dropping the table makes the look-up itself fail. It comes last because the reads above need
    // the table.
    hostDb().Execute(QStringLiteral("drop table UserDefinedFields"));
    const mPublic::UdfDate failed = mPublic::FetchUDFDate(dated, 10);
    EXPECT_EQ(failed.kind, mPublic::UdfDate::LookupFailed);
    // A failed look-up gives an invalid date-time, unlike the valid placeholder that goes with
    // NoDate.
    EXPECT_FALSE(failed.value.isValid());
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre("mPublic.FetchUDFDate"));
}

TEST_F(UdfValuesTest, JoinedValuesFollowTheListOrder)
{
    const int32_t owner = addPerson(QStringLiteral("J"), QStringLiteral("K"), {}, {},
                                    {{1, QStringLiteral("AA")}, {3, QStringLiteral("CC")}, {7, QStringLiteral("GG")}});
    const int32_t credential = 7000;
    // The joined look-up starts from a credential, so this row links the credential to the person
    // who holds the values.
    hostDb().Execute(QStringLiteral("insert into UserCredentials (CredentialId, HostUserId) values (?, ?)"), {credential, owner});
    EXPECT_EQ(mPublic::FetchConcatenatedUDFValues(credential, QStringLiteral("3,1")), "CCAA");
    // A field named twice is joined twice: GG, CC, GG.
    EXPECT_EQ(mPublic::FetchConcatenatedUDFValues(credential, QStringLiteral("7,3,7")), "GGCCGG");
    EXPECT_EQ(mPublic::FetchConcatenatedUDFValues(credential, QStringLiteral("1, 3")), "AA") << "a blank before 3 names no field";
    // The second item is not a plain number and adds nothing, so only field 1 remains. The count
    // of Users at the end shows that the rest was not run as a statement.
    EXPECT_EQ(mPublic::FetchConcatenatedUDFValues(credential, QStringLiteral("1,3;delete from Users")), "AA");
    EXPECT_EQ(mPublic::FetchConcatenatedUDFValues(credential, QString()), "");
    EXPECT_EQ(mPublic::GetUDFCaption(3), hostDb().Execute(QStringLiteral("select caption from UserDefinedFieldSetup where FieldNo = 3")).Fields(0).toString());
    EXPECT_EQ(mPublic::GetUDFCaption(900), "");
    EXPECT_GT(hostDb().Execute(QStringLiteral("select count(*) from Users")).Fields(0).toInt(), 0);
}

TEST_F(UdfValuesTest, TheCountsOfDefinitions)
{
    // The demo defines fields up to 19; two more on tab 3.
    const int before = mPublic::GetNumberOfUDFs();
    hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Tab) values (20, 'Badge', -1, 3), (21, 'Locker', -1, 3)"));
    EXPECT_EQ(mPublic::GetNumberOfUDFs(), before + 2);
    // Unlike the total, this is a fixed number, so it changes if the demo's definitions for tab 0
    // do.
    EXPECT_EQ(mPublic::GetNumberOfUDFsForTab(0), 14);
    EXPECT_EQ(mPublic::GetNumberOfUDFsForTab(3), 2);
    EXPECT_EQ(mPublic::GetNumberOfUDFsForTab(4), 0);
}

} // namespace
