// Join: the pairs of rows of two tables that a condition relates, as one
// table, found through a hash of their keys where the condition holds key
// equalities, and by trying every pair only where it holds none.
//
// The caller (the queries' planner, QueryPlanner) says which columns are keys
// and what else must hold; the join runs it. A pair of rows matches when
// every key pair is equal under the comparison rule (numbers exactly where
// both key columns are numeric, so a cell 007 of an INTEGER column matches
// a cell 7 of another; text byte by byte otherwise) and the rest of the
// condition holds of the left row's cells followed by the right row's. The
// result is in the left's row order, each left row's partners in the
// right's order. Keys are hashed through hashCells (RowIndex.h), a number
// through the text all numbers equal to it share (numberKey). Prints
// nothing. Not thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "io/StopRequest.h"
#include "storage/Relation.h"
#include "storage/RowCondition.h"

//! What a join joins on and what it keeps.
struct JoinPairing {
    struct Key {
        size_t left = 0;       //!< a column position of the left table
        size_t right = 0;      //!< a column position of the right table
        bool numeric = false;  //!< both columns are numeric: compared as numbers
    };
    std::vector<Key> keys;  //!< none: every pair is tried (a product, filtered)
    //! What must hold besides the keys, on the left row's cells followed by
    //! the right row's; none when empty.
    RowCondition rest;
    //! The right table's columns the result keeps after all the left's, in
    //! order; nullopt for all of them.
    std::optional<std::vector<size_t>> rightKept;
};

//! How a join went.
struct JoinResult {
    //! "TEMP": all the left's columns, then the right's kept ones, and the
    //! matching pairs; the columns and no rows when stopped.
    Relation table{"TEMP"};
    bool tooManyRows = false;  //!< the pairs passed the 2^31 - 1 rows a table holds
    bool hashed = false;       //!< ran through a hash of the keys, built on:
    bool builtOnLeft = false;  //!< the left table, being the smaller
};

//! Runs `pairing` on `left` and `right`. Builds its hash on the side with
//! fewer rows and reads the other's rows in order, twice when it is the left
//! (first its keys, then the rows that have partners, so that the result is
//! sized before it is made); the side the hash is built on, and the right
//! when the hash is on the left, are read by position too (their columns'
//! index of cell ends is built). When `stop` asks, polled every few thousand
//! rows, the result has its columns and no rows. When memory runs out
//! (std::bad_alloc, passed on), nothing is left of the join.
JoinResult joinTables(const Relation& left, const Relation& right, const JoinPairing& pairing,
                      const StopRequest* stop = nullptr);
