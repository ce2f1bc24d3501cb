// RowIndex: a hash set of the rows of one table, behind union and difference.
//
// It holds row positions, not copies of rows: an open-addressing table of
// 8-byte slots (a position and 32 more bits of the row's hash, so that most
// probes settle without reading a cell), sized once for the most rows it will
// be given. The indexed table may gain rows while it is indexed (union
// appends to the table it indexes); cells are read through the table on every
// probe, so nothing held here goes stale. The table must outlive the index.
//
// RowsAhead reads the rows of a table to be looked up, in order, a block at
// a time: the slots of an index of a million rows lie far apart in memory,
// and a probe that waits for its slot took most of a union's time, so each
// row's slot is fetched some rows ahead of its probe (the UNION of two
// 1,000,000-row tables in bench/run: 1.3 s before, 0.5 s after).
//
// Rows are hashed with the shell's keyed hash (Hash.h), a cell at a time,
// so that no rows chosen in advance share a hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "io/StopRequest.h"
#include "memory/LargeMemory.h"
#include "storage/Relation.h"
#include "storage/RowBlocks.h"

//! The hash of a row whose cells, in column order, are `cells`, under the
//! key drawn at start-up (see Hash.h).
size_t hashCells(std::span<const std::string_view> cells);
//! The hash of row `row` of `table`: hashCells of its cells.
size_t hashRow(const Relation& table, int32_t row);

//! A slot of an index: a row position and the high half of the row's hash.
struct RowSlot {
    int32_t row = -1;  //!< -1 for an empty slot
    uint32_t tag = 0;  //!< the high half of the row's hash; the low bits pick the slot
};

//! What an index holds apart from its table: its slots and how many are
//! taken. A table keeps these for the index of its rows while it is
//! unchanged (Relation::keepRows), in large memory, so under the ceiling.
struct KeptRows {
    LargeVector<RowSlot> slots;
    size_t count = 0;
};

class RowIndex {
  public:
    //! An empty index of `indexed` with room for `maxRows` rows.
    RowIndex(const Relation& indexed, size_t maxRows);
    //! The index of `indexed` whose slots are `held`, filled for its rows.
    RowIndex(const Relation& indexed, std::shared_ptr<KeptRows> held);

    //! Adds row `row` of the indexed table, whose hash is `hash`.
    void add(int32_t row, size_t hash);
    //! Adds row `row` of the indexed table, whose cells are `cells` and
    //! whose hash is `hash`, unless an equal row is indexed already; gives
    //! whether it was added. One walk of the probe run does both.
    bool addUnlessPresent(int32_t row, std::span<const std::string_view> cells, size_t hash) {
        return findOrAdd(row, cells, hash) == row;
    }
    //! The indexed row equal to `cells`, whose hash is `hash`; when there is
    //! none, adds row `row` of the indexed table, which holds those cells,
    //! and gives `row`. One walk of the probe run does both.
    int32_t findOrAdd(int32_t row, std::span<const std::string_view> cells, size_t hash);
    //! True when the indexed table holds a row equal to row `row` of `other`
    //! (a table of as many columns), whose hash is `hash`.
    bool contains(const Relation& other, int32_t row, size_t hash) const;
    //! True when the indexed table holds a row of these cells, one per
    //! column, whose hash is `hash`.
    bool contains(std::span<const std::string_view> cells, size_t hash) const;
    //! Asks the processor to fetch the slot where a row of hash `hash` is
    //! probed for, so that the probe that follows does not wait for memory:
    //! a UNION of two 1,000,000-row tables takes 0.25 s a query against 0.39 s
    //! without, a MINUS 0.14 s against 0.23 s (bench/run's queries, at a
    //! terminal); a build with DBSHELL_PLAIN fetches nothing ahead.
    void prefetch([[maybe_unused]] size_t hash) const {
#ifndef DBSHELL_PLAIN
        __builtin_prefetch(slots + (hash & mask));
#endif
    }

    //! The slots and their count, shared with whoever keeps them.
    const std::shared_ptr<KeptRows>& held() const {
        return kept;
    }

  private:
    static constexpr int32_t empty = -1;
    static uint32_t tagOf(size_t hash) {
        return static_cast<uint32_t>(uint64_t{hash} >> 32);
    }
    template <typename Equal>
    bool find(size_t hash, Equal&& equal) const;
    //! True when indexed row `indexed` holds `cells`.
    bool holds(int32_t indexed, std::span<const std::string_view> cells) const;
    const Relation& table;
    std::shared_ptr<KeptRows> kept;
    RowSlot* slots = nullptr;  //!< kept->slots' items, a power of two of them
    size_t mask = 0;           //!< the slot count less one
};

//! The rows of a table, read in order (see RowBlocks), each with its hash,
//! the slots of a block's rows in an index fetched as the block is read.
//! The table must outlive this and stay unchanged.
class RowsAhead {
  public:
    //! Before the first row of `table`, whose rows are probed in `index`.
    RowsAhead(const Relation& table, const RowIndex& index) : blocks(table), probed(index) {}
    //! Moves to the next row; false when there is none.
    bool next();
    //! The row moved to, its cells (views into the table) and their hash.
    int32_t row() const { return blocks.first() + static_cast<int32_t>(at); }
    std::span<const std::string_view> cells() const { return blocks.row(at); }
    size_t hash() const { return hashes[at]; }

  private:
    RowBlocks blocks;
    const RowIndex& probed;
    size_t at = 0;  //!< the row moved to, in the block
    size_t hashes[RowBlocks::block] = {};
};

//! An index of the distinct rows of `table`, with room for `extra` more. A
//! repeated row is indexed once: its repeats would all sit in one probe run,
//! and each would walk it, making a table of many equal rows quadratic.
//! `stop` is polled every 4096 rows; a stop asked for leaves the index
//! with the rows added so far, and the caller, seeing the stop, gives up.
RowIndex indexRows(const Relation& table, size_t extra = 0, const StopRequest* stop = nullptr);
//! indexRows(table, 0, stop), kept by the table until it changes, so that
//! the next query against the unchanged table probes the same slots again
//! instead of hashing every row anew. An index left unfinished by a stop
//! is not kept; nor is one whose memory the ceiling could not spare twice
//! over, so that what is kept never takes the room a later query needs.
RowIndex knownRows(const Relation& table, const StopRequest* stop = nullptr);
