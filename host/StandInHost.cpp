/*
 * Serves the component's host calls from one database connection: message texts, operator rights,
 * record locks, logs, requests and batches of controller commands. A host opens the connection,
 * settles its workstation id and notes which process and server session it is; its locks carry
 * those marks, so that another host can tell a live holder from a dead one. Commands gather in
 * memory between BeginTran and the matching EndTran, which stores them in one transaction. Work
 * wrapped in hostCall reports its failures as automation exceptions. The readers at the end give
 * the stored rows back in order.
 */
#include "host/StandInHost.h"

#include "host/MessageText.h"
#include "host/Operators.h"
#include "host/WorkstationDelivery.h"
#include "platform/process/Process.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <optional>

namespace host {

namespace {

// Returns a reference to the pointer, so that the constructor, makeCurrent and the destructor can
// assign through it. The pointer does not own the host, and it is null while no host is current.
StandInHost*& currentHost()
{
    static StandInHost* host = nullptr;
    return host;
}

// A member of the host fails as the host product's members do: an automation exception whose text is
// the cause, raised in the caller's error frame.
template <class F>
auto hostCall(const char* member, F&& f) -> decltype(f())
{
    // Calls can nest, as when LockComponent asks ComponentIsLocked. An error that is already an
    // automation exception passes through unchanged and so keeps the source named by the innermost
    // member.
    try {
        return f();
    } catch (const platform::ComError& e) {
        // Other database errors lose their own number here and keep only their description; code
        // outside hostCall can no longer tell them apart by number.
        if (e.Number() == platform::errnum::AutomationException) throw;
        throw platform::ComError(platform::errnum::AutomationException, e.Description(),
                                 QStringLiteral("NTConnection.") + QLatin1String(member));
    } catch (const std::exception& e) {
        // The text of a standard exception is read in the local 8-bit encoding. Anything not
        // derived from std::exception passes through unconverted.
        throw platform::ComError(platform::errnum::AutomationException, QString::fromLocal8Bit(e.what()),
                                 QStringLiteral("NTConnection.") + QLatin1String(member));
    }
}

// Keeps the comma-separated event text at a fixed number of fields: "Door,East" becomes "Door
// East", where the comma would have moved every later field by one.
QString noCommas(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    return text;
}

} // namespace

// ---- The security object: rights of the operator for the component type written last ----
class StandInHost::HostSecurity : public hostapi::Security {
public:
    // Keeps a reference to the host, which owns this object, and asks for the operator's id and
    // the connection at each call.
    explicit HostSecurity(StandInHost& host) : host_(host) {}
    // The type stays until the next write, and all users of the host share this one object. Set it
    // before asking for a right, or the answer is for the type somebody else wrote.
    void setComponentType(int16_t type) override { type_ = type; }
    int16_t ComponentType() const override { return type_; }
    bool CanView() override { return right("CanView"); }
    bool CanSave() override { return right("CanSave"); }
    bool CanAddNew() override { return right("CanAddNew"); }
    bool CanDelete() override { return right("CanDelete"); }
    hostapi::SubPermission SubPermissions(const QString& key) override
    {
        // Rights are read from the database at each question and are not cached, so a change to
        // the operator's rows shows at the next call.
        return hostCall("Security.SubPermissions", [&] {
            // The operator's own row for the key decides; without one the "*" row does; without both, no.
            auto rs = host_.connection().Execute(
                QStringLiteral("select CanView, PermissionKey from HostOperatorSubPermissions where OperatorId = ?"
                               " and ComponentType = ? and (lower(PermissionKey) = lower(?) or PermissionKey = '*')"),
                {host_.OperatorId(), type_, key});
            // Both rows may come back, in no set order, so they are kept apart until the loop
            // ends. An exact row that refuses beats a "*" row that grants: exact = false and any =
            // true gives false.
            std::optional<bool> exact, any;
            for (; !rs.EOF_(); rs.MoveNext()) {
                const bool granted = rs.Fields(0).toInt() != 0;
                // When the key asked for is "*" itself, the "*" row is the exact match and not the
                // fallback.
                if (rs.Fields(1).toString() == QStringLiteral("*") && key != QStringLiteral("*"))
                    any = granted;
                else
                    exact = granted;
            }
            hostapi::SubPermission p;
            // Without either row the optional values are empty and the answer is a refusal.
            p.CanView = exact ? *exact : any.value_or(false);
            return p;
        });
    }

private:
    // Reads one column of the operator's row for the component type. A missing row refuses, so an
    // operator has no right that was not written down.
    bool right(const char* column)
    {
        return hostCall("Security", [&] {
            // Column names are the four fixed ones above, never outside input.
            auto rs = host_.connection().Execute(
                QStringLiteral("select %1 from HostOperatorSecurity where OperatorId = ? and ComponentType = ?")
                    .arg(QLatin1String(column)),
                {host_.OperatorId(), type_});
            return !rs.EOF_() && rs.Fields(0).toInt() != 0;
        });
    }
    StandInHost& host_;
    int16_t type_ = 0;
};

// ---- The open batch of controller command sets ----
class StandInHost::BatchControllers : public hostapi::Controllers {
public:
    // Holds the commands in memory only; EndTran writes them to the database.
    explicit BatchControllers(StandInHost& host) : host_(host) {}

    // One object plays both parts, the controller's entry and its command sets, so commandSets()
    // can answer with the entry itself. It belongs to the entries list and is destroyed by
    // clear(): do not keep a reference beyond the batch.
    class Entry : public hostapi::ControllerEntry, public hostapi::CommandSets {
    public:
        Entry(BatchControllers& owner, int32_t id) : owner_(owner), id_(id) {}
        hostapi::CommandSets& commandSets() override { return *this; }
        void Add(const QString& command, int32_t credentialId) override
        {
            // Checked here as well as in the controllers' Add, since each command must fall inside
            // an open batch to be submitted by its EndTran.
            if (!owner_.host_.batchOpen())
                throw platform::ComError(platform::errnum::AutomationException,
                                         QStringLiteral("No batch of controller command sets is open."),
                                         QStringLiteral("NTConnection.Controllers.CommandSets.Add"));
            // Commands of all controllers go into one list in the order of the calls. That order
            // becomes the Sequence in storeBatch, also across controllers.
            owner_.pending.append({id_, command, credentialId});
        }
        int32_t id() const { return id_; }
    private:
        BatchControllers& owner_;
        int32_t id_;
    };

