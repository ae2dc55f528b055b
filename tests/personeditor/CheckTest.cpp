// The check before a save: names trimmed and required, every field value against its definition in the
// three modes, the failing fields listed together, dates shown again in the one local form.
#include "PersonEditorFixture.h"

#include "core/frmShowList.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"
#include "setup/UdfTypes.h"

#include <QCheckBox>
#include <QLabel>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using namespace personeditor_test;
using namespace setup;

namespace {

// Runs VerifyRequiredPersonData on a freshly loaded panel and compares its verdict with what the
// operator would see afterwards. A case defines its fields in the host database, loads a record in
// one of three modes, puts text into the panel's boxes or grids, and then asks for the check.
// Field failures are read back from the frmShowList window, a missing name from the recorded
// message boxes. That window is shared between cases, so it is unloaded between them; otherwise a
// passing case could find the rows of an earlier failure.
enum class Mode { Person, Template, GroupEdit };

// Field 12 carries the uniqueness cases: Ann, the person on show, holds "own" and Bob holds "555".
// Typing "555" for Ann is therefore a duplicate, while "own" matches nothing but her own row.
class CheckTest : public PersonEditorTest {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base SetUp has to
        // be noticed here before its database is used.
        if (HasFatalFailure()) return;
        ann = addPerson(QStringLiteral("Lee"), QStringLiteral("Ann"), {}, {}, {{12, QStringLiteral("own")}});
        other = addPerson(QStringLiteral("Ray"), QStringLiteral("Bob"), {}, {}, {{12, QStringLiteral("555")}});
        templateId = nextId_++;
        hostDb().Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, Title, Suffix, PhotoID,"
                                        " SignatureId, IsPersonTemplate, TemplateName) values (?, '', '', '', '', '', 1, 2, 1, 'Visitors')"),
                         {templateId});
        // The template gets an empty row for each of the fields 1 to 14, so it starts without any
        // value that could decide a case.
        for (int n = 1; n <= 14; ++n)
            hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, '')"), {templateId, n});
        // No automatic fields of the demo: each case defines the one field it checks.
        for (int n = 1; n <= 14; ++n) defineField(n, UDFT_Text);
        frmShowList::Unload();
    }
    void TearDown() override
    {
        frmShowList::Unload();
        PersonEditorTest::TearDown();
    }

    // Builds a new panel on every call, so text typed in an earlier case is gone and references
    // into the former panel must not be used again. Group edit is Ann's record with the mode flag
    // set after loading, plus the tick boxes the check looks at. A failed load returns from this
    // helper only; the calling test goes on.
    void showIn(Mode mode)
    {
        panel_ = makePanel();
        ASSERT_TRUE(panel().LoadPerson(mode == Mode::Template ? templateId : ann, false));
        if (mode == Mode::GroupEdit) {
            panel().MutableState().IsGroupEditMode = true;
            for (int n = 1; n <= 14; ++n) {
                // The boxes take the field number as index, 1 to 14, and belong to the container
                // as their Qt parent, which deletes them with itself.
                panel().chkPersonFieldOverlay[n] = new QCheckBox(panel().picContainer[0]);
                // Ticked from the start, so each field takes part in group edit unless a test
                // clears its box.
                panel().chkPersonFieldOverlay[n]->setChecked(true);
            }
        }
    }
    void type(int fieldNo, const QString& value) { panel().txtPersonField[fieldNo]->setText(value); }
    // Gives one row per failure as tab caption, field number, field caption and reason. Items and
    // sub-items count from 1, with the first column in Text(). A window that is not loaded gives
    // no rows.
    QVector<QStringList> listedRows()
    {
        QVector<QStringList> rows;
        if (!frmShowList::isLoaded()) return rows;
        auto& items = frmShowList::instance().ListView1->ListItems();
        for (int i = 1; i <= items.Count(); ++i) {
            const controls::ListItem item = items.Item(i);
            rows.append({item.Text(), item.SubItems(1), item.SubItems(2), item.SubItems(3)});
        }
        return rows;
    }

    int32_t ann = 0, other = 0, templateId = 0;
};

