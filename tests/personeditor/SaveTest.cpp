// Saving a person: what the modes record with the host, the order in which the host hears of a save,
// every write in one transaction (a failure anywhere leaves the database and the host as they were), a new
// record whose row cannot be kept, a person removed meanwhile, the cuts, dates by the workstation's
// locale, the photo's row, the memberships, and the footer commands.
#include "PersonEditorFixture.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "core/Startup.h"
#include "core/frmShowList.h"
#include "coreservices/ForwardingHost.h"
#include "folders/mPersonFolderSupport.h"
#include "platform/controls/FlexGrid.h"
#include "setup/UdfTypes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace personeditor_test;
using namespace setup;

namespace {

// The panel's parent, acting inside the call as a host window does.
class ActingParent : public PersonEditorParent {
public:
    // The call is stored before the hook runs, so a hook that reads calls already finds the call
    // that set it off. The fourth argument is dropped; the tests compare component, id and
    // operation.
    void Callback(const QString& component, int32_t id, const QString& operation, const QString&) override
    {
        calls.append({component, id, operation});
        if (onCallback) onCallback();
    }
    QString Callback_GetTemplateName() override { return templateName; }
    void Callback_SetTemplateName(const QString& name) override { templateName = name; }
    QVector<RecordingEditorParent::Call> calls;
    // Empty unless a test sets it. Calling an empty std::function throws, hence the check in
    // Callback.
    std::function<void()> onCallback;
    QString templateName;
};

// A host that lets the test look at the database each time the host is told something.
class WatchingHost : public ForwardingHost {
public:
    using ForwardingHost::ForwardingHost;
    // The hook runs before the call is passed on, so it sees the database as it is when the panel
    // speaks to the host, before the wrapped host does anything of its own. The wrapped host still
    // gets the call, and its logs fill as usual.
    void LogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                  int32_t eventCode) override
    {
        if (onRecord) onRecord(QStringLiteral("event"));
        ForwardingHost::LogEvent(action, objectType, objectId, objectName, eventCode);
    }
    void DetailLogEvent(const QString& actionTaken, const QString& objectType, int32_t objectId, const QString& objectName,
                        const QString& reason) override
    {
        if (onRecord) onRecord(QStringLiteral("detail"));
        ForwardingHost::DetailLogEvent(actionTaken, objectType, objectId, objectName, reason);
    }
    // Gets "event" for an audit event and "detail" for a change entry, so one hook can follow the
    // order of both.
    std::function<void(const QString&)> onRecord;
};

