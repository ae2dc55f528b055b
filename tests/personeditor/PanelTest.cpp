// The panel's frame and its records: loading a person under its lock, the refusals, the blank record,
// Undo and reload, the dirty state, the name fields, Esc and Cancel, two panels side by side, and the
// check rules of the membership tree.
#include "PersonEditorFixture.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/Reports.h"
#include "folders/FolderEditing.h"
#include "person/UdfValues.h"
#include "platform/controls/TabStrip.h"
#include "platform/imaging/Imaging.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using namespace personeditor_test;

namespace {

// Each test starts with the group Staff, its folder Plant and the folder Shift A inside Plant.
// Mary belongs to Staff and Plant, John to neither, and the panel is ready but shows nobody.
class PanelTest : public PersonEditorTest {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here. Without the check the inserts below would run on a fixture that is half built.
        if (HasFatalFailure()) return;
        group = addGroup(QStringLiteral("Staff"));
        folder = addFolder(QStringLiteral("Plant"), group);
        subFolder = addFolder(QStringLiteral("Shift A"), group, folder);
        mary = addPerson(QStringLiteral("Smith"), QStringLiteral("Mary"), {group}, {folder});
        john = addPerson(QStringLiteral("Brown"), QStringLiteral("John"));
        panel_ = makePanel();
    }
    // Asks isHidden(), which tells the widget's own state. isVisible() would be false throughout,
    // because the container itself is not shown in most tests.
    bool shown() { return !panel().tabsPerson->isHidden() && !panel().picContainer[0]->isHidden(); }
    controls::Node node(const QString& key) { return panel().tvwGroupFolderAccess->Nodes().Item(key); }
    // Gives the keys in the order of the node collection, which counts from 1. Comparisons with
    // ElementsAre or == therefore check the order of the nodes too.
    QStringList checkedKeys()
    {
        QStringList keys;
        auto& nodes = panel().tvwGroupFolderAccess->Nodes();
        for (int i = 1; i <= nodes.Count(); ++i)
            if (nodes.Item(i).Checked()) keys << nodes.Item(i).Key();
        return keys;
    }
    // Tree keys are a prefix and the row id, so a group with id 7 has the key "PG7" and a folder
    // with id 7 has "PF7". The prefix keeps the two apart when their ids are equal.
    QString pg(int32_t id) { return QStringLiteral("PG%1").arg(id); }
    QString pf(int32_t id) { return QStringLiteral("PF%1").arg(id); }

    int32_t group = 0, folder = 0, subFolder = 0, mary = 0, john = 0;
};

TEST_F(PanelTest, ALoadedPersonIsShownCleanAndLockedUntilThePanelShowsAnother)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    const auto& s = panel().State();
    EXPECT_EQ(s.CurrentHostUserId, mary);
    EXPECT_FALSE(s.IsDirty);
    EXPECT_FALSE(s.IsLoading);
    EXPECT_FALSE(s.ReadOnly);
    EXPECT_FALSE(s.IsTemplateMode);
    // 1 and 2 are the image ids that addPerson stores for each person it makes.
    EXPECT_EQ(s.PhotoImageId, 1);
    EXPECT_EQ(s.SignatureImageId, 2);
    EXPECT_TRUE(shown());
    EXPECT_EQ(panel().tabsPerson->SelectedItem().Key(), "k0");
    EXPECT_EQ(panel().lblIdentity->text(), QString::number(mary));
    // The day comes from addPerson, and the format from the US English default locale that the
    // fixture sets.
    EXPECT_EQ(panel().lblLastUpdated->text(), QLocale().toString(QDate(2024, 3, 7), QLocale::ShortFormat));
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Mary");
    EXPECT_EQ(panel().txtPersonName[1]->text(), "Smith");
    // isVisibleTo() answers as if the footer were on view, which lets the test tell Apply from OK
    // while the container stays hidden.
    EXPECT_TRUE(panel().cmdApply->isVisibleTo(panel().picCommonFooter));
    EXPECT_FALSE(panel().cmdApply->isEnabled());
    EXPECT_FALSE(panel().cmdOK[0]->isVisibleTo(panel().picCommonFooter));
    // PG1 is checked because addPerson puts each person in group 1. Shift A stays unchecked: a
    // membership in Plant does not reach down to the folders inside it.
    EXPECT_THAT(checkedKeys(), ElementsAre("PG1", pg(group), pf(folder)));
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{mary});

    // Loading John without hiding Mary first has to give up her lock, so exactly one lock is left,
    // and it is his.
    ASSERT_TRUE(panel().LoadPerson(john, false));
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{john});
    EXPECT_EQ(panel().txtPersonName[0]->text(), "John");
    EXPECT_THAT(checkedKeys(), ElementsAre("PG1"));

    panel().HidePerson();
    EXPECT_TRUE(personLocksHere().isEmpty());
    EXPECT_TRUE(panel().tabsPerson->isHidden());
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
}

