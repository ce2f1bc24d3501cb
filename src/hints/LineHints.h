// LineHints: the hints of the mistakes the dispatcher finds in a whole line
// (a missing ";", a first word that is no statement, a second statement on
// the line), made from the line's tokens. Prints nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "language/TokenList.h"

//! After "ERROR! missing semicolon": the line mended (";" a token of its own,
//! a keyword in the case or spelling meant), that EXIT ; leaves, that a
//! statement is one line (a line that ends in "(" or ","), or, for a line
//! that is no statement, what its first word is not.
std::string missingSemicolonHint(const TokenList& line);
//! For a first word that is no statement keyword: the keyword it most likely
//! means, that EXIT ; leaves, that a statement is one line (a line that
//! starts with ")" or ","), or that HELP ; lists the statements.
std::string unknownStatementHint(const TokenList& line);
//! True for a word that leaves another shell (exit, quit, .quit, \q, ...).
bool isLeaveWord(std::string_view token);
//! True for a token that continues a statement begun on a line before (")" or ",").
bool continuesStatement(std::string_view token);
//! For a statement keyword at token k after the first statement's ";".
std::string secondStatementHint(const TokenList& line, size_t k);