// Another workstation's process holding SQLite's write lock on the file for a while, as a second
// workstation does while it saves.
class WriteLockHolder {
public:
    // Forks a child that takes the lock and reports over a pipe whether it got it. The constructor
    // returns only after that answer, so locked() is settled and, if true, the lock was taken
    // before the test goes on to save. The holding time starts in the child right after its
    // answer.
    WriteLockHolder(const QString& file, int holdMs)
    {
        int fds[2];
        // Without a pipe no child is started: pid_ stays -1, locked() stays false and the
        // destructor has nothing to wait for.
        if (::pipe(fds) != 0) return;
        const QByteArray path = QFile::encodeName(file);
        // The lock has to be held while the test's own thread is inside the save and cannot
        // release it. The child therefore holds it by a connection of its own and lets go by the
        // clock.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            sqlite3* db = nullptr;
            char locked = 0;
            // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would put it off until
            // the first write, and the parent would be told of a lock that nobody holds.
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
                locked = 1;
            // One byte is the whole answer: 1 for a held lock, 0 for a failed open or BEGIN. If
            // even the answer cannot be delivered, the flag is cleared and the child does not hold
            // the lock for a parent that has not heard of it.
            if (::write(fds[1], &locked, 1) != 1) locked = 0;
            if (locked) {
                ::usleep(useconds_t(holdMs) * 1000);   // the other workstation's save takes this long
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            // SQLite wants the handle closed even after a failed open, and a null handle does no
            // harm here. The child then leaves by _exit, which skips the exit handlers and static
            // destructors it inherited from the test process.
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent has closed its own writing end by now. A child that dies without answering
        // then gives end of file, read returns 0 and locked_ becomes false; with that end still
        // open the read would block for good.
        char locked = 0;
        locked_ = pid_ > 0 && ::read(fds[0], &locked, 1) == 1 && locked == 1;
        ::close(fds[0]);
    }
    // Waits for the child, so the end of the holder's scope is also the end of the lock. Checks
    // placed after the scope do not meet a busy database, even where the save gave up long before
    // the holder did.
    ~WriteLockHolder()
    {
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
    }
    bool locked() const { return locked_; }
    // A copy would wait for the same child a second time.
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

private:
    // Stays -1 when no child was started, and is -1 as well when fork fails; the destructor waits
    // only for a positive id.
    pid_t pid_ = -1;
    bool locked_ = false;
};

// Makes a file unwritable for the length of a scope, as a full disk or a read-only mount does: for root,
// whom permissions do not stop, by the file's immutable flag.
class UnwritableFile {
public:
    // The outcome is kept rather than asserted, because some file systems know no immutable flag.
    // The caller asks done() and skips its test if the file could not be changed.
    explicit UnwritableFile(const QString& file) : path_(QFile::encodeName(file)) { done_ = set(true); }
    ~UnwritableFile() { restore(); }
    bool done() const { return done_; }
    // May be called early and again by the destructor: done_ is cleared, so the second call does
    // nothing. A file that was not changed in the first place is left alone too.
    void restore()
    {
        if (done_) set(false);
        done_ = false;
    }

private:
    // Gives true only if the change took hold. Permissions serve for an ordinary user, the
    // immutable flag for root.
    bool set(bool on)
    {
        if (::geteuid() != 0) return ::chmod(path_.constData(), on ? 0444 : 0644) == 0;
        // Reading access is enough for both ioctl calls, and it is the access still granted once
        // the flag is set: an immutable file cannot be opened for writing, so the flag could not
        // be taken off again that way.
        const int fd = ::open(path_.constData(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        // The present flags are read first and one bit is changed in them, so the file's other
        // attributes survive. Where the file system does not support the call, ok turns false and
        // the flags are not written.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    QByteArray path_;
    bool done_ = false;
};

// Common ground of the tests: fourteen text fields on the general tab, of which 3 is captioned
// Badge and 10 is made a date, the group Staff with its folder Plant, Mary Smith in the group with
// badge B-1, and the template Visitors with badge T-1. Tests that change the field setup or need
// untouched state replace panel_ by a new panel.
class SaveTest : public PersonEditorTest {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function. Without this check the
        // lines below would go on with a fixture that is half built.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(photos.isValid());
        // Several tests compare the change entries word for word, so the setting for detailed
        // logging is switched on before the panel is made.
        hostDb().Execute(QStringLiteral("update MiscProperties set Value = '1' where Name = 'EnableDetailedLogging'"));
        // Fields 3 and 10 are defined again below, so the loop has to come first. The others keep
        // a caption made from their number, which is why the expected entries name 'Field 4' or
        // 'Field 7'.
        for (int n = 1; n <= 14; ++n) defineField(n, UDFT_Text);
        defineField(3, UDFT_Text, {}, QStringLiteral("Badge"));
        defineField(10, UDFT_Date, {}, QStringLiteral("Joined"));
        group = addGroup(QStringLiteral("Staff"));
        folder = addFolder(QStringLiteral("Plant"), group);
        mary = addPerson(QStringLiteral("Smith"), QStringLiteral("Mary"), {group}, {}, {{3, QStringLiteral("B-1")}});
        // Added like a person, with empty names and no group; the update below turns the row into
        // a template and gives it its name.
        templateId = addPerson(QStringLiteral(""), QStringLiteral(""), {}, {}, {{3, QStringLiteral("T-1")}});
        hostDb().Execute(QStringLiteral("update Users set IsPersonTemplate = 1, TemplateName = 'Visitors' where HostUserId = ?"),
                         {templateId});
        setRights(hostapi::HostComponentType::PersonTemplate, host::operators::Rights::all());
        // A fixed day and time, 4 May 2026 at 10:00, lets the tests compare the last-updated label
        // with an exact date.
        core::SetClockForTests([] { return QDateTime(QDate(2026, 5, 4), QTime(10, 0)); });
        // The list window outlives a single panel. It is unloaded before and after each test, so
        // that isLoaded() speaks of this test's refusals alone.
        frmShowList::Unload();
        // Made last, when fields, groups, rights and clock are in place.
        panel_ = makeActingPanel();
    }
    // Takes back what is shared by the whole process, the list window and the clock, before the
    // base class clears its own part. An empty function gives up the fixed time.
    void TearDown() override
    {
        frmShowList::Unload();
        core::SetClockForTests({});
        PersonEditorTest::TearDown();
    }
    // A panel with the recording parent and a photo folder of the test's own. Tests that assign
    // panel_ themselves go through here, or their parent callbacks would not reach parentWindow.
    std::unique_ptr<frmPerson> makeActingPanel()
    {
        auto p = makePanel();
        p->setParentForm(&parentWindow);
        p->setPhotoFolder(photos.path());
        return p;
    }
    // Sets the text from code. Tests that depend on real typing send key events with QTest
    // instead.
    void type(int fieldNo, const QString& value) { panel().txtPersonField[fieldNo]->setText(value); }
    // Index 0 holds the first name and 1 the last name; the tests use 2 for the middle name.
    void setNames(const QString& first, const QString& last)
    {
        panel().txtPersonName[0]->setText(first);
        panel().txtPersonName[1]->setText(last);
    }
    // A pending file where captures leave them: the panel's own working folder.
    QString photoFile(const QString& name, const QByteArray& bytes)
    {
        // The folder is that of the panel in use now, so a test that replaces panel_ has to do so
        // before it writes its files. The full path is returned: the certificate state takes the
        // path, the photo and signature states only the bare name.
        QFile file(QDir(panel().WorkingFolder()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return file.fileName();
    }
    // The first column of the first row, read over the host's connection and not the panel's, so a
    // write the panel has not committed does not show. With no row the result is an invalid
    // QVariant, which toInt() turns into 0 and toString() into an empty text.
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        auto rs = hostDb().Execute(sql, params);
        return rs.EOF_() ? QVariant() : rs.Fields(0);
    }
    // An empty result means either an empty value or no row at all. A test that must tell them
    // apart has to count the rows.
    QString stored(int32_t person, int fieldNo)
    {
        return scalar(QStringLiteral("select Value from UserDefinedFields where UserID = ? and FieldNo = ?"), {person, fieldNo}).toString();
    }
    // A column name cannot be bound as a parameter and is put into the statement's text, so only
    // literals from the tests belong here; the id is bound.
    QString column(const char* name, int32_t person)
    {
        return scalar(QStringLiteral("select %1 from Users where HostUserId = ?").arg(QLatin1String(name)), {person}).toString();
    }
    // Everything a save writes, as the other workstations would read it.
    QString snapshot()
    {
        // Rows are sorted in each query and the tables are parted by "--", so two snapshots are
        // equal as text exactly when the listed columns are. Images count by their id alone; the
        // test of the photo's row compares their bytes.
        QStringList out;
        for (const char* sql : {"select HostUserId, LastName, FirstName, MiddleName, Title, Suffix, PhotoID, SignatureId,"
                                " LastUpdated, TemplateName from Users order by HostUserId",
                                "select UserID, FieldNo, Value from UserDefinedFields order by UserID, FieldNo",
                                "select UserImageId from UserImages order by UserImageId",
                                "select HostUserID, CertificateType from UserCertificates order by HostUserID",
                                "select PersonGroupID, HostUserID from PersonGroupsToPersons order by PersonGroupID, HostUserID",
                                "select PersonFolderID, HostUserID from PersonFoldersToPersons order by PersonFolderID, HostUserID"}) {
            for (const QVariantList& row : hostDb().Execute(QString::fromLatin1(sql)).ReadAll()) {
                QStringList cells;
                for (const QVariant& v : row) cells << v.toString();
                out << cells.join(QLatin1Char('|'));
            }
            out << QStringLiteral("--");
        }
        return out.join(QLatin1Char('\n'));
    }
    // In the order the host received them, from the start of the test. Callers that want the
    // entries of one save note the log's size before it and take mid() from there.
    QStringList detailTexts()
    {
        QStringList texts;
        for (const auto& e : host->detailLog()) texts << e.actionTaken;
        return texts;
    }

    // A fresh panel with a new record in the group and folder, or Mary's, named Anna Berg.
    void openAnnaBerg(bool newRecord)
    {
        // A new panel per case, so that no pending file, typed value or error state of the case
        // before is carried over. The ASSERT below leaves only this helper, which is why callers
        // look at HasFatalFailure() afterwards.
        panel_ = makeActingPanel();
        if (newRecord)
            panel().AddNewPerson(group, folder);
        else
            ASSERT_TRUE(panel().LoadPerson(mary, false));
        setNames(QStringLiteral("Anna"), QStringLiteral("Berg"));
    }
    // The component's connection opened again with more keys in its connection string.
    void reopenComponent(const QString& extraKeys)
    {
        // extraKeys are appended to the connection string as they are, so they start with a
        // semicolon, as in ";BusyTimeout=100". The application role belongs to the connection and
        // has to be activated again after each opening.
        core::g_DBConnection->Close();
        core::g_DBConnection->Open(connectionString() + extraKeys);
        core::ActivateApplicationRole(*core::g_DBConnection);
    }
    // The value of the Database key is a file path under SQLite only; the tests that call this
    // skip the other engine first.
    QString databaseFile() const
    {
        return adodb::ConnectionString::parse(connectionString()).value(QStringLiteral("Database"));
    }

    QTemporaryDir photos;
    ActingParent parentWindow;
    int32_t group = 0, folder = 0, mary = 0, templateId = 0;
};

// Runs one save per kind of record and checks what it leaves with the host, the parent, the label
// and the database. The numbers 659 and 661 are text ids that text() resolves to the event's
// action; 1040, 1042, 1189 and 1190 are compared as event codes.
TEST_F(SaveTest, EachModeRecordsItsAuditEventReasonAndAnswer)
{
    struct Case {
        const char* what;
        int action;
        int code;
        const char* reason;
        const char* component;
        // Passed on to SavePerson. When it is true the parent must not be called, so that case has
        // no component to expect.
        bool unloading;
    } cases[] = {
        {"new person", 659, 1040, "Add", "Person", false},
        {"stored person", 661, 1042, "Edit", "Person", false},
        {"person made from a template", 659, 1040, "Edit", "Person", false},
        {"new template", 659, 1189, "Add", "PersonTemplate", false},
        {"stored template", 661, 1190, "Edit", "PersonTemplate", false},
        {"stored person while unloading", 661, 1042, "Edit", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel_ = makeActingPanel();
        parentWindow.calls.clear();
        const QString what = QString::fromLatin1(c.what);
        if (what == "new person" || what == "new template") {
            panel().AddNewPerson(group, 0);
            if (what == "new template") {
                // Set after AddNewPerson, which begins the record; the template state is laid over
                // the blank record before the names are typed.
                panel().MutableState().IsTemplateMode = true;
                panel().MutableState().CurrentTemplateName = QStringLiteral("Contractors");
            }
        } else {
            // The case's title picks the record: "stored template" loads the template, "stored
            // person" loads Mary, and "person made from a template" loads Mary too, but with the
            // second argument true. That case is recorded as an addition (659, 1040) while its
            // entries carry the reason Edit.
            ASSERT_TRUE(panel().LoadPerson(what.contains("template") && !what.contains("made") ? templateId : mary,
                                           what.contains("made")));
        }
        setNames(QStringLiteral("Anna"), QStringLiteral("Berg"));
        // After the first stored case Mary is already called Anna Berg, so the names alone would
        // no longer be a change. The middle name comes from the title's first ten characters:
        // "stored template" gives "stored tem".
        panel().txtPersonName[2]->setText(what.left(10));   // a change in every case
        // The host's logs run on through the cases, so each case measures from the sizes it finds.
        const int eventsBefore = host->auditEvents().size();
        const int detailsBefore = host->detailLog().size();

        ASSERT_TRUE(panel().SavePerson(c.unloading));
        const int32_t id = panel().State().CurrentHostUserId;
        ASSERT_GT(id, 0);
        if (QLatin1String(c.reason) == QLatin1String("Add")) {
            EXPECT_EQ(panel().lblIdentity->text(), QString::number(id));
        }

        const auto events = host->auditEvents();
        ASSERT_EQ(events.size(), eventsBefore + 1);
        EXPECT_EQ(events.last().action, text(c.action));
        EXPECT_EQ(events.last().objectType, "Person");
        EXPECT_EQ(events.last().objectId, id);
        // A template goes by its template name in the audit event, a person by first and last
        // name, although the object type is "Person" for both.
        EXPECT_EQ(events.last().objectName, panel().State().IsTemplateMode ? panel().State().CurrentTemplateName
                                                                           : QStringLiteral("Anna Berg"));
        EXPECT_EQ(events.last().eventCode, c.code);
        const auto details = host->detailLog();
        ASSERT_GT(details.size(), detailsBefore);
        for (int i = detailsBefore; i < details.size(); ++i) {
            EXPECT_EQ(details[i].reason, c.reason);
            EXPECT_EQ(details[i].objectType, "Person");
            EXPECT_EQ(details[i].objectId, id);
        }
        // A new record has no old values, so its first entry reads "added" instead of "changed
        // from".
        if (QLatin1String(c.reason) == QLatin1String("Add")) {
            EXPECT_EQ(details[detailsBefore].actionTaken, "LastName added");
        }
        if (c.unloading) {
            EXPECT_TRUE(parentWindow.calls.isEmpty());
        } else {
            ASSERT_EQ(parentWindow.calls.size(), 1);
            EXPECT_EQ(parentWindow.calls[0].component, c.component);
            EXPECT_EQ(parentWindow.calls[0].id, id);
            EXPECT_EQ(parentWindow.calls[0].operation, "APPLY");
        }
        EXPECT_EQ(column("FirstName", id), "Anna");
        EXPECT_FALSE(panel().HasRecordChanged());
        EXPECT_FALSE(panel().State().MadeFromTemplate);
        EXPECT_EQ(panel().lblLastUpdated->text(), QLocale().toString(QDate(2026, 5, 4), QLocale::ShortFormat));
        // The save leaves the lock on the record in place, since the panel still shows it.
        EXPECT_TRUE(personLocksHere().contains(id));
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

// Puts a name, a title, a photo, a certificate and two fields into one save, then checks two
// orders: that of the host's calls, each of which must come after the commit, and that of the
// single change entries.
TEST_F(SaveTest, TheHostHearsOfTheSaveAfterTheCommitInItsOrder)
{
    // Wraps the fixture's host instead of replacing it, so detailTexts() still finds the entries
    // in host.
    auto watching = std::make_shared<WatchingHost>(host);
    core::g_NTConnection = watching;
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    panel().txtPersonName[2]->setText(QStringLiteral("Q"));
    panel().cmbPersonName[0]->setEditText(QStringLiteral("Dr."));
    type(3, QStringLiteral("B-2"));
    type(10, QStringLiteral("7/4/2011"));
    photoFile(QStringLiteral("photo.jpg"), QByteArray(500, 'p'));
    const QString certificate = photoFile(QStringLiteral("cert.bin"), "certificate");
    panel().MutableState().NewPhotoFile = QStringLiteral("photo.jpg");
    panel().MutableState().ScannedCertificateFile = certificate;
    panel().MutableState().ScannedCertificateType = QStringLiteral("Driver's licence");

    QStringList heard;
    QString last;
    // What another workstation reads whenever the host is told something: the save is committed by then.
    const auto committedMiddleName = [&] { return column("MiddleName", mary); };
    watching->onRecord = [&](const QString& what) {
        // Calls of one kind in a row count once, so the six change entries become a single
        // "detail:Q". An event or callback among them would split the run and show up as a further
        // element.
        if (what != last) heard << what + QLatin1Char(':') + committedMiddleName();
        last = what;
    };
    parentWindow.onCallback = [&] { heard << QStringLiteral("callback:") + committedMiddleName(); };

    ASSERT_TRUE(panel().SavePerson(false));
    EXPECT_THAT(heard, ElementsAre("event:Q", "callback:Q", "detail:Q"));
    // The names come first, then the pictures, the certificate and the fields by number. The
    // date's entry keeps the form the operator typed, 7/4/2011, while the table gets 2011-07-04.
    EXPECT_THAT(detailTexts(), ElementsAre("MiddleName changed from '' to 'Q'", "NameTitle changed from '' to 'Dr.'",
                                           "Photo image was changed", "Driver's licence stored",
                                           "UDF(3) 'Badge' changed from 'B-1' to 'B-2'",
                                           "UDF(10) 'Joined' changed from '' to '7/4/2011'"));
    EXPECT_EQ(stored(mary, 10), "2011-07-04");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserCertificates where HostUserID = ? and CertificateType = ?"),
                     {mary, QStringLiteral("Driver's licence")}).toInt(), 1);
}

// Makes one step of the save fail per case, for a stored person and for a new record. Names, a
// field, a membership, a photo and a signature are pending in each run, so writes done before the
// failing step have to be undone with it.
TEST_F(SaveTest, AFailingWriteAnywhereLeavesTheDatabaseAndTheHostAsTheyWere)
{
    struct Case {
        const char* what;
        const char* reported;
    } cases[] = {
        {"photo file gone", "frmPerson.SavePerson"},
        {"image row refused", "mUserImageSupport.InsertUserImageRecord"},
        {"certificate file gone", "mPublic.SaveCertificate"},
        {"field value refused", "frmPerson.SaveUDF"},
        {"Users row refused", "frmPerson.SavePerson"},
        {"membership refused", "mPersonFolderSupport.SaveGroupFolderAccess"},
    };
    // Owns the badge DUP and the last name Taken. Only the row matters: the unique indexes made
    // below need an existing value to collide with.
    const int32_t rival = addPerson(QStringLiteral("Taken"), QStringLiteral("Name"), {}, {}, {{3, QStringLiteral("DUP")}});
    for (const Case& c : cases) {
        for (const bool newRecord : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (newRecord ? " (new record)" : " (stored person)"));
            const QString what = QString::fromLatin1(c.what);
            openAnnaBerg(newRecord);
            if (HasFatalFailure()) return;
            type(3, QStringLiteral("B-9"));
            panel().tvwGroupFolderAccess->Nodes().Item(QStringLiteral("PF%1").arg(folder)).setChecked(true);
            photoFile(QStringLiteral("photo.jpg"), QByteArray(500, 'p'));
            photoFile(QStringLiteral("signature.jpg"), QByteArray(500, 's'));
            panel().MutableState().NewPhotoFile = QStringLiteral("photo.jpg");
            panel().MutableState().NewSignatureFile = QStringLiteral("signature.jpg");

            // Lives for one run of the loop body, so the refusal ends with its case and the next
            // case meets the real procedure again.
            std::unique_ptr<ProcedureOverride> failing;
            const auto refuse = [](adodb::ProcedureCall&) -> adodb::Recordset {
                throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("refused"), QStringLiteral("test"));
            };
            // The name stays in the panel's state while the file is gone, so the loss is met
            // during the save.
            if (what == "photo file gone") QFile::remove(QDir(panel().WorkingFolder()).filePath(QStringLiteral("photo.jpg")));
            if (what == "image row refused") failing = std::make_unique<ProcedureOverride>(QStringLiteral("qrv_CreateNewUserImageRecord"), refuse);
            if (what == "certificate file gone") {
                panel().MutableState().ScannedCertificateFile = QDir(photos.path()).filePath(QStringLiteral("gone.bin"));
                panel().MutableState().ScannedCertificateType = QStringLiteral("Passport");
            }
            if (what == "membership refused") failing = std::make_unique<ProcedureOverride>(QStringLiteral("qrv_TSCopyPersonToPersonFolder"), refuse);
            // Unique indexes of the test's own make the database refuse a field value or the names.
            if (what == "field value refused") {
                // The index covers only the value DUP of field 3, which the rival alone has so
                // far. It can therefore be created without disturbing the other rows, and the
                // save's own write is the first to violate it.
                hostDb().Execute(QStringLiteral("create unique index ux_test_badge on UserDefinedFields (Value)"
                                                " where FieldNo = 3 and Value = 'DUP'"));
                type(3, QStringLiteral("DUP"));
            }
            if (what == "Users row refused") {
                hostDb().Execute(QStringLiteral("create unique index ux_test_names on Users (LastName) where LastName = 'Taken'"));
                setNames(QStringLiteral("Name"), QStringLiteral("Taken"));
            }
            // Taken after the case is arranged and right before the save, so a difference can come
            // only from the save.
            const QString before = snapshot();
            const int events = host->auditEvents().size(), details = host->detailLog().size();
            parentWindow.calls.clear();
            boxes.clear();
            QStringList transactionsAtBoxes;
            boxes.onMessage = [&](const ui::BoxRecord&) {
                // Notes how deep the transaction is whenever a box appears. Each depth must be 0:
                // a box waits for the operator, and with the transaction open the database would
                // stay locked until it is answered.
                transactionsAtBoxes << QString::number(core::g_DBConnection->TransactionDepth());
                return 0;
            };
            // The highest id before the save. A row, a field value or a lock with a higher id
            // would be a remnant of the new record that was given up.
            const int32_t createdBefore = scalar(QStringLiteral("select max(HostUserId) from Users")).toInt();

            EXPECT_FALSE(panel().SavePerson(false));

            // The hook holds a reference to a list that ends with this run, so it is taken off
            // before the list goes.
            boxes.onMessage = nullptr;
            // The test's own indexes are dropped at once, or they would refuse writes in the cases
            // that follow.
            if (what == "field value refused") hostDb().Execute(QStringLiteral("drop index ux_test_badge"));
            if (what == "Users row refused") hostDb().Execute(QStringLiteral("drop index ux_test_names"));
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(host->auditEvents().size(), events);
            EXPECT_EQ(host->detailLog().size(), details);
            EXPECT_TRUE(parentWindow.calls.isEmpty());
            // Asks only that the failing step is among the reports. That it is reported once is
            // the next test's subject.
            EXPECT_TRUE(reportedProcedures(boxes).contains(QString::fromLatin1(c.reported))) << reportedProcedures(boxes).join(", ").toStdString();
            for (const QString& depth : transactionsAtBoxes) EXPECT_EQ(depth, "0") << "a box while the transaction was open";
            // The panel keeps the typed record, unsaved.
            EXPECT_TRUE(panel().HasRecordChanged());
            EXPECT_EQ(panel().txtPersonName[0]->text(), what == "Users row refused" ? "Name" : "Anna");
            // 1 and 2 are the ids of the shared pictures the record began with. Image rows written
            // by the failed save are gone, so the panel must not have taken over their ids.
            EXPECT_EQ(panel().State().PhotoImageId, 1);
            EXPECT_EQ(panel().State().SignatureImageId, 2);
            if (newRecord) {
                // -99 is the id the panel holds for a record not yet stored. The label must show
                // the text for that state again and not an id that was rolled back.
                EXPECT_EQ(panel().State().CurrentHostUserId, -99);
                EXPECT_EQ(panel().lblIdentity->text(), text(136));
                EXPECT_EQ(scalar(QStringLiteral("select count(*) from Users where HostUserId > ?"), {createdBefore}).toInt(), 0);
                EXPECT_EQ(scalar(QStringLiteral("select count(*) from UserDefinedFields where UserID > ?"), {createdBefore}).toInt(), 0);
                for (const int32_t locked : personLocksHere()) EXPECT_LE(locked, createdBefore);
            } else {
                EXPECT_EQ(panel().State().CurrentHostUserId, mary);
            }
        }
    }
    Q_UNUSED(rival);
}

// Counts the boxes where the test above compares the data. Several fields fail together in the
// first case, and still one box has to appear.
TEST_F(SaveTest, AFailedStepIsReportedOnceAndTheSaveGoesNoFurther)
{
    // Every field value, or the memberships, cannot be written: one report of the first failed step,
    // nothing stored, the dependent credentials not tried. A new record without the field values' table
    // cannot even be made: its creation is the one report, with no lock asked for person 0.
    struct Case {
        const char* what;
        // undo is run by hand after the save, because the checks need the database whole again.
        std::function<void()> arrange, undo;
        const char* reported;
        const char* reportedForNew;
    };
    const auto refuse = [](adodb::ProcedureCall&) -> adodb::Recordset {
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("refused"), QStringLiteral("test"));
    };
    // Declared outside the table because the case's lambdas hold it by reference: arrange fills it
    // and undo empties it.
    std::unique_ptr<ProcedureOverride> failing;
    const Case cases[] = {
        {"no field value can be written",
         [&] { hostDb().Execute(QStringLiteral("alter table UserDefinedFields rename to UserDefinedFieldsAway")); },
         [&] { hostDb().Execute(QStringLiteral("alter table UserDefinedFieldsAway rename to UserDefinedFields")); },
         "frmPerson.SaveUDF", "frmPerson.CreateNewPersonRecord"},
        {"the memberships are refused",
         [&] { failing = std::make_unique<ProcedureOverride>(QStringLiteral("qrv_TSCopyPersonToPersonFolder"), refuse); },
         [&] { failing.reset(); }, "mPersonFolderSupport.SaveGroupFolderAccess", "mPersonFolderSupport.SaveGroupFolderAccess"},
    };
    for (const Case& c : cases) {
        for (const bool newRecord : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (newRecord ? " (new record)" : " (stored person)"));
            openAnnaBerg(newRecord);
            if (HasFatalFailure()) return;
            // Field 10 is a date and would not take a text such as V-10, so it is passed over.
            for (int n = 1; n <= 14; ++n)
                if (n != 10) type(n, QStringLiteral("V-%1").arg(n));
            panel().tvwGroupFolderAccess->Nodes().Item(QStringLiteral("PF%1").arg(folder)).setChecked(true);
            const QString before = snapshot();
            boxes.clear();
            c.arrange();
            EXPECT_FALSE(panel().SavePerson(false));
            // Before the checks, since snapshot() reads UserDefinedFields and would fail while the
            // table has its other name.
            c.undo();
            // The whole list is compared, so a second report, even of the same procedure, fails
            // the test.
            EXPECT_EQ(reportedProcedures(boxes), QStringList{QString::fromLatin1(newRecord ? c.reportedForNew : c.reported)});
            EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(panel().HasRecordChanged());
            if (newRecord) {
                EXPECT_EQ(panel().State().CurrentHostUserId, -99);
            }
        }
    }
}

// Lets another process hold the database while Apply is pressed. A hold of 300 ms against a
// timeout of 5000 ms means the save waits and then stores; 1500 ms against 100 ms means it gives
// up with one box, well before the lock is released.
TEST_F(SaveTest, ASaveWaitsForAnotherWorkstationsWriteUpToTheBusyTimeout)
{
    if (engine() != adodb::Engine::SQLite) GTEST_SKIP() << "PostgreSQL locks rows, not the whole database";
    struct Case {
        const char* what;
        int holdMs, timeoutMs;
        bool stores;
    } cases[] = {
        {"held for less than the timeout", 300, 5000, true},
        {"held for longer than the timeout", 1500, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopenComponent(QStringLiteral(";BusyTimeout=%1").arg(c.timeoutMs));
        panel_ = makeActingPanel();
        ASSERT_TRUE(panel().LoadPerson(mary, false));
        // W-300 and W-1500 differ from each other and from B-1, so the second case has a change to
        // save as well.
        const QString badge = QStringLiteral("W-%1").arg(c.holdMs);
        type(3, badge);
        const QString before = snapshot();
        boxes.clear();
        {
            // Spans the click only. The destructor waits until the other process is done, so the
            // reads below are not held up by the lock.
            WriteLockHolder other(databaseFile(), c.holdMs);
            ASSERT_TRUE(other.locked());
            panel().cmdApply->click();
        }
        if (c.stores) {
            EXPECT_EQ(stored(mary, 3), badge);
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
            EXPECT_FALSE(panel().HasRecordChanged());
        } else {
            EXPECT_EQ(snapshot(), before);
            ASSERT_EQ(boxes.texts().size(), 1);
            // The report has to name the cause in words the operator can act on, and the typed
            // record has to stay for another try.
            EXPECT_THAT(boxes.texts()[0].toStdString(), HasSubstr("The database is busy"));
            EXPECT_TRUE(panel().HasRecordChanged());
        }
    }
}

// Shows by way of a zero timeout that the two connections do not write at the same moment. With
// the usual waiting, an overlap could pass as a short delay.
TEST_F(SaveTest, TheHostWritesNothingOfItsOwnWhileTheSaveHoldsTheDatabase)
{
    if (engine() != adodb::Engine::SQLite) GTEST_SKIP() << "only SQLite locks the whole database for a write";
    // The host's connection gives up at once on a busy database: a write of the host's (audit event,
    // change log, lock, command set) while the save's transaction is open would fail instead of storing.
    hostDb().Close();
    hostDb().Open(connectionString() + QStringLiteral(";BusyTimeout=0"));
    // The component's connection gets no waiting time either, so an overlap fails whichever side
    // comes second.
    core::g_DBConnection->Close();
    core::g_DBConnection->Open(connectionString() + QStringLiteral(";BusyTimeout=0"));
    core::ActivateApplicationRole(*core::g_DBConnection);
    const int events = host->auditEvents().size(), details = host->detailLog().size();
    panel().AddNewPerson(group, folder);
    setNames(QStringLiteral("Anna"), QStringLiteral("Berg"));
    type(3, QStringLiteral("B-3"));
    panel().tvwGroupFolderAccess->Nodes().Item(QStringLiteral("PF%1").arg(folder)).setChecked(true);
    panel().cmdApply->click();
    const int32_t created = panel().State().CurrentHostUserId;
    ASSERT_GT(created, 0);
    // The first save made a new record and this one changes a stored record, so both ways through
    // the save are run with connections that do not wait.
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    type(3, QStringLiteral("B-4"));
    panel().cmdApply->click();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_EQ(stored(created, 3), "B-3");
    EXPECT_EQ(stored(mary, 3), "B-4");
    // One audit event for each of the two saves; a write refused for a busy database would be
    // missing here or stand in the host's error log.
    EXPECT_EQ(host->auditEvents().size(), events + 2);
    EXPECT_GT(host->detailLog().size(), details);
    EXPECT_TRUE(host->errorLog().isEmpty());
}

// The component's connection is opened while the file cannot be written, so the first Apply fails.
// Once the file is writable the next Apply must store, without the test reconnecting again.
TEST_F(SaveTest, AFileThatCouldNotBeWrittenIsWrittenAgainOnceItCan)
{
    if (engine() != adodb::Engine::SQLite) GTEST_SKIP() << "a file of the workstation's own is SQLite's";
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    type(3, QStringLiteral("R-1"));
    // While another connection of this process has the file open, SQLite would hand a reopen that
    // connection's writable descriptor: the host's connection is closed for the reconnect.
    hostDb().Close();
    UnwritableFile unwritable(databaseFile());
    if (!unwritable.done()) {
        // Opened again before the skip, so that the fixture gets its connection back.
        hostDb().Open(connectionString());
        GTEST_SKIP() << "this file system cannot make the file unwritable";
    }
    // The workstation reconnects, as after an I/O error, while the file still cannot be written.
    ASSERT_TRUE(mPublic::ReconnectDB());
    hostDb().Open(connectionString());
    boxes.clear();
    panel().cmdApply->click();
    // B-1 is Mary's badge from SetUp, so nothing of the attempt was kept, while the typed R-1
    // stays in the panel.
    EXPECT_EQ(stored(mary, 3), "B-1");
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(panel().HasRecordChanged());

    // Called by hand in the middle of the test; the destructor then finds nothing left to restore.
    unwritable.restore();
    boxes.clear();
    panel().cmdApply->click();
    EXPECT_EQ(stored(mary, 3), "R-1");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_FALSE(panel().HasRecordChanged());
}

// Ends the database session in the middle of a new person's save. The server drops the open
// transaction with the session, so the record made earlier in that save must be gone, and the
// panel has to get a working connection for the next Apply.
TEST_F(SaveTest, ASessionLostDuringANewPersonsSaveIsOneBoxAndTheNextApplyStores)
{
    if (engine() != adodb::Engine::PostgreSQL) GTEST_SKIP() << "only a server session can be ended under a save";
    panel().AddNewPerson(group, folder);
    setNames(QStringLiteral("Anna"), QStringLiteral("Berg"));
    type(3, QStringLiteral("L-1"));
    panel().tvwGroupFolderAccess->Nodes().Item(QStringLiteral("PF%1").arg(folder)).setChecked(true);
    const QString before = snapshot();
    {
        // The server ends the session while the save writes the memberships.
        ProcedureOverride ending(QStringLiteral("qrv_TSCopyPersonToPersonFolder"), [&](adodb::ProcedureCall& call) {
            // The session's id is asked on the connection that is saving, and the host's
            // connection ends it. The statement returned after that goes to the ended session, and
            // so the failure reaches the save.
            const QVariant session = call.connection.ExecuteScalar(QStringLiteral("select pg_backend_pid()"));
            hostDb().Execute(QStringLiteral("select pg_terminate_backend(?)"), {session});
            return call.connection.Execute(QStringLiteral("select 1"));
        });
        boxes.clear();
        panel().cmdApply->click();
    }
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(panel().State().CurrentHostUserId, -99);
    EXPECT_TRUE(panel().HasRecordChanged());

    boxes.clear();
    // The override has ended with its scope, so this Apply meets the real procedure. It is pressed
    // on the same panel, with the values typed before the loss.
    panel().cmdApply->click();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QStringLiteral("\n---\n")).toStdString();
    const int32_t created = panel().State().CurrentHostUserId;
    ASSERT_GT(created, 0);
    EXPECT_EQ(column("FirstName", created), "Anna");
    EXPECT_EQ(stored(created, 3), "L-1");
}

// The id of a new record exists only once its row is made, so the lock can be asked for only then.
// If it is refused, the row has to be taken back and the panel returns to the state before the
// save.
TEST_F(SaveTest, ANewRecordWhoseLockIsRefusedIsRemovedAgain)
{
    auto refusing = std::make_shared<ForwardingHost>(host);
    refusing->lockAnswer = true;   // the host answers True when it did not take the lock
    core::g_NTConnection = refusing;
    panel().AddNewPerson(group, 0);
    setNames(QStringLiteral("Anna"), QStringLiteral("Berg"));
    const QString before = snapshot();
    const int events = host->auditEvents().size();

    EXPECT_FALSE(panel().SavePerson(false));
    // Asked exactly once: a refusal ends the save and is not tried again.
    EXPECT_EQ(refusing->lockCalls, 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(panel().State().CurrentHostUserId, -99);
    EXPECT_EQ(panel().lblIdentity->text(), text(136));
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Anna");
    EXPECT_TRUE(panel().HasRecordChanged());
    EXPECT_EQ(host->auditEvents().size(), events);
    EXPECT_TRUE(parentWindow.calls.isEmpty());

    // The next Apply, with the lock given, stores the record under a new id.
    refusing->lockAnswer.reset();
    panel().cmdApply->click();
    EXPECT_GT(panel().State().CurrentHostUserId, 0);
    EXPECT_EQ(column("FirstName", panel().State().CurrentHostUserId), "Anna");
}

// The row vanishes between loading and saving. The save must neither create it anew nor leave
// field values or memberships behind for an id that no longer exists.
TEST_F(SaveTest, APersonRemovedMeanwhileIsNotStoredAgain)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    type(3, QStringLiteral("B-7"));
    // The rows that refer to the person go first and the person's own row last.
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where UserID = ?"), {mary});
    hostDb().Execute(QStringLiteral("delete from PersonGroupsToPersons where HostUserID = ?"), {mary});
    hostDb().Execute(QStringLiteral("delete from Users where HostUserId = ?"), {mary});
    const QString before = snapshot();
    const int events = host->auditEvents().size();

    EXPECT_FALSE(panel().SavePerson(false));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(host->auditEvents().size(), events);
    EXPECT_TRUE(parentWindow.calls.isEmpty());
    ASSERT_EQ(boxes.messages().size(), 1);
    // The full text is compared: the id with a blank behind it, then the text for 197.
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("ID=%1 ").arg(mary) + text(197));
}

