// The work of the hints of a line that fails many times, bounded by the
// bytes it allocates: an UPDATE of many names without "=" warns once for
// each, and a line twice as long costs about twice as much, where mending
// the whole line again for each warning made it four times.
//
// The counts come from this binary's operator new (FailingAllocation.h).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "FailingAllocation.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

// How often `text` occurs in `in`.
size_t countOf(const std::string& in, const std::string& text) {
    size_t count = 0;
    for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) {
        ++count;
    }
    return count;
}

TEST(HintWork, ALineOfManyWarningsIsMendedOnce) {
    SystemFiles files;
    DBEngine engine(files);
    const auto bytesFor = [&](int names, std::string& printed) {
        // "x=1" runs three tokens together, so the hint shows the line mended;
        // each name but ")" is followed by no "=", and warned of.
        std::string line = "UPDATE T SET ( x=1";
        for (int i = 0; i < names; ++i) {
            line += " a";
        }
        line += " ) ;";
        std::ostringstream out;
        Session person(out, files, true, true);
        const unsigned long long before = allocatedBytes();
        runLine(line, engine, person);
        const unsigned long long used = allocatedBytes() - before;
        printed = out.str();
        return used;
    };
    std::string printed;
    const unsigned long long once = bytesFor(300, printed);
    EXPECT_EQ(countOf(printed, "Syntax error! 2\n"), 301u);
    EXPECT_EQ(countOf(printed, "the line mended: "), 1u) << printed.substr(0, 3000);
    const unsigned long long twice = bytesFor(600, printed);
    EXPECT_EQ(countOf(printed, "Syntax error! 2\n"), 601u);
    EXPECT_LT(twice, once * 5 / 2) << once << " then " << twice;
}

}  // namespace
