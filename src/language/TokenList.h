// TokenList: the tokens of one line, in order, as views into the line.
//
// A token is a maximal run of characters that are not white space (see
// isWhiteSpace). The list keeps no text of its own: each token is its start
// in the line (4 bytes: a line is at most maxLineLength, 64 MiB, long, so
// every start fits) and its length (1 byte, or a mark that the token is long,
// whose length is then kept apart with its index, 8 bytes more), so a line
// of one-character tokens costs 2.5 bytes of list per byte of line. Up to
// `inlineCapacity` tokens are held inside the list itself, without an
// allocation. The line's text must outlive the list and its copies. Tokens
// can be dropped from the front without moving the others. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/Keywords.h"

class TokenList {
  public:
    //! Tokens held without an allocation.
    static constexpr size_t inlineCapacity = 32;

    //! An empty list, of no line.
    TokenList() = default;
    //! An empty list of tokens in `line`, to be filled with add().
    explicit TokenList(std::string_view text) : line(text) {}
    //! The whole line the tokens are in, dropped ones included.
    std::string_view text() const { return line; }
    TokenList(const TokenList& other) { *this = other; }
    TokenList& operator=(const TokenList& other);
    //! Moving leaves the other list empty.
    TokenList(TokenList&& other) noexcept
        : line(other.line),
          onlyBlanks(other.onlyBlanks),
          first(std::exchange(other.first, 0)),
          count(std::exchange(other.count, 0)),
          capacity(std::exchange(other.capacity, inlineCapacity)),
          heapStarts(std::move(other.heapStarts)),
          heapLengths(std::move(other.heapLengths)),
          longLengths(std::move(other.longLengths)) {
        if (other.onHeap()) {
            starts = heapStarts.get();
            lengths = heapLengths.get();
            other.starts = other.inlineStarts;
            other.lengths = other.inlineLengths;
        } else {
            copyInline(other);
        }
    }
    TokenList& operator=(TokenList&& other) noexcept;

    //! Makes capacity for `total` tokens in all, so that adding them allocates once.
    void reserve(size_t total);
    //! True when the tokenizer found no white space in the line but blanks.
    bool blanksOnly() const { return onlyBlanks; }
    //! Notes whether the line's white space is blanks alone.
    void setBlanksOnly(bool blanks) { onlyBlanks = blanks; }
    //! How many more tokens add() takes before a reserve() is needed.
    size_t spareCapacity() const { return capacity - count; }
    //! Appends the token of `length` characters at `start` in the line; it
    //! must be a whole token, after the last one added, and start and
    //! length below 4 GiB. Requires spareCapacity() > 0. When memory runs out
    //! for a long token's length (std::bad_alloc, passed on), the list is as
    //! it was.
    void add(size_t start, size_t length) {
        if (length >= longToken) {
            keepLength(length);
        }
        starts[count] = static_cast<uint32_t>(start);
        lengths[count] = static_cast<uint8_t>(length < longToken ? length : longToken);
        ++count;
    }
    //! As add(), for a token known to be shorter than 255 characters.
    void addShort(size_t start, size_t length) {
        starts[count] = static_cast<uint32_t>(start);
        lengths[count] = static_cast<uint8_t>(length);
        ++count;
    }

    //! The number of tokens not dropped.
    size_t size() const { return count - first; }
    bool empty() const { return count == first; }
    //! Token i of those not dropped. Requires i < size().
    std::string_view operator[](size_t i) const { return ofLine(first + i); }
    //! True when token i equals `word`; cheaper than comparing operator[](i).
    //! Requires i < size().
    bool is(size_t i, std::string_view word) const {
        const size_t k = first + i;
        const uint8_t length = lengthOf(k);
        if (length == longToken) {
            return word.size() >= longToken && measure(k) == word;
        }
        if (length != word.size()) {
            return false;
        }
        // The words tested are keywords and punctuation, a few bytes long,
        // mostly known where this is inlined: compared in place.
        return std::memcmp(textOf(k), word.data(), word.size()) == 0;
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    //! Drops the first n tokens. Requires n <= size().
    void dropFront(size_t n = 1) { first += n; }
    //! How many tokens have been dropped: the index in the line of token 0.
    size_t dropped() const { return first; }
    //! Token k of the line, dropped or not. Requires k < dropped() + size().
    std::string_view ofLine(size_t k) const {
        const uint8_t length = lengthOf(k);
        return length == longToken ? measure(k) : std::string_view(textOf(k), length);
    }

    class const_iterator {
      public:
        const_iterator(const TokenList& list, size_t i) : tokens(&list), index(i) {}
        std::string_view operator*() const { return (*tokens)[index]; }
        const_iterator& operator++() {
            ++index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index == other.index; }

      private:
        const TokenList* tokens;
        size_t index;
    };
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size()); }

  private:
    static constexpr uint8_t longToken = UINT8_MAX;  //!< length mark: see longLengths

    bool onHeap() const { return starts != inlineStarts; }
    const char* textOf(size_t k) const { return line.data() + starts[k]; }
    uint8_t lengthOf(size_t k) const { return lengths[k]; }
    //! Token k, a long one, with its length kept apart.
    std::string_view measure(size_t k) const;
    //! Keeps the length of the long token about to be added.
    void keepLength(size_t length);
    //! Copies the other list's inline arrays into this one's.
    void copyInline(const TokenList& other);
    //! Points `starts` and `lengths` at the heap arrays or the inline ones.
    void useArrays(bool heap);

    std::string_view line;             //!< the text the tokens are in
    bool onlyBlanks = false;           //!< no white space in it but blanks
    size_t first = 0;                  //!< tokens dropped from the front
    size_t count = 0;                  //!< tokens added
    size_t capacity = inlineCapacity;  //!< entries of the arrays in use
    // Only the first `count` entries are ever read.
    uint32_t inlineStarts[inlineCapacity];
    uint8_t inlineLengths[inlineCapacity];
    // Used instead of the inline arrays once reserved, `capacity` entries each,
    // left unset until written: a list is reserved for the most tokens its
    // line can hold, and setting them all would cost as much as the splitting.
    std::unique_ptr<uint32_t[]> heapStarts;
    std::unique_ptr<uint8_t[]> heapLengths;
    //! The index and length of each token of longToken characters or more,
    //! in order: a long token found again in the line would be measured
    //! again at every look (a cell of 50 MiB was read through four times,
    //! 43% of the time its replay took).
    struct LongToken {
        uint32_t index;
        uint32_t length;
    };
    std::vector<LongToken> longLengths;
    uint32_t* starts = inlineStarts;  //!< the arrays in use
    uint8_t* lengths = inlineLengths;
};