TEST_F(CheckTest, EachTypeInEachModeAgainstEmptyValidInvalidAndDuplicateValues)
{
    // The reason is the number of the text expected in the last column. The mode can change it for
    // the same value: "abc" in a unique number gives 3380 for a person, but 3382 in a template,
    // where uniqueness is not tested and only the number format is left to fail. "555" passes
    // there for the same reason.
    struct Case {
        int type;
        Mode mode;
        const char* value;
        int reason;   // 0: the value passes
    } cases[] = {
        {UDFT_Text, Mode::Person, "anything at all", 0},
        {UDFT_DropDown, Mode::Person, "555", 0},
        {UDFT_Date, Mode::Person, "", 0},
        {UDFT_Date, Mode::Person, "7/4/2011", 0},
        {UDFT_Date, Mode::Person, "2011-07-04", 0},
        {UDFT_Date, Mode::Person, "13/31/2011", 3381},
        {UDFT_Date, Mode::Template, "soon", 3381},
        {UDFT_Date, Mode::GroupEdit, "2/30/2012", 3381},
        {UDFT_Numeric, Mode::Person, "-12.5", 0},
        {UDFT_Numeric, Mode::Person, "12a", 3382},
        {UDFT_Numeric, Mode::Template, "twelve", 3382},
        {UDFT_Numeric, Mode::GroupEdit, "1,5", 3382},
        {UDFT_UniqueNumber, Mode::Person, "", 0},
        {UDFT_UniqueNumber, Mode::Person, "556", 0},
        {UDFT_UniqueNumber, Mode::Person, "555", 3380},
        {UDFT_UniqueNumber, Mode::Person, "abc", 3380},
        {UDFT_UniqueNumber, Mode::Template, "555", 0},
        {UDFT_UniqueNumber, Mode::Template, "abc", 3382},
        {UDFT_UniqueNumber, Mode::GroupEdit, "555", 0},   // group edit never applies it, ticked or not
        {UDFT_AutoUniqueNumber, Mode::Person, "555", 3380},
        {UDFT_AutoUniqueNumber, Mode::Person, "abc", 3380},
        {UDFT_AutoUniqueNumber, Mode::Person, "777", 0},
        {UDFT_AutoUniqueNumber, Mode::Template, "<Auto-unique>", 0},
        {UDFT_AutoSequentialNumber, Mode::Person, "555", 3380},
        {UDFT_AutoSequentialNumber, Mode::Template, "<Auto-sequential>", 0},
        {UDFT_AutoSequentialNumber, Mode::GroupEdit, "x", 0},
        {UDFT_UniqueText, Mode::Person, "555", 3379},
        {UDFT_UniqueText, Mode::Person, "own", 0},   // the person's own value
        {UDFT_UniqueText, Mode::Person, "fresh", 0},
        {UDFT_UniqueText, Mode::Template, "555", 0},
        {UDFT_UniqueText, Mode::GroupEdit, "555", 0},
        {99, Mode::Person, "whatever", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << int(c.mode) << " value '" << c.value << "'");
        // Defined before the panel is shown, so that the record is loaded with the type under
        // test.
        defineField(12, c.type, {}, QStringLiteral("Badge"));
        showIn(c.mode);
        type(12, QString::fromLatin1(c.value));
        // Drops whatever loading may have reported, so the expectation on the boxes below speaks
        // of the check alone.
        boxes.clear();

        EXPECT_EQ(panel().VerifyRequiredPersonData(), c.reason == 0);
        if (c.reason == 0) {
            EXPECT_FALSE(frmShowList::isLoaded());
        } else {
            EXPECT_THAT(listedRows(), ElementsAre(QStringList{"General", "12", "Badge", text(c.reason)}));
            EXPECT_TRUE(frmShowList::instance().isVisible());
            EXPECT_EQ(frmShowList::instance().windowTitle(), text(3431));
            EXPECT_EQ(frmShowList::instance().Label1->text(), text(3432));
        }
        // A failing field is reported in the list window only; no message box comes up in either
        // outcome.
        EXPECT_TRUE(boxes.texts().isEmpty());
        frmShowList::Unload();
    }
}

TEST_F(CheckTest, RequiredFieldsAreEnforcedForPersonsAndTickedGroupEditFieldsOnly)
{
    hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set Required = 1 where FieldNo = 4"));
    // The tick counts in group edit alone; for the person and the template it is not applied to
    // anything.
    struct Case {
        Mode mode;
        bool ticked;
        bool passes;
    } cases[] = {
        {Mode::Person, true, false},
        {Mode::Template, true, true},
        {Mode::GroupEdit, false, true},
        {Mode::GroupEdit, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " ticked " << c.ticked);
        showIn(c.mode);
        // Blanks alone count as no value: the person case fails with three of them in the box.
        type(4, QStringLiteral("   "));
        // Typing ticks the field's box; the operator may clear it again.
        if (c.mode == Mode::GroupEdit) panel().chkPersonFieldOverlay[4]->setChecked(c.ticked);
        EXPECT_EQ(panel().VerifyRequiredPersonData(), c.passes);
        if (!c.passes) {
            EXPECT_THAT(listedRows(), ElementsAre(QStringList{"General", "4", "Field 4", text(3378)}));
        }
        frmShowList::Unload();
    }
}

