// Row access and display of a table.
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "display/TableDisplay.h"
#include "storage/Relation.h"

namespace {

// Appends a batch of rows to a fresh three-column table; building and
// freeing the table is not timed.
void BM_insertTuple(benchmark::State& state) {
    const int32_t batch = static_cast<int32_t>(state.range(0));
    const Relation source = bench::makeTable(batch);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<size_t>(batch));
    // The rows are read out of the source once, before the loop, so no getTuple call falls in the
    // measured time.
    for (int32_t i = 0; i < batch; ++i) {
        rows.push_back(source.getTuple(i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        Relation table("Bench", source.getEmptyAttributes());
        // insertTuple is handed its row by move, so every iteration needs its own copies, made
        // while the clock is stopped.
        std::vector<std::vector<std::string>> copies = rows;
        state.ResumeTiming();
        for (std::vector<std::string>& row : copies) {
            table.insertTuple(std::move(row));
        }
        state.PauseTiming();
        // Both are emptied here because their destructors run at the end of the loop body, after
        // timing has resumed, and would otherwise count the freeing of a whole batch.
        copies.clear();
        table = Relation("Bench");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_insertTuple)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reads one row per iteration, going through the table in order; building and freeing the row's
// strings are both timed.
void BM_getTuple(benchmark::State& state) {
    const int32_t rows = static_cast<int32_t>(state.range(0));
    const Relation table = bench::makeTable(rows);
    int32_t i = 0;
    for (auto _ : state) {
        std::vector<std::string> row = table.getTuple(i);
        benchmark::DoNotOptimize(row.data());
        // Wraps without a division: with 100,000 rows, 99,999 is followed by 0, so the index stays
        // valid for any number of iterations.
        i = i + 1 == rows ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getTuple)->Arg(100000);

void BM_display(benchmark::State& state) {
    const int32_t rows = static_cast<int32_t>(state.range(0));
    const Relation table = bench::makeTable(rows);
    // Lives until the function returns, so std::cout has its own buffer back before the reporter
    // prints.
    bench::DiscardOutput discard;
    for (auto _ : state) {
        displayTable(table, discard.output());
    }
    // Gives the fit its N; the rate below counts table rows, not displays.
    state.SetComplexityN(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_display)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
