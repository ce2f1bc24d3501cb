// Statements when memory runs out: a whole statement line goes through
// runLine on a small session while allocation k fails, for k = 0, 1, 2, ...
// until a run makes fewer allocations than that and completes. After each
// run the catalog, the command log, the files of the working directory and
// the open descriptors are as they were before the line, or, for the run
// that completed, as the complete statement leaves them: no descriptor is
// left open and no temporary save file left behind, whichever allocation
// fails.
//
// A line that OPEN replays is a statement of its own: when memory runs out
// in it, it changes nothing, stays out of the log, and the replay goes on.
// Such a run must leave what OPEN of the file without that line leaves.
//
// The failures come from this binary's operator new (FailingAllocation.h).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "FailingAllocation.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

namespace fs = std::filesystem;

// Output into room made beforehand, so that printing allocates nothing and
// every allocation that fails is one the statement makes.
class FixedOutput : public std::streambuf {
  public:
    FixedOutput() : room(size_t{1} << 20) { setp(room.data(), room.data() + room.size()); }

  private:
    std::vector<char> room;
};

// What a statement may change, each part as comparable text.
struct State {
    std::string tables;  //!< every table in catalog order, and the count ever added
    std::string log;     //!< the command log's lines
    std::string files;   //!< every file of the working directory, name and content
    size_t descriptors = 0;
    size_t replayDepth = 0;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t openDescriptors() {
    // The listing's own descriptor is among those counted, every time.
    size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry :
         fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

const std::vector<std::string> setupLines{
    "CREATE TABLE Food ( dish VARCHAR(8) , price INTEGER ) ;",
    R"(INSERT INTO Food VALUES FROM ( "soup" , 4 ) ;)",
    R"(INSERT INTO Food VALUES FROM ( "stew" , 7 ) ;)",
    "CREATE TABLE Drinks ( name VARCHAR(8) ) ;",
    R"(INSERT INTO Drinks VALUES FROM ( "tea" ) ;)",
    "SHOW Food ;",
    "CREATE TABLE Twin ( n INTEGER ) ;",
    "CREATE TABLE Twin ( n INTEGER ) ;",
    "INSERT INTO Twin VALUES FROM ( 1 ) ;",
};

// The lines of the save file that OPEN replays.
const std::vector<std::string> replayedLines{
    "CREATE TABLE Orders ( id INTEGER , dish VARCHAR(8) ) ;",
    R"(INSERT INTO Orders VALUES FROM ( 1 , "soup" ) ;)",
    R"(INSERT INTO Food VALUES FROM ( "pie" , 5 ) ;)",
    "SHOW Orders ;",
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + '\n';
    }
    return text;
}

// The system's files on a file system that makes no unnamed files, where a
// save's content is written under a temporary name of its own.
class NoUnnamedFiles : public SystemFiles {
  public:
    Opened openUnnamed(const char* /*directory*/, mode_t /*mode*/) override {
        return {{}, FileStatus::fromErrno(EOPNOTSUPP)};
    }
};

// A session as main makes one, in a scratch directory holding an earlier
// save s.txt and the save file o.txt, after the setup lines. With `named`,
// saves go through NoUnnamedFiles.
class Shell {
  public:
    explicit Shell(const std::vector<std::string>& replayed = replayedLines, bool named = false)
        : files(named ? static_cast<FileSystem&>(namedFiles) : systemFiles) {
        std::ofstream("s.txt") << "earlier\n";
        std::ofstream("o.txt") << joined(replayed);
        for (const std::string& line : setupLines) {
            runLine(line, engine, session);
        }
    }

