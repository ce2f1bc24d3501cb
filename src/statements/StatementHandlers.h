// StatementHandlers: which handler runs each statement of the statement
// table (Grammar.h). The binding sits above the handlers, apart from the
// table, so that the table's readers below them (the queries, the hints)
// do not reach the handlers through it.
#pragma once

#include "engine/DBEngine.h"
#include "language/Grammar.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! What a statement's handler does with the tokens after its keyword: it
//! consumes them in place (the list afterwards holds what it left), may write
//! messages and warnings, and gives the statement's outcome.
using Handler = Outcome (*)(TokenList& args, DBEngine& engine, Session& session);

//! The handler of `statement`; every one of statements() has one, and any
//! other statement none (nullptr).
Handler handlerFor(const Statement& statement);