// Persons and templates have rights of their own. The right for persons is given with one flag
// off, while SetUp granted the full rights for templates, so the same call is refused for Mary and
// accepted for the template.
TEST_F(SaveTest, SaveRightIsAskedForTheRecordsKind)
{
    setRights(hostapi::HostComponentType::Person, {true, false, true, true});
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    // Set by hand, so that the save is stopped by the question for the right and not earlier by a
    // read-only record.
    panel().MutableState().ReadOnly = false;
    setNames(QStringLiteral("Anna"), QStringLiteral("Berg"));
    const QString before = snapshot();
    EXPECT_FALSE(panel().SavePerson(false));
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, text(563));

    // A template asks the template right, which is granted.
    boxes.clear();
    ASSERT_TRUE(panel().LoadPerson(templateId, false)) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(panel().SavePerson(false));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Covers the limits of title and suffix, a field whose row is missing, and an untouched value with
// an apostrophe.
TEST_F(SaveTest, ValuesAreCutToTheirColumnsAndStoredWithoutARowToo)
{
    // The doubled quote is SQL's way to write one apostrophe; the stored value is it's. It is set
    // before the record is loaded, so it counts as the old value.
    hostDb().Execute(QStringLiteral("update UserDefinedFields set Value = 'it''s' where UserID = ? and FieldNo = 5"), {mary});
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    const QString longTitle = QString(40, QLatin1Char('t'));
    panel().cmbPersonName[0]->setEditText(longTitle);
    panel().cmbPersonName[1]->setEditText(QStringLiteral(" Jr. ") + QString(35, QLatin1Char('s')));
    // Deleted after loading, so the save finds no row to update for field 7 and has to insert one.
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where UserID = ? and FieldNo = 7"), {mary});
    type(7, QStringLiteral("no row before"));

    ASSERT_TRUE(panel().SavePerson(false));
    EXPECT_EQ(column("Title", mary), QString(32, QLatin1Char('t')));
    // Cut first, trimmed afterwards. The typed suffix has 5 + 35 = 40 characters; 32 are kept, the
    // leading blank among them, and trimming leaves 31. Trimming first would keep one more s.
    EXPECT_EQ(column("Suffix", mary), (QStringLiteral(" Jr. ") + QString(35, QLatin1Char('s'))).left(32).trimmed());
    EXPECT_EQ(stored(mary, 7), "no row before");
    EXPECT_TRUE(detailTexts().contains("UDF(7) 'Field 7' changed from '' to 'no row before'"));
    // The entry names the title as stored, 32 characters, not the 40 that were typed.
    EXPECT_TRUE(detailTexts().contains(QStringLiteral("NameTitle changed from '' to '%1'").arg(QString(32, QLatin1Char('t')))));
    // A value nobody changed makes no entry, an apostrophe in it notwithstanding.
    EXPECT_FALSE(detailTexts().join(' ').contains("UDF(3)"));
    EXPECT_FALSE(detailTexts().join(' ').contains("UDF(5)"));
    EXPECT_EQ(stored(mary, 5), "it's");
}

