// The save writer's steps, through a file-operations fake that records each
// call and makes a chosen one fail: the content is written and synced before
// it gets a name, the name is put over the target by one rename, and the
// directory is synced after. A failure at any step up to the rename leaves
// the earlier file whole and no temporary file behind. An unnamed file that
// cannot be linked (no /proc) is written again under a name; a save through
// symbolic links replaces the file they lead to; a replaced file's owner is
// kept where the process may give it. Anything but a regular file where the
// file would be (a FIFO, a device, a socket, a directory, or one of them at
// the end of a link) is refused with nothing written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "io/SaveFile.h"

namespace {

namespace fs = std::filesystem;

// Does what the system does, but records every call by a short name and
// fails the one named `failing` with `failure` as its errno.
class RecordingFiles : public SystemFiles {
  public:
    explicit RecordingFiles(std::string failingStep = "", int failure = EIO,
                            bool withUnnamedFiles = true)
        : failing(std::move(failingStep)), errorNumber(failure), unnamed(withUnnamedFiles) {}

    //! When not 0, every link fails with this errno, as without /proc (ENOENT).
    int linkFailure = 0;

    std::vector<std::string> steps;

    Opened openUnnamed(const char* directory, mode_t mode) override {
        if (!unnamed) {
            steps.push_back("openUnnamed");
            return {{}, FileStatus::fromErrno(EOPNOTSUPP)};
        }
        return opened("openUnnamed", [&] { return SystemFiles::openUnnamed(directory, mode); });
    }
    Opened createNamed(char* pathTemplate) override {
        return opened("createNamed", [&] { return SystemFiles::createNamed(pathTemplate); });
    }
    FileStatus changeMode(const Descriptor& file, mode_t mode) override {
        return act("changeMode", [&] { return SystemFiles::changeMode(file, mode); });
    }
    FileStatus changeOwner(const Descriptor& file, uid_t owner, gid_t group) override {
        return act("changeOwner", [&] { return SystemFiles::changeOwner(file, owner, group); });
    }
    Transfer write(const Descriptor& file, const char* data, size_t size) override {
        // Consecutive writes are one step.
        if (steps.empty() || steps.back() != "write") {
            steps.push_back("write");
        }
        if (failing == "write") {
            return {0, FileStatus::fromErrno(errorNumber)};
        }
        return SystemFiles::write(file, data, size);
    }
    FileStatus sync(const Descriptor& file) override {
        return act(file.get() == directoryFd ? "sync directory" : "sync file",
                   [&] { return SystemFiles::sync(file); });
    }
    FileStatus link(const Descriptor& file, const char* path) override {
        if (linkFailure != 0) {
            steps.push_back("link");
            return FileStatus::fromErrno(linkFailure);
        }
        return act("link", [&] { return SystemFiles::link(file, path); });
    }
    FileStatus rename(const char* from, const char* to) override {
        return act("rename", [&] { return SystemFiles::rename(from, to); });
    }
    FileStatus unlink(const char* path) override {
        return act("unlink", [&] { return SystemFiles::unlink(path); });
    }
    Opened openDirectory(const char* directory) override {
        Opened result =
            opened("openDirectory", [&] { return SystemFiles::openDirectory(directory); });
        directoryFd = result.file.get();
        return result;
    }

  protected:
    FileStatus close(int fd) override {
        // The descriptor is closed even when the call is made to fail.
        const char* step = fd == directoryFd ? "close directory" : "close file";
        const FileStatus result = SystemFiles::close(fd);
        return act(step, [&] { return result; });
    }

