// The command log keeps its lines' text in large blocks. These cases cross
// block ends, give a line longer than a block, and check that every line
// comes back whole and in order, from getCommands and from both saves.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines of varied lengths totalling several megabytes, among them empty
// lines and lines longer than a block, and the SAVE line last.
std::vector<std::string> manyLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        lines.push_back("INSERT INTO T VALUES FROM ( " + std::to_string(i) + " ) ;" +
                        std::string(static_cast<size_t>(i % 97), ' '));
        if (i % 20000 == 0) {
            lines.emplace_back();
            lines.push_back("CREATE " + std::string(3u << 20, 'x') + " ;");
        }
    }
    lines.push_back("SAVE s ;");
    return lines;
}

std::string joined(const std::vector<std::string>& lines, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += lines[i];
        text += '\n';
    }
    return text;
}

TEST(CommandLog, LongLogsComeBackWholeAndInOrder) {
    ScratchDirectory scratch;
    std::ostringstream out;
    SystemFiles files;
    DBEngine engine(out, files);
    const std::vector<std::string> lines = manyLines();
    for (const std::string& line : lines) {
        engine.storeCommands(line);
    }
    ASSERT_EQ(engine.getCommands(), lines);

    engine.save("s");
    engine.save();
    // None of the lines begins with a word the named save skips, so it holds
    // every line but the last.
    EXPECT_EQ(fileText("s.txt"), joined(lines, lines.size() - 1));
    EXPECT_EQ(fileText("savefile.txt"), joined(lines, lines.size()));
    EXPECT_EQ(out.str(), "");
}

}  // namespace
