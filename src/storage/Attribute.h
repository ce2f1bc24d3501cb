// Attribute: one column of a table, with all of its cells.
//
// A plain value class: copying a column copies every cell, and the copy is
// independent of the original. Nothing here checks a cell against the type
// text, the declared length or the key flag; callers decide what goes in.
// Not thread-safe.
//
// The cells are kept as text, one after another, each followed by a line
// feed, in one buffer per column, and found by where each ends (4 bytes a
// cell, see CellEnds): a column of short cells costs little more than
// their text, and it is displayed by writing that buffer in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "io/LargeMemory.h"
#include "io/ShortCopy.h"
#include "io/StopRequest.h"
#include "storage/CellEnds.h"

class Attribute {
  public:
    //! Empty name and type text, not a key, no cells, declared length 0.
    Attribute() = default;
    //! The given name, type text and key flag; no cells; declared length 20.
    Attribute(std::string columnName, std::string typeText, bool isKeyColumn);
    //! As above, with the given declared length.
    Attribute(std::string columnName, std::string typeText, bool isKeyColumn,
              int32_t declaredLength);

    //! Appends a copy of the cell after the last one. The text may be part of
    //! this column's own cells.
    void addCell(std::string_view cell) {
        if (hasRoomFor(cell.size())) {
            // No growth, so the text stays where it is even when it is our own.
            char* const at = text.appendReady(cell.size() + 1);
            copyShort(at, cell.data(), cell.size());
            at[cell.size()] = '\n';
            ends.appendInRoom(static_cast<uint32_t>(text.size()));
        } else {
            addCellMakingRoom(cell);
        }
    }
    //! Removes the last cell, which cannot fail. Requires getSize() > 0.
    void removeLastCell() noexcept {
        const size_t last = ends.size() - 1;
        text.truncate(startOf(last));
        ends.truncate(last);
    }
    //! Removes the cell at position i; later cells move up. Requires 0 <= i < getSize().
    void removeCell(int32_t i);
    //! Removes every cell; name, type text, key flag and declared length stay.
    void clearAllValues();

    //! A copy of the cell at position i. Requires 0 <= i < getSize().
    std::string operator[](int32_t i) const { return std::string(cellAt(i)); }
    //! The cell at position i, without a copy; valid until the column changes.
    //! Requires 0 <= i < getSize().
    std::string_view cellAt(int32_t i) const {
        const auto k = static_cast<size_t>(i);
        const uint64_t begin = startOf(k);
        return std::string_view(text.data() + begin, endOf(k) - begin - 1);
    }
    //! A copy of all cells, in order.
    std::vector<std::string> getValues() const;

    //! The name; the reference is valid until the column is renamed or destroyed.
    const std::string& getName() const { return name; }
    //! Replaces the name; nothing else changes.
    void setName(std::string newName) { name = std::move(newName); }
    //! The type text, exactly as given to the constructor.
    const std::string& getType() const { return type; }
    //! True when the type text is exactly "INTEGER": its cells are integers.
    bool isIntegerType() const { return integerType; }
    bool isKey() const { return key; }
    //! The number of cells held (not the declared length).
    int32_t getSize() const { return static_cast<int32_t>(ends.size()); }
    //! The declared length.
    int32_t getLength() const { return length; }

    //! The type text as shown to users: a type text of exactly "VARCHAR"
    //! gets the declared length in parentheses, any other is shown as stored.
    std::string getTypeLabel() const;

    //! Writes the column to `out`: a rule of 13 hyphens, the name, the type
    //! label, an empty line, each cell on a line of its own, the rule. Does not
    //! flush. When `stop` is given and asks for a stop, writing ends before
    //! the next block of cells, leaving the rest of the column unwritten.
    void display(std::ostream& out, const StopRequest* stop = nullptr) const;

  private:
    //! True when a cell of `length` bytes fits without growing anything or
    //! faulting memory in, and ends below 4 GiB, where no high half is noted.
    bool hasRoomFor(size_t cellLength) const {
        return text.readyRoom() > cellLength && ends.hasRoom() &&
               text.size() + cellLength < UINT32_MAX;
    }
    //! The room a column's text and ends are first given: growing twice over
    //! from there takes few steps, each a copy while below largeAllocationBytes.
    static constexpr size_t firstTextRoom = 4096;
    static constexpr size_t firstEndsRoom = 1024;
    void makeRoomFor(size_t cellLength);
    void addCellMakingRoom(std::string_view cell);
    uint64_t endOf(size_t k) const { return ends.end(k); }
    uint64_t startOf(size_t k) const { return ends.start(k); }
    //! The cells from `first` on whose text, with line feeds, ends within
    //! `bytes` of where cell `first` starts; at least one.
    size_t cellsWithin(size_t first, uint64_t bytes) const;

    LargeVector<char> text;  //!< every cell and a line feed, in order
    CellEnds ends;           //!< where each cell's line ends in `text`
    std::string name;
    std::string type;          //!< type text, e.g. "INTEGER", "VARCHAR", "VARCHAR(20)"
    bool integerType = false;  //!< type == "INTEGER", tested once per INSERT value
    bool key = false;          //!< primary-key flag; stored, never enforced
    int32_t length = 0;        //!< declared length, fixed at construction
};
