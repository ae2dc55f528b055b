// Record locks: who holds a record decides, locks belong to the computer, and only this computer's
// locks are released from here.
#include "CoreServicesFixture.h"
#include "ForwardingHost.h"

#include "core/Locks.h"

#include <QSysInfo>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

// The component types under which the lock table files persons and credentials. The tests use them
// to find rows written by LockPerson and LockCredential, so they have to agree with the types
// those functions use.
constexpr int16_t kPerson = 16;
constexpr int16_t kCredential = 17;

// In these tests this computer is WS-ONE and the operator is Administrator. Lock rows are either
// written straight into the table or taken through a host, and the tests then look at the table to
// see what is left.
class LocksTest : public CoreServicesFixture {
protected:
    void SetUp() override
    {
        CoreServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        // Locking a credential first requires that the record exists, so one ordinary credential
        // and one template are added.
        exec(QStringLiteral("insert into UserCredentials (CredentialId, HostUserId, IsTemplate, HostDescription)"
                            " values (50, 3, 0, 'Card 50')"));
        exec(QStringLiteral("insert into UserCredentials (CredentialId, HostUserId, IsTemplate, HostDescription)"
                            " values (51, 0, 1, 'Template 51')"));
    }

    // Puts a lock in the host's table as the given holder.
    void holdLock(int16_t type, int32_t row, const QString& operatorName, const QString& computer)
    {
        // Goes past the host and gives no process, session or lease. Such a row still counts as
        // held, which is what the cases with Guard on WS-TWO rely on.
        exec(QStringLiteral("insert into ComponentLocks (ComponentID, RowID, OperatorName, WorkStationName, CodeRegion)"
                            " values (?, ?, ?, ?, '')"),
             {type, row, operatorName, computer});
    }
    std::optional<host::StandInHost::Lock> lockOf(int16_t type, int32_t row)
    {
        for (const auto& lock : host->locks())
            if (lock.componentId == type && lock.rowId == row) return lock;
        return std::nullopt;
    }
    // Routes the component's host calls through a forwarding host.
    std::shared_ptr<ForwardingHost> forward()
    {
        // Each call makes a new wrapper with its counters at zero, so a case counts only its own
        // calls. The fixture's host stays underneath and its lock table can still be read
        // directly.
        auto forwarding = std::make_shared<ForwardingHost>(host);
        core::g_NTConnection = forwarding;
        return forwarding;
    }
    // Returns empty text when every box has the right title and icon, or when there is no box.
    // Otherwise it returns the first wrong one, so that a failed comparison prints what was shown.
    QString boxTitleAndStyleOk() const
    {
        for (const auto& box : boxes.messages())
            if (box.title != QStringLiteral("Pelmark Electronics") || ui::iconOf(box.style) != ui::vbInformation)
                return box.title + QStringLiteral(" / ") + QString::number(box.style);
        return {};
    }
};

struct Holder {
    const char* operatorName;
    const char* computer;
};

