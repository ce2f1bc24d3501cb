// The save sink: pieces of any size, put through a small buffer, reach the
// file whole and in order, each write at most a buffer's worth, across
// partial writes and interruptions; a failed write keeps its errno, and what
// is put after it is dropped without another write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/FileSystem.h"
#include "io/SaveSink.h"

namespace {

// Writes into `written` instead of a file: at most `most` bytes a call,
// every other call interrupted (EINTR) when `interrupting`, and every call
// from the `failAt`-th on (counted from 0) failing with ENOSPC.
class MemoryFile : public SystemFiles {
  public:
    std::string written;
    std::vector<size_t> sizes;  //!< the size asked of each write
    size_t most = SIZE_MAX;
    bool interrupting = false;
    size_t failAt = SIZE_MAX;

    Transfer write(const Descriptor& /*file*/, const char* data, size_t size) override {
        sizes.push_back(size);
        if (sizes.size() > failAt) {
            return {0, FileStatus::fromErrno(ENOSPC)};
        }
        if (interrupting && sizes.size() % 2 == 1) {
            return {0, FileStatus::fromErrno(EINTR)};
        }
        const size_t bytes = std::min(size, most);
        written.append(data, bytes);
        return {bytes, {}};
    }
};

constexpr size_t bufferSize = 8;

// Puts `pieces` (a piece of one byte as a byte) through a sink of
// bufferSize bytes into `file`; gives what finish() gives.
FileStatus putAll(MemoryFile& file, const std::vector<std::string>& pieces) {
    char buffer[bufferSize];
    const Descriptor none;
    SaveSink sink(file, none, buffer, bufferSize);
    for (const std::string& piece : pieces) {
        if (piece.size() == 1) {
            sink.put(piece[0]);
        } else {
            sink.put(std::string_view(piece));
        }
    }
    return sink.finish();
}

TEST(SaveSink, PiecesOfEverySizeReachTheFileInOrder) {
    const std::vector<std::string> pieces{
        "",
        "abc",
        "defgh",  // fills the buffer exactly
        "i",
        "",
        "jklmnopqrstuvwxyz0123456789",  // more than a buffer and then some
        "ABCDEFGHIJ",
        "K",
        "L",
        "MNOPQRST",  // straddle, then exactly a buffer
        std::string(100, '.')};
    std::string whole;
    for (const std::string& piece : pieces) {
        whole += piece;
    }
    const struct {
        const char* name;
        size_t most;
        bool interrupting;
    } cases[] = {
        {"whole writes", SIZE_MAX, false},
        {"partial writes", 3, false},
        {"interrupted partial writes", 5, true},
    };
    for (const auto& c : cases) {
        MemoryFile file;
        file.most = c.most;
        file.interrupting = c.interrupting;
        EXPECT_TRUE(putAll(file, pieces).ok()) << c.name;
        EXPECT_EQ(file.written, whole) << c.name;
        for (const size_t size : file.sizes) {
            EXPECT_LE(size, bufferSize) << c.name;
        }
    }
    // Nothing put, nothing written.
    MemoryFile file;
    EXPECT_TRUE(putAll(file, {}).ok());
    EXPECT_TRUE(file.sizes.empty());
}

TEST(SaveSink, FailedWriteIsKeptAndWhatFollowsIsDropped) {
    for (const size_t failAt : {0U, 1U, 2U}) {
        MemoryFile file;
        file.failAt = failAt;
        char buffer[bufferSize];
        const Descriptor none;
        SaveSink sink(file, none, buffer, bufferSize);
        sink.put(std::string_view("0123456789abcdefghij"));  // two writes, and 4 bytes held
        EXPECT_EQ(sink.failed(), failAt < 2) << failAt;
        sink.put(std::string_view("klmnopqrstuvwxyz"));
        sink.put('!');
        EXPECT_TRUE(sink.failed() || failAt > 2) << failAt;
        EXPECT_EQ(sink.finish(), FileStatus::fromErrno(ENOSPC)) << failAt;
        // The failed write was the last one asked for.
        EXPECT_EQ(file.sizes.size(), failAt + 1) << failAt;
        EXPECT_EQ(file.written, std::string("0123456789abcdefghij").substr(0, failAt * 8))
            << failAt;
    }
}

}  // namespace
