/*
 * Keeps a set of row positions in an open-addressing table with linear probing, and tells whether
 * an equal row is held by reading cells only where the 32-bit tags agree. To index a table,
 * indexRows has RowsAhead hash a block of rows and fetch their slots early, then hands each row to
 * findOrAdd. The slots and their count sit in a KeptRows that knownRows shares between index and
 * table, so an addition through one holder shows in the other.
 */
#include "storage/RowIndex.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "storage/Hash.h"

namespace {

constexpr uint64_t k2 = 0xbf58476d1ce4e5b9ULL;

// Adds a cell, the next in column order, to the hash `seed` of a row.
uint64_t combine(uint64_t seed, std::string_view cell) {
    return mixHash(seed, hashBytes(cell));
}

// Mixes the bits of a row's hash, so that its low bits, which pick the
// slot, and its high bits, the tag, both depend on every cell.
size_t finish(uint64_t seed) {
    // Each step can be undone (the multiplier is odd), so two different seeds stay different in
    // the 64 bits.
    seed ^= seed >> 31;
    seed *= k2;
    seed ^= seed >> 29;
    return static_cast<size_t>(seed);
}

}  // namespace

size_t hashCells(std::span<const std::string_view> cells) {
    uint64_t seed = cells.size();
    for (const std::string_view cell : cells) {
        seed = combine(seed, cell);
    }
    return finish(seed);
}

// Folds as hashCells does, from the column count on; a difference here would make lookups by this
// hash miss rows indexed under the other.
size_t hashRow(const Relation& table, int32_t row) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    uint64_t seed = columns.size();
    for (const Attribute& column : columns) {
        seed = combine(seed, column.cellAt(row));
    }
    return finish(seed);
}

RowIndex::RowIndex(const Relation& indexed, size_t maxRows)
    : table(indexed), kept(std::make_shared<KeptRows>()) {
    // A power of two, so that a mask can pick the slot, and at least twice the rows, so that empty
    // slots remain to end a probe: 100 rows need 200 slots and get 256.
    size_t capacity = 16;
    while (capacity < 2 * maxRows) {
        capacity *= 2;
    }
    kept->slots.reserveMore(capacity);
    slots = kept->slots.appendFaultedIn(capacity);
    std::fill(slots, slots + capacity, RowSlot{});
    mask = capacity - 1;
}

// Members are initialised in the order they are declared, so slots and mask read `kept`: `held`
// has been moved from by then.
RowIndex::RowIndex(const Relation& indexed, std::shared_ptr<KeptRows> held)
    : table(indexed),
      kept(std::move(held)),
      slots(kept->slots.data()),
      mask(kept->slots.size() - 1) {}

void RowIndex::add(int32_t row, size_t hash) {
    ++kept->count;
    assert(kept->count <= (mask + 1) / 2);
    size_t i = hash & mask;
    while (slots[i].row != empty) {
        i = (i + 1) & mask;
    }
    slots[i] = RowSlot{row, tagOf(hash)};
}

template <typename Equal>
bool RowIndex::find(size_t hash, Equal&& equal) const {
    // The first empty slot ends the search, which works because nothing here empties a slot once
    // it is taken.
    for (size_t i = hash & mask; slots[i].row != empty; i = (i + 1) & mask) {
        if (slots[i].tag == tagOf(hash) && equal(slots[i].row)) {
            return true;
        }
    }
    return false;
}

bool RowIndex::contains(const Relation& other, int32_t row, size_t hash) const {
    const std::vector<Attribute>& l = table.viewAttributes();
    const std::vector<Attribute>& r = other.viewAttributes();
    return find(hash, [&](int32_t indexed) {
        for (size_t c = 0; c < l.size(); ++c) {
            if (l[c].cellAt(indexed) != r[c].cellAt(row)) {
                return false;
            }
        }
        return true;
    });
}

bool RowIndex::holds(int32_t indexed, std::span<const std::string_view> cells) const {
    const std::vector<Attribute>& columns = table.viewAttributes();
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::string_view cell = columns[c].cellAt(indexed);
        if (cell.size() != cells[c].size() ||
            std::memcmp(cell.data(), cells[c].data(), cell.size()) != 0) {
            return false;
        }
    }
    return true;
}

bool RowIndex::contains(std::span<const std::string_view> cells, size_t hash) const {
    return find(hash, [&](int32_t indexed) { return holds(indexed, cells); });
}

// Gives back another position when an equal row was found, which is how addUnlessPresent tells the
// outcomes apart; `row` must therefore not be indexed yet.
int32_t RowIndex::findOrAdd(int32_t row, std::span<const std::string_view> cells, size_t hash) {
    size_t i = hash & mask;
    for (; slots[i].row != empty; i = (i + 1) & mask) {
        if (slots[i].tag == tagOf(hash) && holds(slots[i].row, cells)) {
            return slots[i].row;
        }
    }
    ++kept->count;
    assert(kept->count <= (mask + 1) / 2);
    slots[i] = RowSlot{row, tagOf(hash)};
    return row;
}

bool RowsAhead::next() {
    // The slot of the row `distance` ahead is fetched as each row is moved
    // to: more fetches at once than the processor can have in flight would
    // stall it.
    constexpr size_t distance = 16;
    if (++at < blocks.size()) {
        if (at + distance < blocks.size()) {
            probed.prefetch(hashes[at + distance]);
        }
        return true;
    }
    if (!blocks.next()) {
        return false;
    }
    at = 0;
    for (size_t r = 0; r < blocks.size(); ++r) {
        hashes[r] = hashCells(blocks.row(r));
        // Rows 0 to 16 are fetched here, as the branch above begins with row 1, which fetches for
        // row 17.
        if (r <= distance) {
            probed.prefetch(hashes[r]);
        }
    }
    return true;
}

RowIndex indexRows(const Relation& table, size_t extra, const StopRequest* stop) {
    const int32_t count = table.getRowCount();
    RowIndex index(table, static_cast<size_t>(count) + extra);
    RowsAhead rows(table, index);
    StopPoll poll(stop);
    while (rows.next()) {
        if (poll.stoppedAt(rows.row())) {
            break;
        }
        index.addUnlessPresent(rows.row(), rows.cells(), rows.hash());
    }
    return index;
}

RowIndex knownRows(const Relation& table, const StopRequest* stop) {
    if (const std::shared_ptr<KeptRows>& kept = table.keptRows()) {
        return RowIndex(table, kept);
    }
    RowIndex index = indexRows(table, 0, stop);
#ifndef DBSHELL_PLAIN
    // An index made for 1,000,000 rows has 2,097,152 slots, 16 MiB, and is kept only if 32 MiB fit
    // under the ceiling.
    const uint64_t bytes = index.held()->slots.size() * sizeof(RowSlot);
    // A repeated MINUS of two 200,000-row tables: 267 M instructions a
    // query instead of 369 M (callgrind). A plain build keeps nothing.
    if (!stopAsked(stop) && fitsUnderCeiling(2 * bytes)) {
        table.keepRows(index.held());
    }
#endif
    return index;
}
