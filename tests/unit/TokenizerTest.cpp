// The tokenizer against a plain character-by-character splitter: white space
// of every kind, tokens across the 16- and 64-character blocks it reads at
// once, long tokens, lists past the inline capacity, and the echo it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/OutputSink.h"
#include "language/Tokenizer.h"

namespace {

using Words = std::vector<std::string>;

bool plainWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Words reference(std::string_view line) {
    Words words;
    std::string word;
    for (char c : line) {
        if (plainWhiteSpace(c)) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// True when the line's white space is blanks alone.
bool blanksOnly(std::string_view line) {
    for (char c : line) {
        if (plainWhiteSpace(c) && c != ' ') {
            return false;
        }
    }
    return true;
}

Words wordsOf(const TokenList& tokens) {
    Words words;
    for (std::string_view token : tokens) {
        words.emplace_back(token);
    }
    return words;
}

// Lines whose token edges fall on every side of 16 and 64 characters, and on
// the characters next to the white-space codes.
std::vector<std::string> edgeLines() {
    std::vector<std::string> lines = {
        "",
        " \t\n\v\f\r",
        "a",
        std::string("x\0y \x08\x0e\x1f!\x7f\x80\x89\xff z", 14),
        "  lead and trail  ",
        std::string(300, 'L') + " short " + std::string(255, 'M') + "\t" + std::string(254, 'N'),
    };
    for (const size_t at : {15U, 16U, 17U, 63U, 64U, 65U, 127U, 128U, 129U}) {
        lines.push_back(std::string(at, 'a') + " b");
        lines.push_back(std::string(at - 1, ' ') + "cd" + std::string(at, 'e'));
        lines.push_back(std::string(at, 'f'));
    }
    std::string many;
    for (int i = 0; i < 200; ++i) {
        many += std::to_string(i) + (i % 3 == 0 ? "\t" : " ");
    }
    lines.push_back(many);
    return lines;
}

TEST(Tokenizer, SplitsAsAPlainSplitterWould) {
    for (const std::string& line : edgeLines()) {
        const TokenList tokens = splitTokens(line);
        EXPECT_EQ(wordsOf(tokens), reference(line)) << '"' << line << '"';
        EXPECT_EQ(tokens.blanksOnly(), blanksOnly(line)) << '"' << line << '"';
    }
    // Lines drawn from a small alphabet of white space and other bytes.
    const char alphabet[] = {'a',  'b',  ' ',  '\t',   '\n',   '\v',
                             '\f', '\r', '\0', '\x08', '\x0e', '\xff'};
    uint32_t state = 12345;
    for (int n = 0; n < 2000; ++n) {
        std::string line;
        const auto length = static_cast<size_t>(n % 300);
        // Every other line of letters and blanks alone, half of those with
        // one other white space character somewhere.
        const size_t kinds = n % 2 == 0 ? sizeof alphabet : 3;
        for (size_t i = 0; i < length; ++i) {
            state = state * 1103515245 + 12345;
            line += alphabet[(state >> 16) % kinds];
        }
        if (n % 4 == 1 && length > 0) {
            line[(state >> 8) % length] = '\r';
        }
        const TokenList tokens = splitTokens(line);
        ASSERT_EQ(wordsOf(tokens), reference(line)) << "line " << n;
        ASSERT_EQ(tokens.blanksOnly(), blanksOnly(line)) << "line " << n;
    }
}

TEST(Tokenizer, EchoesEachTokenFollowedByTwoBlanks) {
    // Short lines are echoed in place in the stream's buffer, long ones
    // token by token: both must write the same.
    std::vector<std::string> lines = edgeLines();
    lines.push_back(std::string(1500, 'x') + " y");
    lines.push_back(std::string(2000, ' ') + "z");
    for (const std::string& line : lines) {
        std::string expected = "TokenList: ";
        for (const std::string& word : reference(line)) {
            expected += word + "  ";
        }
        expected += '\n';
        // In place in a buffer that holds the echo, token by token in one that does not.
        for (const size_t bufferSize : {size_t{1} << 16, size_t{64}}) {
            StringSink out(bufferSize);
            const TokenList tokens = tokenize(line, out);
            EXPECT_EQ(out.str(), expected) << '"' << line << "\", buffer " << bufferSize;
            EXPECT_EQ(wordsOf(tokens), reference(line));
        }
    }
}

TEST(TokenList, CopiesMovesAndDropsKeepTheTokens) {
    // Short tokens, a list past the inline capacity, and long tokens whose
    // lengths the list keeps apart.
    const std::string longTokens = std::string(300, 'L') + " x " + std::string(256, 'M') + " y";
    for (const std::string& line : {std::string("a bb ccc"), edgeLines().back(), longTokens}) {
        TokenList tokens = splitTokens(line);
        const Words all = reference(line);
        const TokenList copy = tokens;
        tokens.dropFront(2);
        EXPECT_EQ(wordsOf(copy), all);
        const TokenList moved = std::move(tokens);
        EXPECT_EQ(wordsOf(moved), Words(all.begin() + 2, all.end()));
        TokenList assigned;
        assigned = copy;
        EXPECT_EQ(wordsOf(assigned), all);
        EXPECT_TRUE(assigned.is(1, all[1]));
        EXPECT_FALSE(assigned.is(1, all[1] + "x"));
        TokenList moveAssigned;
        moveAssigned = std::move(assigned);
        EXPECT_EQ(wordsOf(moveAssigned), all);
    }
}

}  // namespace
