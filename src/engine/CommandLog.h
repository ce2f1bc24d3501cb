// CommandLog: every input line that reached the statement reader, exactly as
// received, in order. Only the line logged last can be removed.
//
// A line is kept in one of two ways:
//   - as text: its bytes, one line after another in blocks that are never
//     moved before the log is destroyed (one allocation per block instead of
//     one per line), each found by its start within its block, 4 bytes a
//     line;
//   - as a row line: a reference to row r of a table, standing for the
//     INSERT INTO line that appendRowLine (SaveLines.h) rebuilds from it.
//     The table holds the row's cells already, so the line costs no text of
//     its own.
// Consecutive lines of one kind make a run: a run of text lines, or a run of
// row lines naming consecutive rows of one table, which costs the same
// however long it is. A line is found by its run (a binary search over the
// runs) and its place in it.
//
// A statement's line is logged in two steps: begin() makes room for it
// before the statement runs (so that recording it afterwards cannot fail for
// want of memory), and record() keeps it as the verdict on it says (text, a
// row line, a table's lines, or nothing), a verdict the statement layer
// alone decides (statements/LogVerdict.h). Between the two the line is
// pending, held as a view of the caller's text: it is not yet among the
// lines (a SAVE being run does not write itself), and a line begun inside it
// (a line that an OPEN replays) first makes it a text line, so that the OPEN
// comes before the lines it replays.
//
// A line replaced by a table's lines (a query that made the table) becomes
// the table's CREATE TABLE line as text and a row line for each of its rows.
//
// A row line relies on its row staying as it was when it was logged, and on
// its table keeping its name, its columns and their types and living as long
// as the log: the log does not own the tables it refers to. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/SaveSink.h"
#include "memory/LargeMemory.h"
#include "storage/Relation.h"
#include "storage/SaveLines.h"

//! The row an INSERT INTO added, as the first table of its name holds it.
struct AddedRow {
    const Relation* table = nullptr;          //!< nullptr when no row was added
    int32_t row = -1;                         //!< its position in `table`
    std::span<const std::string_view> cells;  //!< the cells as the statement read them
    //! The statement's line holds exactly the row's line (isRowLine), as the
    //! statement found from its tokens.
    bool lineIsRowLine = false;
};

//! What the log keeps of a line. The statement layer decides it from what
//! the line's statement did (statements/LogVerdict.h, the one place that
//! does); the log carries it out.
struct LineVerdict {
    enum class Keep : uint8_t {
        nothing,     //!< the line is left out
        text,        //!< the line's bytes
        row,         //!< the row it added: a reference to it, when the row rebuilds the line
        tableLines,  //!< in its place, the lines that rebuild `table`
    };
    Keep keep = Keep::text;
    //! Keep::row: the row the line added; its cells must stay valid until
    //! the line is recorded.
    AddedRow row = {};
    //! Keep::tableLines: the table a query made, in the catalog. It must
    //! live, unchanged but for rows added, as long as the log.
    const Relation* table = nullptr;
};

//! Where a begun line stands in the log: the index it has once kept.
struct LogMark {
    size_t line = 0;
};

class CommandLog {
  public:
    CommandLog() = default;
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    //! Makes room for one more line of up to `length` bytes, so that the
    //! append of such a line, or of a row line that continues the last run,
    //! that follows cannot fail for want of memory. When memory runs out
    //! (std::bad_alloc, passed on), the lines are left as they were.
    void reserveFor(size_t length) {
        // Checked for every INSERT INTO: the room is mostly there.
        if (runs.size() == runs.capacity() || starts.size() == starts.capacity() ||
            blocks.empty() || length > blocks.back().capacity - blocks.back().used ||
            blocks.back().used > UINT32_MAX) {
            makeRoomFor(length);
        }
    }
    //! Begins logging `line`, a view that must stay valid until record() is
    //! called with the mark given: makes the pending line that came before it,
    //! if any, a text line, then room for `line`. When memory runs out
    //! (std::bad_alloc, passed on), `line` is not begun, and is to be neither
    //! run nor recorded.
    LogMark begin(std::string_view line);
    //! Records the line begun at `mark` as `verdict` says:
    //!  - nothing: the line is left out (when lines were logged after it, as
    //!    an OPEN's are, it stays, as they do);
    //!  - tableLines: the line is replaced by the table's CREATE TABLE line
    //!    (appendCreateLine) and a reference to each of its rows;
    //!  - row: a line that holds exactly the bytes appendRowLine gives for
    //!    the row (isRowLine) is kept as a reference to it, any other as text;
    //!  - text: the line is kept as text, as is a row, or a table's lines,
    //!    when memory for them cannot be had.
    //! Cannot fail.
    void record(LogMark mark, const LineVerdict& verdict) noexcept;

