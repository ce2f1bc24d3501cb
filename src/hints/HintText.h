// HintText: how a hint shows the tokens of a line and names what a token
// most likely stands for. Shared by the hints of every kind; prints nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "language/TokenList.h"

//! A token as a hint shows it: whole, or when longer than 40 bytes, its first
//! ones and "...", cut before a UTF-8 character that would not fit whole.
std::string shortened(std::string_view token);
//! A token in double quotes, or in single quotes when it holds a double quote
//! itself, shortened as above.
std::string quoted(std::string_view token);
//! Sets `token` to token k of the line; false when the line ends before it.
bool tokenAt(const TokenList& line, size_t k, std::string_view& token);
//! "found" and token k quoted, or "found the end of the line".
std::string found(const TokenList& line, size_t k);
//! The line's tokens before token k, blank-separated as a person types them;
//! a long start is shortened to its first token and the last few before k.
std::string before(const TokenList& line, size_t k);
//! The text in upper case (ASCII letters).
std::string upper(std::string_view text);
//! `count` and the noun, singular for one: "1 value", "3 values".
std::string counted(size_t count, std::string_view noun);
//! Names as a hint lists them: the first eight, separated by ", ", and how
//! many more there are ("a, b and 3 more").
std::string listed(const std::vector<std::string>& names);
//! The statement keyword or HELP that `token` most likely stands for: the
//! same word in another case, or one within two edits; empty when none is.
std::string_view nearestKeyword(std::string_view token);

//! How near `candidate` lies to a name a person typed, by what they most
//! likely meant: 0 for the same name in another case, 1 when the typed name
//! begins it ("yr" does not, "ye" does "year"), 2 when it holds the typed
//! letters in order, the first one first ("yr" in "year"), and 3 plus the
//! edits between the two up to two; farName when none of these holds. The
//! lowest wins; at a tie, the first candidate.
inline constexpr size_t farName = 6;
size_t nameDistance(std::string_view typed, std::string_view candidate);

//! The number of single-character insertions, deletions and substitutions
//! that turn `a` into `b`, or `limit` + 1 when it is more than `limit`.
size_t editDistance(std::string_view a, std::string_view b, size_t limit);
