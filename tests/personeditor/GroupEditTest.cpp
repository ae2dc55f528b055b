// Group edit: the window and its answers, the group record's marks, the group's locks and their refusals,
// and the per-person save of exactly the marked values, each person on its own.
#include "PersonEditorFixture.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "coreservices/ForwardingHost.h"
#include "host/Operators.h"
#include "person/frmGroupEdit.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/ListView.h"
#include "platform/imaging/Imaging.h"
#include "setup/UdfTypes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

using namespace personeditor_test;
using namespace setup;
using ::testing::ElementsAre;

namespace {

// Opens the group window on three persons through start(), fills and marks values on its panel,
// presses OK or Apply, and reads the outcome from the database, the audit events, the locks and
// the recorded message boxes. The window is one shared instance, so a test that opens it
// repeatedly unloads it and flushes the deferred deletion before the next start. What the window
// reports to its opener is collected in editorParent.calls and read through answers(). OK closes
// the window after a full success, whereas Apply, or an OK with a failed person, leaves it open
// with its marks.
constexpr int kPlaceholder = 41;

// The three persons start with the same old values in fields 2 to 5, 15 and 16, so one literal
// tells a written value from an untouched one. Field 5 is unique text and must come through each
// apply unchanged.
class GroupEditTest : public PersonEditorTest {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // A fatal assertion in the base SetUp() leaves just that function, so without this test
        // the rest would run on a half-built fixture.
        if (HasFatalFailure()) return;
        hostDb().Execute(QStringLiteral("update MiscProperties set Value = '1' where Name = 'EnableDetailedLogging'"));
        for (int n = 1; n <= 14; ++n) defineField(n, UDFT_Text);
        // Comes after the loop, which would otherwise turn field 5 back into plain text.
        defineField(5, UDFT_UniqueText, {}, QStringLiteral("Permit"));
        // Two fields of tab 1: one marked in the tests, one only edited.
        hostDb().Execute(QStringLiteral("delete from UserDefinedFields where FieldNo > 14"));
        hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > 14"));
        // Tab 1 puts both fields into grdUDF[1], the grid that setRow() writes to.
        for (int no : {15, 16})
            hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Required, color, Tab,"
                                            " ListDefaults, AutoSequentialValue) values (?, ?, -1, 0, 0, 1, '', 0)"),
                             {no, QStringLiteral("Tab field %1").arg(no)});
        hostDb().Execute(QStringLiteral("delete from ImagePlaceHolders"));
        hostDb().Execute(QStringLiteral("insert into ImagePlaceHolders (ImagePlaceHolderId, caption) values (?, 'Plate')"),
                         {kPlaceholder});
        // The three persons join the first group and none joins the second, so a test can see one
        // membership kept and another gained.
        staff = addGroup(QStringLiteral("Group edit staff"));
        visitors = addGroup(QStringLiteral("Group edit guests"));
        const QMap<int, QString> values{{2, QStringLiteral("old2")}, {3, QStringLiteral("old3")},
                                        {4, QStringLiteral("old4")}, {5, QStringLiteral("P")}};
        ids = {addPerson(QStringLiteral("Able"), QStringLiteral("Ann"), {staff}, {}, values),
               addPerson(QStringLiteral("Baker"), QStringLiteral("Bob"), {staff}, {}, values),
               addPerson(QStringLiteral("Cole"), QStringLiteral("Cy"), {staff}, {}, values)};
        for (int32_t id : ids)
            for (int no : {15, 16})
                hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, ?, 'tab-old')"),
                                 {id, no});
        photos = dir->filePath(QStringLiteral("Photos"));
        QDir().mkpath(photos);
        frmGroupEdit::setPhotoPath(photos);
        // A fixed clock makes a save recognisable: a stored person gets 4 May 2026 in LastUpdated,
        // an untouched one keeps 7 March 2024.
        core::SetClockForTests([] { return QDateTime(QDate(2026, 5, 4), QTime(10, 0)); });
    }
    void TearDown() override
    {
        // The window goes first, while the fixture it works on still exists. A deferred deletion
        // waits for an event loop, and none runs here, so the posted events are sent by hand
        // before the clock override is dropped and the base cleans up.
        frmGroupEdit::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::SetClockForTests({});
        PersonEditorTest::TearDown();
    }

    QStringList idTexts() const
    {
        QStringList out;
        for (int32_t id : ids) out << QString::number(id);
        return out;
    }
    // Sets the recording parent before GroupEdit(), so that what the window reports while it
    // starts is caught as well. If the start is refused, the window is already unloaded: the
    // returned reference is then not to be used, and isLoaded() tells the two cases apart.
    frmGroupEdit& start(const QStringList& people)
    {
        frmGroupEdit& w = frmGroupEdit::instance();
        w.setParent(&editorParent);
        w.GroupEdit(people);
        return w;
    }
    // Asks for the instance on each call, so it follows the current window after an unload and a
    // new start; a reference kept from it ends with its window.
    frmPerson& group() { return frmGroupEdit::instance().panel(); }
    // setText() is enough to tick the field, as the change of text counts and not the key press.
    void type(int fieldNo, const QString& text) { group().txtPersonField[fieldNo]->setText(text); }
    // A grid row's value and, when marked, its "X".
    void setRow(int fieldNo, const QString& value, bool marked)
    {
        controls::FlexGrid& grid = *group().grdUDF[1];
        const int row = frmPerson::rowOfField(grid, fieldNo);
        ASSERT_GT(row, 0);
        grid.setTextMatrix(row, frmPerson::UDFGridValueCol, value);
        grid.setTextMatrix(row, frmPerson::UDFGridMarkCol, marked ? QStringLiteral("X") : QStringLiteral(" "));
    }
    static QByteArray jpeg(QColor colour)
    {
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(colour);
        return imaging::EncodeJpeg(image);
    }
    QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QFile f(QDir(folder).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return f.fileName();
    }
    // OK (0) or Apply (1), answering Yes to the confirmation.
    void press(int index)
    {
        boxes.answer(ui::vbYes);
        group().CmdOK_Click(index);
    }
    // QString treats null and empty texts as equal, so a comparison with QString() passes for
    // either and does not say which one is stored.
    QString stored(int32_t person, int fieldNo)
    {
        return hostDb().ExecuteScalar(QStringLiteral("select Value from UserDefinedFields where UserID = ? and FieldNo = ?"),
                                      {person, fieldNo}).toString();
    }
    QVariant usersColumn(const char* column, int32_t person)
    {
        return hostDb().ExecuteScalar(QStringLiteral("select %1 from Users where HostUserId = ?").arg(QLatin1String(column)), {person});
    }
    // Gives id and name in the order of the log. For event 1212 that is one line per saved person,
    // the id followed by first and last name; for 1210 it is id 0 and the number of persons saved,
    // so "0 3" for a full group and "0 1" if one of three was stored.
    QStringList events(int code)
    {
        QStringList out;
        for (const auto& e : host->auditEvents())
            if (e.eventCode == code) out << QStringLiteral("%1 %2").arg(e.objectId).arg(e.objectName);
        return out;
    }
    // Filtered by region, so locks that a test takes itself through LockComponent() are left out
    // and an empty result means that the group holds none.
    QVector<host::StandInHost::Lock> regionLocks()
    {
        QVector<host::StandInHost::Lock> out;
        for (const auto& l : host->locks())
            if (l.codeRegion == QLatin1String("TSGROUPEDIT")) out << l;
        return out;
    }
    // Every value a group edit may write, for "nothing changed".
    QString snapshot()
    {
        // The fixed sort orders keep the text comparable between two calls. Audit events and locks
        // are not part of it and are checked separately.
        QStringList out;
        for (const char* sql : {"select HostUserId, LastName, FirstName, PhotoID, SignatureId, LastUpdated from Users order by HostUserId",
                                "select UserID, FieldNo, Value from UserDefinedFields order by UserID, FieldNo",
                                "select UserID, ImagePlaceHolderId, UserImageID, Description from UsersToAdditionalImages order by UserID",
                                "select PersonGroupID, HostUserID from PersonGroupsToPersons order by PersonGroupID, HostUserID"})
            for (auto rs = hostDb().Execute(QString::fromLatin1(sql)); !rs.EOF_(); rs.MoveNext()) {
                QStringList row;
                for (int i = 0; i < rs.FieldCount(); ++i) row << rs.Fields(i).toString();
                out << row.join(QLatin1Char('|'));
            }
        return out.join(QLatin1Char('\n'));
    }
    QStringList answers() const
    {
        QStringList out;
        for (const auto& c : editorParent.calls) out << c.component + QLatin1Char(' ') + c.operation;
        return out;
    }

    int32_t staff = 0, visitors = 0;
    // In the order Ann, Bob, Cy; the last two are the persons b and c of the comments in the
    // tests.
    QVector<int32_t> ids;
    QString photos;
};

