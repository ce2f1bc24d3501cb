// Hints: one line of explanation after a failure's message, for a person at
// a terminal, or a note alone after a statement that did what it says. A
// hint is made from the facts that chose the message (the failure's kind,
// the token where the statement failed and what was expected there, the
// counts and names it carries), never by reading the line a second time.
#pragma once

#include <string>
#include <string_view>

#include "engine/DBEngine.h"
#include "hints/HintText.h"
#include "language/Outcome.h"
#include "language/TokenList.h"

//! What a hint line begins with.
inline constexpr std::string_view hintPrefix = "  hint: ";

//! The hint for `failure`, which happened in the line whose tokens `line`
//! holds (any of them may have been dropped from its front), without the
//! prefix or a line feed; empty when there is nothing to add. Reads the
//! catalog of `engine` for a missing table's neighbours. Prints nothing.
//! A line whose tokens ran together, or without its ";", is shown mended
//! (see lineToMend), unless `mendLine` is false.
std::string hintFor(const Failure& failure, const TokenList& line, const DBEngine& engine,
                    bool mendLine = true);
