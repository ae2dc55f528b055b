// The record as read and the controls filled from it.
#include "CredentialEditorFixture.h"

#include "credential/CredentialRecord.h"
#include "hostapi/CredentialFunction.h"
#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace credentialeditor_test {
namespace {

using credential::LoadedCredential;

// Opens the editor on rows written straight to the database and compares the loaded record and the
// filled controls with them. A test adds its rows, opens the form through edit, addFrom or a
// request of its own, reads LoadedCredential, the form's state and its widgets, and closes the
// form before opening the next. These are reached through free or static functions, so a check
// concerns the form opened last. Rights and lookup rows have to be arranged before the opening
// that should show them.
class LoadAndFillTest : public CredentialEditorTest {
protected:
    // Passes owner 5 whatever the row holds, so rows opened here are given that owner or leave it
    // out. A failed ASSERT ends only this helper, not the calling test.
    void edit(int32_t id)
    {
        request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Card")); }, parentWindow);
        ASSERT_TRUE(editorShown());
    }
    // Owner 7 differs from the owners in the template rows, so a test can tell that the new
    // credential's owner comes from the call.
    void addFrom(int32_t templateId)
    {
        request([&](auto& c) { c.AddCredential(7, templateId, QStringLiteral("New")); }, parentWindow);
        ASSERT_TRUE(editorShown());
    }
    // Needed between two openings in one test; the last form may stay open, since TearDown unloads
    // it too.
    void close() { frmCredential::Unload(); }
    // The fixture fixes the clock at 15 March 2027, 08:30, so moments can be compared exactly.
    QDateTime now() const { return core::Now(); }
};

TEST_F(LoadAndFillTest, TheLoadConvertsEachColumnAsTheRecordHoldsIt)
{
    // A longer text is cut, a shorter one filled with blanks.
    EXPECT_EQ(credential::FitText(QStringLiteral("12345678901234567890"), 16), QStringLiteral("1234567890123456"));
    EXPECT_EQ(credential::FitText(QStringLiteral("12"), 4), QStringLiteral("12  "));
    auto converter = hostapi::CreateObject<hostapi::KeypadCodeConverter>();
    // Each case lists just the columns it is about. The count cases show a rule with an exception:
    // under LimitingRule 3 the loaded count is one less than the stored one, 7 giving 6 and 255
    // giving 254, but a stored 1 stays 1. Under rule 1 even 255 is left as it is.
    struct Case {
        const char* name;
        std::map<QString, QVariant> row;
        std::function<void(const credential::CredentialPair&)> check;
    } cases[] = {
        {"a bit read as -1 is the flag 1",
         {{QStringLiteral("fTagUser"), -1}, {QStringLiteral("fGlobalize"), 1}, {QStringLiteral("fDeactivated"), 0}},
         [](const auto& p) {
             // The column holds -1 and the record must hold 1, so code that compares the flag with
             // 1 works for either stored form.
             EXPECT_EQ(p.Record.fTagUser, 1);
             EXPECT_EQ(p.Record.fGlobalize, 1);
             EXPECT_EQ(p.Record.fDeactivated, 0);
         }},
        {"absentee count 7 shows 6", {{QStringLiteral("LimitingRule"), 3}, {QStringLiteral("count"), 7}},
         [](const auto& p) { EXPECT_EQ(p.Record.Count, 6); }},
        {"absentee count 1 stays", {{QStringLiteral("LimitingRule"), 3}, {QStringLiteral("count"), 1}},
         [](const auto& p) { EXPECT_EQ(p.Record.Count, 1); }},
        {"absentee count 255 shows 254", {{QStringLiteral("LimitingRule"), 3}, {QStringLiteral("count"), 255}},
         [](const auto& p) { EXPECT_EQ(p.Record.Count, 254); }},
        {"day count 255 stays", {{QStringLiteral("LimitingRule"), 1}, {QStringLiteral("count"), 255}},
         [](const auto& p) { EXPECT_EQ(p.Record.Count, 255); }},
        {"a Null activation is now", {},
         [this](const auto& p) { EXPECT_EQ(p.Host.HostActivationDate, now()); }},
        {"an unused expiration is now",
         {{QStringLiteral("HostExpirationUsed"), 0}, {QStringLiteral("HostExpirationDate"), QDateTime(QDate(2028, 1, 1), QTime(0, 0))}},
         [this](const auto& p) { EXPECT_EQ(p.Host.HostExpirationDate, now()); }},
        {"a used expiration is read",
         {{QStringLiteral("HostExpirationUsed"), 1}, {QStringLiteral("HostExpirationDate"), QDateTime(QDate(2028, 1, 1), QTime(7, 45))}},
         [](const auto& p) { EXPECT_EQ(p.Host.HostExpirationDate, QDateTime(QDate(2028, 1, 1), QTime(7, 45))); }},
        {"codes are filled to their widths",
         {{QStringLiteral("KPCode"), converter->ToStored(QStringLiteral("1234567890123456"))}, {QStringLiteral("VorkaCode"), QStringLiteral("ABC")}},
         [&](const auto& p) {
             EXPECT_EQ(p.Record.KPCode, QStringLiteral("1234567890123456"));
             // The three letters are followed by 14 blanks to reach the width of 17.
             EXPECT_EQ(p.Record.VorkaCode, QStringLiteral("ABC").leftJustified(17));
         }},
        {"a stored keypad code reads back as typed",
         {{QStringLiteral("KPCode"), converter->ToStored(QStringLiteral("4321"))}, {QStringLiteral("KPCodeLength"), 4}},
         [](const auto& p) {
             // Trimmed because the record pads the code with blanks to its full width; the typed
             // length is kept separately in KPCodeLength.
             EXPECT_EQ(p.Record.KPCode.trimmed(), QStringLiteral("4321"));
             EXPECT_EQ(p.Record.KPCodeLength, 4);
         }},
        {"texts are not trimmed", {{QStringLiteral("HostDescription"), QStringLiteral(" Lobby ")}},
         [](const auto& p) { EXPECT_EQ(p.Host.HostDescription, QStringLiteral(" Lobby ")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = c.row;
        // Adds the owner only if the case has not set one, as emplace leaves an existing key
        // alone. This needs the copy above, because the case itself is const.
        row.emplace(QStringLiteral("HostUserId"), 5);
        const int32_t id = addRow(row);
        edit(id);
        // Has to run before close, while the record still belongs to this case's form.
        c.check(LoadedCredential());
        close();
    }
}

TEST_F(LoadAndFillTest, ANewCredentialTakesItsTemplateWithBlankCodesTheOwnerAndTheLinkOfLinkNew)
{
    // The template carries codes of its own and LinkNew, so the test can show that the codes are
    // dropped while the link is made.
    const int32_t linking = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostDescription"), QStringLiteral("Staff")},
                                    {QStringLiteral("LinkNew"), 1}, {QStringLiteral("KPCode"), QStringLiteral("999")},
                                    {QStringLiteral("VorkaCode"), QStringLiteral("VVVV")}, {QStringLiteral("HostUserId"), 0},
                                    {QStringLiteral("IDF"), 3}});
    addFrom(linking);
    EXPECT_EQ(LoadedCredential().Host.HostUserId, 7);
    // Blanks over the full width, 16 here and 17 for the other code, and not empty texts; the
    // template's 999 must not reach the new credential.
    EXPECT_EQ(LoadedCredential().Record.KPCode, QString(16, QLatin1Char(' ')));
    EXPECT_EQ(LoadedCredential().Record.VorkaCode, QString(17, QLatin1Char(' ')));
    // The template's own IsLinked is not set: the link comes from LinkNew and points back to the
    // template used.
    EXPECT_TRUE(LoadedCredential().Host.IsLinked);
    EXPECT_EQ(LoadedCredential().Host.LinkedTemplateId, linking);
    EXPECT_EQ(editor()->txtCredentialDescription->text(), QStringLiteral("Staff"));
    EXPECT_EQ(editor()->cmbIDF->currentIndex(), 3);
    EXPECT_TRUE(editor()->chkLinkTo->isChecked());
    EXPECT_EQ(editor()->cmbLinkedTemplate->currentData().toInt(), linking);
    close();

    // The same template opened for itself keeps its own link columns and shows "Link new credentials".
    request([&](auto& c) { c.EditCredentialTemplate(linking, QStringLiteral("Staff")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    // LinkNew acts only when a credential is made from the template. Opened for editing, the same
    // row reports no link, and the box for linking to a template is hidden.
    EXPECT_FALSE(LoadedCredential().Host.IsLinked);
    EXPECT_EQ(LoadedCredential().Host.LinkedTemplateId, 0);
    EXPECT_TRUE(editor()->chkLinkNew->isChecked());
    EXPECT_FALSE(editor()->chkLinkNew->isHidden());
    EXPECT_TRUE(editor()->chkLinkTo->isHidden());
    close();

    // A new template starts from the default row, with an empty description.
    exec(QStringLiteral("update UserCredentials set TwoPersonRule = 2 where CredentialId = 1"));
    request([](auto& c) { c.AddCredentialTemplate(); }, parentWindow);
    ASSERT_TRUE(editorShown());
    // The 2 was written to row 1 just before, which proves that the new template was read from
    // that row.
    EXPECT_EQ(LoadedCredential().Record.TwoPersonRule, 2);
    EXPECT_TRUE(editor()->txtCredentialDescription->text().isEmpty());
    EXPECT_EQ(editor()->windowTitle(), mPublic::GetResourceString(550));
}

TEST_F(LoadAndFillTest, OutOfRangeChoicesOpenOnTheFirstOption)
{
    // The ids have gaps, so a position in the list and a ThreatID cannot be mistaken for each
    // other, and one name is empty to show the bare prefix.
    exec(QStringLiteral("insert into ThreatLevels (ThreatID, Name) values (3, 'Low'), (7, 'High'), (9, '')"));
    // No value in this row matches a choice on offer; threat level 12, for example, is not among
    // 3, 7 and 9.
    const int32_t id = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("TwoPersonRule"), 5},
                               {QStringLiteral("LimitingRule"), 4}, {QStringLiteral("HostExpirationFunction"), 7},
                               {QStringLiteral("SecurityLevel"), 12}, {QStringLiteral("HostCardType"), 999}});
    edit(id);
    EXPECT_TRUE(editor()->opt2Person[0]->isChecked());
    EXPECT_TRUE(editor()->optLimit[0]->isChecked());
    EXPECT_TRUE(editor()->optExpireFunction[0]->isChecked());
    // The blank at the end is part of the expected caption.
    EXPECT_EQ(editor()->optExpireFunction[0]->text(), QStringLiteral("Disable "));
    // The fallback is the first entry in the list, ThreatID 3, shown with two digits.
    EXPECT_EQ(editor()->cmbThreatLevel->currentText(), QStringLiteral("03 - Low"));
    EXPECT_EQ(editor()->cmbThreatLevel->itemText(2), QStringLiteral("09 - "));
    // The card type is the exception: an unknown value selects nothing. The count below shows that
    // the list was filled, so -1 does not come from an empty list.
    EXPECT_EQ(editor()->cmbCardType->currentIndex(), -1);
    EXPECT_GT(editor()->cmbCardType->count(), 0);
    close();

    // The counterpart with valid values, without which a form that always took the first option
    // would pass.
    const int32_t chosen = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("TwoPersonRule"), 3},
                                   {QStringLiteral("LimitingRule"), 2}, {QStringLiteral("HostExpirationFunction"), 2},
                                   {QStringLiteral("SecurityLevel"), 7}, {QStringLiteral("HostCardType"), 1}});
    edit(chosen);
    EXPECT_TRUE(editor()->opt2Person[3]->isChecked());
    EXPECT_TRUE(editor()->optLimit[2]->isChecked());
    EXPECT_TRUE(editor()->optExpireFunction[2]->isChecked());
    // The value compared is the ThreatID kept with the entry; its position in the list is 1.
    EXPECT_EQ(editor()->cmbThreatLevel->currentData().toInt(), 7);
    EXPECT_EQ(editor()->cmbCardType->currentData().toInt(), 1);
}

