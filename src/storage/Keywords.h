// Keywords: the words that begin the statements of the language, the words
// and punctuation of the statements that a save file's lines are written in,
// and the white space that separates tokens, defined here once for every
// layer that needs them: the save file's lines (SaveLines), the save filter,
// the tokenizer and the statements' parsers, and the line reader.
//
// The engine's save filter leaves out of a save file the lines that begin
// with SAVE, SHOW or OPEN; the statement table above the engine
// dispatches on all of them, and completion and the hints offer them.
// Keywords are upper case and matched exactly.
#pragma once

#include <string_view>

//! The characters that separate tokens: blank, horizontal tab, line feed,
//! vertical tab, form feed and carriage return.
inline constexpr std::string_view whiteSpace = " \t\n\v\f\r";

//! True for the characters of whiteSpace.
constexpr bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

namespace detail {
constexpr bool whiteSpaceAgrees() {
    for (int c = -128; c < 128; ++c) {
        if (isWhiteSpace(static_cast<char>(c)) !=
            (whiteSpace.find(static_cast<char>(c)) != std::string_view::npos)) {
            return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(detail::whiteSpaceAgrees(), "isWhiteSpace tests the characters of whiteSpace");

namespace keyword {

inline constexpr std::string_view create = "CREATE";
inline constexpr std::string_view insert = "INSERT";
inline constexpr std::string_view remove = "DELETE";
inline constexpr std::string_view update = "UPDATE";
inline constexpr std::string_view show = "SHOW";
inline constexpr std::string_view exit = "EXIT";
inline constexpr std::string_view open = "OPEN";
inline constexpr std::string_view save = "SAVE";
inline constexpr std::string_view close = "CLOSE";
//! Lists the statements; only a person at a terminal is answered.
inline constexpr std::string_view help = "HELP";
//! Asks the tables a question; only a person who types the lines is answered.
inline constexpr std::string_view query = "QUERY";
//! Shows how a query runs; only a person who types the lines is answered.
inline constexpr std::string_view explain = "EXPLAIN";
//! Names a query for the session; only a person who types the lines is answered.
inline constexpr std::string_view let = "LET";

}  // namespace keyword

//! The words of CREATE TABLE and INSERT INTO after their keywords, which a
//! save file's lines are written in and the statements' parsers read; the
//! statement layer adds the others (Grammar.h).
namespace word {

inline constexpr std::string_view table = "TABLE";
inline constexpr std::string_view primary = "PRIMARY";
inline constexpr std::string_view key = "KEY";
inline constexpr std::string_view into = "INTO";
inline constexpr std::string_view values = "VALUES";
inline constexpr std::string_view from = "FROM";
inline constexpr std::string_view openParen = "(";
inline constexpr std::string_view closeParen = ")";
inline constexpr std::string_view comma = ",";
inline constexpr std::string_view end = ";";

}  // namespace word
