// The writer gives a stream the same bytes, in the same order, as
// ostream::write would, whatever room the stream's buffer has: none at all, a
// few bytes, or plenty.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "io/OutputChannel.h"

namespace {

// A stream buffer without a put area: every byte goes through overflow.
class UnbufferedString : public std::streambuf {
  public:
    std::string text;

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            text.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<size_t>(n));
        return n;
    }
};

void writePieces(std::ostream& out) {
    StreamWriter writer(out);
    writer.append("");
    writer.append("TokenList: ");
    writer.append('x');
    writer.append("");
    writer.append(std::string(5000, 'y'));
    writer.append('\n');
}

TEST(StreamWriter, WritesThePiecesInOrderWithOrWithoutABuffer) {
    const std::string expected = "TokenList: x" + std::string(5000, 'y') + "\n";

    UnbufferedString unbuffered;
    std::ostream toUnbuffered(&unbuffered);
    writePieces(toUnbuffered);
    EXPECT_EQ(unbuffered.text, expected);

    std::ostringstream buffered;
    buffered << "before ";
    writePieces(buffered);
    buffered << " after";
    EXPECT_EQ(buffered.str(), "before " + expected + " after");
}

}  // namespace
