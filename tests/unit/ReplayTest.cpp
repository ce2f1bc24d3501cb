// OPEN reads its file in large blocks. These cases put line ends on both
// sides of block boundaries and check that every line reaches the statement
// reader whole, in order and exactly once, as getline would split the file.
// A replay that is refused says why in the outcome it gives, and prints
// nothing itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "TestEngine.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Replay.h"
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
    runLine("OPEN r ;", engine, session);
    return loggedLines(engine);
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

TEST(Replay, RefusalIsGivenBackForTheDispatcherToPrint) {
    const struct {
        const char* name;
        std::function<void(Session&, FileSystem&)> prepare;
        std::string message;
    } cases[] = {
        {"already being replayed",
         [](Session& session, FileSystem& files) {
             session.enterReplay({files.canonicalPath("r.txt"), 0, 0}, "r.txt");
         },
         "FAILURE TO OPEN: r.txt is already being replayed.\n"},
        {"the shell's own output",
         [](Session& session, FileSystem& /*files*/) {
             struct stat status {};
             ASSERT_EQ(::stat("r.txt", &status), 0);
             session.setOutputFile(status.st_dev, status.st_ino);
         },
         "FAILURE TO OPEN: r.txt is the shell's own output.\n"},
        {"nested too deeply",
         [](Session& session, FileSystem& /*files*/) {
             for (size_t i = 0; i < maxReplayDepth; ++i) {
                 session.enterReplay({"/other" + std::to_string(i), 0, 0}, "other.txt");
             }
         },
         "FAILURE TO OPEN: r.txt is nested too deeply.\n"},
        {"too many for one line",
         [](Session& session, FileSystem& /*files*/) {
             for (size_t i = 0; i < maxReplaysPerLine; ++i) {
                 session.enterReplay({"/other", 0, 0}, "other.txt");
                 session.leaveReplay();
             }
         },
         "FAILURE TO OPEN: r.txt would pass the limit of 10000 replays for one line.\n"},
    };
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        std::ofstream("r.txt") << "CREATE TABLE T ( n INTEGER ) ;\n";
        std::ostringstream out;
        SystemFiles files;
        DBEngine engine(files);
        Session session(out, files, false);
        c.prepare(session, files);
        const Outcome outcome = replaySaveFile("r.txt", engine, session);
        EXPECT_TRUE(outcome.goesOn()) << c.name;
        ASSERT_NE(outcome.failure(), nullptr) << c.name;
        EXPECT_EQ(outcome.failure()->kind, Failure::Kind::replayRefused) << c.name;
        EXPECT_EQ(outcome.failure()->message, c.message);
        EXPECT_EQ(outcome.failure()->file().file, "r.txt") << c.name;
        EXPECT_EQ(out.str(), "") << c.name;
        EXPECT_TRUE(engine.viewRelations().empty()) << c.name << ": the file was replayed";
    }
}

}  // namespace
