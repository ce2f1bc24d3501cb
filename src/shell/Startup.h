// The two tables every run starts with, Food and MoarFood, and the cross
// product the shell shows before its first prompt.
#pragma once

#include "engine/DBEngine.h"
#include "io/OutputSink.h"

//! Adds Food and then MoarFood to the catalog directly, not through
//! statements, so nothing is echoed or logged. Prints nothing.
void addStartupTables(DBEngine& engine);

//! addStartupTables, then writes the cross product of Food and MoarFood
//! (Food's rows outer) to `out`. The product is not kept.
void runStartupDemonstration(DBEngine& engine, OutputSink& out);
