// Grouping: one row per group of a table's rows, with the groups' counts,
// sums, least and greatest cells and means (GROUP).
//
// The groups are the rows equal in the grouping columns, their cells
// compared exactly as stored, found by their hash in one pass over the rows;
// the result has a row per group, in the order of each group's first row.
// Without a grouping column every row is in one group, which exists even
// when there are no rows. Nothing here prints; the input is not changed.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io/StopRequest.h"
#include "storage/Relation.h"
#include "storage/SaveLines.h"

//! One column of a grouping's result.
struct GroupItem {
    enum class Kind : uint8_t {
        plain,  //!< a grouping column: its cell in the group
        count,  //!< the rows in the group (INTEGER)
        sum,    //!< the sum of the column's cells, each an integer (INTEGER)
        min,    //!< the least cell by orderCells (the column's own type)
        max,    //!< the greatest cell by orderCells
        avg,    //!< the mean of integer cells to two decimals, half away from zero (DECIMAL(32))
    };
    Kind kind;
    int32_t column = -1;  //!< the input column's position; -1 for a count of rows
    std::string name;     //!< the result column's name
};

//! The type text and declared length of a mean's column: the column that
//! CREATE TABLE makes of DECIMAL(32).
inline constexpr std::string_view meanType = decimalTypeText;
inline constexpr int32_t meanLength = 32;

//! Why a grouping was refused: a cell that is not an integer, or a sum
//! beyond 64 bits, in the column at `column` of the input.
struct GroupRefusal {
    enum class Kind : uint8_t { none, notInteger, overflow };
    Kind kind = Kind::none;
    int32_t column = -1;
    std::string cell;  //!< the cell that is not an integer, or the one that passed the bound
};

struct GroupResult {
    Relation table;  //!< "TEMP": a column per item, in order; no rows when refused or stopped
    GroupRefusal refusal;
};

//! Groups `table` by its columns that `items` names as plain, and gives a
//! row per group with a cell per item. A plain item's column keeps the
//! input column's name, type text, key flag and length; a count's and a
//! sum's column is INTEGER, a least or greatest cell's the input column's
//! type, a mean's meanType, each named as the item says. Without a plain
//! item and without rows: one row, the counts and sums 0, the other cells
//! empty. A sum or mean of a cell that is not an integer (an optional sign
//! and digits), or a sum that does not fit 64 bits, is refused. A stop
//! request is polled every few thousand rows. Memory: the groups' cells and
//! their running results, and an index of 8 bytes a slot, at most two slots
//! a group. When memory runs out (std::bad_alloc, passed on), nothing is
//! left of the result.
GroupResult groupRows(const Relation& table, std::span<const GroupItem> items,
                      const StopRequest* stop = nullptr);
