// TableDisplay: how a table looks on the console: column by column, as SHOW
// and the start-up display write it, or row by row, as a query's result is
// shown.
//
// A column is written as a block: a rule of 13 hyphens, its name, its type
// label (see Attribute::getTypeLabel), an empty line, each cell on a line of
// its own, the rule. A table is a rule of 26 hyphens, its name, each column's
// block, the rule. The cells of a column go out in blocks of about 1 MiB cut
// at line feeds, straight from the column's text; a stop request is polled
// between blocks and between columns, and a stop leaves whole cells written
// and the rest of the table unwritten. Nothing is flushed here. Control bytes
// are shown as the stream's buffer shows them (see OutputChannel).
#pragma once

#include <cstddef>
#include <string_view>

#include "io/OutputSink.h"
#include "io/StopRequest.h"
#include "storage/Attribute.h"
#include "storage/Relation.h"

//! Writes the column's block to `writer`; stops early when `stop` asks.
void displayColumn(const Attribute& column, OutputSink& writer, const StopRequest* stop = nullptr);

//! Writes the table to `writer`; stops early when `stop` asks.
void displayTable(const Relation& table, OutputSink& writer, const StopRequest* stop = nullptr);

//! Writes the table as rows: a header of the column names, a rule, a line
//! per row and the footer "(N rows)", or "(1 row)". Each column is as wide as
//! its widest name or cell, in characters, as shownWidth counts them; the
//! cells of a numeric column (INTEGER, DECIMAL) are right-aligned, every
//! other cell and the header left-aligned; columns are joined by " | " after one leading blank,
//! and no line ends in a blank; the rule is "-" repeated (width + 2) for each
//! column, joined by "+". A table without columns gives the footer alone.
//! The cells are read in row order, without the columns' index. A stop
//! request is polled every few thousand rows; a stop leaves whole rows
//! written and no footer.
void displayRows(const Relation& table, OutputSink& writer, const StopRequest* stop = nullptr);

//! The characters `text` takes on a terminal: one for each UTF-8 character,
//! two for a control byte but tab (its caret notation: ESC shows as "^[").
size_t shownWidth(std::string_view text);
