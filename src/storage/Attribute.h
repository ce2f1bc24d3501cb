// Attribute: one column of a table, with all of its cells.
//
// A plain value class: copying a column copies every cell, and the copy is
// independent of the original. Nothing here checks a cell against the type
// text, the declared length or the key flag; callers decide what goes in.
// Not thread-safe.
//
// The cells are kept as text, one after another, each followed by a line
// feed (no cell holds one), in one buffer per column, which a display can
// write in large blocks (allCells). Adding a cell writes its text alone.
// The index of where each cell ends (4 bytes a cell, see CellEnds) is built
// from the line feeds when a cell is first looked up by its position, and
// kept up from then on: a table that is filled and saved, never looked
// into, costs no more than its text, and its rows are written to the one
// stream of each column, not two. Cells can also be read in order from
// their starts without the index (cellStartingAt), as a save file is
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "memory/LargeMemory.h"
#include "storage/CellEnds.h"

//! Copies `size` bytes from `from` to `to`, which do not overlap. A cell is
//! mostly a few bytes long: up to 16 are moved in place by two loads and two
//! stores that may overlap, without a call (10,000 rows of 1,000 columns take
//! 3.1% fewer instructions, the 1,000,000-row replay 1.3%); a build with
//! DBSHELL_PLAIN calls memcpy for every size.
inline void copyCell(char* to, const char* from, size_t size) {
#ifndef DBSHELL_PLAIN
    if (size <= 16) {
        if (size >= 8) {
            uint64_t head = 0;
            uint64_t tail = 0;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 4) {
            uint32_t head = 0;
            uint32_t tail = 0;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + size - 4, &tail, 4);
        } else if (size > 0) {
            // One to three bytes: the first, the middle and the last.
            const char first = from[0];
            const char middle = from[size / 2];
            const char last = from[size - 1];
            to[0] = first;
            to[size / 2] = middle;
            to[size - 1] = last;
        }
        return;
    }
#endif
    std::memcpy(to, from, size);
}

class Attribute {
  public:
    //! Empty name and type text, not a key, no cells, declared length 0.
    Attribute() = default;
    //! The given name, type text and key flag; no cells; declared length 20
    //! (defaultTypeLength).
    Attribute(std::string columnName, std::string typeText, bool isKeyColumn);
    //! As above, with the given declared length.
    Attribute(std::string columnName, std::string typeText, bool isKeyColumn,
              int32_t declaredLength);
    Attribute(const Attribute& other);
    Attribute& operator=(const Attribute& other);
    //! Moving leaves the other column without cells; its description is left
    //! unspecified, as a moved string's is.
    Attribute(Attribute&& other) noexcept;
    Attribute& operator=(Attribute&& other) noexcept;
    ~Attribute() = default;

    //! Appends a copy of the cell after the last one. The cell holds no line
    //! feed (no token does), as the line feeds tell the cells apart. The text
    //! may be part of this column's own cells.
    void addCell(std::string_view cell) {
        if (fitsWithoutGrowing(cell.size())) {
            // No growth, so the text stays where it is even when it is our own.
            char* const at = text.appendFaultedIn(cell.size() + 1);
            copyCell(at, cell.data(), cell.size());
            at[cell.size()] = '\n';
            ++cells;
        } else {
            addCellGrowing(cell);
        }
    }
    //! Makes room for `more` cells of `bytes` bytes in all, so that
    //! adding them grows nothing: a table built to a known size takes no
    //! more memory than its cells. When memory runs out (std::bad_alloc,
    //! passed on), the column is as it was.
    void reserve(size_t more, size_t bytes) { text.reserve(text.size() + bytes + more); }
    //! Removes the last cell, which cannot fail. Requires cellCount() > 0.
    void removeLastCell() noexcept;
    //! Removes the cell at position i; later cells move up. Requires 0 <=
    //! i < cellCount(). When memory runs out (std::bad_alloc, passed on), the
    //! column is left as it was.
    void removeCell(int32_t i) {
        prepareRemoval(i);
        removePrepared(i);
    }
    //! Makes the memory removing cell i needs (its index), so that
    //! removePrepared(i) cannot fail. When memory runs out (std::bad_alloc,
    //! passed on), the cells are as they were.
    void prepareRemoval(int32_t i);
    //! Removes cell i, after prepareRemoval(i) with the column unchanged since.
    void removePrepared(int32_t i) noexcept;
    //! Removes the cells from position n on. Requires n <= cellCount().
    void truncateCells(size_t n) noexcept;
    //! Removes every cell; name, type text, key flag and declared length stay.
    void clearAllValues();

