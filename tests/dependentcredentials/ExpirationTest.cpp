// Expiration dates taken from a person's date field, and what reaches the host only once the writes have
// committed.
#include "DependentCredentialsFixture.h"

#include "person/UdfDependentCredentials.h"
#include "support/ComponentHelpers.h"

#include <QLocale>

namespace {

using Pairs = QVector<std::pair<int32_t, int32_t>>;

// Each test fills the person's date field and credential rows, runs the update in a transaction
// and then reads the credential columns, the change log, the host's batches and the schedule
// refreshes. The update writes rows and log entries while the transaction is open, but the host
// hears of them only after the commit, so work and commit come before the checks on the host. The
// fixture's clock stands at noon on 1 June 2025, which decides whether a date counts as passed.
class ExpirationTest : public DependentCredentialsFixture {
protected:
    // The defaults give the last minute of the day, because a date in the field lets the
    // credential run through that day: "2025-12-31" is stored as 31 December 2025 23:59. The date
    // used when the field gives none has midnight instead, so those cases pass 0, 0.
    static QDateTime at(int y, int m, int d, int h = 23, int min = 59) { return QDateTime(QDate(y, m, d), QTime(h, min)); }
    QDateTime expirationOf(int32_t id)
    {
        // A null column becomes an invalid QDateTime, which equals no real date, so a missing
        // expiration cannot pass for an expected one.
        const QVariant v = column(id, "HostExpirationDate");
        return v.isNull() ? QDateTime() : v.toDateTime();
    }
};

TEST_F(ExpirationTest, TheDateFieldGivesTheExpirationAndTheActivationIsRecomputed)
{
    // The change log writes the dates as the workstation does.
    const QLocale before;
    // The expected log texts, such as '9/30/25 11:59 PM', depend on the default locale, which is
    // shared by the whole process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The guard puts the locale back even when the ASSERT in the loop leaves the test early.
    core::OnExit restore([&] { QLocale::setDefault(before); });
    // A date is written when it differs from the stored one or when Force is set, but logged only
    // when it differs: the forced equal date is written with no entry. The two past dates show the
    // expiration functions apart: 0 keeps HostIsActivated and sets fDeactivated, 1 clears
    // HostIsActivated and leaves fDeactivated alone.
    struct Case {
        const char* name;
        const char* fieldValue;
        QVariant stored;
        bool force;
        int16_t function;
        bool written;
        QDateTime expected;
        bool activated, taskCompleted, deactivated;
        const char* logged;   // the change-log entry, nullptr for none
    } cases[] = {
        {"a new date", "2025-12-31", QVariant(at(2025, 9, 30)), false, 0, true, at(2025, 12, 31), true, false, false,
         "CredentialExpirationDate changed from '9/30/25 11:59 PM' to '12/31/25 11:59 PM'"},
        {"no stored date differs from any", "2025-12-31", QVariant(QMetaType(QMetaType::QDateTime)), false, 0, true,
         at(2025, 12, 31), true, false, false, "CredentialExpirationDate changed from '' to '12/31/25 11:59 PM'"},
        {"the same date", "2025-12-31", QVariant(at(2025, 12, 31)), false, 0, false, at(2025, 12, 31), true, false, false,
         nullptr},
        {"the same date with Force", "2025-12-31", QVariant(at(2025, 12, 31)), true, 0, true, at(2025, 12, 31), true, false,
         false, nullptr},
        // 1 January 2000 has passed: the expiration action runs.
        {"an empty field, disable", "", QVariant(at(2025, 12, 31)), false, 0, true, at(2000, 1, 1, 0, 0), true, true, true,
         "CredentialExpirationDate changed from '12/31/25 11:59 PM' to '1/1/00'"},
        {"no date in the field, delete from the controllers", "someday", QVariant(at(2025, 12, 31)), false, 1, true,
         at(2000, 1, 1, 0, 0), false, true, false,
         "CredentialExpirationDate changed from '12/31/25 11:59 PM' to '1/1/00'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The update covers the person's credentials together, so a row left by an earlier case
        // could add batches and log entries to this one.
        exec(QStringLiteral("delete from UserCredentials"));
        boxes.clear();
        setValue(kDateField, QString::fromUtf8(c.fieldValue));
        // No card-data fields are mapped, so what is logged and sent comes from the expiration
        // alone.
        const int32_t id = addCredential({.cardData = {}, .vorka = {}, .expirationUdf = kDateField, .expiration = c.stored,
                                          .expirationFunction = c.function});
        // The host keeps its batches and refreshes through the whole loop, so each case compares
        // the growth and not the totals.
        const auto batchesBefore = host->batches().size();
        const int refreshesBefore = scheduleRefreshes();
        {
            PersonLogger logger;
            inTransaction([&] { mPublic::UpdateUDFDependentCredentials(logger, kPerson, c.force, 0); });
            EXPECT_EQ(entries(logger), c.logged ? QStringList{QString::fromUtf8(c.logged)} : QStringList());
        }
        EXPECT_EQ(expirationOf(id), c.expected);
        EXPECT_EQ(column(id, "HostIsActivated").toInt() != 0, c.activated);
        EXPECT_EQ(column(id, "HostExpirationTaskCompleted").toInt() != 0, c.taskCompleted);
        EXPECT_EQ(column(id, "fDeactivated").toInt() != 0, c.deactivated);
        // An active credential goes to its controllers; the scheduler hears of every date written.
        const auto batches = host->batches();
        // The disabled credential still counts as active and is sent, while the one deleted from
        // the controllers adds no batch. This is an ASSERT because last() below needs a batch to
        // exist.
        ASSERT_EQ(batches.size(), batchesBefore + (c.written && c.activated ? 1 : 0));
        if (c.written && c.activated) {
            // One command for each of the two default controllers, 1 and 2.
            EXPECT_EQ(batches.last().commands.size(), 2);
        }
        EXPECT_EQ(scheduleRefreshes(), refreshesBefore + (c.written ? 1 : 0));
        EXPECT_TRUE(boxTexts().isEmpty());
    }
    EXPECT_TRUE(traceText().contains(QStringLiteral("Notifying scheduler to update because UDF expiration date was changed.")));
}

TEST_F(ExpirationTest, OnlyCredentialsTakingTheirExpirationFromAFieldAreTouchedAndNotTemplates)
{
    setValue(kDateField, QStringLiteral("2025-12-31"));
    // Its expirationUdf stays 0, so no field supplies the date. It differs from the field's date
    // and Force is passed, so a row picked by mistake would change.
    const int32_t own = addCredential({.cardData = {}, .vorka = {}, .expiration = QVariant(at(2025, 9, 30))});
    // The expiration step leaves templates out; the card-data step does not.
    setValue(4, QStringLiteral("12345678"));
    const int32_t tmpl = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = {}, .expirationUdf = kDateField,
                                        .expiration = QVariant(at(2025, 9, 30)), .isTemplate = true, .mapped = {4}});
    PersonLogger logger;
    inTransaction([&] { mPublic::UpdateUDFDependentCredentials(logger, kPerson, true, 0); });
    EXPECT_EQ(expirationOf(own), at(2025, 9, 30));
    EXPECT_EQ(expirationOf(tmpl), at(2025, 9, 30));
    EXPECT_EQ(column(tmpl, "HostCardData").toString(), QStringLiteral("<UDF>12345678"));
    // The template's card data was written, yet no refresh follows: only a written expiration date
    // brings one.
    EXPECT_EQ(scheduleRefreshes(), 0);
}