TEST_F(LoadAndFillTest, DatesFollowTheirRules)
{
    // Gives the pair of interval 2 and offset 2 a display text. The template below uses that pair
    // for both of its dates.
    exec(QStringLiteral("insert into TSCredentialRelativetimes (\"Index\", Interval, OffsetOrTime, Display) values (1, 2, '2', 'In two days')"));
    exec(QStringLiteral("update UserDefinedFieldSetup set caption = 'Contract end' where FieldNo = 7"));
    const int32_t relative = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                                     {QStringLiteral("HostDescription"), QStringLiteral("Relative")},
                                     {QStringLiteral("HostActivationInterval"), 2}, {QStringLiteral("HostActivationOffset"), QStringLiteral("2")},
                                     {QStringLiteral("HostExpirationInterval"), 2}, {QStringLiteral("HostExpirationOffset"), QStringLiteral("2")},
                                     {QStringLiteral("HostExpirationUsed"), 1}});
    // The host's format string is converted to Qt's notation, so the expected text is built with
    // the same pattern as the host's setting.
    const QString format = core::ToQtDateTimeFormat(mPublic::GetDateFormat(true));

    // A new credential turns the template's rules into its own moments.
    addFrom(relative);
    // Two days after the fixed clock, which is 17 March 2027 at 08:30.
    EXPECT_EQ(editor()->DTPicker1[1]->dateTime(), now().addDays(2));
    EXPECT_EQ(editor()->txtExpirationDateOrUDF->text(), now().addDays(2).toString(format));
    EXPECT_TRUE(editor()->chkExpires->isChecked());
    close();

    // The template shows its rules.
    request([&](auto& c) { c.EditCredentialTemplate(relative, QStringLiteral("Relative")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    // For a template the rule's text takes the place of a date, because no moment exists until a
    // credential is made from it.
    EXPECT_FALSE(editor()->txtDateOverlay->isHidden());
    EXPECT_EQ(editor()->txtDateOverlay->text(), QStringLiteral("In two days"));
    EXPECT_EQ(editor()->txtExpirationDateOrUDF->text(), QStringLiteral("In two days"));
    EXPECT_EQ(frmCredential::state().m_ExpirationInterval, 2);
    close();

    // An existing credential shows what it stores, even with an interval in its row; an expiration
    // from a date field names the field.
    const QDateTime stored(QDate(2027, 2, 1), QTime(6, 0));
    // The row holds both an interval and a date, so the test shows which wins: the picker must
    // show 1 February 06:00 and not a moment two days from now.
    const int32_t own = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("HostActivationInterval"), 2},
                                {QStringLiteral("HostActivationOffset"), QStringLiteral("2")},
                                {QStringLiteral("HostActivationDate"), stored}, {QStringLiteral("HostExpirationUDF"), 7}});
    edit(own);
    EXPECT_EQ(editor()->DTPicker1[1]->dateTime(), stored);
    // The caption comes from the field setup changed at the start of the test, after the field's
    // number.
    EXPECT_EQ(editor()->txtExpirationDateOrUDF->text(), QStringLiteral("UDF7: Contract end"));
    EXPECT_EQ(frmCredential::state().m_ExpirationUDFIndex, 7);
    // The template opened before had left 2 here, so 0 also shows that the state does not carry
    // over from one form to the next.
    EXPECT_EQ(frmCredential::state().m_ExpirationInterval, 0);
}

