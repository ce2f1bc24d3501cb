// CommandLog: every input line that reached the statement reader, exactly as
// received, in order. Only the line logged last can be removed.
//
// The text of the lines is kept one line after another in blocks that are
// never moved or freed before the log: one allocation per block instead of
// one per line. A line is found by its start within its block, 4 bytes a
// line, and a block by the first line it holds; a line ends where the next
// one starts or its block's text does. A view handed out stays valid for the
// log's lifetime. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "io/LargeMemory.h"

class CommandLog {
  public:
    CommandLog() = default;
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    //! Appends a copy of the line; gives the copy, valid for the log's lifetime.
    std::string_view append(std::string_view line);
    //! Removes the line logged last, as if it had never been appended; views
    //! of it are no longer valid. Requires !empty().
    void dropLast();
    //! The number of lines logged.
    size_t size() const { return starts.size(); }
    bool empty() const { return starts.empty(); }
    //! Line i, oldest first. Requires i < size().
    std::string_view operator[](size_t i) const;
    //! Every line, oldest first, as a list made for the call.
    std::vector<std::string_view> all() const;

  private:
    //! Gives a block's text back to allocateLarge, which gave `bytes` of it.
    struct FreeText {
        size_t bytes;
        void operator()(char* text) const noexcept { freeLarge(text, bytes); }
    };
    using Text = std::unique_ptr<char[], FreeText>;
    struct Block {
        Text text;
        size_t used;       //!< bytes of text held
        size_t capacity;   //!< bytes of room
        size_t firstLine;  //!< the index of the first line it holds
    };
    //! The block holding line i.
    const Block& blockOf(size_t i) const;

    //! starts[i]: where line i begins in its block.
    LargeVector<uint32_t> starts;
    std::vector<Block> blocks;                //!< in line order
    size_t nextBlockSize = size_t{16} << 10;  //!< the size of the next block but for a long line
};
