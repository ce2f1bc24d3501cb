// QueryHints: the hint lines for a query's refusals, made from the facts the
// failure carries (its token and the column names it names), never by
// reading the query again. Prints nothing.
#pragma once

#include <string>

#include "language/Outcome.h"
#include "language/TokenList.h"

//! The hint for a query's failure of the kinds unbalanced, notEquals,
//! noSuchColumn, notCompatible, nameCount, tableExists, notRebuildable and
//! tooDeep, in the line whose tokens `line` holds; empty for another kind.
std::string queryHint(const Failure& failure, const TokenList& line);