// The typed text is read by the default locale and stored in one fixed form. 7/4/2011 is 4 July
// for the United States and 7 April for the United Kingdom, so the same text gives 2011-07-04 and
// 2011-04-07.
TEST_F(SaveTest, ADateIsStoredByTheWorkstationsOrderOfDayAndMonth)
{
    struct Case {
        QLocale locale;
        const char* typed;
        const char* stored;
        // Shown with two digits for day and month and four for the year, whatever was typed:
        // 7.4.11 comes back as 07.04.2011, and a date typed as 2011-07-04 returns in the locale's
        // own order.
        const char* shown;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "7/4/2011", "2011-07-04", "07/04/2011"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "7/4/2011", "2011-04-07", "07/04/2011"},
        {QLocale(QLocale::German, QLocale::Germany), "7.4.11", "2011-04-07", "07.04.2011"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2011-07-04", "2011-07-04", "07/04/2011"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/31/1925", "1925-12-31", "12/31/1925"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set before the panel is made, so the panel works with the case's locale from the start.
        QLocale::setDefault(c.locale);
        panel_ = makeActingPanel();
        ASSERT_TRUE(panel().LoadPerson(mary, false));
        type(10, QString::fromLatin1(c.typed));
        ASSERT_TRUE(panel().VerifyRequiredPersonData());
        ASSERT_TRUE(panel().SavePerson(false));
        EXPECT_EQ(stored(mary, 10), c.stored);
        // Shown again as stored.
        ASSERT_TRUE(panel().LoadPerson(mary, false));
        EXPECT_EQ(panel().txtPersonField[10]->text(), c.shown);
    }
}

