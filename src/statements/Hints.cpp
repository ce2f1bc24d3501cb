/*
 * Turns a failure and the line it happened in into a one-line hint for the person typing. hintFor
 * picks a builder by the failure's kind, and the builders assemble their text from the shared
 * pieces quoted, found and before; failures inside a query go on to queryHint. Token positions
 * count from the start of the line, keyword included, so the code adds dropped() to size() for the
 * line's length and reads tokens with ofLine, whatever the handler has consumed. Near misses in
 * keywords and table names are found with editDistance, which gives up early once its limit is
 * passed.
 */
#include "statements/Hints.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Keywords.h"
#include "statements/Grammar.h"
#include "statements/HintText.h"
#include "statements/QueryHints.h"

namespace {

// How many bytes of a long token a hint shows.
constexpr size_t longestShown = 40;

// A token as a hint shows it: whole, or when longer than longestShown bytes,
// its first ones and "...", cut before a UTF-8 character that would not fit
// whole (a byte 10xxxxxx continues the character before it).
std::string shortened(std::string_view token) {
    if (token.size() <= longestShown) {
        return std::string(token);
    }
    size_t cut = longestShown;
    // token[cut] is the first byte left out. If it continues a character, that character began
    // earlier and must go as a whole: with a three-byte character at bytes 39 to 41, cut goes from
    // 40 to 39 and the text keeps 39 bytes.
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string text(token.substr(0, cut));
    text += "...";
    return text;
}

}  // namespace

std::string quoted(std::string_view token) {
    // The whole token is searched, so a double quote beyond the part shown also selects single
    // quotes.
    const char quote = token.find('"') == std::string_view::npos ? '"' : '\'';
    std::string text(1, quote);
    text += shortened(token);
    text += quote;
    return text;
}

