// Help: what HELP ; shows a person at a terminal.
#pragma once

#include <ostream>

#include "engine/DBEngine.h"

//! Writes the statements with their forms, the tables of the catalog with
//! their column counts, the keys of the line editor and where the manual is.
void writeHelp(const DBEngine& engine, std::ostream& out);
