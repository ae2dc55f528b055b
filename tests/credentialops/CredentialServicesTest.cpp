// The host's credential services: the keypad-code converter, activation and expiration, and the
// look-ups of keypad and VORKA codes.
#include "CredentialOpsFixture.h"

#include "host/StandInKeypadCodes.h"
#include "host/StandInSupport.h"
#include "hostapi/KeypadCodeConverter.h"
#include "hostapi/OutsideObjects.h"
#include "platform/registry/Registry.h"
#include "support/ComponentHelpers.h"

namespace {

// Exercises the keypad-code converter and the credential support object directly, without any
// window. Tests insert credentials holding a code in a chosen column, then ask the support object
// who holds it; keypad codes go through the converter first, because look-ups compare stored
// forms. Two things are shared beyond a single test object, the support clock and the registry
// settings file, and both must be put back after a change.
class CredentialServicesTest : public CredentialOpsFixture {
protected:
    void SetUp() override
    {
        CredentialOpsFixture::SetUp();
        if (HasFatalFailure()) return;
        // The support object works on a connection of its own, while the rows are inserted through
        // the host's; it sees them because both lead to the same database.
        support.setDBConnection(db->open());
        support.setNTConnection(host);
    }
    void TearDown() override
    {
        // The test clock outlives the test object, so an empty function removes it here even when
        // a test has failed halfway.
        host::SetSupportClockForTests({});
        CredentialOpsFixture::TearDown();
    }
    QString stored(const QString& code) { return converter->ToStored(code); }
    // The column name is pasted into the statement, the value is bound. IsTemplate comes before
    // the chosen column, and the bound values follow that order.
    int32_t credentialWith(const QString& column, const QVariant& value, bool isTemplate = false)
    {
        return hostDb()
            .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, IsTemplate, %1) values (5, 3, ?, ?)"
                                          " returning CredentialId").arg(column),
                           {isTemplate ? 1 : 0, value})
            .toInt();
    }

    std::shared_ptr<hostapi::KeypadCodeConverter> converter = hostapi::CreateObject<hostapi::KeypadCodeConverter>();
    host::StandInCredentialSupport support;
};

TEST_F(CredentialServicesTest, KeypadCodesAreStoredReversiblyAndNeverInClear)
{
    // Covers leading zeros, which must survive the round trip, and the longest accepted code of 16
    // digits.
    for (const char* code : {"123", "0000", "4711", "999999999999999", "1234567890123456"}) {
        SCOPED_TRACE(code);
        const QString typed = QString::fromUtf8(code);
        const QString s = stored(typed);
        EXPECT_LE(s.size(), 32);
        EXPECT_FALSE(s.contains(typed));
        EXPECT_EQ(stored(QStringLiteral(" %1 ").arg(typed)), s);   // the same form every time, trimmed
        EXPECT_EQ(converter->FromStored(s), typed);
    }
    EXPECT_NE(stored(QStringLiteral("1234")), stored(QStringLiteral("1235")));
    EXPECT_EQ(stored(QString()), QString());
    EXPECT_EQ(converter->FromStored(QString()), QString());
    // One digit more than the 16 allowed is refused with an error, not cut.
    EXPECT_NE(testsupport::errorOf([&] { stored(QStringLiteral("12345678901234567")); }), 0);

    // A garbled form, a code in clear and a form made with another site's secret read as nothing.
    const QString s = stored(QStringLiteral("4711"));
    QString garbled = s;
    // Picks a letter that is sure to differ from the last one, so the form is really changed.
    garbled[garbled.size() - 1] = garbled.back() == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(converter->FromStored(garbled), QString());
    EXPECT_EQ(converter->FromStored(QStringLiteral("4711")), QString());
    EXPECT_EQ(converter->FromStored(QStringLiteral("not base64 !")), QString());
    QTemporaryDir otherSite;
    // The secret comes from the registry settings file, so pointing to a fresh file acts as
    // another site: the old form no longer reads, and the same code gets a different form.
    Registry::setSettingsFile(otherSite.filePath(QStringLiteral("registry.ini")));
    EXPECT_EQ(converter->FromStored(s), QString());
    EXPECT_NE(stored(QStringLiteral("4711")), s);
    // The settings file applies to the whole process. The checks before this line are non-fatal so
    // that a failing one cannot skip the switch back.
    Registry::setSettingsFile(registryFile());
    EXPECT_EQ(converter->FromStored(s), QStringLiteral("4711"));
}

