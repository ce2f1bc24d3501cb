// The dispatcher: the one entry point for a statement line, typed or
// replayed by OPEN. The statements it recognises are those of the statement
// table (see Grammar.h).
#pragma once

#include <string_view>

#include "engine/DBEngine.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! Tokenizes the line (writing its echo), begins it in the engine's command
//! log, dispatches its tokens with dispatchStatement, and then records it in
//! the log as lineVerdict decides from the statement's outcome (see
//! LogVerdict.h). Gives the statement's outcome. A line given outside
//! any replay is a typed line: the count of replays it may start begins
//! again. When memory runs out before the line is begun, writes
//! outOfMemoryMessage and neither logs nor runs it.
Outcome runLine(std::string_view line, DBEngine& engine, Session& session);

//! Dispatches one line's tokens. An empty list does nothing. A list whose last
//! token is not ";" gets "ERROR! missing semicolon " and a line feed. A list
//! whose first token is no statement keyword, or the keyword of a statement
//! for a person who types (QUERY) when the session is not interactive, is
//! ignored without a message.
//! Otherwise writes the announcement (an empty line, "Passing the following
//! arguments to dbEngine: ", "Command: " and the keyword, each ending a line),
//! runs the statement's handler on the tokens after the keyword (consuming
//! `tokens` in place: afterwards it holds what the handler left), reports the
//! outcome's failure if any (reportFailure), and, for INSERT, CREATE, DELETE
//! and UPDATE, writes "arguments: " and the tokens the handler left, unless
//! the statement ends the session; at a terminal, a second statement among
//! those tokens is noted first. HELP at a terminal lists the statements (see
//! writeHelp). Gives the handler's outcome (go on when none ran; HELP holds
//! nothing to replay). When memory runs out in the
//! handler (std::bad_alloc), writes outOfMemoryMessage and goes on; every
//! handler then leaves the tables as they were.
Outcome dispatchStatement(TokenList& tokens, DBEngine& engine, Session& session);
