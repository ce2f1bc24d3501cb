// A sink gives the same bytes, in the same order, whatever room its buffer
// has (none at all, a few bytes, or plenty), and interleaves them with what
// a stream over it, or the stream it forwards to, writes itself.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "io/OutputSink.h"

namespace {

void writePieces(OutputSink& sink) {
    sink.append("");
    sink.append("TokenList: ");
    sink.append('x');
    sink.append("");
    sink.append(std::string(5000, 'y'));
    sink.append('\n');
}

const std::string pieces = "TokenList: x" + std::string(5000, 'y') + "\n";

TEST(OutputSink, WritesThePiecesInOrderWhateverItsBuffer) {
    for (const size_t bufferSize : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 16}) {
        StringSink sink(bufferSize);
        std::ostream stream(&sink);
        stream << "before ";
        writePieces(sink);
        stream << " after";
        EXPECT_EQ(sink.str(), "before " + pieces + " after") << bufferSize;
    }
}

TEST(OutputSink, ForwardsEveryPieceAtOnce) {
    std::ostringstream target;
    ForwardingSink sink(target);
    target << "before ";
    writePieces(sink);
    EXPECT_EQ(target.str(), "before " + pieces);  // nothing held back
    target << "after";
    sink.append('!');
    EXPECT_EQ(target.str(), "before " + pieces + "after!");
}

TEST(OutputSink, SpaceIsWrittenInPlaceOrRefusedWhenTheBufferIsTooSmall) {
    StringSink sink(16);
    sink.append("ab");
    char* room = sink.space(10);  // fits after what is held
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "0123456789", 10);
    sink.done(room + 10);
    room = sink.space(12);  // only after the buffer is handed on
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "cd", 2);
    sink.done(room + 2);
    EXPECT_EQ(sink.space(17), nullptr);  // more than the buffer holds
    sink.append("ef");
    EXPECT_EQ(sink.str(), "ab0123456789cdef");

    std::ostringstream target;
    ForwardingSink forwarding(target);
    EXPECT_EQ(forwarding.space(1), nullptr);  // no buffer to offer
}

}  // namespace