TEST_F(LoadAndFillTest, PermissionsDecideLinkingIssueAndPrintControl)
{
    const int32_t linkedTemplate = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                                           {QStringLiteral("HostDescription"), QStringLiteral("Staff")}});
    // IDF 3: the Options tab is open (a credential of IDF 0 has it disabled).
    const int32_t id = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("IsLinked"), 1}, {QStringLiteral("IDF"), 3},
                               {QStringLiteral("LinkedTemplateId"), linkedTemplate}, {QStringLiteral("IssueControlEnable"), 1},
                               {QStringLiteral("PrintControlEnable"), 1}, {QStringLiteral("PrintControlMax"), 4},
                               {QStringLiteral("IssueControlMax"), 3}});
    edit(id);
    EXPECT_TRUE(editor()->chkLinkTo->isEnabled());
    EXPECT_TRUE(editor()->cmbLinkedTemplate->isEnabled());
    // While linked, the template governs issue and print control.
    EXPECT_FALSE(editor()->chkEnableIssueControl->isEnabled());
    EXPECT_FALSE(editor()->txtIssueMax->isEnabled());
    // The limit is still shown while its box is locked.
    EXPECT_EQ(editor()->txtIssueMax->text(), QStringLiteral("3"));
    EXPECT_FALSE(editor()->txtPrintMax->isEnabled());
    close();
    // The same settings without the link: now the boxes must be open, which makes this row the
    // base for the permission checks below.
    const int32_t unlinked = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("IDF"), 3},
                                     {QStringLiteral("IssueControlEnable"), 1}, {QStringLiteral("PrintControlEnable"), 1},
                                     {QStringLiteral("PrintControlMax"), 4}, {QStringLiteral("IssueControlMax"), 3}});
    edit(unlinked);
    EXPECT_TRUE(editor()->chkEnableIssueControl->isEnabled());
    EXPECT_TRUE(editor()->txtIssueMax->isEnabled());
    EXPECT_TRUE(editor()->txtPrintMax->isEnabled());
    EXPECT_TRUE(editor()->chkDisplayPrintConfirmation->isEnabled());
    close();

    // Without permission 89 the link can be seen but not changed: both controls are disabled and
    // the box stays ticked.
    host::operators::revokePermission(hostDb(), 1, 89);
    // The general entry allows everything and the two named ones deny, so the checks below also
    // show that a named entry outweighs the general one.
    setSubPermission(hostapi::HostComponentType::EnrollmentFeatures, QStringLiteral("*"), true);
    setSubPermission(hostapi::HostComponentType::EnrollmentFeatures, QStringLiteral("CredentialIssueControl"), false);
    setSubPermission(hostapi::HostComponentType::EnrollmentFeatures, QStringLiteral("CredentialPrintControl"), false);
    edit(id);
    EXPECT_FALSE(editor()->chkLinkTo->isEnabled());
    EXPECT_FALSE(editor()->cmbLinkedTemplate->isEnabled());
    EXPECT_TRUE(editor()->chkLinkTo->isChecked());
    close();
    // The unlinked credential is used because the linked one has these boxes disabled anyway and
    // would prove nothing about the permissions.
    edit(unlinked);
    EXPECT_FALSE(editor()->chkEnableIssueControl->isEnabled());
    EXPECT_FALSE(editor()->txtIssueMax->isEnabled());
    EXPECT_FALSE(editor()->chkEnablePrintControl->isEnabled());
    EXPECT_FALSE(editor()->chkDisplayPrintConfirmation->isEnabled());
    EXPECT_FALSE(editor()->txtPrintMax->isEnabled());
}

