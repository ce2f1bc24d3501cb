// The keyed hash of rows: cells made to share one hash under a hash without
// a key are spread by it, and a new key changes the hashes but nothing that
// union or difference give.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "storage/Hash.h"
#include "storage/RowIndex.h"

namespace {

// 16-byte cells that all share one hash under a hash of the kind rows once
// had: the two words of a cell multiplied by fixed odd numbers and combined,
// (first * k1) ^ ((second + 16) * k2). Any first word has a second that
// makes the hash 0, found by multiplying with the inverse of k2.
std::vector<std::string> cellsOfOneUnkeyedHash(size_t count) {
    constexpr uint64_t k1 = 0x9e3779b97f4a7c15ULL;
    constexpr uint64_t k2 = 0xbf58476d1ce4e5b9ULL;
    uint64_t inverse = k2;  // Newton's steps: each doubles the bits that are right
    for (int i = 0; i < 5; ++i) {
        inverse *= 2 - k2 * inverse;
    }
    std::vector<std::string> cells;
    for (uint64_t first = 1; cells.size() < count; ++first) {
        const uint64_t second = first * k1 * inverse - 16;
        EXPECT_EQ((first * k1) ^ ((second + 16) * k2), 0u);
        std::string cell(16, '\0');
        std::memcpy(cell.data(), &first, 8);
        std::memcpy(cell.data() + 8, &second, 8);
        cells.push_back(std::move(cell));
    }
    return cells;
}

TEST(Hash, CellsMadeToShareAnUnkeyedHashAreSpread) {
    const std::vector<std::string> cells = cellsOfOneUnkeyedHash(4096);
    std::set<size_t> hashes;
    std::set<size_t> slots;  // the low bits, which choose a row's slot
    for (const std::string& cell : cells) {
        const std::string_view row[] = {cell};
        hashes.insert(hashCells(row));
        slots.insert(hashCells(row) & 8191);
    }
    EXPECT_EQ(hashes.size(), cells.size());
    // 4,096 random picks of 8,192 slots find about 3,200 of them.
    EXPECT_GT(slots.size(), 2900u);
}

TEST(Hash, ANewKeyChangesTheHashesButNotTheResults) {
    SystemFiles files;
    DBEngine engine(files);
    Rows first;
    Rows second;
    for (int i = 0; i < 300; ++i) {
        first.push_back({std::to_string(i % 200), std::to_string(i % 7) + "x"});
        second.push_back({std::to_string(i % 150 + 100), std::to_string(i % 7) + "x"});
    }
    const Relation a = makeTable("A", {"n", "x"}, first);
    const Relation b = makeTable("B", {"n", "x"}, second);
    const auto results = [&] {
        return dump(engine.setUnion(a, b).table) + dump(engine.setMinus(a, b).table) +
               dump(engine.setDiff(a, b).table);
    };
    const std::string_view row[] = {"Rex", "dog"};
    const size_t before = hashCells(row);
    const std::string resultsBefore = results();
    drawHashKey();
    EXPECT_NE(hashCells(row), before);
    EXPECT_EQ(hashBytes("Rex"), hashBytes(std::string("Rex")));
    EXPECT_EQ(results(), resultsBefore);
}

}  // namespace
