// The people list of a node with 10,000 and 100,000 persons, each with 14 user-defined field values, on
// SQLite and (when TESSIVAR_TEST_PG names a server) PostgreSQL, with the field summary on and off:
//   RawRead  runs the statements the fill runs (the persons, and with the summary the field values) and
//            reads every value of every row in the same way, nothing else;
//   QueryRead runs the node's query as the host builds it (fourteen joins with the summary) and reads
//            every value through a Recordset, as the fill read it before;
//   Fill     runs mPublic.LoadPeopleListV3 on a list laid out as the main window's, which holds the
//            rows of the previous fill (another node shown before), as the operator goes from node to node;
//   FillEmpty the same into a list without rows (the first node shown);
//   FillNoPersons the fill of a node of the same site that holds no persons: the work every fill does
//            whatever its size (the status bar's counts, the special rows' texts, hiding and showing
//            the list, one paint);
//   Sort     re-sorts the filled list on another column.
// Fill and FillEmpty are meant to stay within 1.5 times RawRead plus FillNoPersons, Fill no slower than
// FillEmpty, RawRead with the summary within 3 times RawRead without, and Sort within 200 ms at 100,000 rows.
#include "BenchSite.h"
#include "core/AppState.h"
#include "folders/PersonSearchNodes.h"
#include "host/SetUp.h"
#include "host/StandInHost.h"
#include "mainview/PeopleList.h"
#include "platform/controls/ListView.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int32_t kGroup = 2;   // the demo's "Employees"
constexpr int32_t kEmptyGroup = 3;   // the demo's "Contractors", which the bench gives no persons

// A name of three syllables chosen by the number: some 8,000 different names, spread over the alphabet
// as a site's names are.
QString syllables(const char* number)
{
    const QString x = QString::fromLatin1(number);
    auto pick = [&](const char* list, int count, int divisor) {
        return QStringLiteral("trim(substr('%1', 1 + 4 * (((%2) / %3) %% %4), 4))")
            .arg(QString::fromLatin1(list), x)
            .arg(divisor)
            .arg(count)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    };
    const char* first = "Bar Cor Den Fal Gan Hol Jen Kar Lom Mar Nol Per Qui Ros San Tal Ver Wil Yor Zan ";
    const char* middle = "a   e   i   o   u   ell ann orn ist ack ";
    const char* last = "son ton ley ner man fordwoodini ez  ski ";
    return pick(first, 20, 1) + QStringLiteral(" || ") + pick(middle, 10, 20) + QStringLiteral(" || ") + pick(last, 10, 200)
           + QStringLiteral(" || ") + pick(first, 20, 2000);
}

// Persons 1..n in the group, each with fields 1 to 14; names spread so that sorting has work to do.
void fillPersons(adodb::Connection& c, int n)
{
    c.BeginTrans();
    c.Execute(QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) "
                             "insert into Users (HostUserId, LastName, FirstName, MiddleName, IsPersonTemplate, TemplateName) "
                             "select 100 + n, ")
                  + syllables("n * 7919") + QStringLiteral(", ") + syllables("n * 7573 + 17")
                  + QStringLiteral(", 'M', 0, '' from s"),
              {n});
    c.Execute(QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) "
                             "insert into PersonGroupsToPersons (PersonGroupID, HostUserID) select ?, 100 + n from s"),
              {n, kGroup});
    c.Execute(QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < ?), "
                             "f(f) as (select 1 union all select f + 1 from f where f < 14) "
                             "insert into UserDefinedFields (UserID, FieldNo, Value) "
                             "select 100 + n, f, 'Value ' || f || '-' || ((n * 31) % 5000) from s cross join f"),
              {n});
    c.CommitTrans();
    // No statistics are gathered: the list is measured on the database as the program leaves it.
}

bench::Site& siteFor(const QString& engine, int persons)
{
    return bench::siteFor(engine, QString::number(persons), [persons](adodb::Connection& c) { fillPersons(c, persons); });
}

void useSite(bench::Site& site, bool summary)
{
    core::g_NTConnection = site.host;
    core::g_DBConnection = site.connection;
    core::AllowedPersonGroupIds = {1, kGroup, kEmptyGroup};
    core::ShowUDFSummary = summary;
}

hostapi::PersonQueryPtr groupQuery(int32_t group = kGroup)
{
    auto query = mPersonFolderSupport::NewPersonQuery();
    query->setScope(hostapi::PQS_Group);
    query->setGroupId(group);
    return query;
}

std::unique_ptr<controls::ListView> peopleList()
{
    auto list = std::make_unique<controls::ListView>();
    list->setView(controls::lvwReport);
    list->setMultiSelect(true);
    auto& columns = list->ColumnHeaders();
    columns.Add(0, QStringLiteral("LastName"), QStringLiteral("Last Name"), 2400);
    columns.Add(0, QStringLiteral("FirstName"), QStringLiteral("First Name"), 1400);
    columns.Add(0, QStringLiteral("MiddleName"), QStringLiteral("M"), 550);
    columns.Add(0, QStringLiteral("HostUserId"), QStringLiteral("ID"), 700);
    mPublic::LoadPeopleListHeader(*list, false);
    list->setSortKey(0);
    list->setSortOrder(controls::lvwAscending);
    list->resize(800, 600);
    list->show();
    return list;
}

