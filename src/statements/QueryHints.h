// QueryHints: the hint lines for a query's refusals, and for a line of SQL
// typed where a query would do. Made from the facts the failure carries (its
// token and the column names it names), never by reading the query again.
// Prints nothing.
#pragma once

#include <string>

#include "statements/Outcome.h"
#include "statements/TokenList.h"

//! The hint for a query's failure of the kinds unbalanced, notEquals,
//! noSuchColumn, notCompatible, nameCount, tableExists, notRebuildable and
//! tooDeep, in the line whose tokens `line` holds; empty for another kind.
std::string queryHint(const Failure& failure, const TokenList& line);

//! For a line that begins with SELECT, in any case: the query that does what
//! its plain forms ask (SELECT * or SELECT columns FROM tables, each with an
//! optional alias, WHERE condition: tables joined, naturally where the
//! condition is one equality of columns of one name, else on the condition),
//! or the query's form; empty for any other line.
std::string sqlHabitHint(const TokenList& line);
