// The template side of linking, after a template's save: the credentials made from it linked to it when
// the operator agreed, and every credential linked to it brought in line with its stored settings and
// functions. Each linked credential is written in one database transaction of its own, so a failure
// leaves that credential as it was; its controller deletions are queued in the sync's one host batch
// only once its transaction has committed, and the host is always asked once to download the
// credentials marked for it.
#include "credential/frmCredential.h"

#include "core/AppState.h"
#include "core/Dates.h"
#include "core/DbTransaction.h"
#include "core/ErrorFrame.h"
#include "core/Guards.h"
#include "core/HostAccess.h"
#include "core/Reports.h"
#include "credential/CredentialStoreStep.h"
#include "hostapi/NTConnection.h"

#include <QStringList>

using credential::StoreFailure;
using credential::storeStep;

namespace credential {
bool ReconcileFunctions(QVector<hostapi::CredentialFunctionPtr>& own, const QVector<hostapi::CredentialFunctionPtr>& from,
                        int32_t owner);
QVector<hostapi::CredentialFunctionPtr> StoredFunctions(int32_t credentialId, int32_t owner);
}

namespace {

// The columns a linked credential takes from its template, in the order they are compared, and whether
// a difference means the controllers must get the credential again. The expiration date has its own rule.
struct Governed {
    const char* column;
    bool download;
};
constexpr Governed kGoverned[] = {
    {"LimitingRule", true},          {"fDeactivated", true},         {"fAutoDelete", true},
    {"fAlertUser", true},            {"fTagUser", true},             {"TwoPersonRule", true},
    {"fSNUXEnabled", true},          {"fPBExecutiveOverride", true}, {"SecurityLevel", true},
    {"HostBadgeTemplate", false},    {"HostActivationDate", true},   {"HostExpirationDate", true},
    {"HostExpirationFunction", true}, {"HostExpirationGAZ", true},   {"HostExpirationUsed", true},
    {"HostExpirationUDF", true},     {"PrintControlEnable", false},  {"PrintControlMax", false},
    {"PrintControlConfirmation", false}, {"IssueControlEnable", false}, {"IssueControlMax", false},
};

QString governedColumns()
{
    QStringList names{QStringLiteral("CredentialId"), QStringLiteral("HostExpirationInterval"),
                      QStringLiteral("HostExpirationOffset")};
    for (const Governed& g : kGoverned) names << QString::fromLatin1(g.column);
    return names.join(QStringLiteral(", "));
}

using Row = QHash<QString, QVariant>;

Row readRow(int32_t credentialId)
{
    Row row;
    auto rs = core::DB().Execute(QStringLiteral("select ") + governedColumns() +
                                     QStringLiteral(" from UserCredentials where CredentialId = ?"),
                                 {credentialId});
    if (!rs.EOF_()) {
        row.insert(QStringLiteral("CredentialId"), rs.Fields(QStringLiteral("CredentialId")));
        row.insert(QStringLiteral("HostExpirationInterval"), rs.Fields(QStringLiteral("HostExpirationInterval")));
        row.insert(QStringLiteral("HostExpirationOffset"), rs.Fields(QStringLiteral("HostExpirationOffset")));
        for (const Governed& g : kGoverned)
            row.insert(QString::fromLatin1(g.column), rs.Fields(QString::fromLatin1(g.column)));
    }
    rs.Close();
    return row;
}

bool truthy(const QVariant& v) { return !v.isNull() && v.toInt() != 0; }

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull()) return true;   // an unknown side is never a difference
    if (a.metaType().id() == QMetaType::QDateTime || b.metaType().id() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString)
        return a.toString() == b.toString();
    return a.toLongLong() == b.toLongLong();
}

} // namespace

