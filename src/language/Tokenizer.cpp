#include "language/Tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(DBSHELL_PLAIN)
#include <emmintrin.h>
#define DBSHELL_TOKENIZER_SSE2 1
#endif

namespace {

constexpr std::string_view echoPrefix = "TokenList: ";

// Bit j is set when character j of the `count` (at most 64) at `at` is white
// space; the bits past `count` are set too. `others` gets a bit set when
// any of the characters is white space other than a blank. `before`
// characters of the line come before `at`. Sixteen characters are tested at
// once where the processor allows it (a build with DBSHELL_PLAIN tests each
// alone): the 1,000,000-row replay takes 23% fewer instructions (663 to 509
// million for 200,000 rows) and 15% less time. The last few of a line at
// least 16 long are tested with the characters before them, sixteen at once
// again: 5.1% fewer instructions (485 to 460 million; the plain form tests
// each).
uint64_t whiteSpaceBits(const char* at, size_t count, size_t before, uint64_t& others) {
    uint64_t bits = 0;
    size_t j = 0;
#if defined(DBSHELL_TOKENIZER_SSE2)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i controlSpan = _mm_set1_epi8('\r' - '\t');
    __m128i controls = _mm_setzero_si128();
    // The white space among the 16 characters at `from`, and the other white space there.
    auto test = [&](const char* from) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        // Tab to carriage return: c - '\t', taken unsigned, is at most '\r' - '\t'.
        const __m128i fromTab = _mm_sub_epi8(chars, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, controlSpan), fromTab);
        controls = _mm_or_si128(controls, control);
        const __m128i white = _mm_or_si128(_mm_cmpeq_epi8(chars, blank), control);
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(white)));
    };
    for (; j + 16 <= count; j += 16) {
        bits |= test(at + j) << j;
    }
    if (j < count && before + count >= 16) {
        // The 16 characters that end with the last: those tested already
        // again, shifted out.
        bits |= (test(at + count - 16) >> (16 - (count - j))) << j;
        j = count;
    }
    others |= static_cast<uint64_t>(_mm_movemask_epi8(controls));
#else
    static_cast<void>(before);
#endif
    for (; j < count; ++j) {
        const bool white = isWhiteSpace(at[j]);
        bits |= static_cast<uint64_t>(white) << j;
        others |= static_cast<uint64_t>(white && at[j] != ' ');
    }
    return count < 64 ? bits | (~uint64_t{0} << count) : bits;
}

// Calls onBlock(base, starts, ends) for each block of 64 characters of
// the line, starting at `base`, from the block's white-space bits: bit j
// of `starts` is set where a token starts at base + j (a clear bit after a
// set one, or at the start of the line), bit j of `ends` where a token ends
// (a set bit after a clear one). The bits past the end of the line count as
// set, so the last token ends within the last block unless that block is
// a whole 64 characters. Gives true when the line's white space is blanks
// alone.
template <typename OnBlock>
bool forEachBlock(std::string_view line, OnBlock&& onBlock) {
    const char* const text = line.data();
    const size_t n = line.size();
    bool inToken = false;  // the block before ends inside a token
    uint64_t others = 0;
    for (size_t base = 0; base < n; base += 64) {
        const uint64_t white =
            whiteSpaceBits(text + base, std::min<size_t>(64, n - base), base, others);
        const uint64_t before = (white << 1) | static_cast<uint64_t>(!inToken);
        onBlock(base, ~white & before, white & ~before);
        inToken = (white >> 63) == 0;
    }
    return others == 0;
}

// Calls onToken(start, length, within) for each token of the line, in order,
// `within` true for a token that lies within one block of 64 characters
// (shorter than 64), after onBlock(base, most) for each block, with the most
// tokens onToken is called for in it: those that start in it, and one that
// started before it and runs on into it. Starts and ends alternate, so the
// lowest end left closes the token that started last. Gives true when the
// line's white space is blanks alone.
template <typename OnBlock, typename OnToken>
bool forEachToken(std::string_view line, OnBlock&& onBlock, OnToken&& onToken) {
    size_t start = 0;
    bool open = false;  // a token that started in an earlier block has not ended
    const bool blanksOnly = forEachBlock(line, [&](size_t base, uint64_t starts, uint64_t ends) {
        onBlock(base, static_cast<size_t>(std::popcount(starts)) + static_cast<size_t>(open));
        if (open) {
            if (ends == 0) {
                return;  // it runs through the whole block
            }
            onToken(start, base + static_cast<size_t>(std::countr_zero(ends)) - start, false);
            ends &= ends - 1;
            open = false;
        }
        while (starts != 0) {
            start = base + static_cast<size_t>(std::countr_zero(starts));
            starts &= starts - 1;
            if (ends == 0) {
                open = true;
                return;
            }
            onToken(start, base + static_cast<size_t>(std::countr_zero(ends)) - start, true);
            ends &= ends - 1;
        }
    });
    if (open) {
        onToken(start, line.size() - start, false);
    }
    return blanksOnly;
}