// Each pass shows Mary, tries to load a new person who cannot be shown, and checks that the panel
// hides and one box explains why. The cases differ in what becomes of Mary's lock.
TEST_F(PanelTest, ARefusedLoadLeavesThePanelHiddenWithTheLocksAsTheCaseWants)
{
    struct Case {
        const char* what;
        bool canView;
        bool lockedElsewhere;
        bool rowMissing;
        // A missing right to view leaves Mary's lock in place although the panel is hidden. When
        // the new person is locked elsewhere or has no row, her lock is gone by the time the load
        // gives up.
        QVector<int32_t> locksAfter;   // mary was shown before
        QString message;
    };
    const Case cases[] = {
        {"no right to view persons", false, false, false, {mary}, text(1357)},
        {"locked on another computer", true, true, false, {}, QStringLiteral("is currently in-use by Administrator on computer WS-TWO")},
        {"the row is gone", true, false, true, {}, text(197)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case without the right to view changes the stored rights, so they are set back in
        // full before each pass. Otherwise Mary could not be loaded in the next one.
        setRights(16, host::operators::Rights::all());
        ASSERT_TRUE(panel().LoadPerson(mary, false));
        const int32_t target = addPerson(QStringLiteral("Target"), QStringLiteral("Tom"));
        // Taken away only after Mary is on view, so that just the second load is refused. The
        // first three flags are view, save and add, in that order.
        if (!c.canView) setRights(16, {false, true, true, true});
        auto other = otherWorkstation();
        if (c.lockedElsewhere) other->LockComponent(16, target);
        if (c.rowMissing) hostDb().Execute(QStringLiteral("delete from Users where HostUserId = ?"), {target});
        // Makes the count of one below apply to the refused load alone.
        boxes.clear();

        EXPECT_FALSE(panel().LoadPerson(target, false));
        EXPECT_TRUE(panel().tabsPerson->isHidden());
        EXPECT_EQ(personLocksHere(), c.locksAfter);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_THAT(boxes.texts()[0].toStdString(), ::testing::HasSubstr(c.message.toStdString()));
        if (c.lockedElsewhere) other->ReleaseComponent(16, target);
        // After the first case Mary is still locked although the panel is hidden. Hiding it again
        // lets go of her lock before the next pass.
        panel().HidePerson();
    }
}

// The load breaks off after John's lock has been asked for and the controls are being filled. It
// has to end as if nobody were shown, with the lock returned, the loading flag off and the
// controls emptied.
TEST_F(PanelTest, ALoadThatFailsWhileFillingShowsNothingOfThePreviousPersonAndHoldsNoLock)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    {
        // Stands in for the procedure that reads the field values and throws as a refusing server
        // would. The inner block ends the override right after the load, so the checks below run
        // with the host's own procedure again.
        ProcedureOverride failing(QStringLiteral("qrv_FetchUDFByUserAndTabNumber"), [](adodb::ProcedureCall&) -> adodb::Recordset {
            throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("the server refused"), QStringLiteral("test"));
        });
        EXPECT_FALSE(panel().LoadPerson(john, false));
    }
    EXPECT_TRUE(panel().tabsPerson->isHidden());
    EXPECT_TRUE(personLocksHere().isEmpty());
    EXPECT_FALSE(panel().State().IsLoading);
    EXPECT_EQ(panel().txtPersonName[0]->text(), "");
    EXPECT_EQ(panel().txtPersonName[1]->text(), "") << "neither Mary's name nor a half-loaded John stays behind";
    EXPECT_EQ(panel().tvwGroupFolderAccess->Nodes().Count(), 0);
    // Exactly one report is expected, from the method where the error arose; the callers above it
    // must not report the same error again.
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre("frmPerson.LoadUDFs"));
}

