// Opening the editor through Credential: rights, the record lock, the answers of every close path, tab
// permissions and a second request while the editor is open.
#include "CredentialEditorFixture.h"

#include "core/ErrorFrame.h"
#include "credential/CredentialRecord.h"
#include "host/StandInCredentialFunction.h"
#include "hostapi/OutsideObjects.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTest>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

namespace credentialeditor_test {
namespace {

using Answer = RecordingParent::Answer;
using host::operators::Rights;
namespace T = hostapi::HostComponentType;

// Drives the credential editor from the calling side. A test arranges rights, rows or locks, calls
// a member of Credential through request() with a recording parent, then compares the message
// boxes, the parent's answers and busy calls, and the locks held on the record. One editor window
// is shared by all callers, so a test that opens it again closes it first. The recorded lists grow
// with each request, so tests that repeat requests empty them in between where they compare whole
// lists.
class OpeningTest : public CredentialEditorTest {};

// The host's credential function, except one that cannot be read.
class UnreadableFunction : public host::StandInCredentialFunction {
public:
    void Load(int32_t credentialFunctionId, const QString& key, bool withControllers) override
    {
        if (credentialFunctionId == s_unreadable)
            throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("The function row cannot be read."),
                                     QStringLiteral("CredentialFunction.Load"));
        host::StandInCredentialFunction::Load(credentialFunctionId, key, withControllers);
    }
    // Static because the instances come from the registered factory: the test never holds one, yet
    // must choose the failing row before the editor loads it.
    static inline int32_t s_unreadable = 0;
};

// Each row takes away the one right its request needs. In the four flags, the first being false
// refuses an edit and the third being false refuses an add; the second is what
// ReadOnlyEditsDisableOkAndAnAddClearsTheReadOnlyState turns off.
TEST_F(OpeningTest, ARefusedRightShowsItsMessageAndAnswersCancelWithoutAWindow)
{
    const int32_t id = addCredential();
    struct Case {
        const char* name;
        int16_t type;
        Rights rights;
        std::function<void(typelib::Credential&)> member;
        // Number of the resource text that must be the single box shown; each of the four requests
        // has its own.
        int message;
        // A refused add answers -1, as there is no record yet, while a refused edit answers the id
        // it was asked for.
        Answer answer;
    } cases[] = {
        {"add", T::Credential, {true, true, false, true}, [](auto& c) { c.AddCredential(5, 1, QStringLiteral("x")); }, 1324,
         {QStringLiteral("Credential"), -1, QStringLiteral("CANCEL"), QString()}},
        {"edit", T::Credential, {false, true, true, true}, [id](auto& c) { c.EditCredential(5, id, QStringLiteral("x")); }, 1325,
         {QStringLiteral("Credential"), id, QStringLiteral("CANCEL"), QString()}},
        {"add template", T::CredentialTemplate, {true, true, false, true}, [](auto& c) { c.AddCredentialTemplate(); }, 551,
         {QStringLiteral("CredentialTemplate"), -1, QStringLiteral("CANCEL"), QString()}},
        {"edit template", T::CredentialTemplate, {false, true, true, true}, [](auto& c) { c.EditCredentialTemplate(1); }, 556,
         {QStringLiteral("CredentialTemplate"), 1, QStringLiteral("CANCEL"), QString()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives back what the previous row took away, so the refusal comes from this row's right
        // alone.
        host::operators::grantEverything(hostDb(), 1);
        setRights(c.type, c.rights);
        boxes.clear();
        parentWindow.answers.clear();
        request(c.member, parentWindow);
        EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(c.message)});
        EXPECT_EQ(parentWindow.answers, QVector<Answer>{c.answer});
        EXPECT_FALSE(frmCredential::isLoaded());
        // Matters for the edit row: a refusal must not leave the record locked.
        EXPECT_EQ(locksOn(id), 0);
    }
}

// Runs the same open and close four times on one record. A lock or window left over from one way
// of closing would make the next opening fail, so the rows also check each other.
TEST_F(OpeningTest, AnEditTakesTheLockAndEveryCloseReleasesItWithOneCancel)
{
    const int32_t id = addCredential();
    struct Case {
        const char* name;
        // The last row ignores the form it is given and cancels through a newly made Credential,
        // which shows that the open editor isn't tied to the object that opened it.
        std::function<void(frmCredential&)> close;
    } cases[] = {
        {"Cancel button", [](frmCredential& f) { f.cmdCancel->click(); }},
        {"Escape", [](frmCredential& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"close box", [](frmCredential& f) { f.close(); }},
        {"CancelObject", [](frmCredential&) { typelib::Credential().CancelObject(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        parentWindow.answers.clear();
        parentWindow.busyCalls.clear();
        request([&](auto& cr) { cr.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
        ASSERT_TRUE(editorShown());
        EXPECT_EQ(locksOn(id), 1);
        EXPECT_EQ(editor()->windowTitle(), QStringLiteral("Visitor"));
        EXPECT_TRUE(editor()->CmdOK->isEnabled());
        // The parent is told it is busy once on opening, and no answer exists yet: request()
        // returns while the editor is still open.
        EXPECT_EQ(parentWindow.busyCalls, QVector<bool>{true});
        EXPECT_TRUE(parentWindow.answers.isEmpty());
        c.close(*editor());
        // Runs the pending deferred deletions, so the checks below see the state after the window
        // is gone.
        testsupport::processDeferredDeletes();
        EXPECT_FALSE(frmCredential::isLoaded());
        // Comparing the whole list catches a second answer as well as a missing one, for instance
        // if both the button and the window's closing were to answer.
        EXPECT_EQ(parentWindow.answers,
                  (QVector<Answer>{{QStringLiteral("Credential"), id, QStringLiteral("CANCEL"), QString()}}));
        EXPECT_EQ(parentWindow.busyCalls, (QVector<bool>{true, false}));
        EXPECT_EQ(locksOn(id), 0);
    }
}

// Shutdown differs from CancelObject in one point: the parent gets no CANCEL. Its busy state and
// the record lock are still undone.
TEST_F(OpeningTest, ShutdownClosesTheEditorWithoutAnAnswerAndReleasesTheLock)
{
    const int32_t id = addCredential();
    EXPECT_TRUE(typelib::Credential().Shutdown());   // nothing open: nothing happens
    request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    EXPECT_TRUE(typelib::Credential().Shutdown());
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_TRUE(parentWindow.answers.isEmpty());
    EXPECT_EQ(parentWindow.busyCalls, (QVector<bool>{true, false}));
    EXPECT_EQ(locksOn(id), 0);
    typelib::Credential().CancelObject();   // no editor open: nothing is answered
    EXPECT_TRUE(parentWindow.answers.isEmpty());
}

// The lock is taken from another workstation before the request, so the opening has to fail at
// locking.
TEST_F(OpeningTest, ALockHeldElsewhereRefusesTheOpeningAndKeepsThatLock)
{
    const int32_t id = addCredential();
    otherWorkstation()->LockComponent(T::Credential, id);
    request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
    EXPECT_FALSE(frmCredential::isLoaded());
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), id, QStringLiteral("CANCEL"), QString()}}));
    // The one lock left is the other workstation's: the refused opening neither adds its own nor
    // releases the foreign one on its way out.
    EXPECT_EQ(locksOn(id), 1);
    // The busy relay is set and cleared or not at all.
    EXPECT_EQ(parentWindow.busyCalls.count(true), parentWindow.busyCalls.count(false));
}

// Opens three times in a row, because the read-only state must not carry over from one opening to
// the next.
TEST_F(OpeningTest, ReadOnlyEditsDisableOkAndAnAddClearsTheReadOnlyState)
{
    const int32_t id = addCredential();
    const QString prefix = mPublic::GetResourceString(548);
    request([](auto& c) { c.EditCredentialTemplate(1); }, parentWindow);
    ASSERT_TRUE(editorShown());
    EXPECT_FALSE(editor()->CmdOK->isEnabled());
    // No caption was passed for the template, so the title is the bare prefix; below, the same
    // prefix stands before "Visitor".
    EXPECT_EQ(editor()->windowTitle(), prefix);
    editor()->cmdCancel->click();

    // With the second flag off, the edit still opens, but OK is disabled and the title gets the
    // prefix.
    setRights(T::Credential, {true, false, true, true});
    request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    EXPECT_FALSE(editor()->CmdOK->isEnabled());
    EXPECT_EQ(editor()->windowTitle(), prefix + QStringLiteral("Visitor"));
    editor()->cmdCancel->click();
    EXPECT_EQ(locksOn(id), 0);

    // The reduced rights still apply here. An add depends on the third flag, so OK must be enabled
    // again and the title must lose the prefix.
    request([](auto& c) { c.AddCredential(5, 1, QStringLiteral("New")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    EXPECT_TRUE(editor()->CmdOK->isEnabled());
    EXPECT_EQ(editor()->windowTitle(), QStringLiteral("New"));
}

// Denies all sub-permissions and still expects tabs 0 to 3. The same denial on an existing record
// refuses the opening, as TabsFollowTheSubPermissionsAndNoViewableTabRefusesTheOpening shows.
TEST_F(OpeningTest, ANewRecordShowsEveryTabWithoutALock)
{
    setSubPermission(T::Credential, QStringLiteral("*"), false);
    request([](auto& c) { c.AddCredential(5, 1, QStringLiteral("New")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    for (int tab = 0; tab < 4; ++tab) EXPECT_TRUE(editor()->sstabCredential->isTabVisible(tab)) << tab;
    EXPECT_FALSE(editor()->sstabCredential->isTabVisible(4));   // no fingerprint enrolment here
    // Looks at all locks of the host, so the template the new record starts from must not be
    // locked either.
    EXPECT_TRUE(host->locks().isEmpty());
    // A new record has no id to show, so the label holds a resource text.
    EXPECT_EQ(editor()->lblCredentialID->text(), mPublic::GetResourceString(544));
    editor()->cmdCancel->click();
    // Once the editor has been open, a cancelled add answers the template id it was given, here 1,
    // and not the -1 of an add refused for lack of rights.
    EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), 1, QStringLiteral("CANCEL"), QString()}}));
}

TEST_F(OpeningTest, TabsFollowTheSubPermissionsAndNoViewableTabRefusesTheOpening)
{
    const int32_t id = addCredential();
    setSubPermission(T::Credential, QStringLiteral("*"), true);
    // Permitting everything and then denying this one name hides tab 2 and leaves tab 0 visible.
    setSubPermission(T::Credential, QStringLiteral("&Limits"), false);
    request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    EXPECT_TRUE(editor()->sstabCredential->isTabVisible(0));
    EXPECT_FALSE(editor()->sstabCredential->isTabVisible(2));
    editor()->cmdCancel->click();

    // Now the named permission and the general one are both denied, so no tab is left to show. The
    // opening ends with message 1334 and a CANCEL, and the record must not stay locked.
    setSubPermission(T::Credential, QStringLiteral("*"), false);
    setSubPermission(T::Credential, QStringLiteral("&Limits"), false);
    boxes.clear();
    parentWindow.answers.clear();
    request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(1334)});
    EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), id, QStringLiteral("CANCEL"), QString()}}));
    EXPECT_EQ(locksOn(id), 0);
}

