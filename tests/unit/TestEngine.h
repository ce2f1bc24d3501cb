// Test helper: an engine built as main builds one, printing into a string and
// saving through the system's files.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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
                          .row = AddedRow{tables.front(), tables.front()->getRowCount() - 1, row,
                                          isRowLine(line, *tables.front(), row)}});
}

//! Every line `log` holds, in order, each as a save writes it.
inline std::vector<std::string> linesOf(const CommandLog& log) {
    std::vector<std::string> lines;
    std::string scratch;
    for (size_t i = 0; i < log.size(); ++i) {
        lines.emplace_back(log.line(i, scratch));
    }
    return lines;
}
//! Every line the engine's log holds.
inline std::vector<std::string> loggedLines(const DBEngine& engine) {
    return linesOf(engine.viewCommands());
}

class EngineTest : public PrintingTest {
  protected:
    SystemFiles files;
    DBEngine engine{files};
};