TEST_F(PanelTest, APersonMadeFromATemplateStartsDirty)
{
    // The second argument says that the person was just made from a template. The record then
    // counts as changed before anything is typed, so Apply and Undo are enabled at once, and the
    // identity label shows the same text as for a blank record instead of the row's number.
    ASSERT_TRUE(panel().LoadPerson(mary, true));
    EXPECT_TRUE(panel().HasRecordChanged());
    EXPECT_TRUE(panel().cmdApply->isEnabled());
    EXPECT_TRUE(panel().cmdUndo->isEnabled());
    EXPECT_EQ(panel().lblIdentity->text(), text(136));
    EXPECT_TRUE(panel().State().MadeFromTemplate);
}

// A person made from a template already has rows in the database when the panel loads it. Undo
// must therefore delete those rows, the copied photo included, and must not touch the template
// they were copied from.
TEST_F(PanelTest, UndoOfAPersonMadeFromATemplateLeavesNothingOfIt)
{
    // A template with field values, memberships and a photo of its own, which the new person copies.
    const int32_t templateId = addPerson(QStringLiteral("Visitor"), QStringLiteral(""), {group}, {folder}, {{3, QStringLiteral("Guest")}});
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray photo = imaging::EncodeJpeg(picture);
    const int32_t photoId = hostDb().ExecuteScalar(QStringLiteral("insert into UserImages (Image) values (?) returning UserImageId"),
                                                   {photo}).toInt();
    hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1, TemplateName = 'Day visitor', PhotoID = ?"
                                    " where HostUserId = ?"), {photoId, templateId});
    // Counts what belongs to one person in five tables and joins the counts with blanks. For the
    // template that is "1 14 2 1 1": its own row, 14 field values, group 1 and Staff, the folder
    // Plant, and its photo.
    const auto rowsOf = [&](int32_t id) {
        QStringList out;
        for (const char* sql : {"select count(*) from Users where HostUserId = ?",
                                "select count(*) from UserDefinedFields where UserID = ?",
                                "select count(*) from PersonGroupsToPersons where HostUserID = ?",
                                "select count(*) from PersonFoldersToPersons where HostUserID = ?",
                                "select count(*) from UserImages where UserImageId in"
                                " (select PhotoID from Users where HostUserId = ?)"})
            out << hostDb().ExecuteScalar(QString::fromLatin1(sql), {id}).toString();
        return out.join(QLatin1Char(' '));
    };
    const QString templateRows = rowsOf(templateId);
    // The last count in rowsOf goes through the person's row and drops to 0 as soon as that row is
    // deleted, even if the photo stays behind. The total number of images shows whether the photo
    // itself was removed.
    const int imagesBefore = hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserImages")).toInt();
    const QString photos = dir->filePath(QStringLiteral("Photos"));
    QDir().mkpath(photos);
    const int32_t made = mPersonFolderSupport::AddPersonFromPersonTemplate(templateId, photos);
    ASSERT_GT(made, 0);
    // Without this check the test would also pass if making the person had stored nothing, because
    // the same five zeros are expected after Undo.
    ASSERT_NE(rowsOf(made), QStringLiteral("0 0 0 0 0"));
    // Puts the container on view, because Undo is pressed below with a mouse click sent to the
    // button itself.
    container->show();
    ASSERT_TRUE(panel().LoadPerson(made, true));

    QTest::mouseClick(panel().cmdUndo, Qt::LeftButton);

    EXPECT_EQ(rowsOf(made), QStringLiteral("0 0 0 0 0"));
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserImages")).toInt(), imagesBefore);
    // A delete that reached too far, for instance to the template's memberships or photo, would
    // change these counts.
    EXPECT_EQ(rowsOf(templateId), templateRows);
    EXPECT_TRUE(panel().tabsPerson->isHidden());
    EXPECT_TRUE(personLocksHere().isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
}

