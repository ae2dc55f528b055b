// A credential made from a template without the editor (batch enrolment) is the credential the editor
// makes from the same template: the same settings, the link, the template it remembers.
#include "credentialeditor/CredentialEditorFixture.h"

#include "credentialops/CredentialFromTemplate.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace credentialeditor_test {
namespace {

using FromTemplateTest = CredentialEditorTest;

// Every column of the row, by lower-case name.
QMap<QString, QVariant> rowOf(adodb::Connection& db, int32_t id)
{
    // Takes all columns, so one added to the table later joins the comparison by itself.
    // Lower-case keys make the look-ups independent of how the schema spells a name. An unknown id
    // gives an empty map.
    auto rs = db.Execute(QStringLiteral("select * from UserCredentials where CredentialId = ?"), {id});
    QMap<QString, QVariant> row;
    if (rs.EOF_()) return row;
    for (int i = 0; i < rs.FieldCount(); ++i) row.insert(rs.FieldName(i).toLower(), rs.Fields(i));
    return row;
}

TEST_F(FromTemplateTest, TakesWhatTheEditorTakesFromTheTemplate)
{
    const QDateTime activation(QDate(2026, 1, 4), QTime(7, 0));   // reached: both are activated
    const QDateTime expiration(QDate(2028, 4, 1), QTime(7, 0));
    // The template names badge 4, so a canvas with that id is put in place first.
    hostDb().Execute(QStringLiteral("insert into DRW_Canvases (CanvasId, DisplayName) values (4, 'Contractor badge')"));
    // Nearly all settings get a value other than 0 or empty, so one that is not carried over shows
    // up as a difference. LinkNew asks for the link checked below, and IsDefaultTemplate is set to
    // show that the copy does not inherit it.
    const int32_t templateId = addRow({
        {QStringLiteral("IsTemplate"), 1}, {QStringLiteral("IsDefaultTemplate"), 1}, {QStringLiteral("HostUserId"), 0},
        {QStringLiteral("HostDescription"), QStringLiteral("Contractor")}, {QStringLiteral("IDF"), 2},
        {QStringLiteral("KPCodeLength"), 4}, {QStringLiteral("LimitingRule"), 1}, {QStringLiteral("count"), 9},
        {QStringLiteral("fGlobalize"), 1}, {QStringLiteral("fAlertUser"), 1}, {QStringLiteral("fTagUser"), 1},
        {QStringLiteral("TwoPersonRule"), 2}, {QStringLiteral("fSNUXEnabled"), 1}, {QStringLiteral("fDormant"), 1},
        {QStringLiteral("SecurityLevel"), 3}, {QStringLiteral("PBZone"), 7}, {QStringLiteral("HostCardType"), 5},
        {QStringLiteral("HostBadgeTemplate"), 4}, {QStringLiteral("HostActivationDate"), activation},
        {QStringLiteral("HostExpirationDate"), expiration}, {QStringLiteral("HostExpirationUsed"), 1},
        {QStringLiteral("HostExpirationFunction"), 1}, {QStringLiteral("HostIsActivated"), 1},
        {QStringLiteral("HostIssueNumber"), 2}, {QStringLiteral("HostStatusComment"), QStringLiteral("Escort needed")},
        {QStringLiteral("LinkNew"), 1}, {QStringLiteral("IssueControlEnable"), 1}, {QStringLiteral("IssueControlMax"), 3},
        {QStringLiteral("PrintControlEnable"), 1}, {QStringLiteral("PrintControlMax"), 2},
        {QStringLiteral("PrintControlConfirmation"), 1}});

    auto support = core::CredentialSupportObject();   // the editor's code checks
    // Uses the same database connection and host as the rest of the test, and has to be ready
    // before OK runs the code checks.
    support->setDBConnection(core::g_DBConnection);
    support->setNTConnection(host);
    request([&](auto& c) { c.AddCredential(5, templateId, QStringLiteral("New")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    editor()->txtCard[2]->setText(QStringLiteral("00001234"));
    boxes.answer(ui::vbYes);   // no functions: stored all the same
    editor()->CmdOK->click();
    // Fatal, because the next line takes the id from the last answer, which exists only once the
    // save went through.
    ASSERT_FALSE(frmCredential::isLoaded()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    const int32_t edited = parentWindow.answers.last().id;
    // The same template, now without the editor. The last two arguments end up in different
    // columns: "77" in HostCardData and "S-1" in HostCardStamp.
    const int32_t made = mPublic::AutoAddCredentialFromIDF2Template(templateId, QStringLiteral("00001235"),
                                                                   QStringLiteral("77"), QStringLiteral("S-1"));
    ASSERT_GT(made, 0);

    QMap<QString, QVariant> fromEditor = rowOf(hostDb(), edited), fromTemplate = rowOf(hostDb(), made);
    // A look-up in an empty map yields 0 or an empty text, which several of the checks below would
    // accept.
    ASSERT_FALSE(fromTemplate.isEmpty());
    // A batch card starts without a person, while the editor's belongs to person 5, so the owner
    // is left out of the comparison further down.
    EXPECT_EQ(fromTemplate.value(QStringLiteral("hostuserid")).toInt(), -1);
    EXPECT_EQ(fromTemplate.value(QStringLiteral("kpcode")).toString(), QString());
    EXPECT_EQ(fromTemplate.value(QStringLiteral("vorkacode")).toString(), QStringLiteral("00001235"));
    EXPECT_EQ(fromTemplate.value(QStringLiteral("hostcarddata")).toString(), QStringLiteral("77"));
    EXPECT_EQ(fromTemplate.value(QStringLiteral("hostcardstamp")).toString(), QStringLiteral("S-1"));
    EXPECT_EQ(fromTemplate.value(QStringLiteral("islinked")).toInt(), 1);
    EXPECT_EQ(fromTemplate.value(QStringLiteral("linkedtemplateid")).toInt(), templateId);
    EXPECT_EQ(fromTemplate.value(QStringLiteral("templateid")).toInt(), templateId);
    // Both marks are 1 on the template and must be cleared, or the card would count as a template
    // itself.
    EXPECT_EQ(fromTemplate.value(QStringLiteral("istemplate")).toInt(), 0);
    EXPECT_EQ(fromTemplate.value(QStringLiteral("isdefaulttemplate")).toInt(), 0);
    // Beyond the owner and the codes, the two rows agree column by column.
    for (const char* own : {"credentialid", "hostuserid", "kpcode", "vorkacode", "hostcarddata", "hostcardstamp"}) {
        // Taken out of both maps; the link, the remembered template and the two template marks
        // stay in and are compared as well.
        fromEditor.remove(QString::fromLatin1(own));
        fromTemplate.remove(QString::fromLatin1(own));
    }
    // Compares as text, so differing number types do not matter and Null equals an empty text. A
    // column lacking in the second map reads as empty, and the key in the message names the column
    // that differs.
    for (auto it = fromEditor.constBegin(); it != fromEditor.constEnd(); ++it)
        EXPECT_EQ(fromTemplate.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

} // namespace
} // namespace credentialeditor_test
