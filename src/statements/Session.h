// Session: the state of one run of the shell that is not the engine's.
//
// main creates one Session beside the engine and hands both down by
// reference. The session knows where the statement path writes (the token
// echo, the announcement, the handlers' messages), the files OPEN reads,
// whether a person is at a terminal, which save files are being replayed
// right now and at which of their lines, how many replays the typed line
// being run has started, what the person has been told already, and what
// they could lose: the tables changed since the last SAVE, the files this
// session wrote or opened, and what the last typed OPEN changed. Every
// message of the statement path goes through its one stream, so they keep
// their order; the engine writes nothing. It owns neither the stream nor the
// files. Not thread-safe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/FileSystem.h"
#include "io/OutputSink.h"
#include "io/StopRequest.h"

//! How one file being replayed is known: a file is the same as another when
//! either its canonical path or its device and inode number are the same, so
//! that a second spelling of its name, a symbolic link or a hard link to it
//! are all recognised.
struct ReplayIdentity {
    std::string path;  //!< the canonical path
    dev_t device = 0;
    ino_t inode = 0;
};

//! Where a replay in progress stands: the file as OPEN names it (NAME.txt)
//! and the number of the line it is running, counted from 1.
struct ReplayPlace {
    std::string file;
    size_t line = 0;
};

//! How many replays one typed line may start, nested ones included.
inline constexpr size_t maxReplaysPerLine = 10000;

class Session {
  public:
    //! A session writing to `out` and reading save files through `files`
    //! (both must outlive it). `interactive` is true when a person types the
    //! lines (standard input is a terminal): the session then keeps their
    //! work through a value failure and Ctrl-C. `explains` is true when that
    //! person also reads the output at a terminal (standard output is one
    //! too): failures then get hints.
    Session(std::ostream& out, FileSystem& files, bool interactive, bool explains = false);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    //! Where the statement path writes, as a stream.
    std::ostream& out() const { return output; }
    //! Where the statement path writes, piece by piece: the stream's own
    //! buffer when it is a sink (standard output's channel), or a sink that
    //! hands every piece on to the stream at once. Either way pieces and the
    //! stream's output keep their order.
    OutputSink& sink() const { return writer; }
    //! The files OPEN reads.
    FileSystem& files() const { return fileSystem; }
    //! True when a person types the lines at a terminal.
    bool interactive() const { return isInteractive; }
    //! True when a person at a terminal reads what the shell writes: hints,
    //! HELP and confirmations are written only then.
    bool explains() const { return explaining; }

    //! Where the shell asks a running statement to stop (Ctrl-C); none by default.
    void setStopRequest(const StopRequest* request) { stop = request; }
    //! The stop request to poll, or nullptr when nothing can ask for a stop.
    const StopRequest* stopRequest() const { return stop; }
    //! True when the running statement has been asked to stop.
    bool stopRequested() const { return stopAsked(stop); }

    // --- Replays in progress, outermost first ---------------------------------

    //! True when a file with this path, or this device and inode, is being replayed.
    bool isReplaying(const ReplayIdentity& file) const;
    //! Records that the shell's standard output is the regular file with this
    //! device and inode, which OPEN then refuses: replaying it would read what
    //! the replay itself writes, without end.
    void setOutputFile(dev_t device, ino_t inode) {
        output_device = device;
        output_inode = inode;
        outputIsFile = true;
    }
    //! True when the file with this device and inode is the shell's standard output.
    bool isOutputFile(dev_t device, ino_t inode) const {
        return outputIsFile && device == output_device && inode == output_inode;
    }
    //! How many replays are running inside one another.
    size_t replayDepth() const { return replays.size(); }
    //! Records that `file`, which OPEN names `name`, starts replaying, inside
    //! the others, and counts it against the typed line's replays.
    void enterReplay(ReplayIdentity file, std::string name);
    //! Records that the innermost replay has ended. Requires replayDepth() > 0.
    void leaveReplay();
    //! Counts one more line read by the innermost replay, if any.
    void countReplayedLine() {
        if (!places.empty()) {
            ++places.back().line;
        }
    }
    //! Where each replay in progress stands, outermost first.
    const std::vector<ReplayPlace>& replayPlaces() const { return places; }

    // --- Replays started by the typed line being run -------------------------

    //! Starts the count again; called for each typed line, and for an end of
    //! input typed at the prompt (Ctrl-D), which is a person's act as well.
    void startTypedLine() {
        replaysStarted = 0;
        leaveWarnedBefore = std::exchange(leaveWarned, false);
    }
    //! True while the typed line may start another replay (fewer than
    //! maxReplaysPerLine so far).
    bool mayStartReplay() const { return replaysStarted < maxReplaysPerLine; }

