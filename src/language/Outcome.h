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
// An EXIT read from a file that OPEN replays while a person types the lines
// gives back an outcome that ends the replays, every one of them, and not the
// session: the person is back at the prompt with the tables as they are.
//
// A statement that failed (a numbered syntax error, a value that does not fit
// its column) carries a Failure: the message the dispatcher prints for it and
// the facts that chose the message, from which a hint is made. The outcome
// also holds the facts LogVerdict decides what the log keeps by: whether the
// statement changed the catalog, the row it added, whether it warned on the
// way, whether it was a query and the table it made, and whether the line ran
// a statement a replay should run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/CommandLog.h"
#include "io/FileStatus.h"

//! What is printed when memory runs out while a line is read or a statement
//! runs (std::bad_alloc); the tables are then as they were before it.
inline constexpr std::string_view outOfMemoryMessage =
    "ERROR! out of memory, the statement changed nothing\n";

//! Why a statement stopped where it did, a warning it gave on the way, or a
//! note that a person at a terminal is given (a kind of its own, no message).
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
        replayRefused,     //!< OPEN of the file would replay it inside itself or past a limit
        ownOutput,         //!< SAVE of the file the shell's standard output writes into
        outOfMemory,       //!< memory ran out; the statement changed nothing
        valueCount,        //!< INSERT INTO's values ran past the end of the line
        relationValues,    //!< INSERT INTO ... VALUES FROM RELATION, not implemented
        badType,           //!< a CREATE TABLE type token from which no length can be read
        nameMissing,       //!< the ";" ending the line stands where a name belongs
        surplus,           //!< tokens after a statement's name (a warning)
        exitInReplay,      //!< EXIT in a replayed file, which ended the replays only
        plain,             //!< a message with no hint of its own
        // Notes: a hint alone, at a terminal, after a statement that did what it says.
        sharedName,       //!< CREATE TABLE of a name that a table has already
        noColumns,        //!< CREATE TABLE of a table without columns
        lowerCaseKey,     //!< a key clause in lower case, which CREATE TABLE does not read
        changesNothing,   //!< UPDATE or DELETE, which are read and checked only
        secondStatement,  //!< a statement keyword after the first statement's ";"
                          //!< (also SHOW's, SAVE's, OPEN's and CLOSE's surplus warning)
        // A query's refusals:
        unbalanced,       //!< a ")" at `token` closes no "("
        notEquals,        //!< WHERE compares with the operator at `token`, not "="
        noSuchColumn,     //!< the column at `token` is none of the term's columns
        notCompatible,    //!< UNION or MINUS (at `token`) of two terms of other columns
        nameCount,        //!< RENAME (at `token`) gives not one name per column
        tableExists,      //!< INTO names, at `token`, a table there is
        notRebuildable,   //!< INTO of a result that the lines of a save file could not rebuild
        tooDeep,          //!< parentheses nest too deep at `token`
        ambiguousColumn,  //!< the name at `token` names each of the term's columns
        intoInReplay,     //!< QUERY ... INTO in a replayed file, which makes no table
        noSuchFunction,   //!< the word at `token`, before a "(" in GROUP, is no function
        allNotCounted,    //!< "*" at `token` in another function than COUNT
        outsideOrder,     //!< ASC or DESC at `token`, outside ORDER's group
        notAddable,       //!< SUM or AVG (at `token`) of a column that is not INTEGER
        notInteger,       //!< SUM or AVG met the cell `columnName` holds at `token`'s column
        sumOverflow,      //!< a SUM passed 64 bits
        sameName,         //!< two columns of a GROUP's result have the name `columnName`
        nameOfTable,      //!< LET of the name at `token`, which a table has
        namesTooDeep,     //!< named queries nest too deep at `token`
        // A query's notes, a hint alone at a terminal:
        quotedNumber,       //!< the quoted number at `token` compared as text with a numeric column
        boundToRight,       //!< the suffix at `token` applied to the right operand alone
        joinedOn,           //!< the natural join at `token` joined on the columns (none: a product)
        namedQueryDropped,  //!< a new table took the name of a named query, now forgotten
    };
    //! The facts of a value INSERT INTO refused (stringValue, integerValue,
    //! tooManyValues, valueCount, relationValues).
    struct ValueFacts {
        int32_t column = -1;     //!< the column the value was for
        std::string columnName;  //!< its name, when the table has that column
        std::string columnType;  //!< as shown: INTEGER, VARCHAR(20), ...
        size_t columnCount = 0;  //!< the table's width
        size_t valuesGiven = 0;  //!< the values the line gives, up to the first ")"
        //! A quoted value that blanks split: the token that opens its quote
        //! and the one that closes it; both 0 when there is none.
        size_t splitFrom = 0;
        size_t splitTo = 0;
    };
    //! The facts of a file error, a refused replay, and SAVE's surplus warning.
    struct FileFacts {
        std::string file;       //!< the file; for surplus, the file SAVE wrote all the same
        FileStatus status;      //!< why a file error's call failed
        std::string_view hint;  //!< a refused replay's hint, when it has one
    };
    //! The facts of a query's refusal: the column names of the term it
    //! concerns and of the term on the right of a UNION or MINUS, and the
    //! names a RENAME gives. A note of a suffix bound to a binary word's
    //! right operand: that word's token and the first of its left operand's.
    struct TermFacts {
        std::vector<std::string> columns;
        std::vector<std::string> rightColumns;
        size_t namesGiven = 0;
        size_t binaryToken = 0;
        size_t leftFrom = 0;
    };

    Failure() = default;
    explicit Failure(Kind why, std::string_view text = {}, size_t at = 0,
                     std::string_view wanted = {})
        : kind(why), message(text), token(at), expected(wanted) {}

    Kind kind = Kind::syntax;
    std::string message;        //!< printed exactly as it stands; may be empty
    size_t token = 0;           //!< the index in the line's tokens where it failed
    std::string_view expected;  //!< what the statement wanted there
    //! The facts of its kind, when it has any beyond these.
    std::variant<std::monostate, ValueFacts, FileFacts, TermFacts> facts;

    //! The facts of the kinds above, made empty when the failure has none yet.
    ValueFacts& values() { return factsOf<ValueFacts>(); }
    FileFacts& file() { return factsOf<FileFacts>(); }
    TermFacts& term() { return factsOf<TermFacts>(); }
    //! The same facts, read; empty ones when the failure holds none.
    const ValueFacts& values() const { return factsOf<ValueFacts>(); }
    const FileFacts& file() const { return factsOf<FileFacts>(); }
    const TermFacts& term() const { return factsOf<TermFacts>(); }

  private:
    template <typename Facts>
    Facts& factsOf() {
        if (!std::holds_alternative<Facts>(facts)) {
            facts.emplace<Facts>();
        }
        return std::get<Facts>(facts);
    }
    template <typename Facts>
    const Facts& factsOf() const {
        static const Facts none;
        const Facts* held = std::get_if<Facts>(&facts);
        return held != nullptr ? *held : none;
    }
};

