// Large arrays keep their items through growth from ordinary memory into a
// mapping of their own and through remapping to larger ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "memory/LargeMemory.h"

namespace {

TEST(LargeVector, KeepsItsItemsAcrossEveryKindOfGrowth) {
    // 3 million items of 4 bytes pass the mapping threshold and are remapped
    // several times over.
    LargeVector<uint32_t> items;
    constexpr uint32_t count = 3'000'000;
    for (uint32_t i = 0; i < count; ++i) {
        items.push_back(i * 7);
    }
    ASSERT_EQ(items.size(), count);
    EXPECT_GE(items.capacity() * sizeof(uint32_t), largeAllocationBytes);
    for (uint32_t i = 0; i < count; i += 999) {
        ASSERT_EQ(items[i], i * 7) << "item " << i;
    }
    EXPECT_EQ(items[count - 1], (count - 1) * 7);
}

TEST(LargeVector, CopiesAreIndependentAndErasingMovesLaterItemsUp) {
    LargeVector<char> text;
    const char letters[] = "abcdef";
    text.append(letters, 6);
    LargeVector<char> copy = text;
    text.erase(1, 2);
    ASSERT_EQ(text.size(), 4U);
    EXPECT_EQ(std::string(text.data(), text.size()), "adef");
    EXPECT_EQ(std::string(copy.data(), copy.size()), "abcdef");
    text.truncate(1);
    copy = text;
    EXPECT_EQ(std::string(copy.data(), copy.size()), "a");
    LargeVector<char> moved = std::move(copy);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moving empties
    EXPECT_EQ(moved.size(), 1U);
}

// An empty array has no storage yet; appending nothing to it must not copy
// through its null pointer (the sanitizer build reports that).
TEST(LargeVector, AppendingNothingToAnEmptyArrayLeavesItEmpty) {
    LargeVector<char> text;
    text.append(nullptr, 0);
    EXPECT_TRUE(text.empty());
}

}  // namespace
