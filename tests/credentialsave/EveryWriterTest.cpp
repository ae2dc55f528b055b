// Every path that writes a credential leaves a row the editor opens and saves again: the batch's two
// modes, a batch card given to a person, the editor's new credential from a template, the demo site's
// rows, and a row of an older site with Null texts.
#include "credentialgeneraltab/GeneralTabFixture.h"

#include "credential/CredentialRecord.h"
#include "credentialops/CredentialAssignment.h"
#include "credentialops/CredentialFromTemplate.h"

#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace credentialeditor_test {
namespace {

// Makes credentials along different paths and checks that the editor can open each of them and,
// for the table of writers, save it again. These columns are the measure of a well-formed row: a
// text may be empty but not Null. The first fixture adds a template with a function and runs each
// writer in turn through the same open, edit and OK steps. The second fills the database with the
// demo site and only opens its credentials.
const char* const kTextColumns[] = {"HostDescription", "KPCode", "VorkaCode", "HostCardStamp", "HostCardData",
                                    "HostStatusComment", "HostActivationOffset", "HostExpirationOffset"};

// The text columns of the row that hold Null.
QStringList nullTextsOf(adodb::Connection& db, int32_t id)
{
    // Asks once per column and returns names instead of a count, so a failed comparison with an
    // empty list prints which columns are Null. An id without a row gives an empty list too.
    QStringList out;
    for (const char* column : kTextColumns)
        if (db.ExecuteScalar(QStringLiteral("select count(*) from UserCredentials where CredentialId = ? and %1 is null")
                                 .arg(QString::fromLatin1(column)),
                             {id})
                .toInt() > 0)
            out << QString::fromLatin1(column);
    return out;
}

class EveryWriterTest : public GeneralTabTest {
protected:
    void SetUp() override
    {
        GeneralTabTest::SetUp();
        // A fatal failure in the base SetUp() returns from that function only, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure()) return;
        templateId = templateRow(2, {{QStringLiteral("HostDescription"), QStringLiteral("Staff card")},
                                     {QStringLiteral("HostIsActivated"), 1}});
        // Comes after templateRow(), whose id it binds to attach the function to the template.
        exec(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                            " values (?, 1, 1, -1)"),
             {templateId});
    }
    QStringList nullTexts(int32_t id) { return nullTextsOf(hostDb(), id); }
    // Adds a new person at each call and returns the id the insert reports. Texts that are not
    // needed are stored empty, not Null.
    int32_t personRow()
    {
        return scalar(QStringLiteral("insert into Users (FirstName, LastName, MiddleName, Title, Suffix, PhotoID, SignatureId,"
                                     " IsPersonTemplate, TemplateName) values ('Ann', 'Lee', '', '', '', 1, 2, 0, '')"
                                     " returning HostUserId"))
            .toInt();
    }
    int32_t templateId = 0;
};