// Pictures 1 and 2 are shared between records, so a new photo must not be written over them. The
// first photo gets a row for Mary alone, and later photos go into that same row.
TEST_F(SaveTest, ANewPhotoTakesARowOfItsOwnAndAnOwnRowIsOverwrittenInPlace)
{
    // The bytes are kept for the end of the test, as equal ids would not reveal a shared picture
    // that was overwritten.
    const QByteArray shared1 = scalar(QStringLiteral("select Image from UserImages where UserImageId = 1")).toByteArray();
    const QByteArray shared2 = scalar(QStringLiteral("select Image from UserImages where UserImageId = 2")).toByteArray();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    photoFile(QStringLiteral("photo.jpg"), QByteArray(500, '1'));
    panel().MutableState().NewPhotoFile = QStringLiteral("photo.jpg");
    ASSERT_TRUE(panel().SavePerson(false));
    const int32_t own = column("PhotoID", mary).toInt();
    // Higher than both shared ids, so the row is a new one. The signature was not touched and
    // still points to picture 2.
    EXPECT_GT(own, 2);
    EXPECT_EQ(panel().State().PhotoImageId, own);
    EXPECT_EQ(column("SignatureId", mary).toInt(), 2);

    // The same pending file saved again, then a new one: always the same row.
    photoFile(QStringLiteral("photo.jpg"), QByteArray(500, '2'));
    ASSERT_TRUE(panel().SavePerson(false));
    EXPECT_EQ(column("PhotoID", mary).toInt(), own);
    EXPECT_EQ(scalar(QStringLiteral("select Image from UserImages where UserImageId = ?"), {own}).toByteArray(), QByteArray(500, '2'));

    // No photo chosen: the shared picture again, without an entry.
    panel().MutableState().NewPhotoFile.clear();
    // The pending file is cleared and the id put back to 1, which is the state of a record without
    // a photo of its own.
    panel().MutableState().PhotoImageId = 1;
    const int entries = host->detailLog().size();
    ASSERT_TRUE(panel().SavePerson(false));
    EXPECT_EQ(column("PhotoID", mary).toInt(), 1);
    EXPECT_EQ(host->detailLog().size(), entries);
    EXPECT_EQ(scalar(QStringLiteral("select Image from UserImages where UserImageId = 1")).toByteArray(), shared1);
    EXPECT_EQ(scalar(QStringLiteral("select Image from UserImages where UserImageId = 2")).toByteArray(), shared2);
}

