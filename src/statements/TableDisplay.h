// TableDisplay: how a table looks on the console, column by column, as SHOW
// and the start-up display write it.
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

#include "io/OutputSink.h"
#include "io/StopRequest.h"
#include "storage/Attribute.h"
#include "storage/Relation.h"

//! Writes the column's block to `out`; stops early when `stop` asks.
void displayColumn(const Attribute& column, OutputSink& out, const StopRequest* stop = nullptr);

//! Writes the table to `out`; stops early when `stop` asks.
void displayTable(const Relation& table, OutputSink& out, const StopRequest* stop = nullptr);