TEST_F(CheckTest, AllFailingFieldsAreListedTogetherInDefinitionOrder)
{
    defineField(3, UDFT_UniqueText, {}, QStringLiteral("Plate"));
    defineField(9, UDFT_Numeric, {}, QStringLiteral("Height"));
    defineField(11, UDFT_Date, {}, QStringLiteral("Joined"));
    showIn(Mode::Person);
    // Typed in the order 11, 9, 3 and expected as 3, 9, 11, so the listing cannot follow the order
    // of entry.
    type(11, QStringLiteral("someday"));
    type(9, QStringLiteral("tall"));
    type(3, QStringLiteral("own"));
    // Bob gets the same value after Ann's panel was loaded. The check still finds the duplicate,
    // so it has to look at the stored values when it runs.
    hostDb().Execute(QStringLiteral("update UserDefinedFields set Value = 'own' where UserID = ? and FieldNo = 3"), {other});

    EXPECT_FALSE(panel().VerifyRequiredPersonData());
    EXPECT_THAT(listedRows(), ElementsAre(QStringList{"General", "3", "Plate", text(3379)},
                                          QStringList{"General", "9", "Height", text(3382)},
                                          QStringList{"General", "11", "Joined", text(3381)}));

    // Corrected, the next check empties the list and unloads it.
    type(3, QStringLiteral("mine"));
    type(9, QStringLiteral("180"));
    type(11, QStringLiteral("5/6/2020"));
    EXPECT_TRUE(panel().VerifyRequiredPersonData());
    EXPECT_FALSE(frmShowList::isLoaded());
}

TEST_F(CheckTest, NamesAreTrimmedInEveryModeAndRequiredOutsideTemplates)
{
    // A template passes with a blank first name, and group edit passes with both names filled. In
    // the person cases, one missing name of the two is enough to fail.
    struct Case {
        Mode mode;
        const char* first;
        const char* last;
        bool passes;
    } cases[] = {
        {Mode::Person, "  Ann ", " Lee  ", true},
        {Mode::Person, " Ann ", "   ", false},
        {Mode::Person, "", "Lee", false},
        {Mode::Template, "  ", " X ", true},
        {Mode::GroupEdit, " G ", " E ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " '" << c.first << "' '" << c.last << "'");
        showIn(c.mode);
        panel().txtPersonName[0]->setText(QString::fromLatin1(c.first));
        panel().txtPersonName[1]->setText(QString::fromLatin1(c.last));
        boxes.clear();
        EXPECT_EQ(panel().VerifyRequiredPersonData(), c.passes);
        // Trimming is expected of failing cases too: " Ann " with a blank last name leaves "Ann"
        // and an empty box.
        EXPECT_EQ(panel().txtPersonName[0]->text(), QString::fromLatin1(c.first).trimmed());
        EXPECT_EQ(panel().txtPersonName[1]->text(), QString::fromLatin1(c.last).trimmed());
        if (c.passes) {
            EXPECT_TRUE(boxes.texts().isEmpty());
        } else {
            // One box for the missing name, whichever of the two it is.
            ASSERT_EQ(boxes.messages().size(), 1);
            EXPECT_EQ(boxes.messages()[0].text, text(1359));
            EXPECT_EQ(boxes.messages()[0].title, "Pelmark Electronics");
            EXPECT_FALSE(frmShowList::isLoaded()) << "no field is checked after a missing name";
        }
    }
}

TEST_F(CheckTest, ADateIsShownAgainInTheLocalTwoDigitFormAndANonDateIsLeftAlone)
{
    defineField(11, UDFT_Date);
    defineField(12, UDFT_Numeric);
    showIn(Mode::Person);
    // Month first: " 7/4/2011 " loses its blanks and comes back as 07/04/2011.
    type(11, QStringLiteral(" 7/4/2011 "));
    type(12, QStringLiteral("x"));
    EXPECT_FALSE(panel().VerifyRequiredPersonData());
    EXPECT_EQ(panel().txtPersonField[11]->text(), "07/04/2011") << "rewritten although another field fails";

    // A two-digit year is filled up to four digits, 25 becoming 2025.
    type(11, QStringLiteral("1/2/25"));
    // An empty number passes, which leaves the date as the only value to be judged.
    type(12, QString());
    EXPECT_TRUE(panel().VerifyRequiredPersonData());
    EXPECT_EQ(panel().txtPersonField[11]->text(), "01/02/2025");

    // A date field group edit does not apply is neither checked nor rewritten.
    showIn(Mode::GroupEdit);
    type(11, QStringLiteral("not yet"));
    // The new panel has loaded Ann's stored "own" into field 12 again. The field is numeric here
    // and its box is ticked, so the text has to go or the check would fail on it.
    type(12, QString());
    // Cleared after the text is set, because typing ticks the box again.
    panel().chkPersonFieldOverlay[11]->setChecked(false);
    EXPECT_TRUE(panel().VerifyRequiredPersonData());
    EXPECT_EQ(panel().txtPersonField[11]->text(), "not yet");
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(CheckTest, AUniquenessTestThatFailsCountsAsNotUnique)
{
    defineField(12, UDFT_UniqueText, {}, QStringLiteral("Badge"));
    showIn(Mode::Person);
    type(12, QStringLiteral("fresh"));
    // The procedure throws while this object is in scope. "fresh" is held by nobody and would pass
    // otherwise, so the failed lookup alone decides the result.
    ProcedureOverride failing(QStringLiteral("qrv_TSFetchMatchingUDFFieldValues"), [](adodb::ProcedureCall&) -> adodb::Recordset {
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("refused"), QStringLiteral("test"));
    });
    EXPECT_FALSE(panel().VerifyRequiredPersonData());
    EXPECT_THAT(listedRows(), ElementsAre(QStringList{"General", "12", "Badge", text(3379)}));
    // The error is reported under the uniqueness test's own name and does not escape from the
    // check, which still returns false and lists the field.
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre("mPublic.IsUniqueUDF"));
}