TEST_F(OpeningTest, ASecondRequestWhileTheEditorIsOpenIsCancelledAndTheOpenOneKeepsItsRecord)
{
    const int32_t first = addCredential(5, QStringLiteral("First"));
    const int32_t second = addCredential(6, QStringLiteral("Second"));
    request([&](auto& c) { c.EditCredential(5, first, QStringLiteral("First")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    // A parent of its own keeps the answer to the second request apart from that of the editor
    // already open.
    RecordingParent other;
    request([&](auto& c) { c.EditCredential(6, second, QStringLiteral("Second")); }, other);
    EXPECT_EQ(other.answers, (QVector<Answer>{{QStringLiteral("Credential"), second, QStringLiteral("CANCEL"), QString()}}));
    // The second request is turned down before its parent is ever told it is busy.
    EXPECT_TRUE(other.busyCalls.isEmpty());
    EXPECT_EQ(editor()->txtCredentialDescription->text(), QStringLiteral("First"));
    EXPECT_EQ(locksOn(first), 1);
    EXPECT_EQ(locksOn(second), 0);
    editor()->cmdCancel->click();
    EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), first, QStringLiteral("CANCEL"), QString()}}));
    // Still the one CANCEL from the refusal: closing the first editor must not answer the second
    // parent again.
    EXPECT_EQ(other.answers.size(), 1);
}

