// RowOrder: the operations that shape a table's rows without looking at
// what they mean: repeats removed (DISTINCT), rows sorted on keys (ORDER)
// and the first rows kept (FIRST).
//
// None changes its input, and each gives a new table of the input's columns
// (names, type texts, key flags, declared lengths), named "TEMP". The
// operations that read every row poll a stop request every few thousand
// rows; when it has been made they give the columns and no rows, and the
// caller, who made the request, knows why. When memory runs out
// (std::bad_alloc, passed on), nothing is left of the result. Nothing here
// prints. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "io/StopRequest.h"
#include "storage/Relation.h"

//! The rows of `table`, each distinct row once (equal in every cell, exactly
//! as stored), at the place of its first occurrence. Rows are found by their
//! hash (RowIndex), so the cost is linear in the rows.
Relation distinctRows(const Relation& table, const StopRequest* stop = nullptr);

//! One key of a sort: a column's position, and its direction.
struct SortKey {
    int32_t column;
    bool descending = false;
};

//! Row numbers, held as a sort left them: 4 bytes a row, or, sorted packed
//! with their keys, in the first half of 8 bytes a row.
class RowNumbers {
  public:
    RowNumbers() = default;
    explicit RowNumbers(std::vector<int32_t> numbers) : plain(std::move(numbers)) {}
    //! Row numbers in the first `count` of the 4-byte halves of `words`.
    RowNumbers(std::vector<uint64_t> words, size_t count)
        : packed(std::move(words)), packedCount(count) {}
    std::span<const int32_t> rows() const {
        if (packedCount > 0) {
            return {reinterpret_cast<const int32_t*>(packed.data()), packedCount};
        }
        return plain;
    }

  private:
    std::vector<int32_t> plain;
    std::vector<uint64_t> packed;
    size_t packedCount = 0;
};

//! The row numbers of `table` sorted on `keys` in turn, stably (rows equal
//! on every key keep their order), each key's cells compared by the order
//! of orderCells for its column's type. Only row numbers move, never rows:
//! 4 bytes a row, and 8 a row for each key of a numeric column whose every
//! cell is an integer, read as numbers once. Empty when stopped.
RowNumbers sortedRows(const Relation& table, std::span<const SortKey> keys,
                      const StopRequest* stop = nullptr);

//! The rows of `table` at the row numbers `rows`, in that order; the
//! columns are read through an index of 4 bytes a cell made for one column
//! at a time.
Relation rowsAt(const Relation& table, std::span<const int32_t> rows,
                const StopRequest* stop = nullptr);

//! The first `count` rows of `table` (every row when it has fewer), read in
//! order without any column's index of cell ends.
Relation firstRows(const Relation& table, size_t count);