  private:
    // Records `step` and makes the call, unless it is the one that fails.
    template <typename Call>
    FileStatus act(const std::string& step, Call call) {
        steps.push_back(step);
        return step == failing ? FileStatus::fromErrno(errorNumber) : call();
    }
    template <typename Call>
    Opened opened(const std::string& step, Call call) {
        steps.push_back(step);
        if (step == failing) {
            return {{}, FileStatus::fromErrno(errorNumber)};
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

std::set<std::string> entries(const std::string& directory = ".") {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Two lines, put whole each time the writer asks for them.
class TwoLines final : public SaveContent {
  public:
    void putInto(SaveSink& sink) override {
        for (const std::string_view line : {"CREATE TABLE A ;", "INSERT INTO A ;"}) {
            sink.put(line);
            sink.put('\n');
        }
    }
};
constexpr std::string_view written = "CREATE TABLE A ;\nINSERT INTO A ;\n";

constexpr FileStatus done;
constexpr FileStatus failed(int error) {
    return FileStatus::fromErrno(error);
}

// Saves the two lines to `path` through `files`, with a writer of its own.
FileStatus save(std::string_view path, FileSystem& files) {
    SaveFileWriter writer;
    TwoLines content;
    return writer.write(path, "", content, files);
}

const std::vector<std::string> unnamedSteps{
    "openUnnamed", "changeMode", "write",         "sync file",      "link",
    "close file",  "rename",     "openDirectory", "sync directory", "close directory"};
const std::vector<std::string> namedSteps{
    "openUnnamed", "createNamed", "changeMode",    "write",          "sync file",
    "close file",  "rename",      "openDirectory", "sync directory", "close directory"};
// An unnamed file that cannot be linked is closed, and the content written
// again under a name, in the same order.
const std::vector<std::string> relinkedSteps{
    "openUnnamed", "changeMode",  "write",         "sync file",      "link",
    "close file",  "createNamed", "changeMode",    "write",          "sync file",
    "close file",  "rename",      "openDirectory", "sync directory", "close directory"};

class SaveFileSteps : public testing::Test {
  protected:
    void SetUp() override {
        std::ofstream("s.txt") << "earlier\n";
        // The test needs a file system with unnamed files for the first path.
        RecordingFiles probe;
        if (!probe.openUnnamed(".", 0600).file) {
            GTEST_SKIP() << "this file system makes no unnamed files (O_TMPFILE)";
        }
    }
    ScratchDirectory scratch;
};

TEST_F(SaveFileSteps, ContentIsSyncedBeforeItIsNamedAndRenamedInOneStep) {
    for (bool unnamed : {true, false}) {
        RecordingFiles files("", 0, unnamed);
        ASSERT_EQ(save("s.txt", files), done);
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
            EXPECT_EQ(save("s.txt", files), failed(EIO)) << *step;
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
        EXPECT_EQ(save("s.txt", files), done) << step;
        EXPECT_EQ(readFile("s.txt"), written) << step;
        EXPECT_EQ(entries(), std::set<std::string>{"s.txt"}) << step;
    }
}

TEST_F(SaveFileSteps, FileSystemRefusingTheUnnamedFileStopsTheSave) {
    // Only a file system without unnamed files gets a named one; a directory
    // that cannot be written is not tried twice.
    RecordingFiles files("openUnnamed", EACCES);
    EXPECT_EQ(save("s.txt", files), failed(EACCES));
    EXPECT_EQ(files.steps, std::vector<std::string>{"openUnnamed"});
    EXPECT_EQ(readFile("s.txt"), "earlier\n");
}

TEST_F(SaveFileSteps, PathHoldingANulByteOrTooLongIsRefusedBeforeAnyCall) {
    // The system calls would end the path at the NUL byte and replace s.txt;
    // the kernel refuses a path of PATH_MAX bytes or more.
    const struct {
        std::string path;
        FileStatus status;
    } cases[] = {
        {std::string("s.txt\0x", 7), failed(EINVAL)},
        {std::string(PATH_MAX, 's'), failed(ENAMETOOLONG)},
    };
    for (const auto& c : cases) {
        RecordingFiles files;
        EXPECT_EQ(save(c.path, files), c.status) << c.path.size();
        EXPECT_EQ(files.steps, std::vector<std::string>{}) << c.path.size();
        EXPECT_EQ(readFile("s.txt"), "earlier\n");
    }
}

TEST_F(SaveFileSteps, UnnamedFileThatCannotBeLinkedIsWrittenAgainUnderAName) {
    // ENOENT: no /proc, and a descriptor may not be linked; EPERM and EACCES:
    // a security module refuses.
    for (int failure : {ENOENT, EPERM, EACCES}) {
        RecordingFiles files;
        files.linkFailure = failure;
        ASSERT_EQ(save("s.txt", files), done) << failure;
        EXPECT_EQ(files.steps, relinkedSteps) << failure;
        EXPECT_EQ(readFile("s.txt"), written);
        EXPECT_EQ(entries(), std::set<std::string>{"s.txt"});
    }
    // A failure while it is written again keeps the earlier file.
    for (const char* step : {"createNamed", "sync file", "rename"}) {
        std::ofstream("s.txt") << "earlier\n";
        RecordingFiles files(step);
        files.linkFailure = ENOENT;
        EXPECT_EQ(save("s.txt", files), failed(EIO)) << step;
        EXPECT_EQ(readFile("s.txt"), "earlier\n") << step;
        EXPECT_EQ(entries(), std::set<std::string>{"s.txt"}) << step;
    }
}

TEST(SaveFileLinks, SaveReplacesTheFileTheLinksLeadToAndKeepsTheLinks) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, its text
        std::string saved;                                       // the path saved to
        std::string replaced;                                    // "" when refused
        FileStatus status;                                       // given when refused
    } cases[] = {
        {"relative link", {{"s.txt", "real.txt"}}, "s.txt", "real.txt", done},
        {"into a directory", {{"s.txt", "d/real.txt"}}, "s.txt", "d/real.txt", done},
        {"read from the link's own directory",
         {{"d/s.txt", "../real.txt"}},
         "d/s.txt",
         "real.txt",
         done},
        {"absolute link", {{"s.txt", "@/d/real.txt"}}, "s.txt", "d/real.txt", done},
        {"a chain of links", {{"s.txt", "d/a"}, {"d/a", "b.txt"}}, "s.txt", "d/b.txt", done},
        {"dangling link", {{"s.txt", "d/new.txt"}}, "s.txt", "d/new.txt", done},
        {"dangling into no directory", {{"s.txt", "none/new.txt"}}, "s.txt", "", failed(ENOENT)},
        {"a loop", {{"s.txt", "t.txt"}, {"t.txt", "s.txt"}}, "s.txt", "", failed(ELOOP)},
        // The link's directory and its text together are longer than a path.
        {"a link to a path too long",
         {{"d/s.txt", std::string(PATH_MAX - 1, 'a')}},
         "d/s.txt",
         "",
         failed(ENAMETOOLONG)},
    };
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        const std::string here = fs::current_path().string();
        fs::create_directory("d");
        std::ofstream("real.txt") << "earlier\n";
        std::ofstream("d/real.txt") << "earlier\n";
        std::ofstream("d/b.txt") << "earlier\n";
        for (const auto& [link, text] : c.links) {
            fs::create_symlink(text.starts_with('@') ? here + text.substr(1) : text, link);
        }
        SystemFiles files;
        const FileStatus status = save(c.saved, files);
        EXPECT_EQ(status, c.status) << c.name;
        const bool saved = status.ok();
        if (saved) {
            EXPECT_EQ(readFile(c.replaced), written) << c.name;
            EXPECT_FALSE(fs::is_symlink(c.replaced)) << c.name;
        }
        for (const auto& [link, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << c.name << ": " << link << " is no longer a link";
        }
        for (const char* other : {"real.txt", "d/real.txt", "d/b.txt"}) {
            if (other != c.replaced) {
                EXPECT_EQ(readFile(other), "earlier\n") << c.name << ": " << other;
            }
        }
        for (const char* directory : {".", "d"}) {
            for (const std::string& entry : entries(directory)) {
                EXPECT_FALSE(entry.starts_with(".dbsave-")) << c.name << ": " << entry;
            }
        }
    }
}

// What stands at `path`, not following a link: 'f' a regular file, 'p' a
// FIFO, 'c' a character device, 's' a socket, 'd' a directory, 'l' a link,
// '-' nothing.
char kindOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return '-';
    }
    switch (status.st_mode & S_IFMT) {
        case S_IFREG:
            return 'f';
        case S_IFIFO:
            return 'p';
        case S_IFCHR:
            return 'c';
        case S_IFSOCK:
            return 's';
        case S_IFDIR:
            return 'd';
        case S_IFLNK:
            return 'l';
        default:
            return '?';
    }
}

// Makes a socket file at `path`; the descriptor is closed, the file stays.
void makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

TEST(SaveFileKinds, AnythingButARegularFileIsRefusedAndKept) {
    // What is made, in order: a path and its kind ('l' with the link's text).
    struct Made {
        std::string path;
        char kind;
        std::string linkText;
    };
    const struct {
        const char* name;
        std::vector<Made> made;
        FileStatus status;
    } cases[] = {
        {"a FIFO", {{"s.txt", 'p', ""}}, FileStatus::notRegular()},
        {"a socket", {{"s.txt", 's', ""}}, FileStatus::notRegular()},
        {"a directory", {{"s.txt", 'd', ""}}, failed(EISDIR)},
        {"a link to a FIFO", {{"z", 'p', ""}, {"s.txt", 'l', "z"}}, FileStatus::notRegular()},
        {"links to a FIFO in a directory",
         {{"d", 'd', ""}, {"d/z", 'p', ""}, {"d/a", 'l', "z"}, {"s.txt", 'l', "d/a"}},
         FileStatus::notRegular()},
    };
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        for (const Made& m : c.made) {
            if (m.kind == 'p') {
                ASSERT_EQ(::mkfifo(m.path.c_str(), 0644), 0) << c.name;
            } else if (m.kind == 's') {
                makeSocket(m.path);
            } else if (m.kind == 'd') {
                fs::create_directory(m.path);
            } else {
                fs::create_symlink(m.linkText, m.path);
            }
        }
        const std::set<std::string> before = entries();
        RecordingFiles files;
        EXPECT_EQ(save("s.txt", files), c.status) << c.name;
        // Nothing was opened, written or renamed, and each thing is as it was.
        EXPECT_EQ(files.steps, std::vector<std::string>{}) << c.name;
        EXPECT_EQ(entries(), before) << c.name;
        for (const Made& m : c.made) {
            EXPECT_EQ(kindOf(m.path), m.kind) << c.name << ": " << m.path;
            if (m.kind == 'l') {
                EXPECT_EQ(fs::read_symlink(m.path), m.linkText) << c.name << ": " << m.path;
            }
        }
    }
}