void frmCredential::LinkCredentialsCreatedFromTemplate(int32_t TemplateId, typelib::DetailLogger& Logger)
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.LinkCredentialsCreatedFromTemplate"));
    frame.run([&](core::Step& step) {
        // The credentials the operator was shown: assigned to a person, made from the template, not linked.
        const QString which = QStringLiteral(" from UserCredentials where IsLinked = 0 and TemplateID = ? and IsTemplate = 0"
                                             " and exists (select 1 from Users where Users.HostUserId = UserCredentials.HostUserId)");
        step(1);
        if (Logger.IsLogginOn()) {
            auto rs = core::DB().Execute(QStringLiteral("select CredentialID, HostDescription") + which +
                                             QStringLiteral(" order by CredentialID"),
                                         {TemplateId});
            for (; !rs.EOF_(); rs.MoveNext()) {
                const QVariant description = rs.Fields(1);
                Logger.LogAction(QStringLiteral("Linking Credential ") + QString::number(rs.Fields(0).toInt()) +
                                 QStringLiteral(": ") + (description.isNull() ? QString() : description.toString()));
            }
            rs.Close();
        }
        step(2);
        core::DB().Execute(QStringLiteral("update UserCredentials set IsLinked = 1, LinkedTemplateID = ? where CredentialId in"
                                          " (select CredentialId") + which + QStringLiteral(")"),
                           {TemplateId, TemplateId});
    });
}

void frmCredential::SyncLinkedCredentials(int32_t TemplateId, typelib::DetailLogger& Logger)
{
    frmCredentialState& s = state();
    core::ErrorFrame frame(QStringLiteral("frmCredential.SyncLinkedCredentials"));
    bool batchRan = false;
    frame.run([&](core::Step& step) {
        step(1);
        const Row templateRow = readRow(TemplateId);
        if (templateRow.isEmpty()) return;
        step(2);
        mPublic::WriteTraceLog(QStringLiteral("SyncLinkedCredentials: Begin TRAN"));
        core::HostBatch batch;
        batchRan = true;
        step(3);
        QVector<int32_t> linked;
        {
            auto rs = core::DB().Execute(QStringLiteral("select CredentialId from UserCredentials where LinkedTemplateId = ?"
                                                        " and IsLinked <> 0 and IsTemplate = 0 order by CredentialId"),
                                         {TemplateId});
            for (; !rs.EOF_(); rs.MoveNext()) linked.append(rs.Fields(0).toInt());
            rs.Close();
        }
        step(4);
        for (int32_t credentialId : linked) {
            s.m_QueuedCommandSets.clear();
            // The change log tells of what was stored: the entries of a turn that is rolled back go.
            const int entriesBefore = int(Logger.Cache().size());
            bool committed = false;
            core::OnExit dropUncommitted([&] {
                if (!committed) Logger.ClearCacheFrom(entriesBefore);
            });
            try {
                core::HeldReports held;
                core::DbTransaction transaction(core::DB());
                const Row linkedRow = readRow(credentialId);
                if (linkedRow.isEmpty()) continue;
                SyncLinkedCredential(templateRow, linkedRow, Logger);
                transaction.commit();
                committed = true;
            } catch (const StoreFailure& failure) {
                s.m_QueuedCommandSets.clear();
                core::ReportError(failure.error, failure.name, failure.step);
                continue;
            }
            // Committed: the credential's controller deletions join the batch.
            const auto commands = std::exchange(s.m_QueuedCommandSets, {});
            for (const auto& c : commands)
                batch.controllers().Add(c.ControllerID).commandSets().Add(c.Command, c.CredentialId);
        }
        step(5);
        mPublic::WriteTraceLog(QStringLiteral("SyncLinkedCredentials: End TRAN"));
        batch.end();
    });
    s.m_QueuedCommandSets.clear();
    // The credentials marked before any failure are downloaded all the same.
    if (batchRan) DownloadChangedCredentials();
}

