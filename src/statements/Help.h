// Help: what HELP ; shows a person at a terminal.
#pragma once

#include <ostream>
#include <string_view>

#include "engine/DBEngine.h"

//! Writes the statements with their forms (those that change nothing apart),
//! the tables of the catalog with their column counts, the keys of the line
//! editor and `manual`, the command that shows the manual page; every line
//! within 80 columns, a long list of tables wrapped.
void writeHelp(const DBEngine& engine, std::string_view manual, std::ostream& out);
