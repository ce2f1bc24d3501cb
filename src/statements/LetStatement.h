// The LET statement: a name for a query, for the rest of the session, that
// may then stand wherever a table's name stands in a query (see
// QueryEvaluator). As QUERY, it runs only when a person types the lines (a
// file that OPEN replays at a terminal too); to a script LET begins no
// statement. It changes no table, so the command log does not keep it.
#pragma once

#include "engine/DBEngine.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! LET name = query ;   names the query, in place of any query of the name.
//! LET name ;           forgets the query of the name, if any.
//! The query is read as QUERY reads one (without INTO) and run on the
//! columns alone, so that it is refused at once as QUERY would refuse it,
//! and when it uses itself. Refused, each message a line of its own:
//! "Syntax error! 1" (no name, a name that is a query word, or no query),
//! "Syntax error! 2" (another token than "=" after the name), the query's
//! refusals, and "FAILURE TO NAME: a table has this name." Prints nothing
//! else. Its outcome is a query's (Outcome::asQuery).
Outcome runLet(TokenList& args, DBEngine& engine, Session& session);