    //! A copy of the cell at position i. Requires 0 <= i < cellCount().
    std::string operator[](int32_t i) const { return std::string(cellAt(i)); }
    //! The cell at position i, without a copy; valid until the column changes.
    //! Requires 0 <= i < cellCount(). The first look-up past the index builds
    //! the rest of it; when memory runs out for that (std::bad_alloc, passed
    //! on), the column is as it was.
    std::string_view cellAt(int32_t i) const {
        const auto k = static_cast<size_t>(i);
        if (k >= indexedCells()) {
            indexAll();
        }
        const uint64_t begin = startOf(k);
        return std::string_view(text.data() + begin, endOf(k) - begin - 1);
    }
    //! The cell whose text starts at byte `offset` of the column's text, and
    //! in `next` where the cell after it starts; without the index. Requires
    //! `offset` to be 0 or a `next` given for an earlier cell that was not the
    //! last, with the column unchanged since.
    std::string_view cellStartingAt(uint64_t offset, uint64_t& next) const {
        const char* const begin = text.data() + offset;
        const auto* const lineFeed =
            static_cast<const char*>(std::memchr(begin, '\n', text.size() - offset));
        next = static_cast<uint64_t>(lineFeed - text.data()) + 1;
        return std::string_view(begin, static_cast<size_t>(lineFeed - begin));
    }
    //! Reads `count` cells, from the one whose text starts at byte `offset`
    //! on, into out[0], out[stride], out[2 * stride] and so on, without the
    //! index; gives where the cell after them starts. Requires `offset` to
    //! be as cellStartingAt requires it, and `count` cells from there. Finds
    //! the line feeds eight bytes at a time: reading the rows of a table in
    //! order cost a union, and a query's display, a call of memchr per cell
    //! (about a third of the UNION of two 1,000,000-row tables in bench/run).
    uint64_t cellsStartingAt(uint64_t offset, size_t count, std::string_view* out,
                             size_t stride = 1) const;
    //! A copy of all cells, in order.
    std::vector<std::string> getValues() const;

    //! The name; the reference is valid until the column is renamed or destroyed.
    const std::string& getName() const { return name; }
    //! Replaces the name; nothing else changes.
    void setName(std::string newName) { name = std::move(newName); }
    //! The type text, exactly as given to the constructor.
    const std::string& getType() const { return type; }
    //! True when the type text is exactly "INTEGER": its cells are integers
    //! (see cellKindOf).
    bool isIntegerType() const { return integerType; }
    bool isKey() const { return key; }
    //! Makes the column part of the primary key; nothing clears it.
    void markKey() { key = true; }
    //! The number of cells held (not the declared length).
    int32_t cellCount() const { return static_cast<int32_t>(cells); }
    //! The declared length.
    int32_t getLength() const { return length; }

    //! The type text as shown to users (see typeLabel): a type text of
    //! exactly "VARCHAR" gets the declared length in parentheses, any other
    //! is shown as stored.
    std::string getTypeLabel() const;

    //! Every cell, in order, each followed by a line feed: the column's text
    //! as one view, valid until the column changes.
    std::string_view allCells() const { return std::string_view(text.data(), text.size()); }

  private:
    //! True when a cell of `length` bytes and its line feed fit without
    //! growing anything or faulting memory in.
    bool fitsWithoutGrowing(size_t cellLength) const { return text.faultedInSpare() > cellLength; }
    //! The capacity a column's text is first given, enough for a few short cells,
    //! so that a table of one row costs little; it grows twice over from
    //! there, each step a copy while below largeAllocationBytes.
    static constexpr size_t initialTextCapacity = 16;
    //! Extends the index to every cell. When memory runs out (std::bad_alloc,
    //! passed on), the index keeps what it had.
    void indexAll() const;
    void growFor(size_t cellLength);
    void addCellGrowing(std::string_view cell);
    //! The cells the index covers.
    size_t indexedCells() const { return ends ? ends->size() : 0; }
    //! Where cell k's line ends, and where it starts. Requires k < indexedCells().
    uint64_t endOf(size_t k) const { return ends->end(k); }
    uint64_t startOf(size_t k) const { return ends->start(k); }

    LargeVector<char> text;  //!< every cell and a line feed, in order
    size_t cells = 0;        //!< the number of cells
    //! Where each of the first indexedCells() (at most `cells`) cells' line
    //! ends in `text`: the index, made and built as it is first needed, so
    //! that a column never looked into by position costs no room for it.
    mutable std::unique_ptr<CellEnds> ends;
    std::string name;
    std::string type;          //!< type text, e.g. "INTEGER", "VARCHAR", "VARCHAR(20)"
    bool integerType = false;  //!< type == "INTEGER", tested once per INSERT value
    bool key = false;          //!< primary-key flag; stored, never enforced
    int32_t length = 0;        //!< declared length, fixed at construction
};