// Nodes are keyed by kind and id, PG for a group and PF for a folder. An ordinary save writes the
// tree's checks as they stand; group edit writes only nodes in bold, the mark for a changed one.
TEST_F(SaveTest, MembershipsFollowTheTreeAndGroupEditWritesOnlyMarkedNodes)
{
    const int32_t sub = addFolder(QStringLiteral("Shift"), group, folder);
    const int32_t other = addGroup(QStringLiteral("Day Visitors"));
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    auto& nodes = panel().tvwGroupFolderAccess->Nodes();
    nodes.Item(QStringLiteral("PG%1").arg(group)).setChecked(false);
    nodes.Item(QStringLiteral("PG%1").arg(other)).setChecked(true);
    nodes.Item(QStringLiteral("PF%1").arg(sub)).setChecked(true);
    ASSERT_TRUE(panel().SavePerson(false));
    // Table and column are put into the text, as names cannot be bound; the ids come sorted, so
    // the lists compare directly.
    const auto members = [&](const char* table, const char* column) {
        QVector<int32_t> ids;
        for (const auto& row : hostDb().Execute(QStringLiteral("select %1 from %2 where HostUserID = ? order by %1")
                                                    .arg(QLatin1String(column), QLatin1String(table)), {mary}).ReadAll())
            ids << row[0].toInt();
        return ids;
    };
    // Staff is gone and Day Visitors has come. Group 1 is in the list though the test does not
    // touch its node. The folder Shift is stored although its group Staff is unchecked.
    EXPECT_EQ(members("PersonGroupsToPersons", "PersonGroupID"), (QVector<int32_t>{1, other}));
    EXPECT_EQ(members("PersonFoldersToPersons", "PersonFolderID"), (QVector<int32_t>{sub}));

    // Group edit: only the nodes marked changed are written; the others keep the person's own state.
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    // Three nodes, three outcomes: Day Visitors is unchecked but not bold and stays a membership,
    // Shift is unchecked and bold and is removed, Plant is checked and bold and is added.
    nodes.Item(QStringLiteral("PG%1").arg(other)).setChecked(false);   // unmarked: left alone
    nodes.Item(QStringLiteral("PF%1").arg(sub)).setChecked(false);
    nodes.Item(QStringLiteral("PF%1").arg(sub)).setBold(true);
    nodes.Item(QStringLiteral("PF%1").arg(folder)).setChecked(true);
    nodes.Item(QStringLiteral("PF%1").arg(folder)).setBold(true);
    // Called directly with true as the last argument, for group edit, so that the tree alone is
    // tested and the rest of the save stays out of it.
    mPersonFolderSupport::SaveGroupFolderAccess(*panel().tvwGroupFolderAccess, mary, true);
    EXPECT_EQ(members("PersonGroupsToPersons", "PersonGroupID"), (QVector<int32_t>{1, other}));
    EXPECT_EQ(members("PersonFoldersToPersons", "PersonFolderID"), (QVector<int32_t>{folder}));
}

