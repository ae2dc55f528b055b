// Giving an unassigned credential to a person: locks, the owner written, the audit event, the refusals.
#include "CredentialMenuFixture.h"

#include "core/Locks.h"
#include "credentialops/CredentialAssignment.h"

namespace {

// Runs AssignCredentialToPerson through a table of starting situations, with a second workstation
// competing for the same person. Every case makes a fresh credential, brings about its situation,
// makes the call, and then compares the result, the stored owner, the message boxes, the audit
// event and the locks left over. The person is shared by the cases, so both workstations release
// their locks at the end of each turn.
constexpr int16_t kPersonLock = 16;

using AssignmentTest = CredentialMenuFixture;

// The members up to assignedMeanwhile describe the situation before the call, the rest what must
// be true after it.
struct AssignCase {
    const char* name;
    int32_t target;              // the new owner
    bool lockedElsewhere;        // another computer holds the person
    bool heldHere;               // this workstation's editor holds the person
    bool gone;                   // the credential row was removed
    bool assignedMeanwhile;      // another workstation gave it to someone
    bool assigned;
    int32_t owner;               // afterwards (-1: unchanged unassigned); ignored when gone
    int boxes;
    bool lockLeftHere;
};

TEST_F(AssignmentTest, TableOfAssignments)
{
    // A lock the call takes for itself is gone afterwards ("plain"), but one the editor here
    // already held must remain. A vanished credential fails without a box, while one given away
    // meanwhile shows a box and keeps its new owner, 1.
    const AssignCase cases[] = {
        {"plain", kPerson, false, false, false, false, true, kPerson, 0, false},
        {"locked by another computer", kPerson, true, false, false, false, false, -1, 1, false},
        {"held by this workstation's editor", kPerson, false, true, false, false, true, kPerson, 0, true},
        {"credential gone", kPerson, false, false, true, false, false, 0, 0, false},
        {"assigned meanwhile", kPerson, false, false, false, true, false, 1, 1, false},
        {"guest", mPublic::GuestOwnerId, false, false, false, false, true, mPublic::GuestOwnerId, 0, false},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = unassigned("Lobby card");
        auto other = otherWorkstation();
        if (c.lockedElsewhere) {
            // LockComponent answers false when it got the lock, the reverse of LockPerson below,
            // which answers true.
            ASSERT_FALSE(other->LockComponent(kPersonLock, kPerson));
        }
        if (c.heldHere) {
            ASSERT_TRUE(mPublic::LockPerson(kPerson));
        }
        if (c.gone) exec(QStringLiteral("delete from UserCredentials where CredentialId = ?"), {id});
        // Written directly to the table, behind the back of the code under test, as another
        // workstation would do it.
        if (c.assignedMeanwhile) exec(QStringLiteral("update UserCredentials set HostUserId = 1 where CredentialId = ?"), {id});
        boxes.clear();
        const int eventsBefore = eventsWith(mPublic::CredentialAssignedEvent);

        EXPECT_EQ(mPublic::AssignCredentialToPerson(id, c.target), c.assigned);

        if (!c.gone) {
            EXPECT_EQ(ownerOf(id), c.owner);
        }
        EXPECT_EQ(boxes.messages().size(), c.boxes);
        if (c.assignedMeanwhile) {
            EXPECT_EQ(boxes.messages().value(0).title, QStringLiteral("Error Assigning Credential"));
        }
        EXPECT_EQ(eventsWith(mPublic::CredentialAssignedEvent) - eventsBefore, c.assigned ? 1 : 0);
        if (c.assigned) {
            // Read only after a success, when the log is known to have an entry. The event's
            // objectName carries the new owner's id as text, such as "500".
            const auto last = host->auditEvents().constLast();
            EXPECT_EQ(last.objectId, id);
            EXPECT_EQ(last.objectName, QString::number(c.target));
            EXPECT_EQ(last.action, QStringLiteral("Assign"));
        }
        QString user, computer;
        const bool locked = host->ComponentIsLocked(kPersonLock, kPerson, user, computer);
        // Being locked is not enough: the computer's name tells whether this workstation (WS-ONE)
        // or the other one (WS-TWO) is the holder.
        EXPECT_EQ(locked && computer == QStringLiteral("WS-ONE"), c.lockLeftHere);
        EXPECT_EQ(locked && computer == QStringLiteral("WS-TWO"), c.lockedElsewhere);
        other->ReleaseAllLocks();
        host->ReleaseAllLocks();
    }
}

} // namespace
