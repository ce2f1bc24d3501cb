// Offsets past 4 GiB, kept as 4-byte low halves and the positions where the
// high half grows: driven directly and through a column's cell ends, with
// offsets alone, so that no text of that size is ever allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "storage/CellEnds.h"
#include "storage/HighHalves.h"

namespace {

constexpr uint64_t GiB = uint64_t{1} << 30;

// Offsets below, at and across several multiples of 4 GiB, one skipped
// over whole (from 5 GiB to 13 GiB), and a repeat.
const std::vector<uint64_t> offsets{
    0, 10, 4 * GiB - 1, 4 * GiB, 4 * GiB + 7, 5 * GiB, 13 * GiB, 13 * GiB, 16 * GiB + 1,
};

std::vector<uint64_t> readBack(const HighHalves& highs, const std::vector<uint64_t>& noted) {
    std::vector<uint64_t> read;
    for (size_t i = 0; i < noted.size(); ++i) {
        read.push_back(highs.offset(i, static_cast<uint32_t>(noted[i])));
    }
    return read;
}

std::vector<uint64_t> endsOf(const CellEnds& ends) {
    std::vector<uint64_t> read;
    for (size_t k = 0; k < ends.size(); ++k) {
        read.push_back(ends.end(k));
    }
    return read;
}

TEST(HighHalves, GivesBackEveryOffsetFromItsLowHalf) {
    HighHalves highs;
    highs.reserveFor(offsets.back());
    for (size_t i = 0; i < offsets.size(); ++i) {
        highs.note(i, offsets[i]);
    }
    EXPECT_EQ(readBack(highs, offsets), offsets);

    // Forgetting the entries from the first past 8 GiB on keeps those before.
    highs.truncate(6);
    const std::vector<uint64_t> kept(offsets.begin(), offsets.begin() + 6);
    EXPECT_EQ(readBack(highs, kept), kept);
    // Noted again lower, the later entries come back with their new high halves.
    std::vector<uint64_t> lowered = kept;
    for (uint64_t offset : {6 * GiB, 8 * GiB + 3}) {
        highs.note(lowered.size(), offset);
        lowered.push_back(offset);
    }
    EXPECT_EQ(readBack(highs, lowered), lowered);

    highs.clear();
    EXPECT_EQ(highs.offset(3, 77), 77u);
}

TEST(HighHalves, ColumnEndsPastFourGiBAndRemovalAcrossTheBoundary) {
    CellEnds ends;
    for (uint64_t end : offsets) {
        ends.reserveMore(1, end);
        ends.append(end);
    }
    EXPECT_EQ(endsOf(ends), offsets);
    EXPECT_EQ(ends.start(0), 0u);
    EXPECT_EQ(ends.start(4), 4 * GiB);
    EXPECT_EQ(ends.end(6) - ends.start(6), 8 * GiB);  // a cell of 8 GiB

    // Removing that cell moves every later end down by 8 GiB, back across
    // two boundaries; removing one below 4 GiB moves the rest by its length.
    ends.erase(6);
    EXPECT_EQ(endsOf(ends), (std::vector<uint64_t>{0, 10, 4 * GiB - 1, 4 * GiB, 4 * GiB + 7,
                                                   5 * GiB, 5 * GiB, 8 * GiB + 1}));
    ends.erase(1);
    EXPECT_EQ(endsOf(ends), (std::vector<uint64_t>{0, 4 * GiB - 11, 4 * GiB - 10, 4 * GiB - 3,
                                                   5 * GiB - 10, 5 * GiB - 10, 8 * GiB - 9}));
    // Removing the last cell past 4 GiB leaves ends below it only.
    while (ends.size() > 2) {
        ends.erase(ends.size() - 1);
    }
    EXPECT_EQ(endsOf(ends), (std::vector<uint64_t>{0, 4 * GiB - 11}));
    ends.append(4 * GiB - 1);
    EXPECT_EQ(ends.end(2), 4 * GiB - 1);

    ends.clear();
    EXPECT_EQ(ends.size(), 0u);
    ends.append(12);
    EXPECT_EQ(ends.end(0), 12u);
}

}  // namespace
