// Keywords: the words that begin the statements of the language, and the
// white space that separates its tokens, defined here once for every layer
// that needs them: the tokenizer, the save filter and the line reader.
//
// The engine's save filter leaves out of a save file the lines that begin
// with SAVE, SHOW or OPEN; the statement table above the engine
// dispatches on all of them, and completion and the hints offer them.
// Keywords are upper case and matched exactly.
#pragma once

#include <string_view>

//! True for the characters that separate tokens: blank, horizontal tab,
//! line feed, vertical tab, form feed and carriage return. Computed without
//! a branch, as the tokenizer tests every character of every line.
inline bool isWhiteSpace(char c) {
    const bool blank = c == ' ';
    const bool control = static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
    return static_cast<bool>(static_cast<unsigned>(blank) | static_cast<unsigned>(control));
}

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

}  // namespace keyword
