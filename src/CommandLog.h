// CommandLog: every input line that reached the statement reader, exactly as
// received, in order. Lines are never removed.
//
// The text of the lines is kept one line after another in blocks that are
// never moved or freed before the log: one allocation per block instead of
// one per line. A view handed out stays valid for the log's lifetime. Not
// thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class CommandLog {
  public:
    CommandLog() = default;
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    //! Appends a copy of the line.
    void append(std::string_view line);
    //! The number of lines logged.
    size_t size() const { return lines.size(); }
    bool empty() const { return lines.empty(); }
    //! Line i, oldest first. Requires i < size().
    std::string_view operator[](size_t i) const { return lines[i]; }
    //! Every line, oldest first; the list is valid until the next append.
    const std::vector<std::string_view>& all() const { return lines; }

  private:
    std::vector<std::string_view> lines;
    std::vector<std::unique_ptr<char[]>> blocks;
    char* freeSpace = nullptr;                //!< where the next line's text goes in the last block
    size_t freeSize = 0;                      //!< bytes left there
    size_t nextBlockSize = size_t{16} << 10;  //!< the size of the next block but for a long line
};
