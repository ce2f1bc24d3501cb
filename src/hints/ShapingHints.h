// ShapingHints: the hint lines for the refusals of ORDER, FIRST, GROUP and
// named queries (LET), and the note after a table takes a named query's
// name. Made from the facts the failure carries. Prints nothing.
#pragma once

#include <string>

#include "language/Outcome.h"
#include "language/TokenList.h"

//! The hint for a failure of the kinds noSuchFunction, allNotCounted,
//! outsideOrder, notAddable, notInteger, sumOverflow, sameName, nameOfTable,
//! namesTooDeep and namedQueryDropped, in the line whose tokens `line`
//! holds; empty for another kind.
std::string shapingHint(const Failure& failure, const TokenList& line);