// A blank record exists only in the panel until it is saved. It takes over the panel from Mary,
// gives up her lock, and starts clean although several controls were just filled.
TEST_F(PanelTest, ABlankRecordIsCleanHoldsNoLockAndChecksItsGroupAndFolder)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    // Fixes today's date, which the blank record shows as its last update. The empty function at
    // the end of the test takes the fixed clock away again.
    core::SetClockForTests([] { return QDateTime(QDate(2026, 5, 4), QTime(10, 0)); });
    // Read before the blank record is made, because making it draws the next number and moves this
    // counter on.
    const int first = hostDb().Execute(QStringLiteral("select AutoSequentialValue from UserDefinedFieldSetup where FieldNo = 1")).Fields(0).toInt();

    panel().AddNewPerson(group, subFolder);
    const auto& s = panel().State();
    // -99 stands in for a row id while the record has no row.
    EXPECT_EQ(s.CurrentHostUserId, -99);
    EXPECT_EQ(s.NewRecordGroupId, group);
    EXPECT_EQ(s.NewRecordFolderId, subFolder);
    EXPECT_FALSE(s.IsDirty);
    EXPECT_FALSE(s.MadeFromTemplate);
    // The blank record starts with the same two shared images as a stored person, not with those
    // of the person shown before.
    EXPECT_EQ(s.PhotoImageId, 1);
    EXPECT_EQ(s.SignatureImageId, 2);
    EXPECT_TRUE(s.ScannedCertificateFile.isEmpty());
    EXPECT_TRUE(shown());
    EXPECT_EQ(panel().lblIdentity->text(), text(136));
    EXPECT_EQ(panel().lblLastUpdated->text(), QLocale().toString(QDate(2026, 5, 4), QLocale::ShortFormat));
    EXPECT_EQ(panel().txtPersonName[0]->text(), "");
    EXPECT_TRUE(personLocksHere().isEmpty());
    // Only Shift A was asked for. Plant is checked along with it, because a person in a folder is
    // also in the folders above it.
    EXPECT_THAT(checkedKeys(), ElementsAre("PG1", pg(group), pf(folder), pf(subFolder)));
    // The demo's field 1 is an automatic sequential number: drawn for the blank record.
    EXPECT_EQ(panel().GetUDFValue(1), QString::number(first + 1));

    // Undo gives a fresh blank record, with the next number.
    panel().txtPersonName[0]->setText(QStringLiteral("Ann"));
    ASSERT_TRUE(panel().HasRecordChanged());
    // The number of the discarded record is not used again. If the counter stood at 41, the blank
    // record got 42 and the one after Undo gets 43.
    panel().cmdUndo_Click();
    EXPECT_FALSE(panel().HasRecordChanged());
    EXPECT_EQ(panel().txtPersonName[0]->text(), "");
    EXPECT_EQ(panel().GetUDFValue(1), QString::number(first + 2));
    core::SetClockForTests({});
}

// The right is tested before the panel gives up the shown record. A refused AddNewPerson therefore
// leaves Mary, the unsaved "Maria" and her lock as they were, unlike a refused LoadPerson, which
// hides the panel.
TEST_F(PanelTest, WithoutTheRightToAddTheShownRecordStaysAsItWas)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    panel().txtPersonName[0]->setText(QStringLiteral("Maria"));
    setRights(16, {true, true, false, true});
    panel().AddNewPerson(group, 0);
    EXPECT_EQ(boxes.texts(), QStringList{text(1355)});
    EXPECT_EQ(panel().State().CurrentHostUserId, mary);
    EXPECT_TRUE(panel().HasRecordChanged());
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Maria");
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{mary});
}

// Undo and reload both throw away what was typed and read the row again. The lock must still be
// held afterwards, since the record stays open for editing.
TEST_F(PanelTest, UndoAndReloadShowTheStoredRecordAgainUnderItsLock)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    panel().txtPersonName[0]->setText(QStringLiteral("Maria"));
    ASSERT_TRUE(panel().cmdUndo->isEnabled());
    panel().cmdUndo->click();
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Mary");
    EXPECT_FALSE(panel().HasRecordChanged());
    EXPECT_FALSE(panel().cmdUndo->isEnabled());
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{mary});

    // Changes the row behind the panel's back. "Marianne" can then come only from the database,
    // which shows that a reload does not put back values remembered from the first load.
    hostDb().Execute(QStringLiteral("update Users set FirstName = 'Marianne' where HostUserId = ?"), {mary});
    panel().txtPersonName[1]->setText(QStringLiteral("Smythe"));
    panel().ReloadPerson();
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Marianne");
    EXPECT_EQ(panel().txtPersonName[1]->text(), "Smith");
    EXPECT_FALSE(panel().HasRecordChanged());

    // A reload the operator may no longer make leaves nothing on view.
    setRights(16, host::operators::Rights::none());
    // The right to view is tested again on a reload, so rights taken away while a person is shown
    // take effect here.
    panel().ReloadPerson();
    EXPECT_TRUE(panel().tabsPerson->isHidden());
}

