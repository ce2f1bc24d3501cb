// Test helper: an engine built as main builds one, printing into a string and
// saving through the system's files.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "CaptureOutput.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"

//! What the shell does for an INSERT INTO line that adds `row` to `tables`:
//! begins the line in the log, adds the row, and records the line with the
//! row added (so that the log keeps a reference when the line is the row's
//! own). When memory runs out (std::bad_alloc, passed on) before the row is
//! in, the line is left out and no table has the row.
inline void insertRowAndLog(DBEngine& engine, std::span<Relation* const> tables,
                            std::span<const std::string_view> row, std::string_view line) {
    const LogMark mark = engine.beginLine(line);
    try {
        engine.insertRow(tables, row);
    } catch (...) {
        engine.recordLine(mark, LineVerdict{.keep = LineVerdict::Keep::nothing});
        throw;
    }
    engine.recordLine(
        mark, LineVerdict{.keep = LineVerdict::Keep::row,
                          .row = AddedRow{tables.front(), tables.front()->getRowCount() - 1, row}});
}

class EngineTest : public PrintingTest {
  protected:
    SystemFiles files;
    DBEngine engine{files};
};
