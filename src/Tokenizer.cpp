#include "Tokenizer.h"

#include <algorithm>
#include <string>

namespace {

// Blank, or one of tab, line feed, vertical tab, form feed and carriage
// return, which are the consecutive codes 9 to 13. Computed without a
// branch, as the tokenizer tests every character of every line.
bool isWhiteSpace(char c) {
    const bool blank = c == ' ';
    const bool control = static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
    return static_cast<bool>(static_cast<unsigned>(blank) | static_cast<unsigned>(control));
}

}  // namespace

TokenList splitTokens(std::string_view line) {
    const char* const text = line.data();
    const size_t n = line.size();
    // Room for the tokens of a usual statement from the start; a line of n
    // characters holds at most (n + 1) / 2 tokens.
    TokenList tokens;
    tokens.reserve(std::min<size_t>(16, (n + 1) / 2));
    size_t i = 0;
    while (i < n) {
        while (i < n && isWhiteSpace(text[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < n && !isWhiteSpace(text[i])) {
            ++i;
        }
        if (i > start) {
            tokens.emplace_back(text + start, i - start);
        }
    }
    return tokens;
}

TokenList tokenize(std::string_view line, std::ostream& out) {
    TokenList tokens = splitTokens(line);
    // The echo is assembled first and written in one piece; it starts as
    // blanks of its final length, so only the text is copied in.
    constexpr std::string_view prefix = "TokenList: ";
    size_t length = prefix.size() + 1;
    for (const std::string& token : tokens) {
        length += token.size() + 2;
    }
    std::string echo(length, ' ');
    char* next = std::copy(prefix.begin(), prefix.end(), echo.data());
    for (const std::string& token : tokens) {
        next = std::copy(token.begin(), token.end(), next) + 2;
    }
    *next = '\n';
    out.write(echo.data(), static_cast<std::streamsize>(echo.size()));
    return tokens;
}

void writeTokenList(std::string_view before, const TokenList& tokens, std::ostream& out) {
    constexpr std::string_view heading = "TokenList: \n";
    size_t length = before.size() + heading.size();
    for (const std::string& token : tokens) {
        length += token.size() + 1;
    }
    std::string text;
    text.reserve(length);
    text += before;
    text += heading;
    for (const std::string& token : tokens) {
        text += token;
        text += '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void displayTokenList(const TokenList& tokens, std::ostream& out) {
    writeTokenList("", tokens, out);
}
