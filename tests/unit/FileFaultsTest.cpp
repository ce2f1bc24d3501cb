// Failing files seen from the shell: a file interface that fails on demand is
// handed down as main hands down the system's, and OPEN and SAVE run through
// the dispatcher. A read error part-way through a replay keeps what the
// lines before it loaded and reports the file; a full disk while writing or
// syncing, or a failed rename, reports the save and keeps the earlier file
// whole, with nothing left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "CaptureOutput.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

namespace fs = std::filesystem;

// The system's files, but for the one call named `failing`, which fails with
// `failure` as its errno. A read fails once `readsBeforeFailure` reads have
// succeeded; a write first writes part of what it is given and then fails,
// as a disk filling up does. Descriptors opened and not yet closed are counted.
class FailingFiles : public SystemFiles {
  public:
    FailingFiles(std::string failingCall, int failure)
        : failing(std::move(failingCall)), errorNumber(failure) {}

    size_t readsBeforeFailure = 0;
    int open = 0;

    Opened openForReading(const std::string& path) override {
        return counted(SystemFiles::openForReading(path));
    }
    Opened openUnnamed(const char* directory, mode_t mode) override {
        return counted(SystemFiles::openUnnamed(directory, mode));
    }
    Opened createNamed(char* pathTemplate) override {
        return counted(SystemFiles::createNamed(pathTemplate));
    }
    Opened openDirectory(const char* directory) override {
        return counted(SystemFiles::openDirectory(directory));
    }
    Transfer read(const Descriptor& file, char* into, size_t size) override {
        if (failing == "read" && reads++ == readsBeforeFailure) {
            return {0, FileStatus::fromErrno(errorNumber)};
        }
        return SystemFiles::read(file, into, size);
    }
    Transfer write(const Descriptor& file, const char* data, size_t size) override {
        if (failing == "write") {
            if (wrotePart || size < 2) {
                return {0, FileStatus::fromErrno(errorNumber)};
            }
            wrotePart = true;
            return SystemFiles::write(file, data, size / 2);
        }
        return SystemFiles::write(file, data, size);
    }
    FileStatus sync(const Descriptor& file) override {
        return failing == "sync" ? FileStatus::fromErrno(errorNumber) : SystemFiles::sync(file);
    }
    FileStatus rename(const char* from, const char* to) override {
        return failing == "rename" ? FileStatus::fromErrno(errorNumber)
                                   : SystemFiles::rename(from, to);
    }

  protected:
    FileStatus close(int fd) override {
        --open;
        return SystemFiles::close(fd);
    }

  private:
    Opened counted(Opened opened) {
        open += opened.file ? 1 : 0;
        return opened;
    }

    std::string failing;
    int errorNumber;
    size_t reads = 0;
    bool wrotePart = false;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> entries() {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// An engine and a session as main makes them, on `files`, in a scratch directory.
struct Shell {
    explicit Shell(FileSystem& fileSystem) : files(fileSystem) {}
    //! Runs `line` as typed and gives what it printed; nothing may reach std::cout.
    std::string run(const std::string& line) {
        return printedTo(out, [&] { runLine(line, engine, session); });
    }

    ScratchDirectory scratch;
    FileSystem& files;
    std::ostringstream out;
    DBEngine engine{files};
    Session session{out, files, false};
};

TEST(FileFaults, ReadErrorPartWayThroughAReplayKeepsTheLinesBeforeIt) {
    FailingFiles files("read", EIO);
    files.readsBeforeFailure = 1;  // the first block is read, the second fails
    Shell shell(files);
    // Lines of one length, many more than the first 64 KiB block holds.
    const std::string create = "CREATE TABLE A ( n INTEGER ) ;\n";
    const std::string insert = "INSERT INTO A VALUES FROM ( 1234567 ) ;\n";
    std::string text = create;
    for (int i = 0; i < 4000; ++i) {
        text += insert;
    }
    std::ofstream("r.txt", std::ios::binary) << text;

    const std::string shown = shell.run("OPEN r ;");
    const std::string message = "FAILURE TO OPEN: could not read r.txt.\n";
    ASSERT_TRUE(shown.ends_with(message)) << shown.substr(shown.size() - 200);
    EXPECT_EQ(shown.find("FAILURE"), shown.size() - message.size());
    // Every line whole in the first block ran; the one it cut off did not.
    const size_t whole = ((size_t{1} << 16) - create.size()) / insert.size();
    EXPECT_EQ(shell.engine.findTable("A")->getRowCount(), static_cast<int32_t>(whole));
    EXPECT_EQ(files.open, 0);

    // The shell goes on: the table is there for the next statement.
    EXPECT_TRUE(shell.run("SHOW A ;")
                    .ends_with("1234567\n-------------\n"
                               "--------------------------\n"));
}

TEST(FileFaults, FailedSaveIsReportedAndKeepsTheEarlierFileWhole) {
    const struct {
        const char* call;
        int failure;
    } cases[] = {
        {"write", ENOSPC},
        {"sync", ENOSPC},
        {"rename", EIO},
    };
    for (const auto& c : cases) {
        FailingFiles files(c.call, c.failure);
        Shell shell(files);
        std::ofstream("s.txt") << "earlier\n";
        shell.run("CREATE TABLE T ( n INTEGER ) ;");
        const std::string shown = shell.run("SAVE s ;");
        EXPECT_TRUE(shown.ends_with("Command: SAVE\nFAILURE TO SAVE: could not write s.txt.\n"))
            << c.call << ": " << shown;
        EXPECT_EQ(readFile("s.txt"), "earlier\n") << c.call;
        EXPECT_EQ(entries(), std::set<std::string>{"s.txt"}) << c.call;
        EXPECT_EQ(files.open, 0) << c.call;
    }
}

TEST(FileFaults, SaveThroughTheInterfaceWritesTheFile) {
    // The same shell on a file interface that does not fail saves and reads back.
    FailingFiles files("", 0);
    Shell shell(files);
    shell.run("CREATE TABLE T ( n INTEGER ) ;");
    EXPECT_TRUE(shell.run("SAVE s ;").ends_with("Command: SAVE\n"));
    EXPECT_EQ(readFile("s.txt"), "CREATE TABLE T ( n INTEGER ) ;\n");
    shell.run("OPEN s ;");
    EXPECT_EQ(shell.engine.tablesEverAdded(), 2);
    EXPECT_EQ(files.open, 0);
}

}  // namespace
