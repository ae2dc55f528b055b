// The credential menu's commands over a selection: what each writes and queues, the cells it changes,
// the rows it never touches, the editor it opens and the badges it sends to the print engine.
#include "CredentialMenuFixture.h"

#include "core/AppState.h"
#include "credential/frmCredential.h"
#include "credentialops/ControllerOps.h"
#include "credentialops/frmAssignPersonToCredential.h"
#include "credentialops/frmCredentialPopupMenu.h"
#include "hostapi/PrintEngine.h"
#include "host/PrintEngine.h"
#include "hostapi/OutsideObjects.h"
#include "support/ComponentHelpers.h"

#include <QDialog>
#include <QLineEdit>

namespace {

// The number is one of the CMC_ values, so the result is the object name under which the menu's
// action can be found.
QString child(int index) { return QStringLiteral("mnuCredentialPopupChild%1").arg(index); }
QString badge(int index) { return QStringLiteral("mnuCredentialPopupBadgeChild%1").arg(index); }

// Each test sets up rows through the fixture, calls choose(), and then reads what the host
// recorded, what the database holds and what the list shows.
class MenuCommandsTest : public CredentialMenuFixture {
protected:
    void SetUp() override
    {
        CredentialMenuFixture::SetUp();
        // A fatal assertion in the base SetUp leaves that function only, so without this check the
        // next line would go on with a host or connection that was never set up.
        if (HasFatalFailure()) return;
        core::FunctionSupportObject()->Initialize(core::g_DBConnection, host);   // function names of the rows
    }
    void TearDown() override
    {
        // The menu returns while the editor or the person picker is still open, so a test can end
        // with either form loaded. Both are unloaded before the fixture takes its own state down.
        frmCredential::Unload();
        frmAssignPersonToCredential::Unload();
        testsupport::processDeferredDeletes();
        CredentialMenuFixture::TearDown();
    }
    // Installs the answer to the popup first, then shows the menu, because the choice is asked for
    // while DisplayMenu runs. The name is captured by value, since the handler stays in boxes
    // after this method has returned. A person of -1 means a list of unassigned credentials.
    void choose(const QString& name, int32_t person = -1, const QString& personName = {})
    {
        boxes.onPopup = [name](QMenu* menu) { return menu->findChild<QAction*>(name); };
        frmCredentialPopupMenu::DisplayMenu(&menuParent, person, personName, *list, 0, false);
    }
    // Controller and command of every command queued since `from`, with its credential.
    QStringList queuedSince(qsizetype from)
    {
        // `from` is the number of batches counted before the command. The batches are flattened,
        // so a result such as "3:UPDATE_CREDENTIAL:7" tells the controller, command and credential
        // but not how many batches carried them.
        QStringList out;
        const auto batches = host->batches();
        for (qsizetype i = from; i < batches.size(); ++i)
            for (const auto& c : batches[i].commands)
                out << QStringLiteral("%1:%2:%3").arg(c.controllerId).arg(c.command).arg(c.credentialId);
        return out;
    }
    // Takes the size of the event log from before the command and returns the codes added after
    // it, in the order they were logged.
    QVector<int32_t> eventCodesSince(qsizetype from)
    {
        QVector<int32_t> codes;
        const auto events = host->auditEvents();
        for (qsizetype i = from; i < events.size(); ++i) codes << events[i].eventCode;
        return codes;
    }
};

// Two selected credentials, one of them not activated, each held by its own controller, and a selected
// row without a credential (Tag 0) whose id cell names a third credential: it must never be acted on.
TEST_F(MenuCommandsTest, EachCommandActsOnTheSelectedCredentialsOnly)
{
    struct Case {
        const char* name;
        int command;
        const char* column;        // flag column written; empty: none
        int cell;                  // cell changed; -1: none
        // For Disable the inactive cell is left null here, because the check then compares with
        // the status text read before the command.
        QString activeCell, inactiveCell;   // afterwards
        const char* queued;        // command queued to each holding controller
        int eventCode;
        bool inactiveActedOn;
    };
    const QString disabled = mPublic::GetResourceString(534);
    const Case cases[] = {
        {"tag", CMC_Tag, "fTagUser", 9, "Y", "Y", "UPDATE_CREDENTIAL", 1039, true},
        {"alert", CMC_Alert, "fAlertUser", 10, "Y", "Y", "UPDATE_CREDENTIAL", 1039, true},
        // A credential that is not activated refuses Disable without a word; its status cell stays.
        {"disable", CMC_Disable, "fDeactivated", 4, disabled, QString(), "UPDATE_CREDENTIAL", 1039, false},
        {"forgive passback", CMC_ForgivePassback, "", -1, {}, {}, "FORGIVE_PASSBACK_FOR_CREDENTIAL", 1111, true},
        {"override code tamper", CMC_OverrideCodeTamper, "", -1, {}, {}, "FORGIVE_DISABLED_BY_CODE_TAMPER", 1112, true},
        {"reset limit count", CMC_ResetLimitCount, "", -1, {}, {}, "RESET_CREDENTIAL_COUNT", 1113, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes its own credentials, so those of the case before are removed; the
        // credential with id 1 stays.
        exec(QStringLiteral("delete from UserCredentials where CredentialId > 1"));
        const int32_t active = unassigned(), inactive = unassigned(), untouched = unassigned();
        exec(QStringLiteral("update UserCredentials set HostIsActivated = 0 where CredentialId = ?"), {inactive});
        // Every credential gets a controller of its own, so the controller number in a queued
        // command shows whose command it is. Anything sent to controller 5 would mean that the row
        // without a credential had been acted on.
        addFunction(active, {3});
        addFunction(inactive, {4});
        addFunction(untouched, {5});
        // The ids are the rows to select. The third credential is left out, so it can be reached
        // only through the id cell of the extra row added below.
        listFor(-1, {active, inactive});
        // Read before the command runs, because a refused Disable must leave exactly this text in
        // the cell.
        const QString inactiveStatus = list->ListItems().FindByTag(inactive).SubItems(4);
        controls::ListItem noCredential = list->ListItems().Add();
        noCredential.setTag(0);
        noCredential.setSubItems(1, QString::number(untouched));
        noCredential.setSelected(true);
        const auto batchesBefore = host->batches().size();
        const auto eventsBefore = host->auditEvents().size();

        choose(child(c.command));

        // With active = 2 and inactive = 3, Tag gives "3:UPDATE_CREDENTIAL:2" and then
        // "4:UPDATE_CREDENTIAL:3", while Disable gives a single line, "3:UPDATE_CREDENTIAL:2".
        QStringList expected{QStringLiteral("3:%1:%2").arg(QString::fromLatin1(c.queued)).arg(active)};
        if (c.inactiveActedOn) expected << QStringLiteral("4:%1:%2").arg(QString::fromLatin1(c.queued)).arg(inactive);
        EXPECT_EQ(queuedSince(batchesBefore), expected);
        // The parentheses build a vector of repeated codes: two events of 1039 for Tag, one for
        // Disable, since each credential acted on logs its own event.
        EXPECT_EQ(eventCodesSince(eventsBefore), QVector<int32_t>(c.inactiveActedOn ? 2 : 1, c.eventCode));
        // An empty column name marks a command that sends something to the controllers but has no
        // flag to check in the database.
        if (*c.column) {
            const QString sql = QStringLiteral("select %1 from UserCredentials where CredentialId = ?").arg(QString::fromLatin1(c.column));
            EXPECT_EQ(scalar(sql, {active}).toInt(), 1);
            EXPECT_EQ(scalar(sql, {inactive}).toInt(), c.inactiveActedOn ? 1 : 0);
            EXPECT_EQ(scalar(sql, {untouched}).toInt(), 0);
        }
        if (c.cell >= 0) {
            EXPECT_EQ(list->ListItems().FindByTag(active).SubItems(c.cell), c.activeCell);
            EXPECT_EQ(list->ListItems().FindByTag(inactive).SubItems(c.cell),
                      c.inactiveActedOn ? c.inactiveCell : inactiveStatus);
        }
        EXPECT_TRUE(boxes.messages().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        boxes.clear();
    }
}

TEST_F(MenuCommandsTest, PropertiesOpensTheEditorOnTheCredentialWithTheWindowDisabled)
{
    exec(QStringLiteral("insert into UserCredentials (HostUserId, HostDescription, IDF) values (?, 'Door card', 2)"), {kPerson});
    // The row was inserted directly and no id came back, so the newest credential is taken to be
    // the one with the highest id.
    const int32_t id = scalar(QStringLiteral("select max(CredentialId) from UserCredentials")).toInt();
    // A child of the parent window. Qt disables children along with their window, so this field
    // shows whether the window itself was disabled.
    QLineEdit field(menuParent.hwnd());
    listFor(kPerson, {id});
    choose(child(CMC_Properties), kPerson, QStringLiteral("Doe, Jane"));
    // The editor is not modal to the call: DisplayMenu has already returned, and the form is still
    // loaded for the checks.
    frmCredential* editor = frmCredential::loaded();
    ASSERT_TRUE(editor) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(frmCredential::state().CredentialId, id);
    EXPECT_FALSE(frmCredential::state().AddNew);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Credential-Doe, Jane Properties"));
    EXPECT_FALSE(field.isEnabled());   // until the editor answers
}

// A print engine that records what it is given.
struct RecordingEngine : hostapi::cPrint {
    // Static, because the engine is created by the registered factory and the test never holds the
    // object. The lists therefore outlive each engine and have to be cleared before every command.
    static inline QVector<QVector<int32_t>> lists;
    static inline QVector<int16_t> previews;
    void setNTConnection(hostapi::NTConnectionPtr) override {}
    void setDBConnection(adodb::ConnectionPtr) override {}
    void setParent(hostapi::PrintEngineParent* p) override { parent = p; }
    // Records the call, then reports the ids back to the parent before returning, so ids 4 and 6
    // come back as "4,6". The parent must have been set by then, as it is used without a check.
    void PrintBadges(QVector<int32_t>& Ids, int16_t Preview) override
    {
        lists.append(Ids);
        previews.append(Preview);
        QStringList printed;
        for (int32_t id : Ids) printed << QString::number(id);
        parent->InkoraCallback(printed.join(QLatin1Char(',')));
    }
    // Records nothing, so badges sent one at a time would leave the lists empty and fail the
    // comparison.
    void PrintSingleBadge(int32_t&, int32_t&, int16_t, QString&, QString&, bool&, QString&, int32_t&, int32_t&,
                          QString&, QString&, QString&, int16_t&, int16_t&) override {}
    hostapi::PrintEngineParent* parent = nullptr;
};

TEST_F(MenuCommandsTest, PreviewAndPrintSendTheBadgedCredentialsInRowOrder)
{
    hostapi::RegisterClass<hostapi::cPrint>([] { return std::make_shared<RecordingEngine>(); });
    // The credential without a template is created between the other two, so leaving it out has to
    // close a gap in the middle of the rows.
    const int32_t a = unassigned(), none = unassigned(), b = unassigned();
    exec(QStringLiteral("update UserCredentials set HostBadgeTemplate = 2 where CredentialId in (?, ?)"), {a, b});
    boxes.onModal = [](QDialog*) { return int(QDialog::Rejected); };   // the result window, closed
    for (int command : {BMC_Preview, BMC_Print}) {
        SCOPED_TRACE(command);
        RecordingEngine::lists.clear();
        RecordingEngine::previews.clear();
        boxes.clear();
        // The selection is named in the reverse of the expected result, which shows that the order
        // sent comes from the rows and not from the order of selecting.
        listFor(-1, {b, none, a});
        choose(badge(command));
        // One inner list means one call to the engine carrying both badges, not a call for each
        // badge.
        EXPECT_EQ(RecordingEngine::lists, (QVector<QVector<int32_t>>{{a, b}}));
        EXPECT_EQ(RecordingEngine::previews, QVector<int16_t>{int16_t(command == BMC_Preview ? 1 : 0)});
        ASSERT_EQ(boxes.messages().size(), 1);   // the one without a badge template
        EXPECT_EQ(boxes.messages().value(0).title,
                  mPublic::GetResourceString(189, QString::fromLatin1(command == BMC_Preview ? "Preview" : "Print")));
    }
    // The registration outlasts this test, so the usual engine is put back for whatever runs next.
    hostapi::RegisterClass<hostapi::cPrint>([] { return std::make_shared<host::StandInPrintEngine>(); });
}

TEST_F(MenuCommandsTest, ThePersonPickerSaysWhenThereIsNobodyAndWhenNobodyIsChosen)
{
    const int32_t a = unassigned();
    // No allowed group: nobody to list.
    core::AllowedPersonGroupIds = {};
    // The second half of the test changes the groups alone and leaves this flag set.
    core::AllowedPersonGroupIdsFilled = true;
    listFor(-1, {a});
    choose(child(CMC_AssignUnassign));
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(3490)});
    EXPECT_FALSE(frmAssignPersonToCredential::loaded());

    // With a person in an allowed group the same command now gets as far as opening the picker.
    exec(QStringLiteral("insert into PersonGroups (PersonGroupId, GroupName) values (8, 'Visitors')"));
    exec(QStringLiteral("insert into PersonGroupsToPersons (PersonGroupID, HostUserID) values (8, ?)"), {kPerson});
    core::AllowedPersonGroupIds = {8};
    boxes.clear();
    choose(child(CMC_AssignUnassign));
    frmAssignPersonToCredential* dialog = frmAssignPersonToCredential::loaded();
    ASSERT_TRUE(dialog);
    // List items count from 1. Every row is deselected explicitly, so the test does not depend on
    // whether the dialog opens with a row already selected.
    for (int i = 1; i <= dialog->lvwPeople->ListItems().Count(); ++i) dialog->lvwPeople->ListItems().Item(i).setSelected(false);
    dialog->OKButton_Click();
    EXPECT_EQ(boxes.texts(), QStringList{mPublic::GetResourceString(3492)});
    EXPECT_EQ(frmAssignPersonToCredential::loaded(), dialog);   // still open
    // OK without a chosen person must not have touched the credential, which still belongs to
    // nobody.
    EXPECT_EQ(ownerOf(a), -1);
}

} // namespace