    hostapi::ControllerEntry& Add(int32_t controllerId) override
    {
        // Outside BeginTran and EndTran nothing would submit the entry, and the next BeginTran
        // would drop it, so the call is refused.
        if (!host_.batchOpen())
            throw platform::ComError(platform::errnum::AutomationException,
                                     QStringLiteral("No batch of controller command sets is open."),
                                     QStringLiteral("NTConnection.Controllers.Add"));
        // A controller added twice gets its first entry back, so Count() counts different
        // controllers: adding 5, 7 and 5 again gives 2.
        for (auto& e : entries)
            if (e->id() == controllerId) return *e;
        entries.push_back(std::make_unique<Entry>(*this, controllerId));
        return *entries.back();
    }
    int32_t Count() const override { return int32_t(entries.size()); }
    // Drops the entries and the commands together. Every reference handed out by Add is invalid
    // afterwards.
    void clear()
    {
        entries.clear();
        pending.clear();
    }

    StandInHost& host_;
    // Held by pointer so that an entry keeps its address when the vector grows; Add hands out
    // references to the entries.
    std::vector<std::unique_ptr<Entry>> entries;
    QVector<PendingCommand> pending;
};

namespace {

// The computer's workstation id: its row in Workstations, made when it has none. An id named in the
// settings is taken when no other computer has it, so that two computers never drop each other's
// messages as their own echoes.
int32_t resolveWorkstation(adodb::Connection& c, const QString& computerName, int32_t named)
{
    // Computer names are compared without regard to case, so "PC1" and "pc1" are one workstation.
    auto own = c.Execute(QStringLiteral("select WorkstationId from Workstations where lower(ComputerName) = lower(?)"),
                         {computerName});
    // 0 stands for "no row yet"; only ids above 0 count as real in the tests below.
    const int32_t ownId = own.EOF_() ? 0 : own.Fields(0).toInt();
    own.Close();
    if (named > 0) {
        auto holder = c.Execute(QStringLiteral("select ComputerName from Workstations where WorkstationId = ?"), {named});
        // An id without a row is free, and an id whose row names this computer is its own. Only a
        // row with another computer's name makes it taken.
        const bool taken = !holder.EOF_() && holder.Fields(0).toString().compare(computerName, Qt::CaseInsensitive) != 0;
        holder.Close();
        if (!taken) {
            // Only a computer without a row gets one under the named id. With a row of its own
            // under another id, say 3 while the settings name 7, that row stays as it is and 7 is
            // used.
            if (ownId == 0)
                c.Execute(QStringLiteral("insert into Workstations (WorkstationId, ComputerName, EnrollmentStationPort)"
                                         " values (?, ?, 0)"),
                          {named, computerName});
            return named;
        }
        qWarning("Workstation id %d belongs to another computer; this computer's own id is used", int(named));
    }
    // Reached when the settings name no id or a taken one; an id this computer already has is used
    // again, so it stays the same from start to start.
    if (ownId > 0) return ownId;
    // Two computers starting at once may pick the same number: the unique key refuses the second,
    // which takes the next one.
    for (int attempt = 0;; ++attempt) {
        // Reading the highest number and inserting the next are two statements, so another
        // computer can come between them. With 4 as the highest id both try 5; one insert fails,
        // and that computer reads again and tries 6.
        try {
            const int32_t next = c.ExecuteScalar(QStringLiteral("select coalesce(max(WorkstationId), 0) + 1 from Workstations")).toInt();
            c.Execute(QStringLiteral("insert into Workstations (WorkstationId, ComputerName, EnrollmentStationPort) values (?, ?, 0)"),
                      {next, computerName});
            return next;
        } catch (const platform::ComError&) {
            // Attempts run from 0 to 3, so the fourth failure is passed on. An error that has
            // nothing to do with a taken number therefore ends the loop too.
            if (attempt >= 3) throw;
            // The failed insert may have lost to another process on this same computer. Its row
            // then serves both, and no second one is made.
            auto again = c.Execute(QStringLiteral("select WorkstationId from Workstations where lower(ComputerName) = lower(?)"),
                                   {computerName});
            if (!again.EOF_()) return again.Fields(0).toInt();
        }
    }
}

} // namespace

// ---- Construction ----
StandInHost::StandInHost(const QString& connectionString, HostSettings settings)
    : connectionString_(connectionString), settings_(std::move(settings)), connection_(adodb::Connection::Create()),
      security_(std::make_unique<HostSecurity>(*this)), controllers_(std::make_unique<BatchControllers>(*this))
{
    // Outside the try blocks: a database that cannot be opened makes the constructor throw, while
    // the steps after it only warn.
    connection_->Open(connectionString_);
    // The workstation record (reader station port) of this computer, made on its first log-on; its id is
    // the workstation's, unless the settings name one.
    try {
        // Replaces the id from the settings with the one settled on. Logs, events and batches all
        // carry this value, so it has to be known before any of them is written.
        settings_.workstationId = resolveWorkstation(*connection_, settings_.computerName, settings_.workstationId);
    } catch (const platform::ComError& e) {
        // A database without the host's tables yet: the set-up creates them; nothing else needs this row.
        qWarning("Workstation record not written: %s", qPrintable(e.Description()));
        // An id above 0 from the settings is kept even though its row could not be checked;
        // otherwise 1 is used, so that the id is never 0.
        if (settings_.workstationId <= 0) settings_.workstationId = 1;
    }
    // The first host made becomes the current one. Further hosts leave it alone and take over only
    // through makeCurrent.
    if (!currentHost()) currentHost() = this;

    // Has the form "PC1/4120", machine name and process id. lockHolderGone takes it apart at the
    // last slash, so the form must stay the same in both places.
    holderProcess_ = QSysInfo::machineHostName() + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
    try {
        // On failure the session stays empty. Locks are still taken, but on PostgreSQL other
        // computers can then not tell that their holder has ended.
        stampSession();
    } catch (const platform::ComError& e) {
        qWarning("The session of this workstation's locks is not known: %s", qPrintable(e.Description()));
    }
    // A new session after a reconnect: this host's locks name it from now on, so that they stay its own.
    connection_->OnReopened([this] {
        // The new session must be read before the update writes it to the locks. Without both
        // steps other hosts would look for the old session on the server, miss it and free locks
        // that are still in use.
        stampSession();
        connection_->Execute(QStringLiteral("update ComponentLocks set HolderSession = ?, LeaseUntil = ?"
                                            " where WorkStationName = ? and HolderProcess = ?"),
                             {holderSession_, leaseEnd(), settings_.computerName, holderProcess_});
    });
    // Only SQLite needs leases, because PostgreSQL is asked about the holder's session instead.
    // The timer fires only while the event loop of its thread runs, so a thread blocked for longer
    // than the lease lets it run out.
    if (connection_->engine() == adodb::Engine::SQLite) {
        leaseTimer_ = std::make_unique<QTimer>();
        leaseTimer_->setInterval(kLockLeaseRenewSeconds * 1000);
        leaseTimer_->callOnTimeout([this] {
            // A busy database is asked again at the next turn; the lease outlasts several.
            try {
                // The error must not leave the timer's callback, where no caller could handle it.
                RenewLockLeases();
            } catch (const platform::ComError&) {
            }
        });
        leaseTimer_->start();
    }
}

StandInHost::~StandInHost()
{
    // Another host may have become current meanwhile; its pointer must not be cleared by this one.
    if (currentHost() == this) currentHost() = nullptr;
}

// Answers whether the connection can be used, opening it again when the session no longer answers.
// A failure is logged and returned as false, not thrown.
bool StandInHost::ReopenIfLost()
{
    // Inside a transaction nothing is tested: opening again would lose the work done so far while
    // the caller went on as if it were still there. There, true only means that the connection was
    // left alone.
    if (connection_->TransactionDepth() > 0 || SessionAnswers(*connection_)) return true;
    try {
        connection_->Close();
        connection_->Open(connectionString_);
        return true;
    } catch (const platform::ComError& e) {
        qWarning("The host's connection cannot be opened again: %s", qPrintable(e.Description()));
        return false;
    }
}

// Null when no host exists or the current one has been destroyed, so callers have to check.
StandInHost* StandInHost::current() { return currentHost(); }
void StandInHost::makeCurrent() { currentHost() = this; }

// ---- Messages ----
QString StandInHost::GRS(int32_t id, const QString& s1, const QString& s2, const QString& s3, const QString& s4,
                         const QString& s5, const QString& s6, const QString& s7, const QString& s8, const QString& s9)
{
    return hostCall("GRS", [&] {
        // Read by value, so that the prepared statement is kept: a batch asks for a text per card.
        const QVector<QVariantList> rows =
            connection_->ExecuteRows(QStringLiteral("select Value, DefaultValue from ResourceStrings where ResourceID = ?"), {id});
        // An unknown id gives an empty text and a warning in the log, not an error: a missing
        // message does not stop the operation that wanted it.
        if (rows.isEmpty()) {
            qWarning("No text for message %d", int(id));
            return QString();
        }
        const QVariant custom = rows[0][0];
        // The site's own wording counts only when customizing is switched on and the text is not
        // empty; otherwise the default text is used. The values are put in afterwards, so both
        // wordings can use the same placeholders.
        const QString text = settings_.enableCustomize && !custom.isNull() && !custom.toString().isEmpty()
            ? custom.toString()
            : rows[0][1].toString();
        const QString values[9] = {s1, s2, s3, s4, s5, s6, s7, s8, s9};
        return SubstituteMessageValues(text, values);
    });
}

// ---- Logs ----
void StandInHost::LogError(int32_t contextId, const platform::ComError& error, const QString& procedureName,
                           const QString& step, int32_t)
{
    // Writes the error's own number and source, not those hostCall would give it. A failure of
    // this insert is itself thrown to the caller, so logging inside an error handler can raise a
    // second error.
    hostCall("LogError", [&] {
        connection_->Execute(QStringLiteral("insert into HostErrorLog (EntryTime, WorkstationId, ComputerName, ContextId, ErrorNumber,"
                                            " Description, Source, ProcedureName, Step) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {QDateTime::currentDateTime(), settings_.workstationId, settings_.computerName, contextId,
                              error.Number(), error.Description(), error.Source(), procedureName, step});
    });
}

// Builds one line of nine comma-separated fields whose order is their meaning. The object name
// comes last and keeps its commas: whoever splits at the first eight commas gets it whole, as with
// "Door 1, North".
QString StandInHost::SoftwareEventText(int32_t eventCode, const QString& action, const QString& objectType,
                                       int32_t objectId, const QString& objectName, const QDateTime& at) const
{
    const QStringList values = {QString::number(eventCode),
                                at.toString(Qt::ISODate),
                                QString::number(settings_.operatorId),
                                noCommas(settings_.computerName),
                                QString::number(settings_.workstationId),
                                noCommas(objectType),
                                noCommas(action),
                                QString::number(objectId),
                                objectName};
    return values.join(QLatin1Char(','));
}

void StandInHost::LogEvent(const QString& action, const QString& objectType, int32_t objectId, const QString& objectName,
                           int32_t eventCode)
{
    hostCall("LogEvent", [&] {
        // Taken once, so that the audit row, the event row and the time inside the event text
        // agree.
        const QDateTime now = QDateTime::currentDateTime();
        // Audit row, software event and notification belong together: if one fails, none remains.
        connection_->BeginTrans();
        try {
            connection_->Execute(QStringLiteral("insert into HostAuditEvents (EventTime, OperatorId, UserID, WorkstationId, ComputerName,"
                                                " Action, ObjectType, ObjectId, ObjectName, EventCode) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                 {now, settings_.operatorId, settings_.userId, settings_.workstationId, settings_.computerName,
                                  action, objectType, objectId, objectName, eventCode});
            // The same event reaches the other workstations as a software event.
            connection_->Execute(QStringLiteral("insert into HostSoftwareEvents (RaisedAt, EventNumber, EventText, WorkstationId)"
                                                " values (?, ?, ?, ?)"),
                                 {now, eventCode, SoftwareEventText(eventCode, action, objectType, objectId, objectName, now),
                                  settings_.workstationId});
            // Leaves with the commit.
            connection_->Notify(QString::fromLatin1(WorkstationDelivery::Channel));
            connection_->CommitTrans();
        } catch (...) {
            // Rolls back before passing the error on, so that the shared connection is not left
            // with an open transaction for the next caller.
            connection_->RollbackTrans();
            throw;
        }
    });
}

void StandInHost::DetailLogEvent(const QString& actionTaken, const QString& objectType, int32_t objectId,
                                 const QString& objectName, const QString& reason)
{
    // A single row needs no transaction of its own. For many entries use DetailLogEvents, which
    // writes them in blocks.
    hostCall("DetailLogEvent", [&] {
        connection_->Execute(QStringLiteral("insert into HostDetailLog (EntryTime, OperatorId, WorkstationId, ComputerName, ActionTaken,"
                                            " ObjectType, ObjectId, ObjectName, Reason) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {QDateTime::currentDateTime(), settings_.operatorId, settings_.workstationId,
                              settings_.computerName, actionTaken, objectType, objectId, objectName, reason});
    });
}

void StandInHost::DetailLogEvents(const QVector<hostapi::DetailLogEntry>& entries)
{
    hostCall("DetailLogEvents", [&] {
        // Without this return an empty list would still begin and commit a transaction for
        // nothing.
        if (entries.isEmpty()) return;
        // One transaction, a statement per block of rows: a batch of many entries costs one commit.
        constexpr qsizetype kRowsPerStatement = 100;
        // All entries of the batch share one time; their order shows only in the order in which
        // the rows were inserted.
        const QDateTime now = QDateTime::currentDateTime();
        connection_->BeginTrans();
        try {
            for (qsizetype first = 0; first < entries.size(); first += kRowsPerStatement) {
                // The last block takes what is left: 250 entries become statements of 100, 100 and
                // 50 rows.
                const qsizetype n = std::min(kRowsPerStatement, entries.size() - first);
                QString sql = QStringLiteral("insert into HostDetailLog (EntryTime, OperatorId, WorkstationId, ComputerName, ActionTaken,"
                                             " ObjectType, ObjectId, ObjectName, Reason) values ");
                QVariantList params;
                params.reserve(n * 9);
                for (qsizetype i = first; i < first + n; ++i) {
                    const hostapi::DetailLogEntry& e = entries[i];
                    if (i > first) sql += QStringLiteral(", ");
                    // Nine placeholders for nine columns, so a full block binds 900 values.
                    // Databases limit the values of one statement; a new column or a larger block
                    // has to stay within that limit.
                    sql += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
                    // The order must match the column list above exactly, since the values are
                    // bound by position alone.
                    params << now << settings_.operatorId << settings_.workstationId << settings_.computerName << e.actionTaken
                           << e.objectType << e.objectId << e.objectName << e.reason;
                }
                connection_->ExecuteNonQuery(sql, params);
            }
            // Committed only after the last block, so a failure in the third statement also takes
            // back the first two.
            connection_->CommitTrans();
        } catch (...) {
            connection_->RollbackTrans();
            throw;
        }
    });
}

// ---- Permissions ----
bool StandInHost::PermissionGranted(int32_t category, int32_t permission)
{
    // The mere presence of a row grants the permission; an operator without one is refused.
    return hostCall("PermissionGranted", [&] {
        auto rs = connection_->Execute(QStringLiteral("select count(*) from HostOperatorPermissions where OperatorId = ?"
                                                      " and Category = ? and Permission = ?"),
                                       {settings_.operatorId, category, permission});
        return !rs.EOF_() && rs.Fields(0).toInt() > 0;
    });
}

int32_t StandInHost::PermissionsGranted(int32_t listType, QVector<int32_t>& ids)
{
    // Joins two sources: all objects of the type when the operator's list is marked so, and the
    // objects named one by one. With 1, 2, 3 from the first and 2, 9 from the second the result is
    // 1, 2, 3, 9.
    return hostCall("PermissionsGranted", [&] {
        QVector<int32_t> result;
        auto list = connection_->Execute(QStringLiteral("select AllObjects from HostOperatorObjectLists where OperatorId = ? and ListType = ?"),
                                         {settings_.operatorId, listType});
        if (!list.EOF_() && list.Fields(0).toInt() != 0) result = operators::allObjectIds(*connection_, listType);
        auto rs = connection_->Execute(QStringLiteral("select ObjectId from HostOperatorObjects where OperatorId = ? and ListType = ?"
                                                      " order by ObjectId"),
                                       {settings_.operatorId, listType});
        for (; !rs.EOF_(); rs.MoveNext()) {
            const int32_t id = rs.Fields(0).toInt();
            // An object named singly may already be there through the "all" mark. Without this
            // test it would appear twice and be counted twice.
            if (!result.contains(id)) result.append(id);
        }
        // The ids appended last would otherwise stand behind larger ones.
        std::sort(result.begin(), result.end());
        // Assigned only at the end, so an error in a query leaves the caller's list as it was.
        ids = result;
        return int32_t(ids.size());
    });
}

hostapi::Security& StandInHost::security() { return *security_; }

// ---- Record locks, held per computer and process ----
QString StandInHost::OperatorName()
{
    // Not wrapped in hostCall: called directly, it raises the database's own error, while inside
    // LockComponent the outer wrapper converts it.
    auto rs = connection_->Execute(QStringLiteral("select OperatorName from HostOperators where OperatorId = ?"), {settings_.operatorId});
    const QString name = rs.EOF_() ? QString() : rs.Fields(0).toString();
    // Both a missing operator and an empty name give a text such as "Operator 7", so a lock never
    // shows a blank holder.
    return name.isEmpty() ? QStringLiteral("Operator %1").arg(settings_.operatorId) : name;
}

// The computer name alone is not enough, because two processes on one machine, or two machines set
// to the same name, are separate holders.
bool StandInHost::holdsLock(const QString& computer, const QString& process) const
{
    // A lock that names no process was taken before locks named one: it is the computer's.
    return computer == settings_.computerName && (process.isEmpty() || process == holderProcess_);
}

// Uses this computer's clock, and ComponentIsLocked compares with the clock of the computer that
// looks. The lease must be longer than the renewal interval, or live locks would run out between
// two renewals.
QDateTime StandInHost::leaseEnd() const { return QDateTime::currentDateTime().addSecs(kLockLeaseSeconds); }

void StandInHost::stampSession()
{
    // Emptied first, so that a failing query leaves no old session behind. lockHolderGone takes an
    // empty session as no proof that the holder has ended.
    holderSession_.clear();
    if (connection_->engine() != adodb::Engine::PostgreSQL) return;
    // The server can give a process id to a later session, so its start time in microseconds is
    // added. Together, as in "4711/1700000000000000", they name one session only.
    auto rs = connection_->Execute(QStringLiteral("select pid, cast(extract(epoch from backend_start) * 1000000 as bigint)"
                                                  " from pg_stat_activity where pid = pg_backend_pid()"));
    if (!rs.EOF_()) holderSession_ = rs.Fields(0).toString() + QLatin1Char('/') + rs.Fields(1).toString();
}

// Answers true only on proof that the holder has ended; in doubt the lock stays. The checks go
// from process to server session or, on SQLite, to the lease.
bool StandInHost::lockHolderGone(const QString& process, const QString& session, const QVariant& leaseOver)
{
    // A lock without a process offers nothing to check, and this process is plainly still running.
    if (process.isEmpty() || process == holderProcess_) return false;
    // A process of this machine that has ended is gone at once.
    const qsizetype slash = process.lastIndexOf(QLatin1Char('/'));
    // A holder text without a number after the slash fails the conversion and skips the process
    // check, where a pid of 0 would mislead.
    bool pidOk = false;
    const qint64 pid = process.mid(slash + 1).toLongLong(&pidOk);
    // Process ids mean something only on their own machine, so the machine name must match first.
    // If the id is running it may belong to a newer program, so the checks below still decide.
    if (slash > 0 && pidOk && process.left(slash) == QSysInfo::machineHostName() && !platform::process::IsRunning(pid))
        return true;
    if (connection_->engine() == adodb::Engine::PostgreSQL) {
        // The holder's server session: ended (a killed or cut-off workstation) when the server no longer has it.
        const qsizetype split = session.indexOf(QLatin1Char('/'));
        // No session was recorded, or it does not have the form pid/start: the holder counts as
        // alive.
        if (split <= 0) return false;
        auto rs = connection_->Execute(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"
                                                      " and cast(extract(epoch from backend_start) * 1000000 as bigint) = ?"),
                                       {session.left(split).toLongLong(), session.mid(split + 1).toLongLong()});
        // No session with that id and start time means the holder's connection has ended. A reused
        // id with another start time also counts as 0.
        return !rs.EOF_() && rs.Fields(0).toInt() == 0;
    }
    // SQLite has no sessions to ask about: the holder renews a lease while it runs.
    return leaseOver.toInt() != 0;
}