// Asks for help on tab 2 of a credential and on tab 3 of a template. The host records both
// contexts in order, giving 24 and then 29.
TEST_F(OpeningTest, HelpNamesTheContextOfTheTabShown)
{
    const int32_t id = addCredential();
    request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
    ASSERT_TRUE(editorShown());
    editor()->sstabCredential->setCurrentIndex(2);
    editor()->CmdHelp->click();
    editor()->cmdCancel->click();
    request([](auto& c) { c.EditCredentialTemplate(1); }, parentWindow);
    ASSERT_TRUE(editorShown());
    editor()->sstabCredential->setCurrentIndex(3);
    editor()->CmdHelp->click();
    EXPECT_EQ(host->helpContexts(), (QVector<int32_t>{24, 29}));
}

// Three failures while loading: a template that doesn't exist, a Null in a numeric column, and a
// function row that throws. In each the editor must stay unshown and the parent gets CANCEL.
TEST_F(OpeningTest, ARecordThatCannotBeReadIsNotShown)
{
    // A template that is gone: the row is missing.
    request([](auto& c) { c.AddCredential(5, 999, QStringLiteral("New")); }, parentWindow);
    EXPECT_FALSE(frmCredential::isLoaded());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error loading non-panel specific Credential information")});
    // The answer carries the template id asked for, although no such row exists.
    EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), 999, QStringLiteral("CANCEL"), QString()}}));

    struct Case {
        const char* what;
        std::function<void(int32_t id)> arrange;
        // The procedure that the error box must name, which tells at what stage of loading the
        // failure came.
        QString reported;
    };
    const Case cases[] = {
        // A Null number: the read fails.
        {"a Null number",
         [this](int32_t id) { exec(QStringLiteral("update UserCredentials set KPCodeLength = NULL where CredentialId = ?"), {id}); },
         QStringLiteral("frmCredential.LoadUserSpecificCredentialInfo")},
        // One of its functions cannot be read: an editor without it would delete it at OK.
        {"a function that cannot be read",
         [this](int32_t id) {
             exec(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                                 " values (?, 1, 4, -1)"),
                  {id});
             // The id returned by the insert marks this second function as the unreadable one; the
             // one inserted just before it still loads.
             UnreadableFunction::s_unreadable =
                 scalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone, MasterDoorGroupID)"
                                       " values (?, 1, 5, -1) returning CredentialFunctionId"),
                        {id})
                     .toInt();
             // Replaces the factory behind CredentialFunction, so the objects the editor creates
             // for itself are the failing kind.
             hostapi::RegisterClass<hostapi::CredentialFunction>([] { return std::make_shared<UnreadableFunction>(); });
         },
         QStringLiteral("frmCredential.LoadFunctionSpecificCredentialInfo")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t id = addCredential();
        c.arrange(id);
        // Puts the normal factory back at the end of each pass, also when a pass ends early, so
        // later tests don't get the failing class.
        core::OnExit readable([] {
            hostapi::RegisterClass<hostapi::CredentialFunction>([] { return std::make_shared<host::StandInCredentialFunction>(); });
        });
        // Counted after arrange(), so the rows it inserted are included and a deletion during the
        // failed opening would show below.
        const int functions = scalar(QStringLiteral("select count(*) from UserCredentialFunctions where CredentialId = ?"), {id}).toInt();
        boxes.clear();
        parentWindow.answers.clear();
        parentWindow.busyCalls.clear();
        const int batches = host->batches().size();
        request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
        // Not shown, so nothing of it can be saved over; the lock goes with the window.
        EXPECT_FALSE(frmCredential::isLoaded());
        EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{c.reported});
        EXPECT_EQ(parentWindow.answers, (QVector<Answer>{{QStringLiteral("Credential"), id, QStringLiteral("CANCEL"), QString()}}));
        EXPECT_EQ(locksOn(id), 0);
        EXPECT_EQ(parentWindow.busyCalls.count(true), parentWindow.busyCalls.count(false));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserCredentialFunctions where CredentialId = ?"), {id}).toInt(), functions);
        EXPECT_EQ(host->batches().size(), batches) << "no command sent";
    }
}