TEST_F(GroupEditTest, TheGroupRecordShowsTheGroupAndItsMarks)
{
    frmGroupEdit& w = start(idTexts());
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Multiple Person Edit"));
    frmPerson& p = group();
    EXPECT_TRUE(p.State().IsGroupEditMode);
    EXPECT_EQ(p.lblGroupEditFooter->text(), QStringLiteral("3  Person records selected"));
    EXPECT_FALSE(p.lblGroupEditFooter->isHidden());
    EXPECT_FALSE(p.lblGroupEditBanner->isHidden());
    for (auto& box : p.txtPersonName) EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(p.lblIdentity->isHidden());
    EXPECT_FALSE(p.HasRecordChanged());
    // The dialog footer; Apply waits for a change.
    EXPECT_FALSE(p.cmdOK[0]->isHidden());
    EXPECT_FALSE(p.cmdOK[1]->isEnabled());
    EXPECT_TRUE(p.cmdApply->isHidden());
    EXPECT_TRUE(p.cmdUndo->isHidden());
    // The blank record ticked nothing; the unique field shows its marker, disabled with its box.
    for (int n = 1; n <= 14; ++n) EXPECT_FALSE(p.chkPersonFieldOverlay[n]->isChecked()) << n;
    EXPECT_EQ(p.txtPersonField[5]->text(), QStringLiteral("<Unique-text>"));
    EXPECT_FALSE(p.txtPersonField[5]->isEnabled());
    EXPECT_FALSE(p.chkPersonFieldOverlay[5]->isEnabled());
    EXPECT_TRUE(p.chkPersonFieldOverlay[4]->isEnabled());
    // Typing ticks the field and makes Apply usable.
    type(4, QStringLiteral("x"));
    EXPECT_TRUE(p.chkPersonFieldOverlay[4]->isChecked());
    EXPECT_TRUE(p.cmdOK[1]->isEnabled());
    EXPECT_EQ(p.grdUDF[1]->ColWidth(frmPerson::UDFGridMarkCol), 250);
}