bool StandInHost::ComponentIsLocked(int16_t type, int32_t rowId, QString& userName, QString& computerName)
{
    return hostCall("ComponentIsLocked", [&] {
        // A lock whose holder is gone is removed and the record looked at again (another workstation may
        // take it over at the same moment).
        for (int attempt = 0;; ++attempt) {
            // The time now is passed in so that the database decides whether the lease has ended.
            // The coalesce calls turn missing values into empty texts, which holdsLock and
            // lockHolderGone treat as "not named".
            auto rs = connection_->Execute(QStringLiteral("select OperatorName, WorkStationName, coalesce(HolderProcess, ''),"
                                                          " coalesce(HolderSession, ''),"
                                                          " case when LeaseUntil < ? then 1 else 0 end from ComponentLocks"
                                                          " where ComponentID = ? and RowID = ?"),
                                           {QDateTime::currentDateTime(), type, rowId});
            // Both names are cleared so that the caller does not read the holder of an earlier
            // question.
            if (rs.EOF_()) {
                userName.clear();
                computerName.clear();
                return false;
            }
            const QString user = rs.Fields(0).toString();
            const QString computer = rs.Fields(1).toString();
            const QString process = rs.Fields(2).toString();
            const QString session = rs.Fields(3).toString();
            // 1 when the lease has ended. A lock without a lease gives 0, because a comparison
            // with null is not true in SQL, and so counts as alive.
            const QVariant leaseOver = rs.Fields(4);
            // The values are copied out and the result closed before the same row is deleted and
            // the statements below run.
            rs.Close();
            // This host's own locks are never freed here. After three tries the fourth look
            // reports whatever it finds, so a record that keeps changing hands cannot hold the
            // loop forever.
            if (attempt < 3 && !holdsLock(computer, process) && lockHolderGone(process, session, leaseOver)) {
                // The condition repeats the computer, process and session just read. If another
                // workstation has replaced the lock meanwhile, nothing matches and its new lock
                // survives.
                const int freed = connection_->ExecuteNonQuery(
                    QStringLiteral("delete from ComponentLocks where ComponentID = ? and RowID = ? and WorkStationName = ?"
                                   " and HolderProcess = ? and coalesce(HolderSession, '') = ?"),
                    {type, rowId, computer, process, session});
                // When two hosts find the same dead lock, only the one whose delete removed the
                // row logs the takeover.
                if (freed > 0) {
                    const QString held = QStringLiteral("type %1 held by %2 on %3 (%4)").arg(type).arg(user, computer, process);
                    qInfo("Lock %s freed: its holder is gone", qPrintable(held));
                    connection_->Execute(QStringLiteral("insert into HostDetailLog (EntryTime, OperatorId, WorkstationId, ComputerName,"
                                                        " ActionTaken, ObjectType, ObjectId, ObjectName, Reason)"
                                                        " values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                         {QDateTime::currentDateTime(), settings_.operatorId, settings_.workstationId,
                                          settings_.computerName, QStringLiteral("Lock taken over"),
                                          QStringLiteral("ComponentLock"), rowId, held, QStringLiteral("Its holder is gone")});
                }
                // Looks again even when nothing was deleted, because the row may by now be gone or
                // belong to someone else.
                continue;
            }
            // This host's own lock is reported as locked too. Callers tell it from others by the
            // computer name, which for their own lock is the plain name from the settings.
            userName = user;
            // Another live process under this computer's name is another workstation: named so that
            // the component does not take its lock for this computer's own.
            computerName = computer == settings_.computerName && !holdsLock(computer, process)
                ? QStringLiteral("%1 (process %2)").arg(computer, process.mid(process.lastIndexOf(QLatin1Char('/')) + 1))
                : computer;
            return true;
        }
    });
}

