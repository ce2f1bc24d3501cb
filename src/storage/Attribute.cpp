/*
 * Keeps a column's cells as line-feed-terminated text in one buffer, with a cell count and an
 * index of cell ends that is built on demand. Adding a cell touches only the text and the count,
 * so the index may lag behind; removal by position first brings it up to date, while removing the
 * last cell works with or without it. Sequential reads find line feeds directly and never build
 * the index. Whatever changes the text must keep count and index in step with it.
 */
#include "storage/Attribute.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <utility>

#include "storage/SaveLines.h"

Attribute::Attribute(std::string columnName, std::string typeText, bool isKeyColumn)
    : Attribute(std::move(columnName), std::move(typeText), isKeyColumn, defaultTypeLength) {}

// The integer flag is computed from the member `type`, not from `typeText`, which has been moved
// from by then; this relies on `type` being declared before `integerType` in the class.
Attribute::Attribute(std::string columnName, std::string typeText, bool isKeyColumn,
                     int32_t declaredLength)
    : name(std::move(columnName)),
      type(std::move(typeText)),
      integerType(cellKindOf(type) == CellKind::integer),
      key(isKeyColumn),
      length(declaredLength) {}

Attribute::Attribute(const Attribute& other)
    : text(other.text),
      cells(other.cells),
      ends(other.ends ? std::make_unique<CellEnds>(*other.ends) : nullptr),
      name(other.name),
      type(other.type),
      integerType(other.integerType),
      key(other.key),
      length(other.length) {}

