// SqlShaping: the part of a line of SQL that shapes its answer, as the
// suffixes of a query say it, for the hint that translates SQL (see
// sqlHabitHint): SELECT DISTINCT, aggregates in the select list (COUNT(*),
// SUM(x) and the like, with AS), GROUP BY, ORDER BY ... [ ASC | DESC ] and
// LIMIT. Prints nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "statements/TokenList.h"

//! The suffixes that follow a query's WHERE for the SQL whose select list
//! is `selected` (the names as split at commas; AS and its name among them)
//! and whose clauses after FROM and WHERE begin at token `clauses` of the
//! line, of `count` tokens in all: COLUMNS ( ... ) when only columns are
//! selected, GROUP ( ... ) when there is an aggregate or a GROUP BY, then
//! DISTINCT, ORDER ( ... ) and FIRST ( n ), each with a blank before it;
//! an empty text when the list selects every column and nothing else is
//! asked. nullopt when a clause cannot be read.
std::optional<std::string> sqlShaping(const std::vector<std::string>& selected, bool distinct,
                                      const TokenList& line, size_t clauses, size_t count);

//! The index of the first token at or after `from` that begins GROUP BY,
//! ORDER BY or LIMIT (in any case), or `count`.
size_t sqlClausesAt(const TokenList& line, size_t from, size_t count);
