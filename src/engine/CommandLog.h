// CommandLog: every input line that reached the statement reader, exactly as
// received, in order. Only the line logged last can be removed.
//
// A line is kept in one of two ways:
//   - as text: its bytes, one line after another in blocks that are never
//     moved before the log is destroyed (one allocation per block instead of
//     one per line), each found by its start within its block, 4 bytes a
//     line;
//   - as a row line: a reference to row r of a table, standing for the
//     INSERT INTO line that rowLine() rebuilds from that row. The table holds
//     the row's cells already, so the line costs no text of its own.
// Consecutive lines of one kind make a run: a run of text lines, or a run of
// row lines naming consecutive rows of one table, which costs the same
// however long it is. A line is found by its run (a binary search over the
// runs) and its place in it.
//
// A statement's line is logged in two steps, so that one place decides how
// it is kept: begin() makes room for it before the statement runs (so that
// recording it afterwards cannot fail for want of memory), and record()
// decides, from what the statement did, whether it is kept as text, as a row
// line, or not at all. Between the two the line is pending, held as a view of
// the caller's text: it is not yet among the lines (a SAVE being run does
// not write itself), and a line begun inside it (a line that an OPEN
// replays) first makes it a text line, so that the OPEN comes before the
// lines it replays.
//
// A query (a statement only a person at a terminal has) is not kept, but for
// one that made a table: its line is replaced by the lines that rebuild the
// table, a CREATE TABLE line as text and a row line for each of its rows.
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

//! Appends to `out` the INSERT INTO line of row `row` of `table`: "INSERT INTO
//! ", the table's name, " VALUES FROM ( ", the cells in column order separated
//! by " , " (the cell of an INTEGER column as it is, any other between double
//! quotes), and " ) ;". Requires 0 <= row < table.getRowCount().
void appendRowLine(std::string& out, const Relation& table, int32_t row);
//! True when `line` holds exactly the bytes appendRowLine would give for a
//! row of `table` holding `cells`, one per column (the views may lie in
//! `line` itself).
bool isRowLine(std::string_view line, const Relation& table,
               std::span<const std::string_view> cells);

//! Appends to `out` the CREATE TABLE line that makes a table of the columns
//! of `table`: "CREATE TABLE ", the name, " ( ", each column's name and type
//! separated by " , " (the type INTEGER as it is when its declared length is
//! 0, a type text holding "(" as it is, any other followed by its declared
//! length in parentheses, as VARCHAR(20)), " )", then " PRIMARY KEY ( ",
//! the names of the key columns separated by " , " and " )" when there are
//! any, and " ;". A table without columns gives "( )".
void appendCreateLine(std::string& out, const Relation& table);
//! Why appendCreateLine's line for a table, followed by appendRowLine's line
//! for each of its rows, would not rebuild it exactly when replayed: its
//! name, and each column's name, type text, declared length, key flag and
//! cells.
enum class NotRebuilt : uint8_t {
    no,             //!< they rebuild it
    blank,          //!< a name, type text or cell holds white space, or a name
                    //!< or an INTEGER cell is empty
    name,           //!< a column is named "," or ")"
    typeText,       //!< a type text holds "(" (CREATE TABLE keeps the text before it)
    keys,           //!< columns of one name are not all keys or none, or a
                    //!< column named "(" is no key while another is (the key
                    //!< clause's "(" is read as a name)
    quotedInteger,  //!< an INTEGER cell begins with a double quote
    tooLong,        //!< a line would be longer than maxLineLength
};
//! The first reason found why the lines would not rebuild `table`.
NotRebuilt whyLinesDoNotRebuild(const Relation& table);
//! True when the lines rebuild `table` exactly.
inline bool linesRebuild(const Relation& table) {
    return whyLinesDoNotRebuild(table) == NotRebuilt::no;
}