TEST_F(GroupEditTest, ApplyStoresExactlyTheMarkedPartsForEveryPerson)
{
    start(idTexts());
    frmPerson& p = group();
    type(2, QStringLiteral("new2"));                  // ticked by typing
    type(3, QStringLiteral("typed3"));                // typed, then unticked: not applied
    p.chkPersonFieldOverlay[3]->click();
    p.chkPersonFieldOverlay[4]->click();              // ticked without typing: the blank value goes
    setRow(15, QStringLiteral("tab-new"), true);
    setRow(16, QStringLiteral("tab-typed"), false);
    // NewPhotoFile carries a bare file name that belongs to WorkingFolder(), so the file has to
    // lie there before the apply.
    p.MutableState().NewPhotoFile = QStringLiteral("photo.jpg");
    const QByteArray photo = jpeg(Qt::red);
    writeFile(p.WorkingFolder(), QStringLiteral("photo.jpg"), photo);
    // Captions are keyed by placeholder id with a K behind it, here 41K.
    controls::ListItem plate = p.lvwImageCaptions->ListItems().Item(QStringLiteral("%1K").arg(kPlaceholder));
    ASSERT_TRUE(plate);
    const QByteArray plateImage = jpeg(Qt::blue);
    // Subitem 1 ends up as the link's Description, and subitem 2 names the file whose bytes are
    // stored as the image.
    plate.setSubItems(1, QStringLiteral("Van 7"));
    plate.setSubItems(2, writeFile(p.WorkingFolder(), QStringLiteral("$tempAFI-41.jpg"), plateImage));
    plate.setSmallIcon(1);
    // Visitors gained (a marked node); Staff, unchecked in the blank record but unmarked, stays.
    controls::Node node = p.tvwGroupFolderAccess->Nodes().Item(QStringLiteral("PG%1").arg(visitors));
    node.setChecked(true);
    p.tvwGroupFolderAccess_NodeCheck(node);

    // p, plate and node are not used after this line, since OK closes the window they belong to.
    press(0);

    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("GroupEdit CLOSE")));
    EXPECT_FALSE(frmGroupEdit::isLoaded());
    QSet<int32_t> photoRows;
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(stored(id, 2), QStringLiteral("new2"));
        EXPECT_EQ(stored(id, 3), QStringLiteral("old3"));
        EXPECT_EQ(stored(id, 4), QString());
        EXPECT_EQ(stored(id, 5), QStringLiteral("P"));
        EXPECT_EQ(stored(id, 15), QStringLiteral("tab-new"));
        EXPECT_EQ(stored(id, 16), QStringLiteral("tab-old"));
        const int32_t photoId = usersColumn("PhotoID", id).toInt();
        photoRows.insert(photoId);
        EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select Image from UserImages where UserImageId = ?"), {photoId}).toByteArray(),
                  photo);
        EXPECT_EQ(usersColumn("SignatureId", id).toInt(), 2);
        EXPECT_EQ(usersColumn("LastUpdated", id).toDateTime().date(), QDate(2026, 5, 4));
        auto link = hostDb().Execute(QStringLiteral("select UserImageID, Description from UsersToAdditionalImages"
                                                    " where UserID = ? and ImagePlaceHolderId = ?"), {id, kPlaceholder});
        ASSERT_FALSE(link.EOF_());
        EXPECT_EQ(link.Fields(1).toString(), QStringLiteral("Van 7"));
        EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select Image from UserImages where UserImageId = ?"),
                                         {link.Fields(0).toInt()}).toByteArray(), plateImage);
        // A count of exactly 1 shows two things: the unmarked staff membership was not removed,
        // and neither membership was added twice.
        for (int32_t g : {staff, visitors})
            EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from PersonGroupsToPersons where PersonGroupID = ?"
                                                            " and HostUserID = ?"), {g, id}).toInt(), 1) << g;
    }
    // A photo row of its own for each person.
    EXPECT_EQ(photoRows.size(), 3);
    // Photo row 1 is the one the persons started with, so finding it here would mean that a save
    // kept the old photo.
    EXPECT_FALSE(photoRows.contains(1));
    EXPECT_EQ(usersColumn("LastName", ids[0]).toString(), QStringLiteral("Able"));
    EXPECT_THAT(events(1212), ElementsAre(QStringLiteral("%1 Ann Able").arg(ids[0]), QStringLiteral("%1 Bob Baker").arg(ids[1]),
                                          QStringLiteral("%1 Cy Cole").arg(ids[2])));
    EXPECT_THAT(events(1210), ElementsAre(QStringLiteral("0 3")));
    QStringList lines;
    for (const auto& d : host->detailLog())
        if (d.objectId == ids[0]) lines << d.reason + QStringLiteral(": ") + d.actionTaken;
    // The old value is logged as empty and not as old2: the change is measured against the blank
    // group record. The superset match leaves room for further lines.
    EXPECT_THAT(lines, ::testing::IsSupersetOf({QStringLiteral("Group Edit: UDF(2) 'Field 2' changed from '' to 'new2'"),
                                                QStringLiteral("Group Edit: Additional image 'Van 7' Added")}));
    EXPECT_TRUE(regionLocks().isEmpty());
}