TEST_F(ExpirationTest, AFieldThatCannotBeReadLeavesTheCredentialAsItIs)
{
    // The field holds a good date, so only the failed look-up can keep the stored one. Taking the
    // failure for an empty field would store 1 January 2000 and run the expiration action.
    setValue(kDateField, QStringLiteral("2025-12-31"));
    const int32_t id = addCredential({.cardData = {}, .vorka = {}, .expirationUdf = kDateField,
                                      .expiration = QVariant(at(2025, 9, 30))});
    // The field's look-up fails: its table is briefly out of the component's reach.
    exec(QStringLiteral("alter table UserDefinedFields rename to UserDefinedFieldsAway"));
    {
        core::OnExit back([&] { exec(QStringLiteral("alter table UserDefinedFieldsAway rename to UserDefinedFields")); });
        PersonLogger logger;
        // The expiration step is called directly and with Force, so neither the card-data step nor
        // an equal date plays a part in the result.
        inTransaction([&] { mPublic::UpdateDependentCredentialsUDFExpirationDate(logger, kPerson, true, 0); });
        EXPECT_TRUE(entries(logger).isEmpty());
    }
    EXPECT_EQ(expirationOf(id), at(2025, 9, 30));
    EXPECT_EQ(column(id, "HostIsActivated").toInt(), 1);
    EXPECT_TRUE(host->batches().isEmpty());
    EXPECT_EQ(scheduleRefreshes(), 0);
    // The failure is reported once, under the look-up's name, and the update still returns
    // normally.
    EXPECT_EQ(testsupport::reportedProcedures(boxes), QStringList{"mPublic.FetchUDFDate"});
}

