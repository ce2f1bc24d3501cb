// RowBlocks: the rows of a table, read in order a block at a time, as the
// operations that go through every row read them (selection, union and
// difference, a query's display): each column's cells are read on from
// where the last block's ended (Attribute::cellsStartingAt), so that no
// column's index of cell ends is built or needed. The table must outlive the
// reader and stay unchanged while it is read. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "storage/Relation.h"

class RowBlocks {
  public:
    //! Rows read at a time, at most; a wide table's blocks hold fewer, so
    //! that a block holds at most maxCells cells.
    static constexpr size_t block = 64;
    static constexpr size_t maxCells = 4096;

    //! Before the first row of `source`.
    explicit RowBlocks(const Relation& source);
    //! Reads the next block of rows; false when no row is left.
    bool next();
    //! The first row of the block read, and how many rows it holds.
    int32_t first() const { return start; }
    size_t size() const { return count; }
    //! The cells of row `r` of the block (r < size()), in column order, as
    //! views into the table.
    std::span<const std::string_view> row(size_t r) const {
        return std::span<const std::string_view>(cells).subspan(r * width, width);
    }

  private:
    const Relation& table;
    size_t width;
    size_t blockRows;  //!< rows a block holds
    int32_t rows;
    int32_t start = 0;
    size_t count = 0;
    std::vector<uint64_t> starts;         //!< where each column's next cell starts
    std::vector<std::string_view> cells;  //!< the block's cells, row after row
};
