// Report: how a failure reaches the person or the script that caused it.
#pragma once

#include "engine/DBEngine.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! Writes the failure's message to the session's stream exactly as it
//! stands. When the session explains itself (a person at a terminal), a hint
//! line follows (see hintFor; for a typed line it mends, what the mended
//! line would meet next, tried against empty tables), on a line of its own;
//! while OPEN replays a file, the hint begins with the file and the line that printed the message
//! ("pets.txt:4: "; nested replays name the files that opened it too), and a
//! message without a hint of its own gets that place alone. `line` holds the
//! tokens of the line that failed (any of them may have been dropped from its
//! front); `engine` is read for the hint. Without `mendLine`, the hint does
//! not show the line mended (see hintFor): a statement that reports many
//! failures of one line shows it with the first, so that the line is
//! mended once, not once for each.
void reportFailure(const Failure& failure, const TokenList& line, const DBEngine& engine,
                   Session& session, bool mendLine = true);