TEST_F(GroupEditTest, LocksRefuseTheWholeGroupInListOrder)
{
    auto other = otherWorkstation();
    const QString otherUser = other->OperatorName();
    const QString here = host->OperatorName();
    // Person c's credentials: the first free, the second held elsewhere.
    for (int32_t credential : {9101, 9102})
        hostDb().Execute(QStringLiteral("insert into UserCredentials (CredentialId, HostUserId) values (?, ?)"), {credential, ids[2]});
    // lines holds the refusals expected in the message, one for each refused person. arrange takes
    // the locks that stand in the way, and refusedTake makes the host turn down the take itself
    // although nobody holds a lock.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList lines;   // empty: the apply goes through
        bool refusedTake = false;
    };
    const QString inUseElsewhere = otherUser + QStringLiteral(" in use at WS-TWO");
    // Component 16 is locked by person id and 17 by credential id. It is Cy's second credential
    // that is held, so whatever the group took before reaching it has to be given back. Two held
    // persons give two lines, so the check does not stop at the first. A lock from this very
    // computer refuses too, because it was not taken by the group.
    const Case cases[] = {
        {"all free", [] {}, {}},
        {"a person held elsewhere", [&] { other->LockComponent(16, ids[1]); }, {inUseElsewhere}},
        {"a credential held elsewhere", [&] { other->LockComponent(17, 9102); },
         {QStringLiteral("Unable to obtain lock for dependent credentials of PersonID = %1").arg(ids[2])}},
        {"two refusals", [&] { other->LockComponent(16, ids[2]); other->LockComponent(16, ids[0]); },
         {inUseElsewhere, inUseElsewhere}},
        {"held from this computer", [&] { host->LockComponent(16, ids[0]); }, {here + QStringLiteral(" in use at WS-ONE")}},
        {"a take the host refuses", [] {},
         {QStringLiteral("Unable to obtain lock for PersonID = %1").arg(ids[0]),
          QStringLiteral("Unable to obtain lock for PersonID = %1").arg(ids[1]),
          QStringLiteral("Unable to obtain lock for PersonID = %1").arg(ids[2])},
         true},
    };
    auto inner = core::g_NTConnection;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, and the first one stores new2, so locks, field 2 and the
        // events are set back on each pass. arrange() has to follow, or its locks would be deleted
        // here.
        hostDb().Execute(QStringLiteral("delete from ComponentLocks"));
        hostDb().Execute(QStringLiteral("update UserDefinedFields set Value = 'old2' where FieldNo = 2"));
        hostDb().Execute(QStringLiteral("delete from HostAuditEvents"));
        c.arrange();
        // Wraps the connection for this pass; inner comes back straight after the press, so the
        // checks run on the plain host.
        auto forwarding = std::make_shared<ForwardingHost>(inner);
        if (c.refusedTake) forwarding->lockAnswer = true;
        core::g_NTConnection = forwarding;
        start(idTexts());
        type(2, QStringLiteral("new2"));
        // Taken after the window is open and filled, so a difference can come from the press
        // alone.
        const QString before = snapshot();
        boxes.clear();
        press(1);
        core::g_NTConnection = inner;
        if (c.lines.isEmpty()) {
            EXPECT_EQ(stored(ids[2], 2), QStringLiteral("new2"));
            EXPECT_THAT(events(1210), ElementsAre(QStringLiteral("0 3")));
        } else {
            ASSERT_EQ(boxes.messages().size(), 2);   // the confirmation, then the refusal
            EXPECT_EQ(boxes.messages()[1].text, text(3384) + QStringLiteral("\r\n\r\n") + c.lines.join(QStringLiteral("\r\n")));
            // The mask 0x30 cuts out the icon bits of the box style; vbExclamation is 0x30,
            // whereas vbQuestion would leave 0x20 and vbCritical 0x10.
            EXPECT_EQ(boxes.messages()[1].style & 0x30, int(ui::vbExclamation));
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(events(1210).isEmpty());
            EXPECT_TRUE(events(1212).isEmpty());
            EXPECT_TRUE(frmGroupEdit::instance().isVisible());
            EXPECT_TRUE(group().HasRecordChanged());
        }
        // Whatever the group took is given back; what others hold stays theirs.
        EXPECT_TRUE(regionLocks().isEmpty());
        // Without the unload the next start() would get the window still open and keep its group.
        frmGroupEdit::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(GroupEditTest, APersonWhoseSaveFailsIsLeftAsItWasAndNamed)
{
    // Person c's additional image cannot be linked; person b is gone before the apply.
    adodb::ProcedureFn original;
    // The real procedure is fetched before the override takes its place, so the override can hand
    // the other persons on to it.
    for (const auto& [name, fn] : host::procedures())
        if (name.compare(QLatin1String("qrv_AddAdditionalImageUserRecord"), Qt::CaseInsensitive) == 0) original = fn;
    ASSERT_TRUE(original);
    ProcedureOverride failing(QStringLiteral("qrv_AddAdditionalImageUserRecord"), [&](adodb::ProcedureCall& call) {
        // Argument 0 is the person id, so the link is refused for Cy alone and Ann's save runs
        // through the real procedure.
        if (call.arg(0).toInt() == ids[2])
            throw platform::ComError(-2147217900, QStringLiteral("refused"), QStringLiteral("test"));
        return original(call);
    });
    start(idTexts());
    frmPerson& p = group();
    type(2, QStringLiteral("new2"));
    p.MutableState().NewPhotoFile = QStringLiteral("photo.jpg");
    writeFile(p.WorkingFolder(), QStringLiteral("photo.jpg"), jpeg(Qt::red));
    controls::ListItem plate = p.lvwImageCaptions->ListItems().Item(QStringLiteral("%1K").arg(kPlaceholder));
    plate.setSubItems(2, writeFile(p.WorkingFolder(), QStringLiteral("$tempAFI-41.jpg"), jpeg(Qt::blue)));
    plate.setSmallIcon(1);
    // Deleted after the window was opened, so Bob's id is still in the group's list when OK is
    // pressed.
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where UserID = ?"), {ids[1]});
    hostDb().Execute(QStringLiteral("delete from PersonGroupsToPersons where HostUserID = ?"), {ids[1]});
    hostDb().Execute(QStringLiteral("delete from Users where HostUserId = ?"), {ids[1]});
    const int32_t imagesBefore = hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserImages")).toInt();
    boxes.clear();
    // The group's locks held while each box is read.
    QVector<int> locksAtBoxes;
    // Samples the locks at the moment a box opens; a look after the press would see just the final
    // state.
    boxes.onMessage = [&](const ui::BoxRecord&) {
        locksAtBoxes << int(regionLocks().size());
        return 0;
    };

    press(0);

    // Ann is stored; Cy is left exactly as he was, named after the apply; the window stays with its marks.
    EXPECT_EQ(stored(ids[0], 2), QStringLiteral("new2"));
    EXPECT_EQ(stored(ids[2], 2), QStringLiteral("old2"));
    EXPECT_EQ(usersColumn("PhotoID", ids[2]).toInt(), 1);
    EXPECT_EQ(usersColumn("LastUpdated", ids[2]).toDateTime().date(), QDate(2024, 3, 7));
    // Ann's photo and plate image; nothing of Cy's.
    EXPECT_EQ(hostDb().ExecuteScalar(QStringLiteral("select count(*) from UserImages")).toInt(), imagesBefore + 2);
    EXPECT_THAT(events(1212), ElementsAre(QStringLiteral("%1 Ann Able").arg(ids[0])));
    // One of three: neither the missing Bob nor the failed Cy is counted.
    EXPECT_THAT(events(1210), ElementsAre(QStringLiteral("0 1")));
    for (const auto& d : host->detailLog()) EXPECT_NE(d.objectId, ids[2]) << d.actionTaken.toStdString();
    const QStringList texts = boxes.texts();
    ASSERT_FALSE(texts.isEmpty());
    // The empty line directly before Cy shows that he is the whole list: Bob, who no longer
    // exists, is not reported in it.
    EXPECT_TRUE(texts.last().endsWith(QStringLiteral("\r\n\r\nCy Cole (ID=%1)").arg(ids[2]))) << texts.last().toStdString();
    // The confirmation, the report of Cy's failed write and the list of failed persons: none while the group
    // stays locked.
    EXPECT_GE(locksAtBoxes.size(), 3);
    // Each() also passes for an empty list, which is why the number of boxes is checked first.
    EXPECT_THAT(locksAtBoxes, ::testing::Each(0));
    EXPECT_TRUE(answers().isEmpty());
    ASSERT_TRUE(frmGroupEdit::isLoaded());
    // This was OK and not Apply: a failed person keeps the window from closing, and so p is still
    // valid here.
    EXPECT_TRUE(frmGroupEdit::instance().isVisible());
    EXPECT_TRUE(p.chkPersonFieldOverlay[2]->isChecked());
    EXPECT_TRUE(p.HasRecordChanged());
    EXPECT_TRUE(p.cmdOK[1]->isEnabled());
    EXPECT_TRUE(regionLocks().isEmpty());
}

