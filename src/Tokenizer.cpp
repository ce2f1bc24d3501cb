#include "Tokenizer.h"

#include <algorithm>

#include "StreamWriter.h"

namespace {

constexpr std::string_view echoPrefix = "TokenList: ";

// Adds each token of the line to `tokens`, handing every character of a
// token to `copy.character` as it is read and then the whole token to
// `copy.token`. The list is sized once: a line of up to
// TokenList::inlineCapacity tokens needs no room beyond the list's own, and
// a longer one is counted before it grows, so even a line of millions of
// tokens takes one allocation of the exact size.
template <typename Copy>
void split(std::string_view line, TokenList& tokens, Copy& copy) {
    const char* const text = line.data();
    const size_t n = line.size();
    size_t i = 0;
    while (i < n) {
        while (i < n && isWhiteSpace(text[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < n && !isWhiteSpace(text[i])) {
            copy.character(text[i]);
            ++i;
        }
        if (i == start) {
            break;
        }
        if (tokens.size() == TokenList::inlineCapacity) {
            size_t more = 1;
            for (size_t j = i; j < n; ++j) {
                more += static_cast<size_t>(isWhiteSpace(text[j - 1])) &
                        static_cast<size_t>(!isWhiteSpace(text[j]));
            }
            tokens.reserve(tokens.size() + more);
        }
        tokens.add(start, i - start);
        copy.token(text + start, i - start);
    }
}

struct NoCopy {
    void character(char) {}
    void token(const char*, size_t) {}
};

// Writes the echo straight into room that holds all of it.
struct EchoInPlace {
    char* at;
    void character(char c) { *at++ = c; }
    void token(const char*, size_t) {
        at[0] = ' ';
        at[1] = ' ';
        at += 2;
    }
};

}  // namespace

TokenList splitTokens(std::string_view line) {
    TokenList tokens(line);
    NoCopy none;
    split(line, tokens, none);
    return tokens;
}

TokenList tokenize(std::string_view line, std::ostream& out) {
    TokenList tokens(line);
    tokenize(line, out, tokens);
    return tokens;
}

void tokenize(std::string_view line, std::ostream& out, TokenList& tokens) {
    StreamWriter writer(out);
    // The echo holds the prefix, at most every character of the line, two
    // blanks for each token (one token for every two characters at most, and
    // one more) and the line feed.
    constexpr size_t roomyLine = 1024;
    const size_t most = echoPrefix.size() + 2 * line.size() + 3;
    if (char* room = line.size() <= roomyLine ? writer.room(most) : nullptr) {
        EchoInPlace echo{std::copy(echoPrefix.begin(), echoPrefix.end(), room)};
        split(line, tokens, echo);
        *echo.at++ = '\n';
        writer.done(echo.at);
    } else {
        // Split first: the list's one allocation is made before any of the
        // echo is written, so a line that runs out of memory echoes nothing.
        NoCopy none;
        split(line, tokens, none);
        writer.append(echoPrefix);
        for (std::string_view token : tokens) {
            writer.append(token);
            writer.append("  ");
        }
        writer.append('\n');
    }
}

void writeTokenList(std::string_view before, const TokenList& tokens, std::ostream& out) {
    StreamWriter writer(out);
    writer.append(before);
    writer.append("TokenList: \n");
    for (std::string_view token : tokens) {
        writer.append(token);
        writer.append('\n');
    }
}

void displayTokenList(const TokenList& tokens, std::ostream& out) {
    writeTokenList("", tokens, out);
}
