// A save when memory has run out: every allocation fails while the engine
// saves a session of text lines and row lines of several tables (rows of
// one table apart from one another, a row whose line is kept as text, a
// closed table, a cell larger than the save's buffer), and the file must be
// written byte for byte all the same, without one allocation asked for: the
// content unnamed and linked, under a temporary name from the start, and
// written twice when the unnamed file cannot be linked. A save that fails
// asks for none either.
//
// The failures come from this binary's operator new (FailingAllocation.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "FailingAllocation.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "io/SaveFile.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system's files where a file system makes no unnamed files.
class NoUnnamedFiles : public SystemFiles {
  public:
    Opened openUnnamed(const char* /*directory*/, mode_t /*mode*/) override {
        return {{}, FileStatus::fromErrno(EOPNOTSUPP)};
    }
};

// The system's files where an unnamed file cannot be linked (no /proc): the
// content is written a second time, under a name.
class NoLinks : public SystemFiles {
  public:
    FileStatus link(const Descriptor& /*file*/, const char* /*path*/) override {
        return FileStatus::fromErrno(ENOENT);
    }
};

TEST(SaveOutOfMemory, SaveAllocatesNothingAndWritesEveryLine) {
    const std::string big(SaveFileWriter::bufferSize + 1000, 'x');
    // Each line as typed, and whether the save file keeps it.
    const std::vector<std::pair<std::string, bool>> session{
        {"CREATE TABLE A ( id INTEGER , name VARCHAR(8) ) ;", true},
        {R"(INSERT INTO A VALUES FROM ( 1 , "one" ) ;)", true},
        {R"(INSERT INTO A VALUES FROM ( 2 , "" ) ;)", true},
        {"CREATE TABLE B ( note VARCHAR(8) ) ;", true},
        {R"(INSERT INTO B VALUES FROM ( "b1" ) ;)", true},
        // Kept as text (two blanks), its row added all the same: the next
        // row line of A reads past it.
        {R"(INSERT INTO A VALUES FROM ( 3 ,  "three" ) ;)", true},
        {"SHOW A ;", false},
        {R"(INSERT INTO A VALUES FROM ( 4 , ")" + big + R"(" ) ;)", true},
        {R"(INSERT INTO B VALUES FROM ( "b2" ) ;)", true},
        {"CREATE TABLE C ( n INTEGER ) ;", true},
        {"INSERT INTO C VALUES FROM ( 7 ) ;", true},
        {"CLOSE C ;", true},
        {R"(INSERT INTO A VALUES FROM ( 5 , "five" ) ;)", true},
        {"  no statement at all", true},
        {"SAVE s ;", false},
    };
    std::string expected;
    for (const auto& [line, kept] : session) {
        if (kept) {
            expected += line + '\n';
        }
    }
    SystemFiles system;
    NoUnnamedFiles named;
    NoLinks unlinkable;
    for (FileSystem* files : {static_cast<FileSystem*>(&system), static_cast<FileSystem*>(&named),
                              static_cast<FileSystem*>(&unlinkable)}) {
        ScratchDirectory scratch;
        DBEngine engine(*files);
        std::ostringstream out;
        Session quiet(out, *files, false);
        for (const auto& [line, kept] : session) {
            runLine(line, engine, quiet);
        }
        // Every INSERT INTO line but the one with two blanks is kept as its row.
        size_t rowLines = 0;
        for (size_t i = 0; i < engine.viewCommands().size(); ++i) {
            rowLines += engine.viewCommands().entry(i).table != nullptr ? 1U : 0U;
        }
        ASSERT_EQ(rowLines, 7U);
        std::ofstream("s.txt") << "earlier\n";
        // A new file, then the same one replaced; a save that fails.
        SaveResult saved[3];
        long refused[3] = {};
        const char* names[3] = {"new", "s", "nowhere/s"};
        for (int i = 0; i < 3; ++i) {
            NoAllocation none;
            saved[i] = engine.save(names[i]);
            refused[i] = NoAllocation::refused();
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(refused[i], 0) << names[i] << ": allocations asked for";
        }
        for (const char* file : {"new.txt", "s.txt"}) {
            const std::string written = readFile(file);
            EXPECT_EQ(written.size(), expected.size()) << file;
            EXPECT_TRUE(written == expected) << file << " differs from the session's lines";
        }
        EXPECT_TRUE(saved[0].written && saved[1].written);
        EXPECT_EQ(saved[1].lines, 13U);
        EXPECT_FALSE(saved[2].written);
        EXPECT_EQ(saved[2].status, FileStatus::fromErrno(ENOENT));
    }
}

}  // namespace
