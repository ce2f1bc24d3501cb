// StatementHandlers: which handler runs each statement of the statement
// table (Grammar.h). The binding sits above the handlers, apart from the
// table, so that the table's readers below them (the queries, the hints)
// do not reach the handlers through it.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/DBEngine.h"
#include "language/Grammar.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/CatalogStatements.h"
#include "statements/CreateStatement.h"
#include "statements/LetStatement.h"
#include "statements/QueryStatement.h"
#include "statements/RowStatements.h"
#include "statements/Session.h"

//! What a statement's handler does with the tokens after its keyword: it
//! consumes them in place (the list afterwards holds what it left), may write
//! messages and warnings, and gives the statement's outcome.
using Handler = Outcome (*)(TokenList& args, DBEngine& engine, Session& session);

struct StatementBinding {
    std::string_view keyword;
    Handler handler;
};

//! The handler of each statement, in the statement table's order: entry i
//! binds statements()[i], whose keyword it names.
inline constexpr StatementBinding statementBindings[] = {
    {keyword::insert, runInsert}, {keyword::create, runCreate},   {keyword::remove, runDelete},
    {keyword::update, runUpdate}, {keyword::show, runShow},       {keyword::exit, runExit},
    {keyword::open, runOpen},     {keyword::save, runSave},       {keyword::close, runClose},
    {keyword::query, runQuery},   {keyword::explain, runExplain}, {keyword::let, runLet},
};