TEST_F(LoadAndFillTest, TheLinkedTemplateListOffersAllowedTemplatesAndTheCurrentOne)
{
    // Of the three templates, one is allowed, one is only in use by the credential and one is
    // neither. Just the last must be missing from the list.
    const int32_t allowed = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostDescription"), QStringLiteral("beta")}});
    const int32_t current = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostDescription"), QStringLiteral("Alpha")}});
    addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostDescription"), QStringLiteral("Gamma")}});
    // Template 1 is allowed here as well, yet the list expected below does not offer it.
    host::operators::setAllowedObjects(hostDb(), 1, hostapi::HostObjectListType::CredentialTemplates, {1, allowed});
    // Points to a template without setting IsLinked, so the current template is listed but the box
    // stays clear and the list disabled.
    const int32_t id = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("LinkedTemplateId"), current}});
    edit(id);
    QStringList listed;
    for (int i = 0; i < editor()->cmbLinkedTemplate->count(); ++i) listed << editor()->cmbLinkedTemplate->itemText(i);
    // In order of name, not of creation, as beta was added first.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));
    EXPECT_FALSE(editor()->chkLinkTo->isChecked());
    EXPECT_FALSE(editor()->cmbLinkedTemplate->isEnabled());
}

TEST_F(LoadAndFillTest, TheIssueLogOfANewCredentialHoldsTheFirstIssue)
{
    addFrom(1);
    // The list counts its items from 1, so the first issue is Item(1).
    const auto& items = editor()->lvwIssueLog->ListItems();
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Item(1).Text(), QStringLiteral("1"));
    EXPECT_EQ(items.Item(1).SubItems(1), mPublic::GetResourceString(3104));
    // The default locale is set to US English by the fixture, which keeps this date text the same
    // on every machine.
    EXPECT_EQ(items.Item(1).SubItems(2), QLocale().toString(now().date(), QLocale::ShortFormat));
    // The only entry is the first issue of a credential still being made, so there is nothing to
    // reissue yet.
    EXPECT_FALSE(editor()->cmdReissue->isEnabled());
    close();

    request([](auto& c) { c.AddCredentialTemplate(); }, parentWindow);
    ASSERT_TRUE(editorShown());
    // A template is not a card that is issued, so its log stays empty and disabled.
    EXPECT_FALSE(editor()->lvwIssueLog->isEnabled());
    EXPECT_EQ(editor()->lvwIssueLog->ListItems().Count(), 0);
}

