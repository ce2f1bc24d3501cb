// A session on a machine of little memory, made small through the reader of
// the machine's memory: a script that doubles its log (SAVE g ; OPEN g ;
// over and over) runs into the memory ceiling, gets the out-of-memory
// message instead of being killed, goes on to its end, and leaves every
// table whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CaptureOutput.h"
#include "SmallMachine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "shell/Startup.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;

// Output that is thrown away once the lines equal to `wanted` are counted.
class LineCounter : public std::streambuf {
  public:
    explicit LineCounter(std::string_view line) : wanted(line) {}
    size_t count = 0;

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char byte = traits_type::to_char_type(c);
            xsputn(&byte, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        std::string_view rest(text, static_cast<size_t>(size));
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            // Only as much of a line is kept as can still match.
            current.append(
                piece.substr(0, wanted.size() + 1 - std::min(current.size(), wanted.size() + 1)));
            if (end == std::string_view::npos) {
                break;
            }
            count += current == wanted ? 1U : 0U;
            current.clear();
            rest.remove_prefix(end + 1);
        }
        return size;
    }

  private:
    std::string_view wanted;
    std::string current;
};

TEST(OutOfMemorySession, DoublingScriptEndsWithRefusalsAndEveryTableWhole) {
    ScratchDirectory scratch;
    std::string oomLine(outOfMemoryMessage);
    oomLine.pop_back();
    LineCounter output(oomLine);
    std::ostream out(&output);
    SystemFiles files;
    DBEngine engine(files);
    addStartupTables(engine);
    const Rows food = rowsOf(*engine.findTable("Food"));
    const Rows moarFood = rowsOf(*engine.findTable("MoarFood"));
    // Each replayed line costs about 2 KiB: its kilobyte in the log and a row
    // of a kilobyte in Food. 48 MiB give out after some 14 doublings of 24.
    const std::string payload(1000, 'p');
    const Row addedRow{payload, "lunch", "dinner"};
    std::vector<std::string> script{"INSERT INTO Food VALUES FROM ( \"" + payload +
                                    "\" , \"lunch\" , \"dinner\" ) ;"};
    for (int round = 0; round < 24; ++round) {
        script.emplace_back("SAVE g ;");
        script.emplace_back("OPEN g ;");
    }
    Session session(out, files, false);
    SmallMachine machine(256 * mib + 48 * mib);
    MemoryCeiling ceiling(machine);
    {
        const CeilingInUse use(ceiling);
        for (const std::string& line : script) {
            ASSERT_TRUE(runLine(line, engine, session).goesOn()) << line;
            ASSERT_GE(machine.read()->available, 256 * mib) << "the margin was taken by " << line;
        }
        EXPECT_GT(output.count, 0U) << "the ceiling was never reached";
        // Memory is given back elsewhere: once the reading is old, statements
        // grow their buffers again.
        machine.budget = uint64_t{4} << 30;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        const size_t refusals = output.count;
        for (const char* line :
             {"CREATE TABLE After ( a INTEGER ) ;", "INSERT INTO After VALUES FROM ( 1 ) ;"}) {
            ASSERT_TRUE(runLine(line, engine, session).goesOn()) << line;
        }
        EXPECT_EQ(output.count, refusals);
    }
    // Every row went in whole or not at all, and nothing else changed.
    const Relation& grown = *engine.findTable("Food");
    for (const Attribute& column : grown.viewAttributes()) {
        ASSERT_EQ(column.cellCount(), grown.getRowCount()) << column.getName();
    }
    const Rows rows = rowsOf(grown);
    ASSERT_GT(rows.size(), food.size() + 1000);
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + 3), food);
    for (size_t i = food.size(); i < rows.size(); ++i) {
        ASSERT_EQ(rows[i], addedRow) << "row " << i;
    }
    EXPECT_EQ(rowsOf(*engine.findTable("MoarFood")), moarFood);
    EXPECT_EQ(rowsOf(*engine.findTable("After")), Rows{{"1"}});
}

}  // namespace