Attribute& Attribute::operator=(const Attribute& other) {
    if (this != &other) {
        // The copy is made in full before anything here changes, so running out of memory leaves
        // this column as it was; the move that follows cannot throw.
        Attribute copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Attribute::Attribute(Attribute&& other) noexcept
    : text(std::move(other.text)),
      cells(std::exchange(other.cells, 0)),
      ends(std::move(other.ends)),
      name(std::move(other.name)),
      type(std::move(other.type)),
      integerType(other.integerType),
      key(other.key),
      length(other.length) {}

Attribute& Attribute::operator=(Attribute&& other) noexcept {
    if (this != &other) {
        text = std::move(other.text);
        // The source's count must drop to 0 along with its text and index, or it would claim cells
        // it no longer holds.
        cells = std::exchange(other.cells, 0);
        ends = std::move(other.ends);
        name = std::move(other.name);
        type = std::move(other.type);
        integerType = other.integerType;
        key = other.key;
        length = other.length;
    }
    return *this;
}

void Attribute::growFor(size_t cellLength) {
    if (text.capacity() == 0) {
        text.reserve(initialTextCapacity);
    }
    // The extra byte is for the cell's line feed.
    text.reserveMore(cellLength + 1);
}

void Attribute::addCellGrowing(std::string_view cell) {
    // A cell taken from this column's own text moves with it when it grows.
    const bool own = std::less_equal<>()(text.data(), cell.data()) &&
                     std::less<>()(cell.data(), text.data() + text.size());
    // Growing may move the buffer and leave `cell` dangling, so its place is remembered as an
    // offset and the view is rebuilt afterwards.
    const size_t offset = own ? static_cast<size_t>(cell.data() - text.data()) : 0;
    growFor(cell.size());
    if (own) {
        cell = std::string_view(text.data() + offset, cell.size());
    }
    text.append(cell.data(), cell.size());
    text.push_back('\n');  // cannot fail: room for it was made
    ++cells;
}

void Attribute::indexAll() const {
    const size_t indexed = indexedCells();
    if (indexed == cells) {
        return;
    }
    if (!ends) {
        ends = std::make_unique<CellEnds>();
    }
    // Room first, so that noting the ends cannot fail half-way.
    ends->reserveMore(cells - indexed, text.size());
    // Resumes where the last indexed cell ends. For the text "ab\nc\n" with no index yet, the ends
    // noted are 3 and then 5.
    uint64_t next = indexed == 0 ? 0 : endOf(indexed - 1);
    for (size_t k = indexed; k < cells; ++k) {
        cellStartingAt(next, next);
        ends->append(next);
    }
}

void Attribute::removeLastCell() noexcept {
    const size_t last = cells - 1;
    // The index never covers more than `cells`, so this holds only when it covers every cell;
    // otherwise it does not reach the last one and needs no change.
    if (last < indexedCells()) {
        text.truncate(startOf(last));
        ends->truncate(last);
    } else {
        // Not indexed: it starts after the line feed before its own, or
        // where the last indexed cell ends.
        const uint64_t indexedEnd = indexedCells() == 0 ? 0 : endOf(indexedCells() - 1);
        // With "ab\nc\n" unindexed, `start` goes from 4 to 3 and stops there, as byte 2 is a line
        // feed; "ab\n" remains.
        uint64_t start = text.size() - 1;  // its own line feed
        while (start > indexedEnd && text[start - 1] != '\n') {
            --start;
        }
        text.truncate(start);
    }
    cells = last;
}

void Attribute::prepareRemoval(int32_t i) {
    indexAll();
    ends->reserveErase(static_cast<size_t>(i));
}

void Attribute::removePrepared(int32_t i) noexcept {
    const auto k = static_cast<size_t>(i);
    // Both values must be read before the index entry is erased, since erasing shifts the later
    // ends. Removing cell 1 of "ab\nc\nd\n" gives begin 3 and removed 2, leaving "ab\nd\n".
    const uint64_t begin = startOf(k);
    const uint64_t removed = endOf(k) - begin;
    ends->erase(k);  // room made by prepareRemoval
    text.erase(begin, removed);
    --cells;
}

void Attribute::truncateCells(size_t n) noexcept {
    while (cells > n) {
        removeLastCell();
    }
}

void Attribute::clearAllValues() {
    text.clear();
    ends.reset();
    cells = 0;
}

uint64_t Attribute::cellsStartingAt(uint64_t offset, size_t count, std::string_view* out,
                                    size_t stride) const {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* cell = begin + offset;
    const char* at = cell;
    // A line feed ends the cell before it, which is written out.
    const auto ended = [&](const char* lineFeed) {
        *out = std::string_view(cell, static_cast<size_t>(lineFeed - cell));
        out += stride;
        cell = lineFeed + 1;
        return --count == 0;
    };
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
        constexpr uint64_t lineFeeds = 0x0A0A0A0A0A0A0A0AULL;
        while (count > 0 && end - at >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, at, 8);
            const uint64_t x = word ^ lineFeeds;  // a line feed is a zero byte here
            // The high bit of each zero byte, exactly: no other byte sets one.
            uint64_t found = ~(((x & low7) + low7) | x | low7);
            while (found != 0) {
                // The lowest set bit belongs to the earliest byte, because the word is
                // little-endian: a line feed in byte 2 sets bit 23, and 23 / 8 is 2.
                if (ended(at + __builtin_ctzll(found) / 8)) {
                    return static_cast<uint64_t>(cell - begin);
                }
                found &= found - 1;
            }
            // `cell` stays behind at its start, so a cell may span several words.
            at += 8;
        }
    }
    // Handles the last bytes, fewer than eight, or the whole text on a big-endian machine. There
    // is no check against `end`: the loop stops only because `count` cells are really there.
    for (; count > 0; ++at) {
        if (*at == '\n' && ended(at)) {
            break;
        }
    }
    return static_cast<uint64_t>(cell - begin);
}

std::vector<std::string> Attribute::getValues() const {
    std::vector<std::string> values;
    values.reserve(cells);
    uint64_t next = 0;
    for (size_t k = 0; k < cells; ++k) {
        values.emplace_back(cellStartingAt(next, next));
    }
    return values;
}

std::string Attribute::getTypeLabel() const {
    return typeLabel(type, length);
}