// Without the right to save, the controls still accept typing, but the change is not recorded, and
// so Apply and Undo stay disabled. The second half loads John with full rights to check that
// filling the controls is not taken for a change by the operator.
TEST_F(PanelTest, ARecordTheOperatorMayNotSaveNeverBecomesDirtyAndLoadingChangesNothing)
{
    setRights(16, {true, false, true, true});
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    EXPECT_TRUE(panel().State().ReadOnly);
    QTest::keyClicks(panel().txtPersonName[0], QStringLiteral("x"));
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Maryx");
    EXPECT_FALSE(panel().HasRecordChanged());
    EXPECT_FALSE(panel().cmdApply->isEnabled());
    EXPECT_FALSE(panel().cmdUndo->isEnabled());

    setRights(16, host::operators::Rights::all());
    ASSERT_TRUE(panel().LoadPerson(john, false));
    EXPECT_FALSE(panel().State().ReadOnly);
    EXPECT_FALSE(panel().HasRecordChanged()) << "filling the controls changed nothing";
    // Shows that the flag can be set for this record. The clean state just above is thus due to
    // the load and not to a panel that still refuses changes.
    panel().RecordChanged(true);
    EXPECT_TRUE(panel().HasRecordChanged());
}

// Names may hold neither a comma nor a percent sign. Typed characters are refused one by one,
// inserted text is cleaned afterwards, and the two combo boxes have a limit of 32 characters that
// is enforced while typing and again when the focus leaves.
TEST_F(PanelTest, NameFieldsRefuseCommasAndPercentAndTheCombosKeep32Characters)
{
    ASSERT_TRUE(panel().LoadPerson(john, false));
    controls::TextBox* first = panel().txtPersonName[0];
    first->clear();
    // The comma and the percent sign are dropped as they are typed, and the letters around them
    // arrive in order: "Jo,h%n" gives "John".
    QTest::keyClicks(first, QStringLiteral("Jo,h%n"));
    EXPECT_EQ(first->text(), "John");
    EXPECT_TRUE(panel().HasRecordChanged());

    // Pasted: the commas go, the blanks stay, the caret ends at the end.
    controls::TextBox* last = panel().txtPersonName[1];
    last->clear();
    // insert() puts the text in at one go, as a paste does, so no key press is there to refuse.
    // Removing the two commas shortens the text from 14 characters to 12, and the caret has to
    // follow to the new end.
    last->insert(QStringLiteral("Brown, Jr, III"));
    EXPECT_EQ(last->text(), "Brown Jr III");
    EXPECT_EQ(last->cursorPosition(), last->text().size());
    EXPECT_EQ(panel().txtPersonName[2]->maxLength(), 32);
    EXPECT_EQ(last->maxLength(), 80);

    controls::ComboBox* title = panel().cmbPersonName[0];
    EXPECT_EQ(itemsOf(*title), QStringList({text(2575), text(2576), text(2577), text(2578)}));
    EXPECT_EQ(itemsOf(*panel().cmbPersonName[1]), QStringList({text(2579), text(2580)}));
    title->setEditText(QString());
    QTest::keyClicks(title, QStringLiteral("D,r%."));
    EXPECT_EQ(title->currentText(), "Dr.");
    // Fills the box to the limit from code. The next typed letter must then be refused, while
    // Backspace must still work, or a full box could not be corrected from the keyboard.
    title->setEditText(QString(32, QLatin1Char('a')));
    QTest::keyClicks(title, QStringLiteral("b"));
    EXPECT_EQ(title->currentText(), QString(32, QLatin1Char('a'))) << "a 33rd character is refused";
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_EQ(title->currentText().size(), 31);

    boxes.clear();
    // Text set from code gets past the check on typing. Losing the focus cuts the 40 characters to
    // 32 and says so in a box; the second call finds 32 and stays silent.
    title->setEditText(QString(40, QLatin1Char('t')));
    panel().cmbPersonName_LostFocus(0);
    EXPECT_EQ(title->currentText(), QString(32, QLatin1Char('t')));
    EXPECT_EQ(boxes.texts(), QStringList{text(3425)});
    boxes.clear();
    panel().cmbPersonName_LostFocus(0);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The parent form hears of Esc and Cancel only while a template is being edited. With an ordinary
// person on view neither may reach it.
TEST_F(PanelTest, EscAndCancelAnswerTheTemplateWindowAndDoNothingInTheMainWindowsPanel)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    QTest::keyClick(panel().txtPersonName[0], Qt::Key_Escape);
    panel().cmdCancel_Click();
    EXPECT_TRUE(editorParent.calls.isEmpty());

    const int32_t tmpl = addPerson(QStringLiteral(""), QStringLiteral(""));
    // The flag in the row decides the mode: LoadPerson gets false as its second argument here too,
    // and still switches to template mode. That mode hands the template's name to the parent and
    // shows OK where a person has Apply.
    hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1, TemplateName = 'Night Staff' where HostUserId = ?"), {tmpl});
    ASSERT_TRUE(panel().LoadPerson(tmpl, false));
    EXPECT_TRUE(panel().State().IsTemplateMode);
    EXPECT_EQ(editorParent.templateName, "Night Staff");
    EXPECT_TRUE(panel().cmdOK[0]->isVisibleTo(panel().picCommonFooter));
    EXPECT_FALSE(panel().cmdApply->isVisibleTo(panel().picCommonFooter));
    // Esc in a name field has to arrive as a single CANCEL that carries the template's id, so that
    // the parent knows which record is meant.
    QTest::keyClick(panel().txtPersonName[0], Qt::Key_Escape);
    ASSERT_EQ(editorParent.calls.size(), 1);
    EXPECT_EQ(editorParent.calls[0].component, "PersonTemplate");
    EXPECT_EQ(editorParent.calls[0].id, tmpl);
    EXPECT_EQ(editorParent.calls[0].operation, "CANCEL");

    panel().EnterDesignMode();
    panel().cmdCancel_Click();
    EXPECT_EQ(editorParent.calls.size(), 1) << "in design mode Cancel is a control to customise";
}

