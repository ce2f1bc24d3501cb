// The machine's memory as its files tell it (meminfo and the memory cgroups,
// v1 and v2, in trees made for each case), and the ceiling kept below it:
// its margin, what it grants and refuses, and how seldom it reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CaptureOutput.h"
#include "SmallMachine.h"
#include "memory/LargeMemory.h"
#include "memory/MachineMemory.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kib = 1024;
constexpr uint64_t mib = kib << 10;
constexpr uint64_t gib = mib << 10;

// Writes each file of `files` (path relative to the working directory: its
// text) and reads the memory through proc/ and cgroup/ there.
std::optional<MemoryReading> readTree(const std::map<std::string, std::string>& files) {
    ScratchDirectory scratch;
    fs::create_directories("proc/self");
    fs::create_directories("cgroup");
    for (const auto& [path, text] : files) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    MachineMemory machine("proc", "cgroup");
    return machine.read();
}

const std::string meminfo =
    "MemTotal:       16777216 kB\nMemFree:         1048576 kB\nMemAvailable:    8388608 kB\n"
    "Buffers:           1024 kB\n";

TEST(MachineMemory, TakesTheLeastOfTheMachineAndEveryCgroupAboveTheProcess) {
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::optional<MemoryReading> expected;
    } cases[] = {
        {"meminfo alone", {{"proc/meminfo", meminfo}}, MemoryReading{8 * gib, 16 * gib}},
        {"no MemAvailable: free memory",
         {{"proc/meminfo", "MemTotal: 4096 kB\nMemFree: 1024 kB\n"}},
         MemoryReading{1 * mib, 4 * mib}},
        {"nothing readable", {}, std::nullopt},
        {"v2: limit less usage, the inactive page cache counted free",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/a/b\n"},
          {"cgroup/a/b/memory.max", std::to_string(2 * gib) + "\n"},
          {"cgroup/a/b/memory.current", std::to_string(1536 * mib) + "\n"},
          {"cgroup/a/b/memory.stat",
           "anon 1\nactive_file 7\ninactive_file " + std::to_string(512 * mib) + "\n"}},
         MemoryReading{1 * gib, 2 * gib}},
        {"v2: a cgroup above with less room, one without a limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/a/b/c\n"},
          {"cgroup/a/b/c/memory.max", "max\n"},
          {"cgroup/a/b/c/memory.current", "100\n"},
          {"cgroup/a/b/memory.max", std::to_string(4 * gib) + "\n"},
          {"cgroup/a/b/memory.current", std::to_string(1 * gib) + "\n"},
          {"cgroup/a/memory.max", std::to_string(3 * gib) + "\n"},
          {"cgroup/a/memory.current", std::to_string(2 * gib) + "\n"}},
         MemoryReading{1 * gib, 3 * gib}},
        {"v2: usage past the limit leaves nothing",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/a\n"},
          {"cgroup/a/memory.max", "1000\n"},
          {"cgroup/a/memory.current", "2000\n"}},
         MemoryReading{0, 1000}},
        {"v1 memory controller, before the unified line",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "9:name=systemd:/\n4:cpu,memory:/job\n0::/\n"},
          {"cgroup/memory/job/memory.limit_in_bytes", std::to_string(1 * gib) + "\n"},
          {"cgroup/memory/job/memory.usage_in_bytes", std::to_string(768 * mib) + "\n"},
          {"cgroup/memory/job/memory.stat",
           "cache 5\ntotal_inactive_file " + std::to_string(256 * mib) + "\ninactive_file 1\n"},
          {"cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"cgroup/memory/memory.usage_in_bytes", std::to_string(10 * gib) + "\n"}},
         MemoryReading{512 * mib, 1 * gib}},
        {"a container's own cgroup shown as the root of the tree",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/docker/abc\n"},
          {"cgroup/memory.max", std::to_string(2 * gib) + "\n"},
          {"cgroup/memory.current", std::to_string(1 * gib) + "\n"}},
         MemoryReading{1 * gib, 2 * gib}},
        {"a cgroup limit without meminfo",
         {{"proc/self/cgroup", "0::/a\n"},
          {"cgroup/a/memory.max", "3000\n"},
          {"cgroup/a/memory.current", "1000\n"}},
         MemoryReading{2000, 3000}},
    };
    for (const auto& c : cases) {
        const std::optional<MemoryReading> got = readTree(c.files);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->available, c.expected->available) << c.name;
            EXPECT_EQ(got->total, c.expected->total) << c.name;
        }
    }
}

TEST(MachineMemory, ReadsThisMachine) {
    if (!fs::exists("/proc/meminfo")) {
        GTEST_SKIP() << "no /proc here";
    }
    const std::optional<MemoryReading> reading = MachineMemory().read();
    ASSERT_TRUE(reading.has_value());
    EXPECT_GT(reading->available, 0U);
    EXPECT_LE(reading->available, reading->total);
}

// A machine whose memory the test sets, counting its readings.
class SetMemory : public MemoryReader {
  public:
    std::optional<MemoryReading> memory;
    int reads = 0;
    std::optional<MemoryReading> read() override {
        ++reads;
        return memory;
    }
};