TEST_F(GroupEditTest, ApplyThenOkAppliesTheSameValuesAgain)
{
    start(idTexts());
    frmPerson& p = group();
    type(2, QStringLiteral("new2"));
    p.MutableState().NewPhotoFile = QStringLiteral("photo.jpg");
    writeFile(p.WorkingFolder(), QStringLiteral("photo.jpg"), jpeg(Qt::green));
    // After Apply the marks stay, and so does the photo waiting to be stored, which is what the
    // second press builds on.
    press(1);
    EXPECT_TRUE(frmGroupEdit::instance().isVisible());
    EXPECT_TRUE(answers().isEmpty());
    EXPECT_TRUE(p.chkPersonFieldOverlay[2]->isChecked());
    const int32_t firstPhoto = usersColumn("PhotoID", ids[0]).toInt();
    press(0);
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("GroupEdit CLOSE")));
    // The second apply stores the photo in a new row, so the id changes although the image is the
    // same.
    EXPECT_NE(usersColumn("PhotoID", ids[0]).toInt(), firstPhoto);
    EXPECT_EQ(events(1212).size(), 6);
    EXPECT_THAT(events(1210), ElementsAre(QStringLiteral("0 3"), QStringLiteral("0 3")));
}

TEST_F(GroupEditTest, CancelEscAndTheCloseBoxAnswerCancel)
{
    // Esc is sent to a text field and not to the window, so the key has to find its way up from
    // there.
    const std::pair<const char*, std::function<void(frmGroupEdit&)>> ways[] = {
        {"Cancel", [](frmGroupEdit&) { frmGroupEdit::instance().panel().cmdCancel->click(); }},
        {"Esc", [](frmGroupEdit&) { QTest::keyClick(frmGroupEdit::instance().panel().txtPersonField[2], Qt::Key_Escape); }},
        {"close box", [](frmGroupEdit& w) { w.close(); }},
    };
    for (const auto& [name, act] : ways) {
        SCOPED_TRACE(name);
        editorParent.calls.clear();
        act(start(idTexts()));
        EXPECT_THAT(answers(), ElementsAre(QStringLiteral("GroupEdit CANCEL")));
        EXPECT_FALSE(frmGroupEdit::isLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(snapshot().count(QStringLiteral("new")), 0);
}

TEST_F(GroupEditTest, WithoutTheSaveRightTheWindowNeverShows)
{
    setRights(hostapi::HostComponentType::Person, host::operators::Rights{true, false, true, true});
    // Set to a known state, so the check below shows that a refused start leaves no busy pointer
    // behind.
    ui::SetMousePointer(ui::vbDefault);
    start(idTexts());
    EXPECT_THAT(boxes.texts(), ElementsAre(text(563)));
    EXPECT_FALSE(frmGroupEdit::isLoaded());
    EXPECT_EQ(ui::MousePointer(), int(ui::vbDefault));
    EXPECT_TRUE(editorParent.calls.isEmpty());
}

TEST_F(GroupEditTest, ASecondStartWhileOpenKeepsTheGroupBeingEdited)
{
    frmGroupEdit& first = start(idTexts());
    type(2, QStringLiteral("new2"));
    // The new list names one person, so a restart would show in the footer, the tick and the typed
    // text alike.
    frmGroupEdit& second = start({QString::number(ids[0])});
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(group().GroupEditList(), idTexts());
    EXPECT_EQ(group().lblGroupEditFooter->text(), QStringLiteral("3  Person records selected"));
    EXPECT_TRUE(group().chkPersonFieldOverlay[2]->isChecked());
    EXPECT_EQ(group().txtPersonField[2]->text(), QStringLiteral("new2"));
}

TEST_F(GroupEditTest, AScanFillsOnlyWhatGroupEditMayWriteAndAsksNothing)
{
    const QString scans = dir->filePath(QStringLiteral("scans"));
    QDir().mkpath(scans);
    host->settings().scannerFolder = scans;
    defineField(6, UDFT_AutoSequentialNumber, {}, QStringLiteral("Locker"));
    hostDb().Execute(QStringLiteral("update UserDefinedFieldSetup set Type = ? where FieldNo = 16"), {int(UDFT_UniqueText)});
    // Last name, field 2, unique field 5, automatic field 6, grid field 15, unique grid field 16.
    QJsonArray fields;
    // A scan id is the field number plus 5, so 7 means field 2 and 21 field 16; id 1 is the last
    // name.
    for (const auto& [id, value] : {std::pair{1, "Scanned"}, std::pair{7, "scan2"}, std::pair{10, "P-scan"},
                                    std::pair{11, "999"}, std::pair{20, "tab-scan"}, std::pair{21, "U-scan"}})
        fields.append(QJsonObject{{"id", id}, {"value", QString::fromLatin1(value)}});
    QFile scan(QDir(scans).filePath(QStringLiteral("licence.json")));
    ASSERT_TRUE(scan.open(QIODevice::WriteOnly));
    scan.write(QJsonDocument(QJsonObject{{"fields", fields}}).toJson());
    // Closed by hand, since scan stays in scope and text still in its buffer would be missing when
    // the panel reads the file.
    scan.close();

    start(idTexts());
    frmPerson& p = group();
    ASSERT_TRUE(p.ScannerObject());
    controls::FlexGrid& grid = *p.grdUDF[1];
    const auto cell = [&](int fieldNo, int col) { return grid.TextMatrix(frmPerson::rowOfField(grid, fieldNo), col); };
    const QString uniqueRowBefore = cell(16, frmPerson::UDFGridValueCol);
    boxes.clear();
    // Stands in for the operator: picks the first scan in the list and accepts. It is taken away
    // after the click, so that later dialogs do not run into it.
    boxes.onModal = [](QDialog* dialog) {
        dialog->findChild<QListWidget*>(QStringLiteral("lstScans"))->setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(p.cmdScan, Qt::LeftButton);
    boxes.onModal = {};

    EXPECT_TRUE(boxes.messages().isEmpty()) << "no question over the group record";
    EXPECT_EQ(p.txtPersonField[2]->text(), QStringLiteral("scan2"));
    EXPECT_TRUE(p.chkPersonFieldOverlay[2]->isChecked());
    // Field 5 was scanned as P-scan and field 6 as 999, yet both keep their markers and stay
    // unticked.
    EXPECT_EQ(p.txtPersonField[5]->text(), QStringLiteral("<Unique-text>"));
    EXPECT_FALSE(p.chkPersonFieldOverlay[5]->isChecked());
    EXPECT_EQ(p.txtPersonField[6]->text(), QStringLiteral("<Auto-sequential>"));
    EXPECT_FALSE(p.chkPersonFieldOverlay[6]->isChecked());
    EXPECT_EQ(cell(15, frmPerson::UDFGridValueCol), QStringLiteral("tab-scan"));
    EXPECT_EQ(cell(15, frmPerson::UDFGridMarkCol), QStringLiteral("X"));
    EXPECT_EQ(cell(16, frmPerson::UDFGridValueCol), uniqueRowBefore);
    EXPECT_NE(cell(16, frmPerson::UDFGridMarkCol), QStringLiteral("X"));
    EXPECT_TRUE(p.cmdOK[1]->isEnabled());

    // Whatever ticks or marks a field group edit may not write, the apply leaves it out.
    p.chkPersonFieldOverlay[5]->setChecked(true);
    p.chkPersonFieldOverlay[6]->setChecked(true);
    grid.setTextMatrix(frmPerson::rowOfField(grid, 16), frmPerson::UDFGridMarkCol, QStringLiteral("X"));
    // The marks were set past the scan's own filter, so the apply has to judge each field by its
    // type and not by its mark.
    press(0);

    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("GroupEdit CLOSE")));
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(stored(id, 2), QStringLiteral("scan2"));
        EXPECT_EQ(stored(id, 5), QStringLiteral("P"));
        // Field 6 had no value, and neither 999 nor the marker text may have been written.
        EXPECT_EQ(stored(id, 6), QString());
        EXPECT_EQ(stored(id, 15), QStringLiteral("tab-scan"));
        EXPECT_EQ(stored(id, 16), QStringLiteral("tab-old"));
    }
    EXPECT_EQ(usersColumn("LastName", ids[0]).toString(), QStringLiteral("Able"));
}

TEST_F(GroupEditTest, ATickedFieldTheOperatorMayNotEditIsNotApplied)
{
    host::operators::revokePermission(hostDb(), options.settings.operatorId, hostapi::HostPermission::GeneralTabUDFs);
    start(idTexts());
    frmPerson& p = group();
    EXPECT_FALSE(p.txtPersonField[2]->isEnabled());
    // Ticked by the program, as a scan or a handler might.
    p.txtPersonField[2]->setText(QStringLiteral("new2"));
    // A disabled field can still be ticked from code, so the tick alone must not decide what is
    // written.
    p.chkPersonFieldOverlay[2]->setChecked(true);
    setRow(15, QStringLiteral("tab-new"), true);   // the tab's own right still lets the grid apply
    // One apply has to split by right: field 2 keeps old2 while field 15 gets tab-new.
    press(0);
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(stored(id, 2), QStringLiteral("old2"));
        EXPECT_EQ(stored(id, 15), QStringLiteral("tab-new"));
    }
}

} // namespace
