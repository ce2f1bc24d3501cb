// Reading a table's rows in order without the columns' index: cells found
// eight bytes at a time (Attribute::cellsStartingAt), across word ends and
// at the end of the text, and the rows a block at a time (RowBlocks).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "TestTables.h"
#include "storage/Attribute.h"
#include "storage/RowBlocks.h"

namespace {

TEST(CellsStartingAt, FindsEveryCellWhateverItsLengthAndPlace) {
    // Lengths 0 to 20, so that line feeds fall at every place of a word, and
    // the text ends at every place of one too.
    for (size_t total = 1; total <= 21; ++total) {
        Attribute column("c", "VARCHAR", false);
        std::vector<std::string> cells;
        for (size_t i = 0; i < total; ++i) {
            cells.emplace_back((i * 7) % 21, static_cast<char>('a' + i % 26));
            column.addCell(cells.back());
        }
        // One read of them all, and reads of two and three at a time.
        for (size_t step : {total, size_t{2}, size_t{3}}) {
            std::vector<std::string_view> read(total);
            uint64_t next = 0;
            for (size_t at = 0; at < total; at += step) {
                const size_t count = std::min(step, total - at);
                next = column.cellsStartingAt(next, count, &read[at]);
            }
            EXPECT_EQ(next, column.allCells().size()) << total << " cells by " << step;
            EXPECT_EQ(std::vector<std::string>(read.begin(), read.end()), cells)
                << total << " cells by " << step;
        }
    }
    // Every second place of the output, as a row of two columns has it.
    Attribute column("c", "VARCHAR", false);
    column.addCell("first");
    column.addCell("");
    std::string_view out[4];
    column.cellsStartingAt(0, 2, out, 2);
    EXPECT_EQ(out[0], "first");
    EXPECT_EQ(out[2], "");
}

TEST(RowBlocks, EveryRowInOrderInBlocksOfAtMostTheirCells) {
    Rows rows;
    for (int i = 0; i < 150; ++i) {
        rows.push_back({std::to_string(i), std::string(static_cast<size_t>(i % 9), 'x')});
    }
    const auto readBack = [](const Relation& table, size_t& largest) {
        Rows read;
        RowBlocks blocks(table);
        while (blocks.next()) {
            EXPECT_EQ(blocks.first(), static_cast<int32_t>(read.size()));
            largest = std::max(largest, blocks.size());
            for (size_t r = 0; r < blocks.size(); ++r) {
                read.emplace_back(blocks.row(r).begin(), blocks.row(r).end());
            }
        }
        EXPECT_FALSE(blocks.next());
        return read;
    };
    size_t largest = 0;
    EXPECT_EQ(readBack(makeTable("T", {"n", "x"}, rows), largest), rows);
    EXPECT_EQ(largest, RowBlocks::block);

    // A table too wide for a block of full size is read a few rows at a time.
    std::vector<std::string> names(1500, "w");
    const Rows wideRows(5, Row(1500, "v"));
    largest = 0;
    EXPECT_EQ(readBack(makeTable("W", names, wideRows), largest), wideRows);
    EXPECT_EQ(largest, RowBlocks::maxCells / 1500);
    EXPECT_EQ(readBack(Relation("None"), largest), Rows{});
}

}  // namespace
