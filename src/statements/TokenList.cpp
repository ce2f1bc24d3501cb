#include "statements/TokenList.h"

#include <cstring>
#include <utility>

TokenList& TokenList::operator=(const TokenList& other) {
    if (this != &other) {
        std::vector<uint32_t> startsCopy = other.heapStarts;
        std::vector<uint8_t> lengthsCopy = other.heapLengths;
        line = other.line;
        first = other.first;
        count = other.count;
        room = other.room;
        heapStarts = std::move(startsCopy);
        heapLengths = std::move(lengthsCopy);
        useArrays(other.onHeap());
        if (!other.onHeap()) {
            copyInline(other);
        }
    }
    return *this;
}

TokenList& TokenList::operator=(TokenList&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    line = other.line;
    first = other.first;
    count = other.count;
    room = std::exchange(other.room, inlineCapacity);
    const bool heap = other.onHeap();
    heapStarts = std::move(other.heapStarts);
    heapLengths = std::move(other.heapLengths);
    useArrays(heap);
    if (!heap) {
        copyInline(other);
    }
    other.first = other.count = 0;
    std::vector<uint32_t>().swap(other.heapStarts);
    std::vector<uint8_t>().swap(other.heapLengths);
    other.useArrays(false);
    return *this;
}

void TokenList::reserve(size_t total) {
    if (total <= room) {
        return;
    }
    // Both arrays are made before either replaces the one in use, so that
    // running out of memory leaves the list as it was.
    std::vector<uint32_t> startsCopy(total);
    std::vector<uint8_t> lengthsCopy(total);
    std::memcpy(startsCopy.data(), starts, count * sizeof(uint32_t));
    std::memcpy(lengthsCopy.data(), lengths, count);
    heapStarts = std::move(startsCopy);
    heapLengths = std::move(lengthsCopy);
    room = total;
    useArrays(true);
}

void TokenList::addToHeap(uint32_t start, uint8_t mark) {
    reserve(2 * room);
    starts[count] = start;
    lengths[count] = mark;
}

void TokenList::copyInline(const TokenList& other) {
    // Whole arrays, entries never written included: a fixed-size copy costs
    // less than one of `count` entries.
    std::memcpy(inlineStarts, other.inlineStarts, sizeof inlineStarts);
    std::memcpy(inlineLengths, other.inlineLengths, sizeof inlineLengths);
}

void TokenList::useArrays(bool heap) {
    starts = heap ? heapStarts.data() : inlineStarts;
    lengths = heap ? heapLengths.data() : inlineLengths;
}

std::string_view TokenList::measure(size_t k) const {
    // A token ends at the first white space after it or at the end of the line.
    const char* const start = textOf(k);
    const char* const lineEnd = line.data() + line.size();
    const char* end = start + longToken;
    while (end != lineEnd && !isWhiteSpace(*end)) {
        ++end;
    }
    return std::string_view(start, static_cast<size_t>(end - start));
}
