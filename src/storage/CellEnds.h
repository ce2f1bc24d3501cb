// CellEnds: where each cell of a column ends in the column's text, as 64-bit
// offsets kept in 4 bytes a cell: the low halves in large memory, the high
// halves, for a text past 4 GiB, in HighHalves.
//
// The column's text is one cell after another, each with its line feed; cell
// k runs from end(k - 1) (0 for the first) to end(k). Ends never decrease.
// Owns its two lists. A plain value class. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory/LargeMemory.h"
#include "storage/HighHalves.h"

class CellEnds {
  public:
    //! The number of cells.
    size_t size() const { return lows.size(); }
    //! Where cell k ends. Requires k < size().
    uint64_t end(size_t k) const { return highs.offset(k, lows[k]); }
    //! Where cell k starts: where the cell before it ends. Requires k < size().
    uint64_t start(size_t k) const { return k == 0 ? 0 : end(k - 1); }

    //! Makes room for `more` ends, the last of them at most `end`, so that
    //! appending them cannot fail for want of memory.
    void reserveMore(size_t more, uint64_t end) {
        lows.reserveMore(more);
        highs.reserveFor(end);
    }
    //! Appends the end of one more cell, at least the last end.
    void append(uint64_t end) {
        highs.note(lows.size(), end);
        lows.push_back(static_cast<uint32_t>(end));
    }
    //! Makes room so that erase(k) cannot fail for want of memory. When
    //! memory runs out (std::bad_alloc, passed on), nothing has changed.
    void reserveErase(size_t k) {
        if (!highs.empty()) {
            later.reserve(lows.size() - k - 1);
        }
    }
    //! Removes cell k: every later end moves down by the cell's length.
    //! Requires k < size(). Cannot fail once reserveErase(k) has made room;
    //! without it, when memory runs out (std::bad_alloc, passed on), nothing
    //! has changed.
    void erase(size_t k) {
        const uint64_t removed = end(k) - start(k);
        if (highs.empty()) {
            // Every end is below 4 GiB: the later ones move down in place.
            const auto shift = static_cast<uint32_t>(removed);
            for (size_t j = k + 1; j < lows.size(); ++j) {
                lows[j - 1] = lows[j] - shift;
            }
            lows.truncate(lows.size() - 1);
            return;
        }
        reserveErase(k);
        later.clear();
        for (size_t j = k + 1; j < lows.size(); ++j) {
            later.push_back(end(j) - removed);
        }
        // Ends only move down, so re-noting them needs no more room than
        // noting them did.
        lows.truncate(k);
        highs.truncate(k);
        for (uint64_t moved : later) {
            append(moved);
        }
        later.clear();
    }
    //! Keeps only the first n ends. Requires n <= size().
    void truncate(size_t n) noexcept {
        lows.truncate(n);
        highs.truncate(n);
    }
    void clear() {
        lows.clear();
        highs.clear();
    }

  private:
    LargeVector<uint32_t> lows;  //!< the low halves of the ends, in cell order
    HighHalves highs;            //!< their high halves
    //! The ends after an erased cell, while ends past 4 GiB are re-noted.
    std::vector<uint64_t> later;
};
