// Short copies and comparisons, made inline: the statement path copies and
// compares many pieces of a few bytes for every line (a token, a cell, a
// keyword), and a call to memcpy or memcmp for each costs more than the work.
// Up to 16 bytes are handled as two overlapping loads of fixed size; longer
// pieces go to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace shortcopy {

//! The Word at `from`, which need not be aligned.
template <typename Word>
inline Word load(const char* from) {
    Word word;
    std::memcpy(&word, from, sizeof(Word));
    return word;
}

//! Copies n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as the first and
//! the last Word of them.
template <typename Word>
inline void copyTwice(char* to, const char* from, size_t n) {
    const Word head = load<Word>(from);
    const Word tail = load<Word>(from + n - sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

}  // namespace shortcopy

//! Copies the n bytes at `from` to `to`; the two must not overlap. Reads and
//! writes those n bytes only.
inline void copyShort(char* to, const char* from, size_t n) {
    if (n >= 8 && n <= 16) {
        shortcopy::copyTwice<uint64_t>(to, from, n);
    } else if (n >= 4 && n < 8) {
        shortcopy::copyTwice<uint32_t>(to, from, n);
    } else if (n < 4) {
        for (size_t j = 0; j < n; ++j) {
            to[j] = from[j];
        }
    } else {
        std::memcpy(to, from, n);
    }
}

//! True when the n bytes at `a` and at `b` are the same. Reads those n bytes only.
inline bool sameShort(const char* a, const char* b, size_t n) {
    using shortcopy::load;
    if (n >= 8 && n <= 16) {
        return load<uint64_t>(a) == load<uint64_t>(b) &&
               load<uint64_t>(a + n - 8) == load<uint64_t>(b + n - 8);
    }
    if (n >= 4 && n < 8) {
        return load<uint32_t>(a) == load<uint32_t>(b) &&
               load<uint32_t>(a + n - 4) == load<uint32_t>(b + n - 4);
    }
    if (n < 4) {
        // 0 to 3 bytes: the first, the middle and the last cover them all.
        return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    }
    return std::memcmp(a, b, n) == 0;
}