// Follows one panel through an Apply that stores, one that is refused, the corrected one and that
// of a new record.
TEST_F(SaveTest, ApplyStoresAndShowsTheRecordAgainOrKeepsTheTypedValues)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    setNames(QStringLiteral(" Marie "), QStringLiteral("Smith"));
    type(3, QStringLiteral("B-5"));
    EXPECT_TRUE(panel().cmdApply->isEnabled());
    panel().cmdApply->click();
    EXPECT_EQ(column("FirstName", mary), "Marie");
    EXPECT_EQ(stored(mary, 3), "B-5");
    EXPECT_FALSE(panel().HasRecordChanged());
    EXPECT_EQ(panel().txtPersonName[0]->text(), "Marie");
    EXPECT_EQ(panel().lblLastUpdated->text(), QLocale().toString(QDate(2026, 5, 4), QLocale::ShortFormat));
    EXPECT_EQ(parentWindow.calls.size(), 1);

    // A refused check stores nothing and keeps what was typed.
    defineField(4, UDFT_Numeric);
    type(4, QStringLiteral("four"));
    type(3, QStringLiteral("B-6"));
    panel().cmdApply->click();
    EXPECT_EQ(stored(mary, 3), "B-5");
    EXPECT_EQ(panel().txtPersonField[3]->text(), "B-6");
    EXPECT_TRUE(panel().HasRecordChanged());
    EXPECT_TRUE(frmShowList::isLoaded());
    // Still the one call from the first Apply: a refused Apply does not tell the parent anything.
    EXPECT_EQ(parentWindow.calls.size(), 1);

    // Corrected, the entries compare against what was stored, not against the refused values.
    type(4, QStringLiteral("4"));
    const int entries = host->detailLog().size();
    panel().cmdApply->click();
    EXPECT_EQ(stored(mary, 3), "B-6");
    // The old badge is B-5, the last value stored. B-6 was typed before the refusal and must not
    // have become the value to compare with.
    EXPECT_THAT(detailTexts().mid(entries), ElementsAre("UDF(3) 'Badge' changed from 'B-5' to 'B-6'",
                                                        "UDF(4) 'Field 4' changed from '' to '4'"));

    // A new record applied gets its id and is shown again as stored.
    panel().AddNewPerson(group, 0);
    setNames(QStringLiteral("New"), QStringLiteral("Person"));
    panel().cmdApply->click();
    const int32_t created = panel().State().CurrentHostUserId;
    EXPECT_GT(created, 0);
    EXPECT_EQ(panel().lblIdentity->text(), QString::number(created));
    EXPECT_EQ(column("LastName", created), "Person");
    EXPECT_FALSE(panel().HasRecordChanged());
}

TEST_F(SaveTest, HelpAndTheDialogButtons)
{
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    panel().CmdHelp_Click();
    panel().MutableState().IsGroupEditMode = true;
    panel().CmdHelp_Click();
    panel().MutableState().IsGroupEditMode = false;
    panel().EnterDesignMode();
    panel().CmdHelp_Click();
    // Three calls, but two contexts in the order the host got them.
    EXPECT_EQ(host->helpContexts(), (QVector<int32_t>{104, 377}));
    panel().ExitDesignMode();

    // The template window's OK stores under the trimmed name and asks to close; its Apply leaves it open.
    ASSERT_TRUE(panel().LoadPerson(templateId, false));
    parentWindow.templateName = QStringLiteral("  Night shift ");
    parentWindow.calls.clear();
    type(3, QStringLiteral("T-2"));
    // Index 1 stores and leaves the window open, so APPLY is the one call. The parent supplies the
    // name, and its outer blanks are dropped before it is stored.
    panel().CmdOK_Click(1);
    EXPECT_EQ(column("TemplateName", templateId), "Night shift");
    EXPECT_EQ(stored(templateId, 3), "T-2");
    ASSERT_EQ(parentWindow.calls.size(), 1);
    EXPECT_EQ(parentWindow.calls[0].operation, "APPLY");
    // The window stays without a reload; what was stored is the old value of the next save.
    const int entries = host->detailLog().size();
    // Index 0 stores again and then asks to close, so two calls join the first: APPLY and, as the
    // third of all, CLOSE.
    panel().CmdOK_Click(0);
    EXPECT_EQ(host->detailLog().size(), entries);
    ASSERT_EQ(parentWindow.calls.size(), 3);
    EXPECT_EQ(parentWindow.calls[2].component, "PersonTemplate");
    EXPECT_EQ(parentWindow.calls[2].id, templateId);
    EXPECT_EQ(parentWindow.calls[2].operation, "CLOSE");
}