bool frmCredential::SyncLinkedCredential(const QHash<QString, QVariant>& TemplateRow, const QHash<QString, QVariant>& LinkedRow,
                                         typelib::DetailLogger& Logger)
{
    return storeStep(QStringLiteral("frmCredential.SyncLinkedCredential"), [&](core::Step& step) {
        bool download = false;
        QStringList assignments;
        QVariantList values;
        auto write = [&](const QString& column, const QVariant& value) {
            assignments << column + QStringLiteral(" = ?");
            values << value;
        };
        step(1);
        for (const Governed& g : kGoverned) {
            const QString column = QString::fromLatin1(g.column);
            const QVariant mine = LinkedRow.value(column);
            const QVariant theirs = TemplateRow.value(column);
            if (column == QLatin1String("HostExpirationDate")) {
                step(2);
                if (!truthy(TemplateRow.value(QStringLiteral("HostExpirationUsed"))) || sameValue(theirs, mine)) continue;
                download = true;
                const int16_t interval = int16_t(TemplateRow.value(QStringLiteral("HostExpirationInterval")).toInt());
                if (interval > 0)
                    write(column, mPublic::ApplyIntervalAndOffsetToDate(
                                      core::Now(), interval, TemplateRow.value(QStringLiteral("HostExpirationOffset")).toString()));
                else
                    write(column, theirs);
                continue;
            }
            if (sameValue(theirs, mine)) continue;
            // A credential the operator disabled stays disabled: the template may disable it, never enable it.
            if (column == QLatin1String("fDeactivated") && !truthy(theirs)) continue;
            write(column, theirs);
            if (g.download) download = true;
        }
        step(3);
        const int32_t credentialId = LinkedRow.value(QStringLiteral("CredentialId")).toInt();
        if (SyncLinkedCredentialFunctions(TemplateRow.value(QStringLiteral("CredentialId")).toInt(), credentialId, Logger))
            download = true;
        step(4);
        if (download) write(QStringLiteral("DownloadRequired"), 1);
        if (!assignments.isEmpty()) {
            values << credentialId;
            core::DB().Execute(QStringLiteral("update UserCredentials set ") + assignments.join(QStringLiteral(", ")) +
                                   QStringLiteral(" where CredentialId = ?"),
                               values);
        }
        return download;
    });
}

bool frmCredential::SyncLinkedCredentialFunctions(int32_t TemplateId, int32_t CredentialId, typelib::DetailLogger& Logger)
{
    return storeStep(QStringLiteral("frmCredential.SyncLinkedCredentialFunctions"), [&](core::Step& step) {
        step(1);
        auto own = credential::StoredFunctions(CredentialId, CredentialId);
        step(2);
        const auto fromTemplate = credential::StoredFunctions(TemplateId, CredentialId);
        step(3);
        const bool added = credential::ReconcileFunctions(own, fromTemplate, CredentialId);
        step(5);
        SyncFunctionInDBAndController(own, Logger);
        return added;
    });
}

void frmCredential::SyncFunctionInDBAndController(const QVector<hostapi::CredentialFunctionPtr>& Functions,
                                                  typelib::DetailLogger& Logger)
{
    storeStep(QStringLiteral("frmCredential.SyncFunctionInDBAndController"), [&](core::Step& step) {
        for (const auto& f : Functions) {
            if (f->IsDeleted()) {
                step(1);
                mPublic::WriteTraceLog(QStringLiteral("SyncFunctionInDBAndController: Delete Credential ") +
                                       QString::number(f->CredentialId) + QStringLiteral(" from functionID ") +
                                       QString::number(f->CredentialFunctionId));
                // The entry is made from the stored function, so it is written before the rows go.
                Logger.LogFunctionChange(QStringLiteral("Deleted"), f->CredentialFunctionId, 0);
                DeletePanelCredentialsFromFunction(f->CredentialFunctionId, f->CredentialId, false);
                core::DB().Execute(QStringLiteral("delete from UserCredentialFunctions where CredentialFunctionId = ?"),
                                   {f->CredentialFunctionId});
            } else if (f->CredentialFunctionId == 0) {
                step(2);
                // Written on the shared connection inside the credential's transaction, as the editor's own
                // save writes a new function; the additions reach the controllers with the download.
                AddCredentialFunctionRecord(*f, false);
                if (f->CredentialFunctionId != 0) Logger.LogFunctionChange(QStringLiteral("Added"), f->CredentialFunctionId, 0);
            }
        }
    });
}

void frmCredential::DownloadChangedCredentials()
{
    core::ErrorFrame frame(QStringLiteral("frmCredential.DownloadChangedCredentials"));
    frame.run([&](core::Step& step) {
        step(1);
        core::Host().DownloadMarkedCredentials();
    });
}