// Every value of every row of a bulk read.
int64_t readAll(const hostapi::BoundSql& sql)
{
    std::unique_ptr<adodb::RowStream> rows = core::g_DBConnection->Stream(sql.Text, sql.Parameters);
    int64_t count = 0;
    const int fields = rows->columnCount();
    while (rows->next()) {
        for (int i = 0; i < fields; ++i) benchmark::DoNotOptimize(rows->text(i));
        ++count;
    }
    return count;
}

void RawRead(benchmark::State& state, QString engine)
{
    bench::Site& site = siteFor(engine, int(state.range(0)));
    useSite(site, state.range(1) != 0);
    int64_t rows = 0;
    for (auto _ : state) {
        auto query = groupQuery();
        const int64_t persons = readAll(mPublic::PeopleRowsStatement(*query));
        if (core::ShowUDFSummary) readAll(mPublic::FieldValuesStatement(*query, int(persons)));
        rows += persons;
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
}

void QueryRead(benchmark::State& state, QString engine)
{
    bench::Site& site = siteFor(engine, int(state.range(0)));
    useSite(site, state.range(1) != 0);
    auto query = groupQuery();
    int32_t everyone = 0;
    const hostapi::BoundSql sql = query->GetQuery(everyone);
    int64_t rows = 0;
    for (auto _ : state) {
        adodb::Recordset rs = core::g_DBConnection->Execute(sql.Text, sql.Parameters);
        const int fields = rs.FieldCount();
        for (; !rs.EOF_(); rs.MoveNext()) {
            for (int i = 0; i < fields; ++i) benchmark::DoNotOptimize(rs.Fields(i));
            ++rows;
        }
        rs.Close();
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
}

void Fill(benchmark::State& state, QString engine)
{
    bench::Site& site = siteFor(engine, int(state.range(0)));
    useSite(site, state.range(1) != 0);
    auto list = peopleList();
    for (auto _ : state) {
        auto query = groupQuery();
        mPublic::LoadPeopleListV3(*list, *query, false);
        QCoreApplication::processEvents();   // the view takes the rows, as it does on screen
    }
    state.counters["rows"] = list->ListItems().Count();
}

// The same fill into a list that holds no rows yet (the first node shown): no earlier rows to release.
void FillEmpty(benchmark::State& state, QString engine)
{
    bench::Site& site = siteFor(engine, int(state.range(0)));
    useSite(site, state.range(1) != 0);
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = peopleList();
        state.ResumeTiming();
        auto query = groupQuery();
        mPublic::LoadPeopleListV3(*list, *query, false);
        QCoreApplication::processEvents();
        state.PauseTiming();
        rows = list->ListItems().Count();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// A node without persons on the same site, refilled: what every fill costs beside reading, listing
// and letting go of its rows.
void FillNoPersons(benchmark::State& state, QString engine)
{
    bench::Site& site = siteFor(engine, int(state.range(0)));
    useSite(site, state.range(1) != 0);
    auto list = peopleList();
    for (auto _ : state) {
        auto query = groupQuery(kEmptyGroup);
        mPublic::LoadPeopleListV3(*list, *query, false);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = list->ListItems().Count();
}

void Sort(benchmark::State& state, QString engine)
{
    bench::Site& site = siteFor(engine, int(state.range(0)));
    useSite(site, true);
    auto list = peopleList();
    auto query = groupQuery();
    mPublic::LoadPeopleListV3(*list, *query, false);
    QCoreApplication::processEvents();
    int column = 0;
    for (auto _ : state) {
        // A click on another column: first name, then a field column, then back to the last name.
        column = column == 0 ? 1 : column == 1 ? 5 : 0;
        list->setSortKey(column);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = list->ListItems().Count();
}

void registerFor(const QString& engine)
{
    const std::string e = engine.toStdString();
    for (auto* b : {benchmark::RegisterBenchmark(("QueryRead/" + e).c_str(), QueryRead, engine),
                    benchmark::RegisterBenchmark(("RawRead/" + e).c_str(), RawRead, engine),
                    benchmark::RegisterBenchmark(("Fill/" + e).c_str(), Fill, engine),
                    benchmark::RegisterBenchmark(("FillEmpty/" + e).c_str(), FillEmpty, engine),
                    benchmark::RegisterBenchmark(("FillNoPersons/" + e).c_str(), FillNoPersons, engine)}) {
        b->ArgNames({"persons", "udf"})->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1});
        b->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    benchmark::RegisterBenchmark(("Sort/" + e).c_str(), Sort, engine)
        ->ArgNames({"persons"})
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    host::RegisterProcedures();
    host::RegisterOutsideClasses();
    registerFor(QStringLiteral("sqlite"));
    if (!qEnvironmentVariableIsEmpty("TESSIVAR_TEST_PG")) registerFor(QStringLiteral("postgresql"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The sites go with their connections; PostgreSQL databases are dropped.
    bench::dropSites();
    return 0;
}
