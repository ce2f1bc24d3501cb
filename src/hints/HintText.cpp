/*
 * Builds the phrases a hint is worded with and measures how near a typed word lies to a known one.
 * Tokens reach the text through shortened, directly or by way of quoted, so that one huge token
 * cannot swamp a hint. Both searches for a likely meaning rest on editDistance, whose limit lets
 * it give up early on words too far apart. Nothing is kept between calls.
 */
#include "hints/HintText.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "language/Grammar.h"
#include "storage/Keywords.h"

namespace {

// How many bytes of a long token a hint shows.
constexpr size_t longestShown = 40;

}  // namespace

std::string shortened(std::string_view token) {
    if (token.size() <= longestShown) {
        return std::string(token);
    }
    // A byte 10xxxxxx continues the character before it.
    size_t cut = longestShown;
    // Steps back while the first byte left out continues a character: with a two-byte character at
    // bytes 39 and 40, the cut moves from 40 to 39 and drops it whole. The index is in range, as
    // the token is longer than 40 bytes here.
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string text(token.substr(0, cut));
    text += "...";
    return text;
}

std::string quoted(std::string_view token) {
    const char quote = token.find('"') == std::string_view::npos ? '"' : '\'';
    std::string text(1, quote);
    text += shortened(token);
    text += quote;
    return text;
}

bool tokenAt(const TokenList& line, size_t k, std::string_view& token) {
    // k counts from the start of the line, with the dropped tokens included.
    if (k >= line.dropped() + line.size()) {
        return false;
    }
    token = line.ofLine(k);
    return true;
}

std::string found(const TokenList& line, size_t k) {
    std::string_view token;
    return tokenAt(line, k, token) ? "found " + quoted(token) : "found the end of the line";
}

std::string before(const TokenList& line, size_t k) {
    constexpr size_t shown = 10;
    std::string text;
    const size_t end = std::min(k, line.dropped() + line.size());
    for (size_t i = 0; i < end; ++i) {
        // Runs once at most, after the first token. With 12 tokens before k, i jumps from 1 to 3,
        // so token 0 and tokens 3 to 11 are shown, ten in all.
        if (end > shown && i == 1) {
            text += " ...";
            i = end - (shown - 1);
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += shortened(line.ofLine(i));
    }
    return text;
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // toupper is undefined for a negative char, hence the cast to unsigned.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string listed(const std::vector<std::string>& names) {
    constexpr size_t shown = 8;
    std::string text;
    for (size_t i = 0; i < names.size() && i < shown; ++i) {
        text += i == 0 ? "" : ", ";
        text += names[i];
    }
    if (names.size() > shown) {
        text += " and " + std::to_string(names.size() - shown) + " more";
    }
    return text;
}

std::string counted(size_t count, std::string_view noun) {
    std::string text = std::to_string(count);
    text += ' ';
    text += noun;
    if (count != 1) {
        text += 's';
    }
    return text;
}

std::string_view nearestKeyword(std::string_view token) {
    const std::string word = upper(token);
    std::string_view nearest;
    // One more than the edits allowed. Only a smaller distance replaces the nearest, so the
    // earlier statement wins a tie.
    size_t best = 3;
    const auto consider = [&](std::string_view candidate) {
        const size_t distance = word == candidate ? 0 : editDistance(word, candidate, best - 1);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    };
    for (const Statement& statement : statements()) {
        consider(statement.keyword);
    }
    consider(keyword::help);  // a person at a terminal may ask for it
    return nearest;
}

size_t nameDistance(std::string_view typed, std::string_view candidate) {
    const std::string wanted = upper(typed);
    const std::string name = upper(candidate);
    if (wanted == name) {
        return 0;
    }
    if (!wanted.empty() && name.starts_with(wanted)) {
        return 1;
    }
    // For "yr" in "year", y is found at 0 and r, sought from 1, at 3. Moving past each match keeps
    // one letter from serving twice.
    if (wanted.size() >= 2 && !name.empty() && wanted.front() == name.front()) {
        size_t at = 0;  // where the next typed letter is looked for
        for (const char letter : wanted) {
            at = name.find(letter, at);
            if (at == std::string::npos) {
                break;
            }
            ++at;
        }
        if (at != std::string::npos) {
            return 2;
        }
    }
    constexpr size_t editsAllowed = 2;
    const size_t edits = editDistance(typed, candidate, editsAllowed);
    return edits <= editsAllowed ? 3 + edits : farName;
}

size_t editDistance(std::string_view a, std::string_view b, size_t limit) {
    const size_t longer = std::max(a.size(), b.size());
    const size_t shorter = std::min(a.size(), b.size());
    // Each edit changes the length by one at most, so the difference in length is a lower bound.
    if (longer - shorter > limit) {
        return limit + 1;
    }
    // One row of the table of distances between prefixes at a time.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value at j - 1, which the loop overwrites before it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        size_t smallest = row[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] =
                std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1U : 0U)});
            diagonal = above;
            smallest = std::min(smallest, row[j]);
        }
        // The least value of a row never falls in later rows, so the result could not come back
        // within the limit.
        if (smallest > limit) {
            return limit + 1;
        }
    }
    return std::min(row[b.size()], limit + 1);
}
