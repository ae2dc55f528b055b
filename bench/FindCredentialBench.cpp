// The find dialog's searches over 1,000,000 credentials (unique card stamps and VORKA codes; every 10th
// unassigned, every 1000th a template) on SQLite and (when TESSIVAR_TEST_PG names a server) PostgreSQL:
//   Query/...        the search's query alone, its one row read;
//   Find/...         frmFindCard.FindCredential with its row in the list;
//   PointQuery       the same row read by its CredentialId, for comparison.
// The search query is meant to stay within twice the point query. BENCH_CREDENTIALS=n fills n instead.
#include "BenchSite.h"

#include "core/AppState.h"
#include "credentialops/frmFindCard.h"
#include "platform/controls/ListView.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QEvent>
#include <benchmark/benchmark.h>

namespace {

const int kCredentials = qEnvironmentVariableIsSet("BENCH_CREDENTIALS") ? qEnvironmentVariableIntValue("BENCH_CREDENTIALS")
                                                                         : 1000000;

// Credential n has card stamp "S<n>" and VORKA code 9 and n in eleven digits (the site's own credentials
// have other codes).
QString stampOf(int n) { return QStringLiteral("S%1").arg(n); }
QString vorkaOf(int n) { return QStringLiteral("9%1").arg(n, 11, 10, QLatin1Char('0')); }

void fill(adodb::Connection& c)
{
    const bool pg = c.engine() == adodb::Engine::PostgreSQL;
    const QString vorka = pg ? QStringLiteral("'9' || lpad(n::text, 11, '0')") : QStringLiteral("'9' || substr('00000000000' || n, -11)");
    c.BeginTrans();
    c.Execute(QStringLiteral("with recursive seq(n) as (select 1 union all select n + 1 from seq where n < %1)"
                             " insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription, HostIsActivated,"
                             " HostCardStamp, VorkaCode)"
                             " select case when n % 10 = 0 then -1 else 1 + n % 5000 end, case when n % 1000 = 1 then 1 else 0 end,"
                             " 2, 'Bench', 1, 'S' || n, %2 from seq")
                  .arg(kCredentials)
                  .arg(vorka));
    c.CommitTrans();
    // No statistics are gathered: the searches are measured on the database as the program leaves it.
}

bench::Site& useSite(const QString& engine)
{
    bench::Site& site = bench::siteFor(engine, QStringLiteral("find"), fill);
    core::g_NTConnection = site.host;
    core::g_DBConnection = site.connection;
    core::FunctionSupportObject()->Initialize(site.connection, site.host);
    return site;
}

// Row k of the ones searched for: spread over the table, never a template.
int probe(int64_t k) { return int(2 + (k * 7919) % (kCredentials - 2)); }
int searched(int64_t k)
{
    int n = probe(k);
    return n % 1000 == 1 ? n + 1 : n;
}

void readOne(adodb::Connection& c, const QString& sql, const QVariant& value)
{
    auto rs = c.Execute(sql, {value});
    int rows = 0;
    for (; !rs.EOF_(); rs.MoveNext()) {
        benchmark::DoNotOptimize(rs.Fields(0));
        ++rows;
    }
    rs.Close();
    if (rows != 1) throw std::runtime_error(("expected one row for " + value.toString() + ", got " + QString::number(rows)).toStdString());
}

void Query(benchmark::State& state, QString engine, QString kind)
{
    bench::Site& site = useSite(engine);
    int64_t k = 0;
    for (auto _ : state) {
        const int n = searched(k++);
        const auto condition = credentialops::frmFindCard::SearchCondition(kind, kind == QStringLiteral("CARDNO") ? stampOf(n) : vorkaOf(n));
        readOne(*site.connection, credentialops::frmFindCard::ResultStatement(condition), condition.values.value(0));
    }
}

void PointQuery(benchmark::State& state, QString engine)
{
    bench::Site& site = useSite(engine);
    const int32_t first = site.connection->ExecuteScalar(QStringLiteral("select min(CredentialId) from UserCredentials")).toInt();
    int64_t k = 0;
    for (auto _ : state)
        readOne(*site.connection, QStringLiteral("select * from UserCredentials where CredentialId = ?"), first - 1 + searched(k++));
}

void Find(benchmark::State& state, QString engine, QString kind)
{
    useSite(engine);
    ui::BoxScript boxes;
    credentialops::frmFindCard::ShowFind(nullptr, 1);
    credentialops::frmFindCard& d = *credentialops::frmFindCard::loaded();
    int64_t k = 0;
    for (auto _ : state) {
        const int n = searched(k++);
        d.lvwCredentials->ListItems().Clear();
        if (d.FindCredential(kind, kind == QStringLiteral("CARDNO") ? stampOf(n) : vorkaOf(n)) != 1)
            throw std::runtime_error("expected one hit");
    }
    credentialops::frmFindCard::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const bool registered = [] {
    QStringList engines{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("TESSIVAR_TEST_PG")) engines << QStringLiteral("postgresql");
    for (const QString& engine : engines) {
        const std::string e = engine.toStdString();
        benchmark::RegisterBenchmark(("FindCredential/PointQuery/" + e).c_str(), PointQuery, engine)->Unit(benchmark::kMicrosecond);
        for (const QString& kind : {QStringLiteral("CARDNO"), QStringLiteral("VORKA")}) {
            const std::string k = kind.toStdString();
            benchmark::RegisterBenchmark(("FindCredential/Query/" + k + "/" + e).c_str(), Query, engine, kind)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("FindCredential/Find/" + k + "/" + e).c_str(), Find, engine, kind)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

} // namespace