    //! Runs `line` as typed; false when std::bad_alloc escaped runLine.
    bool run(const std::string& line) {
        try {
            runLine(line, engine, session);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    State state() const {
        State now;
        for (const std::unique_ptr<Relation>& table : engine.viewRelations()) {
            now.tables += dump(*table);
        }
        now.tables += "added: " + std::to_string(engine.tablesEverAdded());
        now.log = joined(loggedLines(engine));
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
            now.files += entry.path().filename().string() + ": " + readFile(entry.path()) + '\n';
        }
        now.descriptors = openDescriptors();
        now.replayDepth = session.replayDepth();
        return now;
    }

  private:
    ScratchDirectory scratch;
    FixedOutput buffer;
    std::ostream out{&buffer};
    SystemFiles systemFiles;
    NoUnnamedFiles namedFiles;
    FileSystem& files;
    DBEngine engine{files};
    Session session{out, files, false};
};

void expectSame(const State& got, const State& want, long k) {
    EXPECT_EQ(got.tables, want.tables) << "allocation " << k;
    EXPECT_EQ(got.log, want.log) << "allocation " << k;
    EXPECT_EQ(got.files, want.files) << "allocation " << k;
    EXPECT_EQ(got.descriptors, want.descriptors) << "allocation " << k;
    EXPECT_EQ(got.replayDepth, want.replayDepth) << "allocation " << k;
}

// What `line` leaves when it runs whole on a Shell(replayed).
State completed(const std::string& line, const std::vector<std::string>& replayed,
                bool named = false) {
    Shell shell(replayed, named);
    EXPECT_TRUE(shell.run(line));
    return shell.state();
}

// Runs `line` on Shell(replayedLines, named) with allocation k failing for
// k = 0, 1, ... and gives each failed run's state to `checkFailed(k, before,
// after)`; the run that completes must leave `complete`. Gives the number of
// failed runs.
template <typename Check>
long sweep(const std::string& line, bool named, const State& complete, Check checkFailed) {
    constexpr long mostAllocations = 100000;
    for (long k = 0; k < mostAllocations; ++k) {
        Shell shell(replayedLines, named);
        const State before = shell.state();
        bool ran = false;
        bool fired = false;
        {
            FailingAllocation failing(k);
            ran = shell.run(line);
            fired = FailingAllocation::failed();
        }
        EXPECT_TRUE(ran) << "std::bad_alloc escaped runLine at allocation " << k;
        const State after = shell.state();
        if (!fired) {
            State want = complete;
            want.descriptors = before.descriptors;
            expectSame(after, want, k);
            return k;
        }
        checkFailed(k, before, after);
        if (testing::Test::HasFailure()) {
            return k;  // the first run that goes wrong tells enough
        }
    }
    ADD_FAILURE() << line << " still allocates after " << mostAllocations << " allocations";
    return mostAllocations;
}

class StatementOutOfMemory : public testing::Test {
  protected:
    void SetUp() override {
        if (!fs::is_directory("/proc/self/fd")) {
            GTEST_SKIP() << "no /proc/self/fd to count open descriptors in";
        }
    }
};

TEST_F(StatementOutOfMemory, FailedSaveLeavesEverythingAsItWas) {
    // The content written unnamed and then linked, or under a name from the
    // start. The save itself allocates nothing (see SaveAllocationTest.cpp):
    // a name longer than a short string holds makes the statement allocate.
    const std::string line = "SAVE a-save-with-a-long-name ;";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "under a temporary name" : "unnamed");
        const State complete = completed(line, replayedLines, named);
        ASSERT_NE(complete.files.find("a-save-with-a-long-name.txt: CREATE TABLE Food"),
                  std::string::npos)
            << complete.files;
        const long failures = sweep(
            line, named, complete,
            [](long k, const State& before, const State& after) { expectSame(after, before, k); });
        // The name, and the file's name: one each at least.
        EXPECT_GE(failures, 2);
    }
}

// Every other statement changes everything or nothing: a failed run leaves
// the state before it, the line out of the log.
TEST_F(StatementOutOfMemory, FailedStatementLeavesEverythingAsItWas) {
    const char* const lines[] = {
        "CREATE TABLE New ( a INTEGER , b VARCHAR(4) ) PRIMARY KEY ( a ) ;",
        R"(INSERT INTO Food VALUES FROM ( "pie" , 5 ) ;)",
        "INSERT INTO Twin VALUES FROM ( 2 ) ;",             // two tables of the name
        R"(INSERT INTO Food VALUES FROM ( "a b" , 5 ) ;)",  // refused: nothing changes
        "SHOW Food ;",
        "CLOSE Food ;",  // a table the log refers to, kept for the save files
        "CLOSE Twin ;",
        "UPDATE Food SET ( price = 3 ) WHERE ( dish \"soup\" = ) ;",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const State complete = completed(line, replayedLines);
        sweep(line, false, complete, [](long k, const State& before, const State& after) {
            expectSame(after, before, k);
        });
    }
}

TEST_F(StatementOutOfMemory, FailedOpenLeavesEverythingAsItWasOrLosesOneReplayedLine) {
    const std::string line = "OPEN o ;";
    const State complete = completed(line, replayedLines);
    ASSERT_NE(complete.tables.find("[Orders]"), std::string::npos) << complete.tables;
    // A replayed line that meets the failure is as though the file lacked it.
    std::vector<State> withoutOne;
    for (size_t skipped = 0; skipped < replayedLines.size(); ++skipped) {
        std::vector<std::string> lines = replayedLines;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(skipped));
        withoutOne.push_back(completed(line, lines));
    }
    withoutOne.push_back(complete);
    const long failures =
        sweep(line, false, complete, [&](long k, const State& before, const State& after) {
            if (after.log == before.log) {
                expectSame(after, before, k);  // the OPEN itself failed
                return;
            }
            const State* match = nullptr;
            for (const State& candidate : withoutOne) {
                if (candidate.log == after.log) {
                    match = &candidate;
                }
            }
            ASSERT_NE(match, nullptr) << "allocation " << k << ": a log no replay leaves:\n"
                                      << after.log;
            EXPECT_EQ(after.tables, match->tables) << "allocation " << k;
            EXPECT_EQ(after.files, before.files) << "allocation " << k;
            EXPECT_EQ(after.descriptors, before.descriptors) << "allocation " << k;
            EXPECT_EQ(after.replayDepth, 0U) << "allocation " << k;
        });
    EXPECT_GE(failures, static_cast<long>(replayedLines.size()));
}

}  // namespace
