#include "Replay.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "Dispatcher.h"

namespace {

// Keeps a file among the session's replays in progress while it is
// replayed, however the replay ends.
class ReplayGuard {
  public:
    ReplayGuard(Session& replaying, std::string path) : session(replaying) {
        session.enterReplay(std::move(path));
    }
    ~ReplayGuard() { session.leaveReplay(); }
    ReplayGuard(const ReplayGuard&) = delete;
    ReplayGuard& operator=(const ReplayGuard&) = delete;

  private:
    Session& session;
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

}  // namespace

Outcome replayLines(std::istream& file, DBEngine& engine, Session& session) {
    // Each line runs only when no stop has been asked for since the last one,
    // so a stop leaves every row added by the lines before it.
    auto run = [&engine, &session](std::string line) {
        return session.stopRequested() ? Outcome::interrupted()
                                       : parse(std::move(line), engine, session);
    };
    std::vector<char> block(size_t{1} << 16);
    std::string pending;  // the start of a line that the last block cut off
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
           file.gcount() > 0) {
        const char* next = block.data();
        const char* const end = next + file.gcount();
        while (next < end) {
            const char* lineEnd =
                static_cast<const char*>(std::memchr(next, '\n', static_cast<size_t>(end - next)));
            if (lineEnd == nullptr) {
                pending.append(next, end);
                break;
            }
            Outcome outcome = Outcome::goOn();
            if (pending.empty()) {
                outcome = run(std::string(next, lineEnd));
            } else {
                pending.append(next, lineEnd);
                outcome = run(std::move(pending));
                pending.clear();
            }
            if (!outcome.goesOn()) {
                return outcome;
            }
            next = lineEnd + 1;
        }
    }
    if (!pending.empty()) {
        return run(std::move(pending));
    }
    return Outcome::goOn();
}

Outcome replaySaveFile(const std::string& fileName, DBEngine& engine, Session& session) {
    std::ostream& out = session.out();
    std::error_code error;
    // A name holding a NUL byte would name another file than the one asked for.
    std::ifstream file;
    if (!hasNul(fileName) && !std::filesystem::is_directory(fileName, error)) {
        file.open(fileName);
    }
    if (!file.is_open()) {
        out << "FAILURE TO OPEN: could not read " << fileName << ".\n";
        return Outcome::goOn();
    }
    // A file that opens itself, directly or through others, is caught by its
    // canonical path.
    std::string path = canonicalPath(fileName);
    if (session.isReplaying(path)) {
        out << "FAILURE TO OPEN: " << fileName << " is already being replayed.\n";
        return Outcome::goOn();
    }
    if (session.replayDepth() >= maxReplayDepth) {
        out << "FAILURE TO OPEN: " << fileName << " is nested too deeply.\n";
        return Outcome::goOn();
    }
    ReplayGuard guard(session, std::move(path));
    return replayLines(file, engine, session);
}
