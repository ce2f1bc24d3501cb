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
#pragma once

#include <string_view>
#include <utility>

#include "statements/TokenList.h"

//! What is printed when memory runs out while a line is read or a statement
//! runs (std::bad_alloc); the tables are then as they were before it.
inline constexpr std::string_view outOfMemoryMessage =
    "ERROR! out of memory, the statement changed nothing\n";

class Outcome {
  public:
    //! The session goes on with the next line.
    static constexpr Outcome goOn() { return Outcome(Kind::goOn, 0); }
    //! The session ends with this exit status.
    static constexpr Outcome end(int status) { return Outcome(Kind::end, status); }
    //! The statement was stopped on request before it finished; the session goes on.
    static constexpr Outcome interrupted() { return Outcome(Kind::interrupted, 0); }

    //! True for goOn(): the next line, typed or replayed, may run.
    constexpr bool goesOn() const { return kind == Kind::goOn; }
    constexpr bool endsSession() const { return kind == Kind::end; }
    constexpr bool wasInterrupted() const { return kind == Kind::interrupted; }
    //! The exit status; meaningful when endsSession().
    constexpr int status() const { return exitStatus; }

  private:
    enum class Kind { goOn, end, interrupted };
    constexpr Outcome(Kind outcomeKind, int statusCode)
        : kind(outcomeKind), exitStatus(statusCode) {}
    Kind kind;
    int exitStatus;
};

//! What a statement handler gives back: the tokens it did not consume, which
//! the dispatcher prints for some statements, and the statement's outcome.
//! A handler consumes its argument list in place, so the unconsumed tokens
//! are that same list, left holding them: nothing is moved or copied.
struct HandlerResult {
    // Implicit, so that a handler that goes on gives back just its tokens.
    HandlerResult(const TokenList& unconsumed, Outcome result = Outcome::goOn())  // NOLINT
        : rest(&unconsumed), outcome(result) {}
    const TokenList* rest;  //!< the handler's own argument list
    Outcome outcome;
};