// Who holds the record is looked up first. The host is asked to lock only when the person exists
// and nobody holds it; a lock of this computer is accepted as it is, and another computer's lock
// is refused with its holder named. Computer names are compared with letter case.
TEST_F(LocksTest, LockPersonFollowsWhoHoldsTheRecord)
{
    struct Case {
        const char* name;
        int32_t person;
        std::optional<Holder> holder;
        bool expected;
        bool hostAskedToLock;
        QString box;                    // expected box text, empty for none
        std::optional<Holder> after;    // the lock afterwards
    };
    const Case cases[] = {
        {"nobody holds it", 3, std::nullopt, true, true, {}, Holder{"Administrator", "WS-ONE"}},
        // Locks belong to the computer: another window or operator of this workstation holds it.
        {"this computer holds it", 4, Holder{"Clerk", "WS-ONE"}, true, false, {}, Holder{"Clerk", "WS-ONE"}},
        {"another computer holds it", 5, Holder{"Guard", "WS-TWO"}, false, false,
         host->GRS(194, QStringLiteral("Person (ID=5) is currently in-use by Guard"), QStringLiteral("WS-TWO"), {}, {}, {}, {},
                   {}, {}, {}),
         Holder{"Guard", "WS-TWO"}},
        // The same name in other letters is another computer's name.
        {"a computer named in other letters holds it", 6, Holder{"Guard", "ws-one"}, false, false,
         host->GRS(194, QStringLiteral("Person (ID=6) is currently in-use by Guard"), QStringLiteral("ws-one"), {}, {}, {}, {},
                   {}, {}, {}),
         Holder{"Guard", "ws-one"}},
        {"the person does not exist", 9999, std::nullopt, false, false,
         QStringLiteral("LockPerson: ID=9999 ") + host->GRS(197, {}, {}, {}, {}, {}, {}, {}, {}, {}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The table is not cleared between cases, because every case uses a person of its own.
        if (c.holder) holdLock(kPerson, c.person, QString::fromUtf8(c.holder->operatorName), QString::fromUtf8(c.holder->computer));
        auto forwarding = forward();

        EXPECT_EQ(mPublic::LockPerson(c.person), c.expected);

        EXPECT_EQ(forwarding->lockCalls > 0, c.hostAskedToLock);
        EXPECT_EQ(boxTexts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        EXPECT_EQ(boxTitleAndStyleOk(), QString());
        const auto lock = lockOf(kPerson, c.person);
        // Has to stop the test on a mismatch, since the expected holder is read below whenever a
        // lock exists.
        ASSERT_EQ(lock.has_value(), c.after.has_value());
        if (lock) {
            // Where this computer already held the lock, the row must still name Clerk: accepting
            // it does not rewrite it to the current operator.
            EXPECT_EQ(lock->operatorName, QString::fromUtf8(c.after->operatorName));
            EXPECT_EQ(lock->workStationName, QString::fromUtf8(c.after->computer));
        }
    }
}

// A credential is stricter than a person: a lock held by this very computer is refused too, so the
// same credential cannot be opened twice from one workstation. The template flag changes the
// wording, "Credential" against "Credential Template".
TEST_F(LocksTest, LockCredentialRefusesEveryHeldLockAndMissingRecords)
{
    struct Case {
        const char* name;
        int32_t credential;
        bool isTemplate;
        std::optional<Holder> holder;
        bool expected;
        bool hostAskedToLock;
        QString box;
    };
    const Case cases[] = {
        {"nobody holds it", 50, false, std::nullopt, true, true, {}},
        {"a template nobody holds", 51, true, std::nullopt, true, true, {}},
        // Unlike a person, a credential this computer already holds is refused.
        {"this computer holds it", 50, false, Holder{"Clerk", "WS-ONE"}, false, false,
         host->GRS(194, QStringLiteral("Credential (ID=50) is currently in-use by Clerk"), QStringLiteral("WS-ONE"), {}, {}, {},
                   {}, {}, {}, {})},
        {"another computer holds the template", 51, true, Holder{"Guard", "WS-TWO"}, false, false,
         host->GRS(194, QStringLiteral("Credential Template (ID=51) is currently in-use by Guard"), QStringLiteral("WS-TWO"),
                   {}, {}, {}, {}, {}, {}, {})},
        {"the credential does not exist", 77, false, std::nullopt, false, false,
         host->GRS(196, QStringLiteral("Credential"), QStringLiteral("77"), {}, {}, {}, {}, {}, {}, {})},
        {"the template does not exist", 78, true, std::nullopt, false, false,
         host->GRS(196, QStringLiteral("Credential Template"), QStringLiteral("78"), {}, {}, {}, {}, {}, {}, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Credentials 50 and 51 return in several cases, so a lock left by one would decide the
        // next.
        exec(QStringLiteral("delete from ComponentLocks"));
        if (c.holder)
            holdLock(kCredential, c.credential, QString::fromUtf8(c.holder->operatorName), QString::fromUtf8(c.holder->computer));
        auto forwarding = forward();

        EXPECT_EQ(mPublic::LockCredential(c.credential, c.isTemplate), c.expected);

        EXPECT_EQ(forwarding->lockCalls > 0, c.hostAskedToLock);
        EXPECT_EQ(boxTexts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        EXPECT_EQ(boxTitleAndStyleOk(), QString());
        if (c.expected) {
            const auto lock = lockOf(kCredential, c.credential);
            ASSERT_TRUE(lock.has_value());
            EXPECT_EQ(lock->workStationName, QStringLiteral("WS-ONE"));
        }
    }
}

TEST_F(LocksTest, LockComponentAnswersTheNegationOfTheHostAndShowsTheHolderOnlyWhenAsked)
{
    auto other = otherWorkstation(QStringLiteral("WS-TWO"), 2, 2);
    // The host answers in the opposite sense to mPublic: false here means that WS-TWO now has the
    // lock.
    ASSERT_FALSE(other->LockComponent(101, 0));   // the host's answer: False = taken

    struct Case {
        const char* name;
        bool showMessage;
        const char* prefix;
        QString box;
    };
    // Without a prefix message 193 names the holder alone; with one, message 194 is used and the
    // name is joined straight on. The blank at the end of "Setup is in use by " is therefore the
    // caller's to supply.
    const Case held[] = {
        {"held, no message", false, "Setup ", {}},
        {"held, no prefix", true, "", host->GRS(193, QStringLiteral("Guard"), QStringLiteral("WS-TWO"), {}, {}, {}, {}, {}, {}, {})},
        {"held, with a prefix", true, "Setup is in use by ",
         host->GRS(194, QStringLiteral("Setup is in use by Guard"), QStringLiteral("WS-TWO"), {}, {}, {}, {}, {}, {}, {})},
    };
    for (const auto& c : held) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        EXPECT_FALSE(mPublic::LockComponent(101, 0, c.showMessage, QString::fromUtf8(c.prefix)));
        EXPECT_EQ(boxTexts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
    }

    // A free record: the host answers False when it took the lock, True when it refused.
    boxes.clear();
    auto forwarding = forward();
    forwarding->lockAnswer = true;
    // The host refuses although no holder is on record. The call fails without a box even though
    // messages are asked for, as there is nobody to name.
    EXPECT_FALSE(mPublic::LockComponent(101, 7, true, {}));
    forwarding->lockAnswer = false;
    // Success is taken from the host's answer alone. The wrapper answered by itself, so this call
    // wrote no lock row.
    EXPECT_TRUE(mPublic::LockComponent(101, 7, true, {}));
    // Back to the real host, so the lock on row 8 must really appear in the table.
    forwarding->lockAnswer.reset();
    EXPECT_TRUE(mPublic::LockComponent(101, 8, true, {}));
    EXPECT_TRUE(lockOf(101, 8).has_value());
    EXPECT_EQ(boxTexts(), QStringList());
}

// The holder is looked up before anything is released. The host is asked only when the lock
// carries exactly this computer's name; the operator does not matter, so a lock of Clerk on WS-ONE
// is released while one under "ws-one" stays.
TEST_F(LocksTest, UnlockReleasesOnlyThisComputersLocks)
{
    struct Case {
        const char* name;
        std::optional<Holder> holder;
        std::optional<bool> hostAnswer;   // the host's own answer when unset
        bool releaseAsked;
        bool lockRemains;
        bool box195;
    };
    const Case cases[] = {
        {"this computer's lock", Holder{"Administrator", "WS-ONE"}, std::nullopt, true, false, false},
        {"this computer's lock taken by another operator", Holder{"Clerk", "WS-ONE"}, std::nullopt, true, false, false},
        {"another computer's lock", Holder{"Guard", "WS-TWO"}, std::nullopt, false, true, false},
        {"a lock under this name in other letters", Holder{"Guard", "ws-one"}, std::nullopt, false, true, false},
        {"no lock", std::nullopt, std::nullopt, false, false, false},
        {"the host releases nothing and answers True", Holder{"Administrator", "WS-ONE"}, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        exec(QStringLiteral("delete from ComponentLocks"));
        if (c.holder) holdLock(kPerson, 3, QString::fromUtf8(c.holder->operatorName), QString::fromUtf8(c.holder->computer));
        auto forwarding = forward();
        // An unset answer leaves the release to the real host. In the last case it is true: the
        // release is asked for, the row stays, and message 195 is shown.
        forwarding->releaseAnswer = c.hostAnswer;

        mPublic::UnlockPerson(3);

        EXPECT_EQ(forwarding->releaseCalls > 0, c.releaseAsked);
        EXPECT_EQ(lockOf(kPerson, 3).has_value(), c.lockRemains);
        EXPECT_EQ(boxTexts(), c.box195 ? QStringList{host->GRS(195, {}, {}, {}, {}, {}, {}, {}, {}, {})} : QStringList());
    }
}

TEST_F(LocksTest, TakeAndReleaseRoundTripsForPersonsCredentialsAndSetup)
{
    ASSERT_TRUE(mPublic::LockPerson(3));
    ASSERT_TRUE(mPublic::LockCredential(50, false));
    ASSERT_TRUE(mPublic::LockComponent(101, 0, true, {}));
    EXPECT_EQ(host->locks().size(), 3);

    // Another workstation sees them held by this computer.
    auto other = otherWorkstation();
    QString user, computer;
    // The second workstation reads the same lock table, so it sees the credential as held and gets
    // the holder's names through the two references.
    EXPECT_TRUE(other->ComponentIsLocked(kCredential, 50, user, computer));
    EXPECT_EQ(computer, QStringLiteral("WS-ONE"));

    mPublic::UnlockPerson(3);
    mPublic::UnlockCredential(50);
    mPublic::UnlockComponent(101, 0);
    EXPECT_TRUE(host->locks().isEmpty());
    EXPECT_EQ(boxTexts(), QStringList());
}

// HeldLock does not take the lock, it only gives it back when it goes out of scope. It must
// therefore be made after LockPerson has succeeded, as in the lambda here.
TEST_F(LocksTest, HeldLockIsReleasedOnEveryExit)
{
    auto edit = [&](bool fail) {
        ASSERT_TRUE(mPublic::LockPerson(3));
        core::HeldLock lock(kPerson, 3);
        EXPECT_TRUE(lockOf(kPerson, 3).has_value());
        // The exception leaves the lambda with the guard still active, so the lock is released
        // while the stack unwinds.
        if (fail) throw std::runtime_error("edit failed");
    };
    edit(false);
    EXPECT_FALSE(lockOf(kPerson, 3).has_value());
    EXPECT_THROW(edit(true), std::runtime_error);
    EXPECT_FALSE(lockOf(kPerson, 3).has_value());

    // dismiss() keeps the lock for an editor that holds it until it closes.
    {
        ASSERT_TRUE(mPublic::LockPerson(4));
        core::HeldLock lock(kPerson, 4);
        lock.dismiss();
    }
    EXPECT_TRUE(lockOf(kPerson, 4).has_value());
}

// The id of a process of this machine that has ended.
qint64 endedProcess()
{
    const pid_t child = ::fork();
    // The child leaves by _exit so that it runs none of the exit handlers or destructors it
    // inherited from the test process.
    if (child == 0) ::_exit(0);
    // The parent then waits for the child. Until it is waited for, an ended child keeps its
    // process id and would still look present.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A lock is taken over only when its holder is shown to be gone. A process of this machine can be
// checked directly, so one that has ended loses its lock even with a live session and a running
// lease. For a process on another machine the session decides on PostgreSQL and the lease on
// SQLite.
TEST_F(LocksTest, ALockWhoseHolderIsGoneIsTakenOverAndALiveHoldersIsNot)
{
    const bool pg = engine() == adodb::Engine::PostgreSQL;
    auto other = otherWorkstation(QStringLiteral("WS-TWO"), 2, 2);
    const QString machine = QSysInfo::machineHostName();
    // Stays a live session as long as the second workstation exists, so it can stand for a holder
    // that is still running.
    const QString liveSession = other->lockHolderSession();
    // On PostgreSQL a session shows the holder alive, on SQLite the lease it renews.
    const QDateTime leaseRunning = QDateTime::currentDateTime().addSecs(60);
    const QDateTime leaseOver = QDateTime::currentDateTime().addSecs(-1);
    struct Case {
        const char* what;
        QString computer, process, session;
        QDateTime lease;
        bool takenOver;
        QString shownComputer;   // in the refusal
    };
    const Case cases[] = {
        {"a live workstation elsewhere", "WS-TWO", "far-away/4242", liveSession, leaseRunning, false, "WS-TWO"},
        {"a process of this machine that has ended", "WS-TWO", machine + QStringLiteral("/%1").arg(endedProcess()),
         liveSession, leaseRunning, true, {}},
        {pg ? "a session the server no longer has" : "a lease that ran out", "WS-TWO", "far-away/4242",
         pg ? QStringLiteral("999999/1") : liveSession, pg ? leaseRunning : leaseOver, true, {}},
        // Two workstations without settings on one machine share the computer's name, not their locks.
        {"another live process under this computer's name", "WS-ONE",
         machine + QStringLiteral("/%1").arg(::getppid()), liveSession, leaseRunning, false,
         QStringLiteral("WS-ONE (process %1)").arg(::getppid())},
    };
    int32_t person = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted up before use, so the four cases work on persons 4 to 7 and no case meets the
        // lock of another.
        ++person;
        boxes.clear();
        // Written by hand because these cases need their own process, session and lease. The
        // process is given as machine name and process id, for example "far-away/4242".
        exec(QStringLiteral("insert into ComponentLocks (ComponentID, RowID, OperatorName, WorkStationName, CodeRegion,"
                            " HolderProcess, HolderSession, LeaseUntil) values (?, ?, 'Guard', ?, '', ?, ?, ?)"),
             {kPerson, person, c.computer, c.process, c.session, c.lease});
        // The log keeps growing over the cases, so only the difference to this count tells what
        // one case added.
        const int details = host->detailLog().size();

        EXPECT_EQ(mPublic::LockPerson(person), c.takenOver);

        const auto lock = lockOf(kPerson, person);
        ASSERT_TRUE(lock.has_value());
        if (c.takenOver) {
            EXPECT_TRUE(boxTexts().isEmpty());
            EXPECT_EQ(lock->workStationName, QStringLiteral("WS-ONE"));
            // A takeover replaces the whole identity of the holder, not just the computer's name;
            // otherwise the new lock would look abandoned to the next workstation.
            EXPECT_EQ(lock->holderProcess, host->lockHolderProcess());
            EXPECT_EQ(lock->holderSession, host->lockHolderSession());
            const auto log = host->detailLog();
            ASSERT_EQ(log.size(), details + 1);
            EXPECT_EQ(log.last().actionTaken, QStringLiteral("Lock taken over"));
            EXPECT_EQ(log.last().objectId, person);
            // The log entry names the process that lost the lock, so a takeover can be traced
            // afterwards.
            EXPECT_TRUE(log.last().objectName.contains(c.process)) << log.last().objectName.toStdString();
        } else {
            EXPECT_EQ(boxTexts(), QStringList{host->GRS(194, QStringLiteral("Person (ID=%1) is currently in-use by Guard").arg(person),
                                                        c.shownComputer, {}, {}, {}, {}, {}, {}, {})});
            EXPECT_EQ(lock->holderProcess, c.process);
            EXPECT_EQ(host->detailLog().size(), details);
        }
    }
    // The live process's lock stays when this workstation starts or stops.
    host->ReleaseAllLocks();
    // Person 7's lock carries this computer's name but belongs to the parent process, which is
    // still running. Releasing everything must go by process and not by name alone.
    EXPECT_TRUE(lockOf(kPerson, person).has_value());
    EXPECT_TRUE(lockOf(kPerson, 4).has_value());
}

TEST_F(LocksTest, ARunningHolderRenewsItsLeaseAndAReconnectedOneKeepsItsLocks)
{
    auto other = otherWorkstation(QStringLiteral("WS-TWO"), 2, 2);
    ASSERT_FALSE(other->LockComponent(kPerson, 3));
    ASSERT_FALSE(host->LockComponent(kPerson, 4));
    // Asks the table itself whether the lease of a row ends later than the given number of seconds
    // from now.
    const auto leaseRunsPast = [&](int32_t row, int seconds) {
        return hostDb()
                   .ExecuteScalar(QStringLiteral("select count(*) from ComponentLocks where RowID = ? and LeaseUntil > ?"),
                                  {row, QDateTime::currentDateTime().addSecs(seconds)})
                   .toInt() == 1;
    };
    // Puts both leases five seconds into the past, so that any lease found running afterwards must
    // have been renewed.
    exec(QStringLiteral("update ComponentLocks set LeaseUntil = ?"), {QDateTime::currentDateTime().addSecs(-5)});
    other->RenewLockLeases();
    // The renewed lease should run for its full length from now; the 30 seconds taken off leave
    // room for a slow test run.
    EXPECT_TRUE(leaseRunsPast(3, host::StandInHost::kLockLeaseSeconds - 30));
    EXPECT_FALSE(leaseRunsPast(4, 0));   // only the renewing host's own
    const QString before = other->lockHolderSession();
    // The other workstation's connection is made anew (a reconnect after a lost session).
    other->connection().Close();
    other->connection().Open(connectionString());
    if (engine() == adodb::Engine::PostgreSQL) {
        EXPECT_NE(other->lockHolderSession(), before);
        // On PostgreSQL a lock is tied to the session, and a reconnect gives a new one. The lock
        // row has to be moved to the new session, or the holder would look gone and lose its lock.
        EXPECT_EQ(lockOf(kPerson, 3)->holderSession, other->lockHolderSession());
    }
    // Still refused after the reconnect, and the row still names WS-TWO, so the lock was not taken
    // over in between.
    EXPECT_FALSE(mPublic::LockPerson(3));
    EXPECT_EQ(lockOf(kPerson, 3)->workStationName, QStringLiteral("WS-TWO"));
}

TEST_F(LocksTest, AnUnexpectedErrorIsReportedAndRefusesTheLock)
{
    // Without a connection each call runs into an error. The locking functions must turn that into
    // false, so that nobody edits a record on the strength of a lock that was not taken.
    core::g_NTConnection.reset();
    EXPECT_FALSE(mPublic::LockComponent(101, 0, true, {}));
    EXPECT_FALSE(mPublic::LockPerson(3));
    mPublic::UnlockPerson(3);   // reported, nothing else
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Function Name: mPublic.LockComponent")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Function Name: mPublic.LockPerson")));
    // The report for UnlockPerson names UnlockComponent, because the error arises in that
    // procedure and is reported there once.
    EXPECT_TRUE(texts[2].contains(QStringLiteral("Function Name: mPublic.UnlockComponent")));
    EXPECT_TRUE(host->locks().isEmpty());
}

} // namespace
