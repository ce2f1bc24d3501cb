// Session: the state of one run of the shell that is not the engine's.
//
// main creates one Session beside the engine and hands both down by
// reference. The session knows where the statement path writes (the token
// echo, the announcement, the handlers' messages), whether a person is at a
// terminal, and which save files are being replayed right now. The engine and
// its tables write their own messages to std::cout, so the shell gives the
// session std::cout too, keeping every message in order. Not thread-safe.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "StopRequest.h"

class Session {
  public:
    //! A session writing to `out` (which must outlive it); `interactive` is true
    //! when standard input and standard output are both terminals.
    Session(std::ostream& out, bool interactive);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    //! Where the statement path writes.
    std::ostream& out() const { return output; }
    //! True when a person types the lines at a terminal.
    bool interactive() const { return isInteractive; }

    //! Where the shell asks a running statement to stop (Ctrl-C); none by default.
    void setStopRequest(const StopRequest* request) { stop = request; }
    //! The stop request to poll, or nullptr when nothing can ask for a stop.
    const StopRequest* stopRequest() const { return stop; }
    //! True when the running statement has been asked to stop.
    bool stopRequested() const { return stop != nullptr && stop->requested(); }

    // --- Replays in progress, outermost first ---------------------------------

    //! True when the file known by `path` (its canonical path) is being replayed.
    bool isReplaying(const std::string& path) const;
    //! How many replays are running inside one another.
    size_t replayDepth() const { return replays.size(); }
    //! Records that the file known by `path` starts replaying, inside the others.
    void enterReplay(std::string path);
    //! Records that the innermost replay has ended. Requires replayDepth() > 0.
    void leaveReplay();

  private:
    std::ostream& output;
    bool isInteractive;
    const StopRequest* stop = nullptr;
    std::vector<std::string> replays;  //!< canonical paths, outermost first
};
