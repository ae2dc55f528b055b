// An Auto batch enrolment of 9,999 cards (the most the goal box takes) from a card template with two
// functions, each on two controllers, on SQLite and (when TESSIVAR_TEST_PG names a server) PostgreSQL,
// beside inserting the same rows (credentials, functions, controller rows) in one transaction:
//   Batch       the window's run from Start to its summary, the window's events pumped after each commit;
//   InsertRows  the rows alone, one statement each, in one transaction.
// The batch is meant to reach at least half the insert rate ("cards_per_s"). BENCH_CARDS=n runs n cards
// instead, for a quick look.
#include "BenchSite.h"

#include "core/AppState.h"
#include "lifecycle/frmBatchEnroll.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

// Both benchmarks work on one site per engine, which useSite makes or fetches and connects to the
// core's globals. Each iteration first removes the non-template credentials with the clock
// stopped, then adds kCards cards, either through the window's own controls or by direct
// statements, and the result is reported as cards per second. The two must write comparable rows,
// so template, functions, controllers and card data match on both sides. The initialiser at the
// end only registers the runs. A BENCH_CARDS that is not a number counts as 0 cards.
const int kCards = qEnvironmentVariableIsSet("BENCH_CARDS") ? qEnvironmentVariableIntValue("BENCH_CARDS") : 9999;

// The two engines' databases hand out their own ids, and fillTemplate runs only when a site is
// first made, so useSite reads this again on every call.
int32_t g_TemplateId = 0;

// Makes one credential, two functions and four controller rows, each level taking the id returned
// by the insert above it. IsTemplate = 1 is what keeps these rows through clearCredentials.
void fillTemplate(adodb::Connection& c)
{
    const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                                      " HostIsActivated, HostCardType) values (0, 1, 2, 'Bench Card', 1, 2)"
                                                      " returning CredentialId"))
                           .toInt();
    for (int function : {1, 20}) {
        const int32_t f = c.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                         " MasterDoorGroupID) values (?, ?, 1, -1) returning CredentialFunctionId"),
                                          {id, function})
                              .toInt();
        for (int controller : {1, 2})
            c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime)"
                                     " values (?, ?, 1, 0)"),
                      {f, controller});
    }
    g_TemplateId = id;
}

// A process may run both engines in turn, so the globals and the support object are pointed at
// this engine's site each time; otherwise a run would write through the connection of the one
// before.
bench::Site& useSite(const QString& engine)
{
    bench::Site& site = bench::siteFor(engine, QStringLiteral("batch"), fillTemplate);
    g_TemplateId = site.connection->ExecuteScalar(QStringLiteral("select CredentialId from UserCredentials where HostDescription = 'Bench Card'")).toInt();
    core::g_NTConnection = site.host;
    core::g_DBConnection = site.connection;
    auto support = core::CredentialSupportObject();
    support->setDBConnection(site.connection);
    support->setNTConnection(site.host);
    return site;
}

// Deletes from the bottom up: controller rows are found through their functions and functions
// through their credentials, so deleting the credentials first would leave the subqueries empty
// and the lower rows behind.
void clearCredentials(adodb::Connection& c)
{
    c.BeginTrans();
    c.Execute(QStringLiteral("delete from PanelCredentials where CredentialFunctionId in (select CredentialFunctionId from"
                             " UserCredentialFunctions f inner join UserCredentials u on u.CredentialId = f.CredentialId"
                             " where u.IsTemplate = 0)"));
    c.Execute(QStringLiteral("delete from UserCredentialFunctions where CredentialId in (select CredentialId from UserCredentials"
                             " where IsTemplate = 0)"));
    c.Execute(QStringLiteral("delete from UserCredentials where IsTemplate = 0"));
    c.CommitTrans();
}