// Record, dirty flag and lock belong to one panel. Values kept in common between panels would show
// up here as the second panel's record or changes appearing in the first.
TEST_F(PanelTest, TwoPanelsKeepTheirOwnRecordsAndLocks)
{
    // Declared before the second panel and so destroyed after it. The panel's tabs become children
    // of this widget and must not be deleted by it while the panel still uses them.
    QWidget otherContainer;
    auto second = std::make_unique<frmPerson>();
    RecordingEditorParent secondParent;
    second->setParentForm(&secondParent);
    second->Load();
    second->ReassignParentWindow(&otherContainer);
    second->HidePerson();

    ASSERT_TRUE(panel().LoadPerson(mary, false));
    // Takes the second panel through a blank record first, so that its -99 would be seen in the
    // first panel if the two shared their state.
    second->AddNewPerson(group, 0);
    ASSERT_TRUE(second->LoadPerson(john, false));
    second->txtPersonName[0]->setText(QStringLiteral("Jack"));

    EXPECT_EQ(panel().State().CurrentHostUserId, mary);
    EXPECT_FALSE(panel().HasRecordChanged());
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Mary");
    EXPECT_EQ(second->State().CurrentHostUserId, john);
    EXPECT_TRUE(second->HasRecordChanged());
    // The locks come back sorted by person id. Mary was added before John, so her id is the lower
    // one.
    EXPECT_EQ(personLocksHere(), QVector<int32_t>({mary, john}));
    EXPECT_EQ(second->tabsPerson->parentWidget(), &otherContainer);

    // Unloading gives up the lock of this panel's person only; the first panel goes on holding
    // Mary's.
    second->Form_Unload();
    EXPECT_EQ(personLocksHere(), QVector<int32_t>{mary});
}