TEST(MemoryCeiling, MarginIsAnEighthOfTheMemoryWithinBounds) {
    EXPECT_EQ(MemoryCeiling::marginFor(512 * mib), 256 * mib);
    EXPECT_EQ(MemoryCeiling::marginFor(8 * gib), 1 * gib);
    EXPECT_EQ(MemoryCeiling::marginFor(24 * gib), 3 * gib);
    EXPECT_EQ(MemoryCeiling::marginFor(256 * gib), 4 * gib);
}

TEST(MemoryCeiling, GrantsWhatLeavesTheMarginAndRefusesTheRest) {
    // 1 GiB in all keeps 256 MiB; half of what is held counts as taken.
    const struct {
        uint64_t available;
        uint64_t held;
        uint64_t grantable;
    } cases[] = {
        {512 * mib, 0, 256 * mib},
        {512 * mib, 128 * mib, 192 * mib},
        {256 * mib, 0, 0},
        {100 * mib, 0, 0},
    };
    for (const auto& c : cases) {
        SetMemory machine;
        machine.memory = MemoryReading{c.available, 1 * gib};
        MemoryCeiling exact(machine);
        EXPECT_NO_THROW(exact.admit(c.grantable, c.held)) << c.available;
        EXPECT_THROW(exact.admit(1, c.held), std::bad_alloc) << c.available;
        MemoryCeiling past(machine);
        EXPECT_THROW(past.admit(c.grantable + 1, c.held), std::bad_alloc) << c.available;
    }
    // Without a reading there is no ceiling.
    SetMemory unknown;
    MemoryCeiling ceiling(unknown);
    EXPECT_NO_THROW(ceiling.admit(uint64_t{1} << 60, 0));
}

TEST(MemoryCeiling, ReadsAgainOnlyForALargeShareOfTheRoomOrAfterATenthOfASecond) {
    SetMemory machine;
    machine.memory = MemoryReading{1280 * mib, 2 * gib};  // 1 GiB of room
    MemoryCeiling ceiling(machine);
    for (int i = 0; i < 100; ++i) {
        ceiling.admit(1 * mib, 0);
    }
    EXPECT_EQ(machine.reads, 1) << "small grants within an eighth of the room";
    // Past an eighth of the room, the memory is read again; the machine has
    // lost most of it meanwhile, so the growth is refused, and refused again
    // without a reading.
    machine.memory = MemoryReading{300 * mib, 2 * gib};
    EXPECT_THROW(ceiling.admit(100 * mib, 0), std::bad_alloc);
    EXPECT_EQ(machine.reads, 2);
    EXPECT_THROW(ceiling.admit(100 * mib, 0), std::bad_alloc);
    EXPECT_EQ(machine.reads, 2) << "a refusal from a fresh reading stands";
    // The memory comes back; an old reading is not trusted.
    machine.memory = MemoryReading{1280 * mib, 2 * gib};
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_NO_THROW(ceiling.admit(100 * mib, 0));
    EXPECT_EQ(machine.reads, 3);
    EXPECT_EQ(ceiling.readings(), 3U);
}

TEST(MemoryCeiling, SmallRequestsStopAtTheCeilingToo) {
    // Requests below a mapping's size are put to the ceiling a credit at a
    // time: all of them together still get no more than its room.
    SmallMachine machine(256 * mib + 1 * mib);
    MemoryCeiling ceiling(machine);
    const CeilingInUse use(ceiling);
    constexpr size_t piece = size_t{1} << 10;
    std::vector<void*> given;
    bool refused = false;
    while (!refused && given.size() < 4096) {
        try {
            given.push_back(allocateLarge(piece));
        } catch (const std::bad_alloc&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_GT(given.size(), 0U);
    EXPECT_LE(given.size() * piece, 1 * mib);
    for (void* memory : given) {
        freeLarge(memory, piece);
    }
}

TEST(MemoryCeiling, RefusedGrowthLeavesALargeArrayAsItWas) {
    // 64 MiB beyond the margin, of which half of what is held counts as taken.
    SmallMachine machine(256 * mib + 64 * mib);
    MemoryCeiling ceiling(machine);
    const CeilingInUse use(ceiling);
    LargeVector<uint32_t> items;
    size_t refusedAt = 0;
    try {
        for (uint32_t i = 0;; ++i) {
            const size_t before = items.capacity();
            items.push_back(i);
            // Every growth is at most twice over.
            ASSERT_LE(items.capacity(), std::max<size_t>(2 * before, 1)) << "at " << i;
        }
    } catch (const std::bad_alloc&) {
        refusedAt = items.size();
    }
    ASSERT_GT(refusedAt, 0U);
    EXPECT_EQ(items.size(), items.capacity()) << "refused only when full";
    EXPECT_GE(machine.read()->available, 256 * mib) << "the margin stayed free";
    for (size_t i = 0; i < items.size(); i += 4099) {
        ASSERT_EQ(items[i], i);
    }
    EXPECT_THROW(items.push_back(0), std::bad_alloc);
    EXPECT_EQ(items.size(), refusedAt);
    machine.budget = 2 * gib;  // memory freed elsewhere; the array grows again
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    items.push_back(7);
    EXPECT_EQ(items[refusedAt], 7U);
}

}  // namespace
