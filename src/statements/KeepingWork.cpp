/*
 * Makes a typed EXIT or SAVE that could lose work wait for a second go, and writes the short
 * reports that follow saving, replaying and keeping a table. The two guards work alike: the first
 * try writes a message and leaves a note in the Session, and a repeat finds that note and passes.
 * What noteSaved records after a write is what holdSave later checks, so a file this session saved
 * is replaced without a hold. The functions keep no state of their own between calls.
 */
#include "statements/KeepingWork.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "hints/HintText.h"
#include "hints/Hints.h"

namespace {

// The lines of the file open as `file`, a last one without a line feed
// counted too; nullopt when a read fails.
std::optional<size_t> linesOf(FileSystem& files, const Descriptor& file) {
    // One block is reused for the whole file, so memory use does not grow with the file's size.
    std::vector<char> block(size_t{64} << 10);
    size_t lines = 0;
    bool open = false;  // the last byte read ends no line
    for (;;) {
        const Transfer read = files.read(file, block.data(), block.size());
        // A read interrupted by a signal is tried again with the count so far intact; this test
        // must come before the general failure test, which would give up the count.
        if (read.status.error() == EINTR) {
            continue;
        }
        if (read.status.failed()) {
            return std::nullopt;
        }
        if (read.bytes == 0) {
            // "a\nb" has one line feed and an open end, so 2 lines; "a\n" gives 1 and an empty
            // file 0.
            return lines + (open ? 1 : 0);
        }
        const std::span<const char> bytes(block.data(), read.bytes);
        for (const char byte : bytes) {
            lines += byte == '\n' ? 1 : 0;
        }
        // back() needs at least one byte, which the return on zero bytes above ensures.
        open = bytes.back() != '\n';
    }
}

// The summary of reportReplay.
void writeReplay(const std::string& file, const DBEngine& engine, Session& session) {
    std::ostream& out = session.out();
    out << "opened " << file << ": " << counted(session.replayedLines(), "line") << " replayed";
    const std::vector<std::string>& changed = session.replayChanged();
    if (changed.empty()) {
        out << ", no table changed\n";
        return;
    }
    constexpr size_t shown = 8;
    out << "; ";
    for (size_t i = 0; i < changed.size() && i < shown; ++i) {
        out << (i == 0 ? "" : ", ") << changed[i];
        // The replay may have changed a table and closed it later, so the name can be listed with
        // no table left to count.
        if (const Relation* table = engine.findTable(changed[i])) {
            out << " (" << counted(static_cast<size_t>(table->getRowCount()), "row") << ')';
        } else {
            out << " (closed)";
        }
    }
    // With 10 changed tables, eight are named and "and 2 more" follows.
    if (changed.size() > shown) {
        out << " and " << changed.size() - shown << " more";
    }
    out << '\n';
}

// What leaving now would lose, and how to keep it.
void writeUnsaved(const std::vector<std::string>& unsaved, Session& session) {
    std::ostream& out = session.out();
    out << "not leaving yet: " << counted(unsaved.size(), "table") << " changed since "
        << (session.hasSaved() ? "the last SAVE" : "start-up") << ": " << listed(unsaved) << '\n'
        << hintPrefix << "SAVE name ; keeps " << (unsaved.size() == 1 ? "it" : "them")
        << " in name.txt; EXIT ; or Ctrl-D again leaves without saving\n";
}

}  // namespace

bool mayLeave(Session& session) {
    const std::vector<std::string>& unsaved = session.unsavedTables();
    if (!session.explains() || unsaved.empty() || session.leaveWarnedJustBefore()) {
        return true;
    }
    try {
        writeUnsaved(unsaved, session);
    } catch (const std::bad_alloc&) {
        return true;  // what would be lost cannot be said: the person asked to leave
    }
    // Noted only once the warning is written, so that leaving is never refused without a reason
    // shown.
    session.noteLeaveWarned();
    return false;
}

bool holdSave(const std::string& file, const std::string& name, Session& session) {
    if (!session.explains() || session.replayDepth() > 0 || session.saveWasHeld(file)) {
        return false;
    }
    FileSystem& files = session.files();
    struct stat status {};
    // The status fields are read only after pathStatus succeeded. Device and inode identify the
    // file, so one of the session's own reached by another path is not held.
    if (files.pathStatus(file.c_str(), status).failed() || !S_ISREG(status.st_mode) ||
        session.isOwnFile(status.st_dev, status.st_ino)) {
        return false;  // nothing there, the session's own, or refused by SAVE itself
    }
    // Stays empty when the file cannot be opened or a read fails; the SAVE is held all the same,
    // only without a line count.
    std::optional<size_t> lines;
    if (Opened opened = files.openForReading(file); opened.status.ok()) {
        lines = linesOf(files, opened.file);
    }
    std::ostream& out = session.out();
    out << "not saved: " << file;
    if (lines) {
        out << " holds " << counted(*lines, "line") << " this session did not write\n";
    } else {
        out << " is there, and this session did not write it\n";
    }
    out << hintPrefix << "SAVE " << name << " ; typed again replaces it; another name keeps it\n";
    session.noteSaveHeld(file);
    return true;
}

void noteSaved(const std::string& file, const std::string& name, Session& session) {
    session.noteSaved();
    struct stat status {};
    // If the status cannot be read, the file is not marked as the session's own, and a later SAVE
    // to it may be held.
    if (session.files().pathStatus(file.c_str(), status).ok()) {
        session.noteOwnFile(status.st_dev, status.st_ino);
    }
    constexpr std::string_view suffix = ".txt";
    // For the name "a.txt" the file is "a.txt.txt", and the hint offers SAVE a. The size test
    // keeps a bare ".txt" out, which would leave no name to suggest.
    if (session.explains() && name.size() > suffix.size() && name.ends_with(suffix)) {
        const std::string_view meant(name.data(), name.size() - suffix.size());
        session.out() << hintPrefix << "SAVE adds .txt to the name, so this wrote " << file
                      << "; SAVE " << meant << " ; writes " << name << '\n';
    }
}

void reportReplay(const std::string& file, const DBEngine& engine, Session& session) {
    if (!session.explains()) {
        return;
    }
    try {
        writeReplay(file, engine, session);
    } catch (const std::bad_alloc&) {
        // The replay has run; what it did is only not summed up.
    }
}

void reportKept(const Relation& table, Session& session) {
    if (!session.explains()) {
        return;
    }
    // An exception that passed through the statement would make its line count as unfinished, and
    // the log would then keep nothing of it.
    try {
        session.out() << "kept as table " << table.getTableName() << ": "
                      << counted(static_cast<size_t>(table.getRowCount()), "row") << '\n';
    } catch (const std::bad_alloc&) {
        // The table is kept; it is only not said.
    }
}
