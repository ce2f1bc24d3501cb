// The save writer's steps, through a file-operations fake that records each
// call and makes a chosen one fail: the content is written and synced before
// it gets a name, the name is put over the target by one rename, and the
// directory is synced after. A failure at any step up to the rename leaves
// the earlier file whole and no temporary file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "io/SaveFile.h"

namespace {

namespace fs = std::filesystem;

// Does what the system does, but records every call by a short name and
// fails the one named `failing` with `failure` as errno.
class RecordingFiles : public SystemFiles {
  public:
    explicit RecordingFiles(std::string failingStep = "", int failure = EIO,
                            bool withUnnamedFiles = true)
        : failing(std::move(failingStep)), errorNumber(failure), unnamed(withUnnamedFiles) {}

    std::vector<std::string> steps;

    int openUnnamed(const std::string& directory, mode_t mode) override {
        if (!unnamed) {
            return record("openUnnamed", EOPNOTSUPP);
        }
        return act("openUnnamed", [&] { return SystemFiles::openUnnamed(directory, mode); });
    }
    int createNamed(std::string& pathTemplate) override {
        return act("createNamed", [&] { return SystemFiles::createNamed(pathTemplate); });
    }
    int changeMode(int fd, mode_t mode) override {
        return act("changeMode", [&] { return SystemFiles::changeMode(fd, mode); });
    }
    ssize_t write(int fd, const char* data, size_t size) override {
        return act("write", [&] { return SystemFiles::write(fd, data, size); });
    }
    int sync(int fd) override {
        return act(fd == directoryFd ? "sync directory" : "sync file",
                   [&] { return SystemFiles::sync(fd); });
    }
    int close(int fd) override {
        // The descriptor is closed even when the call is made to fail.
        const char* step = fd == directoryFd ? "close directory" : "close file";
        const int result = SystemFiles::close(fd);
        return act(step, [&] { return result; });
    }
    int link(int fd, const std::string& path) override {
        return act("link", [&] { return SystemFiles::link(fd, path); });
    }
    int rename(const std::string& from, const std::string& to) override {
        return act("rename", [&] { return SystemFiles::rename(from, to); });
    }
    int unlink(const std::string& path) override {
        return act("unlink", [&] { return SystemFiles::unlink(path); });
    }
    int openDirectory(const std::string& directory) override {
        directoryFd = act("openDirectory", [&] { return SystemFiles::openDirectory(directory); });
        return directoryFd;
    }

  private:
    int record(const std::string& step, int failure) {
        steps.push_back(step);
        errno = failure;
        return -1;
    }
    template <typename Call>
    auto act(const std::string& step, Call call) -> decltype(call()) {
        // Consecutive writes are one step.
        if (step != "write" || steps.empty() || steps.back() != "write") {
            steps.push_back(step);
        }
        if (step == failing) {
            errno = errorNumber;
            return -1;
        }
        return call();
    }

    std::string failing;
    int errorNumber;
    bool unnamed;
    int directoryFd = -2;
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

const std::vector<std::string_view> lines{"CREATE TABLE A ;", "INSERT INTO A ;"};
// The lines above, pulled afresh for each save.
NextLine content() {
    return [next = size_t{0}](std::string_view& line) mutable {
        if (next == lines.size()) {
            return false;
        }
        line = lines[next++];
        return true;
    };
}
constexpr std::string_view written = "CREATE TABLE A ;\nINSERT INTO A ;\n";

const std::vector<std::string> unnamedSteps{
    "openUnnamed", "changeMode", "write",         "sync file",      "link",
    "close file",  "rename",     "openDirectory", "sync directory", "close directory"};
const std::vector<std::string> namedSteps{
    "openUnnamed", "createNamed", "changeMode",    "write",          "sync file",
    "close file",  "rename",      "openDirectory", "sync directory", "close directory"};

class SaveFileSteps : public testing::Test {
  protected:
    void SetUp() override {
        std::ofstream("s.txt") << "earlier\n";
        // The test needs a file system with unnamed files for the first path.
        RecordingFiles probe;
        const int fd = probe.openUnnamed(".", 0600);
        if (fd < 0) {
            GTEST_SKIP() << "this file system makes no unnamed files (O_TMPFILE)";
        }
        ::close(fd);
    }
    ScratchDirectory scratch;
};

TEST_F(SaveFileSteps, ContentIsSyncedBeforeItIsNamedAndRenamedInOneStep) {
    for (bool unnamed : {true, false}) {
        RecordingFiles files("", 0, unnamed);
        ASSERT_TRUE(writeFileAtomically("s.txt", content(), files));
        EXPECT_EQ(files.steps, unnamed ? unnamedSteps : namedSteps);
        EXPECT_EQ(readFile("s.txt"), written);
        EXPECT_EQ(entries(), std::set<std::string>{"s.txt"});
    }
}

TEST_F(SaveFileSteps, FailedStepBeforeTheRenameKeepsTheEarlierFile) {
    for (bool unnamed : {true, false}) {
        const std::vector<std::string>& all = unnamed ? unnamedSteps : namedSteps;
        const auto rename = std::find(all.begin(), all.end(), "rename");
        for (auto step = all.begin(); step <= rename; ++step) {
            if (*step == "openUnnamed" && !unnamed) {
                continue;  // it fails already, in the way that asks for a named file
            }
            std::ofstream("s.txt") << "earlier\n";
            RecordingFiles files(*step, EIO, unnamed);
            EXPECT_FALSE(writeFileAtomically("s.txt", content(), files)) << *step;
            EXPECT_EQ(readFile("s.txt"), "earlier\n") << *step;
            EXPECT_EQ(entries(), std::set<std::string>{"s.txt"}) << *step;
            // Nothing is attempted after the failure but closing and removing.
            const auto failed = std::find(files.steps.begin(), files.steps.end(), *step);
            for (auto after = failed + 1; after != files.steps.end(); ++after) {
                EXPECT_TRUE(*after == "close file" || *after == "unlink")
                    << *after << " after the failed " << *step;
            }
        }
    }
}

TEST_F(SaveFileSteps, FailedDirectorySyncLosesNothingWritten) {
    for (const char* step : {"openDirectory", "sync directory"}) {
        RecordingFiles files(step);
        EXPECT_TRUE(writeFileAtomically("s.txt", content(), files)) << step;
        EXPECT_EQ(readFile("s.txt"), written) << step;
        EXPECT_EQ(entries(), std::set<std::string>{"s.txt"}) << step;
    }
}

TEST_F(SaveFileSteps, FileSystemRefusingTheUnnamedFileStopsTheSave) {
    // Only a file system without unnamed files gets a named one; a directory
    // that cannot be written is not tried twice.
    RecordingFiles files("openUnnamed", EACCES);
    EXPECT_FALSE(writeFileAtomically("s.txt", content(), files));
    EXPECT_EQ(files.steps, std::vector<std::string>{"openUnnamed"});
    EXPECT_EQ(readFile("s.txt"), "earlier\n");
}

}  // namespace
