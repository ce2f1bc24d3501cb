// The equality filter behind DBEngine::selection.
#pragma once

#include <ostream>
#include <string>

#include "storage/Relation.h"

//! A table named "TEMP" with every column of `table` (names, type texts, key
//! flags, declared lengths) holding only the rows whose cell in the first
//! column named `attributeName` equals `value` exactly, in input order,
//! repeats kept. When no column has that name, the lookup's message
//! "Failure to return: the requested attribute does not exist." is printed
//! to `out` and the result has the columns and no rows.
Relation equality(const std::string& attributeName, const std::string& value, Relation table,
                  std::ostream& out);
