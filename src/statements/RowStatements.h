// The statements on a table's rows: INSERT INTO, and UPDATE and DELETE,
// which are parsed but change nothing.
//
// Every handler takes its argument list (the tokens after the keyword,
// normally ending with ";"), the engine and the session; it consumes tokens
// from the front, leaving in the list the tokens it did not consume (after a
// syntax error, the failing token and all after it), and gives the
// statement's outcome, whose failure carries the message that stopped it. No
// handler reads past the end of its list.
#pragma once

#include "engine/DBEngine.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! INSERT INTO name VALUES FROM ( values ) ;
//! Adds one row to every table of that name. Messages: "Syntax error! 1" (no
//! INTO), "Syntax error! 2" (no VALUES FROM), "Syntax error! 3" then "Syntax
//! error! 2" (no "("), "Syntax error! 4" (the values run past the end of the
//! list; with the counts of columns and values given for the hint), "Not yet
//! implemented." (VALUES FROM RELATION), and the lookup's
//! message for a missing table. A value that does not fit its column (a
//! string for an INTEGER column, an integer for any other, or a value too
//! many) is a failure whose message lists the expected types, and whose
//! facts say how many values the line gives and which tokens, if any, are a
//! quoted value that blanks split; it adds nothing, and ends the session
//! with status 1 unless the session is interactive. Every message is the
//! outcome's failure, but "Failure to insert: the sizes do not match." (no
//! line end), reported once for each table of the name whose width differs
//! from the first's. The outcome names the row added (the first table's
//! last), whose cells stay in the session's rowCells() for the log.
Outcome runInsert(TokenList& args, DBEngine& engine, Session& session);

//! UPDATE name SET [ ( name = value [,] ... ) ] [ WHERE ( groups ) ] ;
//! Parsed only; no table changes. Messages: "Syntax error! 1" (no SET),
//! "Syntax error! 2" (an assignment without "=": reported at once with
//! reportFailure, noted in the outcome as a warning, and parsing goes on),
//! "Syntax error! 3" (the list ends inside the statement). The first UPDATE
//! or DELETE of a session read to its end is noted at a terminal: neither
//! changes a table.
Outcome runUpdate(TokenList& args, DBEngine& engine, Session& session);

//! DELETE FROM name [ WHERE ( groups ) ] ;
//! Parsed only; no table changes. Messages: "Syntax error!" (no FROM),
//! "Syntax error! 1" (the list ends inside the statement). Noted as UPDATE is.
Outcome runDelete(TokenList& args, DBEngine& engine, Session& session);
