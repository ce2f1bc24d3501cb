#include "statements/Replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "statements/Dispatcher.h"

namespace {

// Keeps a file among the session's replays in progress while it is
// replayed, however the replay ends.
class ReplayGuard {
  public:
    ReplayGuard(Session& replaying, ReplayIdentity file) : session(replaying) {
        session.enterReplay(std::move(file));
    }
    ~ReplayGuard() { session.leaveReplay(); }
    ReplayGuard(const ReplayGuard&) = delete;
    ReplayGuard& operator=(const ReplayGuard&) = delete;

  private:
    Session& session;
};

// Closes a descriptor when the replay of its file ends.
class OpenFile {
  public:
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd; }

  private:
    int fd;
};

bool hasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// The path a file is known by, however its name is spelled.
std::string canonicalPath(const std::string& fileName) {
    std::error_code error;
    std::string path = std::filesystem::weakly_canonical(fileName, error).string();
    if (error) {
        path = std::filesystem::absolute(fileName, error).lexically_normal().string();
    }
    return path;
}

// Opens a regular file for reading, with its device and inode in `status`.
// Opening does not wait: a FIFO without a writer would block a plain open,
// and a device may never end, so both are opened without blocking and then
// refused by their type. Gives -1 for anything else but a regular file.
int openRegularFile(const std::string& fileName, struct stat& status) {
    if (hasNul(fileName)) {
        return -1;  // the system calls would end the name at the NUL byte
    }
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void writeCouldNotRead(std::ostream& out, const std::string& fileName) {
    out << "FAILURE TO OPEN: could not read " << fileName << ".\n";
}

}  // namespace

Outcome replayLines(LineSource& lines, const std::string& fileName, DBEngine& engine,
                    Session& session) {
    std::string_view line;  // valid until the next line is read
    for (;;) {
        switch (lines.next(line)) {
            case LineSource::Result::line: {
                // A line runs only when no stop has been asked for since the
                // last one, so a stop keeps every row the lines before it added.
                if (session.stopRequested()) {
                    return Outcome::interrupted();
                }
                const Outcome outcome = parse(line, engine, session);
                if (!outcome.goesOn()) {
                    return outcome;
                }
                break;
            }
            case LineSource::Result::tooLong:
                session.out() << lineTooLongMessage;
                break;
            case LineSource::Result::outOfMemory:
                session.out() << outOfMemoryMessage;
                break;
            case LineSource::Result::readError:
                writeCouldNotRead(session.out(), fileName);
                return Outcome::goOn();
            case LineSource::Result::end:
                return lines.stopped() ? Outcome::interrupted() : Outcome::goOn();
        }
    }
}

Outcome replaySaveFile(const std::string& fileName, DBEngine& engine, Session& session) {
    std::ostream& out = session.out();
    struct stat status {};
    const int fd = openRegularFile(fileName, status);
    if (fd < 0) {
        writeCouldNotRead(out, fileName);
        return Outcome::goOn();
    }
    OpenFile file(fd);
    // A file that opens itself, directly or through others, is caught by its
    // canonical path or, for a hard link, by its inode.
    ReplayIdentity identity{canonicalPath(fileName), status.st_dev, status.st_ino};
    if (session.isReplaying(identity)) {
        out << "FAILURE TO OPEN: " << fileName << " is already being replayed.\n";
        return Outcome::goOn();
    }
    if (session.replayDepth() >= maxReplayDepth) {
        out << "FAILURE TO OPEN: " << fileName << " is nested too deeply.\n";
        return Outcome::goOn();
    }
    if (!session.mayStartReplay()) {
        out << "FAILURE TO OPEN: " << fileName << " would pass the limit of " << maxReplaysPerLine
            << " replays for one line.\n";
        return Outcome::goOn();
    }
    ReplayGuard guard(session, std::move(identity));
    LineSource lines(file.get(), maxLineLength, session.stopRequest());
    return replayLines(lines, fileName, engine, session);
}