bool StandInHost::LockComponent(int16_t type, int32_t rowId, const QString& codeRegion)
{
    // Answers False when this computer holds the lock afterwards (taken now or held already).
    return hostCall("LockComponent", [&] {
        QString user, computer;
        // This host's own lock comes back with the plain computer name and gives false, without a
        // second insert. A lock of another process on the same computer comes back as "PC1
        // (process 4120)", differs from the name and gives true.
        if (ComponentIsLocked(type, rowId, user, computer)) return computer != settings_.computerName;
        try {
            connection_->Execute(QStringLiteral("insert into ComponentLocks (ComponentID, RowID, OperatorName, WorkStationName,"
                                                " CodeRegion, LockedAt, HolderProcess, HolderSession, LeaseUntil)"
                                                " values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                 {type, rowId, OperatorName(), settings_.computerName, codeRegion, QDateTime::currentDateTime(),
                                  holderProcess_, holderSession_, leaseEnd()});
        } catch (const platform::ComError&) {
            // Another workstation took it between the look and the insert: the unique key refused ours.
            if (ComponentIsLocked(type, rowId, user, computer)) return computer != settings_.computerName;
            // No lock is found after the failed insert, so a taken key was not the reason: the
            // real error goes on to the caller.
            throw;
        }
        return false;
    });
}

