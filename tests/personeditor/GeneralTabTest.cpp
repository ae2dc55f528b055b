// The General tab's user-defined fields: the control each type gets, its items and their order, the
// value shown for a person, the General-tab right, template mode, dates in the computer's form, a
// stored value a pick-only list no longer offers, a missing definition, and the field-choice procedures.
#include "PersonEditorFixture.h"

#include "folders/FieldChoice.h"
#include "setup/UdfTypes.h"

#include <QLabel>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using namespace personeditor_test;
using namespace setup;

namespace {

// Writes field definitions and persons into the test database, loads them into a panel and
// compares the resulting controls with tables of expected values. Definitions are stored before
// makePanel(); the one test that changes a definition afterwards calls
// LoadUserDefinedFieldSetups() so that the panel takes it up. LoadPerson() or AddNewPerson() then
// fills the controls, and UDFControl() and GetUDFValue() read them back. The last test needs no
// panel and calls the list and overlay procedures on bare widgets.
class GeneralTabTest : public PersonEditorTest {
protected:
    // Stored in neither sorted order: ascending gives Apple, banana, pear and descending pear,
    // banana, Apple, so a control that skipped or reversed its sort would be noticed.
    const QString list = QStringLiteral("pear\r\nApple\r\nbanana");
    enum Kind { TextBox, Editable, PickOnly };
    // A widget that is no ComboBox, and also null, counts as a text box, so the caller asserts
    // that the control exists before it asks.
    static Kind kindOf(QWidget* w)
    {
        if (auto* c = qobject_cast<controls::ComboBox*>(w)) return c->Style() == controls::vbComboDropdownList ? PickOnly : Editable;
        return TextBox;
    }
};

TEST_F(GeneralTabTest, EachTypeGetsItsControlItemsInOrderAndThePersonsValue)
{
    // Kind and value are varied together: kiwi is not in the list, yet an editable drop-down shows
    // it; type 99 falls back to a plain text box; a date is stored as year-month-day and shown in
    // the form of the current locale.
    struct Case {
        int type;
        Kind kind;
        QStringList items;
        QString stored, shown;
    } cases[] = {
        {UDFT_Text, TextBox, {}, "plain", "plain"},
        {UDFT_DropDown, Editable, {"pear", "Apple", "banana"}, "kiwi", "kiwi"},
        {UDFT_DropDownSortedAsc, Editable, {"Apple", "banana", "pear"}, "Apple", "Apple"},
        {UDFT_DropDownSortedDesc, Editable, {"pear", "banana", "Apple"}, "", ""},
        {UDFT_DropDownList, PickOnly, {"pear", "Apple", "banana"}, "banana", "banana"},
        {UDFT_DropDownListSortedAsc, PickOnly, {"Apple", "banana", "pear"}, "pear", "pear"},
        {UDFT_DropDownListSortedDesc, PickOnly, {"pear", "banana", "Apple"}, "Apple", "Apple"},
        {UDFT_Date, TextBox, {}, "2025-07-04", "07/04/2025"},
        {UDFT_Date, TextBox, {}, "not a date", "not a date"},   // kept on view as stored
        {UDFT_Numeric, TextBox, {}, "42", "42"},
        {1, TextBox, {}, "one", "one"},
        {UDFT_AutoSequentialNumber, TextBox, {}, "17", "17"},
        {99, TextBox, {}, "odd", "odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.stored.toStdString());
        defineField(9, c.type, list, QStringLiteral("Fruit"));
        const int32_t person = addPerson(QStringLiteral("P"), QStringLiteral("Q"), {}, {}, {{9, c.stored}});
        panel_ = makePanel();
        ASSERT_TRUE(panel().LoadPerson(person, false));
        QWidget* control = panel().UDFControl(9);
        ASSERT_TRUE(control);
        EXPECT_EQ(kindOf(control), c.kind);
        // isVisibleTo() answers as if the container were shown, so the check works while the
        // container itself is hidden.
        EXPECT_TRUE(control->isVisibleTo(panel().picContainer[0]));
        EXPECT_EQ(control->geometry().topLeft(), panel().txtPersonField[9]->geometry().topLeft());
        // For a text type the control is the text box itself, so a hidden text box is demanded
        // just where a drop-down covers it.
        if (control != panel().txtPersonField[9]) {
            EXPECT_FALSE(panel().txtPersonField[9]->isVisibleTo(panel().picContainer[0]));
        }
        if (c.kind != TextBox) {
            EXPECT_EQ(itemsOf(*static_cast<QComboBox*>(control)), c.items);
        }
        EXPECT_EQ(panel().GetUDFValue(9), c.shown);
        // The cache holds the shown form, for the date 07/04/2025 and not 2025-07-04.
        EXPECT_EQ(panel().CachedGeneralTabUDF(9), c.shown);
        EXPECT_EQ(panel().lblUserdefined[9]->text(), "Fruit");
        EXPECT_TRUE(control->isEnabled());
        EXPECT_FALSE(panel().HasRecordChanged());
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
}

TEST_F(GeneralTabTest, APickOnlyValueTheListNoLongerOffersStaysOnViewForThatRecordOnly)
{
    defineField(2, UDFT_DropDownList, list);
    const int32_t old = addPerson(QStringLiteral("Old"), QStringLiteral("O"), {}, {}, {{2, QStringLiteral("cherry")}});
    const int32_t fresh = addPerson(QStringLiteral("New"), QStringLiteral("N"), {}, {}, {{2, QStringLiteral("pear")}});
    panel_ = makePanel();
    auto* combo = static_cast<controls::ComboBox*>(panel().UDFControl(2));
    ASSERT_TRUE(panel().LoadPerson(old, false));
    // The stored cherry is added behind the three offered items; without it a pick-only control
    // could not show the value.
    EXPECT_EQ(itemsOf(*combo), QStringList({"pear", "Apple", "banana", "cherry"}));
    EXPECT_EQ(panel().GetUDFValue(2), "cherry") << "a save would store an empty text";
    ASSERT_TRUE(panel().LoadPerson(fresh, false));
    EXPECT_EQ(itemsOf(*combo), QStringList({"pear", "Apple", "banana"}));
    EXPECT_EQ(panel().GetUDFValue(2), "pear");
    ASSERT_TRUE(panel().LoadPerson(old, false));
    panel().AddNewPerson(1, 0);
    EXPECT_EQ(itemsOf(*combo), QStringList({"pear", "Apple", "banana"}));
}

TEST_F(GeneralTabTest, WithoutTheGeneralTabRightEveryFieldOfAPersonIsDisabled)
{
    defineField(3, UDFT_DropDownList, list);
    const int32_t person = addPerson(QStringLiteral("R"), QStringLiteral("S"));
    host::operators::revokePermission(hostDb(), options.settings.operatorId, 90);
    panel_ = makePanel();
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // Loops over the General-tab fields by number, so the plain text boxes are covered as well as
    // drop-down 3.
    for (int n = 1; n <= GeneralTabUDFCount; ++n) EXPECT_FALSE(panel().UDFControl(n)->isEnabled()) << n;
    panel().AddNewPerson(1, 0);
    for (int n = 1; n <= GeneralTabUDFCount; ++n) EXPECT_FALSE(panel().UDFControl(n)->isEnabled()) << n;
    // The right is given back with the panel still open, so the next load has to ask for it anew.
    host::operators::grantPermission(hostDb(), options.settings.operatorId, 90);
    ASSERT_TRUE(panel().LoadPerson(person, false));
    for (int n = 1; n <= GeneralTabUDFCount; ++n) EXPECT_TRUE(panel().UDFControl(n)->isEnabled()) << n;
}

TEST_F(GeneralTabTest, InATemplateAnAutomaticFieldShowingAValueIsDisabledAndTheRightIsNotAsked)
{
    defineField(4, UDFT_AutoUniqueNumber);
    defineField(5, UDFT_AutoSequentialNumber);
    defineField(6, UDFT_UniqueText);
    // Field 4 is automatic with a marker, 5 automatic and empty, 6 unique text with a marker, so
    // each half of the rule has its counterexample.
    const int32_t tmpl = addPerson(QStringLiteral(""), QStringLiteral(""), {}, {},
                                   {{4, QStringLiteral("<Auto-unique>")}, {5, QStringLiteral("")}, {6, QStringLiteral("<Unique-text>")}});
    hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1, TemplateName = 'T' where HostUserId = ?"), {tmpl});
    panel_ = makePanel();
    // The panel is in template mode from the first template it has loaded on.
    ASSERT_TRUE(panel().LoadPerson(tmpl, false));
    ASSERT_TRUE(panel().State().IsTemplateMode);
    // Revoked just before the second load, which is the one that already runs in template mode and
    // sets the states checked below.
    host::operators::revokePermission(hostDb(), options.settings.operatorId, 90);
    ASSERT_TRUE(panel().LoadPerson(tmpl, false));
    EXPECT_FALSE(panel().UDFControl(4)->isEnabled());
    EXPECT_TRUE(panel().UDFControl(5)->isEnabled()) << "an empty automatic field keeps its state";
    EXPECT_TRUE(panel().UDFControl(6)->isEnabled()) << "a unique-text field stays editable, the right is not asked";
    EXPECT_EQ(panel().GetUDFValue(4), "<Auto-unique>");
}

TEST_F(GeneralTabTest, DatesFollowTheComputersShortDateWithTwoDigitDayAndMonth)
{
    defineField(10, UDFT_Date);
    const int32_t person = addPerson(QStringLiteral("D"), QStringLiteral("E"), {}, {}, {{10, QStringLiteral("2025-07-04")}});
    // 4 July has a day and a month that differ and are both below ten, so the order of the parts
    // and the leading zeros both show in the result.
    struct Case { QLocale locale; QString shown; } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "07/04/2025"},
        {QLocale(QLocale::German, QLocale::Germany), "04.07.2025"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "04/07/2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        panel_ = makePanel();
        ASSERT_TRUE(panel().LoadPerson(person, false));
        EXPECT_EQ(panel().GetUDFValue(10), c.shown);
    }
}

TEST_F(GeneralTabTest, AFieldWithoutADefinitionShowsNeitherLabelNorControl)
{
    hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo = 12"));
    defineField(13, UDFT_DropDown, list);
    panel_ = makePanel();
    EXPECT_FALSE(panel().UDFControl(12));
    EXPECT_FALSE(panel().lblUserdefined[12]->isVisibleTo(panel().picContainer[0]));
    EXPECT_FALSE(panel().txtPersonField[12]->isVisibleTo(panel().picContainer[0]));
    EXPECT_EQ(panel().GetUDFValue(12), "");

    // A drop-down turned back into a text box leaves the text box in its place.
    defineField(13, UDFT_Text);
    panel().LoadUserDefinedFieldSetups();
    EXPECT_EQ(panel().UDFControl(13), panel().txtPersonField[13].data());
    EXPECT_TRUE(panel().txtPersonField[13]->isVisibleTo(panel().picContainer[0]));
    // The drop-down made for the earlier definition is still in the map, so it has to be hidden or
    // it would cover the text box.
    EXPECT_FALSE(panel().cmbPersonFieldDropdown.value(13)->isVisibleTo(panel().picContainer[0]));
    for (const auto& c : panel().picContainer) EXPECT_TRUE(c->isHidden());
}

TEST_F(GeneralTabTest, TypingInAFieldMakesTheRecordDirty)
{
    defineField(2, UDFT_DropDownList, list);
    const int32_t person = addPerson(QStringLiteral("T"), QStringLiteral("U"));
    panel_ = makePanel();
    ASSERT_TRUE(panel().LoadPerson(person, false));
    // Index 1 is Apple because this type keeps the stored order pear, Apple, banana.
    static_cast<controls::ComboBox*>(panel().UDFControl(2))->setCurrentIndex(1);
    EXPECT_TRUE(panel().HasRecordChanged());
    EXPECT_EQ(panel().GetUDFValue(2), "Apple");
    EXPECT_EQ(panel().CachedGeneralTabUDF(2), "") << "the cache keeps the value as loaded";
}

TEST_F(GeneralTabTest, TheListTextIsCutAtCarriageReturnsOnly)
{
    // A cut is made at each carriage return, and one line feed right after it goes too: a, CR, LF,
    // LF, b gives a and an item that starts with the line feed left over. A cut at the end yields
    // an empty last item, blanks are kept, and an empty text gives no item at all.
    struct Case { QString list; QStringList items; } cases[] = {
        {"a\r\nb\r\nc", {"a", "b", "c"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb\r", {"a", "b", ""}},
        {"a\nb", {"a\nb"}},
        {"a\r\n\nb", {"a", "\nb"}},
        {" a \r\r\n", {" a ", "", ""}},
        {"", {}},
    };
    controls::ComboBox pick(controls::vbComboDropdownList), edit(controls::vbComboDropdown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        // Filled with other entries first, so leftovers would show if the second call did not
        // clear the list.
        mPublic::InitFieldComboFromDefaultList(pick, QStringLiteral("old\r\nentries"));
        mPublic::InitFieldComboFromDefaultList(pick, c.list);
        mPublic::InitFieldComboFromDefaultList(edit, c.list);
        EXPECT_EQ(itemsOf(pick), c.items);
        EXPECT_EQ(itemsOf(edit), c.items);
        // A pick-only box selects its first item, or none if the list is empty; the editable one
        // starts with no selection and empty text.
        EXPECT_EQ(pick.currentIndex(), c.items.isEmpty() ? -1 : 0);
        EXPECT_EQ(edit.currentIndex(), -1);
        EXPECT_EQ(edit.Text(), "");
    }

    QWidget parentWidget;
    QWidget placeholder(&parentWidget), control(&parentWidget);
    placeholder.setGeometry(10, 20, 200, 25);
    control.setGeometry(0, 0, 50, 40);
    mPublic::OverlayControl(control, placeholder);
    // Position and width come from the placeholder; the height stays the control's own 40 and does
    // not shrink to 25.
    EXPECT_EQ(control.geometry(), QRect(10, 20, 200, 40));
    EXPECT_TRUE(placeholder.isHidden());
    EXPECT_FALSE(control.isHidden());
    // With one widget in both roles the end state has to be shown, so hiding must not be the last
    // step.
    mPublic::OverlayControl(placeholder, placeholder);
    EXPECT_FALSE(placeholder.isHidden());
}

} // namespace