// The counterpart of the Null number above: a Null in a text column is no error and must not stop
// the opening.
TEST_F(OpeningTest, NullTextsOfAnOlderSiteOpenAsEmptyTexts)
{
    const int32_t id = addCredential();
    exec(QStringLiteral("update UserCredentials set HostDescription = NULL, KPCode = NULL, VorkaCode = NULL, HostCardStamp = NULL,"
                        " HostCardData = NULL, HostStatusComment = NULL, HostActivationOffset = NULL,"
                        " HostExpirationOffset = NULL where CredentialId = ?"),
         {id});
    request([&](auto& c) { c.EditCredential(5, id, QStringLiteral("Visitor")); }, parentWindow);
    ASSERT_TRUE(editorShown()) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(boxes.texts().isEmpty());
    // A null and an empty QString compare equal in Qt, so this accepts either form.
    EXPECT_EQ(editor()->txtCredentialDescription->text(), QString());
    // Read while the editor is open, to check the loaded record itself as well as the text field.
    EXPECT_EQ(credential::LoadedCredential().Host.HostCardStamp, QString());
    EXPECT_EQ(credential::LoadedCredential().Host.HostStatusComment, QString());
}

// Fails earlier than a load error, while the rights are being looked up, so the box names the
// member of Credential and not a procedure of the form.
TEST_F(OpeningTest, AnErrorBeforeTheEditorIsShownAnswersCancel)
{
    const int32_t id = addCredential();
    struct Case {
        const char* what;
        std::function<void(typelib::Credential&)> member;
        // The add answers -1 although template 1 was passed, as with a refused right; the edit
        // answers its record's id.
        int32_t answeredId;
        QString reported;
    } cases[] = {
        {"add", [](auto& c) { c.AddCredential(5, 1, QStringLiteral("x")); }, -1, QStringLiteral("Credential.AddCredential")},
        {"edit", [id](auto& c) { c.EditCredential(5, id, QStringLiteral("x")); }, id, QStringLiteral("Credential.EditCredential")},
    };
    // The operator's rights cannot be read.
    exec(QStringLiteral("alter table HostOperatorSecurity rename to HostOperatorSecurityAway"));
    // Renames the table back when the test leaves this scope, whichever way it ends, since the
    // rights lookup depends on it.
    core::OnExit back([this] { exec(QStringLiteral("alter table HostOperatorSecurityAway rename to HostOperatorSecurity")); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        parentWindow.answers.clear();
        request(c.member, parentWindow);
        EXPECT_FALSE(frmCredential::isLoaded());
        EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{c.reported});
        EXPECT_EQ(parentWindow.answers,
                  (QVector<Answer>{{QStringLiteral("Credential"), c.answeredId, QStringLiteral("CANCEL"), QString()}}));
    }
}


} // namespace
} // namespace credentialeditor_test
