// JoinKeys: how a join finds a row's partners by their keys: the hash of a
// row's key cells, and the table of the rows of the side the hash is built
// on. Keys compare by the comparison rule (see Comparison), and hash so as
// to agree with it. Used by Join alone; prints nothing. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Join.h"
#include "storage/Comparison.h"
#include "storage/Relation.h"
#include "storage/RowIndex.h"

// The hash of a row's key cells, a number hashed as the key all numbers
// equal to it share, so that the hash agrees with the comparison rule.
class KeyHasher {
  public:
    explicit KeyHasher(const std::vector<JoinPairing::Key>& joinKeys)
        : keys(joinKeys), cells(joinKeys.size()), scratch(joinKeys.size()) {}

    //! The hash of the key cells `cellOf(i)` gives for each key i.
    template <typename CellOf>
    size_t hash(CellOf&& cellOf) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string_view cell = cellOf(i);
            cells[i] = keys[i].numeric ? numberKey(cell, scratch[i]) : cell;
        }
        return hashCells(cells);
    }

  private:
    const std::vector<JoinPairing::Key>& keys;
    std::vector<std::string_view> cells;
    std::vector<std::string> scratch;
};

// The rows of the side a join's hash is built on: an open-addressing table
// of 8-byte slots, half as many again as the rows, each the first row of one
// key and 32 more bits of its hash, so that most probes settle on the one
// slot they fetched without reading a cell; the other rows of a key are
// chained from it, in row order, in room made when a key first repeats.
class KeyTable {
  public:
    static constexpr int32_t none = -1;

    KeyTable(const Relation& built, const std::vector<JoinPairing::Key>& joinKeys, bool onLeft)
        : table(built), keys(joinKeys), left(onLeft) {
        const auto rows = static_cast<size_t>(built.getRowCount());
        slots.assign(std::max<size_t>(16, rows + rows / 2), Slot{});
        KeyHasher hasher(keys);
        const std::vector<Attribute>& columns = built.viewAttributes();
        // From the last row to the first, each put at the head of its key's
        // chain, so that every chain lists its rows in order.
        for (size_t r = rows; r-- > 0;) {
            const auto row = static_cast<int32_t>(r);
            const auto cellOf = [&](size_t i) { return columns[column(i)].cellAt(row); };
            const size_t h = hasher.hash(cellOf);
            Slot& slot = slots[slotOf(h, cellOf)];
            if (slot.row != none) {
                if (next.empty()) {
                    next.assign(rows, none);
                }
                next[r] = slot.row;
            }
            slot.row = row;
            slot.tag = tagOf(h);
        }
    }

    //! The first row whose keys are `probeCell(i)`, compared by the
    //! comparison rule, whose hash is `hash`; then following(row) for the
    //! others. none when there is none.
    template <typename CellOf>
    int32_t first(size_t hash, CellOf&& probeCell) const {
        return slots[slotOf(hash, probeCell)].row;
    }
    int32_t following(int32_t row) const {
        return next.empty() ? none : next[static_cast<size_t>(row)];
    }
    //! Asks the processor to fetch the slot `hash` is probed at first, so
    //! that first(hash, ...) does not wait for memory.
    void prefetch(size_t hash) const { __builtin_prefetch(slots.data() + home(hash)); }

  private:
    struct Slot {
        int32_t row = none;
        uint32_t tag = 0;  //!< the high half of the key's hash; the low bits pick the slot
    };
    static uint32_t tagOf(size_t hash) { return static_cast<uint32_t>(uint64_t{hash} >> 32); }
    // The slot a hash is probed at first: its low half scaled to the slots.
    size_t home(size_t hash) const {
        return static_cast<size_t>((uint64_t{static_cast<uint32_t>(hash)} * slots.size()) >> 32);
    }

    // Where the slot of the key `cellOf(i)` gives, hashed `hash`, is, or the
    // empty one where it would go.
    template <typename CellOf>
    size_t slotOf(size_t hash, CellOf&& cellOf) const {
        const uint32_t tag = tagOf(hash);
        for (size_t at = home(hash);; at = at + 1 == slots.size() ? 0 : at + 1) {
            const Slot& slot = slots[at];
            if (slot.row == none || (slot.tag == tag && keysEqual(slot.row, cellOf))) {
                return at;
            }
        }
    }
    // True when built row `row` has the keys `probeCell(i)` gives.
    template <typename CellOf>
    bool keysEqual(int32_t row, CellOf&& probeCell) const {
        const std::vector<Attribute>& columns = table.viewAttributes();
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string_view built = columns[column(i)].cellAt(row);
            if (compareValues(probeCell(i), keys[i].numeric, built, keys[i].numeric) != 0) {
                return false;
            }
        }
        return true;
    }
    size_t column(size_t i) const { return left ? keys[i].left : keys[i].right; }
    const Relation& table;
    const std::vector<JoinPairing::Key>& keys;
    bool left;
    std::vector<Slot> slots;
    std::vector<int32_t> next;  //!< the row after each in its key's chain; empty while none repeats
};
