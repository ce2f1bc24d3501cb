// The CREATE TABLE statement: defines a new, empty table.
//
// Like every handler, it takes its argument list (the tokens after the
// keyword, normally ending with ";"), the engine and the session; it consumes
// tokens from the front, leaving in the list the tokens it did not consume
// (after a syntax error, the failing token and all after it), and gives the
// statement's outcome. It never reads past the end of its list.
#pragma once

#include "engine/DBEngine.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! CREATE TABLE name ( definitions ) [ PRIMARY KEY ( names ) ] ;
//! Adds the table to the catalog. Messages: "Syntax error! 1" (no TABLE),
//! "Syntax error! 2" (no "(" after the name), "Syntax error! 3" (the list ends
//! before the definitions or the key list are closed), "Syntax error! 4" (a
//! type token from which no length can be read), "Syntax error! 5" (a ","
//! followed by another "," or by ")"); each is the failure of the outcome
//! (the message ending a line) and creates nothing. The outcome of a table
//! made says that the catalog changed. Prints nothing itself but, at a
//! terminal, the notes after a table made: a name that a table has already,
//! no columns, a key clause in lower case (which is not read).
Outcome runCreate(TokenList& args, DBEngine& engine, Session& session);
