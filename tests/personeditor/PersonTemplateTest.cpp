// Person templates through the host's public class: the template window's answers for every outcome,
// a second open over unsaved changes, the name rules, the picker of the main window, and the class's
// rights, locks, deletion and start.
#include "PersonEditorFixture.h"

#include "core/AppState.h"
#include "core/Customization.h"
#include "hostapi/Parent.h"
#include "person/frmPersonTemplate.h"
#include "person/frmPersonTemplateList.h"
#include "platform/controls/ListView.h"
#include "typelib/PersonTemplate.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

using namespace personeditor_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Rights = host::operators::Rights;

namespace {

// Passed to setRights to say which component's rights a test grants or withdraws.
constexpr int16_t kTemplates = hostapi::HostComponentType::PersonTemplate;

// Every test starts from two stored templates, one ordinary person and a started object whose
// parent records each answer. The two template windows are single shared instances, so whatever a
// test leaves open has to be unloaded before the next one begins.
class PersonTemplateTest : public PersonEditorTest {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // A fatal assertion in the base set-up leaves only that function, so without this check
        // the lines below would run on a fixture that is only half built.
        if (HasFatalFailure()) return;
        for (int n = 1; n <= 14; ++n) defineField(n, -1);
        // Clears the templates already in the database, so the picker rows and name lookups below
        // see just the two added here.
        hostDb().Execute(QStringLiteral("delete from Users where IsPersonTemplate = 1"));
        setRights(kTemplates, Rights::all());
        photos = dir->filePath(QStringLiteral("Photos"));
        QDir().mkpath(photos);
        visitors = addTemplate(QStringLiteral("Visitors"));
        contractors = addTemplate(QStringLiteral("Contractors"));
        person = addPerson(QStringLiteral("Smith"), QStringLiteral("Mary"));
        // Starts the object after the rows and rights are in place; the calls are emptied
        // afterwards so that a test counts only answers to its own actions.
        object.InitializeObject(host, connectionString(), parent, photos);
        parent->calls.clear();
    }
    void TearDown() override
    {
        // The windows go before the base fixture takes down what they work on. Qt handles deferred
        // deletions in an event loop or when they are asked for by type, and no loop runs here,
        // hence the explicit sendPostedEvents.
        frmPersonTemplate::Unload();
        frmPersonTemplateList::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PersonEditorTest::TearDown();
    }
    // Stores a template by adding a person with blank names and then turning that row into a
    // template. The name goes straight into the table, past the window's own name rules. Returns
    // the new row's HostUserId.
    int32_t addTemplate(const QString& name)
    {
        const int32_t id = addPerson(QStringLiteral(""), QStringLiteral(""));
        hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1, TemplateName = ? where HostUserId = ?"), {name, id});
        return id;
    }
    // Flattens the recorded callbacks, in the order they came, to "component id operation", for
    // example "PersonTemplate 12 CLOSE", so a whole exchange can be compared as one list.
    QStringList answers() const
    {
        QStringList out;
        for (const auto& c : parent->calls) out << QStringLiteral("%1 %2 %3").arg(c.component).arg(c.id).arg(c.operation);
        return out;
    }
    // Builds an expected entry in the same form as answers(), with the component name fixed.
    static QString answer(int32_t id, const char* operation) { return QStringLiteral("PersonTemplate %1 %2").arg(id).arg(QLatin1String(operation)); }
    // Asks isLoaded first, so instance() is reached only when there is a window to look at.
    bool windowShown() const { return frmPersonTemplate::isLoaded() && frmPersonTemplate::instance().isVisible(); }
    frmPersonTemplate& window() { return frmPersonTemplate::instance(); }
    // Replaces the whole text from code. QLineEdit then emits textChanged but not textEdited, so
    // the window has to notice the change through the former.
    void typeName(const QString& name) { window().txtTemplateName->setText(name); }
    // Gives the HostUserId of the template stored under this name. Without such a row the empty
    // result converts to 0, which is why callers take a positive number as proof that the name was
    // saved.
    int32_t templateNamed(const QString& name)
    {
        return hostDb().ExecuteScalar(QStringLiteral("select HostUserId from Users where IsPersonTemplate = 1 and TemplateName = ?"),
                                      {name}).toInt();
    }
    // The id of the template on view; a blank one that has not been saved shows -99.
    int32_t shownId() { return window().panel().State().CurrentHostUserId; }

