// TokenCursor: reads a handler's argument list from the front.
//
// Consumed tokens are only skipped over, never erased one by one, so a
// statement costs time linear in its length. Every access is checked against
// the end of the list, so no handler reads past it. Tokens are handed out as
// views into the line, valid as long as the line.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "display/Messages.h"
#include "language/Outcome.h"
#include "language/TokenList.h"

class TokenCursor {
  public:
    //! Reads `tokens`, which must outlive the cursor and which it consumes.
    explicit TokenCursor(TokenList& list) : tokens(list) {}

    bool atEnd() const { return pos >= tokens.size(); }
    size_t remaining() const { return tokens.size() - pos; }
    //! True when the token `ahead` places after the front exists and equals `text`.
    bool is(std::string_view text, size_t ahead = 0) const {
        return pos + ahead < tokens.size() && tokens.is(pos + ahead, text);
    }
    //! The index in the line of the token `ahead` places after the front.
    size_t lineIndex(size_t ahead = 0) const { return tokens.dropped() + pos + ahead; }
    //! The front token. Requires !atEnd().
    std::string_view front() const { return tokens[pos]; }
    //! Consumes the front token and gives it. Requires !atEnd().
    std::string_view take() { return tokens[pos++]; }
    //! Consumes n tokens. Requires remaining() >= n.
    void skip(size_t n = 1) { pos += n; }
    //! Drops the consumed tokens from the list, which then holds the tokens
    //! not consumed, in order, and gives it; the cursor is spent afterwards.
    TokenList& rest() {
        tokens.dropFront(pos);
        pos = 0;
        return tokens;
    }

  private:
    TokenList& tokens;
    size_t pos = 0;
};

//! Ends a statement at the cursor's front token, which names no table: the
//! lookup's message, without a line end; `nameLeftOut` when the token is the
//! word that follows the name, so that the name is missing. The cursor's list
//! is left holding the tokens not consumed, that name first.
inline Outcome failMissingTable(TokenCursor& cursor, bool nameLeftOut = false) {
    Failure why(nameLeftOut ? Failure::Kind::nameMissing : Failure::Kind::missingTable,
                tableNotFoundMessage, cursor.lineIndex(), "a table name");
    cursor.rest();
    return Outcome::failed(std::move(why));
}

//! Ends a statement with a syntax error at token `at` of the line: the
//! message (a line end is added), that index and what the statement wanted
//! there, of the kind given (a plain syntax error by default). The cursor's
//! list is left holding the tokens not consumed.
inline Outcome failAt(TokenCursor& cursor, std::string_view message, std::string_view expected,
                      size_t at, Failure::Kind kind = Failure::Kind::syntax) {
    Failure why(kind);
    why.message.reserve(message.size() + 1);
    why.message += message;
    why.message += '\n';
    why.token = at;
    why.expected = expected;
    cursor.rest();
    return Outcome::failed(std::move(why));
}

//! As failAt, at the cursor's front token, or the token `ahead` places after it.
inline Outcome fail(TokenCursor& cursor, std::string_view message, std::string_view expected,
                    size_t ahead = 0) {
    return failAt(cursor, message, expected, cursor.lineIndex(ahead));
}
