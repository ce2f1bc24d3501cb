// OPEN reads its file in large blocks. These cases put line ends on both
// sides of block boundaries and check that every line reaches the statement
// reader whole, in order and exactly once, as getline would split the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

// The lines a getline loop reads from `text`.
std::vector<std::string> getlineSplit(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Replays `text` as r.txt and gives the command log: the OPEN line, then
// every line replayed.
std::vector<std::string> replayed(const std::string& text) {
    ScratchDirectory scratch;
    std::ofstream("r.txt", std::ios::binary) << text;
    std::ostringstream out;
    SystemFiles files;
    DBEngine engine(files);
    Session session(out, files, false);
    parse("OPEN r ;", engine, session);
    return engine.getCommands();
}

// Lines of every length from 0 to 300 characters and some far longer than
// a block, so that line ends fall everywhere around the block boundaries.
std::string longFile() {
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (size_t length = 0; length <= 300; ++length) {
            text += std::string(length, static_cast<char>('a' + length % 26)) + "\n";
        }
        text += std::string(200000, 'z') + "\r\n";
    }
    return text;
}

TEST(Replay, EveryLineArrivesWholeAndInOrder) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"one empty line", "\n"},
        {"two empty lines", "\n\n"},
        {"last line without line feed", "SHOW Food ;\nSHOW MoarFood ;"},
        {"line holding a NUL byte", std::string("a\0b ;\n", 6)},
        {"long file", longFile()},
        {"long file without final line feed", longFile() + "tail"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected{"OPEN r ;"};
        for (std::string& line : getlineSplit(c.text)) {
            expected.push_back(std::move(line));
        }
        EXPECT_EQ(replayed(c.text), expected) << c.name;
    }
}

}  // namespace