// Fields above 14 live in grids, one per tab. The test replaces their setup by two fields on tab 2
// and one on tab 4, and checks cutting, dates, missing rows and the order of the entries there.
TEST_F(SaveTest, TheFurtherTabsAreStoredAndLoggedInGridOrderAfterTheGeneralTab)
{
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where FieldNo > 14"));
    hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > 14"));
    hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Tab) values"
                                    " (15, 'Locker', -1, 2), (16, 'Expires', 7, 2), (17, 'Desk', -1, 4)"));
    // Mary has a row for the locker only.
    hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, 15, 'L-1')"), {mary});
    // Made again so that its grids are built from the fields just defined.
    panel_ = makeActingPanel();
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    controls::FlexGrid& tab2 = *panel().grdUDF[2];
    controls::FlexGrid& tab4 = *panel().grdUDF[4];
    // A field's row in the grid is looked up by its number. Column 3 holds the value and column 0
    // the mark that group edit goes by.
    const auto row = [](controls::FlexGrid& grid, int field) { return frmPerson::rowOfField(grid, field); };
    type(3, QStringLiteral("B-2"));
    tab2.setTextMatrix(row(tab2, 15), 3, QString(60, QLatin1Char('L')));
    tab2.setTextMatrix(row(tab2, 16), 3, QStringLiteral("7/4/2011"));
    tab4.setTextMatrix(row(tab4, 17), 3, QStringLiteral("D-9"));
    const int entries = host->detailLog().size();

    ASSERT_TRUE(panel().SavePerson(false));
    // 60 characters typed, 50 kept, and the change entry below shows the same 50.
    EXPECT_EQ(stored(mary, 15), QString(50, QLatin1Char('L')));
    EXPECT_EQ(stored(mary, 16), "2011-07-04");
    EXPECT_EQ(stored(mary, 17), "D-9");
    // The general tab's field comes first, then tab 2 with 15 and 16, then tab 4 with 17. Fields
    // 16 and 17 had no row, so their old value is empty.
    EXPECT_THAT(detailTexts().mid(entries),
                ElementsAre("UDF(3) 'Badge' changed from 'B-1' to 'B-2'",
                            QStringLiteral("UDF(15) 'Locker' changed from 'L-1' to '%1'").arg(QString(50, QLatin1Char('L'))),
                            "UDF(16) 'Expires' changed from '' to '7/4/2011'", "UDF(17) 'Desk' changed from '' to 'D-9'"));
    // What was stored is the old value of the next save.
    EXPECT_EQ(panel().InitialUDFGridValue(4, 17), "D-9");

    // Group edit stores the marked rows only.
    panel().MutableState().IsGroupEditMode = true;
    // Changed but not marked, so the stored D-9 stays; the locker's row gets its X below and is
    // written.
    tab4.setTextMatrix(row(tab4, 17), 3, QStringLiteral("D-1"));
    tab2.setTextMatrix(row(tab2, 15), 3, QStringLiteral("L-3"));
    tab2.setTextMatrix(row(tab2, 15), 0, QStringLiteral("X"));
    ASSERT_TRUE(panel().SavePerson(false));
    EXPECT_EQ(stored(mary, 15), "L-3");
    EXPECT_EQ(stored(mary, 17), "D-9");
}

// Texts that were stored before a field became a date are kept as long as nobody edits them. Once
// edited they have to pass as dates like other input.
TEST_F(SaveTest, ADateFieldsStoredTextThatIsNoDateIsKeptUntilTheOperatorReplacesIt)
{
    // Texts from before the fields became date fields: one that is no date at all, and one in an older
    // form that a day-first workstation would read as another day.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    hostDb().Execute(QStringLiteral("delete from UserDefinedFields where FieldNo > 14"));
    hostDb().Execute(QStringLiteral("delete from UserDefinedFieldSetup where FieldNo > 14"));
    hostDb().Execute(QStringLiteral("insert into UserDefinedFieldSetup (FieldNo, caption, Type, Tab) values (15, 'Expires', 7, 2)"));
    hostDb().Execute(QStringLiteral("update UserDefinedFields set Value = 'soon (ask HR)' where UserID = ? and FieldNo = 10"), {mary});
    hostDb().Execute(QStringLiteral("insert into UserDefinedFields (UserID, FieldNo, Value) values (?, 15, '7/4/2011')"), {mary});
    panel_ = makeActingPanel();
    // The container is shown because this test works with real key and mouse events.
    container->show();
    controls::FlexGrid& tab2 = *panel().grdUDF[2];
    const auto expires = [&]() -> QString { return tab2.TextMatrix(frmPerson::rowOfField(tab2, 15), 3); };
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    EXPECT_EQ(panel().txtPersonField[10]->text(), "soon (ask HR)");
    EXPECT_EQ(expires(), "7/4/2011");

    // An Apply of another field keeps both as stored, unrefused and unlogged.
    int entries = host->detailLog().size();
    // The key is added behind the loaded B-1, which makes B-12.
    QTest::keyClicks(panel().txtPersonField[3], QStringLiteral("2"));
    QTest::mouseClick(panel().cmdApply, Qt::LeftButton);
    EXPECT_FALSE(frmShowList::isLoaded());
    EXPECT_EQ(stored(mary, 3), "B-12");
    EXPECT_EQ(stored(mary, 10), "soon (ask HR)");
    // Read day first, this text would be 7 April and be stored as 2011-04-07. It stays as it was,
    // since the operator did not touch the field.
    EXPECT_EQ(stored(mary, 15), "7/4/2011");
    EXPECT_THAT(detailTexts().mid(entries), ElementsAre("UDF(3) 'Badge' changed from 'B-1' to 'B-12'"));
    EXPECT_EQ(panel().txtPersonField[10]->text(), "soon (ask HR)");
    EXPECT_EQ(expires(), "7/4/2011");

    // Edited into another text that is no date: refused like any other, nothing stored.
    panel().txtPersonField[10]->selectAll();
    // The whole text was selected, so the keys replace it instead of being added to it.
    QTest::keyClicks(panel().txtPersonField[10], QStringLiteral("soon"));
    QTest::mouseClick(panel().cmdApply, Qt::LeftButton);
    EXPECT_TRUE(frmShowList::isLoaded());
    EXPECT_EQ(stored(mary, 10), "soon (ask HR)");

    // Replaced by dates: stored as dates, each entry naming the text it replaced.
    frmShowList::Unload();
    // Loading again drops the refused "soon", so the next entry compares with the text in the
    // table.
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    panel().txtPersonField[10]->selectAll();
    QTest::keyClicks(panel().txtPersonField[10], QStringLiteral("31/1/2027"));
    // Day first, this is 1 February 2028: stored as 2028-02-01 and named 01/02/2028 in the entry.
    tab2.setTextMatrix(frmPerson::rowOfField(tab2, 15), 3, QStringLiteral("1/2/2028"));
    entries = host->detailLog().size();
    QTest::mouseClick(panel().cmdApply, Qt::LeftButton);
    EXPECT_EQ(stored(mary, 10), "2027-01-31");
    EXPECT_EQ(stored(mary, 15), "2028-02-01");
    EXPECT_THAT(detailTexts().mid(entries), ElementsAre("UDF(10) 'Joined' changed from 'soon (ask HR)' to '31/01/2027'",
                                                        "UDF(15) 'Expires' changed from '7/4/2011' to '01/02/2028'"));
}

// Uses one panel for Mary and then for a new person. If Mary's values were still the ones to
// compare with, the badge B-1 would seem unchanged and make no entry, while the empty field 8
// would seem changed from CC-7.
TEST_F(SaveTest, ANewPersonsEntriesCompareAgainstTheBlankRecordNotThePersonShownBefore)
{
    defineField(8, UDFT_Text, {}, QStringLiteral("Cost Center"));
    hostDb().Execute(QStringLiteral("update UserDefinedFields set Value = 'CC-7' where UserID = ? and FieldNo = 8"), {mary});
    ASSERT_TRUE(panel().LoadPerson(mary, false));
    ASSERT_EQ(panel().txtPersonField[8]->text(), "CC-7");

    panel().AddNewPerson(group, 0);
    setNames(QStringLiteral("New"), QStringLiteral("Person"));
    QTest::keyClicks(panel().txtPersonField[3], QStringLiteral("B-1"));   // the value Mary holds
    const int entries = host->detailLog().size();
    QTest::mouseClick(panel().cmdApply, Qt::LeftButton);
    const int32_t created = panel().State().CurrentHostUserId;
    ASSERT_GT(created, 0);
    QStringList udfEntries;
    // Entries for the names are left out; only those for fields matter here.
    for (const QString& t : detailTexts().mid(entries))
        if (t.startsWith(QLatin1String("UDF("))) udfEntries << t;
    // The untouched empty field makes no entry; the typed value does.
    EXPECT_THAT(udfEntries, ElementsAre("UDF(3) 'Badge' added"));
}

} // namespace
