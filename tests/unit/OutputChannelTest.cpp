// What reaches the descriptor through the output channel: every byte as it
// is, or, once control bytes are shown, each of them but tab and line feed
// as a caret and a printable byte, whether it went through the buffer or was
// written past it, and in the order written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "io/OutputChannel.h"

namespace {

// A scratch file that an OutputChannel writes to; contents() reads it back.
class ScratchFile {
  public:
    ScratchFile() : file(std::tmpfile()) {}
    ~ScratchFile() { std::fclose(file); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    int descriptor() const { return fileno(file); }
    std::string contents() const {
        std::string text;
        char block[4096];
        off_t at = 0;
        ssize_t n = 0;
        while ((n = ::pread(descriptor(), block, sizeof block, at)) > 0) {
            text.append(block, static_cast<size_t>(n));
            at += n;
        }
        return text;
    }

  private:
    std::FILE* file;
};

// What `text` gives at the descriptor, written through a stream on a channel
// that shows control bytes or not.
std::string written(const std::string& text, bool showControls) {
    ScratchFile file;
    OutputChannel channel(file.descriptor());
    if (showControls) {
        channel.showControlBytes();
    }
    std::ostream out(&channel);
    out << text;
    out.flush();
    return file.contents();
}

TEST(OutputChannel, WritesEveryByteAsItIsByDefault) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(written(all, false), all);
}

TEST(OutputChannel, ShowsControlBytesOtherThanTabAndLineFeedInCaretNotation) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"\x1b]0;title\x07", "^[]0;title^G"},  // an OSC sequence that retitles a window
        {"\x1b[2J\x1b[31mred", "^[[2J^[[31mred"},
        {std::string("a\0b", 3), "a^@b"},
        {"\x01\x08\x0b\x0c\x0d\x1a\x1f", "^A^H^K^L^M^Z^_"},
        {"del\x7f", "del^?"},
        {"tab\tand line feed\n", "tab\tand line feed\n"},
        {" ~^[", " ~^["},
        {"caf\xc3\xa9 \x80\x9b\xff", "caf\xc3\xa9 \x80\x9b\xff"},  // bytes past 0x7f as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.text, true), c.shown) << c.text;
    }
}

TEST(OutputChannel, ShowsControlBytesInWritesPastTheBufferInOrder) {
    // A write larger than the 64 KiB buffer goes out without it, after what
    // was buffered; either way its control bytes are shown.
    const std::string large = std::string(100000, '\x1b') + "end";
    ScratchFile file;
    OutputChannel channel(file.descriptor());
    channel.showControlBytes();
    std::ostream out(&channel);
    out << "first\x07\n";
    channel.append(large);
    out << "last\x7f";
    out.flush();

    std::string expected = "first^G\n";
    for (int i = 0; i < 100000; ++i) {
        expected += "^[";
    }
    expected += "endlast^?";
    EXPECT_EQ(file.contents(), expected);
}

TEST(OutputChannel, KnowsWhetherWhatWasWrittenEndsALine) {
    ScratchFile file;
    OutputChannel channel(file.descriptor());
    std::ostream out(&channel);
    EXPECT_TRUE(channel.atLineStart());  // nothing written yet
    out << "FAILURE TO FIND: no line end";
    EXPECT_FALSE(channel.atLineStart());
    out.flush();
    EXPECT_FALSE(channel.atLineStart());  // written out, still open
    out << " and one\n";
    EXPECT_TRUE(channel.atLineStart());
    out << std::string(size_t{1} << 17, 'x');  // past the buffer, written directly
    EXPECT_FALSE(channel.atLineStart());
}

TEST(OutputChannel, WritesEveryByteInOrderIntoAPipeItMayEnlarge) {
    // Pieces of every size, some past any buffer the pipe can give, with a
    // reader that takes the pipe's bytes as they come.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int sizeBefore = ::fcntl(ends[1], F_GETPIPE_SZ);
    std::vector<std::string> pieces;
    std::string expected;
    for (size_t size = 1; expected.size() < (size_t{5} << 20); size = size * 3 + 1) {
        pieces.push_back(std::string(size, static_cast<char>('a' + size % 26)) + '\n');
        expected += pieces.back();
    }
    std::string got;
    std::thread reader([&got, in = ends[0]] {
        char block[8192];
        ssize_t n = 0;
        while ((n = ::read(in, block, sizeof block)) > 0) {
            got.append(block, static_cast<size_t>(n));
        }
    });
    {
        OutputChannel channel(ends[1]);
        EXPECT_GE(::fcntl(ends[1], F_GETPIPE_SZ), sizeBefore);
        std::ostream out(&channel);
        for (const std::string& piece : pieces) {
            out << piece;
        }
        out.flush();
        EXPECT_EQ(channel.error(), 0);
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(got, expected);
}

}  // namespace