TEST(SaveFileKinds, DeviceNodeAndALinkToADeviceAreRefusedAndKept) {
    ScratchDirectory scratch;
    const bool made = ::mknod("device", S_IFCHR | 0666, makedev(1, 3)) == 0;
    // A faulty save that may write /dev could replace /dev/null, so it stands
    // for a device only where it cannot.
    const bool nullIsSafe = ::access("/dev", W_OK) != 0;
    if (!made && !nullIsSafe) {
        GTEST_SKIP() << "no device node can be made here (mknod needs CAP_MKNOD), and "
                        "/dev/null is not safe from a save that went wrong";
    }
    const std::string device = made ? "device" : "/dev/null";
    fs::create_symlink(device, "s.txt");
    // The device itself, where it is ours, and the link to it.
    std::vector<std::string> saves{"s.txt"};
    if (made) {
        saves.emplace_back("device");
    }
    for (const std::string& saved : saves) {
        const std::set<std::string> before = entries();
        RecordingFiles files;
        EXPECT_EQ(save(saved, files), FileStatus::notRegular()) << saved;
        EXPECT_EQ(files.steps, std::vector<std::string>{}) << saved;
        EXPECT_EQ(entries(), before) << saved;
        struct stat status {};
        ASSERT_EQ(::lstat(device.c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode)) << saved;
        EXPECT_EQ(status.st_rdev, makedev(1, 3)) << saved;
        EXPECT_EQ(fs::read_symlink("s.txt"), device) << saved;
    }
}

