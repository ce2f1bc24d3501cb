// The equality filter behind DBEngine::selection.
#pragma once

#include <optional>
#include <string_view>

#include "io/StopRequest.h"
#include "storage/Relation.h"

//! A table named "TEMP" with every column of `table` (names, type texts, key
//! flags, declared lengths) holding only the rows whose cell in the first
//! column named `attributeName` equals `value` exactly, in input order,
//! repeats kept; nullopt when no column has that name. `table` is read in
//! row order, neither copied nor indexed, so the result is all the memory
//! the filter takes. When `stop` asks, polled every few thousand rows, the
//! result has the columns and no rows.
std::optional<Relation> equality(std::string_view attributeName, std::string_view value,
                                 const Relation& table, const StopRequest* stop = nullptr);