#ifdef DBSHELL_PLAIN
//! The failure of an outcome, held in it.
using HeldFailure = std::optional<Failure>;
#else
//! A failure held apart from the outcome, so that an outcome without one,
//! the common case, is small to move from a handler up through the
//! dispatcher and the replays; copied with it. The replay of 200,000 rows
//! takes 1.8% fewer instructions (516 against 526 million) than with the
//! failure held in the outcome, as a build with DBSHELL_PLAIN holds it.
class HeldFailure {
  public:
    HeldFailure() = default;
    HeldFailure(const HeldFailure& other)
        : held(other.held ? std::make_unique<Failure>(*other.held) : nullptr) {}
    HeldFailure& operator=(const HeldFailure& other) {
        if (this != &other) {
            held = other.held ? std::make_unique<Failure>(*other.held) : nullptr;
        }
        return *this;
    }
    HeldFailure(HeldFailure&&) noexcept = default;
    HeldFailure& operator=(HeldFailure&&) noexcept = default;
    ~HeldFailure() = default;
    HeldFailure& operator=(Failure why) {
        held = std::make_unique<Failure>(std::move(why));
        return *this;
    }
    explicit operator bool() const { return held != nullptr; }
    const Failure& operator*() const { return *held; }

  private:
    std::unique_ptr<Failure> held;
};
#endif

class Outcome {
  public:
    //! The session goes on with the next line.
    static Outcome goOn() { return Outcome(Kind::goOn, 0); }
    //! The session ends with this exit status.
    static Outcome end(int status) { return Outcome(Kind::end, status); }
    //! The statement was stopped on request before it finished; the session goes on.
    static Outcome interrupted() { return Outcome(Kind::interrupted, 0); }
    //! Every replay in progress ends here; the session goes on at the prompt.
    static Outcome replaysEnded() { return Outcome(Kind::replaysEnded, 0); }
    //! As replaysEnded(), by the statement that failed for `why`.
    static Outcome replaysEnded(Failure why) {
        Outcome outcome(Kind::replaysEnded, 0);
        outcome.why = std::move(why);
        return outcome;
    }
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
    bool endsReplays() const { return kind == Kind::replaysEnded; }
    //! The exit status; meaningful when endsSession().
    int status() const { return exitStatus; }
    //! Why the statement failed, or nullptr when it did not.
    const Failure* failure() const { return why ? &*why : nullptr; }

    //! The row the statement added (an INSERT INTO), for the command log.
    const AddedRow& addedRow() const { return added; }
    //! Notes the row the statement added, which changed the catalog; its
    //! cells must stay valid until the line is recorded in the log.
    Outcome& withAddedRow(const AddedRow& row) & {
        added = row;
        catalogChanged = true;
        return *this;
    }
    Outcome&& withAddedRow(const AddedRow& row) && { return std::move(withAddedRow(row)); }
    //! Notes that the statement added or removed a table, or added a row.
    Outcome& withCatalogChanged(bool changed = true) & {
        catalogChanged = catalogChanged || changed;
        return *this;
    }
    Outcome&& withCatalogChanged(bool changed = true) && {
        return std::move(withCatalogChanged(changed));
    }
    bool changedCatalog() const { return catalogChanged; }
    //! Notes that the statement printed a warning and ran on.
    Outcome& withWarning(bool warning = true) & {
        warnedOnTheWay = warnedOnTheWay || warning;
        return *this;
    }
    Outcome&& withWarning(bool warning = true) && { return std::move(withWarning(warning)); }
    bool warned() const { return warnedOnTheWay; }
    //! Notes that the line ran no statement a replay should run: HELP, which
    //! answers a person.
    Outcome& withNothingToReplay() & {
        notReplayed = true;
        return *this;
    }
    Outcome&& withNothingToReplay() && { return std::move(withNothingToReplay()); }
    bool nothingToReplay() const { return notReplayed; }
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
    enum class Kind : uint8_t { goOn, end, interrupted, replaysEnded };
    Outcome(Kind outcomeKind, int statusCode) : kind(outcomeKind), exitStatus(statusCode) {}
    Kind kind;
    int exitStatus;
    HeldFailure why;
    AddedRow added;
    bool catalogChanged = false;
    bool warnedOnTheWay = false;
    bool notReplayed = false;
    bool query = false;
    const Relation* made = nullptr;
};