TEST(SaveFileOwner, ReplacedFileKeepsItsOwnerWhereTheProcessMayGiveIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file of another owner";
    }
    ScratchDirectory scratch;
    for (const bool refused : {false, true}) {
        std::ofstream("s.txt") << "earlier\n";
        ASSERT_EQ(::chown("s.txt", 65534, 65534), 0);
        ASSERT_EQ(::chmod("s.txt", 0640), 0);
        // A refused change of owner (EPERM, as for a user) leaves the shell's
        // owner; the save itself goes on.
        RecordingFiles files(refused ? "changeOwner" : "", EPERM);
        ASSERT_EQ(save("s.txt", files), done) << refused;
        struct stat status {};
        ASSERT_EQ(::stat("s.txt", &status), 0);
        EXPECT_EQ(status.st_uid, refused ? 0U : 65534U) << refused;
        EXPECT_EQ(status.st_gid, refused ? 0U : 65534U) << refused;
        EXPECT_EQ(status.st_mode & 07777, 0640U) << refused;
        EXPECT_EQ(readFile("s.txt"), written);
    }
    // Any other failure fails the save.
    ASSERT_EQ(::chown("s.txt", 65534, 65534), 0);
    RecordingFiles files("changeOwner", EIO);
    EXPECT_EQ(save("s.txt", files), failed(EIO));
    EXPECT_EQ(readFile("s.txt"), written);
    EXPECT_EQ(entries(), std::set<std::string>{"s.txt"});
}

}  // namespace
