// Outcome: what a statement means for the session that ran it.
//
// Nothing in the library ends the process. A statement that would end the
// session (EXIT, or an INSERT INTO value that does not fit its column when no
// person is at a terminal) gives back an ending outcome with its exit status;
// the dispatcher and every replay pass it up unchanged, and main ends the
// program once the output has been written. A statement stopped at a safe
// point because the session's stop request was made gives back an
// interrupted outcome, passed up the same way through every replay, so that
// main reports the stop once and the session goes on.
//
// A statement that failed (a numbered syntax error, a value that does not fit
// its column) carries a Failure: the message the dispatcher prints for it and
// the facts that chose the message, from which a hint is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/CommandLog.h"

//! What is printed when memory runs out while a line is read or a statement
//! runs (std::bad_alloc); the tables are then as they were before it.
inline constexpr std::string_view outOfMemoryMessage =
    "ERROR! out of memory, the statement changed nothing\n";

//! Why a statement stopped where it did, or a warning it gave on the way.
struct Failure {
    enum class Kind : uint8_t {
        syntax,            //!< a token is not what the statement's form wants there
        stringValue,       //!< a quoted value for an INTEGER column
        integerValue,      //!< an unquoted value for a column of another type
        tooManyValues,     //!< a value after the last column's
        missingSemicolon,  //!< the line does not end with a ";" token
        unknownStatement,  //!< the line's first token is no statement keyword
        missingTable,      //!< no table has the name at `token`
        fileError,         //!< a save file could not be written or read
        outOfMemory,       //!< memory ran out; the statement changed nothing
        // A query's refusals:
        unbalanced,      //!< a ")" at `token` closes no "("
        notEquals,       //!< WHERE compares with the operator at `token`, not "="
        noSuchColumn,    //!< the column at `token` is none of termColumns
        notCompatible,   //!< UNION or MINUS (at `token`) of termColumns and rightColumns
        nameCount,       //!< RENAME (at `token`) gives columnCount names, not one per termColumns
        tableExists,     //!< INTO names, at `token`, a table there is
        notRebuildable,  //!< INTO of a result that the lines of a save file could not rebuild
        tooDeep,         //!< parentheses nest too deep at `token`
    };
    Kind kind = Kind::syntax;
    std::string message;        //!< printed exactly as it stands; may be empty
    size_t token = 0;           //!< the index in the line's tokens where it failed
    std::string_view expected;  //!< what the statement wanted there
    // A value failure: the column the value was for, and the table's width.
    int32_t column = -1;
    std::string columnName;
    std::string columnType;  //!< as shown: INTEGER, VARCHAR(20), ...
    size_t columnCount = 0;
    // A file error: the file and the system's errno.
    std::string file;
    int error = 0;
    // A query's refusal: the column names of the term it concerns, and of
    // the term on the right of a UNION or MINUS.
    std::vector<std::string> termColumns;
    std::vector<std::string> rightColumns;
};

class Outcome {
  public:
    //! The session goes on with the next line.
    static Outcome goOn() { return Outcome(Kind::goOn, 0); }
    //! The session ends with this exit status.
    static Outcome end(int status) { return Outcome(Kind::end, status); }
    //! The statement was stopped on request before it finished; the session goes on.
    static Outcome interrupted() { return Outcome(Kind::interrupted, 0); }
    //! The statement failed; the session goes on.
    static Outcome failed(Failure why) {
        Outcome outcome(Kind::goOn, 0);
        outcome.why = std::move(why);
        return outcome;
    }
    //! The statement failed and the session ends with this exit status.
    static Outcome failedAndEnds(Failure why, int status) {
        Outcome outcome(Kind::end, status);
        outcome.why = std::move(why);
        return outcome;
    }

    //! True for goOn() and failed(): the next line, typed or replayed, may run.
    bool goesOn() const { return kind == Kind::goOn; }
    bool endsSession() const { return kind == Kind::end; }
    bool wasInterrupted() const { return kind == Kind::interrupted; }
    //! The exit status; meaningful when endsSession().
    int status() const { return exitStatus; }
    //! Why the statement failed, or nullptr when it did not.
    const Failure* failure() const { return why ? &*why : nullptr; }

    //! The row the statement added (an INSERT INTO), for the command log.
    const AddedRow& addedRow() const { return added; }
    //! Notes the row the statement added; its cells must stay valid until
    //! the line is recorded in the log.
    Outcome& withAddedRow(const AddedRow& row) {
        added = row;
        return *this;
    }
    //! True for the outcome of a query, which the command log does not keep
    //! but for the table it made.
    bool isQuery() const { return query; }
    //! The table the query made (QUERY ... INTO), or nullptr.
    const Relation* madeTable() const { return made; }
    //! Notes that the statement was a query, and the table it made, if any.
    Outcome& asQuery(const Relation* madeTable = nullptr) {
        query = true;
        made = madeTable;
        return *this;
    }

  private:
    enum class Kind : uint8_t { goOn, end, interrupted };
    Outcome(Kind outcomeKind, int statusCode) : kind(outcomeKind), exitStatus(statusCode) {}
    Kind kind;
    int exitStatus;
    std::optional<Failure> why;
    AddedRow added;
    bool query = false;
    const Relation* made = nullptr;
};
