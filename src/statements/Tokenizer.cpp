#include "statements/Tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io/OutputChannel.h"
#include "io/ShortCopy.h"

namespace {

constexpr std::string_view echoPrefix = "TokenList: ";

// Bit j is set when character j of the `count` (at most 64) at `at` is white
// space; the bits past `count` are set too. Sixteen characters are tested at
// once where the processor allows it.
uint64_t whiteSpaceBits(const char* at, size_t count) {
    uint64_t bits = 0;
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i controlSpan = _mm_set1_epi8('\r' - '\t');
    for (; j + 16 <= count; j += 16) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j));
        // Tab to carriage return: c - '\t', taken unsigned, is at most '\r' - '\t'.
        const __m128i fromTab = _mm_sub_epi8(chars, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, controlSpan), fromTab);
        const __m128i white = _mm_or_si128(_mm_cmpeq_epi8(chars, blank), control);
        bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(white))) << j;
    }
#endif
    for (; j < count; ++j) {
        bits |= static_cast<uint64_t>(isWhiteSpace(at[j])) << j;
    }
    return count < 64 ? bits | (~uint64_t{0} << count) : bits;
}

// Calls onToken(start, length) for each token of the line, in order. The
// line is read 64 characters at a time: from the white-space bits of each
// stretch, a token starts where a clear bit follows a set one and ends where
// a set bit follows a clear one.
template <typename OnToken>
void forEachToken(std::string_view line, OnToken&& onToken) {
    const char* const text = line.data();
    const size_t n = line.size();
    bool inToken = false;  // a token runs on from the stretch before
    size_t start = 0;
    for (size_t base = 0; base < n; base += 64) {
        const uint64_t white = whiteSpaceBits(text + base, std::min<size_t>(64, n - base));
        const uint64_t before = (white << 1) | static_cast<uint64_t>(!inToken);
        uint64_t starts = ~white & before;
        uint64_t ends = white & ~before;
        // Starts and ends alternate, so taking the lowest of the one looked
        // for each time keeps them in order.
        for (;;) {
            if (!inToken) {
                if (starts == 0) {
                    break;
                }
                start = base + static_cast<size_t>(std::countr_zero(starts));
                starts &= starts - 1;
                inToken = true;
            } else {
                if (ends == 0) {
                    break;
                }
                const size_t end = base + static_cast<size_t>(std::countr_zero(ends));
                ends &= ends - 1;
                inToken = false;
                onToken(start, end - start);
            }
        }
    }
    if (inToken) {
        onToken(start, n - start);
    }
}

size_t countTokens(std::string_view line) {
    size_t count = 0;
    forEachToken(line, [&count](size_t, size_t) { ++count; });
    return count;
}

// The most tokens `rest` of a line can hold: one for every two characters
// (a token and its white space), and one more.
size_t mostTokens(std::string_view rest) {
    return rest.size() / 2 + 1;
}

// Lines whose remaining tokens are sized by mostTokens instead of being
// counted: a list of this many is 5 bytes a token, at most 320 KiB.
constexpr size_t boundedTokens = size_t{1} << 16;

// Adds each token of the line to `tokens`, and hands it to `copy.token`. The
// list is sized once: a line of up to TokenList::inlineCapacity tokens needs
// no room beyond the list's own. A longer one that is short enough (a wide
// INSERT INTO row) gets room for the most tokens its rest can hold, without
// a second scan of the line; any other is counted before it grows, so even a
// line of millions of tokens takes one allocation of the exact size.
template <typename Copy>
void split(std::string_view line, TokenList& tokens, Copy& copy) {
    forEachToken(line, [&](size_t start, size_t length) {
        if (tokens.full()) {
            const std::string_view rest = line.substr(start);
            const size_t most = mostTokens(rest);
            tokens.reserve(tokens.size() + (most <= boundedTokens ? most : countTokens(rest)));
        }
        tokens.add(start, length);
        copy.token(line.data() + start, length);
    });
}

struct NoCopy {
    void token(const char* /*text*/, size_t /*length*/) {}
};

// Writes the echo straight into room that holds all of it and 16 bytes
// more: each token and two blanks. A short token is copied as a whole 16
// bytes, a copy of fixed size that costs no call, when the line reaches that
// far; the blanks and the next token then overwrite what it copied past the
// token.
struct EchoInPlace {
    static constexpr size_t wholeCopy = 16;
    EchoInPlace(char* room, std::string_view line)
        : at(room),
          lastWholeCopy(line.size() >= wholeCopy
                            ? reinterpret_cast<uintptr_t>(line.data()) + line.size() - wholeCopy
                            : 0) {}
    void token(const char* text, size_t length) {
        if (length <= wholeCopy && reinterpret_cast<uintptr_t>(text) <= lastWholeCopy) {
            std::memcpy(at, text, wholeCopy);
        } else {
            copyShort(at, text, length);
        }
        at[length] = ' ';
        at[length + 1] = ' ';
        at += length + 2;
    }
    char* at;
    uintptr_t lastWholeCopy;  //!< the last address of the line 16 bytes can be read from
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
    // one more) and the line feed. When the stream's buffer has room for all
    // of that, the line is split and echoed in one pass: the echo counts only
    // once it is whole, so a line that runs out of memory echoes nothing.
    const size_t most = echoPrefix.size() + 2 * line.size() + 3;
    if (char* room = writer.room(most + EchoInPlace::wholeCopy)) {
        EchoInPlace echo(std::copy(echoPrefix.begin(), echoPrefix.end(), room), line);
        split(line, tokens, echo);
        *echo.at++ = '\n';
        writer.done(echo.at);
        return;
    }
    // Longer: split first, so that the list's one allocation is made before
    // any of the echo is written, then echo the tokens into the buffer a
    // buffer's worth at a time. A token longer than what the buffer offers
    // is handed over from the line itself.
    NoCopy none;
    split(line, tokens, none);
    writer.append(echoPrefix);
    size_t k = 0;
    while (k < tokens.size()) {
        const std::string_view first = tokens[k];
        char* room = writer.room(first.size() + 2 + EchoInPlace::wholeCopy);
        if (room == nullptr) {
            writer.append(first);
            writer.append("  ");
            ++k;
            continue;
        }
        char* const roomEnd = writer.roomEnd();
        EchoInPlace echo(room, line);
        for (; k < tokens.size(); ++k) {
            const std::string_view token = tokens[k];
            if (token.size() + 2 + EchoInPlace::wholeCopy >
                static_cast<size_t>(roomEnd - echo.at)) {
                break;
            }
            echo.token(token.data(), token.size());
        }
        writer.done(echo.at);
    }
    writer.append('\n');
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
