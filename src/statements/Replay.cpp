#include "statements/Replay.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "statements/Dispatcher.h"
#include "statements/Report.h"

namespace {

// Keeps a file among the session's replays in progress while it is
// replayed, however the replay ends.
class ReplayGuard {
  public:
    ReplayGuard(Session& replaying, ReplayIdentity file, std::string name) : session(replaying) {
        session.enterReplay(std::move(file), std::move(name));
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

// Opens a regular file for reading, with its device and inode in `status`.
// Opening does not wait: a FIFO without a writer would block a plain open,
// and a device may never end, so both are opened without blocking and then
// refused by their type. Gives no descriptor for anything else but a regular
// file, with the status saying why (EISDIR for a directory).
Opened openRegularFile(FileSystem& files, const std::string& fileName, struct stat& status) {
    if (hasNul(fileName)) {
        // The system calls would end the name at the NUL byte.
        return {{}, FileStatus::fromErrno(EINVAL)};
    }
    Opened opened = files.openForReading(fileName);
    if (!opened.file) {
        return opened;
    }
    if (const FileStatus looked = files.status(opened.file, status); looked.failed()) {
        return {{}, looked};
    }
    if (!S_ISREG(status.st_mode)) {
        return {{},
                S_ISDIR(status.st_mode) ? FileStatus::fromErrno(EISDIR) : FileStatus::notRegular()};
    }
    return opened;
}

// "FAILURE TO OPEN: could not read NAME.", with the system's reason for the hint.
Outcome couldNotRead(const std::string& fileName, FileStatus status) {
    Failure why(Failure::Kind::fileError, "FAILURE TO OPEN: could not read " + fileName + ".\n");
    why.file().file = fileName;
    why.file().status = status;
    return Outcome::failed(std::move(why));
}

// "FAILURE TO OPEN: NAME" and `why`: a replay that is not started; `hint`
// says more at a terminal, where there is more to say.
Outcome refused(const std::string& fileName, std::string_view why, std::string_view hint = {}) {
    Failure refusal(Failure::Kind::replayRefused, "FAILURE TO OPEN: " + fileName);
    refusal.message += why;
    refusal.file().file = fileName;
    refusal.file().hint = hint;
    return Outcome::failed(std::move(refusal));
}

// The outcome of a replay, which changed the catalog when one of its lines did.
Outcome changedIf(Outcome outcome, bool changed) {
    outcome.withCatalogChanged(changed);
    return outcome;
}

// A message the replay itself writes for a line it skips, as a failure of
// its own, so that a person at a terminal is told the file and the line.
void reportMessage(std::string_view message, const DBEngine& engine, Session& session,
                   Failure::Kind kind = Failure::Kind::plain) {
    reportFailure(Failure(kind, message), TokenList(), engine, session);
}

}  // namespace

Outcome replayLines(LineSource& lines, const std::string& fileName, DBEngine& engine,
                    Session& session) {
    std::string_view line;  // valid until the next line is read
    bool changed = false;   // a line replayed so far changed the catalog
    for (;;) {
        const LineSource::Result read = lines.next(line);
        if (read != LineSource::Result::end && read != LineSource::Result::readError) {
            session.countReplayedLine();
        }
        switch (read) {
            case LineSource::Result::line: {
                // A line runs only when no stop has been asked for since the
                // last one, so a stop keeps every row the lines before it added.
                if (session.stopRequested()) {
                    return changedIf(Outcome::interrupted(), changed);
                }
                const Outcome outcome = runLine(line, engine, session);
                changed = changed || outcome.changedCatalog();
                // The line's failure was reported where it ran; the OPEN
                // passes up only that the session ends, was stopped, or that
                // an EXIT ended every replay.
                if (outcome.endsSession()) {
                    return Outcome::end(outcome.status());
                }
                if (outcome.wasInterrupted()) {
                    return changedIf(Outcome::interrupted(), changed);
                }
                if (outcome.endsReplays()) {
                    return changedIf(Outcome::replaysEnded(), changed);
                }
                break;
            }
            case LineSource::Result::tooLong:
                reportMessage(lineTooLongMessage, engine, session);
                break;
            case LineSource::Result::outOfMemory:
                reportMessage(outOfMemoryMessage, engine, session, Failure::Kind::outOfMemory);
                break;
            case LineSource::Result::readError:
                return changedIf(couldNotRead(fileName, lines.readStatus()), changed);
            case LineSource::Result::end:
                return changedIf(lines.stopped() ? Outcome::interrupted() : Outcome::goOn(),
                                 changed);
        }
    }
}

Outcome replaySaveFile(const std::string& fileName, DBEngine& engine, Session& session) {
    FileSystem& files = session.files();
    struct stat status {};
    const Opened opened = openRegularFile(files, fileName, status);
    if (!opened.file) {
        return couldNotRead(fileName, opened.status);
    }
    // A file that opens itself, directly or through others, is caught by its
    // canonical path or, for a hard link, by its inode.
    ReplayIdentity identity{files.canonicalPath(fileName), status.st_dev, status.st_ino};
    if (session.isReplaying(identity)) {
        return refused(fileName, " is already being replayed.\n");
    }
    if (session.isOutputFile(status.st_dev, status.st_ino)) {
        return refused(fileName, " is the shell's own output.\n",
                       "the shell writes into this file: replaying it would read what the "
                       "replay writes, without end");
    }
    if (session.replayDepth() >= maxReplayDepth) {
        return refused(fileName, " is nested too deeply.\n");
    }
    if (!session.mayStartReplay()) {
        return refused(fileName, " would pass the limit of " + std::to_string(maxReplaysPerLine) +
                                     " replays for one line.\n");
    }
    ReplayGuard guard(session, std::move(identity), fileName);
    // The replay ends where the file ended when it was opened: what is
    // appended to it meanwhile (by the shell's own output through a pipe to
    // tee, or by anyone else) is not replayed, so it cannot go on without end.
    auto left = static_cast<size_t>(std::max<off_t>(status.st_size, 0));
    LineSource lines(
        [&files, &file = opened.file, &left](char* into, size_t size) {
            if (left == 0) {
                return Transfer{};
            }
            const Transfer read = files.read(file, into, std::min(size, left));
            if (read.status.ok()) {
                left -= read.bytes;
            }
            return read;
        },
        maxLineLength, session.stopRequest());
    return replayLines(lines, fileName, engine, session);
}