bool StandInHost::ReleaseComponent(int16_t type, int32_t rowId)
{
    // Only this host's lock is released; True when there was none to release.
    return hostCall("ReleaseComponent", [&] {
        // Matches locks of this process and those that name no process, the same rule as
        // holdsLock. A lock of another process under the same computer name stays.
        const int released = connection_->ExecuteNonQuery(
            QStringLiteral("delete from ComponentLocks where ComponentID = ? and RowID = ? and WorkStationName = ?"
                           " and coalesce(HolderProcess, '') in (?, '')"),
            {type, rowId, settings_.computerName, holderProcess_});
        // Beware the sense: false means that a lock was released.
        return released == 0;
    });
}

void StandInHost::ReleaseCodeRegion(int16_t type, const QString& codeRegion)
{
    hostCall("ReleaseCodeRegion", [&] {
        // Frees every record of the type that was locked under this code region, whatever its row,
        // with the same test for the holder as ReleaseComponent.
        connection_->Execute(QStringLiteral("delete from ComponentLocks where ComponentID = ? and CodeRegion = ? and WorkStationName = ?"
                                            " and coalesce(HolderProcess, '') in (?, '')"),
                             {type, codeRegion, settings_.computerName, holderProcess_});
    });
}

void StandInHost::ReleaseAllLocks()
{
    hostCall("ReleaseAllLocks", [&] {
        // Deletes this host's own locks first, so that the list read below holds only those of
        // other processes.
        connection_->Execute(QStringLiteral("delete from ComponentLocks where WorkStationName = ?"
                                            " and coalesce(HolderProcess, '') in (?, '')"),
                             {settings_.computerName, holderProcess_});
        // Those of another process under this computer's name go only when that process is gone.
        struct Held {
            int16_t type;
            int32_t row;
        };
        // The list is read to its end before any lock is examined, because ComponentIsLocked may
        // delete rows from the very table being read.
        QVector<Held> others;
        for (auto rs = connection_->Execute(QStringLiteral("select ComponentID, RowID from ComponentLocks where WorkStationName = ?"),
                                            {settings_.computerName});
             !rs.EOF_(); rs.MoveNext())
            others.append({int16_t(rs.Fields(0).toInt()), rs.Fields(1).toInt()});
        QString user, computer;
        // Called for its side effect: it frees a lock whose holder is gone and leaves a live one
        // in place. The answer and the names are not needed.
        for (const Held& h : others) ComponentIsLocked(h.type, h.row, user, computer);
    });
}

