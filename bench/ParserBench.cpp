// The statement reader on the line that dominates a replayed save file:
// INSERT INTO with three values.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "language/Tokenizer.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

void BM_splitTokens(benchmark::State& state) {
    const std::string line = bench::insertLine(123456);
    for (auto _ : state) {
        TokenList tokens = splitTokens(line);
        benchmark::DoNotOptimize(tokens.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_splitTokens);

// Splitting plus the "TokenList: " echo line.
void BM_tokenize(benchmark::State& state) {
    const std::string line = bench::insertLine(123456);
    bench::DiscardOutput discard;
    for (auto _ : state) {
        TokenList tokens = tokenize(line, discard.output());
        benchmark::DoNotOptimize(tokens.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_tokenize);

// A whole INSERT INTO line through runLine: logging, echo, dispatch, the
// handler's checks and the row append. Each iteration replays a batch of
// lines into a fresh engine, so the log and the table stay bounded; setting
// up and tearing down the engine is not timed.
void BM_parseInsert(benchmark::State& state) {
    const int64_t batch = state.range(0);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(batch));
    for (int64_t i = 0; i < batch; ++i) {
        lines.push_back(bench::insertLine(i));
    }
    bench::DiscardOutput discard;
    SystemFiles files;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<DBEngine>(files);
        Session session(std::cout, files, false);
        runLine(bench::createLine(), *engine, session);
        state.ResumeTiming();
        for (const std::string& line : lines) {
            runLine(line, *engine, session);
        }
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_parseInsert)->Arg(10000)->Unit(benchmark::kMillisecond);

// CREATE TABLE of N columns that names every one in its PRIMARY KEY list,
// the names distinct (second argument 0) or all the same name c (1): the key
// names are matched through a hash of the column names, and a name's columns
// are marked once, so the time grows with N, not with N squared (80,000
// distinct names took 49 s when each name was compared with every column,
// and 80,000 repeats of one name 23-33 s when each repeat walked its columns).
void BM_createWithKeyNames(benchmark::State& state) {
    const int64_t columns = state.range(0);
    const bool repeated = state.range(1) != 0;
    std::string definitions;
    std::string keys;
    for (int64_t i = 0; i < columns; ++i) {
        std::string name(1, 'c');
        if (!repeated) {
            name += std::to_string(i);
        }
        if (i > 0) {
            definitions += " , ";
            keys += " , ";
        }
        definitions += name;
        definitions += " INTEGER";
        keys += name;
    }
    const std::string line =
        "CREATE TABLE Wide ( " + definitions + " ) PRIMARY KEY ( " + keys + " ) ;";
    bench::DiscardOutput discard;
    SystemFiles files;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<DBEngine>(files);
        Session session(std::cout, files, false);
        state.ResumeTiming();
        runLine(line, *engine, session);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_createWithKeyNames)
    ->Args({20000, 0})
    ->Args({80000, 0})
    ->Args({80000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
