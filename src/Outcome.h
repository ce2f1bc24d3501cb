// Outcome: what a statement means for the session that ran it.
//
// Nothing in the library ends the process. A statement that would end the
// session (EXIT, or an INSERT INTO value that does not fit its column when no
// person is at a terminal) gives back an ending outcome with its exit status;
// the dispatcher and every replay pass it up unchanged, and main ends the
// program once the output has been written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

//! What is printed when memory runs out while a line is read or a statement
//! runs (std::bad_alloc); the tables are then as they were before it.
inline constexpr std::string_view outOfMemoryMessage =
    "ERROR! out of memory, the statement changed nothing\n";

//! An ordered list of tokens, one per white-space-separated word of a line.
using TokenList = std::vector<std::string>;

class Outcome {
  public:
    //! The session goes on with the next line.
    static constexpr Outcome goOn() { return Outcome(false, 0); }
    //! The session ends with this exit status.
    static constexpr Outcome end(int status) { return Outcome(true, status); }

    constexpr bool endsSession() const { return ends; }
    //! The exit status; meaningful when endsSession().
    constexpr int status() const { return exitStatus; }

  private:
    constexpr Outcome(bool endsIt, int statusCode) : ends(endsIt), exitStatus(statusCode) {}
    bool ends;
    int exitStatus;
};

//! What a statement handler gives back: the tokens it did not consume, which
//! the dispatcher prints for some statements, and the statement's outcome.
struct HandlerResult {
    // Implicit, so that a handler that goes on gives back just its tokens.
    HandlerResult(TokenList unconsumed, Outcome result = Outcome::goOn())  // NOLINT
        : rest(std::move(unconsumed)), outcome(result) {}
    TokenList rest;
    Outcome outcome;
};