TEST_F(CredentialServicesTest, KeypadLookUpsCompareStoredFormsAndAnswerTheHoldingCredential)
{
    const int32_t holder = credentialWith(QStringLiteral("KPCode"), stored(QStringLiteral("2468")));
    credentialWith(QStringLiteral("KPCode"), QStringLiteral("1357"));              // a code in clear is no stored form
    credentialWith(QStringLiteral("KPCode"), stored(QStringLiteral("8642")), true); // templates hold no codes

    int32_t found = 0;
    EXPECT_TRUE(support.FindPINUser(0, 0, QStringLiteral("2468"), {}, 0, found));
    EXPECT_EQ(found, holder);
    // Reset because the hit above left the holder's id here; the misses that follow must leave it
    // at 0.
    found = 0;
    // The first argument is the credential being edited. Its own row is left out of the search, so
    // keeping its code is no conflict.
    EXPECT_FALSE(support.FindPINUser(holder, 0, QStringLiteral("2468"), {}, 0, found)) << "its own code";
    EXPECT_FALSE(support.FindPINUser(0, 0, QStringLiteral("1357"), {}, 0, found));
    EXPECT_FALSE(support.FindPINUser(0, 0, QStringLiteral("8642"), {}, 0, found));
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(support.IsGeneratedPINInUse(0, 0, QStringLiteral("2468"), {}));
    EXPECT_FALSE(support.IsGeneratedPINInUse(holder, 0, QStringLiteral("2468"), {}));
    // The row does contain 1357, but the search looks for the stored form of 1357 and so passes it
    // by.
    EXPECT_FALSE(support.IsGeneratedPINInUse(0, 0, QStringLiteral("1357"), {}));
}

TEST_F(CredentialServicesTest, ADependentVorkaCodeIsRefusedWhenAnotherCredentialHoldsIt)
{
    const int32_t holder = credentialWith(QStringLiteral("VorkaCode"), QStringLiteral("00012345"));
    credentialWith(QStringLiteral("VorkaCode"), QStringLiteral("00099999"), true);
    struct Case {
        int32_t credentialId;
        const char* code;
        int16_t expected;
    } cases[] = {
        {0, "00012345", 1},
        {holder, "00012345", 0},   // its own code
        {0, "00099999", 0},        // only a template has it
        {0, "00055555", 0},
        {0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Filled beforehand to show that a call without a conflict clears the text of an earlier
        // one.
        QString error = QStringLiteral("left over");
        EXPECT_EQ(support.CheckDependentVorkaCode(3, QString::fromUtf8(c.code), {}, 4, 0, error, c.credentialId), c.expected);
        EXPECT_EQ(error, c.expected ? QStringLiteral("The VORKA code 00012345 is already used by another credential.") : QString());
    }
    EXPECT_EQ(support.CountVorkaCodeUsers(0, 2, QStringLiteral("00012345")), 1);
    // A conflict is reported through the return value and the error text only; no message box
    // opens.
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(CredentialServicesTest, ActivationAndExpirationFollowTheClockAndTheExpirationAction)
{
    // A fixed clock lets the cases sit exactly on the limit. Both limits are inclusive: an
    // activation equal to now counts as reached, and an expiration equal to now counts as expired.
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0));
    host::SetSupportClockForTests([now] { return now; });
    const QDateTime past = now.addSecs(-1), future = now.addSecs(1), none;
    // Once expired, the action decides: 0 deactivates, 1 clears activated, 2 changes neither flag,
    // and 3 deactivates and sets the owner to -1. All four mark the task completed. With used
    // false a past expiration has no effect.
    struct Case {
        const char* name;
        QDateTime activation;
        bool used;
        QDateTime expiration;
        int16_t action;
        // The results expected after the call, not its input.
        bool completed, deactivated, activated;
        int32_t owner;
    } cases[] = {
        {"no dates", none, false, none, 0, false, false, true, 7},
        {"activation ahead", future, false, none, 0, false, false, false, 7},
        {"activation reached", now, true, future, 1, false, false, true, 7},
        {"expiry not used", past, false, past, 1, false, false, true, 7},
        {"expired, disable", past, true, past, 0, true, true, true, 7},
        {"expired, delete from controllers", past, true, now, 1, true, false, false, 7},
        {"expired, move to door group", past, true, past, 2, true, false, true, 7},
        {"expired, disable and unassign", past, true, past, 3, true, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t owner = 7;
        // Completed and activated start as the opposite of what is expected, so a call that leaves
        // them untouched fails the case.
        bool used = c.used, completed = !c.completed, deactivated = false, activated = !c.activated;
        QDateTime expiration = c.expiration, activation = c.activation;
        int16_t action = c.action;
        support.ApplyActivationAndExpiration(owner, used, expiration, action, completed, activation, deactivated, activated);
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(deactivated, c.deactivated);
        EXPECT_EQ(activated, c.activated);
        EXPECT_EQ(owner, c.owner);
    }
}

} // namespace