TEST_F(LoadAndFillTest, TheFunctionsAreLoadedCopiedAndSummarised)
{
    exec(QStringLiteral("insert into Controllers (Controller_Id, Name) values (3, 'Lobby')"));
    const int32_t id = addCredential();
    exec(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID) values (?, 1, 4, -1)"), {id});
    edit(id);
    // A reference to the form's state, used only before close.
    const auto& s = frmCredential::state();
    ASSERT_EQ(s.m_CredentialFunctions->Count(), 1);
    ASSERT_EQ(s.m_LoadedCredentialFunctions->Count(), 1);
    const auto loaded = s.m_CredentialFunctions->Item(1);
    const auto copy = s.m_LoadedCredentialFunctions->Item(1);
    // Two separate objects with equal contents: a pointer shared by both collections would let an
    // edit change the loaded copy too, and the two could no longer be compared.
    EXPECT_NE(loaded.get(), copy.get());
    // Keys count from 0 as text while Item counts from 1, so the first function has the key 0 at
    // position 1.
    EXPECT_EQ(loaded->Key, QStringLiteral("0"));
    EXPECT_EQ(copy->Key, loaded->Key);
    EXPECT_EQ(copy->CredentialFunctionId, loaded->CredentialFunctionId);
    EXPECT_EQ(copy->FunctionIndex, 1);
    // The rows of both grids are added up, so the check does not depend on which grid lists the
    // function.
    EXPECT_EQ(editor()->grdAccess->Rows() + editor()->grdControl->Rows(), 3);
    EXPECT_TRUE(editor()->cmdFunction[1]->isEnabled());
    close();

    const int32_t bare = addCredential();
    edit(bare);
    EXPECT_EQ(frmCredential::state().m_CredentialFunctions->Count(), 0);
    // Buttons 1 and 2 need a function to work on; button 0 stays enabled on an empty list.
    EXPECT_FALSE(editor()->cmdFunction[1]->isEnabled());
    EXPECT_FALSE(editor()->cmdFunction[2]->isEnabled());
    EXPECT_TRUE(editor()->cmdFunction[0]->isEnabled());
}

