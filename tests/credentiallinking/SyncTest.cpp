// A template's linked credentials brought in line with it: the governed columns, the expiration date,
// the functions with their controller deletions, the one batch and download request, the linking of
// the credentials made from the template, and a failure in one credential's turn.
#include "LinkingFixture.h"

#include "lifecycle/frmLinkedTemplateConfirmation.h"
#include "support/ComponentHelpers.h"

#include <gmock/gmock.h>

namespace credentiallinking_test {
namespace {

// Each test writes a template and credentials linked to it straight into the database, runs the
// sync (or the template's OK, which runs it) and reads the rows back. What the controllers would
// receive is checked apart from the rows, through the host's batches, its download requests and
// the number of credentials marked in the last request. Those counters run on through a test, so a
// count taken before the sync is compared with one taken after it. Columns that a test is not
// about have to be levelled between template and credential first, because a stray difference
// could mark a download too.
class SyncTest : public LinkingTest {};

// Each governed column differing alone: the credential takes the template's value, and only the
// controller-side columns mark it for download.
TEST_F(SyncTest, EachGovernedColumnIsCopiedAndOnlyControllerColumnsMarkADownload)
{
    // One column with the value written on either side before the sync. The download flag tells
    // whether that difference has to reach the controllers or stays a matter of the host's
    // database.
    struct Case {
        const char* column;
        QVariant templateValue, credentialValue;
        bool download;
    };
    const QDateTime d1(QDate(2027, 4, 1), QTime(8, 0)), d2(QDate(2027, 5, 1), QTime(9, 30));
    // The template's value comes first. LimitingRule with 2 against 0 must end as 2 and mark the
    // credential, while PrintControlMax with 5 against 0 must end as 5 and mark nothing.
    const Case cases[] = {
        {"LimitingRule", 2, 0, true},          {"fDeactivated", 1, 0, true},        {"fAutoDelete", 1, 0, true},
        {"fAlertUser", 1, 0, true},            {"fTagUser", 1, 0, true},            {"TwoPersonRule", 3, 0, true},
        {"fSNUXEnabled", 1, 0, true},          {"fPBExecutiveOverride", 1, 0, true}, {"SecurityLevel", 4, 0, true},
        {"HostBadgeTemplate", 7, 0, false},    {"HostActivationDate", d1, d2, true}, {"HostExpirationFunction", 3, 0, true},
        {"HostExpirationGAZ", 12, -1, true},   {"HostExpirationUsed", 1, 0, true},  {"HostExpirationUDF", 2, 0, true},
        {"PrintControlEnable", 1, 0, false},   {"PrintControlMax", 5, 0, false},    {"PrintControlConfirmation", 1, 0, false},
        {"IssueControlEnable", 1, 0, false},   {"IssueControlMax", 4, 0, false},
    };
    // A new template and credential per case keep one column's difference from leaking into the
    // next case's download count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QString name = QString::fromLatin1(c.column);
        const int32_t t = credentialTemplate(QStringLiteral("T ") + name);
        // The activation date and the GAZ are levelled before the case's own values are written. A
        // leftover difference in either would mark a download and spoil the cases that expect
        // none, and levelling afterwards would wipe out the two cases that test these very
        // columns.
        const int32_t linked = linkedTo(t);
        // The credential otherwise equals the template in every governed column.
        for (const char* col : {"HostActivationDate", "HostExpirationGAZ"})
            set(linked, QString::fromLatin1(col), column(t, QString::fromLatin1(col)));
        set(t, name, c.templateValue);
        set(linked, name, c.credentialValue);
        sync(t);
        // Dates are compared as date-times, since converting them to a number would not tell d1
        // from d2. The other columns hold flags and small numbers, for which toInt serves.
        if (c.templateValue.metaType().id() == QMetaType::QDateTime)
            EXPECT_EQ(column(linked, name).toDateTime(), c.templateValue.toDateTime());
        else
            EXPECT_EQ(column(linked, name).toInt(), c.templateValue.toInt());
        // One credential is linked to the case's template, so the count can only be 1 or 0.
        EXPECT_EQ(lastDownloadMarked(), c.download ? 1 : 0);
        // The editor form is dropped so that the next case's sync does not start from a form
        // holding this case's template.
        frmCredential::Unload();
    }
}

// Three differences that must not be carried over: a null in the template, a null in the
// credential, and a credential disabled while its template is enabled. The last one works in one
// direction only, as a template's fDeactivated of 1 is copied to a credential that has 0.
TEST_F(SyncTest, ANullSideIsNoDifferenceAndTheOperatorsDisableStays)
{
    const int32_t t = credentialTemplate();
    const int32_t linked = linkedTo(t);
    set(t, QStringLiteral("HostActivationDate"), QVariant());
    set(linked, QStringLiteral("SecurityLevel"), QVariant());
    set(t, QStringLiteral("SecurityLevel"), 3);
    set(linked, QStringLiteral("HostExpirationGAZ"), column(t, QStringLiteral("HostExpirationGAZ")));
    // Disabled by the operator, enabled in the template.
    set(linked, QStringLiteral("fDeactivated"), 1);
    sync(t);
    // The template's activation date is null, so the credential keeps the date it was created
    // with.
    EXPECT_EQ(column(linked, QStringLiteral("HostActivationDate")).toDateTime(), QDateTime(QDate(2027, 1, 2), QTime(9, 15)));
    // Null against the template's 3 stays null: a missing value is not filled in from the
    // template.
    EXPECT_TRUE(column(linked, QStringLiteral("SecurityLevel")).isNull());
    EXPECT_EQ(column(linked, QStringLiteral("fDeactivated")).toInt(), 1);
    // None of the three may count as a change, so the request goes out with no credential marked.
    EXPECT_EQ(lastDownloadMarked(), 0);
}

// Shows when the template's HostExpirationDate replaces the credential's own: not while expiration
// is unused, as it stands for a fixed date, and worked out from interval and offset for a relative
// one.
TEST_F(SyncTest, TheExpirationDateFollowsOnlyATemplateThatExpires)
{
    // The two dates differ in day and in hour, so a partly copied value would show.
    const QDateTime templateDate(QDate(2027, 12, 31), QTime(23, 0)), ownDate(QDate(2028, 6, 30), QTime(12, 0));
    struct Case {
        const char* what;
        bool used;
        int interval;
        QDateTime expected;
    };
    // The relative case's expected date is worked out here, before the sync runs. It can match to
    // the second only while core::Now() gives the same moment here and during the sync.
    const Case cases[] = {
        {"not used", false, 0, ownDate},
        {"used, fixed date", true, 0, templateDate},
        // Relative: a week from the moment of the save.
        {"used, relative", true, 3, mPublic::ApplyIntervalAndOffsetToDate(core::Now(), 3, QStringLiteral("1"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t t = credentialTemplate(QString::fromLatin1(c.what));
        // HostExpirationUsed gets the same value on both sides. Were it to differ, it would mark a
        // download by itself and the count below would say nothing about the date.
        const int32_t linked = linkedTo(t);
        set(linked, QStringLiteral("HostExpirationGAZ"), column(t, QStringLiteral("HostExpirationGAZ")));
        set(t, QStringLiteral("HostExpirationUsed"), c.used ? 1 : 0);
        set(linked, QStringLiteral("HostExpirationUsed"), c.used ? 1 : 0);
        set(t, QStringLiteral("HostExpirationDate"), templateDate);
        set(t, QStringLiteral("HostExpirationInterval"), c.interval);
        set(t, QStringLiteral("HostExpirationOffset"), QStringLiteral("1"));
        set(linked, QStringLiteral("HostExpirationDate"), ownDate);
        sync(t);
        EXPECT_EQ(column(linked, QStringLiteral("HostExpirationDate")).toDateTime(), c.expected);
        // With expiration in use the changed date alone marks the credential; without it the dates
        // still differ, but nothing is copied and nothing is marked.
        EXPECT_EQ(lastDownloadMarked(), c.used ? 1 : 0);
        frmCredential::Unload();
    }
}

// The template's functions: one kept, one whose zone changed, one only the credential has, one only the
// template has, and function groups that differ in their group only.
TEST_F(SyncTest, FunctionsAreReconciledWithTheirControllerDeletionsInOneBatch)
{
    // The braces hold a controller and its zone, so function 31 stands on controller 2 with zone
    // 3. Functions 20 and 32 have no controller rows, only the host-side number given as third
    // argument.
    const int32_t t = credentialTemplate();
    addFunction(t, 30, -1, -1, {{1, 1}});
    addFunction(t, 31, -1, -1, {{2, 3}});
    addFunction(t, 20, 2);
    addFunction(t, 32, 7);
    const int32_t linked = linkedTo(t);
    set(linked, QStringLiteral("HostActivationDate"), column(t, QStringLiteral("HostActivationDate")));
    set(linked, QStringLiteral("HostExpirationGAZ"), column(t, QStringLiteral("HostExpirationGAZ")));
    const int32_t kept = addFunction(linked, 30, -1, -1, {{1, 1}});
    // Same function and controller as in the template, but zone 2 instead of 3. The sync replaces
    // such a row instead of updating it, which is why the panel rows of this id are expected to be
    // gone.
    const int32_t changed = addFunction(linked, 31, -1, -1, {{2, 2}});
    const int32_t removed = addFunction(linked, 29, -1, -1, {{3, 1}});
    // Number 9 against the template's 7 still counts as the same function, so the row is neither
    // removed nor added a second time.
    const int32_t group = addFunction(linked, 32, 9);
    const int batches = batchCount();
    const int downloads = downloadRequests();
    sync(t);
    const auto rows = functionRows(linked);
    // Stops the test before rows is indexed. The four are the two rows that survive with their
    // ids, followed by the new 31 and 20, whose order is left open.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].id, kept);
    EXPECT_EQ(rows[1].id, group);
    EXPECT_EQ(rows[1].hostZone, 9);   // the credential's function group stays
    EXPECT_THAT(functionsOf(linked), ::testing::UnorderedElementsAre(QVector<int>{30, -1, 1, 1}, QVector<int>{32, 9},
                                                                    QVector<int>{31, -1, 2, 3}, QVector<int>{20, 2}));
    EXPECT_TRUE(panelRows(changed).isEmpty());
    EXPECT_TRUE(panelRows(removed).isEmpty());
    // The sync's batch, then the host's own batch of the download.
    ASSERT_EQ(batchCount(), batches + 2);
    // The count taken before the sync is also the index of the first batch after it. That batch
    // holds the deletions for controller 2 (the old zone of function 31) and controller 3
    // (function 29), and nothing for the functions that stayed or were added.
    EXPECT_THAT(sentIn(batches), ::testing::UnorderedElementsAre(Sent{2, DEL, linked}, Sent{3, DEL, linked}));
    EXPECT_EQ(downloadRequests(), downloads + 1);
    EXPECT_EQ(lastDownloadMarked(), 1);
}

// Two syncs of the same template. In the first a changed rule goes along with the removed function
// and marks the credential; in the second the rule is already level, so the removal stands alone
// and marks nothing.
TEST_F(SyncTest, ARemovedFunctionAloneMarksNoDownloadAndAnUnlinkedNamingCredentialIsLeftAlone)
{
    const int32_t t = credentialTemplate();
    const int32_t linked = linkedTo(t);
    set(linked, QStringLiteral("HostActivationDate"), column(t, QStringLiteral("HostActivationDate")));
    set(linked, QStringLiteral("HostExpirationGAZ"), column(t, QStringLiteral("HostExpirationGAZ")));
    addFunction(linked, 30, -1, -1, {{1, 1}});
    // It carries the template's id in LinkedTemplateId without being linked. The sync must not
    // choose its credentials by that column alone, so the rule and the function here have to
    // survive.
    const int32_t naming = credential(true, QStringLiteral("Names it"));
    set(naming, QStringLiteral("LinkedTemplateId"), t);
    set(naming, QStringLiteral("fTagUser"), 0);
    set(t, QStringLiteral("fTagUser"), 0);
    set(t, QStringLiteral("LimitingRule"), 2);
    addFunction(naming, 30, -1, -1, {{1, 1}});
    sync(t);
    EXPECT_TRUE(functionRows(linked).isEmpty());
    EXPECT_EQ(column(linked, QStringLiteral("LimitingRule")).toInt(), 2);
    EXPECT_EQ(lastDownloadMarked(), 1);   // the rule, not the removal
    EXPECT_EQ(functionRows(naming).size(), 1);
    EXPECT_EQ(column(naming, QStringLiteral("LimitingRule")).toInt(), 0);

    // Puts back the function the first sync removed, leaving it as the one difference for the
    // second.
    addFunction(linked, 30, -1, -1, {{1, 1}});
    frmCredential::Unload();
    sync(t);
    EXPECT_TRUE(functionRows(linked).isEmpty());
    EXPECT_EQ(lastDownloadMarked(), 0);
}

// The batch and the download request belong to the sync as a whole, not to a credential's turn, so
// they come even when there is no turn at all. The trace line shows that the end of the batch was
// reached.
TEST_F(SyncTest, WithoutLinkedCredentialsOneBatchAndOneDownloadRequestAreStillMade)
{
    const int32_t t = credentialTemplate();
    const int downloads = downloadRequests();
    sync(t);
    EXPECT_EQ(downloadRequests(), downloads + 1);
    EXPECT_FALSE(host->batchOpen());
    EXPECT_THAT(traceText().toStdString(), ::testing::HasSubstr("SyncLinkedCredentials: End TRAN"));
}

// One credential's write is refused: it stays as it was with its functions, the next is synced, the batch
// is ended and the download still requested.
TEST_F(SyncTest, AFailureInOneCredentialsTurnLeavesItWholeAndTheOthersGoOn)
{
    const int32_t t = credentialTemplate();
    addFunction(t, 31, -1, -1, {{2, 3}});
    set(t, QStringLiteral("LimitingRule"), 2);
    // The description is what the trigger below looks for, so it decides which credential fails.
    const int32_t refused = linkedTo(t, QStringLiteral("Refused"));
    const int32_t fine = linkedTo(t, QStringLiteral("Fine"));
    // A function the template lacks: the sync would delete it and queue a deletion for controller
    // 1, and both must be undone when the credential's write fails.
    const int32_t own = addFunction(refused, 30, -1, -1, {{1, 1}});
    // The trigger comes after the rows are prepared, because from then on an update of the refused
    // credential fails, the test's own included. SQLite can raise the error inside the trigger,
    // whereas the other engine needs a separate trigger function.
    if (engine() == adodb::Engine::SQLite) {
        exec(QStringLiteral("create trigger tr_Refuse before update on UserCredentials when old.HostDescription = 'Refused'"
                            " begin select raise(abort, 'refused'); end"));
    } else {
        exec(QStringLiteral("create function fn_Refuse() returns trigger language plpgsql as $$ begin"
                            " if old.HostDescription = 'Refused' then raise exception 'refused'; end if; return new; end $$"));
        exec(QStringLiteral("create trigger tr_Refuse before update on UserCredentials for each row execute function fn_Refuse()"));
    }
    const int batches = batchCount();
    const int downloads = downloadRequests();
    detailedLogging(true);
    const int logged = host->detailLog().size();
    boxes.clear();
    sync(t);
    // One report, named after the procedure for a single credential: the error is caught within
    // that credential's turn and does not end the loop over the others.
    EXPECT_THAT(testsupport::reportedProcedures(boxes), ::testing::ElementsAre("frmCredential.SyncLinkedCredential")) << boxes.texts().join("\n").toStdString();
    // The change log holds the committed turn only: the addition to the synced credential, not the
    // deletion that was rolled back with the refused one.
    QStringList entries;
    const auto log = host->detailLog();
    for (int i = logged; i < log.size(); ++i) entries << log[i].actionTaken;
    EXPECT_EQ(entries.size(), 1) << entries.join('\n').toStdString();
    EXPECT_THAT(entries.join('\n').toStdString(), ::testing::Not(::testing::HasSubstr("Deleted")));
    EXPECT_EQ(column(refused, QStringLiteral("LimitingRule")).toInt(), 0);
    ASSERT_EQ(functionRows(refused).size(), 1);
    EXPECT_EQ(functionRows(refused)[0].id, own);
    // The controller row is back together with its function, so the rollback covers both tables.
    EXPECT_EQ(panelRows(own).size(), 1);
    EXPECT_EQ(column(fine, QStringLiteral("LimitingRule")).toInt(), 2);
    EXPECT_EQ(functionsOf(fine), (QVector<QVector<int>>{{31, -1, 2, 3}}));
    EXPECT_FALSE(host->batchOpen());
    // Two batches as in a sync without errors. The first is ended although it is empty: the
    // refused deletion was dropped, and the other credential had only an addition.
    ASSERT_EQ(batchCount(), batches + 2);
    EXPECT_TRUE(sentIn(batches).isEmpty()) << "the refused credential's deletion was never committed";
    EXPECT_EQ(downloadRequests(), downloads + 1);
    // The credential that was synced is marked, the refused one is not.
    EXPECT_EQ(lastDownloadMarked(), 1);
}

// A template's OK: "ALSOLINK" answered Yes links the unlinked credentials made from it, not those linked
// to another template, and they are synced in the same save; with detailed logging each is logged.
TEST_F(SyncTest, TheTemplatesOkLinksWhatTheConfirmationListedAndSyncsIt)
{
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging ? "detailed logging on" : "detailed logging off");
        detailedLogging(logging);
        // Both passes write to the same database, so the templates get other names in the second.
        const int32_t t = credentialTemplate(logging ? QStringLiteral("Logged") : QStringLiteral("Quiet"));
        const int32_t other = credentialTemplate(logging ? QStringLiteral("Other 1") : QStringLiteral("Other 2"));
        const int32_t made = credential(true, QStringLiteral("Made"));
        set(made, QStringLiteral("TemplateID"), t);
        // Made from this template too, but already linked to another one. Linking must go by
        // IsLinked as well as by TemplateID, or this credential would be taken away from its
        // template.
        const int32_t elsewhere = credential(true, QStringLiteral("Elsewhere"));
        set(elsewhere, QStringLiteral("TemplateID"), t);
        set(elsewhere, QStringLiteral("IsLinked"), 1);
        set(elsewhere, QStringLiteral("LinkedTemplateId"), other);
        editTemplate(t);
        editor()->chkLinkNew->setChecked(true);
        // A change that shows up as fTagUser, which proves that a credential linked during this
        // save is also synced by it.
        editor()->chkTagAlert[0]->setChecked(true);
        // The handler has to be in place before OK is pressed, as the confirmation runs inside
        // that call. Other dialogs are simply accepted.
        boxes.onModal = [](QDialog* d) {
            if (auto* c = qobject_cast<frmLinkedTemplateConfirmation*>(d)) c->CmdYes_Click();
            return int(QDialog::Accepted);
        };
        const int before = host->detailLog().size();
        ASSERT_TRUE(ok()) << boxes.texts().join('\n').toStdString();
        boxes.onModal = nullptr;
        EXPECT_EQ(column(made, QStringLiteral("IsLinked")).toInt(), 1);
        EXPECT_EQ(column(made, QStringLiteral("LinkedTemplateId")).toInt(), t);
        EXPECT_EQ(column(made, QStringLiteral("fTagUser")).toInt(), 1);
        EXPECT_EQ(column(elsewhere, QStringLiteral("LinkedTemplateId")).toInt(), other);
        EXPECT_EQ(column(elsewhere, QStringLiteral("fTagUser")).toInt(), 0);
        QStringList linking;
        const auto log = host->detailLog();
        // Entries from before the save are skipped and the rest filtered by their prefix, since
        // the same save may log other actions. A wrongly linked second credential would appear
        // here as a second entry.
        for (int i = before; i < log.size(); ++i)
            if (log[i].actionTaken.startsWith(QLatin1String("Linking Credential "))) linking << log[i].actionTaken;
        EXPECT_EQ(linking, logging ? QStringList{QStringLiteral("Linking Credential %1: Made").arg(made)} : QStringList{});
    }
}

} // namespace
} // namespace credentiallinking_test
