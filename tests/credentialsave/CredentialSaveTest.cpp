// The credential editor's save: what the credential type leaves open, the count's range, the
// description's filter, the checks of OK with the editor left open, and the row written with its
// audit event and answer, or nothing at all when the save fails.
#include "credentialeditor/CredentialEditorFixture.h"

#include "credential/CredentialRecord.h"
#include "platform/controls/UpDown.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace credentialeditor_test {
namespace {

// Drives the credential editor through its own controls: a test inserts a UserCredentials row,
// opens the editor by a request, changes controls and clicks CmdOK. The outcome is then read from
// the table, from the answers collected in parentWindow, from the host's audit events and from the
// message boxes. The helpers share the fixture's database, host and parent window, so a row has to
// exist before edit() can open it. An editor that has closed after OK means the save went through;
// one still loaded means it was refused or failed.
class CredentialSaveTest : public CredentialEditorTest {
protected:
    // The row belongs to person 5, the owner edit() passes as well. Limit rule and count are not
    // set here, and the detail log later reports them as starting from 'None' and '0'. The idf
    // decides which parts are open: 1 gives the keypad without the card, 3 gives both.
    int32_t keypadCredential(int idf = 1)
    {
        return addRow({{QStringLiteral("HostUserId"), 5}, {QStringLiteral("HostDescription"), QStringLiteral("Card")},
                       {QStringLiteral("IDF"), idf}, {QStringLiteral("VorkaCode"), QStringLiteral("12345678")},
                       {QStringLiteral("HostActivationDate"), QDateTime(QDate(2027, 1, 2), QTime(9, 15))},
                       {QStringLiteral("HostExpirationDate"), QDateTime(QDate(2028, 1, 2), QTime(9, 15))}});
    }
    void edit(int32_t id)
    {
        request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Card")); }, parentWindow);
        // ASSERT_ macros leave by a plain return, so this helper has to be void; tests fetch the
        // form through editor() afterwards.
        ASSERT_TRUE(editorShown());
    }
    QVariant column(int32_t id, const QString& name)
    {
        // A column name cannot be bound as a parameter, so it goes into the text of the statement,
        // while the id is bound.
        auto rs = hostDb().Execute(QStringLiteral("select %1 from UserCredentials where CredentialId = ?").arg(name), {id});
        // Without a row the result is an invalid QVariant, which converts to 0 or to an empty
        // string.
        return rs.EOF_() ? QVariant() : rs.Fields(0);
    }
    // Templates live in the same table and are counted too, so tests compare a count taken before
    // with one taken after instead of a fixed number.
    int rows() { return hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserCredentials")).toInt(); }
    // Keeps the order in which the host recorded the events, so a comparison checks sequence and
    // number as well as the codes.
    QVector<int32_t> eventCodes()
    {
        QVector<int32_t> codes;
        for (const auto& e : host->auditEvents()) codes << e.eventCode;
        return codes;
    }
};

TEST_F(CredentialSaveTest, CredentialTypeDecidesWhatIsOpen)
{
    const int32_t id = keypadCredential(3);
    edit(id);
    frmCredential& f = *editor();
    // One row per entry of the type box; the flags are the states wanted after choosing it. The
    // options flag belongs to Frame5[2], scramble to chkSNUX[1] and tabs to the tabs 1 to 3.
    struct Case {
        int idf;
        bool card, keypad, options, scramble, tabs;
    };
    // Type 0 closes everything, 1 leaves only the card closed, 2 only the keypad. From 3 on both
    // are open, and 6 differs from its neighbours only in scramble.
    const Case cases[] = {{0, false, false, false, false, false}, {1, false, true, true, false, true},
                          {2, true, false, true, false, true},   {3, true, true, true, true, true},
                          {4, true, true, true, true, true},     {5, true, true, true, true, true},
                          {6, true, true, true, false, true},    {7, true, true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idf);
        // The stored type is 3 and the first case is 0, and each case differs from the one before,
        // so each step is a real change; a combo box signals nothing for an index it already has.
        f.cmbIDF->setCurrentIndex(c.idf);
        EXPECT_EQ(f.fraCard->isEnabled(), c.card);
        EXPECT_EQ(f.txtCard[2]->isEnabled(), c.card);
        EXPECT_EQ(f.cmbCardType->isEnabled(), c.card);
        EXPECT_EQ(f.fraKeypad->isEnabled(), c.keypad);
        EXPECT_EQ(f.txtCode[1]->isEnabled(), c.keypad);
        // Both flags are false for type 0 and true for 1 to 7, so this frame is expected closed
        // for type 0 alone.
        EXPECT_EQ(f.Frame5[2]->isEnabled(), c.options && c.tabs);
        EXPECT_EQ(f.chkSNUX[1]->isEnabled(), c.scramble);
        for (int tab = 1; tab <= 3; ++tab) EXPECT_EQ(f.sstabCredential->isTabEnabled(tab), c.tabs);
        // The first and the last of these tabs do not depend on the type: they stay open even for
        // type 0, which closes the three between them.
        EXPECT_TRUE(f.sstabCredential->isTabEnabled(0));
        EXPECT_TRUE(f.sstabCredential->isTabEnabled(4));
    }
    // Choosing another type counts as an edit. Merely opening the editor does not, as the template
    // test checks.
    EXPECT_TRUE(frmCredential::state().m_DataChanged);
}

TEST_F(CredentialSaveTest, TemplateKeepsCodesClosedButFormatOpen)
{
    // Type 2 opens the card part, including txtCard[2], for a person's credential, so the closed
    // boxes below come from the row being a template.
    const int32_t id = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0}, {QStringLiteral("IDF"), 2},
                               {QStringLiteral("HostDescription"), QStringLiteral("Staff")}});
    request([&](auto& c) { c.EditCredentialTemplate(id, QStringLiteral("Staff")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    frmCredential& f = *editor();
    EXPECT_TRUE(f.fraCard->isEnabled());
    EXPECT_TRUE(f.cmbCardType->isEnabled());
    EXPECT_TRUE(f.cmdConcatenateUDF->isEnabled());
    // The frame itself is open here, so the three boxes are closed on their own account.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.txtCard[i]->isEnabled());
    EXPECT_FALSE(f.imgPrintBadge->isVisible());
    EXPECT_FALSE(frmCredential::state().m_DataChanged);
}

TEST_F(CredentialSaveTest, CountStaysInsideTheRangeOfTheLimitRule)
{
    edit(keypadCredential());
    frmCredential& f = *editor();
    // The 0 is entered under the rule the row opened with. Switching to rule 3 pulls it up to 1 at
    // once, without waiting for OK.
    f.txtCount->setText(QStringLiteral("0"));
    f.optLimit[3]->setChecked(true);
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("1"));
    // Rule 3 allows 1 to 254: 999 is cut to 254, and a click up at the limit neither passes it nor
    // wraps round.
    f.txtCount->setText(QStringLiteral("999"));
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("254"));
    f.updCount->clickUp();
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("254"));
    // Rule 1 allows 0 to 255. The 254 lies inside that range, so changing the rule leaves it
    // alone, and 999 is now cut to 255.
    f.optLimit[1]->setChecked(true);
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("254"));
    f.txtCount->setText(QStringLiteral("999"));
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("255"));
    // An empty box is left empty instead of being raised to the lower limit, and the down button
    // does not turn it into a number either.
    f.txtCount->clear();
    EXPECT_EQ(f.txtCount->text(), QString());
    f.updCount->clickDown();
    EXPECT_EQ(f.txtCount->text(), QString());
    f.txtCount->setText(QStringLiteral("0"));
    f.updCount->clickDown();
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("0"));
    // A typed letter is refused.
    f.txtCount->setFocus();
    QTest::keyClicks(f.txtCount, QStringLiteral("a"));
    EXPECT_EQ(f.txtCount->text(), QStringLiteral("0"));
}

