// SaveLines: the statement text of a save file's lines, written and read by
// one set of rules. A table is written as its CREATE TABLE line and each of
// its rows as an INSERT INTO line, in the words of Keywords.h; replayed, the
// statements' parsers read a column's type token by readTypeToken and a
// value token by Values.h, so that what is written here is read back as it
// was. The command log rebuilds the INSERT INTO lines it keeps as rows, SAVE
// writes them, and QUERY ... INTO keeps a result as a table only when these
// lines rebuild it (linesRebuild). SaveLines.cpp holds the type texts, the
// CREATE TABLE line and the rebuild check; SaveLinesRows.cpp the row lines.
//
// What a type text means: a column whose type text is exactly INTEGER holds
// integers, written without quotes; a column of any other type holds text,
// written between double quotes, and of those a DECIMAL column's cells
// compare as numbers (cellKindOf). A column made without a declared length
// has defaultTypeLength.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "io/SaveSink.h"
#include "memory/LargeMemory.h"
#include "storage/Relation.h"

// --- What a type text means ---------------------------------------------------

//! The one type text without a length, upper case only.
inline constexpr std::string_view integerTypeText = "INTEGER";
//! The type text a label shows with its declared length.
inline constexpr std::string_view varcharTypeText = "VARCHAR";
//! The declared length of a column made without one.
inline constexpr int32_t defaultTypeLength = 20;

//! The type text of a column holding decimal numbers, as CREATE TABLE keeps
//! DECIMAL(n) (the length apart) and as a mean is made.
inline constexpr std::string_view decimalTypeText = "DECIMAL";

//! What the cells of a column hold, by its type text.
enum class CellKind : uint8_t {
    integer,  //!< written and read without quotes; compared as numbers
    decimal,  //!< written and read between double quotes; compared as numbers
    text,     //!< written and read between double quotes; compared as bytes
};
//! The cells a column of type text `type` holds: integers for exactly
//! INTEGER; decimals for exactly DECIMAL, or DECIMAL(n) with n a positive
//! number of at most 9 digits (as a result may hold it whole); text for any
//! other.
constexpr CellKind cellKindOf(std::string_view type) {
    if (type == integerTypeText) {
        return CellKind::integer;
    }
    if (!type.starts_with(decimalTypeText)) {
        return CellKind::text;
    }
    type.remove_prefix(decimalTypeText.size());
    if (type.empty()) {
        return CellKind::decimal;
    }
    if (type.size() < 3 || type.size() > 11 || type.front() != '(' || type.back() != ')' ||
        type[1] == '0') {
        return CellKind::text;
    }
    for (const char c : type.substr(1, type.size() - 2)) {
        if (c < '0' || c > '9') {
            return CellKind::text;
        }
    }
    return CellKind::decimal;
}
//! True when the cells of a column of type text `type` compare as numbers.
constexpr bool isNumericType(std::string_view type) {
    return cellKindOf(type) != CellKind::text;
}

//! The type text and declared length a CREATE TABLE type token declares.
struct DeclaredType {
    std::string_view type;  //!< a view into the token
    int32_t length = 0;
};
//! Reads a type token: exactly INTEGER is that type, of length 0; otherwise
//! the text before the first "(" is the type and the number after it (a sign
//! and digits, up to the first other character, within 32 bits) its length:
//! VARCHAR(20), CHAR(8), and VARCHAR(20 without its ")". Nothing when no
//! length can be read.
std::optional<DeclaredType> readTypeToken(std::string_view token);
//! Appends the type token that readTypeToken reads back as `type` and
//! `length`: INTEGER of length 0 as it is, a type text holding "(" as it is,
//! any other followed by its length in parentheses, as VARCHAR(20).
void appendTypeToken(std::string& out, std::string_view type, int32_t length);
//! The type as shown to a person: exactly VARCHAR with its declared length in
//! parentheses, any other type text as it stands.
std::string typeLabel(std::string_view type, int32_t length);

// --- A row's INSERT INTO line and a table's CREATE TABLE line -----------------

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
//! The length of the line appendRowLine gives for a row of `table` whose
//! values, each cell with its quotes in a column not INTEGER, take
//! `valueBytes` in all. Requires a table of at least one column.
size_t rowLineLength(const Relation& table, size_t valueBytes);
//! True when the row line of every row of `table` is at most `limit` bytes.
bool rowLinesFit(const Relation& table, size_t limit);

//! Appends to `out` the CREATE TABLE line that makes a table of the columns
//! of `table`: "CREATE TABLE ", the name, " ( ", each column's name and type
//! token (appendTypeToken) separated by " , ", " )", then " PRIMARY KEY ( ",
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