TEST_F(CheckTest, FieldsOfTheFurtherTabsAreCheckedInTheirGridsAfterTheGeneralTab)
{
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where FieldNo > 14"));
    hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > 14"));
    // Field 17 sits on tab 1, fields 15 and 16 on tab 3. The tab therefore has to decide the order
    // of the listing, since by number alone 17 would come last.
    hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Tab) values"
                                    " (15, 'Height', 8, 3), (16, 'Start', 7, 3), (17, 'Permit', 12, 1)"));
    hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, 17, 'P-1')"), {other});
    defineField(4, UDFT_Numeric, {}, QStringLiteral("Weight"));
    showIn(Mode::Person);
    controls::FlexGrid& tab1 = *panel().grdUDF[1];
    controls::FlexGrid& tab3 = *panel().grdUDF[3];
    // Rows are looked up by field number, not by a fixed position. Column 3 holds the value and
    // column 0 the group edit mark.
    const auto cell = [](controls::FlexGrid& grid, int field) -> int { return frmPerson::rowOfField(grid, field); };
    type(4, QStringLiteral("heavy"));
    tab3.setTextMatrix(cell(tab3, 15), 3, QStringLiteral("tall"));
    tab3.setTextMatrix(cell(tab3, 16), 3, QStringLiteral(" 7/4/2011"));
    tab1.setTextMatrix(cell(tab1, 17), 3, QStringLiteral("P-1"));

    EXPECT_FALSE(panel().VerifyRequiredPersonData());
    EXPECT_THAT(listedRows(), ElementsAre(QStringList{"General", "4", "Weight", text(3382)},
                                          QStringList{panel().GetCustomizedTabCaption(1), "17", "Permit", text(3379)},
                                          QStringList{panel().GetCustomizedTabCaption(3), "15", "Height", text(3382)}));
    // A date in a grid is written back into its cell in the same form as in a text box, although
    // other fields fail.
    EXPECT_EQ(tab3.TextMatrix(cell(tab3, 16), 3), "07/04/2011");

    // In group edit only the rows marked "X" take part.
    showIn(Mode::GroupEdit);
    // Taken anew from the panel just built; tab1 and tab3 belong to the one before it.
    controls::FlexGrid& marked = *panel().grdUDF[3];
    panel().chkPersonFieldOverlay[4]->setChecked(false);
    marked.setTextMatrix(cell(marked, 15), 3, QStringLiteral("tall"));
    EXPECT_TRUE(panel().VerifyRequiredPersonData());
    // Setting the value did not mark the row, so "tall" passed until now. With the mark the same
    // text is checked and fails.
    marked.setTextMatrix(cell(marked, 15), 0, QStringLiteral("X"));
    EXPECT_FALSE(panel().VerifyRequiredPersonData());
    // One row only: the three failures of the first check are no longer in the list.
    EXPECT_THAT(listedRows(), ElementsAre(QStringList{panel().GetCustomizedTabCaption(3), "15", "Height", text(3382)}));

    // A definition whose grid has no row for it (defined after the record was shown) is skipped.
    frmShowList::Unload();
    // The marked row gets a valid number, so its earlier failure cannot hide how the late
    // definition is treated.
    marked.setTextMatrix(cell(marked, 15), 3, QStringLiteral("180"));
    hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, Tab) values (18, 'Late', -1, 1, 3)"));
    EXPECT_TRUE(panel().VerifyRequiredPersonData());
}

} // namespace