// Checking a folder checks everything above it, and unchecking a folder or group unchecks
// everything below it, so a person is never in a folder without being in its parents. Group 1
// holds everyone and cannot be left.
TEST_F(PanelTest, TheMembershipTreeKeepsFoldersWithinTheirParentsAndEveryoneChecked)
{
    const int32_t deep = addFolder(QStringLiteral("Bench"), group, subFolder);
    ASSERT_TRUE(panel().LoadPerson(john, false));
    // Changes the box first and then calls the handler, which works from the node's new state, as
    // it does after a click.
    auto toggle = [&](const QString& key, bool checked) {
        controls::Node n = node(key);
        n.setChecked(checked);
        panel().tvwGroupFolderAccess_NodeCheck(n);
    };
    struct Case {
        const char* what;
        QString key;
        bool check;
        // Both lists are in tree order, because checkedKeys walks the nodes from first to last.
        // With Staff, Plant, Shift A and Bench nested in each other, unchecking Shift A also takes
        // Bench away and leaves Staff and Plant.
        QStringList before, after;
    } cases[] = {
        {"a deep folder checks its folders and group", pf(deep), true, {"PG1"}, {"PG1", pg(group), pf(folder), pf(subFolder), pf(deep)}},
        {"a folder unchecked unchecks the folders below", pf(subFolder), false,
         {"PG1", pg(group), pf(folder), pf(subFolder), pf(deep)}, {"PG1", pg(group), pf(folder)}},
        {"a group unchecked unchecks all its folders", pg(group), false, {"PG1", pg(group), pf(folder), pf(subFolder), pf(deep)}, {"PG1"}},
        {"a group checked checks nothing else", pg(group), true, {"PG1"}, {"PG1", pg(group)}},
    };
    auto& nodes = panel().tvwGroupFolderAccess->Nodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the boxes without calling the handler, so the membership rules do not run yet and
        // each case starts from exactly the state it lists.
        for (int i = 1; i <= nodes.Count(); ++i) nodes.Item(i).setChecked(c.before.contains(nodes.Item(i).Key()));
        toggle(c.key, c.check);
        EXPECT_EQ(checkedKeys(), c.after);
        EXPECT_TRUE(panel().HasRecordChanged());
        EXPECT_FALSE(node(c.key).Bold()) << "marks are for group edit only";
    }
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Everyone by mouse: checked again when the button comes up, with the box.
    panel().tvwGroupFolderAccess_MouseDown();
    toggle(QStringLiteral("PG1"), false);
    EXPECT_FALSE(node("PG1").Checked());
    EXPECT_TRUE(boxes.texts().isEmpty());
    panel().tvwGroupFolderAccess_MouseUp();
    EXPECT_TRUE(node("PG1").Checked());
    EXPECT_EQ(boxes.texts(), QStringList{node("PG1").Text() + " " + text(3385)});

    // By keyboard: at once.
    boxes.clear();
    QTreeWidget* view = panel().tvwGroupFolderAccess->view();
    panel().tvwGroupFolderAccess->setSelectedItem(node("PG1"));
    // No MouseDown came before this change, so the handler does not wait: the box is checked again
    // and the message shown during the key press itself.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(node("PG1").Checked());
    EXPECT_EQ(boxes.texts().size(), 1);
}