// Renews only locks that name this process. One call covers them all, so the cost does not grow
// with a statement per lock.
void StandInHost::RenewLockLeases()
{
    hostCall("RenewLockLeases", [&] {
        connection_->Execute(QStringLiteral("update ComponentLocks set LeaseUntil = ? where WorkStationName = ? and HolderProcess = ?"),
                             {leaseEnd(), settings_.computerName, holderProcess_});
    });
}

// ---- Help, sync data, schedule ----
void StandInHost::recordRequest(const QString& request, int32_t argument)
{
    // Has no hostCall and no transaction of its own: callers supply the wrapper, and
    // DownloadMarkedCredentials also the transaction in which the row is stored.
    connection_->Execute(QStringLiteral("insert into HostRequests (RequestedAt, WorkstationId, ComputerName, Request, Argument)"
                                        " values (?, ?, ?, ?, ?)"),
                         {QDateTime::currentDateTime(), settings_.workstationId, settings_.computerName, request, argument});
}

void StandInHost::ShowHelp(int32_t helpContext)
{
    hostCall("ShowHelp", [&] { recordRequest(QStringLiteral("ShowHelp"), helpContext); });
    // Runs after the request is stored and outside hostCall, so an exception from the handler
    // reaches the caller unchanged and the record remains.
    if (onHelpRequested) onHelpRequested(helpContext);
}

void StandInHost::SendSyncData(const QString& component, int32_t action, const QVariant& data, const QVariant& workstationId)
{
    // Data and sender are stored as text, whatever type they come in; a value that QVariant cannot
    // turn into a string is stored empty.
    hostCall("SendSyncData", [&] {
        connection_->Execute(QStringLiteral("insert into HostSyncData (SentAt, Component, Action, Data, Sender, ComputerName)"
                                            " values (?, ?, ?, ?, ?, ?)"),
                             {QDateTime::currentDateTime(), component, action, data.toString(), workstationId.toString(),
                              settings_.computerName});
        // Sent after the insert, so that whoever the notification wakes finds the row already
        // there.
        connection_->Notify(QString::fromLatin1(WorkstationDelivery::Channel));
    });
}

