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
#include <utility>
#include <vector>

#include "io/StopRequest.h"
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

//! "TEMP": the rows of `table` at `rows`, positions in increasing order, read
//! in order as a RowBlocks reads them.
Relation rowsAt(const Relation& table, std::span<const int32_t> rows);

//! "TEMP": the rows of `table` for which `holds(row)` (a row's cells, as
//! RowBlocks gives them) is true, in order. The rows are read twice: first
//! to test each, noting those that held (a bit a row) and the size of each
//! result column, which is then made whole at once, so that the result takes
//! no more memory than its cells; then to copy the rows noted, untested (a
//! WHERE of four comparisons in bench/run: 1.9 times the equality WHERE's
//! time over 100,000 rows when both reads tested every row; 1.06 times over
//! 1,000,000 rows now, under a load of 20). `stop` is polled as any loop
//! over rows polls it (StopPoll); a stop gives the columns without rows.
template <typename Holds>
Relation rowsWhere(const Relation& table, Holds&& holds, const StopRequest* stop) {
    std::vector<Attribute> columns = table.getEmptyAttributes();
    const auto rows = static_cast<size_t>(table.getRowCount());
    std::vector<uint64_t> held((rows + 63) / 64, 0);
    size_t matches = 0;
    std::vector<size_t> bytes(columns.size(), 0);
    RowBlocks tested(table);
    StopPoll poll(stop);
    while (tested.next()) {
        if (poll.stoppedAt(tested.first())) {
            return Relation("TEMP", table.getEmptyAttributes());
        }
        for (size_t r = 0; r < tested.size(); ++r) {
            const std::span<const std::string_view> row = tested.row(r);
            if (holds(row)) {
                const size_t at = static_cast<size_t>(tested.first()) + r;
                held[at / 64] |= uint64_t{1} << (at % 64);
                ++matches;
                for (size_t k = 0; k < row.size(); ++k) {
                    bytes[k] += row[k].size();
                }
            }
        }
    }
    for (size_t k = 0; k < columns.size(); ++k) {
        columns[k].reserve(matches, bytes[k]);
    }
    RowBlocks copied(table);
    while (matches > 0 && copied.next()) {
        for (size_t r = 0; r < copied.size(); ++r) {
            const size_t at = static_cast<size_t>(copied.first()) + r;
            if ((held[at / 64] >> (at % 64) & 1) != 0) {
                const std::span<const std::string_view> row = copied.row(r);
                for (size_t k = 0; k < row.size(); ++k) {
                    columns[k].addCell(row[k]);
                }
            }
        }
    }
    return Relation("TEMP", std::move(columns));
}
