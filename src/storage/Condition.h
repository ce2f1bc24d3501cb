// The equality filter behind DBEngine::selection.
#pragma once

#include <optional>
#include <string_view>

#include "storage/Relation.h"

//! A table named "TEMP" with every column of `table` (names, type texts, key
//! flags, declared lengths) holding only the rows whose cell in the first
//! column named `attributeName` equals `value` exactly, in input order,
//! repeats kept; nullopt when no column has that name. `table` is read, not
//! copied.
std::optional<Relation> equality(std::string_view attributeName, std::string_view value,
                                 const Relation& table);
