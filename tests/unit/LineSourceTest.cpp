// The bounded line reader: lines cut out of blocks as getline would cut them,
// lines past the bound dropped without being held, and failed reads. The
// input is handed over in pieces of chosen sizes, so that line ends and the
// bound fall on both sides of every read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "SmallMachine.h"
#include "io/LineSource.h"
#include "io/StopRequest.h"

namespace {

using Result = LineSource::Result;

// What a source gave: each line as its text, each other result by name. The
// lines are read into a Line: a string, or a view valid until the next read.
template <typename Line>
std::vector<std::string> drain(LineSource& source) {
    std::vector<std::string> got;
    Line line;
    for (;;) {
        switch (source.next(line)) {
            case Result::line:
                got.emplace_back(line);
                break;
            case Result::tooLong:
                got.push_back("<too long>");
                break;
            case Result::outOfMemory:
                got.push_back("<out of memory>");
                break;
            case Result::readError:
                got.push_back("<error " + std::to_string(source.readStatus().error()) + ">");
                return got;
            case Result::end:
                return got;
        }
    }
}

// A source handing out `text` at most `piece` bytes per read, then, when
// `failWith` is not 0, a failed read with that errno instead of the end.
// Every read is counted in `reads`.
LineSource::ReadBlock pieces(std::string text, size_t piece, int failWith, size_t& reads) {
    return [text = std::move(text), piece, failWith, &reads, at = size_t{0}](
               char* into, size_t size) mutable -> Transfer {
        ++reads;
        if (at == text.size()) {
            return {0, FileStatus::fromErrno(failWith)};
        }
        const size_t n = std::min({size, piece, text.size() - at});
        std::copy_n(text.data() + at, n, into);
        at += n;
        return {n, {}};
    };
}

std::vector<std::string> split(const std::string& text, size_t piece, size_t limit,
                               int failWith = 0) {
    size_t reads = 0;
    LineSource strings(pieces(text, piece, failWith, reads), limit);
    LineSource views(pieces(text, piece, failWith, reads), limit);
    std::vector<std::string> got = drain<std::string>(strings);
    EXPECT_EQ(drain<std::string_view>(views), got) << "the lines given as views differ";
    return got;
}

TEST(LineSource, CutsLinesAsGetlineWould) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"a", {"a"}},
        {"a\nbc\n", {"a", "bc"}},
        {"a\nbc", {"a", "bc"}},
        {std::string("x\0y\r\n", 5), {std::string("x\0y\r", 4)}},
    };
    for (const auto& c : cases) {
        for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
            EXPECT_EQ(split(c.text, piece, 100), c.lines) << c.text << " in pieces of " << piece;
        }
    }
}

TEST(LineSource, LinePastTheBoundIsReportedOnceAndSkipped) {
    // The bound is 4: a line of exactly 4 bytes is kept.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"abcd\nabcde\nok\n", {"abcd", "<too long>", "ok"}},
        {"abcdefghijklmnop\nok", {"<too long>", "ok"}},
        {"ok\nabcdefghijklmnop", {"ok", "<too long>"}},
        {"abcde\n\n", {"<too long>", ""}},
        {"abcde\nabcdef\n", {"<too long>", "<too long>"}},
    };
    for (const auto& c : cases) {
        for (const size_t piece : {size_t{1}, size_t{3}, size_t{5}, size_t{6}, size_t{1000}}) {
            EXPECT_EQ(split(c.text, piece, 4), c.lines) << c.text << " in pieces of " << piece;
        }
    }
}

TEST(LineSource, FailedReadComesAfterTheWholeLinesReadBeforeIt) {
    for (const size_t piece : {size_t{1}, size_t{4}, size_t{1000}}) {
        EXPECT_EQ(split("a\nbc\npart", piece, 100, EIO),
                  (std::vector<std::string>{"a", "bc", "<error " + std::to_string(EIO) + ">"}))
            << "pieces of " << piece;
    }
    EXPECT_EQ(split("", 1, 100, EISDIR),
              (std::vector<std::string>{"<error " + std::to_string(EISDIR) + ">"}));
}

TEST(LineSource, InterruptedReadIsRetriedAndTheEndIsFinal) {
    size_t reads = 0;
    bool interrupted = false;
    LineSource::ReadBlock inner = pieces("a\n", 10, 0, reads);
    LineSource source(
        [&](char* into, size_t size) -> Transfer {
            if (!interrupted) {
                interrupted = true;
                return {0, FileStatus::fromErrno(EINTR)};
            }
            return inner(into, size);
        },
        100);
    EXPECT_EQ(drain<std::string>(source), std::vector<std::string>{"a"});
    const size_t readsAtEnd = reads;
    std::string line;
    EXPECT_EQ(source.next(line), Result::end);
    EXPECT_EQ(reads, readsAtEnd) << "the source was read again after its end";
}

TEST(LineSource, LineTheMemoryCeilingRefusesIsSkippedAndTheNextOneGiven) {
    // 8 MiB to grow into: a line of 32 MiB cannot be gathered, though it is
    // within the bound.
    SmallMachine machine((size_t{256} << 20) + (size_t{8} << 20));
    MemoryCeiling ceiling(machine);
    const CeilingInUse use(ceiling);
    const std::string text = std::string(size_t{32} << 20, 'x') + "\nok\n";
    EXPECT_EQ(split(text, 1 << 16, maxLineLength),
              (std::vector<std::string>{"<out of memory>", "ok"}));
}

TEST(LineSource, StopEndsTheSkipOfAnOverLongLine) {
    // Endless bytes without a line feed (but for a bound on the reads, so
    // that a source that misses the stop still ends).
    StopRequest stop;
    size_t reads = 0;
    constexpr size_t stopAfter = 40;
    LineSource source(
        [&](char* into, size_t size) -> Transfer {
            if (++reads == stopAfter) {
                stop.request();
            }
            if (reads > 5000) {
                return {0, {}};
            }
            std::memset(into, 'x', size);
            return {size, {}};
        },
        1000, &stop);
    std::string line;
    ASSERT_EQ(source.next(line), Result::tooLong);
    EXPECT_EQ(source.next(line), Result::end);
    EXPECT_TRUE(source.stopped());
    EXPECT_EQ(reads, stopAfter) << "the stop was polled once a block";
    EXPECT_EQ(source.next(line), Result::end);
    EXPECT_EQ(reads, stopAfter);

    // A stop does not end lines that are not skipped: those are the reader's to stop.
    size_t moreReads = 0;
    LineSource lines(pieces("a\nb\n", 1, 0, moreReads), 1000, &stop);
    EXPECT_EQ(drain<std::string>(lines), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(lines.stopped());
}

}  // namespace