TEST_F(CredentialSaveTest, DescriptionRefusesCommaAndPercentTypedButKeepsPastedPercent)
{
    edit(keypadCredential());
    frmCredential& f = *editor();
    f.txtCredentialDescription->clear();
    // Key clicks pass through the filter for typed keys, which drops both characters: "a,b%c"
    // arrives as "abc".
    QTest::keyClicks(f.txtCredentialDescription, QStringLiteral("a,b%c"));
    EXPECT_EQ(f.txtCredentialDescription->text(), QStringLiteral("abc"));
    // Setting the text takes the path of a paste, with no key presses. The comma is still removed
    // but the percent sign stays, so 12 characters become 11.
    f.txtCredentialDescription->setText(QStringLiteral("two,words 5%"));
    EXPECT_EQ(f.txtCredentialDescription->text(), QStringLiteral("twowords 5%"));
    // The text is rewritten to remove the comma, and the cursor has to end up behind the last of
    // the 11 characters, not at the start.
    EXPECT_EQ(f.txtCredentialDescription->cursorPosition(), 11);
}

TEST_F(CredentialSaveTest, OkStoresTheEditedRowAndAnswersTheParent)
{
    // Switched on before the editor opens, so that the save also writes the detail log read at the
    // end of this test.
    hostDb().Execute(QStringLiteral("update MiscProperties set Value = '1' where Name = 'EnableDetailedLogging'"));
    const int32_t id = keypadCredential();
    edit(id);
    frmCredential& f = *editor();
    f.optLimit[3]->setChecked(true);
    f.txtCount->setText(QStringLiteral("5"));
    f.chkTagAlert[0]->setChecked(true);
    f.opt2Person[2]->click();
    // The comment is longer than what is kept: of 60 characters the first 50 reach the column.
    f.cmbStatusComment->setEditText(QString(60, QLatin1Char('x')));
    // The 45 seconds are there to be lost: 10:20:45 is stored as 10:20.
    f.DTPicker1[1]->setDateTime(QDateTime(QDate(2027, 2, 3), QTime(10, 20, 45)));
    f.CmdOK->click();
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_EQ(column(id, QStringLiteral("LimitingRule")).toInt(), 3);
    // Under limit rule 3 the column holds one more than the box shows: 5 is stored as 6, so the
    // box's upper limit of 254 becomes 255. The detail log below still reports the 5.
    EXPECT_EQ(column(id, QStringLiteral("count")).toInt(), 6);
    EXPECT_EQ(column(id, QStringLiteral("fTagUser")).toInt(), 1);
    EXPECT_EQ(column(id, QStringLiteral("TwoPersonRule")).toInt(), 2);
    EXPECT_EQ(column(id, QStringLiteral("HostStatusComment")).toString(), QString(50, QLatin1Char('x')));
    EXPECT_EQ(column(id, QStringLiteral("HostActivationDate")).toDateTime(), QDateTime(QDate(2027, 2, 3), QTime(10, 20)));
    // This box was not touched, so the save has to write back the code the row already had.
    EXPECT_EQ(column(id, QStringLiteral("VorkaCode")).toString(), QStringLiteral("12345678"));
    ASSERT_FALSE(parentWindow.answers.isEmpty());
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(parentWindow.answers.last(),
              (RecordingParent::Answer{QStringLiteral("Credential"), id, QStringLiteral("OK"), QStringLiteral("2")}));
    // The function store follows with its own event, since no controller was told anything.
    EXPECT_EQ(eventCodes(), (QVector<int32_t>{1039, 1152}));
    EXPECT_EQ(host->auditEvents().first().objectName, QString::number(id) + QStringLiteral(": Card"));
    QStringList details;
    for (const auto& d : host->detailLog()) details << d.actionTaken;
    // The limit rule is logged in words and the two-person rule as numbers. Only the presence of
    // each entry is checked, so their order and further entries do not matter.
    EXPECT_TRUE(details.contains(QStringLiteral("LimitingRule changed from 'None' to 'Absentee'"))) << details.join('\n').toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Count changed from '0' to '5'"))) << details.join('\n').toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("TwoPersonRule changed from '0' to '2'")));
}