    //! Appends a copy of the line as text; gives the copy, valid until that
    //! line is removed. When memory runs out (std::bad_alloc, passed on), the
    //! log is left as it was.
    std::string_view append(std::string_view line);
    //! Appends the row line of row `row` of `table` (see appendRowLine), as a
    //! reference to the row. Requires 0 <= row < table.getRowCount(); the
    //! table must outlive the log, with the row unchanged. When memory runs
    //! out (std::bad_alloc, passed on; only a row line that starts a run
    //! allocates, and only once reserveFor's room is used), the log is left
    //! as it was.
    void appendRow(const Relation& table, int32_t row) {
        // The next row of the table the last run refers to: the run grows.
        if (lineCount > 0 && lastRun().table == &table &&
            lastRun().firstRow() + lastRunLength() == static_cast<size_t>(row)) {
            ++lineCount;
        } else {
            startRowRun(table, row);
        }
    }
    //! Appends the row lines of rows [first, first + count) of `table`, as
    //! appendRow does each, at the cost of one.
    void appendRows(const Relation& table, int32_t first, size_t count) {
        if (count > 0) {
            appendRow(table, first);
            lineCount += count - 1;  // the rows after the first continue its run
        }
    }
    //! Removes the line logged last, as if it had never been appended; views
    //! of it are no longer valid. Requires !empty().
    void dropLast();

    //! The number of lines logged, a pending line not counted.
    size_t size() const { return lineCount; }
    bool empty() const { return lineCount == 0; }
    //! How line i is kept: a text line's bytes, or a row line's table and row.
    struct Entry {
        std::string_view text;            //!< a text line's bytes
        const Relation* table = nullptr;  //!< a row line's table; nullptr for a text line
        int32_t row = -1;                 //!< a row line's row
    };
    //! How line i is kept; a text line's view is valid until the line is
    //! removed or replaced. Requires i < size().
    Entry entry(size_t i) const;
    //! Line i's bytes: a view into the log for a text line, or the row line
    //! rebuilt into `scratch` (replacing what it held). The view is valid
    //! until `scratch` or the log changes. Requires i < size().
    std::string_view line(size_t i, std::string& scratch) const;
    //! Appends line i's bytes to `out`. Requires i < size().
    void appendLine(size_t i, std::string& out) const;
    //! True when a row line refers to a row of `table`.
    bool refersTo(const Relation& table) const { return rowLines.has(table); }
    //! Puts every row line's table back at its first row, before the lines
    //! are written in order with putRowLine.
    void rewindRowLines() noexcept { rowLines.rewind(); }
    //! Puts the row line `row` (an entry() with a table) stands for into
    //! `sink`, allocating nothing; see RowLineReader::put.
    void putRowLine(const Entry& row, SaveSink& sink) { rowLines.put(sink, *row.table, row.row); }

  private:
    //! Gives a block's text back to allocateLarge, which gave `bytes` of it.
    struct FreeText {
        size_t bytes;
        void operator()(char* text) const noexcept { freeLarge(text, bytes); }
    };
    using Text = std::unique_ptr<char[], FreeText>;
    struct Block {
        Text text;
        size_t used;       //!< bytes of text held
        size_t capacity;   //!< bytes of room
        size_t firstText;  //!< the index in `starts` of the first text line it holds
    };
    //! Consecutive lines of one kind: text lines, or row lines of consecutive
    //! rows of one table. One field holds where a run of either kind begins,
    //! so that a run costs 24 bytes; each kind reads it by its own name.
    struct Run {
        size_t firstLine;       //!< the index in the log of its first line
        const Relation* table;  //!< nullptr for a run of text lines
        size_t origin;          //!< firstText() or firstRow(), as the kind has it
        static Run ofText(size_t firstLine, size_t firstText) {
            return Run{firstLine, nullptr, firstText};
        }
        static Run ofRows(size_t firstLine, const Relation& table, int32_t firstRow) {
            return Run{firstLine, &table, static_cast<size_t>(firstRow)};
        }
        //! A text run's first line, as an index in `starts`.
        size_t firstText() const { return origin; }
        //! A row run's first row.
        size_t firstRow() const { return origin; }
    };
    //! reserveFor when some room is missing.
    void makeRoomFor(size_t length);
    //! Appends the lines that rebuild `table`, a table a query made; gives
    //! false, the log as it was, when memory runs out.
    bool appendTableLines(const Relation& table) noexcept;
    //! appendRow of a row that starts a run of its own.
    void startRowRun(const Relation& table, int32_t row);
    //! The run holding line i.
    const Run& runOf(size_t i) const;
    //! The block holding text line t (an index in `starts`).
    const Block& blockOf(size_t t) const;
    //! The bytes of text line t.
    std::string_view textLine(size_t t) const;
    //! The last run. Requires !runs.empty().
    const Run& lastRun() const { return runs[runs.size() - 1]; }
    //! The number of lines in the last run.
    size_t lastRunLength() const { return lineCount - lastRun().firstLine; }

    //! starts[t]: where text line t begins in its block.
    LargeVector<uint32_t> starts;
    std::vector<Block> blocks;  //!< in line order; only the last may hold no line
    LargeVector<Run> runs;      //!< in line order
    RowLineReader rowLines;     //!< a cursor for every table a row line refers to
    size_t lineCount = 0;       //!< lines in all runs
    std::string_view pending;   //!< the line begun and not yet recorded
    bool hasPending = false;
    size_t nextBlockSize = size_t{16} << 10;  //!< the size of the next block but for a long line
};
