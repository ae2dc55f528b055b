// The demo site's credentials that take their card data and expiration from their owner's fields.
#include "DependentCredentialsFixture.h"

#include "person/UdfDependentCredentials.h"

namespace {

// Runs the recomputation on the full demo site, for person 4, whose credentials take card data and
// expiration from fields. The first pass must find nothing to do, which makes it the baseline;
// then two fields change and the second pass must update exactly the credentials that depend on
// them.
class DemoTest : public DependentCredentialsFixture {
protected:
    // Set in the constructor because googletest runs it before SetUp.
    DemoTest()
    {
        options.demoData = true;
        options.demo.small = false;   // only the full site has them
        options.demo.personCount = 12;
    }
    // Finds one of person 4's credentials by description; the tests check that the id is above 0
    // before using it.
    int32_t credential(const char* description)
    {
        return scalar(QStringLiteral("select CredentialId from UserCredentials where HostUserId = 4 and HostDescription = ?"),
                      {QString::fromUtf8(description)})
            .toInt();
    }
};

TEST_F(DemoTest, ThePersonsDependentCredentialsFollowTheFieldsAndNothingElse)
{
    const int32_t mapped = credential("Badge (card data from fields)");
    const int32_t expiring = credential("Badge (expires with the contract)");
    ASSERT_GT(mapped, 0);
    ASSERT_GT(expiring, 0);
    const QString extension =
        scalar(QStringLiteral("select Value from UserDefinedFields where UserID = 4 and FieldNo = 4")).toString();

    // As the demo made them, the credentials agree with the fields: a recomputation changes nothing.
    {
        PersonLogger logger(4);
        inTransaction([&] { mPublic::UpdateUDFDependentCredentials(logger, 4, false, 0); });
        EXPECT_TRUE(entries(logger).isEmpty());
    }
    EXPECT_EQ(column(mapped, "HostCardData").toString(), QStringLiteral("<UDF>") + extension + QStringLiteral("4711"));
    // The code is the joined digits read as a number and filled up with zeros to eight places.
    EXPECT_EQ(column(mapped, "VorkaCode").toString(), QStringLiteral("%1").arg((extension + QStringLiteral("4711")).toLongLong(),
                                                                               8, 10, QLatin1Char('0')));
    EXPECT_TRUE(host->batches().isEmpty());

    // A new office number and a new contract end.
    exec(QStringLiteral("update UserDefinedFields set Value = '4712' where UserID = 4 and FieldNo = 7"));
    exec(QStringLiteral("update UserDefinedFields set Value = '2031-03-31' where UserID = 4 and FieldNo = 11"));
    {
        PersonLogger logger(4);
        inTransaction([&] { mPublic::UpdateUDFDependentCredentials(logger, 4, false, 0); });
    }
    EXPECT_EQ(column(mapped, "HostCardData").toString(), QStringLiteral("<UDF>") + extension + QStringLiteral("4712"));
    // The field holds a date only; the credential stays valid until 23:59 of that day.
    EXPECT_EQ(column(expiring, "HostExpirationDate").toDateTime(), QDateTime(QDate(2031, 3, 31), QTime(23, 59)));
    // The order counts too: the expiring credential comes first, then the mapped one, each on
    // controllers 1 and 3.
    QVector<std::pair<int32_t, int32_t>> expected{{1, expiring}, {3, expiring}, {1, mapped}, {3, mapped}};
    EXPECT_EQ(replaced(), expected);
    EXPECT_TRUE(boxTexts().isEmpty());
}

} // namespace
