// The stand-in host's procedures of the field setup: adding and removing definitions with their values,
// the tab captions and new placeholders.
#include "UdfSetupFixture.h"

#include "core/HostAccess.h"

namespace {

// Calls the host's procedures by name through core::DB(), the way the program reaches them, and
// reads the result straight from the tables through hostDb(). The tests start from the 14 fields
// the base fixture provides, so the numbers of added fields follow on from there. Values are kept
// as one row per person and field, and adding or removing a definition has to keep these rows in
// step.
class UdfProceduresTest : public UdfSetupFixture {};

TEST_F(UdfProceduresTest, AddedFieldsAreTextOnTheFirstTabWithAValueRowForEveryPersonAndTemplate)
{
    addPerson(101);
    addPerson(102, true);
    // The argument is how many fields to add, not the new total: 14 fields and 3 more give the
    // numbers 15 to 17.
    core::DB().ExecuteProcedure(QStringLiteral("qrv_AddUDfs"), {3});

    auto rs = hostDb().Execute(QStringLiteral("select FieldNo, caption, Type, Required, color, Tab, ListDefaults"
                                              " from UserDefinedFieldSetup where FieldNo > 14 order by FieldNo"));
    QStringList rows;
    for (; !rs.EOF_(); rs.MoveNext()) {
        QStringList cells;
        for (int i = 0; i < 7; ++i) cells << rs.Fields(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // The cells follow the select: a new field has its number as caption, type -1, is not
    // required, has colour 0, stands on tab 1 and has no list items.
    EXPECT_EQ(rows, (QStringList{"15|15|-1|0|0|1|", "16|16|-1|0|0|1|", "17|17|-1|0|0|1|"}));
    for (int person : {101, 102})
        for (int field : {15, 16, 17}) EXPECT_EQ(valueOf(person, field), QVariant(QString())) << person << "/" << field;
    // Two persons with 17 fields each make 34 rows, so none is missing and none was written twice.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserDefinedFields")).toInt(), 2 * 17);
}

TEST_F(UdfProceduresTest, FieldsBelowFifteenAreAddedToTheGeneralTab)
{
    // Numbering goes on from the highest field left. With 12 fields, three more are 13, 14 and 15,
    // which lie on both sides of the border between tab 0 and tab 1.
    exec(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > 12"));
    core::DB().ExecuteProcedure(QStringLiteral("qrv_AddUDfs"), {3});
    auto rs = hostDb().Execute(QStringLiteral("select FieldNo, Tab from UserDefinedFieldSetup where FieldNo > 12 order by FieldNo"));
    QStringList rows;
    for (; !rs.EOF_(); rs.MoveNext()) rows << rs.Fields(0).toString() + QLatin1Char(':') + rs.Fields(1).toString();
    EXPECT_EQ(rows, (QStringList{"13:0", "14:0", "15:1"}));
}

TEST_F(UdfProceduresTest, RemovingFieldsTakesTheirValuesAndKeepsTheGeneralTabFields)
{
    addPerson(101);
    core::DB().ExecuteProcedure(QStringLiteral("qrv_AddUDfs"), {6});
    setValue(101, 16, QStringLiteral("kept"));
    setValue(101, 17, QStringLiteral("gone"));
    // Here the argument is the last field to keep, not a count: of 20 fields, 17 to 20 go.
    core::DB().ExecuteProcedure(QStringLiteral("qrv_deleteUDFs"), {16});
    EXPECT_EQ(scalar(QStringLiteral("select max(FieldNo) from UserDefinedFieldSetup")).toInt(), 16);
    EXPECT_EQ(scalar(QStringLiteral("select max(FieldNo) from UserDefinedFields")).toInt(), 16);
    EXPECT_EQ(valueOf(101, 16), QVariant(QStringLiteral("kept")));

    // Keeping only 13 would cut into the fields of the General tab. This call and the next must
    // raise an error and leave all 16 definitions, as the count below shows.
    EXPECT_NE(testsupport::errorOf([] { core::DB().ExecuteProcedure(QStringLiteral("qrv_deleteUDFs"), {13}); }), 0);
    EXPECT_NE(testsupport::errorOf([] { core::DB().ExecuteProcedure(QStringLiteral("qrv_AddUDfs"), {1000}); }), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserDefinedFieldSetup")).toInt(), 16);
}

TEST_F(UdfProceduresTest, TabCaptionsListEveryTabWithTheSitesCaptionOfThisVersion)
{
    exec(QStringLiteral("insert into PersonFormTabCaptions (ResourceIndex, ProgramVersion, NewValue, ResourceDefault)"
                        " values (3, '1.2.3', 'Badges', 'TAB 2'), (4, '9.9.9', 'Other version', 'TAB 3')"));
    auto rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_FetchPersonFormTabCaptions"), {QStringLiteral("1.2.3")});
    QStringList rows;
    // A tab without a caption of its own gives null, written here as "<null>" to tell it from an
    // empty text.
    for (; !rs.EOF_(); rs.MoveNext())
        rows << QStringLiteral("%1|%2|%3").arg(rs.Fields(QStringLiteral("ResourceIndex")).toString(),
                                               rs.Fields(QStringLiteral("NewValue")).isNull() ? QStringLiteral("<null>")
                                                                                             : rs.Fields(QStringLiteral("NewValue")).toString(),
                                               rs.Fields(QStringLiteral("ResourceDefault")).toString());
    // The stored caption for index 4 belongs to version 9.9.9, so that tab shows null. The index
    // is one ahead of the tab's number (index 3 is TAB 2), and 13 is left out.
    EXPECT_EQ(rows, (QStringList{"1|<null>|General", "2|<null>|TAB 1", "3|Badges|TAB 2", "4|<null>|TAB 3", "5|<null>|TAB 4",
                                 "6|<null>|TAB 5", "7|<null>|TAB 6", "8|<null>|TAB 7", "9|<null>|TAB 8", "10|<null>|TAB 9",
                                 "11|<null>|TAB 10", "12|<null>|Groups", "14|<null>|Additional Images"}));
}

TEST_F(UdfProceduresTest, APlaceholderCaptionIsStoredAsGiven)
{
    const QString caption = QStringLiteral("Visitor's pass'); drop table Users; --");
    // The caption is handed over as an argument, so its quotation mark and all that follows must
    // arrive as plain characters.
    auto rs = core::DB().ExecuteProcedure(QStringLiteral("qrv_AddPlaceHolderCaption"), {caption});
    const int id = rs.Fields(0).toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("select caption from ImagePlaceHolders where ImagePlaceHolderId = ?"), {id}), QVariant(caption));
    // No person was added, so 0 is the right count; the query would fail if the table were gone.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Users")).toInt(), 0);
}

} // namespace
