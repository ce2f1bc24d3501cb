/*
 * Keeps a line's tokens as two parallel arrays, start offsets and one-byte lengths, with the
 * lengths passed to keepLength held apart in longLengths. The arrays are either inline in the
 * object or on the heap; starts and lengths point at the pair in use, and useArrays sets them
 * again whenever that pair may have changed. Copying, moving and growing all end in that step,
 * since a pointer taken from another list or from a replaced array would not be this list's own.
 */
#include "language/TokenList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

TokenList& TokenList::operator=(const TokenList& other) {
    if (this != &other) {
        // Everything that allocates comes before the first member changes, so running out of
        // memory leaves this list as it was.
        std::unique_ptr<uint32_t[]> startsCopy;
        std::unique_ptr<uint8_t[]> lengthsCopy;
        std::vector<LongToken> longCopy = other.longLengths;
        if (other.onHeap()) {
            startsCopy = std::make_unique_for_overwrite<uint32_t[]>(other.capacity);
            lengthsCopy = std::make_unique_for_overwrite<uint8_t[]>(other.capacity);
            std::memcpy(startsCopy.get(), other.starts, other.count * sizeof(uint32_t));
            std::memcpy(lengthsCopy.get(), other.lengths, other.count);
        }
        line = other.line;
        onlyBlanks = other.onlyBlanks;
        first = other.first;
        count = other.count;
        capacity = other.capacity;
        heapStarts = std::move(startsCopy);
        heapLengths = std::move(lengthsCopy);
        longLengths = std::move(longCopy);
        // Must follow the moves above, as it takes its pointers from heapStarts and heapLengths.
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
    onlyBlanks = other.onlyBlanks;
    first = other.first;
    count = other.count;
    // The source goes back to its inline arrays, so its capacity must too; otherwise a later
    // reserve would return early with too little room.
    capacity = std::exchange(other.capacity, inlineCapacity);
    const bool heap = other.onHeap();
    heapStarts = std::move(other.heapStarts);
    heapLengths = std::move(other.heapLengths);
    longLengths = std::move(other.longLengths);
    useArrays(heap);
    if (!heap) {
        copyInline(other);
    }
    other.first = other.count = 0;
    other.heapStarts.reset();
    other.heapLengths.reset();
    other.longLengths.clear();
    other.useArrays(false);
    return *this;
}

void TokenList::reserve(size_t total) {
    if (total <= capacity) {
        return;
    }
    // Both arrays are made before either replaces the one in use, so that
    // running out of memory leaves the list as it was.
    std::unique_ptr<uint32_t[]> startsCopy = std::make_unique_for_overwrite<uint32_t[]>(total);
    std::unique_ptr<uint8_t[]> lengthsCopy = std::make_unique_for_overwrite<uint8_t[]>(total);
    std::memcpy(startsCopy.get(), starts, count * sizeof(uint32_t));
    std::memcpy(lengthsCopy.get(), lengths, count);
    // Frees the old heap array, if any, so the entries must have been copied out of it by now.
    heapStarts = std::move(startsCopy);
    heapLengths = std::move(lengthsCopy);
    capacity = total;
    useArrays(true);
}

void TokenList::copyInline(const TokenList& other) {
    // Whole arrays, entries never written included: a fixed-size copy costs
    // less than one of `count` entries.
    std::memcpy(inlineStarts, other.inlineStarts, sizeof inlineStarts);
    std::memcpy(inlineLengths, other.inlineLengths, sizeof inlineLengths);
}

void TokenList::useArrays(bool heap) {
    starts = heap ? heapStarts.get() : inlineStarts;
    lengths = heap ? heapLengths.get() : inlineLengths;
}

void TokenList::keepLength(size_t length) {
    // The entry's index is the current count, so entries stay sorted as long as count only grows
    // between calls.
    longLengths.push_back(LongToken{static_cast<uint32_t>(count), static_cast<uint32_t>(length)});
}

std::string_view TokenList::measure(size_t k) const {
    // Binary search by index: with entries for tokens 3 and 8, k = 8 passes the first and stops at
    // the second. Token k must have an entry, as the result is read without a check.
    const auto found =
        std::lower_bound(longLengths.begin(), longLengths.end(), k,
                         [](const LongToken& token, size_t index) { return token.index < index; });
    return std::string_view(textOf(k), found->length);
}
