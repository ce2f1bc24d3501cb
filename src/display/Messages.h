// Messages: the text the shell prints for what storage and the engine give
// back. Each is printed exactly as it stands; whether it ends its line is
// part of the text.
#pragma once

#include <string>
#include <string_view>

#include "engine/DBEngine.h"
#include "storage/Relation.h"

//! A lookup by a name no table has (no line end).
inline constexpr std::string_view tableNotFoundMessage =
    "FAILURE TO FIND: could not locate a Relation with this name.";

//! The message of a refused table operation (no line end); empty for done.
std::string_view messageFor(TableChange change);

//! The message of a refused algebra operation: a line of its own for a
//! rename, two lines for a union or difference ("returning the first
//! relation."), no line end for a selection's missing column; empty for none.
std::string_view messageFor(AlgebraFailure failure);

//! The first line of `message`, with its line end when it has one.
std::string_view firstLineOf(std::string_view message);

//! "FAILURE TO SAVE: could not write FILE." and a line feed, FILE being the
//! file's name, NAME.txt.
std::string saveFailedMessage(std::string_view file);
