// QueryShaping: the steps of a query that shape its rows (see QueryGroups
// for their form), run on the table of the term before them:
//   - DISTINCT: distinctRows;
//   - ORDER ( key , ... ): sortedRows on the keys' columns, then rowsAt;
//   - FIRST ( n ): firstRows;
//   - GROUP ( item , ... ): groupRows, each item's column named by AS, or
//     count, sum_col, min_col, max_col or avg_col after its column's name.
// A column is named by its own name or T.col (see QueryColumns); a name that
// answers to two columns is refused, as a condition refuses it. Prints
// nothing. Not thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "io/StopRequest.h"
#include "language/Outcome.h"
#include "queries/QueryColumns.h"
#include "queries/QueryParser.h"
#include "storage/Relation.h"

//! The messages of GROUP's refusals, each a line.
inline constexpr std::string_view notAddableMessage =
    "FAILURE TO QUERY: SUM and AVG add the cells of an INTEGER column.\n";
inline constexpr std::string_view sameNameMessage =
    "FAILURE TO QUERY: two columns of the result have one name.\n";

//! What a shaping step gave: its table, or why it was refused.
struct Shaped {
    std::optional<Relation> table;
    std::optional<Failure> failure;
    //! A GROUP's: for each column of the table, the term's column it shows,
    //! or -1 for an aggregate's.
    std::vector<int32_t> sources;
};

//! Runs `step` (distinct, order, first or group), whose names are `names`
//! and their tokens in the line `tokens`, on `term`. Refused: a column the
//! term lacks (noSuchColumn, with the term's columns) or names twice
//! (ambiguousColumn, with their qualified names), SUM or AVG of a column
//! that is not INTEGER (notAddable), two result columns of one name
//! (sameName, at the later one's token), a SUM or AVG of a cell that is not
//! an integer (notInteger: "FAILURE TO QUERY: SUM of COLUMN met "CELL",
//! which is not an integer.") or a SUM beyond 64 bits (sumOverflow:
//! "FAILURE TO QUERY: the SUM of COLUMN passes 64 bits at CELL."). When
//! `stop` asks, the table has no rows.
Shaped shapeRows(const QueryStep& step, std::span<const std::string_view> names,
                 std::span<const size_t> tokens, const Relation& term, const ColumnOrigins& origins,
                 const StopRequest* stop);