TEST_F(ExpirationTest, TheHostHearsOfTheChangesOnlyOnceTheyHaveCommittedAndTheWarningsComeAfterTheEnd)
{
    setValue(kDateField, QStringLiteral("2025-12-31"));
    setValue(4, QStringLiteral("12345678"));
    setValue(3, QStringLiteral("short"));
    // The rolled-back case first: work it left behind would show at the next commit.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        exec(QStringLiteral("delete from UserCredentials"));
        boxes.clear();
        // Controllers 4 and 5 each belong to one credential, so a queued pair shows which change
        // it came from.
        const int32_t dated = addCredential({.cardData = {}, .vorka = {}, .expirationUdf = kDateField,
                                             .expiration = QVariant(at(2025, 9, 30)), .controllers = {4}});
        const int32_t mapped = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = {}, .mapped = {4},
                                              .controllers = {5}});
        // Field 3 holds "short", which the card format of plain numbers does not take, so this
        // credential brings the warning and no download.
        const int32_t tooShort = addCredential({.cardData = QStringLiteral("<UDF>old"), .vorka = {}, .mapped = {3}});
        const auto batchesBefore = host->batches().size();
        const int refreshesBefore = scheduleRefreshes();

        PersonLogger logger;
        // The transaction is opened by hand because the checks must run between the update and its
        // end.
        core::DB().BeginTrans();
        mPublic::UpdateUDFDependentCredentials(logger, kPerson, false, 0);
        EXPECT_EQ(host->batches().size(), batchesBefore);
        EXPECT_EQ(scheduleRefreshes(), refreshesBefore);
        EXPECT_TRUE(boxTexts().isEmpty());
        if (commit)
            core::DB().CommitTrans();
        else
            core::DB().RollbackTrans();

        EXPECT_EQ(column(mapped, "HostCardData").toString(), commit ? QStringLiteral("<UDF>12345678") : QStringLiteral("<UDF>old"));
        EXPECT_EQ(expirationOf(dated), commit ? at(2025, 12, 31) : at(2025, 9, 30));
        Pairs queued;
        const auto batches = host->batches();
        // Only batches added in this pass are read; after a rollback the range is empty.
        for (auto b = batches.begin() + batchesBefore; b != batches.end(); ++b)
            for (const auto& command : b->commands) queued.append({command.controllerId, command.credentialId});
        EXPECT_EQ(queued, commit ? (Pairs{{4, dated}, {5, mapped}}) : Pairs{});
        // One refresh for the dated credential; the new card data of the mapped one brings none.
        EXPECT_EQ(scheduleRefreshes(), refreshesBefore + (commit ? 1 : 0));
        // The warning is true either way.
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Dependent Credential ID (%1) not downloaded.").arg(tooShort)));
    }
}

} // namespace
