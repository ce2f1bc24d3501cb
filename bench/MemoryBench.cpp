// What the memory ceiling costs: a reading of the machine's memory, a check
// answered from the kept reading, and a column's growth to millions of
// cells with and without the ceiling in use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "memory/LargeMemory.h"
#include "memory/MachineMemory.h"
#include "storage/Attribute.h"

namespace {

void BM_machineMemoryRead(benchmark::State& state) {
    MachineMemory machine;
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.read());
    }
}
BENCHMARK(BM_machineMemoryRead)->Unit(benchmark::kMicrosecond);

// A small grant, answered from the reading kept; one real reading a tenth
// of a second is part of the figure.
void BM_ceilingAdmit(benchmark::State& state) {
    MachineMemory machine;
    MemoryCeiling ceiling(machine);
    for (auto _ : state) {
        ceiling.admit(4096, 0);
    }
    state.counters["readings"] = static_cast<double>(ceiling.readings());
}
BENCHMARK(BM_ceilingAdmit);

// Cells added to a column until it holds range(0) of them, with the machine's
// ceiling in use when range(1) is 1: every growth of its text and its ends
// is checked, twice over at each doubling.
void BM_columnGrowth(benchmark::State& state) {
    const auto cells = static_cast<int32_t>(state.range(0));
    MachineMemory machine;
    MemoryCeiling ceiling(machine);
    MemoryCeiling* const previous = useMemoryCeiling(state.range(1) == 1 ? &ceiling : nullptr);
    constexpr std::string_view cell = "a cell of twenty one";
    const auto grow = [&] {
        Attribute column("c", "VARCHAR", false);
        for (int32_t i = 0; i < cells; ++i) {
            column.addCell(cell);
        }
        benchmark::DoNotOptimize(column.cellCount());
    };
    // The first column a process grows this large costs several times what
    // the next ones cost (the kernel makes its huge pages ready), so one is
    // grown before the timing, and both cases start alike.
    grow();
    for (auto _ : state) {
        grow();
    }
    useMemoryCeiling(previous);
    state.counters["readings"] = static_cast<double>(ceiling.readings());
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_columnGrowth)
    ->ArgsProduct({{10'000'000}, {0, 1}})
    ->ArgNames({"cells", "ceiling"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
