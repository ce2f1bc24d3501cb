// TokenCursor: reads a handler's argument list from the front.
//
// Consumed tokens are only skipped over, never erased one by one, so a
// statement costs time linear in its length. Every access is checked against
// the end of the list, so no handler reads past it. Tokens are handed out as
// views into the line, valid as long as the line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>
#include <utility>

#include "statements/Outcome.h"
#include "statements/Session.h"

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

//! Writes a handler's message and a line feed to the session's stream, and
//! gives back the cursor's list, holding the tokens it has not consumed.
inline TokenList& fail(TokenCursor& cursor, Session& session, std::string_view message) {
    session.out() << message << '\n';
    return cursor.rest();
}
