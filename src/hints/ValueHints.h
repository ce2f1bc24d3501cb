// ValueHints: the hints of INSERT INTO's values that do not fit their table,
// made from the facts of the failure (the column, the counts, the tokens of
// a value that blanks split). Prints nothing.
#pragma once

#include <string>

#include "language/Outcome.h"
#include "language/TokenList.h"

//! For a value failure (stringValue, integerValue, tooManyValues) or values
//! that ran past the end of the line (valueCount): that blanks split a quoted
//! value; else, when values were missing or to spare, the table's column
//! count and the count given; else what the column takes.
std::string valueHint(const Failure& failure, const TokenList& line);
//! For VALUES FROM RELATION: that the values themselves are given instead.
std::string relationValuesHint(const Failure& failure);