void StandInHost::RefreshSchedule()
{
    hostCall("RefreshSchedule", [&] { recordRequest(QStringLiteral("RefreshSchedule"), 0); });
}

void StandInHost::DownloadMarkedCredentials()
{
    // Every credential marked for download goes to each controller that holds one of its functions, as
    // one batch; the marks are cleared with it.
    hostCall("DownloadMarkedCredentials", [&] {
        // Reading the marks, clearing them, the batch and the request record stand or fall
        // together. If storing the batch fails, the credentials stay marked for the next try.
        connection_->BeginTrans();
        try {
            // The ids are collected first, so that the query for controllers does not run while
            // this result is still being read.
            QVector<int32_t> marked;
            for (auto rs = connection_->Execute(QStringLiteral("select CredentialId from UserCredentials where DownloadRequired <> 0"
                                                               " and IsTemplate = 0 order by CredentialId"));
                 !rs.EOF_(); rs.MoveNext())
                marked.append(rs.Fields(0).toInt());
            QVector<PendingCommand> commands;
            QVector<int32_t> controllerIds;
            for (int32_t id : marked) {
                for (auto rs = connection_->Execute(QStringLiteral("select distinct p.ControllerID from PanelCredentials p"
                                                                   " inner join UserCredentialFunctions f"
                                                                   " on f.CredentialFunctionId = p.CredentialFunctionId"
                                                                   " where f.CredentialId = ? order by p.ControllerID"),
                                                    {id});
                     !rs.EOF_(); rs.MoveNext()) {
                    // The query is distinct, so a credential with several functions on one
                    // controller gives a single command for it.
                    const int32_t controller = rs.Fields(0).toInt();
                    commands.append({controller, QStringLiteral("REPLACE_CREDENTIAL"), id});
                    // Counts different controllers for the batch header. Credential 12 on
                    // controllers 3 and 4 and credential 15 on 4 make three commands for two
                    // controllers.
                    if (!controllerIds.contains(controller)) controllerIds.append(controller);
                }
            }
            // Also clears marks of credentials that no controller holds: there is nothing to send
            // for them, and they would otherwise come up again at every download.
            connection_->Execute(QStringLiteral("update UserCredentials set DownloadRequired = 0 where DownloadRequired <> 0"
                                                " and IsTemplate = 0"));
            // Written directly, without the pending list, so a batch that a caller has open
            // through BeginTran is not disturbed. Without commands no batch is stored, but the
            // request is still recorded.
            if (!commands.isEmpty()) storeBatch(commands, int32_t(controllerIds.size()));
            recordRequest(QStringLiteral("DownloadMarkedCredentials"), int32_t(marked.size()));
            connection_->CommitTrans();
        } catch (...) {
            connection_->RollbackTrans();
            throw;
        }
    });
}

// ---- Controller command sets ----
void StandInHost::BeginTran()
{
    // Only the outermost call starts with an empty batch; an inner one must keep the commands
    // gathered so far.
    if (batchDepth_++ == 0) controllers_->clear();
}

void StandInHost::EndTran()
{
    if (batchDepth_ == 0) return;   // nothing open: nothing to submit
    // Begin, Begin, End, End runs the depth through 1, 2, 1, 0, and only the last call goes on to
    // store.
    if (--batchDepth_ > 0) return;  // an inner pair: the outer EndTran submits
    // Copied before clear() empties the list; the commands are needed for storing and again for
    // the handler.
    const auto commands = controllers_->pending;
    const int32_t count = controllers_->Count();
    // Cleared before the database is touched, so that a failure leaves the host ready for a new
    // batch. The commands of the failed one are not kept: the caller has to add them again.
    controllers_->clear();
    hostCall("EndTran", [&] {
        connection_->BeginTrans();
        try {
            // A batch without commands is stored as well, with a command count of 0.
            storeBatch(commands, count);
            connection_->CommitTrans();
        } catch (...) {
            connection_->RollbackTrans();
            throw;
        }
    });
    // Reached only after the commit, because a failure above has thrown. The handler therefore
    // hears of no batch that was rolled back.
    if (onBatchSubmitted) {
        Batch batch;
        batch.workstationId = settings_.workstationId;
        batch.controllerCount = count;
        for (const auto& c : commands) batch.commands.append({c.controllerId, c.command, c.credentialId});
        onBatchSubmitted(batch);
    }
}

hostapi::Controllers& StandInHost::controllers() { return *controllers_; }

// Must run inside the caller's transaction: the header and its commands are separate inserts, and
// a failure between them would leave a batch with fewer commands than its CommandCount says.
void StandInHost::storeBatch(const QVector<PendingCommand>& commands, int32_t controllerCount)
{
    // The returning clause gives the new id in the same statement, with no second query that could
    // pick up another workstation's batch.
    const QVariant batchId = connection_->ExecuteScalar(
        QStringLiteral("insert into HostCommandBatches (SubmittedAt, OperatorId, WorkstationId, ComputerName, ControllerCount,"
                       " CommandCount, Delivered) values (?, ?, ?, ?, ?, ?, 0) returning BatchId"),
        {QDateTime::currentDateTime(), settings_.operatorId, settings_.workstationId, settings_.computerName, controllerCount,
         int32_t(commands.size())});
    // Numbers the commands from 1 within the batch. batches() sorts by it, which keeps the order
    // in which they were added.
    int sequence = 0;
    for (const auto& c : commands)
        connection_->Execute(QStringLiteral("insert into HostCommandSets (BatchId, Sequence, ControllerId, Command, CredentialId)"
                                            " values (?, ?, ?, ?, ?)"),
                             {batchId, ++sequence, c.controllerId, c.command, c.credentialId});
}

// ---- Dates and the workstation's registry ----
QString StandInHost::GetDateFormat() { return settings_.dateFormat; }

QVariant StandInHost::ReadDBReg(const QString& computerName, const QString& section, const QString& name)
{
    // Only this computer's settings are known here. For any other computer, section or name the
    // answer is an invalid QVariant, which callers can tell from a stored 0.
    if (computerName.compare(settings_.computerName, Qt::CaseInsensitive) != 0) return {};
    if (section.compare(QStringLiteral("Client"), Qt::CaseInsensitive) == 0 &&
        name.compare(QStringLiteral("24HourTimeFormat"), Qt::CaseInsensitive) == 0)
        return settings_.use24HourTime ? 1 : 0;
    return {};
}