TEST_F(CredentialSaveTest, NewCredentialIsACopyOfItsTemplateWithTheEditsAndItsOwnId)
{
    // PBZone 7 is set on the template alone, so finding it in the new row shows that the row was
    // copied and not built from the editor's controls only.
    const int32_t templateId = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                                       {QStringLiteral("IDF"), 1}, {QStringLiteral("HostDescription"), QStringLiteral("Staff")},
                                       {QStringLiteral("PBZone"), 7}});
    request([&](auto& c) { c.AddCredential(5, templateId, QStringLiteral("New")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    // Counted with the editor already open, so the one additional row can only come from OK.
    const int before = rows();
    editor()->CmdOK->click();
    EXPECT_FALSE(frmCredential::isLoaded());
    ASSERT_EQ(rows(), before + 1);
    // The new row is found by the largest id; the check below rules out that this is still the
    // template.
    const int32_t newId = hostDb().ExecuteScalar(QStringLiteral("select max(CredentialId) from UserCredentials")).toInt();
    EXPECT_NE(newId, templateId);
    EXPECT_EQ(column(newId, QStringLiteral("TemplateID")).toInt(), templateId);
    EXPECT_EQ(column(newId, QStringLiteral("IsTemplate")).toInt(), 0);
    EXPECT_EQ(column(newId, QStringLiteral("HostUserId")).toInt(), 5);
    EXPECT_EQ(column(newId, QStringLiteral("PBZone")).toInt(), 7);
    EXPECT_EQ(parentWindow.answers.last(),
              (RecordingParent::Answer{QStringLiteral("Credential"), newId, QStringLiteral("OK"), QStringLiteral("2")}));
    // The first code differs from the 1039 of an edited credential, while 1152 follows in both
    // cases.
    EXPECT_EQ(eventCodes(), (QVector<int32_t>{1037, 1152}));
}

TEST_F(CredentialSaveTest, RefusedChecksLeaveTheEditorOpenWithNothingWritten)
{
    const int32_t id = keypadCredential(3);
    // Each case spoils one field of an otherwise valid credential, and message is the resource
    // number of the text OK must then show.
    struct Case {
        const char* what;
        std::function<void(frmCredential&)> arrange;
        int message;
    };
    const Case cases[] = {
        {"expiration before activation",
         [](frmCredential& f) {
             // The expiration is set to the very moment of activation, so equal times are refused
             // too. The text is built with the program's own date format, converted for Qt, so
             // that the editor can read it back.
             f.chkExpires->setChecked(true);
             f.txtExpirationDateOrUDF->setText(f.DTPicker1[1]->dateTime().toString(
                 core::ToQtDateTimeFormat(mPublic::GetDateFormat(true))));
         },
         1329},
        {"short VORKA code", [](frmCredential& f) { f.txtCard[2]->setText(QStringLiteral("1234567")); }, 1331},
        {"PIN of another length", [](frmCredential& f) { f.txtCode[0]->setText(QStringLiteral("4")); }, 1332},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same row serves all the cases, since a refused OK writes nothing to it.
        edit(id);
        c.arrange(*editor());
        // Drops whatever the opening may have shown, so the first text below belongs to OK.
        boxes.clear();
        editor()->CmdOK->click();
        EXPECT_TRUE(frmCredential::isLoaded());
        ASSERT_FALSE(boxTexts().isEmpty());
        EXPECT_EQ(boxTexts().first(), mPublic::GetResourceString(c.message));
        EXPECT_TRUE(parentWindow.answers.isEmpty());
        EXPECT_TRUE(host->auditEvents().isEmpty());
        // A refused OK leaves the form loaded, so it is unloaded here to let the next case open it
        // afresh.
        frmCredential::Unload();
    }
}

TEST_F(CredentialSaveTest, NoFunctionsAsksAndNoLeavesTheEditorOpen)
{
    const int32_t id = keypadCredential();
    edit(id);
    // Answers one question only. With nothing queued the box gets Yes, which is why the second
    // click on OK goes through.
    boxes.answer(ui::vbNo);
    editor()->CmdOK->click();
    EXPECT_TRUE(frmCredential::isLoaded());
    EXPECT_EQ(boxTexts(), QStringList{mPublic::GetResourceString(1880)});
    editor()->CmdOK->click();   // Yes
    EXPECT_FALSE(frmCredential::isLoaded());
}

TEST_F(CredentialSaveTest, TemplateNamesAreUniqueWithoutRegardToCase)
{
    addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0}, {QStringLiteral("HostDescription"), QStringLiteral("Staff")}});
    const int32_t id = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                               {QStringLiteral("HostDescription"), QStringLiteral("Visitors")}});
    request([&](auto& c) { c.EditCredentialTemplate(id, QStringLiteral("Visitors")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    // The other template is called "Staff", so this name differs from it in case only.
    editor()->txtCredentialDescription->setText(QStringLiteral("STAFF"));
    editor()->CmdOK->click();
    EXPECT_TRUE(frmCredential::isLoaded());
    EXPECT_EQ(boxTexts().last(), mPublic::GetResourceString(1698, QStringLiteral("STAFF")));
    // Going back to its own name is accepted: the template's own row does not count as a
    // duplicate.
    editor()->txtCredentialDescription->setText(QStringLiteral("Visitors"));
    editor()->CmdOK->click();
    EXPECT_FALSE(frmCredential::isLoaded());
    // A template is answered under its own kind and ends in "1", where a credential ends in "2".
    EXPECT_EQ(parentWindow.answers.last(),
              (RecordingParent::Answer{QStringLiteral("CredentialTemplate"), id, QStringLiteral("OK"), QStringLiteral("1")}));
    // A single event: the second one that follows a saved credential does not appear for a
    // template.
    EXPECT_EQ(eventCodes(), QVector<int32_t>{1097});
}

TEST_F(CredentialSaveTest, FailedSaveStoresNothingAndKeepsTheEditorOpen)
{
    const int32_t templateId = addRow({{QStringLiteral("IsTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
                                       {QStringLiteral("IDF"), 0}, {QStringLiteral("HostDescription"), QStringLiteral("Staff")}});
    const int32_t id = keypadCredential();
    struct Case {
        const char* what;
        bool add;
        std::function<void(frmCredential&)> arrange;
    };
    // The two cases fail at different points: the first before anything reaches the table, the
    // second after the new row was inserted. Only the second shows that an insert already made is
    // taken back.
    const Case cases[] = {
        {"record not built: empty duress digit", false, [](frmCredential& f) { f.txtCode[2]->clear(); }},
        {"new row made, then its update refused", true,
         [](frmCredential&) {
             // An offset longer than its parameter: the update fails after the new row was made.
             frmCredential::state().m_ExpirationInterval = 1;
             // Written straight into the editor's shared state, so the value of 60 characters gets
             // past the controls and fails only in the update.
             frmCredential::state().m_ExpirationOffset = QString(60, QLatin1Char('o'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.add) request([&](auto& cr) { cr.AddCredential(5, templateId, QStringLiteral("New")); }, parentWindow);
        else edit(id);
        ASSERT_TRUE(editorShown());
        c.arrange(*editor());
        const int before = rows();
        const int32_t editorId = frmCredential::state().CredentialId;
        editor()->CmdOK->click();
        EXPECT_TRUE(frmCredential::isLoaded());
        EXPECT_EQ(rows(), before);
        // The id of the row that was taken back must not stay in the state, and AddNew must keep
        // its value, or a further OK would work on a row that does not exist.
        EXPECT_EQ(frmCredential::state().CredentialId, editorId);
        EXPECT_TRUE(frmCredential::state().AddNew == c.add);
        EXPECT_TRUE(parentWindow.answers.isEmpty());
        EXPECT_TRUE(host->auditEvents().isEmpty());
        EXPECT_TRUE(host->detailLog().isEmpty());
        frmCredential::Unload();
    }
}

} // namespace
} // namespace credentialeditor_test