//! Rebuilds row lines as appendRowLine does, for rows asked for in
//! increasing order within each table, as a save file names them: each
//! table's cells are read on from where its last row line's ended, so the
//! columns' index is neither needed nor built. Holds a position per column of
//! each table it was asked of; the tables must not change while it is used.
//! Rebuilds row lines as appendRowLine does, piece by piece into a save
//! file's sink, for rows asked for in increasing order within each table, as
//! a save file names them: each table's cells are read on from where its
//! last row line's ended, so the columns' index is neither needed nor built.
//! Holds a cursor for each table it is given, made then (when the log first
//! refers to the table), so that writing the lines needs no memory: the row
//! it is at and where each column's cell of that row starts, 8 bytes a
//! column. A table must keep its columns while it has a cursor, and not
//! change while lines are written.
class RowLineReader {
  public:
    //! Makes a cursor for `table`, at its first row, unless it has one. When
    //! memory runs out (std::bad_alloc, passed on), nothing changes.
    void addTable(const Relation& table);
    //! True when `table` has a cursor.
    bool has(const Relation& table) const { return places.contains(&table); }
    //! Puts every cursor back at its table's first row.
    void rewind() noexcept;
    //! Puts the row line of row `row` of `table` into `sink`, allocating
    //! nothing, and moves the table's cursor past it. Requires has(table)
    //! and 0 <= row < table.getRowCount(). A row below the one the cursor is
    //! at is found by reading the table again from its first row.
    void put(SaveSink& sink, const Relation& table, int32_t row);

  private:
    //! Where each table's cursor starts in `cursors`.
    std::unordered_map<const Relation*, size_t> places;
    //! Each table's cursor: the row it is at, then where each column's cell
    //! of that row starts in the column's text.
    LargeVector<uint64_t> cursors;
};

//! The row an INSERT INTO added, as the first table of its name holds it.
struct AddedRow {
    const Relation* table = nullptr;          //!< nullptr when no row was added
    int32_t row = -1;                         //!< its position in `table`
    std::span<const std::string_view> cells;  //!< the cells as the statement read them
};

//! What a statement did, in the facts the log decides by (see record()).
struct LineEffect {
    //! Memory ran out before the statement could change anything.
    bool couldNotRun = false;
    //! An INSERT INTO whose values did not fit its table, and the session goes
    //! on: the line changed nothing, and replaying it would end a script.
    bool valuesRefused = false;
    //! The row the statement added, if any.
    AddedRow row;
    //! A person types the lines (standard input is a terminal): the log then
    //! keeps what the session did, not its mistakes (see record()).
    bool interactive = false;
    //! The statement added or removed a table, or added a row.
    bool changedCatalog = false;
    //! The statement failed or warned: it printed an error message (or, at a
    //! terminal, a hint in place of one) and did not all it says.
    bool failed = false;
    //! The line holds nothing a replay should run: its first word is no
    //! statement keyword, it is HELP, which only answers a person, or it is
    //! an EXIT at a terminal, which ends the session or the replays.
    bool nothingToReplay = false;
    //! The line was a query, a statement only a person at a terminal has,
    //! which a script would not run: it changed no table but the one it made.
    bool query = false;
    //! The table the query made from its result (QUERY ... INTO), in the
    //! catalog, or nullptr. It must live, unchanged but for rows added, as
    //! long as the log.
    const Relation* madeTable = nullptr;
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
    //! Records the line begun at `mark`, from what its statement did:
    //!  - a line that could not run or whose values were refused is left out,
    //!    and so is, when a person types the lines, a line that changed no
    //!    table and failed or holds nothing to replay (a syntax error, a
    //!    missing ";", a failed lookup, an unknown first word, HELP, EXIT); a
    //!    line that changed a table is kept, error or not (when lines were
    //!    logged after a line left out, as an OPEN's are, it stays);
    //!  - a query that made a table is replaced by the table's CREATE TABLE
    //!    line (appendCreateLine) and a reference to each of its rows;
    //!  - any other query is left out;
    //!  - a line that added a row and holds exactly the bytes appendRowLine
    //!    gives for it (isRowLine) is kept as a reference to the row;
    //!  - any other line is kept as text, as is a row line, or a query that
    //!    made a table, when memory for the lines cannot be had.
    //! Cannot fail.
    void record(LogMark mark, const LineEffect& effect) noexcept;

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
