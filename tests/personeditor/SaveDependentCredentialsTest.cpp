// Saving a person recomputes the credentials made of the person's field values in the save's own
// transaction: the host hears of them only once the save has committed, not at all when it fails, and the
// warnings come after the transaction has ended.
#include "PersonEditorFixture.h"

#include "core/AppState.h"
#include "core/HostAccess.h"
#include "coreservices/ForwardingHost.h"
#include "dependentcredentials/CredentialRows.h"
#include "setup/UdfTypes.h"

#include <QLineEdit>

using namespace personeditor_test;
using namespace setup;

namespace {

// Notes how deep the component's transaction is whenever the host is asked to queue or to reschedule.
class DepthHost : public ForwardingHost {
public:
    using ForwardingHost::ForwardingHost;
    // Notes the depth before passing the call on. 0 means the component's own transaction has
    // already ended when the host is asked to open a batch.
    void BeginTran() override
    {
        depths << core::g_DBConnection->TransactionDepth();
        ForwardingHost::BeginTran();
    }
    void RefreshSchedule() override
    {
        depths << core::g_DBConnection->TransactionDepth();
        ForwardingHost::RefreshSchedule();
    }
    // One entry for each BeginTran or RefreshSchedule, in call order; an empty list means that
    // neither was called.
    QVector<int> depths;
};

// Gives Anna two credentials that depend on her fields: one whose card data joins fields 4 and 7,
// and one whose expiration follows field 10.
class SaveDependentCredentialsTest : public PersonEditorTest {
protected:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        if (HasFatalFailure()) return;
        // The tests read the detailed change log, so logging is switched on before any save.
        hostDb().Execute(QStringLiteral("update MiscProperties set Value = '1' where Name = 'EnableDetailedLogging'"));
        for (int n = 1; n <= 14; ++n) defineField(n, UDFT_Text);
        // Redefines one of the text fields just made as a date, because the second credential
        // expires by it.
        defineField(10, UDFT_Date, {}, QStringLiteral("Contract End"));
        group = addGroup(QStringLiteral("Staff"));
        folder = addFolder(QStringLiteral("Plant"), group);
        anna = addPerson(QStringLiteral("Berg"), QStringLiteral("Anna"), {group}, {},
                         {{4, QStringLiteral("1234")}, {7, QStringLiteral("5678")}, {10, QStringLiteral("2030-01-31")}});
        // The card data starts out matching the person's fields: "1234" and "5678" joined behind
        // the "<UDF>" mark.
        mapped = addCredential(QStringLiteral("<UDF>12345678"), QStringLiteral("12345678"), 0, QVariant(), 8);
        // OrderIndex sets the order of joining: field 4 gets 1 and field 7 gets 2, so "1234" comes
        // before "5678".
        for (int field : {4, 7})
            hostDb().Execute(QStringLiteral("insert into TSCancatenatedUDFCardData (CredentialID, UDFNumber, OrderIndex)"
                                            " values (?, ?, ?)"),
                             {mapped, field, field == 4 ? 1 : 2});
        expiring = addCredential(QStringLiteral("70001"), QStringLiteral("00070001"), 10,
                                 QDateTime(QDate(2030, 1, 31), QTime(23, 59)), 9);
        auto support = core::CredentialSupportObject();
        support->setDBConnection(core::g_DBConnection);
        support->setNTConnection(core::g_NTConnection);
        depthHost = std::make_shared<DepthHost>(host);
        // The counting host replaces the global one before the panel is made, so the save goes
        // through it. It forwards to the original host, where batches and refreshes can still be
        // read.
        core::g_NTConnection = depthHost;
        panel_ = makePanel();
        ASSERT_TRUE(panel().LoadPerson(anna, false));
    }

    // Stores an activated credential for Anna with a function on one controller, which is the
    // controller the host is later expected to be told about. An absent expiration is bound as a
    // null of date type.
    int32_t addCredential(const QString& cardData, const QString& code, int expirationField, const QVariant& expiration,
                          int controller)
    {
        const int32_t id =
            hostDb()
                .ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IDF, HostCardType, HostCardData,"
                                              " VorkaCode, HostExpirationUDF, HostExpirationUsed, HostExpirationDate,"
                                              " HostIsActivated, HostActivationDate) values (?, 2, 42, ?, ?, ?, 1, ?, 1, ?)"
                                              " returning CredentialId"),
                               {anna, cardData, code, expirationField,
                                expiration.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : expiration,
                                QDateTime(QDate(2024, 1, 2), QTime(8, 0))})
                .toInt();
        dependentcredentials_test::addFunctionOn(hostDb(), id, {controller});
        return id;
    }
    // The column name is written into the SQL text, since a column cannot be bound as a parameter;
    // the callers pass literals. A missing credential gives an invalid QVariant.
    QVariant credential(int32_t id, const char* column)
    {
        auto rs = hostDb().Execute(QStringLiteral("select %1 from UserCredentials where CredentialId = ?").arg(QLatin1String(column)),
                                   {id});
        return rs.EOF_() ? QVariant() : rs.Fields(0);
    }
    void type(int fieldNo, const QString& value) { panel().txtPersonField[fieldNo]->setText(value); }
    QVector<std::pair<int32_t, int32_t>> replaced() { return dependentcredentials_test::replacedOn(*host); }
    int refreshes() { return dependentcredentials_test::scheduleRefreshesOf(*host); }

    std::shared_ptr<DepthHost> depthHost;
    int32_t group = 0, folder = 0, anna = 0, mapped = 0, expiring = 0;
};