    // --- What a person at a terminal is told ----------------------------------

    //! How HELP names the manual page (by default "man dbshell").
    void setManualPage(std::string command) { manual = std::move(command); }
    std::string_view manualPage() const { return manual; }
    //! True the first time it is asked in the session: UPDATE and DELETE say
    //! once that they change nothing.
    bool firstUnchangingStatement() { return !std::exchange(toldUnchanging, true); }

    // --- Work a person could lose ---------------------------------------------

    //! Notes that the table `name` was made, changed or closed; kept only
    //! when a person types the lines. Names are kept once, in the order of
    //! their first change since the last SAVE; a change made while a typed
    //! OPEN replays is noted for its summary too.
    void noteChanged(std::string_view name);
    //! The tables changed since the last SAVE (or since start-up).
    const std::vector<std::string>& unsavedTables() const { return unsaved; }
    //! Notes that a SAVE wrote the whole log: nothing is unsaved now.
    void noteSaved() {
        unsaved.clear();
        savedOnce = true;
    }
    //! True once a SAVE has written the log in this session.
    bool hasSaved() const { return savedOnce; }
    //! Notes that a person was told what leaving would lose; the next typed
    //! act (and only the next) may leave all the same.
    void noteLeaveWarned() { leaveWarned = true; }
    //! True when the typed act before this one was warned of what leaving loses.
    bool leaveWarnedJustBefore() const { return leaveWarnedBefore; }

    //! Notes that this session wrote or opened the file with this device and
    //! inode, which a SAVE may then replace without asking.
    void noteOwnFile(dev_t device, ino_t inode);
    //! True when this session wrote or opened the file with this device and inode.
    bool isOwnFile(dev_t device, ino_t inode) const;
    //! Notes that a SAVE of `file` was held because the file is not the
    //! session's own; the same SAVE typed again replaces it.
    void noteSaveHeld(std::string file) { heldSave = std::move(file); }
    //! True when a SAVE of `file` was held before.
    bool saveWasHeld(std::string_view file) const { return !heldSave.empty() && heldSave == file; }

    // --- What the last typed OPEN did ------------------------------------------

    //! How many outermost replays have ended in this session.
    size_t replaysRun() const { return outermostReplays; }
    //! The lines the outermost replay read, once it has ended.
    size_t replayedLines() const { return lastReplayLines; }
    //! The tables the outermost replay changed, in the order of their first change.
    const std::vector<std::string>& replayChanged() const { return changedByReplay; }

    // --- Scratch room of the statements ----------------------------------------

    //! Room for the cells of one row, as views, reused from statement to
    //! statement so that an INSERT INTO allocates nothing for them. What it
    //! holds is valid until the next statement that uses it.
    std::vector<std::string_view>& rowCells() { return cells; }

  private:
    std::ostream& output;
    std::unique_ptr<ForwardingSink> forwarding;  //!< when the stream's buffer is no sink
    OutputSink& writer;
    FileSystem& fileSystem;
    bool isInteractive;
    bool explaining;
    const StopRequest* stop = nullptr;
    std::vector<ReplayIdentity> replays;            //!< outermost first
    std::vector<ReplayPlace> places;                //!< beside `replays`
    bool outputIsFile = false;                      //!< standard output is a regular file
    dev_t output_device = 0;                        //!< ... with this device
    ino_t output_inode = 0;                         //!< ... and inode
    size_t replaysStarted = 0;                      //!< by the typed line being run
    std::vector<std::string_view> cells;            //!< see rowCells()
    std::string manual = "man dbshell";             //!< see manualPage()
    bool toldUnchanging = false;                    //!< see firstUnchangingStatement()
    std::vector<std::string> unsaved;               //!< see unsavedTables()
    bool leaveWarned = false;                       //!< by the typed act being run
    bool leaveWarnedBefore = false;                 //!< by the typed act before it
    std::vector<std::pair<dev_t, ino_t>> ownFiles;  //!< see isOwnFile()
    std::string heldSave;                           //!< see saveWasHeld()
    bool savedOnce = false;                         //!< see hasSaved()
    size_t outermostReplays = 0;                    //!< see replaysRun()
    size_t lastReplayLines = 0;                     //!< see replayedLines()
    std::vector<std::string> changedByReplay;       //!< see replayChanged()
};
