#include "storage/Attribute.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "io/OutputChannel.h"

Attribute::Attribute(std::string columnName, std::string typeText, bool isKeyColumn)
    : Attribute(std::move(columnName), std::move(typeText), isKeyColumn, 20) {}

Attribute::Attribute(std::string columnName, std::string typeText, bool isKeyColumn,
                     int32_t declaredLength)
    : name(std::move(columnName)),
      type(std::move(typeText)),
      integerType(type == "INTEGER"),
      key(isKeyColumn),
      length(declaredLength) {}

void Attribute::makeRoomFor(size_t cellLength) {
    if (text.capacity() == 0) {
        text.reserve(firstTextRoom);
        ends.reserveFirst(firstEndsRoom);
    }
    text.reserveMore(cellLength + 1);
    ends.reserveFor(text.size() + cellLength + 1);
}

void Attribute::addCellMakingRoom(std::string_view cell) {
    // A cell taken from this column's own text moves with it when it grows.
    const bool own = std::less_equal<>()(text.data(), cell.data()) &&
                     std::less<>()(cell.data(), text.data() + text.size());
    const size_t offset = own ? static_cast<size_t>(cell.data() - text.data()) : 0;
    makeRoomFor(cell.size());
    if (own) {
        cell = std::string_view(text.data() + offset, cell.size());
    }
    text.append(cell.data(), cell.size());
    text.push_back('\n');
    ends.append(text.size());
}

void Attribute::removeCell(int32_t i) {
    const auto k = static_cast<size_t>(i);
    const uint64_t begin = startOf(k);
    const uint64_t removed = endOf(k) - begin;
    ends.erase(k);  // first: it alone may run out of memory
    text.erase(begin, removed);
}

void Attribute::clearAllValues() {
    text.clear();
    ends.clear();
}

std::vector<std::string> Attribute::getValues() const {
    std::vector<std::string> values;
    values.reserve(ends.size());
    for (int32_t i = 0; i < getSize(); ++i) {
        values.emplace_back(cellAt(i));
    }
    return values;
}

std::string Attribute::getTypeLabel() const {
    if (type == "VARCHAR") {
        return type + "(" + std::to_string(length) + ")";
    }
    return type;
}

size_t Attribute::cellsWithin(size_t first, uint64_t bytes) const {
    const uint64_t limit = startOf(first) + bytes;
    size_t low = first + 1;
    size_t high = ends.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (endOf(middle) <= limit) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low - first;
}

void Attribute::display(std::ostream& out, const StopRequest* stop) const {
    // Blocks larger than a stream's usual buffer are handed to its write
    // whole rather than copied into the buffer first; a stop request is
    // polled between them.
    constexpr uint64_t blockBytes = uint64_t{1} << 20;
    StreamWriter writer(out);
    writer.append("-------------\n");
    writer.append(name);
    writer.append('\n');
    writer.append(getTypeLabel());
    writer.append("\n\n");
    // The cells' text already holds each cell's line feed.
    for (size_t k = 0; k < ends.size();) {
        if (stop != nullptr && stop->requested()) {
            return;
        }
        const size_t count = cellsWithin(k, blockBytes);
        const uint64_t begin = startOf(k);
        writer.append(std::string_view(text.data() + begin, endOf(k + count - 1) - begin));
        k += count;
    }
    writer.append("-------------\n");
}
