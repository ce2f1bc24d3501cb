// Keywords: the words that begin the statements of the language, spelled
// here once for every layer that needs them.
//
// The engine's save filter leaves out of a save file the lines that begin
// with SAVE, SHOW, OPEN or CLOSE; the statement table above the engine
// dispatches on all of them, and completion and the hints offer them.
// Keywords are upper case and matched exactly.
#pragma once

#include <string_view>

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

}  // namespace keyword
