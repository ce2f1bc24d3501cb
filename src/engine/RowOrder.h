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
#include <vector>

#include "io/StopRequest.h"
#include "memory/LargeMemory.h"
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

//! The row numbers of `table` sorted on `keys` in turn, stably (rows equal
//! on every key keep their order), each key's cells compared by the order
//! of orderCells for its column's type. Only row numbers move, never rows:
//! 4 bytes a row, and 8 a row for each key of a numeric column whose every
//! cell is an integer, read as numbers once (one such key: 8 bytes a row
//! while sorting, and the 4 of the numbers given), in large memory, which
//! goes back to the system when freed. Empty when stopped.
LargeVector<int32_t> sortedRows(const Relation& table, std::span<const SortKey> keys,
                                const StopRequest* stop = nullptr);

//! The rows of `table` at the row numbers `rows`, in that order; the
//! columns are read through an index of 4 bytes a cell made for one column
//! at a time.
Relation rowsAt(const Relation& table, std::span<const int32_t> rows,
                const StopRequest* stop = nullptr);

//! The first `count` rows of `table` (every row when it has fewer), read in
//! order without any column's index of cell ends.
Relation firstRows(const Relation& table, size_t count);
