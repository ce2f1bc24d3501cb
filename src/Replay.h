// The replay of a save file: OPEN feeds a file's lines back through parse,
// as if they were typed.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "DBEngine.h"
#include "Outcome.h"
#include "Session.h"

//! How many replays may run inside one another.
inline constexpr size_t maxReplayDepth = 100;

//! Replays the file `fileName` (a path relative to the working directory):
//! each line, without its line feed, goes to parse in order. Refuses, with a
//! message on the session's stream and a line feed, a file it cannot read
//! ("FAILURE TO OPEN: could not read NAME.", also for a directory or a name
//! holding a NUL byte), a file already being replayed, known by its
//! canonical path ("FAILURE TO OPEN: NAME is already being replayed."), and
//! a replay nested deeper than maxReplayDepth ("FAILURE TO OPEN: NAME is
//! nested too deeply."). Stops at the first line that ends the session or
//! is interrupted and gives that outcome; see replayLines for stop requests.
Outcome replaySaveFile(const std::string& fileName, DBEngine& engine, Session& session);

//! Gives every line of `file` to parse, as getline would split them (a last
//! line without a line feed counts; a line feed at the very end adds no empty
//! line), until a line ends the session or is interrupted, whose outcome it
//! then gives. Before each line it polls the session's stop request: when a
//! stop has been asked for, the rest of the file is left unread and the
//! outcome is interrupted. The file is read in large blocks and each line cut
//! out of the block directly.
Outcome replayLines(std::istream& file, DBEngine& engine, Session& session);
