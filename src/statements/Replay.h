// The replay of a save file: OPEN feeds a file's lines back through runLine,
// as if they were typed.
#pragma once

#include <cstddef>
#include <string>

#include "engine/DBEngine.h"
#include "io/LineSource.h"
#include "language/Outcome.h"
#include "statements/Session.h"

//! How many replays may run inside one another.
inline constexpr size_t maxReplayDepth = 100;

//! Replays the file `fileName` (a path relative to the working directory):
//! each line, without its line feed, goes to runLine in order. Refuses, giving
//! a failed outcome (the session goes on) whose Failure holds the message,
//! ending in a line feed, for the dispatcher to print, and `fileName` as its
//! file; nothing is printed here:
//!  - a file it cannot open, or that is no regular file (a directory, FIFO,
//!    device or socket, directly or through a symbolic link), or a name
//!    holding a NUL byte: "FAILURE TO OPEN: could not read NAME." (a FIFO is
//!    opened without waiting for a writer); kind fileError, with the failed
//!    call's status (notRegularFile for a FIFO, device or socket);
//!  - a file already being replayed, known by its canonical path or by its
//!    device and inode: "FAILURE TO OPEN: NAME is already being replayed.";
//!    kind replayRefused, as are the three below;
//!  - the shell's own standard output (Session::isOutputFile): "FAILURE TO
//!    OPEN: NAME is the shell's own output.", with a hint;
//!  - a replay nested deeper than maxReplayDepth: "FAILURE TO OPEN: NAME is
//!    nested too deeply.";
//!  - a replay past the typed line's maxReplaysPerLine: "FAILURE TO OPEN: NAME
//!    would pass the limit of 10000 replays for one line.".
//! Replays the lines the file held when it was opened, up to the length it had
//! then, and none that were appended to it since.
//! Stops at the first line that ends the session or is interrupted and gives
//! that outcome; see replayLines for stop requests. Every file call goes
//! through the session's file interface, and the file is closed however the
//! replay ends.
Outcome replaySaveFile(const std::string& fileName, DBEngine& engine, Session& session);

//! Gives every line of `lines` to runLine, until a line ends the session or is
//! interrupted, whose outcome it then gives. Before each line it polls the
//! session's stop request: when a stop has been asked for, the rest of the
//! file is left unread and the outcome is interrupted. A line
//! the source skips gets its message (lineTooLongMessage or
//! outOfMemoryMessage), written to the session's stream; a failed read ends
//! the replay with a failed outcome of kind fileError, with the read's status,
//! whose message is "FAILURE TO OPEN: could not read NAME." and a line feed,
//! `fileName` standing for NAME.
Outcome replayLines(LineSource& lines, const std::string& fileName, DBEngine& engine,
                    Session& session);
