#include "statements/TokenList.h"

#include <cstring>

TokenList& TokenList::operator=(const TokenList& other) {
    if (this != &other) {
        line = other.line;
        first = other.first;
        count = other.count;
        heapStarts = other.heapStarts;
        heapLengths = other.heapLengths;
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
    if (onHeap()) {
        heapStarts.reserve(total);
        heapLengths.reserve(total);
        useArrays(true);
        return;
    }
    if (total <= inlineCapacity) {
        return;
    }
    std::vector<uint32_t> heapCopy;
    std::vector<uint8_t> lengthsCopy;
    heapCopy.reserve(total);
    lengthsCopy.reserve(total);
    heapCopy.assign(inlineStarts, inlineStarts + count);
    lengthsCopy.assign(inlineLengths, inlineLengths + count);
    heapStarts = std::move(heapCopy);
    heapLengths = std::move(lengthsCopy);
    useArrays(true);
}

void TokenList::addToHeap(uint32_t start, uint8_t mark) {
    if (!onHeap()) {
        reserve(2 * inlineCapacity);
    }
    heapStarts.push_back(start);
    heapLengths.push_back(mark);
    useArrays(true);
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