void Batch(benchmark::State& state, QString engine)
{
    bench::Site& site = useSite(engine);
    ui::BoxScript boxes;   // the summary box answers itself
    int64_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearCredentials(*site.connection);
        frmBatchEnroll& w = frmBatchEnroll::instance();
        w.ShowModeless();
        // The template is chosen by the id stored with the entry, not by its position in the list.
        for (int i = 0; i < w.cmbIDFTemplates->count(); ++i)
            if (w.cmbIDFTemplates->itemData(i).toInt() == g_TemplateId) w.cmbIDFTemplates->setCurrentIndex(i);
        // Card type 2 is the HostCardType of the template and of the rows in InsertRows.
        for (int i = 0; i < w.cmbCardFormat->count(); ++i)
            if (w.cmbCardFormat->itemData(i).toInt() == 2) w.cmbCardFormat->setCurrentIndex(i);
        w.txtNumberOfRecords->setText(QString::number(kCards));
        // The text splits at its last dash into prefix 100 and number 1, so full runs go from
        // 100-1 to 100-9999, the card data InsertRows writes.
        w.txtStartingCardNumber->setText(QStringLiteral("100-1"));
        state.ResumeTiming();
        w.cmdStartStop_Click();
        state.PauseTiming();
        // Counts the rows really in the table, so a batch that stops early reports fewer cards and
        // a lower rate.
        made = site.connection->ExecuteScalar(QStringLiteral("select count(*) from UserCredentials where IsTemplate = 0")).toInt();
        frmBatchEnroll::Unload();
        // Carries out deletions put off with deleteLater now, while the clock is stopped, rather
        // than leaving them to a later event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["cards"] = double(made);
    // kIsRate divides by the measured time: 9,999 cards in one iteration of 3 s give 3,333 per
    // second.
    state.counters["cards_per_s"] = benchmark::Counter(double(made) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void InsertRows(benchmark::State& state, QString engine)
{
    bench::Site& site = useSite(engine);
    adodb::Connection& c = *site.connection;
    for (auto _ : state) {
        state.PauseTiming();
        clearCredentials(c);
        state.ResumeTiming();
        // One transaction spares a commit per statement; its single commit below is still inside
        // the measured time.
        c.BeginTrans();
        for (int n = 1; n <= kCards; ++n) {
            // Card 42 gets card data 100-42 and the code 000000000042, its number padded to twelve
            // digits. With two functions and four controller rows, each card takes seven
            // statements.
            const int32_t id = c.ExecuteScalar(QStringLiteral("insert into UserCredentials (HostUserId, IsTemplate, IDF, HostDescription,"
                                                              " HostIsActivated, HostCardType, HostCardData, VorkaCode, TemplateID)"
                                                              " values (-1, 0, 2, 'Bench Card', 1, 2, ?, ?, ?) returning CredentialId"),
                                               {QStringLiteral("100-%1").arg(n), QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0')),
                                                g_TemplateId})
                                   .toInt();
            for (int function : {1, 20}) {
                const int32_t f = c.ExecuteScalar(QStringLiteral("insert into UserCredentialFunctions (CredentialId, Function, HostZone,"
                                                                 " MasterDoorGroupID) values (?, ?, 1, -1) returning CredentialFunctionId"),
                                                  {id, function})
                                      .toInt();
                for (int controller : {1, 2})
                    c.Execute(QStringLiteral("insert into PanelCredentials (CredentialFunctionId, ControllerID, Zone, DeadmanTime)"
                                             " values (?, ?, 1, 0)"),
                              {f, controller});
            }
        }
        c.CommitTrans();
    }
    state.counters["cards_per_s"] = benchmark::Counter(double(kCards) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Registered before main() runs; main() sets up the application, the procedures and the classes first.
const bool registered = [] {
    // An empty TESSIVAR_TEST_PG counts as not set, which leaves SQLite alone.
    QStringList engines{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("TESSIVAR_TEST_PG")) engines << QStringLiteral("postgresql");
    for (const QString& engine : engines) {
        const std::string e = engine.toStdString();
        // Iterations(1) stops the library from repeating a run to fill its minimum time.
        benchmark::RegisterBenchmark(("BatchEnroll/InsertRows/" + e).c_str(), InsertRows, engine)
            ->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("BatchEnroll/Batch/" + e).c_str(), Batch, engine)
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    return true;
}();

} // namespace
