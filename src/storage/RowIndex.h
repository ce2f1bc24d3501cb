// RowIndex: a hash set of the rows of one table, behind union and difference.
//
// It holds row positions, not copies of rows: an open-addressing table of
// 8-byte slots (a position and 32 more bits of the row's hash, so that most
// probes settle without reading a cell), sized once for the most rows it will
// be given. The indexed table may gain rows while it is indexed (union
// appends to the table it indexes); cells are read through the table on every
// probe, so nothing held here goes stale. The table must outlive the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/Relation.h"

//! The hash of row `row` of `table`, from its cells in column order.
size_t hashRow(const Relation& table, int32_t row);

class RowIndex {
  public:
    //! An empty index of `indexed` with room for `maxRows` rows.
    RowIndex(const Relation& indexed, size_t maxRows);

    //! Adds row `row` of the indexed table, whose hash is `hash`.
    void add(int32_t row, size_t hash);
    //! True when the indexed table holds a row equal to row `row` of `other`
    //! (a table of as many columns), whose hash is `hash`.
    bool contains(const Relation& other, int32_t row, size_t hash) const;

  private:
    static constexpr int32_t empty = -1;
    struct Slot {
        int32_t row = empty;
        uint32_t tag = 0;  //!< the high half of the row's hash; the low bits pick the slot
    };
    static uint32_t tagOf(size_t hash) { return static_cast<uint32_t>(uint64_t{hash} >> 32); }
    const Relation& table;
    std::vector<Slot> slots;
    size_t count = 0;
};

//! An index of the distinct rows of `table`, with room for `extra` more. A
//! repeated row is indexed once: its repeats would all sit in one probe run,
//! and each would walk it, making a table of many equal rows quadratic.
RowIndex indexRows(const Relation& table, size_t extra = 0);