    typelib::PersonTemplate object;
    QString photos;
    int32_t visitors = 0, contractors = 0, person = 0;
};

// Each case opens a blank template, performs one action and then compares the answers sent to the
// parent and whether the window is still there.
TEST_F(PersonTemplateTest, TheWindowAnswersTheHostForEveryOutcome)
{
    struct Case {
        const char* name;
        std::function<void(PersonTemplateTest&)> act;
        // A function rather than a ready list, because the id of a newly saved template is known
        // only after act has run.
        std::function<QStringList(PersonTemplateTest&)> expected;
        bool stillOpen;
    };
    // Looks the id up at the moment it is called. The cases hold this lambda by reference, so it
    // must stay declared ahead of them and in the same scope.
    const auto saved = [this] { return templateNamed(QStringLiteral("Guests")); };
    // A successful save answers CLOSE, and closing the window answers CLOSE again. Apply therefore
    // gives one answer and stays open, while OK gives two. A window closed without a save reports
    // -99. The first case types " Guests " with blanks around it and still finds its row under
    // "Guests", because the name is trimmed before it is stored.
    const Case cases[] = {
        {"OK", [this](PersonTemplateTest&) { this->typeName(QStringLiteral(" Guests ")); this->window().panel().cmdOK[0]->click(); },
         [&](PersonTemplateTest&) { return QStringList{answer(saved(), "CLOSE"), answer(saved(), "CLOSE")}; }, false},
        {"Apply", [this](PersonTemplateTest&) { this->typeName(QStringLiteral("Guests")); this->window().panel().cmdOK[1]->click(); },
         [&](PersonTemplateTest&) { return QStringList{answer(saved(), "CLOSE")}; }, true},
        {"Enter in the name box", [this](PersonTemplateTest&) {
             this->typeName(QStringLiteral("Guests"));
             // Return in the name box works like Apply: the template is saved and answered once,
             // and the window stays open.
             QTest::keyClick(this->window().txtTemplateName, Qt::Key_Return);
         },
         [&](PersonTemplateTest&) { return QStringList{answer(saved(), "CLOSE")}; }, true},
        {"Cancel never saved", [this](PersonTemplateTest&) { this->window().panel().cmdCancel->click(); },
         [this](PersonTemplateTest&) { return QStringList{answer(-99, "CLOSE")}; }, false},
        {"Apply then Cancel", [this](PersonTemplateTest&) {
             // Once Apply has stored the template, the answer to Cancel carries its real id and no
             // longer -99.
             this->typeName(QStringLiteral("Guests"));
             this->window().panel().cmdOK[1]->click();
             this->window().panel().cmdCancel->click();
         },
         [&](PersonTemplateTest&) { return QStringList{answer(saved(), "CLOSE"), answer(saved(), "CLOSE")}; }, false},
        {"a refused name", [this](PersonTemplateTest&) { this->typeName(QStringLiteral("visitors")); this->window().panel().cmdOK[0]->click(); },
         [this](PersonTemplateTest&) { return QStringList{}; }, true},
        {"OK whose save is refused", [this](PersonTemplateTest&) {
             // The right is withdrawn only after the window has opened with full rights, so the
             // opening succeeds and it is the save that gets refused. The window then stays open
             // and the parent hears nothing.
             this->setRights(kTemplates, Rights{true, false, true, true});
             this->typeName(QStringLiteral("Guests"));
             this->window().panel().cmdOK[0]->click();
         },
         [this](PersonTemplateTest&) { return QStringList{}; }, true},
        {"Apply whose save is refused", [this](PersonTemplateTest&) {
             // The same withdrawal tried through Apply, which must not answer for a save that did
             // not happen.
             this->setRights(kTemplates, Rights{true, false, true, true});
             this->typeName(QStringLiteral("Guests"));
             this->window().panel().cmdOK[1]->click();
         },
         [this](PersonTemplateTest&) { return QStringList{}; }, true},
        {"the close box", [this](PersonTemplateTest&) { this->window().close(); },
         [this](PersonTemplateTest&) { return QStringList{answer(-99, "CLOSE")}; }, false},
        {"the close box in design mode", [this](PersonTemplateTest&) {
             // Design mode must not keep the window from closing or swallow its answer. The
             // assertion that follows leaves only this lambda when it fails; the checks in the
             // loop still run.
             this->window().Customization->Localizer_EnterDesignMode();
             ASSERT_TRUE(this->window().panel().DesignMode());
             this->window().close();
         },
         [this](PersonTemplateTest&) { return QStringList{answer(-99, "CLOSE")}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the row an earlier case saved. Otherwise the name would be refused as a
        // duplicate, and saved() could find the wrong template.
        hostDb().Execute(QStringLiteral("delete from Users where TemplateName = 'Guests'"));
        // Gives back what the two refused saves took away, before the window is opened again.
        setRights(kTemplates, Rights::all());
        parent->calls.clear();
        object.AddNewPersonTemplate();
        ASSERT_TRUE(windowShown());
        EXPECT_EQ(window().windowTitle(), QStringLiteral("Add new Person Template"));
        c.act(*this);
        EXPECT_EQ(answers(), c.expected(*this));
        EXPECT_EQ(windowShown(), c.stillOpen);
        // Some cases leave the window open with unsaved text. It is unloaded here, after the
        // checks, so the next AddNewPersonTemplate starts with a new window instead of asking
        // about changes.
        frmPersonTemplate::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Without the second right a template can still be opened for viewing, but nothing typed in it
// counts as a change.
TEST_F(PersonTemplateTest, AReadOnlyTemplateClosesAfterTheRefusalOnce)
{
    setRights(kTemplates, Rights{true, false, true, true});
    object.EditPersonTemplate(visitors, QStringLiteral("Visitors"));
    ASSERT_TRUE(windowShown()) << boxes.texts().join(QLatin1Char('|')).toStdString() << answers().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window().windowTitle(), text(548) + QStringLiteral(" Person Template: Visitors"));
    EXPECT_EQ(window().txtTemplateName->text(), QStringLiteral("Visitors"));
    // The text box takes the new name, yet the record stays unchanged, so OK has nothing to save.
    typeName(QStringLiteral("Visitors2"));
    EXPECT_FALSE(window().panel().HasRecordChanged());
    // Drops anything shown during the opening, so the list checked below holds only what OK brings
    // up.
    boxes.clear();
    window().panel().cmdOK[0]->click();
    EXPECT_THAT(boxes.texts(), ElementsAre(text(563)));
    // One CLOSE and not the two of a normal OK: no save took place, so only the closing answers.
    EXPECT_THAT(answers(), ElementsAre(answer(visitors, "CLOSE")));
    EXPECT_FALSE(windowShown());
    // The lock went with the window.
    EXPECT_TRUE(personLocksHere().isEmpty());
}

TEST_F(PersonTemplateTest, ATemplateThatCannotBeLoadedIsNeverShown)
{
    // While this object lives, the procedure that fetches the field values fails with a database
    // error, so the load breaks off after the edit has been requested.
    ProcedureOverride failing(QStringLiteral("qrv_FetchUDFByUserAndTabNumber"), [](adodb::ProcedureCall&) -> adodb::Recordset {
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("the server refused"), QStringLiteral("test"));
    });
    object.EditPersonTemplate(visitors);
    // A failed load answers CLOSE with the template's id, unlike the refusals for rights or locks,
    // which answer CANCEL. The window and the lock must both be gone as well.
    EXPECT_THAT(answers(), ElementsAre(answer(visitors, "CLOSE")));
    EXPECT_FALSE(frmPersonTemplate::isLoaded());
    EXPECT_TRUE(personLocksHere().isEmpty());
}

// Opens Visitors, changes its name without saving and then asks for another template. The reply to
// the question decides which template is on view, what is stored and what the parent hears.
TEST_F(PersonTemplateTest, ASecondOpenOverUnsavedChangesAsksFirst)
{
    struct Case {
        const char* name;
        int reply;
        bool edit;                     // the second call: edit Contractors, else add
        QString storedName;            // Visitors' name afterwards
        QStringList expected;
        int32_t shownAfter;            // the template on view afterwards (-99: a blank one)
    };
    // Yes sends the CLOSE of the save and moves on to the blank template. No drops the text
    // without an answer. Cancel refuses the second call with CANCEL, carrying -1 for an add, which
    // has no id yet, or the id of the template that was to be edited.
    const Case cases[] = {
        {"Yes saves, then the add", ui::vbYes, false, QStringLiteral("Visitors B"), {answer(visitors, "CLOSE")}, -99},
        {"No drops, then the edit", ui::vbNo, true, QStringLiteral("Visitors"), {}, contractors},
        {"Cancel keeps the window: the add is refused", ui::vbCancel, false, QStringLiteral("Visitors"),
         {answer(-1, "CANCEL")}, visitors},
        {"Cancel keeps the window: the edit is refused", ui::vbCancel, true, QStringLiteral("Visitors"),
         {answer(contractors, "CANCEL")}, visitors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Yes case stores "Visitors B", so the name is put back before each round.
        hostDb().Execute(QStringLiteral("update Users set TemplateName = 'Visitors' where HostUserId = ?"), {visitors});
        object.EditPersonTemplate(visitors, QStringLiteral("Visitors"));
        ASSERT_TRUE(windowShown());
        typeName(QStringLiteral("Visitors B"));
        // The question is asked only over unsaved changes; without them the rest of the case would
        // prove nothing.
        ASSERT_TRUE(window().panel().HasRecordChanged());
        parent->calls.clear();
        boxes.clear();
        // The reply is set before the call, because the question is put and answered while the
        // call is still running.
        boxes.answer(c.reply);
        if (c.edit) object.EditPersonTemplate(contractors);
        else object.AddNewPersonTemplate();
        // Stops the case here when no box came up, since the next checks read the first message by
        // index.
        ASSERT_FALSE(boxes.messages().isEmpty());
        SCOPED_TRACE(boxes.texts().join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(boxes.messages()[0].text, text(179));
        EXPECT_EQ(boxes.messages()[0].title, text(180));
        EXPECT_EQ(answers(), c.expected);
        EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select TemplateName from Users where HostUserId = ?"), {visitors}).toString(),
                  c.storedName);
        ASSERT_TRUE(windowShown());
        EXPECT_EQ(shownId(), c.shownAfter);
        // After Cancel the window must hold the typed name as well as the same template; the
        // database still has the old one.
        if (c.reply == ui::vbCancel) {
            EXPECT_EQ(window().txtTemplateName->text(), QStringLiteral("Visitors B"));
        }
        frmPersonTemplate::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Tries each name through Apply and checks either the refusal or the name as stored.
TEST_F(PersonTemplateTest, TheNameIsTrimmedNotEmptyAndUniqueWithoutRegardToCase)
{
    struct Case {
        const char* typed;
        bool editVisitors;
        bool accepted;
        // Null for the refused names; it is read only when accepted is true.
        const char* stored;
    };
    // Three blanks trim to an empty name. "  Contractors" collides once it is trimmed, and
    // "CONTRACTORS" collides when case is ignored. A template does not collide with itself, and an
    // apostrophe is stored as typed.
    const Case cases[] = {
        {"   ", false, false, nullptr},
        {"  Contractors", false, false, nullptr},
        {"CONTRACTORS", false, false, nullptr},
        {"Visitors", true, true, "Visitors"},       // its own name, unchanged
        {"O'Brien crew ", false, true, "O'Brien crew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.editVisitors) object.EditPersonTemplate(visitors);
        else object.AddNewPersonTemplate();
        ASSERT_TRUE(windowShown());
        typeName(QString::fromUtf8(c.typed));
        // Typing "Visitors" over "Visitors" changes nothing, so the record is marked as changed by
        // hand to make Apply go through the name check and the save.
        window().panel().RecordChanged(true);
        boxes.clear();
        window().panel().cmdOK[1]->click();
        if (c.accepted) {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_GT(templateNamed(QString::fromUtf8(c.stored)), 0);
        } else {
            // An empty name and a duplicate one are refused with the same message.
            EXPECT_THAT(boxes.texts(), ElementsAre(text(3383)));
        }
        frmPersonTemplate::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Another workstation's template of the same name, stored meanwhile, is refused by the database.
    EXPECT_THROW(hostDb().Execute(QStringLiteral("update Users set TemplateName = 'visitors' where HostUserId = ?"), {contractors}),
                 platform::ComError);
}

// The filter has to work both for single keystrokes and for text set in one go, so each way is
// tried: "A,b%c" loses two of its five characters and becomes "Abc".
TEST_F(PersonTemplateTest, CommasAndPercentSignsNeverReachTheName)
{
    object.AddNewPersonTemplate();
    ASSERT_TRUE(windowShown());
    QTest::keyClicks(window().txtTemplateName, QStringLiteral("A,b%c"));
    EXPECT_EQ(window().txtTemplateName->text(), QStringLiteral("Abc"));
    window().txtTemplateName->setText(QStringLiteral("x,y%z"));
    EXPECT_EQ(window().txtTemplateName->text(), QStringLiteral("xyz"));
    EXPECT_EQ(window().txtTemplateName->maxLength(), 32);
    EXPECT_TRUE(window().panel().HasRecordChanged());
}

// The main window as the picker's parent: it owns the picker and receives its answer.
class PickerParent : public QWidget, public PersonEditorParent {
public:
    // Records an answer in the same "component id operation" form as answers(); the fourth
    // argument is not kept.
    void Callback(const QString& component, int32_t id, const QString& operation, const QString&) override
    {
        calls << QStringLiteral("%1 %2 %3").arg(component).arg(id).arg(operation);
    }
    QStringList calls;
};

// Reads the list as "id name" rows. ListItems counts from 1, and SubItems(1) is the column after
// the id. A template without a name leaves a row that ends in the blank.
QStringList rowsOf(const controls::ListView& list)
{
    QStringList out;
    for (int i = 1; i <= list.ListItems().Count(); ++i) {
        const controls::ListItem row = list.ListItems().Item(i);
        out << row.Text() + QLatin1Char(' ') + row.SubItems(1);
    }
    return out;
}

TEST_F(PersonTemplateTest, ThePickerListsTheGrantedTemplatesByIdAndAnswers)
{
    // Added under a name and then set to NULL, because addTemplate always stores one.
    const int32_t unnamed = addTemplate(QStringLiteral("Unnamed"));
    hostDb().Execute(QStringLiteral("update Users set TemplateName = NULL where HostUserId = ?"), {unnamed});
    struct Case {
        const char* name;
        QVector<int32_t> granted;
        QStringList rows;
    };
    // The granted ids are passed out of order, yet the rows come sorted by id: Visitors was added
    // before the nameless template. A granted id that belongs to a person is left out of the list.
    const Case cases[] = {
        {"none", {}, {}},
        {"some, a nameless one among them", {unnamed, visitors},
         {QStringLiteral("%1 Visitors").arg(visitors), QStringLiteral("%1 ").arg(unnamed)}},
        {"a person's id", {person, contractors}, {QStringLiteral("%1 Contractors").arg(contractors)}},
    };
    PickerParent main;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::operators::setAllowedObjects(hostDb(), options.settings.operatorId, hostapi::HostObjectListType::PersonTemplates,
                                              c.granted);
        frmPersonTemplateList::ShowFor(&main);
        frmPersonTemplateList& picker = frmPersonTemplateList::instance();
        EXPECT_EQ(rowsOf(*picker.ListView1), c.rows);
        // With no rows there is nothing to choose, so OK is disabled; the double click below must
        // then stay silent too, although it is called directly.
        EXPECT_EQ(picker.OKButton->isEnabled(), !c.rows.isEmpty());
        picker.ListView1_DblClick();
        if (c.rows.isEmpty()) {
            EXPECT_TRUE(main.calls.isEmpty());
        }
        frmPersonTemplateList::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A double click on a filled list may have answered, and those calls must not reach the
        // next round's check for silence.
        main.calls.clear();
    }

    host::operators::setAllowedObjects(hostDb(), options.settings.operatorId, hostapi::HostObjectListType::PersonTemplates,
                                          {visitors, contractors});
    // Three ways out of the picker, in the same order as the expected answers below. The second
    // row is Contractors, the later of the two ids.
    const std::pair<const char*, std::function<void(frmPersonTemplateList&)>> ways[] = {
        {"OK", [&](frmPersonTemplateList& p) {
             p.ListView1->ListItems().Item(2).setSelected(true);
             p.OKButton->click();
         }},
        {"Cancel", [](frmPersonTemplateList& p) { p.CancelButton->click(); }},
        {"the close box", [](frmPersonTemplateList& p) { p.close(); }},
    };
    // Cancel answers with id 0, while the close box sends nothing at all. In each case the picker
    // is unloaded afterwards.
    const QStringList expected[] = {{QStringLiteral("PersonTemplateList %1 OK").arg(contractors)},
                                    {QStringLiteral("PersonTemplateList 0 CANCEL")},
                                    {}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(ways[i].first);
        main.calls.clear();
        frmPersonTemplateList::ShowFor(&main);
        ways[i].second(frmPersonTemplateList::instance());
        EXPECT_EQ(main.calls, expected[i]);
        EXPECT_FALSE(frmPersonTemplateList::isLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Shows the difference between the order on opening and the order after a click on the id column.
TEST_F(PersonTemplateTest, ThePickerSortsIdsAsText)
{
    hostDb().Execute(QStringLiteral("delete from Users where IsPersonTemplate = 1"));
    // The two ids differ in length on purpose. As numbers 90009 comes before 100009, but as text
    // "1" sorts before "9", so the first click puts 100009 on top and the second click reverses
    // that. The rows are inserted directly because the ids have to be chosen.
    for (auto [id, name] : {std::pair{90009, "Nine"}, std::pair{100009, "Ten"}}) {
        hostDb().Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, IsPersonTemplate, TemplateName)"
                                        " values (?, '', '', 1, ?)"), {id, QString::fromLatin1(name)});
    }
    host::operators::setAllowedObjects(hostDb(), options.settings.operatorId, hostapi::HostObjectListType::PersonTemplates, {90009, 100009});
    PickerParent main;
    frmPersonTemplateList::ShowFor(&main);
    frmPersonTemplateList& picker = frmPersonTemplateList::instance();
    EXPECT_THAT(rowsOf(*picker.ListView1), ElementsAre(QStringLiteral("90009 Nine"), QStringLiteral("100009 Ten")));
    picker.ListView1_ColumnClick(picker.ListView1->ColumnHeaders().Item(1));
    EXPECT_THAT(rowsOf(*picker.ListView1), ElementsAre(QStringLiteral("100009 Ten"), QStringLiteral("90009 Nine")));
    picker.ListView1_ColumnClick(picker.ListView1->ColumnHeaders().Item(1));
    EXPECT_THAT(rowsOf(*picker.ListView1), ElementsAre(QStringLiteral("90009 Nine"), QStringLiteral("100009 Ten")));
}

// Runs each public operation against missing rights, locks and wrong ids, and checks the message,
// the answer, the rows left in the database and the audit entry.
TEST_F(PersonTemplateTest, TheClassChecksRightsAndLocksForEachOperation)
{
    // A second host that takes locks under another computer's name; it stays alive through all the
    // cases.
    auto other = otherWorkstation();
    struct Case {
        const char* name;
        Rights rights;
        std::function<void(PersonTemplateTest&)> arrange;
        std::function<void(typelib::PersonTemplate&)> call;
        int message;                 // 0: none
        QStringList answers;
        // Has a default, so only the cases that really delete need to state it.
        bool deleted = false;
    };
    // The flags are, by position, what edit, save, add and delete need. A refused add answers
    // CANCEL with -1 and a refused edit with the id asked for, while a refused delete shows only
    // its message. A lock held by this workstation blocks an edit but not a delete. An id that is
    // missing or belongs to a person counts as not found.
    const Case cases[] = {
        {"add without the right", Rights{true, true, false, true}, {}, [](auto& o) { o.AddNewPersonTemplate(); }, 3065,
         {answer(-1, "CANCEL")}},
        {"edit without the right", Rights{false, true, true, true}, {}, [&](auto& o) { o.EditPersonTemplate(visitors); }, 3066,
         {answer(visitors, "CANCEL")}},
        {"delete without the right", Rights{true, true, true, false}, {}, [&](auto& o) { o.DeletePersonTemplate(visitors); }, 3069, {}},
        {"edit held elsewhere", Rights::all(), [&](PersonTemplateTest&) { other->LockComponent(16, visitors); },
         [&](auto& o) { o.EditPersonTemplate(visitors); }, 193, {answer(visitors, "CANCEL")}},
        {"edit held here", Rights::all(), [&](PersonTemplateTest&) { this->host->LockComponent(16, visitors); },
         [&](auto& o) { o.EditPersonTemplate(visitors); }, 193, {answer(visitors, "CANCEL")}},
        {"delete held elsewhere", Rights::all(), [&](PersonTemplateTest&) { other->LockComponent(16, visitors); },
         [&](auto& o) { o.DeletePersonTemplate(visitors); }, 194, {}},
        {"delete held here", Rights::all(), [&](PersonTemplateTest&) { this->host->LockComponent(16, visitors); },
         [&](auto& o) { o.DeletePersonTemplate(visitors); }, 0, {answer(visitors, "DELETE")}, true},
        {"delete", Rights::all(), {}, [&](auto& o) { o.DeletePersonTemplate(visitors); }, 0, {answer(visitors, "DELETE")}, true},
        {"delete a missing id", Rights::all(), {}, [](auto& o) { o.DeletePersonTemplate(99999); }, 197, {}},
        {"delete a person's id", Rights::all(), {}, [&](auto& o) { o.DeletePersonTemplate(person); }, 197, {}},
        {"edit a person's id", Rights::all(), {}, [&](auto& o) { o.EditPersonTemplate(person); }, 197, {answer(person, "CANCEL")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Locks arranged for one case would block the next, and old audit entries could be
        // mistaken for the one a deletion writes.
        hostDb().Execute(QStringLiteral("delete from ComponentLocks"));
        hostDb().Execute(QStringLiteral("delete from HostAuditEvents"));
        // A case that deleted Visitors gets it back under its id.
        if (!hostDb().ExecuteScalar(QStringLiteral("select count(*) from Users where HostUserId = ?"), {visitors}).toInt())
            hostDb().Execute(QStringLiteral("insert into Users (HostUserId, LastName, FirstName, MiddleName, Title, Suffix, PhotoID,"
                                            " SignatureId, IsPersonTemplate, TemplateName) values (?, '', '', '', '', '', 1, 2, 1, 'Visitors')"),
                             {visitors});
        setRights(kTemplates, c.rights);
        // Most cases arrange nothing, and calling an empty std::function would throw.
        if (c.arrange) c.arrange(*this);
        parent->calls.clear();
        boxes.clear();
        c.call(object);
        if (c.message == 0) {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        } else {
            // Exactly one box is expected, and the checks below index it, so a wrong count ends
            // the test here.
            ASSERT_EQ(boxes.messages().size(), 1);
            // The lock's refusal names the holder's computer.
            const QString part = c.message == 194 ? QStringLiteral("WS-TWO") : text(c.message).left(20);
            EXPECT_TRUE(boxes.messages()[0].text.contains(part)) << boxes.messages()[0].text.toStdString();
            EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Pelmark Electronics"));
        }
        EXPECT_EQ(answers(), c.answers);
        EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from Users where HostUserId = ?"), {visitors}).toInt(),
                  c.deleted ? 0 : 1);
        // Guards the cases that pass a person's id: a refused deletion must leave that person in
        // place.
        EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from Users where HostUserId = ?"), {person}).toInt(), 1);
        if (c.deleted) {
            // last() on an empty list is invalid, so the presence of an entry is asserted first.
            ASSERT_FALSE(host->auditEvents().isEmpty());
            const auto e = host->auditEvents().last();
            EXPECT_EQ(e.eventCode, 1191);
            EXPECT_EQ(e.objectName, QStringLiteral("Visitors"));
            EXPECT_EQ(e.objectType, QStringLiteral("PersonTemplate"));
            // Its lock is gone, also one this workstation held before.
            EXPECT_TRUE(personLocksHere().isEmpty());
        }
        // Every add and edit in the table is refused, so no case may leave a window on view.
        EXPECT_FALSE(windowShown());
    }
}

TEST_F(PersonTemplateTest, ThePhotoFolderFollowsWhatTheHostGave)
{
    struct Case {
        const char* photo;
        const char* app;
        QString expected;
    };
    // A given photo folder is used as it stands. When it is empty, "Photos" under the application
    // folder takes its place. With "x" and no application folder the result lies under the
    // component's own folder and "x" does not appear in it.
    const Case cases[] = {
        {"/site/photos", "/site", QStringLiteral("/site/photos")},
        {"", "/site", QStringLiteral("/site/Photos")},
        {"x", "", core::ComponentFolder() + QStringLiteral("/Photos")},
    };
    for (const Case& c : cases) {
        typelib::PersonTemplate o;
        o.InitializeObject(host, connectionString(), parent, QString::fromLatin1(c.photo), QString::fromLatin1(c.app));
        EXPECT_EQ(o.TemplatePhotoFolder(), c.expected) << c.photo << " " << c.app;
    }
}

TEST_F(PersonTemplateTest, AFailedStartLeavesTheConnectionInUseAndRefusesLaterCalls)
{
    // Keeps the shared pointer from before the failed start, so the check below can tell the same
    // connection from a new one that merely happens to be open.
    const adodb::ConnectionPtr before = core::g_DBConnection;
    typelib::PersonTemplate o;
    // SQLite does not create missing folders, so opening this database fails.
    o.InitializeObject(host, QStringLiteral("Driver=SQLite;Database=/nonexistent/folder/x.db"), parent, photos);
    EXPECT_EQ(core::g_DBConnection, before);
    EXPECT_EQ(core::g_DBConnection->State(), adodb::ObjectState::adStateOpen);
    // The failure is reported in a box under the method's name and does not come out as an
    // exception.
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("PersonTemplate.InitializeObject")});
    boxes.clear();
    parent->calls.clear();
    // The object was never started, so the call reports its own failure. The parent still gets
    // CANCEL with -1, so it is not left waiting for a window that will not come.
    o.AddNewPersonTemplate();
    EXPECT_EQ(reportedProcedures(boxes), QStringList{QStringLiteral("PersonTemplate.AddNewPersonTemplate")});
    EXPECT_THAT(answers(), ElementsAre(answer(-1, "CANCEL")));
    EXPECT_FALSE(frmPersonTemplate::isLoaded());
}

} // namespace