TEST_F(LoadAndFillTest, TheKeypadCodeIsMaskedWithoutTheRightToSeeCodes)
{
    const int32_t id = addCredential();
    edit(id);
    EXPECT_EQ(editor()->txtCode[1]->echoMode(), QLineEdit::Normal);
    close();
    // Revoked while no form is open, and the same row is opened again, so the right is the only
    // difference between the two checks.
    host::operators::revokePermission(hostDb(), 1, 13);
    edit(id);
    EXPECT_EQ(editor()->txtCode[1]->echoMode(), QLineEdit::Password);
}

} // namespace
} // namespace credentialeditor_test

namespace credentialeditor_test {
namespace {

TEST_F(LoadAndFillTest, TheKeypadConverterGivesTheTypedCodeBack)
{
    auto converter = hostapi::CreateObject<hostapi::KeypadCodeConverter>();
    // The codes include a lone zero, which a conversion through a number could lose, and one of 16
    // digits, the full width of the record's code.
    for (const QString& code : {QString(), QStringLiteral("0"), QStringLiteral("123456"), QStringLiteral("9876543210123456")}) {
        SCOPED_TRACE(code.toStdString());
        const QString stored = converter->ToStored(code);
        EXPECT_LE(stored.size(), 32);
        // A second converter reads the text back, so the result cannot rest on anything the first
        // one remembers.
        EXPECT_EQ(hostapi::CreateObject<hostapi::KeypadCodeConverter>()->FromStored(stored), code);
    }
}

TEST_F(LoadAndFillTest, AGovernedReloadTakesOnlyTheTemplatesSettingsAndKeepsTheCredentialsOwn)
{
    exec(QStringLiteral("insert into ThreatLevels (ThreatID, Name) values (1, 'One'), (2, 'Two')"));
    // Template and credential differ in the columns checked below, so each value shows which row
    // it came from.
    const int32_t templateId = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                                       {QStringLiteral("HostDescription"), QStringLiteral("Template")},
                                       {QStringLiteral("TwoPersonRule"), 2}, {QStringLiteral("SecurityLevel"), 2},
                                       {QStringLiteral("fAlertUser"), 1}, {QStringLiteral("fGlobalize"), 1},
                                       {QStringLiteral("PrintControlCount"), 9}, {QStringLiteral("IDF"), 4}});
    const int32_t id = addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("HostDescription"), QStringLiteral("Own")},
                               {QStringLiteral("HostCardStamp"), QStringLiteral("4711")}, {QStringLiteral("IDF"), 2},
                               {QStringLiteral("PrintControlCount"), 3}, {QStringLiteral("SecurityLevel"), 1}});
    edit(id);
    // A reference to the live record, not a copy: the reload writes into it, and InitControls
    // fills the form from it further down.
    auto& loaded = LoadedCredential();
    // The final true asks for the governed reload, in which the template's id is given but the
    // credential's own data must survive.
    ASSERT_TRUE(editor()->LoadUserSpecificCredentialInfo(templateId, loaded.Host.HostUserId, loaded.Record, loaded.Host, true));
    EXPECT_EQ(loaded.Host.HostDescription, QStringLiteral("Own"));
    EXPECT_EQ(loaded.Host.HostUserId, 5);
    EXPECT_EQ(loaded.Host.HostCardStamp, QStringLiteral("4711"));
    EXPECT_EQ(loaded.Record.IDF, 2);
    // The template has 9 here. The number of prints belongs to the single credential, so it stays
    // at 3.
    EXPECT_EQ(loaded.Host.PrintControlCount, 3);
    EXPECT_EQ(loaded.Record.fAlertUser, 1);   // governed
    EXPECT_EQ(loaded.Record.TwoPersonRule, 2);

    // Fills the open form a second time from the mixed record; the checks below cover both the
    // credential's own values and those taken from the template.
    ASSERT_TRUE(editor()->InitControls(true));
    EXPECT_EQ(editor()->txtCredentialDescription->text(), QStringLiteral("Own"));
    EXPECT_EQ(editor()->txtCard[0]->text(), QStringLiteral("4711"));
    EXPECT_EQ(editor()->cmbIDF->currentIndex(), 2);
    // The record now holds 1 for this flag, so record and box differ on purpose after a governed
    // reload.
    EXPECT_FALSE(editor()->chkTagAlert[1]->isChecked());   // the credential's own box keeps what it showed
    EXPECT_EQ(editor()->txtPrintCount->text(), QStringLiteral("3"));
    EXPECT_TRUE(editor()->opt2Person[2]->isChecked());
    EXPECT_TRUE(editor()->chkApplyGlobally->isChecked());
    // The credential had level 1, so the 2 shows that the list follows the template.
    EXPECT_EQ(editor()->cmbThreatLevel->currentData().toInt(), 2);
    // Filling the form again must not add the card formats a second time, so the number of entries
    // has to stay the same.
    const int formats = editor()->cmbCardType->count();
    ASSERT_TRUE(editor()->InitControls(true));
    EXPECT_EQ(editor()->cmbCardType->count(), formats);
}

} // namespace
} // namespace credentialeditor_test