TEST_F(SaveDependentCredentialsTest, TheSavedValuesGiveNewCardDataAndExpirationAndTheHostHearsAfterTheCommit)
{
    // Changes one digit, so the joined value goes from 12345678 to 12345679. The new date moves
    // the other expiration to 4 July 2031 and keeps its time of 23:59.
    type(7, QStringLiteral("5679"));
    type(10, QStringLiteral("7/4/2031"));
    ASSERT_TRUE(panel().SavePerson(false));

    EXPECT_EQ(credential(mapped, "HostCardData").toString(), QStringLiteral("<UDF>12345679"));
    EXPECT_EQ(credential(mapped, "VorkaCode").toString(), QStringLiteral("12345679"));
    EXPECT_EQ(credential(expiring, "HostExpirationDate").toDateTime(), QDateTime(QDate(2031, 7, 4), QTime(23, 59)));
    // Pairs of controller and credential. The credential with the expiration is handled first, and
    // each has a batch of its own.
    EXPECT_EQ(replaced(), (QVector<std::pair<int32_t, int32_t>>{{9, expiring}, {8, mapped}}));
    EXPECT_EQ(host->batches().size(), 2);   // nothing else was queued
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(depthHost->depths, (QVector<int>{0, 0, 0}));   // two batches and the refresh, all after the commit

    // The save's change log carries the credentials' entries last, under their own reason.
    QStringList dependent;
    // Picks out the credentials' entries by their reason, leaving aside those for the person's own
    // fields.
    for (const auto& e : host->detailLog())
        if (e.reason == QStringLiteral("UDF dependent credential change")) dependent << e.actionTaken;
    // The card data is logged with its old and new value, but for the VORKA value only the fact of
    // the change is written.
    EXPECT_EQ(dependent, (QStringList{"CredentialExpirationDate changed from '1/31/30 11:59 PM' to '7/4/31 11:59 PM'",
                                      "CardData changed from '<UDF>12345678' to '<UDF>12345679'", "VORKA value changed"}));
    EXPECT_EQ(host->detailLog().last().actionTaken, QStringLiteral("VORKA value changed"));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(SaveDependentCredentialsTest, ASaveWhoseMembershipsFailTellsTheHostNothingAndLeavesTheCredentialsUntried)
{
    type(4, QStringLiteral("12"));   // the joined values become too short
    type(10, QStringLiteral("7/4/2031"));
    // Checking the folder gives the save a membership to add, which leads it to the procedure that
    // is made to fail below.
    panel().tvwGroupFolderAccess->Nodes().Item(QStringLiteral("PF%1").arg(folder)).setChecked(true);
    ProcedureOverride refused(QStringLiteral("qrv_TSCopyPersonToPersonFolder"), [](adodb::ProcedureCall&) -> adodb::Recordset {
        throw platform::ComError(platform::errnum::DatabaseError, QStringLiteral("refused"), QStringLiteral("test"));
    });
    QVector<int> depthsAtBoxes;
    // Notes the transaction depth at the moment each box appears, which cannot be found out after
    // the save has returned.
    boxes.onMessage = [&](const ui::BoxRecord&) {
        depthsAtBoxes << core::g_DBConnection->TransactionDepth();
        return 0;
    };

    EXPECT_FALSE(panel().SavePerson(false));
    // The handler refers to a local list, so it is detached before that list goes out of scope.
    boxes.onMessage = nullptr;

    // Both credentials keep their stored values, although the typed fields would have changed the
    // expiration.
    EXPECT_EQ(credential(mapped, "HostCardData").toString(), QStringLiteral("<UDF>12345678"));
    EXPECT_EQ(credential(expiring, "HostExpirationDate").toDateTime(), QDateTime(QDate(2030, 1, 31), QTime(23, 59)));
    EXPECT_TRUE(host->batches().isEmpty());
    EXPECT_EQ(refreshes(), 0);
    EXPECT_TRUE(depthHost->depths.isEmpty());
    // The save stops at the failed memberships: their report is the one box, and the credentials, which
    // would be rolled back anyway, are not looked at (no warning about their card data).
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(reportedProcedures(boxes), QStringList{"mPersonFolderSupport.SaveGroupFolderAccess"});
    // One box, shown at depth 0: the rollback was over before the user was asked to read anything.
    EXPECT_EQ(depthsAtBoxes, (QVector<int>{0}));
}

} // namespace