// The tokens that start in the line.
size_t countTokens(std::string_view line) {
    size_t count = 0;
    forEachBlock(line, [&count](size_t, uint64_t starts, uint64_t) {
        count += static_cast<size_t>(std::popcount(starts));
    });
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

// Adds each token of the line to `tokens`, and hands it to `copy.token`, and
// notes whether the line's white space is blanks alone. The
// capacity is checked once a block, and the list is sized once: a line of up
// to TokenList::inlineCapacity tokens needs no capacity beyond the list's own. A
// longer one that is short enough (a wide INSERT INTO row) gets capacity for the
// most tokens its rest can hold, without a second scan of the line; any
// other is counted before it grows, so even a line of millions of tokens
// takes one allocation of about the exact size.
template <typename Copy>
void split(std::string_view line, TokenList& tokens, Copy& copy) {
    const bool blanksOnly = forEachToken(
        line,
        [&](size_t base, size_t most) {
            if (tokens.spareCapacity() < most) {
                // One more for a token that started before `rest` and runs
                // on into it, which `rest` may not show as one.
                const std::string_view rest = line.substr(base);
                const size_t bound = mostTokens(rest);
                tokens.reserve(tokens.size() + 1 +
                               (bound <= boundedTokens ? bound : countTokens(rest)));
            }
        },
        [&](size_t start, size_t length, bool within) {
            if (within) {
                tokens.addShort(start, length);
            } else {
                tokens.add(start, length);
            }
            copy.token(line.data() + start, length);
        });
    tokens.setBlanksOnly(blanksOnly);
}

struct NoCopy {
    void token(const char* /*text*/, size_t /*length*/) {}
};

// Writes the echo straight into space that holds all of it: each token and
// two blanks.
struct EchoInPlace {
    explicit EchoInPlace(char* start) : at(start) {}
    void token(const char* text, size_t length) {
        std::memcpy(at, text, length);
        std::memcpy(at + length, "  ", 2);
        at += length + 2;
    }
    char* at;
};

}  // namespace

TokenList splitTokens(std::string_view line) {
    TokenList tokens(line);
    NoCopy none;
    split(line, tokens, none);
    return tokens;
}

TokenList tokenize(std::string_view line, OutputSink& out) {
    TokenList tokens(line);
    tokenize(line, out, tokens);
    return tokens;
}

void tokenize(std::string_view line, OutputSink& writer, TokenList& tokens) {
    // The echo holds the prefix, at most every character of the line, two
    // blanks for each token (one token for every two characters at most, and
    // one more) and the line feed. When the stream's buffer has space for all
    // of that, the line is split and echoed in one pass: the echo counts only
    // once it is whole, so a line that runs out of memory echoes nothing.
    const size_t most = echoPrefix.size() + 2 * line.size() + 3;
    if (char* space = writer.space(most)) {
        EchoInPlace echo(std::copy(echoPrefix.begin(), echoPrefix.end(), space));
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
        char* space = writer.space(first.size() + 2);
        if (space == nullptr) {
            writer.append(first);
            writer.append("  ");
            ++k;
            continue;
        }
        char* const spaceEnd = writer.spaceEnd();
        EchoInPlace echo(space);
        for (; k < tokens.size(); ++k) {
            const std::string_view token = tokens[k];
            if (token.size() + 2 > static_cast<size_t>(spaceEnd - echo.at)) {
                break;
            }
            echo.token(token.data(), token.size());
        }
        writer.done(echo.at);
    }
    writer.append('\n');
}

void writeTokenList(std::string_view before, const TokenList& tokens, OutputSink& writer) {
    writer.append(before);
    writer.append("TokenList: \n");
    for (std::string_view token : tokens) {
        writer.append(token);
        writer.append('\n');
    }
}

void displayTokenList(const TokenList& tokens, OutputSink& out) {
    writeTokenList("", tokens, out);
}
