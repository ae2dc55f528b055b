// The change log of a saved credential's functions: one table of edits against the entries the host
// receives, and a new credential whose functions are logged as added only.
#include "CredentialFunctionsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <functional>

namespace credentialfunctions_test {
namespace {

// Each test notes the length of the detail log just before pressing OK and hands it to
// functionEntries(), so whatever was logged while the credential was opened and edited stays out
// of the comparison.
class FunctionLogTest : public CredentialFunctionsTest {
protected:
    void SetUp() override
    {
        CredentialFunctionsTest::SetUp();
        // A fatal assertion inside the base SetUp() returns from that function alone, so this one
        // has to check for it before it goes on with a half-built fixture.
        if (HasFatalFailure()) return;
        detailedLogging(true);
    }
    // The function entries of the last save (the credential's own field entries left out).
    QStringList functionEntries(int before)
    {
        // The log grows at its end, so mid() leaves exactly what was appended since the count was
        // taken. A count taken after the save would give an empty list.
        const QStringList all = detailLog().mid(before);
        QStringList out;
        // The entries of the credential's own fields begin with their labels.
        static const QStringList ownFields{QStringLiteral("TagUser "), QStringLiteral("ThreatLevel "), QStringLiteral("IDF "),
                                           QStringLiteral("Description "), QStringLiteral("Creating Credential")};
        // An entry is dropped when it starts with one of the labels, compared case-sensitively. An
        // entry of a function whose text began with such a label would be dropped as well.
        for (const QString& e : all)
            if (std::none_of(ownFields.begin(), ownFields.end(), [&](const QString& f) { return e.startsWith(f); })) out << e;
        return out;
    }
};

TEST_F(FunctionLogTest, EachEditOfTheFunctionsGivesItsEntries)
{
    struct Case {
        const char* what;
        std::function<void(FunctionLogTest&)> edit;
        // List equality compares position by position, so the order of the entries is part of the
        // expectation: a changed function number, for example, is reported before the entries of
        // its controllers.
        QStringList expected;
    };
    // Stored: 0 door group function 20 on "Office Doors", 1 Unlock Zone on controllers 1 and 2,
    // 2 Deadman on controller 3 with 40 seconds.
    const Case cases[] = {
        {"nothing changed", [](FunctionLogTest&) {}, {}},
        {"door group changed",
         [](FunctionLogTest& t) {
             // function() counts from 1 while the keys of the stored functions count from 0, so
             // function(1) is the door group function. Id and name are changed together because
             // the entry quotes the name.
             t.function(1)->GroupId = 3;
             t.function(1)->GroupName = QStringLiteral("Warehouse Doors");
         },
         {QStringLiteral("DoorGroup changed from 'Office Doors' to 'Warehouse Doors'")}},
        {"zone changed", [](FunctionLogTest& t) { t.function(2)->Controllers()[1]->Zone = 3; },
         {QStringLiteral("Unlock Zone Control changed from '(2 CZ2) 'Warehouse Rear Door'' to '(2 CZ3) 'Warehouse Side Door''")}},
        {"deadman time changed", [](FunctionLogTest& t) { t.function(3)->Controllers()[0]->DeadmanTime = 90; },
         {QStringLiteral("Deadman Advanced changed from '(3 CZ1) 'Office Wing Front Door'(40)' to '(3 CZ1) 'Office Wing Front Door'(90)'")}},
        {"moved to another controller", [](FunctionLogTest& t) { t.function(3)->Controllers()[0]->ControllerID = 1; },
         {QStringLiteral("Deadman Advanced (3 CZ1) 'Office Wing Front Door'(40) Deleted"),
          QStringLiteral("Deadman Advanced (1 CZ1) 'Main Entrance Front Door'(40) Added")}},
        {"function number changed", [](FunctionLogTest& t) { t.function(2)->FunctionIndex = 31; },
         {QStringLiteral("CredentialFunction changed from 'Unlock Zone Control' to 'Lock Zone Control'"),
          QStringLiteral("Lock Zone Control (1 CZ1) 'Main Entrance Front Door' Added"),
          QStringLiteral("Lock Zone Control (2 CZ2) 'Warehouse Rear Door' Added"),
          QStringLiteral("Unlock Zone Control (1 CZ1) 'Main Entrance Front Door' Deleted"),
          QStringLiteral("Unlock Zone Control (2 CZ2) 'Warehouse Rear Door' Deleted")}},
        {"door group function made a control function",
         [](FunctionLogTest& t) {
             auto f = t.function(1);
             // Going from 20 to 30 exchanges a group for a list of controllers. That gives three
             // entries: the changed number, the group removed under the old function name and
             // controller 3 added under the new one.
             f->FunctionIndex = 30;
             f->GroupId = 0;
             f->GroupName.clear();
             f->Controllers().append(entry(3, 2));
         },
         {QStringLiteral("CredentialFunction changed from 'Toggle Door Group Access' to 'Unlock Zone Control'"),
          QStringLiteral("Toggle Door Group Access'Office Doors' was deleted"),
          QStringLiteral("Unlock Zone Control (3 CZ2) 'Office Wing Rear Door' Added")}},
        {"control function made a door group function",
         [](FunctionLogTest& t) {
             auto f = t.function(2);
             // The opposite exchange: both controller entries are logged as deleted under the old
             // function name, and the group as added under the new one.
             f->FunctionIndex = 21;
             f->GroupId = 1;
             f->GroupName = QStringLiteral("All Doors");
             f->Controllers().clear();
         },
         {QStringLiteral("CredentialFunction changed from 'Unlock Zone Control' to 'Unlock Door Group Access'"),
          QStringLiteral("Unlock Zone Control (1 CZ1) 'Main Entrance Front Door' Deleted"),
          QStringLiteral("Unlock Zone Control (2 CZ2) 'Warehouse Rear Door' Deleted"),
          QStringLiteral("Unlock Door Group Access 'All Doors' Added")}},
        {"deleted", [](FunctionLogTest& t) { t.function(1)->Delete(); },
         {QStringLiteral("Toggle Door Group Access 'Office Doors' Deleted")}},
        {"added and one added and deleted again",
         [](FunctionLogTest& t) {
             auto f = hostapi::CreateObject<hostapi::CredentialFunction>();
             // The three stored functions hold the keys 0 to 2, so the new ones continue with 3
             // and 4.
             f->Key = QStringLiteral("3");
             f->FunctionIndex = 32;
             // A function 32 takes its group from HostZone, not from GroupId; 1 is the group the
             // entry names 'Lockdown'.
             f->HostZone = 1;
             t.s().m_CredentialFunctions->Add(f, f->Key);
             auto g = hostapi::CreateObject<hostapi::CredentialFunction>();
             g->Key = QStringLiteral("4");
             g->FunctionIndex = 30;
             g->Controllers().append(entry(1, 4));
             t.s().m_CredentialFunctions->Add(g, g->Key);
             // Deleted after it joined the collection but before the save, so it was never stored
             // and neither an Added nor a Deleted entry may appear for it.
             g->Delete();
         },
         {QStringLiteral("Execute Function Group Special 'Lockdown' Added")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description doubles as the credential's name, cut to 40 characters: "door group
        // function made a control function" has 43 and loses its last three.
        const int32_t id = credential(true, QString::fromUtf8(c.what).left(40));
        addFunction(id, 20, 2);
        addFunction(id, 30, -1, -1, {{1, 1}, {2, 2}});
        addFunction(id, 28, -1, -1, {{3, 1, 40}});
        edit(id);
        c.edit(*this);
        // Edits a field outside the functions in every case, so "nothing changed" also saves a
        // modified credential and shows that such an edit yields no function entry.
        editor()->chkTagAlert[0]->setChecked(true);
        const int before = detailLog().size();
        // A refused save ends the whole test here, so the remaining cases do not run; the message
        // boxes are printed to show the reason.
        ASSERT_TRUE(ok()) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(functionEntries(before), c.expected) << functionEntries(before).join('\n').toStdString();
    }
}

TEST_F(FunctionLogTest, NewCredentialLogsItsFunctionsAsAddedOnly)
{
    const int32_t templateId = credentialTemplate();
    addFunction(templateId, 20, 2);
    addFunction(templateId, 30, -1, -1, {{1, 1}});
    addFromTemplate(templateId);
    const int before = detailLog().size();
    ASSERT_TRUE(ok());
    // The functions were loaded from rows that exist for the template, yet they must be logged as
    // additions to the new credential, not as changes or deletions.
    EXPECT_EQ(functionEntries(before), (QStringList{QStringLiteral("Toggle Door Group Access 'Office Doors' Added"),
                                                    QStringLiteral("Unlock Zone Control (1 CZ1) 'Main Entrance Front Door' Added")}));
}

TEST_F(FunctionLogTest, NoCardOrCodeLogsEachRemovedFunctionOnce)
{
    const int32_t id = credential();
    addFunction(id, 20, 2);
    edit(id);
    // Edited before the type was changed: never stored, so never logged.
    function(1)->GroupName = QStringLiteral("Warehouse Doors");
    // Index 0 is the choice without card or keypad code, which makes the save remove every
    // function of the credential.
    editor()->cmbIDF->setCurrentIndex(0);
    const int before = detailLog().size();
    ASSERT_TRUE(ok());
    // The entry quotes 'Office Doors', the stored name, although the function in memory already
    // says 'Warehouse Doors'. One list element also proves that the removal is not logged a second
    // time as an ordinary deletion.
    EXPECT_EQ(functionEntries(before), QStringList{QStringLiteral("Function Toggle Door Group: Access 'Office Doors' was Deleted")});
}

} // namespace
} // namespace credentialfunctions_test