// ---- Records, read back ----
QVector<StandInHost::AuditEvent> StandInHost::auditEvents()
{
    // Sorted by id and not by time, since several events can carry the same time. The other log
    // readers below order by their ids too.
    QVector<AuditEvent> out;
    for (auto rs = connection_->Execute(QStringLiteral("select Action, ObjectType, ObjectId, ObjectName, EventCode, OperatorId,"
                                                       " WorkstationId from HostAuditEvents order by EventId"));
         !rs.EOF_(); rs.MoveNext())
        out.append({rs.Fields(0).toString(), rs.Fields(1).toString(), rs.Fields(2).toInt(), rs.Fields(3).toString(),
                    rs.Fields(4).toInt(), rs.Fields(5).toInt(), rs.Fields(6).toInt()});
    return out;
}

QVector<StandInHost::DetailEntry> StandInHost::detailLog()
{
    QVector<DetailEntry> out;
    for (auto rs = connection_->Execute(QStringLiteral("select ActionTaken, ObjectType, ObjectId, ObjectName, Reason from HostDetailLog"
                                                       " order by EntryId"));
         !rs.EOF_(); rs.MoveNext())
        out.append({rs.Fields(0).toString(), rs.Fields(1).toString(), rs.Fields(2).toInt(), rs.Fields(3).toString(),
                    rs.Fields(4).toString()});
    return out;
}

QVector<StandInHost::ErrorEntry> StandInHost::errorLog()
{
    QVector<ErrorEntry> out;
    for (auto rs = connection_->Execute(QStringLiteral("select ContextId, ErrorNumber, Description, Source, ProcedureName, Step"
                                                       " from HostErrorLog order by EntryId"));
         !rs.EOF_(); rs.MoveNext())
        out.append({rs.Fields(0).toInt(), rs.Fields(1).toInt(), rs.Fields(2).toString(), rs.Fields(3).toString(),
                    rs.Fields(4).toString(), rs.Fields(5).toString()});
    return out;
}

QVector<StandInHost::Lock> StandInHost::locks()
{
    // Lists the locks of all computers just as they stand; unlike ComponentIsLocked it frees none,
    // so locks of ended holders show as well.
    QVector<Lock> out;
    for (auto rs = connection_->Execute(QStringLiteral("select ComponentID, RowID, OperatorName, WorkStationName, CodeRegion,"
                                                       " coalesce(HolderProcess, ''), coalesce(HolderSession, '')"
                                                       " from ComponentLocks order by ComponentID, RowID"));
         !rs.EOF_(); rs.MoveNext())
        out.append({int16_t(rs.Fields(0).toInt()), rs.Fields(1).toInt(), rs.Fields(2).toString(), rs.Fields(3).toString(),
                    rs.Fields(4).toString(), rs.Fields(5).toString(), rs.Fields(6).toString()});
    return out;
}

QVector<StandInHost::Batch> StandInHost::batches()
{
    QVector<Batch> out;
    // Maps a batch id to its position in the list. A position stays right when the list grows and
    // moves its elements, where a pointer would not.
    std::map<int32_t, int> index;
    for (auto rs = connection_->Execute(QStringLiteral("select BatchId, WorkstationId, ControllerCount from HostCommandBatches"
                                                       " order by BatchId"));
         !rs.EOF_(); rs.MoveNext()) {
        Batch b;
        b.batchId = rs.Fields(0).toInt();
        b.workstationId = rs.Fields(1).toInt();
        b.controllerCount = rs.Fields(2).toInt();
        index[b.batchId] = out.size();
        out.append(b);
    }
    // One query fetches the commands of all batches, and the map assigns them. The sort by
    // Sequence within a batch makes appending keep their order.
    for (auto rs = connection_->Execute(QStringLiteral("select BatchId, ControllerId, Command, CredentialId from HostCommandSets"
                                                       " order by BatchId, Sequence"));
         !rs.EOF_(); rs.MoveNext()) {
        auto it = index.find(rs.Fields(0).toInt());
        // A batch stored between the two queries has commands here but no entry in the list; those
        // are passed over.
        if (it != index.end())
            out[it->second].commands.append({rs.Fields(1).toInt(), rs.Fields(2).toString(), rs.Fields(3).toInt()});
    }
    return out;
}

QVector<StandInHost::SyncMessage> StandInHost::syncData()
{
    // Data and sender come back as the text SendSyncData stored, not in their first type.
    QVector<SyncMessage> out;
    for (auto rs = connection_->Execute(QStringLiteral("select Component, Action, Data, Sender from HostSyncData order by SyncId"));
         !rs.EOF_(); rs.MoveNext())
        out.append({rs.Fields(0).toString(), rs.Fields(1).toInt(), rs.Fields(2).toString(), rs.Fields(3).toString()});
    return out;
}

QVector<StandInHost::SoftwareEvent> StandInHost::softwareEvents()
{
    // The event text is the line built by SoftwareEventText, returned whole and not split into
    // fields.
    QVector<SoftwareEvent> out;
    for (auto rs = connection_->Execute(QStringLiteral("select EventNumber, EventText, WorkstationId from HostSoftwareEvents"
                                                       " order by SoftwareEventId"));
         !rs.EOF_(); rs.MoveNext())
        out.append({rs.Fields(0).toInt(), rs.Fields(1).toString(), rs.Fields(2).toInt()});
    return out;
}

QVector<StandInHost::Request> StandInHost::requests()
{
    QVector<Request> out;
    for (auto rs = connection_->Execute(QStringLiteral("select Request, Argument from HostRequests order by RequestId"));
         !rs.EOF_(); rs.MoveNext())
        out.append({rs.Fields(0).toString(), rs.Fields(1).toInt()});
    return out;
}

QVector<int32_t> StandInHost::helpContexts()
{
    // Picks the ShowHelp records out of all requests, oldest first; a context asked for twice
    // appears twice.
    QVector<int32_t> out;
    for (const auto& r : requests())
        if (r.request == QStringLiteral("ShowHelp")) out.append(r.argument);
    return out;
}

} // namespace host