bool tokenAt(const TokenList& line, size_t k, std::string_view& token) {
    // On false, token is left as it was; missingTableHint relies on this to keep an empty name.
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
        // Keeps ten tokens of a longer start. With end = 15, token 0 is written, then i jumps from
        // 1 to 6 and tokens 6 to 14 follow the dots.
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
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

namespace {

// Words a person may type to leave, from other shells.
bool isLeaveWord(std::string_view token) {
    const std::string word = upper(token);
    return word == keyword::exit || word == "QUIT" || word == ".QUIT" || word == "\\Q" ||
           word == ".EXIT";
}

constexpr std::string_view leaveHint = "EXIT ; or Ctrl-D leaves the shell";

// The statement keyword `token` most likely stands for: the same word in
// another case, or one within two edits; empty when none is close.
std::string_view nearestKeyword(std::string_view token) {
    const std::string word = upper(token);
    std::string_view nearest;
    // One more than the two edits allowed. Each closer candidate lowers best, and so the limit for
    // the next; on a tie the earlier one stays. "SHWO" is two edits from SHOW, so SHOW is
    // suggested. Once best is 0 nothing can be smaller, so a match in another case is kept.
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

std::string unknownStatementHint(const TokenList& line) {
    const std::string_view first = line.ofLine(0);
    // Tested first, or "exit" would be answered as a keyword in the wrong case.
    if (isLeaveWord(first)) {
        return std::string(leaveHint);
    }
    if (std::string query = sqlHabitHint(line); !query.empty()) {
        return query;
    }
    const std::string_view nearest = nearestKeyword(first);
    if (!nearest.empty()) {
        const std::string_view why = upper(first) == nearest ? "keywords are upper case: " : "";
        return "no statement begins with " + quoted(first) + "; " + std::string(why) +
               "did you mean " + std::string(nearest) + "?";
    }
    return "no statement begins with " + quoted(first) + "; HELP ; lists the statements";
}

std::string missingSemicolonHint(const TokenList& line) {
    const size_t count = line.dropped() + line.size();
    // Needs at least one token; dispatchStatement returns before this failure can arise on an
    // empty line.
    const std::string_view last = line.ofLine(count - 1);
    if (count == 1 && isLeaveWord(last)) {
        return std::string(leaveHint);
    }
    // The semicolon is stuck to the last word: for "SHOW t;" before gives "SHOW", then "t" and "
    // ;" are added, and the hint shows "SHOW t ;".
    if (last.size() > 1 && last.back() == ';') {
        std::string mended = before(line, count - 1);
        mended += mended.empty() ? "" : " ";
        mended += last.substr(0, last.size() - 1);
        return "; is a token of its own: write a blank before it, as in " + quoted(mended + " ;");
    }
    return "a statement ends with ; as a token of its own, after a blank: " +
           quoted(before(line, count) + " ;");
}

// A quoted value holding a blank is split by the blank into two tokens: one
// that opens a quote it does not close, and one that closes a quote it did
// not open. Gives the index of the first of such a pair among tokens
// [from, to], or 0 when there is none.
size_t splitQuoteAt(const TokenList& line, size_t from, size_t to) {
    const size_t count = line.dropped() + line.size();
    for (size_t k = from; k < to && k + 1 < count; ++k) {
        const std::string_view opens = line.ofLine(k);
        const std::string_view closes = line.ofLine(k + 1);
        // The value "Big Rex" arrives as the tokens "Big and Rex", the first with only its opening
        // quote and the second with only its closing one. A token that is a single quote mark
        // counts as opening, although it also ends in one. Returning 0 for none works because the
        // caller searches from 6.
        if (opens.front() == '"' && (opens.size() == 1 || opens.back() != '"') &&
            closes.front() != '"' && closes.back() == '"') {
            return k;
        }
    }
    return 0;
}

std::string valueHint(const Failure& failure, const TokenList& line) {
    // The values start after INSERT INTO name VALUES FROM (.
    constexpr size_t firstValue = 6;
    // Looked for before the kind of failure, because a split value shifts those after it by one
    // column, and the mismatch reported may be only a result of that. The + 1 lets the pair begin
    // at the failing token itself.
    const size_t split = splitQuoteAt(line, firstValue, failure.token + 1);
    if (split != 0) {
        return "a quoted value cannot hold a blank, so " + quoted(line.ofLine(split)) + " and " +
               quoted(line.ofLine(split + 1)) + " were read as two values";
    }
    const std::string column = "the " + failure.columnType + " column " + failure.columnName;
    switch (failure.kind) {
        case Failure::Kind::stringValue:
            return column + " takes a value without quotes, " + found(line, failure.token);
        case Failure::Kind::integerValue:
            return column + " takes a value in double quotes, as \"text\", " +
                   found(line, failure.token);
        // Of the kinds hintFor sends here, this is tooManyValues.
        default:
            return "the table takes " + std::to_string(failure.columnCount) +
                   " values, one per column, then ), " + found(line, failure.token);
    }
}

std::string missingTableHint(const Failure& failure, const TokenList& line,
                             const DBEngine& engine) {
    std::string_view name;
    tokenAt(line, failure.token, name);
    const auto tables = engine.viewRelations();
    if (tables.empty()) {
        return "there are no tables; CREATE TABLE makes one";
    }
    // The nearest name, when one is close: another case, or up to two edits.
    const std::string wanted = upper(name);
    const Relation* nearest = nullptr;
    size_t best = 3;
    for (const std::unique_ptr<Relation>& table : tables) {
        const std::string& candidate = table->getTableName();
        // Case is ignored only when the whole name matches; otherwise a letter in another case
        // costs an edit. For the table Pets, "pets" is at distance 0 and "pet" at 2, still close
        // enough to suggest.
        const size_t distance =
            upper(candidate) == wanted ? 0 : editDistance(name, candidate, best - 1);
        if (distance < best) {
            best = distance;
            nearest = table.get();
        }
    }
    if (nearest != nullptr) {
        return "no table is named " + quoted(name) + ": did you mean " + nearest->getTableName() +
               "?";
    }
    constexpr size_t listed = 8;
    std::string text = "the tables are ";
    size_t shown = 0;
    for (const std::unique_ptr<Relation>& table : tables) {
        if (shown == listed) {
            break;
        }
        text += shown++ == 0 ? "" : ", ";
        text += table->getTableName();
    }
    // With 11 tables, the first eight names are followed by "and 3 more".
    if (tables.size() > listed) {
        text += " and " + std::to_string(tables.size() - listed) + " more";
    }
    return text;
}

}  // namespace

// Counts the single-byte insertions, deletions and replacements that turn a into b. The result is
// exact up to limit; anything greater comes back as limit + 1, so callers can only tell that it is
// too far.
size_t editDistance(std::string_view a, std::string_view b, size_t limit) {
    const size_t longer = std::max(a.size(), b.size());
    const size_t shorter = std::min(a.size(), b.size());
    // Each edit changes the length by at most one, so the difference in length is a lower bound.
    if (longer - shorter > limit) {
        return limit + 1;
    }
    // One row of the table of distances between prefixes at a time.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which the single row has already overwritten by
        // the time it is needed.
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
        // No later row can have a smaller minimum than this one, so the final distance would
        // exceed the limit too.
        if (smallest > limit) {
            return limit + 1;
        }
    }
    return std::min(row[b.size()], limit + 1);
}

std::string hintFor(const Failure& failure, const TokenList& line, const DBEngine& engine) {
    switch (failure.kind) {
        case Failure::Kind::syntax:
            return before(line, failure.token) + " wants " + std::string(failure.expected) +
                   " next, " + found(line, failure.token);
        case Failure::Kind::stringValue:
        case Failure::Kind::integerValue:
        case Failure::Kind::tooManyValues:
            return valueHint(failure, line);
        case Failure::Kind::missingSemicolon:
            return missingSemicolonHint(line);
        case Failure::Kind::unknownStatement:
            return unknownStatementHint(line);
        case Failure::Kind::missingTable:
            return missingTableHint(failure, line, engine);
        case Failure::Kind::fileError:
            // An error of 0 means there is no system error to describe. The text from strerror is
            // copied at once, since a later call may overwrite it.
            return failure.file + ": " +
                   (failure.error != 0
                        ? std::string(std::strerror(failure.error))
                        : std::string("not a regular file (a FIFO, device or socket)"));
        case Failure::Kind::outOfMemory:
            return "the tables are as they were; CLOSE frees a table's memory";
        case Failure::Kind::unbalanced:
        case Failure::Kind::notEquals:
        case Failure::Kind::noSuchColumn:
        case Failure::Kind::notCompatible:
        case Failure::Kind::nameCount:
        case Failure::Kind::tableExists:
        case Failure::Kind::notRebuildable:
        case Failure::Kind::tooDeep:
            return queryHint(failure, line);
    }
    // A kind without a case above, such as secondStatement, gets an empty hint.
    return {};
}
