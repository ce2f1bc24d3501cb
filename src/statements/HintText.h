// HintText: the pieces a hint is made of, shared by the hints of every
// statement (Hints) and of the query (QueryHints).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "statements/TokenList.h"

//! A token as a hint shows it: in double quotes, or in single quotes when it
//! holds a double quote itself, its first 40 bytes and "..." when longer.
std::string quoted(std::string_view token);
//! Token k of the line into `token`, or false when the line has ended before it.
bool tokenAt(const TokenList& line, size_t k, std::string_view& token);
//! "found" and token k quoted, or "found the end of the line".
std::string found(const TokenList& line, size_t k);
//! The line's tokens before token k, as the person typed them; a long start
//! is shortened to its first token and the last few before k.
std::string before(const TokenList& line, size_t k);
//! `text` in upper case (ASCII letters).
std::string upper(std::string_view text);