TEST_F(EveryWriterTest, EveryCredentialWrittenOpensInTheEditorAndSavesAgain)
{
    // The write function makes a row and returns its id, or 0 if it could not. The olderSite flag
    // lifts only the Null check before the editor runs, not the one after the save.
    struct Case {
        const char* what;
        std::function<int32_t()> write;
        bool olderSite = false;   // Null texts stored on purpose
    };
    // The functions only run inside the loop, so each row is made right before it is checked. Each
    // case uses a code of its own, 00004001 to 00004005.
    const Case cases[] = {
        {"batch, Auto", [this] {
             return mPublic::AutoAddCredentialFromIDF2Template(templateId, QStringLiteral("00004001"), QStringLiteral("12-1"),
                                                               QString());
         }},
        {"batch, Manual", [this] {
             return mPublic::AutoAddCredentialFromIDF2Template(templateId, QStringLiteral("00004002"), QString(), QString());
         }},
        {"a batch card given to a person", [this] {
             const int32_t id =
                 mPublic::AutoAddCredentialFromIDF2Template(templateId, QStringLiteral("00004003"), QString(), QString());
             EXPECT_TRUE(mPublic::AssignCredentialToPerson(id, personRow()));
             return id;
         }},
        {"the editor, from a template", [this] {
             request([&](auto& c) { c.AddCredential(5, templateId, QStringLiteral("New")); }, parentWindow);
             EXPECT_TRUE(editorShown());
             // A lambda that returns an id cannot use ASSERT_, which returns nothing. The 0 makes
             // ASSERT_GT in the loop stop the test instead, before the missing form is used.
             if (!editorShown()) return 0;
             editor()->txtCard[2]->setText(QStringLiteral("00004004"));
             editor()->CmdOK->click();
             EXPECT_FALSE(frmCredential::isLoaded()) << boxTexts().join('|').toStdString();
             return parentWindow.answers.isEmpty() ? 0 : parentWindow.answers.last().id;
         }},
        {"an older site's row", [this] {
             // An invalid QVariant is stored as Null, so the seven columns given one here look
             // like a row written before empty texts were the rule.
             return addRow({{QStringLiteral("HostUserId"), -1}, {QStringLiteral("IDF"), 2},
                              {QStringLiteral("VorkaCode"), QStringLiteral("00004005")},
                              {QStringLiteral("HostDescription"), QVariant()}, {QStringLiteral("HostCardStamp"), QVariant()},
                              {QStringLiteral("HostCardData"), QVariant()}, {QStringLiteral("HostStatusComment"), QVariant()},
                              {QStringLiteral("KPCode"), QVariant()}, {QStringLiteral("HostActivationOffset"), QVariant()},
                              {QStringLiteral("HostExpirationOffset"), QVariant()}});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        parentWindow.answers.clear();
        const int32_t id = c.write();
        ASSERT_GT(id, 0);
        if (!c.olderSite) {
            EXPECT_EQ(nullTexts(id), QStringList());
        }
        // Read from the row because it differs by case: a batch card has no person yet, the
        // assigned one belongs to the new person, and the editor's belongs to 5.
        const int32_t owner = scalar(QStringLiteral("select HostUserId from UserCredentials where CredentialId = ?"), {id}).toInt();
        boxes.clear();
        // The editor's own way of writing has already left an "OK" answer; without this second
        // clearing it would satisfy the check after the save.
        parentWindow.answers.clear();
        request([&](auto& r) { r.EditCredential(owner, id, QStringLiteral("Card")); }, parentWindow);
        ASSERT_TRUE(editorShown()) << boxTexts().join('|').toStdString();
        editor()->txtCredentialDescription->setText(QStringLiteral("Saved again"));
        editor()->CmdOK->click();
        // Fatal, since a form left open would stand in the way of the next case.
        ASSERT_FALSE(frmCredential::isLoaded()) << boxTexts().join('|').toStdString();
        ASSERT_FALSE(parentWindow.answers.isEmpty());
        EXPECT_EQ(parentWindow.answers.last().operation, QStringLiteral("OK"));
        // Checked for the older row as well: saving must have replaced its Nulls by texts.
        EXPECT_EQ(nullTexts(id), QStringList());
        EXPECT_EQ(scalar(QStringLiteral("select HostDescription from UserCredentials where CredentialId = ?"), {id}).toString(),
                  QStringLiteral("Saved again"));
    }
}

// The whole demo site, as the program fills its database on first use.
class DemoSiteTest : public CredentialEditorTest {
protected:
    DemoSiteTest()
    {
        // GoogleTest constructs the fixture before it calls SetUp(), so the options are in place
        // when the set-up reads them.
        options.demoData = true;
        options.demo.small = false;
    }
};

TEST_F(DemoSiteTest, EveryCredentialOfTheDemoSiteOpensInTheEditor)
{
    // The ids are collected and the result set closed first, so no query stays open while the
    // editor works on the same table.
    QVector<std::pair<int32_t, int32_t>> credentials;   // id, owner
    auto rs = hostDb().Execute(QStringLiteral("select CredentialId, HostUserId from UserCredentials where IsTemplate = 0"
                                              " order by CredentialId"));
    for (; !rs.EOF_(); rs.MoveNext()) credentials.append({rs.Fields(0).toInt(), rs.Fields(1).toInt()});
    rs.Close();
    // An empty list would let the loop pass without having opened anything.
    ASSERT_FALSE(credentials.isEmpty());
    // Note whether the site holds credentials of the guest (-2) and unassigned ones (-1). Both
    // kinds must occur, or opening them would not have been tested.
    bool guest = false, unassigned = false;
    for (const auto& [id, owner] : credentials) {
        SCOPED_TRACE(id);
        guest = guest || owner == -2;
        unassigned = unassigned || owner == -1;
        EXPECT_EQ(nullTextsOf(hostDb(), id), QStringList());
        boxes.clear();
        request([&](auto& r) { r.EditCredential(owner, id, QStringLiteral("Card")); }, parentWindow);
        EXPECT_TRUE(editorShown()) << boxTexts().join('|').toStdString();
        frmCredential::Unload();
        // Qt carries out deferred deletions only when events are processed, so without this the
        // closed forms would pile up over the whole site.
        testsupport::processDeferredDeletes();
    }
    EXPECT_TRUE(guest);
    EXPECT_TRUE(unassigned);
}

} // namespace
} // namespace credentialeditor_test