// The new row must be complete enough to be loaded like any other: empty names, image ids 1 and 2,
// not a template, and a value row for each defined field.
TEST_F(PanelTest, ANewRecordsRowHasEmptyNamesTheSharedImagesAndOneValueRowPerField)
{
    const int32_t id = panel().CreateNewPersonRecord();
    ASSERT_GT(id, 0);
    auto rs = hostDb().Execute(QStringLiteral("select LastName, FirstName, PhotoID, SignatureId, IsPersonTemplate from Users where HostUserId = ?"), {id});
    ASSERT_FALSE(rs.EOF_());
    EXPECT_EQ(rs.Fields(0).toString(), "");
    EXPECT_EQ(rs.Fields(1).toString(), "");
    EXPECT_EQ(rs.Fields(2).toInt(), 1);
    EXPECT_EQ(rs.Fields(3).toInt(), 2);
    EXPECT_EQ(rs.Fields(4).toInt(), 0);
    // Compared with the number of field definitions, not with a fixed number, so the check holds
    // however many fields the database defines.
    EXPECT_EQ(hostDb().Execute(QStringLiteral("select count(*) from UserDefinedFields where UserID = ?"), {id}).Fields(0).toInt(),
              hostDb().Execute(QStringLiteral("select count(*) from UserDefinedFieldSetup")).Fields(0).toInt());

    {
        // Acts like a server that lacks the procedure. CreateNewPersonRecord must catch the error,
        // report it and return 0, so its callers can tell failure by an id that is not above zero.
        ProcedureOverride missing(QStringLiteral("sp_CreateNewUser"), [](adodb::ProcedureCall&) -> adodb::Recordset {
            throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("Could not find stored procedure 'sp_CreateNewUser'."),
                                     QStringLiteral("test"));
        });
        EXPECT_EQ(panel().CreateNewPersonRecord(), 0);
    }
    EXPECT_THAT(reportedProcedures(boxes), ElementsAre("frmPerson.CreateNewPersonRecord"));
    // The failed attempt must leave its result in the trace file as well. The two blanks before
    // the equals sign are part of the text that is searched for.
    QFile trace(core::TraceFilePath());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_THAT(QString::fromUtf8(trace.readAll()).toStdString(),
                ::testing::HasSubstr("CreateNewPersonRecord: Returning HostUserID  = 0"));
}

} // namespace

#include "coreservices/ForwardingHost.h"

namespace {

// A security object whose answers for persons fail as a host object fails.
class FailingSecurity : public hostapi::Security {
public:
    // Keeps a reference to the real security object, which therefore has to outlive this one.
    // Questions that are not set to fail go on to it.
    explicit FailingSecurity(hostapi::Security& inner) : inner_(inner) {}
    // Switched by the test between loads, so that one connection can fail first on the right to
    // save and then on the right to view.
    bool failSave = false, failView = false;
    void setComponentType(int16_t type) override { inner_.setComponentType(type); }
    int16_t ComponentType() const override { return inner_.ComponentType(); }
    bool CanView() override { return failView ? fail() : inner_.CanView(); }
    bool CanSave() override { return failSave ? fail() : inner_.CanSave(); }
    bool CanAddNew() override { return inner_.CanAddNew(); }
    bool CanDelete() override { return inner_.CanDelete(); }
    hostapi::SubPermission SubPermissions(const QString& key) override { return inner_.SubPermissions(key); }

private:
    // Always throws. The bool return type is there only so that the call fits into the conditional
    // expressions above.
    static bool fail()
    {
        throw platform::ComError(platform::errnum::AutomationException, QStringLiteral("the host failed"), QStringLiteral("host"));
    }
    hostapi::Security& inner_;
};

// Passes the rest of the host through ForwardingHost and replaces its security object alone. The
// member is public so that a test can set which question fails.
class FailingSecurityHost : public ForwardingHost {
public:
    explicit FailingSecurityHost(hostapi::NTConnectionPtr inner) : ForwardingHost(inner), security_(inner->security()) {}
    hostapi::Security& security() override { return security_; }
    FailingSecurity security_;
};

// An error while asking for a right has to count as a no. Failing on save opens the record
// read-only, and failing on view refuses it.
TEST_F(PanelTest, AFailingRightsTestNeverLetsARecordBeStoredOrShown)
{
    auto failing = std::make_shared<FailingSecurityHost>(host);
    // The connection is global, so the panel, made earlier in SetUp, asks the failing host from
    // here on. The last line of the test puts the fixture's own host back.
    core::g_NTConnection = failing;
    failing->security_.failSave = true;
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    EXPECT_TRUE(panel().State().ReadOnly) << "without an answer the record may be looked at, not stored";
    panel().txtPersonName[0]->setText(QStringLiteral("Maria"));
    EXPECT_FALSE(panel().HasRecordChanged());

    failing->security_.failSave = false;
    failing->security_.failView = true;
    boxes.clear();
    EXPECT_FALSE(panel().LoadPerson(john, false));
    // The operator sees the same message as for a missing right to view, and only that one; the
    // host's error brings no box of its own.
    EXPECT_EQ(boxes.texts(), QStringList{text(1357)});
    EXPECT_TRUE(panel().tabsPerson->isHidden());
    core::g_NTConnection = host;
}

} // namespace
