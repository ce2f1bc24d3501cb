// The relational-algebra operations of the engine on tables of 10,000 and
// 100,000 rows. Selection, projection and product are timed as a caller
// makes them, so the copies of the inputs that the by-value interface makes
// are included. Union and difference get their inputs moved in and free
// their result untimed, so their figures are the operation alone; they run
// on more sizes and report a fitted complexity: with hash sets of rows their
// time grows linearly with the row count.
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "storage/Relation.h"

namespace {

// Two tables of n rows each, sharing half of their rows.
struct OverlappingTables {
    explicit OverlappingTables(int32_t n)
        : first(bench::makeTable(n)), second(bench::makeTable(n, n / 2)) {}
    Relation first;
    Relation second;
};

// Times one set operation on two tables of n rows that share half their rows;
// copying the inputs and freeing the result are left out of the time.
template <typename Operation>
void runSetOperation(benchmark::State& state, Operation operation) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const OverlappingTables tables(n);
    SystemFiles files;
    const DBEngine engine(files);
    for (auto _ : state) {
        state.PauseTiming();
        Relation first = tables.first;
        state.ResumeTiming();
        Relation result = operation(engine, std::move(first), tables.second).table;
        benchmark::DoNotOptimize(result.getRowCount());
        state.PauseTiming();
        result = Relation("freed");
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_setUnion(benchmark::State& state) {
    runSetOperation(state, [](const DBEngine& engine, Relation first, const Relation& second) {
        return engine.setUnion(std::move(first), second);
    });
}
BENCHMARK(BM_setUnion)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_setDiff(benchmark::State& state) {
    runSetOperation(state, [](const DBEngine& engine, Relation first, const Relation& second) {
        return engine.setDiff(std::move(first), second);
    });
}
BENCHMARK(BM_setDiff)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Union and difference of a table of n equal rows with itself: repeats must
// not make the row index quadratic.
void BM_setOperationsRepeatedRows(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Attribute column("a", "INTEGER", false);
    for (int32_t i = 0; i < n; ++i) {
        column.addCell("same");
    }
    const Relation table("T", {column});
    SystemFiles files;
    const DBEngine engine(files);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.setUnion(table, table).table.getRowCount());
        benchmark::DoNotOptimize(engine.setDiff(table, table).table.getRowCount());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_setOperationsRepeatedRows)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Rows whose city is "city7": one row in a thousand.
void BM_selection(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const Relation table = bench::makeTable(n);
    SystemFiles files;
    const DBEngine engine(files);
    for (auto _ : state) {
        Relation result = engine.selection("city", "city7", table).table;
        benchmark::DoNotOptimize(result.getRowCount());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_selection)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Two of the three columns, in another order.
void BM_projection(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const Relation table = bench::makeTable(n);
    SystemFiles files;
    const DBEngine engine(files);
    const std::vector<std::string> wanted = {"name", "id"};
    for (auto _ : state) {
        Relation result = engine.projection(wanted, table);
        benchmark::DoNotOptimize(result.getRowCount());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_projection)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// n rows times 10 rows: a result of 10 n rows and six columns.
void BM_crossProduct(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const Relation first = bench::makeTable(n);
    const Relation second = bench::makeTable(10);
    SystemFiles files;
    const DBEngine engine(files);
    for (auto _ : state) {
        Relation result = engine.crossProduct(first, second);
        benchmark::DoNotOptimize(result.getRowCount());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * 10 * n);
}
BENCHMARK(BM_crossProduct)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
